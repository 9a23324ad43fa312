#pragma once
// The value table of a statistics record: percentile levels, standard
// deviations and the A, C and Z level sets at the window end, ten rows of
// eight columns; it follows the window end while it is dragged.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLXHistoryTableCell;
class QLXStatisticsHistoryData;

class QLXStatisticsHistoryTableView : public QWidget
{
    Q_OBJECT
public:
    explicit QLXStatisticsHistoryTableView(std::shared_ptr<QLXStatisticsHistoryData> data,
                                           QWidget *parent = nullptr);

    static QList<QStringList> keyLists();
    QStringList valueTexts() const;

private:
    std::shared_ptr<QLXStatisticsHistoryData> m_data;
    QList<QStringList> m_lists;
    QList<QList<QLXHistoryTableCell *>> m_valueRows;
};
