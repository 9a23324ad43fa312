#pragma once
// The cells and headings shared by the report's tables.

#include "pdf/common/qlx_pdf_layout.h"

#include <QStringList>

class QLXPdfText;

namespace qlxpdfcells {
// Cell texts stay on their one line: a text too wide for its cell is drawn
// smaller, down to this size, and then cut with "…".
inline constexpr double kCellFontFloor = 7;

// The translated text of a cell, fitted to its cell as above.
std::shared_ptr<QLXPdfText> cellText(const QString &text, const QLXPdfTextStyle &style,
                                     Qt::Alignment align = Qt::AlignLeft);
// A cell `rowHeight` high, as wide as its column, its content centred.
QLXPdfNode tableCell(QLXPdfNode content, double rowHeight);
// A cell text with inner margins of 8 left and right and 4 top and bottom.
QLXPdfNode paddedText(const QString &text, const QLXPdfTextStyle &style, Qt::Alignment align = Qt::AlignLeft);
// A head cell: the text centred in the heading style.
QLXPdfNode headCell(const QString &text, double rowHeight);
// A value cell: the text centred in the value style.
QLXPdfNode valueCell(const QString &text, double rowHeight);
// "<number>.<keys joined by ','> <title>" in the heading style.
QLXPdfNode blockHeading(int number, const QStringList &keys, const QString &translatedTitle);
// A block of the full width, left-aligned: heading, a gap of 6, then `body`
// inside a margin of 1.
QLXPdfNode headedBlock(QLXPdfNode heading, QLXPdfNode body, double bodyMargin = 1);
// A table with light grey lines of width 1 (the spectrum and noise tables).
std::shared_ptr<QLXPdfTable> gridTable();
// Band or bin frequency as the report prints it: 31.5, 1k, 12.5k ...
QString frequencyLabel(double hz);
} // namespace qlxpdfcells
