#pragma once
// The cells and headings shared by the report's tables.

#include "pdf/common/qlx_pdf_layout.h"

#include <QStringList>

namespace qlxpdfcells {
// A cell text that is too wide for its cell is drawn smaller, down to this
// size, and wraps onto more lines when even that is not enough.
inline constexpr double kCellFontFloor = 7;

// What a report table prints for a value the record does not have.
inline const QString kMissingValue = QStringLiteral("\u2014");

// A fixed label of the report, printed in the UI language, fitted to its cell as above.
std::shared_ptr<QLXPdfTextSpan> labelText(const QString &key, const QLXPdfTextStyle &style,
                                          Qt::Alignment align = Qt::AlignLeft);
// Record data (names, keys, values, times), printed as it stands, fitted the same way.
std::shared_ptr<QLXPdfTextSpan> dataText(const QString &text, const QLXPdfTextStyle &style,
                                         Qt::Alignment align = Qt::AlignLeft);
// A cell at least `rowHeight` high, as wide as its column and as tall as its
// row, its content centred.
QLXPdfNode tableCell(QLXPdfNode content, double rowHeight);
// A text with inner margins of 8 left and right and 4 top and bottom.
QLXPdfNode padded(QLXPdfNode text);
// Record data with those margins.
QLXPdfNode paddedText(const QString &text, const QLXPdfTextStyle &style, Qt::Alignment align = Qt::AlignLeft);
// A head cell: the label centred in the heading style.
QLXPdfNode headCell(const QString &key, double rowHeight);
// A head cell of record data (a quantity key with its unit), not translated.
QLXPdfNode dataHeadCell(const QString &text, double rowHeight);
// A value cell: the text centred in the value style.
QLXPdfNode valueCell(const QString &text, double rowHeight);
// "<number>.<keys joined by ', '> <title>" in the heading style, wrapping
// when it is wider than the page.
QLXPdfNode blockHeading(int number, const QStringList &keys, const QString &translatedTitle);
// A block of the full width, left-aligned: heading, a gap of 6, then `body`
// inside a margin of 1.
QLXPdfNode headedBlock(QLXPdfNode heading, QLXPdfNode body, double bodyMargin = 1);
// A table with light grey lines of width 1 (the spectrum and noise tables).
std::shared_ptr<QLXPdfTable> gridTable();
// Band or bin frequency as the report prints it: 31.5, 1k, 12.5k ...
QString frequencyLabel(double hz);
// A level with one decimal, or the missing mark for a gap.
QString levelText(double value);
} // namespace qlxpdfcells
