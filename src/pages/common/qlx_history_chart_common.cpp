#include "pages/common/qlx_history_chart_common.h"

#include "cfg/qlx_config.h"
#include "data/qlx_hist_curve_data.h"
#include "data/qlx_history_data.h"
#include "data/qlx_record_reader.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_level_rows.h"
#include "pages/common/qlx_thinned_graph.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qlxhistchart {

std::optional<QDateTime> parseTime(const QString &text)
{
    return QLXHistoryData::parseTime(text);
}

qint64 RowWindow::instantAt(double key) const
{
    if (startRow && startMs) {
        const qint64 row = *startRow + std::llround(key - startKey());
        if (row >= 0 && row < times.size())
            return times.msecsAt(row);
    }
    return std::llround(key * 1000);
}

RowWindow rowWindow(const QLXHistoryData &data)
{
    RowWindow w;
    w.startRow = data.rangeStartRow.value();
    w.stopRow = data.rangeStopRow.value();
    w.startMs = data.rangeStartMs.value();
    w.clock = data.ownClock;
    const auto &curves = data.recordTimeCurves();
    if (!curves.empty())
        w.times = curves.front().times;
    return w;
}

WindowPoints calData(const RowWindow &window, const QLXCurveValues &values)
{
    WindowPoints out;
    if (!window.isValid())
        return out;
    const qint64 b = *window.startRow;
    const qint64 a = *window.stopRow + 1;
    const qint64 n = values.size();
    const qint64 last = a < n ? a : n;
    // A window that starts before the curve draws its first point where it
    // belongs, S + (k - b) = O + k, instead of reading before the curve.
    const qint64 first = std::max<qint64>(b, 0);
    if (last <= first)
        return out;
    const double sKey = window.startKey();
    auto point = [&](qint64 k, double v) {
        out.keys.append(sKey + double(k - b));
        out.values.append(v);
    };
    // Room for every row at once: growing by each stored part's size would
    // copy the points so far again for every part, which on a record of
    // days is most of the drawing's time.
    out.keys.reserve(qsizetype(last - first));
    out.values.reserve(qsizetype(last - first));
    values.walk(
        first, last,
        [&](const double *p, qsizetype count, qsizetype at) {
            for (qsizetype j = 0; j < count; ++j)
                point(at + j, p[j]);
        },
        [&](qsizetype count, qsizetype at) {
            constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
            point(at, kNaN);
            if (count > 1)
                point(at + count - 1, kNaN);
        });
    return out;
}

QLXHistSeriesList levelTimeSeries(const QStringList &keys, const std::shared_ptr<const QLXHistoryData> &record,
                                  const RowWindow &window)
{
    QLXHistSeriesList out;
    if (!record)
        return out;
    const auto &curves = record->recordTimeCurves();
    const qint64 rows = window.isValid() ? *window.stopRow - *window.startRow + 1 : 0;
    std::vector<std::pair<int, const QLXSlmHistCurveData *>> shown;
    for (int i = 0; i < keys.size(); ++i) {
        const auto it = std::find_if(curves.begin(), curves.end(),
                                     [&](const QLXSlmHistCurveData &c) { return c.name == keys[i]; });
        if (it != curves.end() &&
            std::none_of(shown.begin(), shown.end(), [&](const auto &s) { return s.second == &*it; }))
            shown.emplace_back(i, &*it);
    }
    if (rows > kThinLinePoints) {
        // The block extremes a long line is thinned from, made once for the
        // record's life; those of many curves side by side.
        sideBySide(shown.size(), [&](size_t k) { shown[k].second->values.blockExtremes(); });
    }
    for (int i = 0; i < keys.size(); ++i) {
        const auto it = std::find_if(curves.begin(), curves.end(),
                                     [&](const QLXSlmHistCurveData &c) { return c.name == keys[i]; });
        if (it == curves.end())
            continue;
        QLXHistSeries s;
        s.kind = QLXHistSeries::Kind::line;
        s.name = keys[i];
        s.color = qlxchart::seriesColor(i);
        if (window.isValid())
            s.rows = std::make_shared<QLXLevelRows>(record, keys[i], *window.startRow, *window.stopRow,
                                                    window.startKey());
        // A short window is drawn as a plain graph, which takes lists anyway.
        if (rows <= kThinLinePoints) {
            WindowPoints pts = calData(window, it->values);
            s.keys = std::move(pts.keys);
            s.values = std::move(pts.values);
        }
        out.append(std::move(s));
    }
    return out;
}

