#pragma once
// The footer line of every report page, 28 points high.

#include "pdf/common/qlx_pdf_layout.h"

class QLXPdfReportFooter : public QLXPdfComposite
{
protected:
    QLXPdfNode build() override;
};
