#pragma once
// The live level-time chart that the SLM, FFT and octave views share: the
// meter's overall level curves over a "HH:mm:ss" time axis and a "dB" axis,
// one line series per key of a chart configuration, coloured by the key's
// position. And the pointer region a live chart sits in, with the trackball
// and its re-show while live data arrives.

#include <QColor>
#include <QStringList>
#include <QWidget>

class QCustomPlot;
class QHBoxLayout;
class QLXChartTrackball;
class QLXLiveChartTracker;
class QLXSLMData;

namespace qlxreal {

enum class LevelLegend {
    own, // the program's legend items
    kit  // the charting kit's own items
};

// Axes, area and legend of a level-time plot; call once per plot.
void setUpLevelPlot(QCustomPlot *plot);
// Painting fit for a chart redrawn for every frame: lines drawn segment by
// segment, and the widget painted with the window's next paint.
void setUpLivePainting(QCustomPlot *plot);
// Replaces the series by the curves of `keys` (a key without a curve draws
// nothing and keeps its colour slot), ranges the axes to the data and
// replots. Series that the legend hid stay hidden when their key remains.
void fillLevelPlot(QCustomPlot *plot, const QLXSLMData *data, const QStringList &keys, LevelLegend legend);
// Live values that are old (the stream went silent) are drawn in this colour,
// or their series faded to it.
const QColor &staleColor();
// The names of the shown series, in order (tests and the trackball).
QStringList seriesNames(QCustomPlot *plot);
// Keeps the legend items wrapped and centred for the plot's width.
void rewrapLegend(QCustomPlot *plot);

} // namespace qlxreal

// A live chart's pointer region: the plot, with room for more beside it,
// whose trackball is kept at its index while frames arrive.
class QLXRealChartRegion : public QWidget
{
    Q_OBJECT
public:
    explicit QLXRealChartRegion(QWidget *parent = nullptr);

    QCustomPlot *plot() const { return m_plot; }
    QLXChartTrackball *trackball() const { return m_trackball; }
    QLXLiveChartTracker *tracker() const { return m_tracker; }
    // The row holding the plot (stretch 1); a band chart adds its table here.
    QHBoxLayout *row() const { return m_row; }

private:
    QCustomPlot *m_plot = nullptr;
    QLXChartTrackball *m_trackball = nullptr;
    QLXLiveChartTracker *m_tracker = nullptr;
    QHBoxLayout *m_row = nullptr;
};
