/*
 * Prints the record information as a four-column table and splits it when it is too tall for its
 * page. wholeRows() supplies the texts, rowNodes() turns them into cells, and _createTable()
 * assembles either every row or just rowParts. parts() lays out the whole table first, then packs
 * rows into blocks by measuring trial blocks. It takes the line breaks of long values from the
 * table that build() left in m_table, so that first layout has to come before any splitting.
 */
#include "pages/common/pdf/qlx_pdf_info_page.h"

#include "data/qlx_history_data.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "utils/qlx_functions.h"

#include <algorithm>
#include <utility>

QLXPdfNode QLXPdfInfoPage::build()
{
    auto table = _createTable();
    // Kept so that parts() can reach the laid-out cells. The static cast relies on _createTable()
    // returning a QLXPdfTable.
    m_table = std::static_pointer_cast<QLXPdfTable>(table);
    auto framed = qlxpdf::box(table);
    framed->width = kPdfInf;
    framed->margin = QMarginsF(1, 1, 1, 1);
    return framed;
}

namespace {
// The cell that shows the record's measuring app: a translation key.
constexpr int kAppRow = 1;
constexpr int kAppColumn = 3;

// Even columns hold label keys, and so does the value at row 1, column 3. rowNodes() sends that
// value through _labelCell() instead of printing it raw, and parts() does not cut it into lines.
bool isLabel(int row, int column)
{
    return column % 2 == 0 || (row == kAppRow && column == kAppColumn);
}

// Searches depth first and stops at the first text span. In a value cell that is the value itself,
// which _tableCell() nests inside two boxes.
QLXPdfTextSpan *firstSpan(const QLXPdfNode &node)
{
    if (!node)
        return nullptr;
    if (auto *t = dynamic_cast<QLXPdfTextSpan *>(node.get()))
        return t;
    QLXPdfTextSpan *found = nullptr;
    node->forEachChild([&found](const QLXPdfNode &c) {
        if (!found)
            found = firstSpan(c);
    });
    return found;
}
} // namespace

std::vector<QLXPdfInfoPage::RowPart> QLXPdfInfoPage::wholeRows() const
{
    const QLXHistoryData *d = data.get();
    // Without a record every value is empty, the sensitivity's unit included, while the labels
    // still print.
    auto field = [d](auto member) { return d ? member(*d) : QString(); };
    const QString app = d ? qlxapp::viewName(d->appType) : QString();
    return {
        {0,
         {QStringLiteral("仪器型号"), field([](auto &r) { return r.deviceName; }), QStringLiteral("测试名称"),
          field([](auto &r) { return QLXFunctions::visibleText(r.shortName()); })}},
        {1,
         {QStringLiteral("仪器序列号"), field([](auto &r) { return QLXFunctions::visibleText(r.sn); }),
          QStringLiteral("测试方式"), app}},
        {2,
         {QStringLiteral("校准时间"), field([](auto &r) { return r.calDate; }), QStringLiteral("测试时间"),
          field([](auto &r) { return r.testStartTime; })}},
        {3,
         {QStringLiteral("灵敏度级"), field([](auto &r) { return r.sensitivity + QStringLiteral(" mV/Pa"); }),
          QStringLiteral("持续时间"), field([](auto &r) { return r.testDurationTime; })}},
    };
}

std::vector<QLXPdfNode> QLXPdfInfoPage::rowNodes(const RowPart &part) const
{
    std::vector<QLXPdfNode> cells;
    for (int c = 0; c < 4; ++c) {
        const QString &text = part.cells[size_t(c)];
        if (c % 2 == 0)
            cells.push_back(_titleCell(text));
        else if (isLabel(part.row, c))
            cells.push_back(_labelCell(text, QLXPdfStyle::getContentCellStyle()));
        else
            cells.push_back(_rowCell(text));
    }
    return cells;
}

QLXPdfNode QLXPdfInfoPage::_createTable() const
{
    auto table = std::make_shared<QLXPdfTable>();
    table->borderColor = Qt::white;
    table->borderWidth = 0;
    // A long name and a long model share the room by their length, so the
    // labels and the short values stay whole on one line.
    table->shareByNeed = true;
    table->columns.assign(4, QLXPdfTable::Column{QLXPdfTable::Column::content, 0});
    const std::vector<RowPart> whole = wholeRows();
    for (const RowPart &r : rowParts.empty() ? whole : rowParts)
        table->rows.push_back(rowNodes(r));
    // A part keeps the columns of the whole table.
    if (!rowParts.empty())
        for (const RowPart &r : whole)
            table->sizingRows.push_back(rowNodes(r));
    return table;
}

