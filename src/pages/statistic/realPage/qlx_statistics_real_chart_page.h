#pragma once
// One chart of the live statistics chart grid, in the chart frame: the
// meter's live level distributions (a `stepArea` chart) or its levels and
// statistics values over time (any other chart type). Redrawn after
// live-values frames, at most once per screen frame; its trackball stays in
// place while data arrives.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QCustomPlot;
class QLXChartStyle;
class QLXChartTrackball;
class QLXDevice;
class QLXLiveChartTracker;
class QLXLiveRedraw;
class QLXStatisticsCfg;
class QLXStatisticsChartCfg;

class QLXStatisticsRealChartView : public QWidget
{
    Q_OBJECT
public:
    QLXStatisticsRealChartView(QLXDevice *device, int chartIndex, QWidget *parent = nullptr);

    int chartIndex() const { return m_chartIndex; }
    // The chart's configuration, or null when the index is outside the list.
    std::shared_ptr<QLXStatisticsChartCfg> chartCfg() const;

    QLXChartStyle *frame() const;
    QCustomPlot *plot() const;
    QLXChartTrackball *trackballBehavior() const { return m_trackball; }
    QLXLiveChartTracker *tracker() const { return m_tracker; }

    // The frame's actions.
    void openSettings();
    void deleteChart();

    // Builds the frame for the chart's kind when needed and draws the data.
    void rebuild();

private:
    QCustomPlot *_chartWidget(bool distribution) const;
    void drawSeries(QCustomPlot *plot, bool distribution) const;
    void _getLineSeries(QCustomPlot *plot, const QLXStatisticsChartCfg &cfg) const;
    void _getStepAreaSeries(QCustomPlot *plot, const QLXStatisticsChartCfg &cfg) const;

    QPointer<QLXDevice> m_device;
    int m_chartIndex;
    QLXStatisticsCfg *m_statisticsCfg = nullptr;
    QLXChartTrackball *m_trackball = nullptr;
    QLXLiveChartTracker *m_tracker = nullptr;
    QLXLiveRedraw *m_redraw = nullptr;
    QPointer<QLXChartStyle> m_frame;
    QPointer<QCustomPlot> m_plot;
    std::optional<bool> m_distribution; // kind of the frame shown
};
