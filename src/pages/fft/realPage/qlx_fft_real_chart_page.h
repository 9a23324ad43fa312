#pragma once
// One live chart of the FFT view: the meter's overall levels over time
// (chart type `line`) or its FFT spectra "Lp", "Leq", "LMax", "LMin" as bars
// over frequency (`fft`), in the chart frame with settings and delete.
// Its series are redrawn after live-values frames of the meter, at most once
// per screen frame; the trackball, the pointer flag and the live-data
// subscription live as long as the view.

#include "data/qlx_chart_type.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QCustomPlot;
class QLXChartStyle;
class QLXChartTrackball;
class QLXDevice;
class QLXFFTCfg;
class QLXFFTChartCfg;
class QLXLiveChartTracker;
class QLXLiveRedraw;
class QLXRealChartRegion;

class QLXFFTRealChartView : public QWidget
{
    Q_OBJECT
public:
    QLXFFTRealChartView(QLXDevice *device, int chartIndex, QWidget *parent = nullptr);

    // The chart's configuration, or null when `chartIndex` is outside the list.
    std::shared_ptr<QLXFFTChartCfg> chartCfg() const;
    int chartIndex() const { return m_chartIndex; }

    QLXChartTrackball *trackballBehavior() const;
    QLXFFTCfg *qlxFftCfg() const { return m_cfg; }
    // Holds `trackballIndex` and `isMouseOver`.
    QLXLiveChartTracker *tracker() const;
    // Hidden while there is no chart at `chartIndex`.
    QLXChartStyle *frame() const;
    QCustomPlot *plot() const;

    // A chart of `cfg` over the meter's live data as it is now, without
    // trackball (the frame's copy for a picture, and benchmarks).
    static QCustomPlot *buildChart(QLXDevice *device, const QLXFFTChartCfg &cfg, QWidget *parent = nullptr);
    // Axes of a chart of `type`, on a plot set up for either kind before.
    static void setUpChart(QCustomPlot *plot, QLXChartType type);
    // Replaces the series of a chart set up for cfg's type with the live
    // data; series that the legend hid stay hidden while their key remains.
    static void drawSeries(QCustomPlot *plot, QLXDevice *device, const QLXFFTChartCfg &cfg);

    void openSettings();
    void deleteChart();

private:
    void refresh();

    QPointer<QLXDevice> m_device;
    const int m_chartIndex;
    QLXFFTCfg *m_cfg = nullptr;
    QLXRealChartRegion *m_region = nullptr;
    QLXChartStyle *m_frame = nullptr;
    QLXLiveRedraw *m_redraw = nullptr;
    std::optional<bool> m_spectrumAxes; // the kind the plot's axes are set up for
};
