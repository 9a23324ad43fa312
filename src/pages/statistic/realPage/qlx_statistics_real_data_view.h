#pragma once
// The real data view of the statistics app: the value tiles, the "图谱"
// section with its add-chart button, the live chart grid of the statistics
// live view configuration and the meter's stored-record table, in one
// vertically scrolling column.

#include <QPointer>
#include <QScrollArea>

class QLXDevice;
class QLXIconButton;
class QLXRealChartContainer;
class QLXStatisticsRealDigitalView;
class QLXStatisticsRealTableView;

class QLXStatisticsRealDataView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QLXStatisticsRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    QLXStatisticsRealDigitalView *digitalView() const { return m_digital; }
    QLXIconButton *addChartButton() const { return m_addChart; }
    QLXRealChartContainer *chartContainer() const { return m_charts; }
    QLXStatisticsRealTableView *tableView() const { return m_table; }

    // "图形类型" for a new chart; "确定" appends it and saves.
    void openAddChart();

private:
    QPointer<QLXDevice> m_device;
    QLXStatisticsRealDigitalView *m_digital = nullptr;
    QLXIconButton *m_addChart = nullptr;
    QLXRealChartContainer *m_charts = nullptr;
    QLXStatisticsRealTableView *m_table = nullptr;
};
