#pragma once
// The real data view of the 1/1 and 1/3 octave apps: value tiles, the "图谱"
// header whose add-chart button asks for the chart type, the chart grid of
// the octave configuration of the meter's current app and the table of the
// meter's stored records.

#include <QPointer>
#include <QScrollArea>

class QLXDevice;
class QLXRealChartContainer;
class QLXRealSectionHeader;
class QLXSlmRealDigitalView;

class QLXOctRealDataView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QLXOctRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    QLXSlmRealDigitalView *digitalView() const { return m_digital; }
    QLXRealSectionHeader *chartHeader() const { return m_chartHeader; }
    QLXRealChartContainer *chartContainer() const { return m_charts; }
    QWidget *tableView() const { return m_table; }

    // Opens the "图形类型" dialog; its "确定" adds a chart of the chosen type
    // to the octave configuration of the meter's app at that moment.
    void openChartType();

private:
    QPointer<QLXDevice> m_device;
    QLXSlmRealDigitalView *m_digital = nullptr;
    QLXRealSectionHeader *m_chartHeader = nullptr;
    QLXRealChartContainer *m_charts = nullptr;
    QWidget *m_table = nullptr;
};
