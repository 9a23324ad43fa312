#pragma once
// What every chart of the program shares, live, record and print: the series
// palette, the chart area, axis and legend styling and the series kinds, all
// on QCustomPlot. Chart views call these instead of styling the kit by hand,
// so every chart looks and behaves the same.
//
// Keys of a date-time axis are seconds since the epoch (QCustomPlot's
// convention, see QCPAxisTickerDateTime::dateTimeToKey).

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

class QCustomPlot;
class QDateTime;
class QCPAxis;
class QCPBars;
class QCPGraph;

namespace qlxchart {

// The 20 series colours; the series of the key at position i of a chart's
// key list takes chartPalette[i % 20].
inline constexpr std::array<unsigned, 20> chartPalette = {
    0xFF5B8FF9, 0xFF61DDAA, 0xFF65789B, 0xFFF6BD16, 0xFF7262FD, 0xFF78D3F8, 0xFF9661BC,
    0xFFF6903D, 0xFF008685, 0xFFF08BB4, 0xFFBDD2FD, 0xFFBDEFDB, 0xFFC2C8D5, 0xFFFBE5A2,
    0xFFD3CEFD, 0xFFB6E3F5, 0xFFD3C6EA, 0xFFFFD8B8, 0xFFAAD8D8, 0xFFFFD6E7};

// Colour of the series at key position `keyIndex` (wraps after 20 keys).
QColor seriesColor(int keyIndex);

// Labels per 100 px: the kit default, and the sparser limit of every live x
// axis and of spectrum, band and distribution x axes.
inline constexpr double kDefaultMaxLabels = 3;
inline constexpr double kSparseMaxLabels = 2;

// Chart area: margins 10/10/14/10 (left, top, right, bottom), transparent
// background, no title, top and right axes hidden. Call once per plot.
void styleChartArea(QCustomPlot *plot);

// A numeric axis (the vertical value axis or a numeric x axis): 1 px axis
// line, labels and title in the chart axis label style, at most 3 decimals,
// at most `maxLabelsPer100Px` labels per 100 px, overlapping labels hidden.
// `valueAxis` draws the dashed major grid (2 px dash, 2 px gap, 1 px wide);
// otherwise no grid.
void styleNumericAxis(QCPAxis *axis, const QString &title, bool valueAxis,
                      double maxLabelsPer100Px = kDefaultMaxLabels);

// A base-10 logarithmic numeric axis (spectra over frequency), styled as
// styleNumericAxis.
void styleLog10Axis(QCPAxis *axis, const QString &title, bool valueAxis,
                    double maxLabelsPer100Px = kDefaultMaxLabels);

// A date-time x axis: ticks labelled "HH:mm:ss" on whole seconds, minutes,
// hours or days, as many as fit with a gap between labels (and within the
// density), labels in the chart axis label style, no grid; the range follows
// the data unless the caller sets one afterwards. A range that crosses
// midnight labels its ticks with the date: "MM-dd HH:mm" for steps of a
// minute and longer, "MM-dd HH:mm:ss" for shorter ones.
void styleDateTimeAxis(QCPAxis *axis, double maxLabelsPer100Px = kDefaultMaxLabels);

// The instant a key of a date-time axis stands for, which its labels and the
// trackball show: the key's own unless the chart says otherwise. A record
// chart draws its rows a second apart in file order, and where the record's
// clock stepped back a key is not its row's time.
// `clock`: the record's own clock, on which the instants are shown (see
// QLXHistoryData::ownClock); none, local time.
void setKeyInstants(QCPAxis *axis, std::function<qint64(double key)> instantOf,
                    std::optional<qint64> clock = std::nullopt);
qint64 keyInstant(const QCPAxis *axis, double key);
std::optional<qint64> keyClock(const QCPAxis *axis);

// Whether two local times lie on different days: their labels then carry the date.
bool crossesMidnight(const QDateTime &from, const QDateTime &to);
// The format of a time to the second: "HH:mm:ss", or "MM-dd HH:mm:ss" with the date.
QString timeTextFormat(bool withDate);

// Sets the title text of an axis in the chart axis label style (the caller
// translates it).
void setAxisTitle(QCPAxis *axis, const QString &title);

// The look of a line series (below), for a graph made elsewhere.
void styleLineSeries(QCPGraph *graph, const QString &name, const QColor &color);
// A line series: 2 px, no markers, NaN values drawn as gaps, shown in the
// legend with a line icon. Drawn complete on the next replot (no animation).
QCPGraph *addLineSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                        const QVector<double> &keys, const QVector<double> &values);

// Bars standing upright over the horizontal x axis from 0; each bar is
// `relativeWidth` (0..1) of the pixel distance between neighbouring keys, so
// the width holds on linear and logarithmic axes and across resizes. NaN
// values give no bar.
QCPBars *addBarSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                      const QVector<double> &keys, const QVector<double> &values, double relativeWidth);

// A step-area series (distributions): each value holds until the next key,
// the area under it filled with `fill` (the line colour when invalid), the
// outline drawn in `color`; NaN values split the area.
QCPGraph *addStepAreaSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                            const QVector<double> &keys, const QVector<double> &values,
                            const QColor &fill = QColor());

// The points of one series, or nothing when the data holds no curve of a key.
struct SeriesPoints
{
    QVector<double> keys;
    QVector<double> values;
};
using SeriesLookup = std::function<std::optional<SeriesPoints>(const QString &key)>;

// Walks `keys` in order and adds one line series per key that `lookup`
// finds, coloured by the key's position: a key without data draws nothing
// but keeps its colour slot, so the colours of the keys after it stay put.
QVector<QCPGraph *> addLineSeriesForKeys(QCustomPlot *plot, const QStringList &keys,
                                         const SeriesLookup &lookup);

// The kit's own legend items (the series icon in its colour and the name),
// above the plot, centred, wrapping when the items do not fit; a click on an
// item hides or shows its series. Call again after series are added.
void kitLegend(QCustomPlot *plot);

// The chart's own legend items: the tinted "images/line.png" picture, an 8 px
// gap and the series name in the chart axis label style, 20 px high, placed
// and toggling as kitLegend. Call again after series are added.
void ownItemLegend(QCustomPlot *plot);

// How many legend items of the widest one's size a row of the plot's width
// holds, between the legend's margins and with its column spacing; at least 1.
int legendItemsPerRow(QCustomPlot *plot);

// Value text of axes and tooltips: at most 3 decimals, trailing zeros cut.
QString formatValue(double v);

} // namespace qlxchart
