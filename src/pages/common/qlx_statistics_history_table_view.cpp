/*
 * Lays the cells out once, with build filling m_valueRows, and from then on only rewrites them
 * through fill whenever rangeStopRow reports a change.
 */
#include "pages/common/qlx_statistics_history_table_view.h"

#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_history_table_cell.h"
#include "pages/common/qlx_history_table_view.h"
#include "platform/observable.h"

QLXStatisticsHistoryTableView::QLXStatisticsHistoryTableView(std::shared_ptr<QLXStatisticsHistoryData> data,
                                                             QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_lists(keyLists())
{
    setObjectName(QStringLiteral("historyTable"));
    QLXHistoryTableView::build(this, m_data, m_lists, &m_valueRows);
    ever(m_data->rangeStopRow, this, [this] { QLXHistoryTableView::fill(*m_data, m_lists, m_valueRows); });
}

QList<QStringList> QLXStatisticsHistoryTableView::keyLists()
{
    using S = QLXStatisticsHistoryData;
    // This order is the one build and fill both receive through m_lists, so it decides which list
    // feeds which cells.
    return {S::getHistoryLn(), S::getHistorySD(), S::getHistoryLeqA(), S::getHistoryLeqC(),
            S::getHistoryLeqZ()};
}

QStringList QLXStatisticsHistoryTableView::valueTexts() const
{
    QStringList out;
    // Reads the cells themselves, row after row, so the result is what fill last left in them.
    for (const auto &row : m_valueRows)
        for (const auto *c : row)
            out << c->text();
    return out;
}
