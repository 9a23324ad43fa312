/*
 * Lays two layers over each other in a clipped stack: a background picture pinned to the bottom
 * left, and a padded column of header, content and footer.
 */
#include "pdf/common/qlx_pdf_report_style.h"

#include "pdf/common/qlx_pdf_report_footer.h"
#include "pdf/common/qlx_pdf_report_header.h"
#include "report/qlx_report_data.h"

QLXPdfNode QLXPdfReportStyle::build()
{
    auto page = std::make_shared<QLXPdfStack>();
    page->clip = true;

    // The background box is far wider than the page; the clip keeps its left part.
    auto *resources = QLXReportData::to();
    auto background =
        qlxpdf::box(std::make_shared<QLXPdfImage>(resources ? resources->pdfBkData : QByteArray()));
    background->width = 1488;
    background->height = kPdfPageHeight - 240;
    page->add(background, {.left = 0.0, .bottom = 0.0});

    // The content takes the height the other two leave, 841.89 - 80 - 28 = 733.89; an empty gap
    // replaces null content and still keeps the footer at the bottom.
    auto body = qlxpdf::column({std::make_shared<QLXPdfReportHeader>(),
                                qlxpdf::expanded(content ? content : qlxpdf::gap(0)),
                                std::make_shared<QLXPdfReportFooter>()});
    body->fillMain = true;
    // The requested size is limited to the stack's room, 595.28 x 841.89, so the side padding
    // leaves 539.28 across.
    auto pageColumn = qlxpdf::box(body);
    pageColumn->width = 1488;
    pageColumn->height = 2106;
    pageColumn->padding = QMarginsF(kSideMargin, 0, kSideMargin, 0);
    page->add(pageColumn);
    return page;
}
