#pragma once
// The header of every report page: the logo at the left, the maker's name
// and address at the right, 80 points high.

#include "pdf/common/qlx_pdf_layout.h"

class QLXPdfReportHeader : public QLXPdfComposite
{
protected:
    QLXPdfNode build() override;
};
