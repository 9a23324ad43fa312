#include "pages/common/qlx_history_chart_common.h"

#include "cfg/qlx_config.h"
#include "data/qlx_hist_curve_data.h"
#include "data/qlx_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qlxhistchart {

std::optional<QDateTime> parseTime(const QString &text)
{
    return QLXHistoryData::parseTime(text);
}

qint64 wholeSeconds(const QDateTime &from, const QDateTime &to)
{
    // Integer division cuts toward zero, as the mapping wants.
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000;
}

WindowPoints calData(const QString &startText, const QString &endText, const QString &originText,
                     const QList<double> &values)
{
    WindowPoints out;
    const auto s = parseTime(startText);
    const auto e = parseTime(endText);
    const auto o = parseTime(originText);
    if (!s || !e || !o)
        return out;
    const qint64 b = wholeSeconds(*o, *s);
    const qint64 a = wholeSeconds(*o, *e) + 1;
    const qint64 n = values.size();
    const qint64 last = a < n ? a : n;
    // A window that starts before the curve draws its first point where it
    // belongs, S + (k - b) = O + k, instead of reading before the curve.
    const qint64 first = std::max<qint64>(b, 0);
    if (last <= first)
        return out;
    const double sKey = s->toMSecsSinceEpoch() / 1000.0;
    out.keys.reserve(last - first);
    out.values.reserve(last - first);
    for (qint64 k = first; k < last; ++k) {
        out.keys.append(sKey + double(k - b));
        out.values.append(values[k]);
    }
    return out;
}

QLXHistSeriesList levelTimeSeries(const QStringList &keys, const std::vector<QLXSlmHistCurveData> &curves,
                                  const QString &startText, const QString &endText, const QString &originText)
{
    QLXHistSeriesList out;
    for (int i = 0; i < keys.size(); ++i) {
        const auto it = std::find_if(curves.begin(), curves.end(),
                                     [&](const QLXSlmHistCurveData &c) { return c.name == keys[i]; });
        if (it == curves.end())
            continue;
        WindowPoints pts = calData(startText, endText, originText, it->values);
        QLXHistSeries s;
        s.kind = QLXHistSeries::Kind::line;
        s.name = keys[i];
        s.color = qlxchart::seriesColor(i);
        s.keys = std::move(pts.keys);
        s.values = std::move(pts.values);
        out.append(std::move(s));
    }
    return out;
}

void addSeries(QCustomPlot *plot, const QLXHistSeriesList &series)
{
    for (const QLXHistSeries &s : series) {
        switch (s.kind) {
        case QLXHistSeries::Kind::line: {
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

void styleLevelTimeAxes(QCustomPlot *plot, const QString &startText, const QString &endText)
{
    qlxchart::styleDateTimeAxis(plot->xAxis);
    const auto s = parseTime(startText);
    const auto e = parseTime(endText);
    if (s && e) {
        double lo = s->toMSecsSinceEpoch() / 1000.0;
        double hi = e->toMSecsSinceEpoch() / 1000.0;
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

QCustomPlot *levelTimeChart(const QLXHistSeriesList &series, const QString &startText, const QString &endText,
                            QWidget *parent)
{
    auto *plot = new QCustomPlot(parent);
    plot->setObjectName(QStringLiteral("historyLevelTimeChart"));
    qlxchart::styleChartArea(plot);
    addSeries(plot, series);
    styleLevelTimeAxes(plot, startText, endText);
    qlxchart::kitLegend(plot);
    return plot;
}

std::optional<QLXHistCsv> levelTimeCsv(const QLXHistSeriesList &series)
{
    if (series.isEmpty())
        return std::nullopt;
    QLXHistCsv csv;
    csv.firstTitle = QStringLiteral("Time");
    const QLXHistSeries &first = series.first();
    for (int j = 0; j < first.values.size(); ++j) {
        if (std::isnan(first.values[j]))
            continue;
        // The time the point is drawn at: S + j seconds.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(std::llround(first.keys[j] * 1000));
        csv.rowLabels << t.toString(kTimeFormat);
    }
    for (const QLXHistSeries &ser : series) {
        csv.titles << ser.name;
        std::vector<double> col;
        col.reserve(size_t(ser.values.size()));
        for (double v : ser.values)
            if (!std::isnan(v))
                col.push_back(v);
        csv.columns.push_back(std::move(col));
    }
    padColumns(csv);
    return csv;
}

void padColumns(QLXHistCsv &csv)
{
    for (auto &c : csv.columns)
        if (c.size() < size_t(csv.rowLabels.size()))
            c.resize(size_t(csv.rowLabels.size()), std::numeric_limits<double>::quiet_NaN());
}

void appendSeriesColumns(QLXHistCsv &csv, const QLXHistSeriesList &series)
{
    for (const QLXHistSeries &s : series) {
        csv.titles << s.name;
        csv.columns.emplace_back(s.values.begin(), s.values.end());
    }
    padColumns(csv);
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
    opt.backdrop = QColor::fromRgba(0x66000000);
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
