#pragma once
// Pieces the record charts of the history page share: the series they keep
// for their CSV, the level-time chart over the selected time window (window
// mapping, time axis, CSV), the settings panel and the save of the local
// files tree after a chart-list change.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

class QCustomPlot;
class QLXChartTrackball;
class QLXSlmHistCurveData;
class QWidget;

// One series of a record chart as it was drawn: the shown chart and its
// picture copy are built from the same list, and the CSV is read from it.
struct QLXHistorySeries
{
    QString name;
    QColor color;
    QVector<double> keys;
    QVector<double> values;
};

namespace qlxhistorychart {

// Whole seconds from `from` to `to`, cut toward zero.
qint64 wholeSeconds(const QDateTime &from, const QDateTime &to);

// The values of a one-value-per-second curve that fall into the window
// [start, stop] counted from `origin`: v[b] ... v[a-1] with b the seconds
// from origin to start and a the seconds to stop plus one (capped at the
// curve's end). A window outside the curve gives nothing.
QVector<double> windowValues(const QString &startText, const QString &stopText, const QString &originText,
                             const QList<double> &values);

// One line per key that names a curve (the first of that name), coloured by
// the key's position; point j of a line stands at the window start + j s.
std::vector<QLXHistorySeries> levelTimeSeries(const QStringList &keys,
                                              const std::vector<QLXSlmHistCurveData> &curves,
                                              const QString &startText, const QString &stopText,
                                              const QString &originText);

// The level-time chart: a date-time x axis from the window start to its end,
// the "dB" axis with an automatic range, the kit's own legend items.
// `trackball` (or nothing, for the picture copy) is moved onto the new plot.
QCustomPlot *levelTimePlot(const std::vector<QLXHistorySeries> &series, const QString &startText,
                           const QString &stopText, QLXChartTrackball *trackball);

// The level-time CSV: "Time", one row per non-NaN point of the first series
// labelled with its time, each column the series' values without NaN.
// Nothing is written without series. Starts the writer without waiting.
void saveLevelTimeCsv(const QString &path, const std::vector<QLXHistorySeries> &series,
                      const QString &startText);

// Opens the "设置" panel of a record chart (group "chart_setting", 200 ms,
// backdrop 0x66000000): a window 900 wide and `windowHeight` high around the
// body that `body` builds from the panel's close function.
void openSettingsPanel(QWidget *from, int windowHeight,
                       const std::function<QWidget *(std::function<void()>)> &body);

// Saves the local files tree after a change of a record's chart list,
// without waiting.
void syncLocalFiles();

} // namespace qlxhistorychart
