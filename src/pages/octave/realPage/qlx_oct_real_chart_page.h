#pragma once
// One chart of the live octave grid. Its configuration decides the kind: a
// level-time chart of the meter's overall levels (`line`), or a band chart
// (`bar`) of the band levels of its keys as bars over a logarithmic
// frequency axis, with the band table beside it. The octave configuration
// (1/1 or 1/3) follows the meter's current app at every rebuild.

#include <QPointer>
#include <QWidget>
#include <memory>

class QCustomPlot;
class QLXChartStyle;
class QLXDevice;
class QLXLiveRedraw;
class QLXOctCfg;
class QLXOctChartCfg;
class QLXOctRealTableView;
class QLXRealChartRegion;
class QScrollArea;

class QLXOctRealChartView : public QWidget
{
    Q_OBJECT
public:
    QLXOctRealChartView(QLXDevice *device, int chartIndex, QWidget *parent = nullptr);

    // The octave configuration of the meter's current app: "oct1" while it
    // runs 1/1 octave bands, "oct3" otherwise.
    static QLXOctCfg *octCfgFor(const QLXDevice *device);

    int chartIndex() const { return m_chartIndex; }
    bool isBandChart() const { return m_bar; }
    // Null for a chart index outside the list (an empty area).
    QLXChartStyle *frame() const { return m_frame; }
    QLXRealChartRegion *region() const { return m_region; }
    QCustomPlot *plot() const;
    QScrollArea *tableArea() const { return m_tableArea; }
    QLXOctRealTableView *table() const { return m_table; }

    void openSetting();
    void deleteChart();
    QWidget *buildCopy() const;

    // Bars of all series at one band share this part of the band spacing.
    static constexpr double kBandGroupWidth = 0.7;

private:
    std::shared_ptr<QLXOctChartCfg> chartCfg() const;
    void rebuildChart();
    void fillPlot(QCustomPlot *plot) const;
    void fitTable();

    QPointer<QLXDevice> m_device;
    int m_chartIndex;
    bool m_bar = false;
    QLXOctCfg *m_octCfg = nullptr;
    QLXChartStyle *m_frame = nullptr;
    QLXRealChartRegion *m_region = nullptr;
    QWidget *m_tableBox = nullptr;
    QScrollArea *m_tableArea = nullptr;
    QLXOctRealTableView *m_table = nullptr;
    QLXLiveRedraw *m_redraw = nullptr;
};
