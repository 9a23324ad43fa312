/*
 * Builds a row with the logo at one end and two right-aligned lines of text at the other, pushed
 * apart by an empty flexible child.
 */
#include "pdf/common/qlx_pdf_report_header.h"

#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_text.h"
#include "report/qlx_report_data.h"

QLXPdfNode QLXPdfReportHeader::build()
{
    auto *resources = QLXReportData::to();
    // Without resources the picture is empty, but the box's fixed size still holds its place in
    // the row.
    auto logo = qlxpdf::box(std::make_shared<QLXPdfImage>(resources ? resources->logoData : QByteArray()));
    logo->width = 200;
    logo->height = 26.88791059939045;

    auto lines =
        qlxpdf::column({std::make_shared<QLXPdfText>(QStringLiteral("公司名称"),
                                                     QLXPdfStyle::getHeaderS10Style(), Qt::AlignRight),
                        qlxpdf::gap(4),
                        std::make_shared<QLXPdfText>(QStringLiteral("公司地址"),
                                                     QLXPdfStyle::getHeaderS10Style(), Qt::AlignRight),
                        qlxpdf::gap(10)},
                       QLXPdfFlexLine::Cross::end);
    // Packs the lines at the bottom, where the closing gap of 10 keeps them off the edge.
    lines->mainAtEnd = true;
    lines->fillCross = true;
    auto right = qlxpdf::box(lines);
    right->width = 300;

    // The flexible child takes what is left: 539.28 - 200 - 300 = 39.28 points.
    auto line = qlxpdf::row({logo, qlxpdf::expanded(nullptr), right});
    line->fillMain = true;
    line->fillCross = true;
    auto header = qlxpdf::box(line);
    header->width = kPdfInf;
    header->height = 80;
    return header;
}
