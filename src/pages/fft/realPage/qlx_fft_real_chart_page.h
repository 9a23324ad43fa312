#pragma once
// One live chart of the FFT view: the meter's overall levels over time
// (chart type `line`) or its FFT spectra "Lp", "Leq", "LMax", "LMin" as bars
// over frequency (`fft`), in the chart frame with settings and delete.
// Its series are redrawn after every live-values frame of the meter; the
// trackball, the pointer flag and the live-data subscription live as long
// as the view.

#include <QPointer>
#include <QWidget>
#include <memory>

class QCustomPlot;
class QLXChartStyle;
class QLXChartTrackball;
class QLXDevice;
class QLXFFTCfg;
class QLXFFTChartCfg;
class QLXLiveChartTracker;

class QLXFFTRealChartView : public QWidget
{
    Q_OBJECT
public:
    QLXFFTRealChartView(QLXDevice *device, int chartIndex, QWidget *parent = nullptr);

    QLXDevice *const device;
    const int chartIndex;

    // The chart's configuration, or null when `chartIndex` is outside the list.
    std::shared_ptr<QLXFFTChartCfg> chartCfg() const;

    QLXChartTrackball *trackballBehavior() const { return m_trackball; }
    QLXFFTCfg *qlxFftCfg() const { return m_cfg; }
    // Holds `trackballIndex` and `isMouseOver`.
    QLXLiveChartTracker *tracker() const { return m_tracker; }
    QLXChartStyle *frame() const;
    QCustomPlot *plot() const;

    // A chart of `cfg` over the meter's live data as it is now, without
    // trackball (the frame's copy for a picture).
    static QCustomPlot *buildChart(QLXDevice *device, const QLXFFTChartCfg &cfg, QWidget *parent = nullptr);
    // Replaces the series of a chart made by buildChart with the live data.
    static void drawSeries(QCustomPlot *plot, QLXDevice *device, const QLXFFTChartCfg &cfg);

    void openSettings();
    void deleteChart();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void rebuild();
    void refreshSeries();

    QLXFFTCfg *m_cfg = nullptr;
    QLXChartTrackball *m_trackball = nullptr;
    QLXLiveChartTracker *m_tracker = nullptr;
    QPointer<QLXChartStyle> m_frame;
    QPointer<QCustomPlot> m_plot;
};
