/*
 * Shows a record's levels as three blocks, for A, C and Z weighting, each a head row of keys above
 * a row of values. The cells are built once, and a change of the record's rangeStopRow then
 * refills the texts of those same cells. Keys, values and cells are matched by position alone, so
 * building and filling must use the same key lists.
 */
#include "pages/common/qlx_history_table_view.h"

#include "data/qlx_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_history_table_cell.h"
#include "pages/common/qlx_statistics_history_table_view.h"
#include "platform/observable.h"

#include <QVBoxLayout>

namespace {
// For 'A' this gives LAeq, LApeak, LAFMax, LAFMin, LASMax and LASMin, then LAIMax and LAIMin when
// withImpulse is set.
QStringList levelKeys(QChar weighting, bool withImpulse)
{
    const QString w(weighting);
    QStringList keys;
    for (const char *q : {"eq", "peak", "FMax", "FMin", "SMax", "SMin"})
        keys << QStringLiteral("L") + w + QLatin1String(q);
    if (withImpulse)
        keys << QStringLiteral("L") + w + QStringLiteral("IMax")
             << QStringLiteral("L") + w + QStringLiteral("IMin");
    return keys;
}
} // namespace

// The record must not be null, as it is dereferenced at once; create() checks this before it
// constructs the view.
QLXHistoryTableView::QLXHistoryTableView(std::shared_ptr<QLXHistoryData> data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("historyTable"));
    m_lists = keyLists(*m_data);
    build(this, m_data, m_lists, &m_valueRows);
    // build() has already filled the cells once, so this covers the later changes.
    ever(m_data->rangeStopRow, this, [this] { fill(*m_data, m_lists, m_valueRows); });
}

// Null data, or a record that is not of the type the app calls for, gives nullptr, so the caller
// has to check the result.
QWidget *QLXHistoryTableView::create(QLXAppType app, const std::shared_ptr<QLXBaseData> &data)
{
    if (app == QLXAppType::statistic) {
        auto st = std::dynamic_pointer_cast<QLXStatisticsHistoryData>(data);
        return st ? new QLXStatisticsHistoryTableView(st) : nullptr;
    }
    auto record = std::dynamic_pointer_cast<QLXHistoryData>(data);
    return record ? new QLXHistoryTableView(record) : nullptr;
}

QList<QStringList> QLXHistoryTableView::keyLists(const QLXHistoryData &data)
{
    // Eight columns per block with the impulse levels, six for the other apps.
    const bool eight = data.appType == QLXAppType::slm || data.appType == QLXAppType::statistic;
    return {levelKeys(u'A', eight), levelKeys(u'C', eight), levelKeys(u'Z', eight)};
}

void QLXHistoryTableView::build(QWidget *table, const std::shared_ptr<QLXHistoryData> &data,
                                const QList<QStringList> &lists,
                                QList<QList<QLXHistoryTableCell *>> *valueRows)
{
    auto *col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    valueRows->clear();
    for (const QStringList &keys : lists) {
        col->addWidget(QLXHistoryTableCell::row(keys, QLXHistoryTableCell::headFill, kCellHeight, table));
        QList<QLXHistoryTableCell *> cells;
        QStringList blanks;
        for (int i = 0; i < keys.size(); ++i)
            blanks << QString();
        // The blank texts only set the number of cells; fill() below writes the values.
        col->addWidget(QLXHistoryTableCell::row(blanks, Qt::white, kCellHeight, table, &cells));
        valueRows->append(cells);
    }
    // Drawn whole: the page lets the rows that do not fit run on below its area.
    table->setFixedHeight(int(lists.size()) * 2 * kCellHeight);
    fill(*data, lists, *valueRows);
}

void QLXHistoryTableView::fill(const QLXHistoryData &data, const QList<QStringList> &lists,
                               const QList<QList<QLXHistoryTableCell *>> &valueRows)
{
    // The window end's row: another row may hold the same time.
    const std::optional<qint64> at = data.rangeStopRow.value();
    for (int r = 0; r < lists.size() && r < valueRows.size(); ++r) {
        const QStringList values = data.getRowValues(lists[r], at);
        // When fewer values than cells come back, the rest are blanked, so no text of an earlier
        // row stays behind.
        for (int i = 0; i < valueRows[r].size(); ++i)
            valueRows[r][i]->setText(i < values.size() ? values[i] : QString());
    }
}

// Texts run block by block, A then C then Z: with six keys each, index 6 is the value of LCeq.
QStringList QLXHistoryTableView::valueTexts() const
{
    QStringList out;
    for (const auto &row : m_valueRows)
        for (const auto *c : row)
            out << c->text();
    return out;
}
