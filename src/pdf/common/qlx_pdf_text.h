#pragma once
// The report's one text element: a span whose text is translated in the
// current UI language (a text that is no key prints unchanged).

#include "pdf/common/qlx_pdf_layout.h"

class QLXPdfText : public QLXPdfTextSpan
{
public:
    QLXPdfText(const QString &text, const QLXPdfTextStyle &style, Qt::Alignment align = Qt::AlignLeft);
};
