/*
 * Builds one centred label in a full-width box, its height equal to the room the page frame
 * reserves for it.
 */
#include "pdf/common/qlx_pdf_report_footer.h"

#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_text.h"

QLXPdfNode QLXPdfReportFooter::build()
{
    auto footer =
        qlxpdf::box(std::make_shared<QLXPdfText>(QStringLiteral("页脚"), QLXPdfStyle::getFooterStyle()));
    footer->width = kPdfInf;
    footer->height = 28;
    footer->align = Qt::AlignHCenter | Qt::AlignTop;
    return footer;
}
