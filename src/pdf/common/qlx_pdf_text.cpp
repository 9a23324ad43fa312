/*
 * Has the text translated once, while the span is being built.
 */
#include "pdf/common/qlx_pdf_text.h"

#include "report/qlx_report_data.h"

QLXPdfText::QLXPdfText(const QString &text, const QLXPdfTextStyle &style, Qt::Alignment align)
    : QLXPdfTextSpan(QLXReportData::getTranslateStr(text), style, align)
{
}
