#pragma once
// One live SLM level-time chart in the chart grid: the level curves of the
// keys of the chart configuration at `chartIndex` of the "slm" live view,
// framed with its settings and delete buttons, redrawn after live frames at
// most once per screen frame.

#include <QPointer>
#include <QWidget>
#include <memory>

class QCustomPlot;
class QLXChartStyle;
class QLXDevice;
class QLXLiveRedraw;
class QLXRealChartRegion;
class QLXSLMChartCfg;

class QLXSlmRealChartView : public QWidget
{
    Q_OBJECT
public:
    QLXSlmRealChartView(QLXDevice *device, int chartIndex, QWidget *parent = nullptr);

    int chartIndex() const { return m_chartIndex; }
    QLXChartStyle *frame() const { return m_frame; }
    QLXRealChartRegion *region() const { return m_region; }
    QCustomPlot *plot() const;

    void openSetting();
    void deleteChart();

    // A plot of the chart as it is now, without trackball (the saved picture).
    QWidget *buildCopy() const;

private:
    std::shared_ptr<QLXSLMChartCfg> chartCfg() const;
    void rebuildChart();

    QPointer<QLXDevice> m_device;
    int m_chartIndex;
    QLXChartStyle *m_frame = nullptr;
    QLXRealChartRegion *m_region = nullptr;
    QLXLiveRedraw *m_redraw = nullptr;
};
