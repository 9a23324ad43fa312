#pragma once
// The real data view of the SLM app: value tiles, the "图谱" header with its
// add-chart button, the grid of live level-time charts and the table of the
// meter's stored records, in one scrolling column. Everything it shows comes
// from the meter and the "slm" live view configuration, whose changes are
// saved at once.

#include <QPointer>
#include <QScrollArea>

class QLXDevice;
class QLXRealChartContainer;
class QLXRealSectionHeader;
class QLXSlmRealDigitalView;

class QLXSlmRealDataView : public QScrollArea
{
    Q_OBJECT
public:
    explicit QLXSlmRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    QLXSlmRealDigitalView *digitalView() const { return m_digital; }
    QLXRealSectionHeader *chartHeader() const { return m_chartHeader; }
    QLXRealChartContainer *chartContainer() const { return m_charts; }
    QWidget *tableView() const { return m_table; }

    void addChart();

private:
    QPointer<QLXDevice> m_device;
    QLXSlmRealDigitalView *m_digital = nullptr;
    QLXRealSectionHeader *m_chartHeader = nullptr;
    QLXRealChartContainer *m_charts = nullptr;
    QWidget *m_table = nullptr;
};

// The column that every real data view scrolls: white, inset 20 px at the
// sides, 16 px at the top and 10 px at the bottom.
QWidget *qlxRealViewColumn(QScrollArea *area);