WindowPoints points(const QLXHistSeries &series)
{
    if (!series.rows || !series.keys.isEmpty())
        return {series.keys, series.values};
    WindowPoints out;
    out.keys.reserve(series.rows->size());
    out.values.reserve(series.rows->size());
    series.rows->walk([&](double k, double v) {
        out.keys.append(k);
        out.values.append(v);
    });
    return out;
}

void addSeries(QCustomPlot *plot, const QLXHistSeriesList &series)
{
    for (const QLXHistSeries &s : series) {
        switch (s.kind) {
        case QLXHistSeries::Kind::line: {
            if (s.values.size() > kThinLinePoints || (s.rows && s.keys.isEmpty())) {
                // Drawn from what shows of it: a series of days would
                // otherwise be copied and walked whole at every drawing.
                auto *thin = new QLXThinnedGraph(plot->xAxis, plot->yAxis);
                qlxchart::styleLineSeries(thin, s.name, s.color);
                if (s.keys.isEmpty() && s.rows) {
                    thin->setRows(s.rows);
                    QLXThinnedGraph::thinTogether(plot);
                } else
                    thin->setPoints(s.keys, s.values);
                thin->setAntialiased(false);
                plot->setPlottingHint(QCP::phFastPolylines, true);
                break;
            }
            QCPGraph *g = qlxchart::addLineSeries(plot, s.name, s.color, s.keys, s.values);
            // Stroking a 2 px antialiased line through thousands of points
            // takes the raster engine some 50 ms per day-long curve; a curve
            // that dense is a solid band anyway, so it is drawn without. As
            // one polyline, levels that jump every second cost it seconds
            // more; drawn segment by segment they cost milliseconds.
            if (s.values.size() > kDenseLinePoints) {
                g->setAntialiased(false);
                plot->setPlottingHint(QCP::phFastPolylines, true);
            }
            break;
        }
        case QLXHistSeries::Kind::bar: {
            QCPBars *bars = qlxchart::addBarSeries(plot, s.name, s.color, s.keys, s.values, s.barWidth);
            // No border; the colour stays in the pen for the legend and tooltip.
            bars->setPen(QPen(QBrush(s.color), 1, Qt::NoPen));
            break;
        }
        case QLXHistSeries::Kind::stepArea:
            qlxchart::addStepAreaSeries(plot, s.name, s.color, s.keys, s.values);
            break;
        }
    }
}

void styleLevelTimeAxes(QCustomPlot *plot, const RowWindow &window)
{
    qlxchart::styleDateTimeAxis(plot->xAxis);
    // The labels say the times of the rows, which need not be the keys.
    qlxchart::setKeyInstants(
        plot->xAxis, [window](double key) { return window.instantAt(key); }, window.clock);
    if (window.isValid()) {
        double lo = window.startKey();
        double hi = window.stopKey();
        // A window of one second still needs a range to draw its point in.
        if (hi <= lo) {
            lo -= 0.5;
            hi = lo + 1;
        }
        plot->xAxis->setRange(lo, hi);
    }
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    bool found = false;
    QCPRange range;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        bool ok = false;
        const QCPRange r = plot->plottable(i)->getValueRange(ok);
        if (!ok)
            continue;
        range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
        found = true;
    }
    if (found) {
        if (range.size() <= 0)
            range = QCPRange(range.lower - 1, range.upper + 1);
        plot->yAxis->setRange(range);
    }
}

QCustomPlot *levelTimeChart(const QLXHistSeriesList &series, const RowWindow &window, QWidget *parent)
{
    auto *plot = new QCustomPlot(parent);
    plot->setObjectName(QStringLiteral("historyLevelTimeChart"));
    qlxchart::styleChartArea(plot);
    addSeries(plot, series);
    styleLevelTimeAxes(plot, window);
    qlxchart::kitLegend(plot);
    return plot;
}

QString timeLabel(qint64 msecs, std::optional<qint64> clock)
{
    QString text = qlxrecord::formatTime(msecs, clock);
    if (qlxrecord::isRepeatedLocalTime(msecs, clock))
        text += QLatin1Char(' ') + qlxrecord::utcOffsetText(msecs);
    return text;
}

