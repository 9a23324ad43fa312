#pragma once
// The level table at the foot of the page of an SLM, octave or FFT record:
// the A, C and Z level sets at the window end, each as a head row of keys
// above a value row; it follows the window end while it is dragged.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "utils/qlx_app_type.h"

class QLXBaseData;
class QLXHistoryData;
class QLXHistoryTableCell;

class QLXHistoryTableView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCellHeight = 40;

    explicit QLXHistoryTableView(std::shared_ptr<QLXHistoryData> data, QWidget *parent = nullptr);
    // The value table of a record's kind: the statistics table for statistics
    // records, this one for the others; nothing for an object that is no record.
    static QWidget *create(QLXAppType app, const std::shared_ptr<QLXBaseData> &data);

    // The key lists by record kind: eight keys each for SLM and statistics
    // records, six for octave and FFT records.
    static QList<QStringList> keyLists(const QLXHistoryData &data);
    // The value cells in row order, for the table's readers.
    QStringList valueTexts() const;

    // Builds a table of head and value rows over `lists`; used by both level tables.
    static void build(QWidget *table, const std::shared_ptr<QLXHistoryData> &data,
                      const QList<QStringList> &lists, QList<QList<QLXHistoryTableCell *>> *valueRows);
    static void fill(const QLXHistoryData &data, const QList<QStringList> &lists,
                     const QList<QList<QLXHistoryTableCell *>> &valueRows);

private:
    std::shared_ptr<QLXHistoryData> m_data;
    QList<QStringList> m_lists;
    QList<QList<QLXHistoryTableCell *>> m_valueRows;
};