std::vector<std::shared_ptr<QLXPdfInfoPage>>
QLXPdfInfoPage::parts(const std::shared_ptr<QLXHistoryData> &data, double rowHeight, const QLXPdfContext &ctx,
                      double width, double firstRoom, double room)
{
    auto whole = std::make_shared<QLXPdfInfoPage>(data, rowHeight);
    // Measuring with unlimited height gives the table's natural height, and the same layout fills
    // m_table for the line breaks used below.
    if (whole->layout(ctx, width, kPdfInf).height() <= firstRoom || !whole->m_table)
        return {whole};
    const std::vector<RowPart> rows = whole->wholeRows();
    auto block = [&](std::vector<RowPart> rowParts) {
        auto b = std::make_shared<QLXPdfInfoPage>(data, rowHeight);
        b->rowParts = std::move(rowParts);
        return b;
    };
    // Each call builds and lays out a fresh trial block, so the height includes wrapping and the
    // frame's margins.
    auto heightOf = [&](const std::vector<RowPart> &rowParts) {
        return block(rowParts)->layout(ctx, width, kPdfInf).height();
    };

    std::vector<std::shared_ptr<QLXPdfInfoPage>> out;
    std::vector<RowPart> current;
    double roomNow = firstRoom;
    // Ends the current block. std::exchange hands its rows over and leaves current empty, and from
    // then on blocks are measured against room instead of firstRoom.
    auto closeBlock = [&] {
        if (!current.empty())
            out.push_back(block(std::exchange(current, {})));
        roomNow = room;
    };
    auto with = [&](const RowPart &p) {
        std::vector<RowPart> next = current;
        next.push_back(p);
        return next;
    };
    for (const RowPart &row : rows) {
        if (heightOf(with(row)) <= roomNow) {
            current.push_back(row);
            continue;
        }
        // A row that fits a page of its own moves there whole instead of being cut at the bottom
        // of this one.
        if (!current.empty() && heightOf({row}) <= room) {
            closeBlock();
            current.push_back(row);
            continue;
        }
        // Taller than a page: every value goes on line by line, as the
        // whole table broke it, beside its label repeated.
        std::array<QList<int>, 4> starts;
        int lines = 1;
        double lineHeight = rowHeight;
        const auto &cells = whole->m_table->rows[size_t(row.row)];
        for (int c = 1; c < 4; c += 2) {
            if (isLabel(row.row, c))
                continue;
            if (const QLXPdfTextSpan *span = firstSpan(cells[size_t(c)])) {
                // The line starts are offsets into the value's text. Dividing the span's height by
                // their number gives the height of a line: 36 over three lines is 12.
                starts[size_t(c)] = span->shownLineStarts();
                lines = std::max(lines, int(starts[size_t(c)].size()));
                if (!starts[size_t(c)].isEmpty())
                    lineHeight = span->size.height() / double(starts[size_t(c)].size());
            }
        }
        // Cuts count lines, beginning at line from, out of each value. With line starts 0, 20 and
        // 41, piece(1, 1) takes characters 20 to 40, and piece(2, 1) runs to the end of the text.
        // A translated value appears only in the first piece. After that piece a label repeats
        // only while its own value has text left, so a short neighbour leaves both of its cells
        // blank.
        auto piece = [&](int from, int count) {
            RowPart p{row.row, {}};
            for (int c = 0; c < 4; c += 2) {
                const int v = c + 1;
                const QString &text = row.cells[size_t(v)];
                const QList<int> &s = starts[size_t(v)];
                if (isLabel(row.row, v)) {
                    if (from == 0)
                        p.cells[size_t(v)] = text;
                } else if (from < s.size()) {
                    const int end = from + count < s.size() ? s[from + count] : int(text.size());
                    p.cells[size_t(v)] = text.mid(s[from], end - s[from]).trimmed();
                }
                if (from == 0 || !p.cells[size_t(v)].isEmpty())
                    p.cells[size_t(c)] = row.cells[size_t(c)];
            }
            return p;
        };
        for (int from = 0; from < lines;) {
            const double used = current.empty() ? 2 : heightOf(current);
            int count = std::clamp(int((roomNow - used - 8) / lineHeight), 1, lines - from);
            // The estimate is only a start; the trial layout decides, dropping lines until the
            // block fits or one is left.
            while (count > 1 && heightOf(with(piece(from, count))) > roomNow)
                --count;
            // Not even one line fits under the rows already placed, so the same line is tried
            // again in a new block. When current is empty the line is placed regardless; otherwise
            // the loop would never end.
            if (count == 1 && !current.empty() && heightOf(with(piece(from, 1))) > roomNow) {
                closeBlock();
                continue;
            }
            current.push_back(piece(from, count));
            from += count;
            // Only a value with lines left closes the block. After the last piece it stays open,
            // so the following rows can share its page.
            if (from < lines)
                closeBlock();
        }
    }
    if (!current.empty())
        out.push_back(block(std::move(current)));
    return out;
}

QLXPdfNode QLXPdfInfoPage::_tableCell(QLXPdfNode text) const
{
    // A white box as wide as its text on a dark cell: the grey shows beside
    // it. A value too long for its column wraps and makes the row taller.
    auto inner = qlxpdf::box(std::move(text));
    inner->height = kPdfInf;
    inner->minHeight = rowHeight;
    inner->fill = QColor(Qt::white);
    inner->padding = QMarginsF(8, 4, 8, 4);
    inner->align = Qt::AlignLeft | Qt::AlignVCenter;
    auto cell = qlxpdf::box(inner);
    cell->width = kPdfInf;
    cell->height = kPdfInf;
    cell->minHeight = rowHeight;
    const QLXPdfColor grey = QLXFunctions::convertColorToPdfColor(0xFF575B5F);
    cell->fill = qlxpdf::rgb(grey.red, grey.green, grey.blue);
    cell->align = Qt::AlignCenter;
    return cell;
}

QLXPdfNode QLXPdfInfoPage::_labelCell(const QString &key, const QLXPdfTextStyle &style) const
{
    return _tableCell(qlxpdfcells::labelText(key, style));
}

QLXPdfNode QLXPdfInfoPage::_titleCell(const QString &key) const
{
    return _labelCell(key, QLXPdfStyle::getTitleBoldStyle());
}

QLXPdfNode QLXPdfInfoPage::_rowCell(const QString &text) const
{
    // Record data prints as it stands: a record may be named like a label.
    // Every value at the one size of the table: a long one wraps instead.
    return _tableCell(std::make_shared<QLXPdfTextSpan>(text, QLXPdfStyle::getContentCellStyle()));
}