namespace {
// Times as whole milliseconds: the keys of one window are computed alike, so
// equal times give equal keys, but a millisecond grid makes that certain.
qint64 keyMs(double key)
{
    return std::llround(key * 1000);
}

// The series' value at each row key, NaN where it has no point there.
std::vector<double> valuesAt(const WindowPoints &s, const QVector<double> &rowKeys, bool sortedKeys)
{
    std::vector<double> col(size_t(rowKeys.size()), std::numeric_limits<double>::quiet_NaN());
    if (s.keys.size() >= rowKeys.size() &&
        std::equal(rowKeys.begin(), rowKeys.end(), s.keys.begin(),
                   [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); })) {
        // The rows' own x values (the first series, or one of the same x):
        // its values as they are.
        std::copy(s.values.begin(), s.values.begin() + rowKeys.size(), col.begin());
        return col;
    }
    if (sortedKeys) {
        // Level-time series run forward in time: one walk through both.
        qsizetype j = 0;
        for (qsizetype r = 0; r < rowKeys.size(); ++r) {
            const qint64 k = keyMs(rowKeys[r]);
            while (j < s.keys.size() && keyMs(s.keys[j]) < k)
                ++j;
            if (j < s.keys.size() && keyMs(s.keys[j]) == k)
                col[size_t(r)] = s.values[j];
        }
        return col;
    }
    QHash<double, qsizetype> first;
    for (qsizetype j = s.keys.size() - 1; j >= 0; --j)
        first.insert(s.keys[j], j);
    for (qsizetype r = 0; r < rowKeys.size(); ++r) {
        const auto it = first.constFind(rowKeys[r]);
        if (it != first.cend())
            col[size_t(r)] = s.values[*it];
    }
    return col;
}
} // namespace

std::optional<QLXHistCsv> levelTimeCsv(const QLXHistSeriesList &series, const RowWindow &window)
{
    if (series.isEmpty())
        return std::nullopt;
    QLXHistCsv csv;
    csv.firstTitle = QStringLiteral("Time");
    QVector<double> rowKeys;
    {
        const WindowPoints first = points(series.first());
        for (int j = 0; j < first.values.size(); ++j) {
            if (std::isnan(first.values[j]))
                continue;
            rowKeys.append(first.keys[j]);
            // The time its row was written at, not the one its key counts to.
            csv.rowLabels << timeLabel(window.instantAt(first.keys[j]), window.clock);
        }
    }
    // A series drawn from the record's rows is listed one at a time.
    for (const QLXHistSeries &ser : series) {
        csv.titles << ser.name;
        csv.columns.push_back(valuesAt(points(ser), rowKeys, true));
    }
    return csv;
}

void appendSeriesColumns(QLXHistCsv &csv, const QLXHistSeriesList &series, const QVector<double> &rowKeys)
{
    for (const QLXHistSeries &s : series) {
        csv.titles << s.name;
        csv.columns.push_back(valuesAt(points(s), rowKeys, false));
    }
}

QLXHistSeries curveSeries(const QLXHistCurveData &curve, QLXHistSeries::Kind kind, const QColor &color)
{
    QLXHistSeries s;
    s.kind = kind;
    s.name = curve.name;
    s.color = color;
    const QLXCurvePoints &points = curve.curve.points;
    s.keys.reserve(points.size());
    s.values.reserve(points.size());
    for (const QPointF p : points) {
        s.keys.append(p.x());
        s.values.append(p.y());
    }
    return s;
}

void writeCsv(const QString &path, const QLXHistCsv &csv)
{
    [](QString path, QLXHistCsv csv) -> QCoro::Task<void> {
        QString error;
        const bool ok = co_await QLXFunctions::saveToString(path, csv.firstTitle, csv.rowLabels, csv.titles,
                                                            csv.columns, &error);
        if (!ok) {
            qlxlog::error(QStringLiteral("chart data not written to %1: %2").arg(path, error));
            QLXFunctions::showToast(error, 5000);
        }
    }(path, csv);
}

void openSettingDialog(QWidget *from, int windowHeight,
                       const std::function<QWidget *(std::function<void()> close)> &body)
{
    QLXOverlay *overlay = QLXOverlay::of(from);
    if (!overlay || !body)
        return;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    overlay->openPanel(
        QStringLiteral("chart_setting"),
        [body, windowHeight](QLXOverlay::Closer close) -> QWidget * {
            return new QLXModalWinWidget(windowHeight, kSettingWidth, close, QStringLiteral("设置"),
                                         body(close));
        },
        opt);
}

void saveLocalFiles()
{
    QLXConfig *cfg = QLXConfig::to();
    if (!cfg || !cfg->qlxLocalManage) {
        qlxlog::warning(QStringLiteral("no local files tree to save the chart list in"));
        return;
    }
    cfg->qlxLocalManage->syncToLocal();
}

} // namespace qlxhistchart
