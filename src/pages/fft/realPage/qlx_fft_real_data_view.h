#pragma once
// The real data view of the FFT app: the value tiles, the "图谱" section with
// its add-chart button, the grid of live FFT charts and the meter's stored
// records, in one scrolling column. It owns no data: everything comes from
// the meter and from the live view configuration "fft", whose changes are
// saved at once.

#include <QPointer>
#include <QScrollArea>

class QLXDevice;
class QLXRealChartContainer;
class QLXRealSectionHeader;
class QLXSlmRealDigitalView;
class QLXSlmRealTableView;

class QLXFFTRealDataView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QLXFFTRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    QLXSlmRealDigitalView *digitalView() const { return m_digital; }
    QLXRealSectionHeader *chartHeader() const { return m_chartHeader; }
    QLXRealChartContainer *chartContainer() const { return m_charts; }
    QLXSlmRealTableView *tableView() const { return m_table; }

    // Opens the chart-type dialog; its "确定" adds a chart of the chosen type.
    void openAddChart();

private:
    QPointer<QLXDevice> m_device;
    QLXSlmRealDigitalView *m_digital = nullptr;
    QLXRealSectionHeader *m_chartHeader = nullptr;
    QLXRealChartContainer *m_charts = nullptr;
    QLXSlmRealTableView *m_table = nullptr;
};
