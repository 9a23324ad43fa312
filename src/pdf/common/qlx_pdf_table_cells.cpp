/*
 * Assembles table cells and block headings from the layout elements and formats frequencies and
 * levels as text. Cells are built from the inside out: a text that may shrink to the font floor, a
 * padding box around it, then a box that fills the table's cell and centres what it holds. Labels
 * and record data differ only in the text element at the core, so both get the same fitting and
 * margins.
 */
#include "pdf/common/qlx_pdf_table_cells.h"

#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_text.h"
#include "utils/qlx_functions.h"

#include <cmath>

namespace qlxpdfcells {
QLXPdfNode tableCell(QLXPdfNode content, double rowHeight)
{
    auto cell = qlxpdf::box(std::move(content));
    cell->width = kPdfInf;
    // The infinite height fills the row, while the minimum keeps a row of short texts from falling
    // below rowHeight.
    cell->height = kPdfInf;
    cell->minHeight = rowHeight;
    cell->align = Qt::AlignCenter;
    return cell;
}

std::shared_ptr<QLXPdfTextSpan> labelText(const QString &key, const QLXPdfTextStyle &style,
                                          Qt::Alignment align)
{
    auto t = std::make_shared<QLXPdfText>(key, style, align);
    t->fitFloor = kCellFontFloor;
    return t;
}

std::shared_ptr<QLXPdfTextSpan> dataText(const QString &text, const QLXPdfTextStyle &style,
                                         Qt::Alignment align)
{
    auto t = std::make_shared<QLXPdfTextSpan>(text, style, align);
    t->fitFloor = kCellFontFloor;
    return t;
}

QLXPdfNode padded(QLXPdfNode text)
{
    auto b = qlxpdf::box(std::move(text));
    b->padding = QMarginsF(8, 4, 8, 4);
    return b;
}

QLXPdfNode paddedText(const QString &text, const QLXPdfTextStyle &style, Qt::Alignment align)
{
    return padded(dataText(text, style, align));
}

QLXPdfNode headCell(const QString &key, double rowHeight)
{
    // Centred twice: the cell centres the text as a block, and the text's own alignment centres
    // its lines when it wraps.
    return tableCell(padded(labelText(key, QLXPdfStyle::getTitleBoldStyle(), Qt::AlignCenter)), rowHeight);
}

QLXPdfNode dataHeadCell(const QString &text, double rowHeight)
{
    return tableCell(paddedText(text, QLXPdfStyle::getTitleBoldStyle(), Qt::AlignCenter), rowHeight);
}

QLXPdfNode valueCell(const QString &text, double rowHeight)
{
    return tableCell(paddedText(text, QLXPdfStyle::getContentCellStyle(), Qt::AlignCenter), rowHeight);
}

// Number 2 with keys A and B and the title Levels gives "2.A, B Levels".
QLXPdfNode blockHeading(int number, const QStringList &keys, const QString &translatedTitle)
{
    // ", " lets a long key list break between keys.
    const QString text = QString::number(number) + QLatin1Char('.') + keys.join(QStringLiteral(", ")) +
                         QLatin1Char(' ') + translatedTitle;
    return std::make_shared<QLXPdfTextSpan>(text, QLXPdfStyle::getTitleBoldStyle());
}

QLXPdfNode headedBlock(QLXPdfNode heading, QLXPdfNode body, double bodyMargin)
{
    auto framed = qlxpdf::box(std::move(body));
    framed->width = kPdfInf;
    framed->margin = QMarginsF(bodyMargin, bodyMargin, bodyMargin, bodyMargin);
    auto block = qlxpdf::box(qlxpdf::column({std::move(heading), qlxpdf::gap(6), framed}));
    block->width = kPdfInf;
    return block;
}

std::shared_ptr<QLXPdfTable> gridTable()
{
    auto t = std::make_shared<QLXPdfTable>();
    t->borderColor = qlxpdf::rgb(0.9, 0.9, 0.9);
    t->borderWidth = 1;
    return t;
}

QString frequencyLabel(double hz)
{
    // 12500 is divided to 12.50000 and printed as 12.5k; 31.5 is below the limit and keeps its
    // value without the k.
    if (hz >= 1000)
        return QLXFunctions::trimTrailingZeros(QString::number(hz / 1000, 'f', 5)) + QLatin1Char('k');
    return QLXFunctions::trimTrailingZeros(QString::number(hz, 'f', 5));
}

QString levelText(double value)
{
    // NaN marks a value the record lacks, so it is caught before any number formatting.
    return std::isnan(value) ? kMissingValue : QLXFunctions::formatFixed1(value);
}
} // namespace qlxpdfcells
