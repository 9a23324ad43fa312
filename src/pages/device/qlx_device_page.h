#pragma once
// The device management screen: the counter cards, the toolbar with the
// filters, add and batch delete, and the table of managed meters. It keeps
// nothing of its own; the filters live on in the managed meter list.

#include <QWidget>

class QScrollArea;
class QLXDeviceStatisticPage;
class QLXDeviceToolPage;
class QLXDeviceListPage;

class QLXDevicePage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXDevicePage(QWidget *parent = nullptr);

    QLXDeviceStatisticPage *statisticPage() const { return m_statistic; }
    QLXDeviceToolPage *toolPage() const { return m_tool; }
    QLXDeviceListPage *listPage() const { return m_list; }

private:
    QScrollArea *m_scroll = nullptr;
    QLXDeviceStatisticPage *m_statistic = nullptr;
    QLXDeviceToolPage *m_tool = nullptr;
    QLXDeviceListPage *m_list = nullptr;
};
