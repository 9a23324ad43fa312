#pragma once
// The stored-record table at the foot of a real data view: one page of the
// meter's records of its current app, five a page, with the pager below and
// a detail link per row that opens the record in the device tree. The kinds
// differ only in their six level columns and in the list their rows come from;
// page and total always live in the SLM data object's page.

#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLXDevice;
class QLXTablePagerIndicator;
class QVBoxLayout;

class QLXRealTableView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 5;
    static constexpr int kCellHeight = 40;
    static constexpr int kTableHeight = 250;

    ~QLXRealTableView() override;

    QLXDevice *device() const;
    QLXTablePagerIndicator *pager() const { return m_pager; }
    QWidget *headerRow() const { return m_header; }
    QStringList headerKeys() const { return m_headers; }
    // The value rows, in list order, and what their cells show.
    QList<QWidget *> rowWidgets() const { return m_rows; }
    static QStringList cellTexts(QWidget *row);
    static QWidget *detailLink(QWidget *row);
    static bool isLinkHovered(QWidget *row);

protected:
    // The rows as the ten cell texts of each record.
    using RowSource = std::function<std::vector<QStringList>()>;
    QLXRealTableView(QLXDevice *device, const QStringList &levelHeaders, ObservableNotifier *rowsChanged,
                     RowSource rows, QWidget *parent);

    void paintEvent(QPaintEvent *) override;

private:
    void rebuildRows();
    QList<int> leastColumnWidths() const;
    void refitColumns();
    void scheduleSync();
    void syncPager();
    void onPagerReport(qint64 pages, qint64 page, qint64 previous);
    QCoro::Task<void> query(int page, int previous);

    QPointer<QLXDevice> m_device;
    QStringList m_headers;
    RowSource m_rowSource;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QWidget *> m_rows;
    QList<int> m_columnWidths;
    QLXTablePagerIndicator *m_pager = nullptr;
    // The pager's page; kept equal to the meter's page both ways.
    Observable<qint64> m_pagerPage{0};
    qint64 m_pagerTotal = 0;
    bool m_syncing = false;
    bool m_syncQueued = false;
};
