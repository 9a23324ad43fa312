#pragma once
// What every chart of a history record shares, on screen and in print: the
// window mapping of level-time curves (one value per second from the record's
// start), the series a chart keeps between drawing it and saving its data,
// the level-time axes, the CSV rows of level-time charts, the settings dialog
// and the save of the local files tree after a chart-list change.

#include "data/qlx_slm_hist_curve_data.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCustomPlot;
class QLXHistCurveData;
class QLXHistoryData;
class QWidget;

class QLXLevelRows;

// One series of a record chart as it was drawn: the shown chart, its picture
// copy and the CSV export all read the same list.
struct QLXHistSeries
{
    enum class Kind { line, bar, stepArea };
    Kind kind = Kind::line;
    QString name;
    QColor color;
    QVector<double> keys; // x: seconds since the epoch on time axes, else the data's x
    QVector<double> values;
    // A level-time line: its points in the record. A window of more rows
    // than qlxhistchart::kThinLinePoints leaves keys and values empty and is
    // drawn from these (qlxhistchart::points gives them as lists).
    std::shared_ptr<const QLXLevelRows> rows;
    double barWidth = 0.04; // bars: part of the slot between neighbouring keys
};
using QLXHistSeriesList = QVector<QLXHistSeries>;

// The lists a CSV file is written from (see QLXFunctions::saveToString).
struct QLXHistCsv
{
    QString firstTitle;
    QStringList rowLabels;
    QStringList titles;
    std::vector<std::vector<double>> columns;
};

namespace qlxhistchart {

inline constexpr int kSettingWidth = 900;
inline constexpr int kSettingWindowHeight = 420;
inline constexpr int kSettingBodyHeight = 372;
// Line series with more points than this are drawn without antialiasing.
inline constexpr int kDenseLinePoints = 2000;
// Line series with more points than this hand the plot only the points
// each pixel column shows (QLXThinnedGraph).
inline constexpr int kThinLinePoints = 20000;
inline const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A record time text as local time; nothing for a text off the pattern.
std::optional<QDateTime> parseTime(const QString &text);

// The window of a level-time chart: the rows `startRow` to `stopRow` of the
// record's curves (both included). The curves hold their rows in file order,
// one point a second as they count them, though a clock set back makes the
// times step back. The chart draws them so, a second apart from the start
// row's instant: the key of row k is startMs / 1000 + (k - startRow). Where
// the times do not rise a second a row, a key is then not its row's time;
// instantAt gives the row's own, which labels and data rows show.
struct RowWindow
{
    std::optional<qint64> startRow;
    std::optional<qint64> stopRow;
    std::optional<qint64> startMs; // the start row's instant
    QLXTimeAxis times;             // the instants of the rows, empty when unknown
    std::optional<qint64> clock;   // the record's own clock, QLXHistoryData::ownClock

    bool isValid() const { return startRow && stopRow && startMs; }
    double startKey() const { return double(*startMs) / 1000.0; }
    double stopKey() const { return startKey() + double(*stopRow - *startRow); }
    // The instant of the row drawn at `key`; off the rows (or without
    // times), the key's own.
    qint64 instantAt(double key) const;
};
// The record's window as it stands.
RowWindow rowWindow(const QLXHistoryData &data);

// The window mapping: the values of one curve at the rows of the window.
// Point j is row startRow + j, at key startKey + j; NaN values stay (gaps).
// The NaN seconds of a pause are drawn by its first and last second alone (a
// line has a gap either way); QLXChartTrackball::setSecondSteps finds the
// seconds between them. A window outside the curve gives no points, and so
// does one without rows.
struct WindowPoints
{
    QVector<double> keys; // seconds since the epoch, as the window counts them
    QVector<double> values;
};
WindowPoints calData(const RowWindow &window, const QLXCurveValues &values);

// The points of a series: its keys and values, or those its rows give.
WindowPoints points(const QLXHistSeries &series);

// One line series per key of `keys` that names a level-time curve of
// `record` (the first of that name), over the window; a key without a
// curve keeps its colour slot.
QLXHistSeriesList levelTimeSeries(const QStringList &keys, const std::shared_ptr<const QLXHistoryData> &record,
                                  const RowWindow &window);

// A series of `kind` over the points of one spectrum or distribution, x and
// y as they are.
QLXHistSeries curveSeries(const QLXHistCurveData &curve, QLXHistSeries::Kind kind, const QColor &color);

// Adds the series to the plot in their order, each with its own kind's
// styling (bars `barWidth` of their slot; dense lines not antialiased).
void addSeries(QCustomPlot *plot, const QLXHistSeriesList &series);

// A finished level-time chart: chart area, date-time x axis over the
// window's keys, labelled with the times of the rows there ("HH:mm:ss"), the
// "dB" level axis over the data, the kit's legend items. `parent` may be null.
QCustomPlot *levelTimeChart(const QLXHistSeriesList &series, const RowWindow &window,
                            QWidget *parent = nullptr);
// The axes part of it, for charts that add their own series first.
void styleLevelTimeAxes(QCustomPlot *plot, const RowWindow &window);

// A row time of a chart's data: "yyyy-MM-dd HH:mm:ss", with the UTC offset
// where the autumn change repeats the time, so the two passes stay apart.
QString timeLabel(qint64 msecs, std::optional<qint64> clock = std::nullopt);

// The CSV of a level-time chart: one row per point of the first series that
// holds a value, labelled with the time of its row (timeLabel); each column
// holds its series' value at that very point ("NaN" where it has none).
// Nothing without series.
std::optional<QLXHistCsv> levelTimeCsv(const QLXHistSeriesList &series, const RowWindow &window);
// One column per series, titled with its name, holding for every row its
// value at the x of the first series' point of that row (`rowKeys`), NaN
// where it has no point at that x.
void appendSeriesColumns(QLXHistCsv &csv, const QLXHistSeriesList &series, const QVector<double> &rowKeys);
// Starts writing the file and returns before it is written; a failed write
// is logged only.
void writeCsv(const QString &path, const QLXHistCsv &csv);

// Opens the "设置" dialog of a record chart (group "chart_setting", 200 ms,
// backdrop 0x66000000) in a window 900 wide and `windowHeight` high; `body`
// makes the chooser and receives the panel's close function.
void openSettingDialog(QWidget *from, int windowHeight,
                       const std::function<QWidget *(std::function<void()> close)> &body);

// Saves the local files tree after a change of a record chart list; the
// chart list of a record opened from a meter reaches "realCfg.json" with the
// next save of the live view configurations.
void saveLocalFiles();

} // namespace qlxhistchart
