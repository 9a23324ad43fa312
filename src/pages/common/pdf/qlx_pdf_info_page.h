#pragma once
// The record information table of the report cover: four rows of
// label/value pairs. A table taller than its page goes on over pages, a
// value that is taller than a page in pieces beside its label.

#include "pdf/common/qlx_pdf_layout.h"

#include <array>
#include <memory>

class QLXHistoryData;

class QLXPdfInfoPage : public QLXPdfComposite
{
public:
    QLXPdfInfoPage(std::shared_ptr<QLXHistoryData> data, double rowHeight)
        : data(std::move(data)), rowHeight(rowHeight)
    {
    }

    std::shared_ptr<QLXHistoryData> data;
    double rowHeight;

    // One row of a part of the table: which row, and the texts of its four
    // cells as printed there (labels as their keys; empty: a blank cell).
    struct RowPart
    {
        int row = 0;
        std::array<QString, 4> cells;
    };
    // The rows this block prints; empty: the whole table.
    std::vector<RowPart> rowParts;

    // The table in blocks for pages laid out at `width`: the first no taller
    // than `firstRoom`, each further one no taller than `room`. Rows stay
    // whole where a page can hold them; a taller row goes on line by line.
    // One block, the whole table, when it fits.
    static std::vector<std::shared_ptr<QLXPdfInfoPage>> parts(const std::shared_ptr<QLXHistoryData> &data,
                                                              double rowHeight, const QLXPdfContext &ctx,
                                                              double width, double firstRoom, double room);

protected:
    QLXPdfNode build() override;

private:
    std::vector<RowPart> wholeRows() const;
    std::vector<QLXPdfNode> rowNodes(const RowPart &part) const;
    QLXPdfNode _createTable() const;
    QLXPdfNode _tableCell(QLXPdfNode text) const;
    QLXPdfNode _labelCell(const QString &key, const QLXPdfTextStyle &style) const;
    QLXPdfNode _titleCell(const QString &key) const;
    QLXPdfNode _rowCell(const QString &text) const;

    std::shared_ptr<QLXPdfTable> m_table; // after a layout
};
