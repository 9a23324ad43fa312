/*
 * Turns the one-value-per-second level curves of a record into a drawn chart and a CSV.
 * levelTimeSeries cuts the named curves to the selected window through windowValues, and its
 * result is what levelTimePlot and saveLevelTimeCsv both take as input, so chart and file can show
 * the same points. Times arrive as texts and are parsed in each function that needs them; a text
 * that does not parse gives an empty result, no file or an unset time range. The last two
 * functions stand apart: one opens a settings window, the other starts a save.
 */
#include "pages/common/qlx_history_chart_parts.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_history_data.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_trackball.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <cmath>

namespace qlxhistorychart {
namespace {
constexpr int kSettingsWidth = 900;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// QCustomPlot's date axis counts in seconds as a double, so adding 1 to a key moves a point by
// exactly one second. levelTimeSeries relies on this.
double timeKey(const QDateTime &t)
{
    return QCPAxisTickerDateTime::dateTimeToKey(t);
}

} // namespace

// 1999 ms gives 1 and -500 ms gives 0, so a window start less than a second before the origin
// still counts as position 0.
qint64 wholeSeconds(const QDateTime &from, const QDateTime &to)
{
    // Integer division cuts toward zero, as the window texts do.
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000;
}

QVector<double> windowValues(const QString &startText, const QString &stopText, const QString &originText,
                             const QList<double> &values)
{
    const auto s = QLXHistoryData::parseTime(startText);
    const auto e = QLXHistoryData::parseTime(stopText);
    const auto o = QLXHistoryData::parseTime(originText);
    if (!s || !e || !o)
        return {};
    const qint64 n = values.size();
    const qint64 b = wholeSeconds(*o, *s);
    // The plus one takes in the stop second itself. With 100 values, a start at 10 s and a stop at
    // 19 s, b is 10 and a is 20: ten values. A stop at 150 s gives 151, cut to 100.
    qint64 a = wholeSeconds(*o, *e) + 1;
    if (a > n)
        a = n;
    // A window that starts before the curve or after its end, or ends before
    // it starts, has no valid positions: nothing is drawn.
    if (b < 0 || b >= a)
        return {};
    QVector<double> out;
    out.reserve(a - b);
    // NaN values are copied too, so position j in the result stays second j of the window;
    // dropping them here would shift all later points in time.
    for (qint64 k = b; k < a; ++k)
        out.append(values[k]);
    return out;
}

std::vector<QLXHistorySeries> levelTimeSeries(const QStringList &keys,
                                              const std::vector<QLXSlmHistCurveData> &curves,
                                              const QString &startText, const QString &stopText,
                                              const QString &originText)
{
    std::vector<QLXHistorySeries> out;
    const auto s = QLXHistoryData::parseTime(startText);
    if (!s)
        return out;
    const double x0 = timeKey(*s);
    for (int i = 0; i < keys.size(); ++i) {
        const auto it = std::find_if(curves.begin(), curves.end(),
                                     [&](const QLXSlmHistCurveData &c) { return c.name == keys[i]; });
        // A key without a curve is left out, but the colours still follow the key's position: of
        // A, B, C with B missing, C keeps colour 2.
        if (it == curves.end())
            continue;
        QLXHistorySeries series;
        series.name = keys[i];
        series.color = qlxchart::seriesColor(i);
        // When the window lies outside the curve this is empty, yet the series is still added, so
        // its name and colour stay in the list.
        series.values = windowValues(startText, stopText, originText, it->values);
        series.keys.reserve(series.values.size());
        for (int j = 0; j < series.values.size(); ++j)
            series.keys.append(x0 + j);
        out.push_back(std::move(series));
    }
    return out;
}

QCustomPlot *levelTimePlot(const std::vector<QLXHistorySeries> &series, const QString &startText,
                           const QString &stopText, QLXChartTrackball *trackball)
{
    // The plot is made without a parent, so the caller has to place it in a widget or delete it.
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("levelTimePlot"));
    qlxchart::styleChartArea(plot);
    qlxchart::styleDateTimeAxis(plot->xAxis);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    for (const QLXHistorySeries &s : series)
        qlxchart::addLineSeries(plot, s.name, s.color, s.keys, s.values);
    const auto s = QLXHistoryData::parseTime(startText);
    const auto e = QLXHistoryData::parseTime(stopText);
    if (s && e)
        plot->xAxis->setRange(timeKey(*s), timeKey(*e));
    // The value range can only be found now that the lines are in the plot. A graph without usable
    // points reports no range and is passed over; if none has one, the axis keeps its styled
    // range.
    bool found = false;
    QCPRange valueRange;
    for (int i = 0; i < plot->graphCount(); ++i) {
        bool ok = false;
        const QCPRange r = plot->graph(i)->getValueRange(ok);
        if (!ok)
            continue;
        // The first range found is taken as it is. Merging it with the default range of 0 to 0
        // would always pull zero into view.
        valueRange =
            found ? QCPRange(std::min(valueRange.lower, r.lower), std::max(valueRange.upper, r.upper)) : r;
        found = true;
    }
    if (found) {
        // Out to whole tens, so the lines keep clear of the plot's edges.
        double lower = std::floor(valueRange.lower / 10) * 10;
        // Values from 43.2 to 67.8 give an axis from 40 to 70. A flat line at 50 gives 50 for both
        // ends, so the upper end becomes 60 to keep the range from being empty.
        double upper = std::ceil(valueRange.upper / 10) * 10;
        if (upper <= lower)
            upper = lower + 10;
        plot->yAxis->setRange(lower, upper);
    }
    qlxchart::kitLegend(plot);
    if (trackball)
        trackball->setPlot(plot);
    return plot;
}

void saveLevelTimeCsv(const QString &path, const std::vector<QLXHistorySeries> &series,
                      const QString &startText)
{
    if (series.empty())
        return;
    const auto s = QLXHistoryData::parseTime(startText);
    if (!s)
        return;
    QStringList rows;
    const QVector<double> &first = series.front().values;
    // The label uses j, not the row count, so a skipped NaN leaves a jump in time: with a NaN at j
    // = 1, the rows read start + 0 s, start + 2 s.
    for (int j = 0; j < first.size(); ++j)
        if (!std::isnan(first[j]))
            rows << s->addSecs(j).toString(kTimeFormat);
    QStringList names;
    std::vector<std::vector<double>> columns;
    for (const QLXHistorySeries &sr : series) {
        names << sr.name;
        std::vector<double> col;
        for (double v : sr.values)
            if (!std::isnan(v))
                col.push_back(v);
        columns.push_back(std::move(col));
    }
    QLXFunctions::saveToString(path, QStringLiteral("Time"), rows, names, std::move(columns));
}

void openSettingsPanel(QWidget *from, int windowHeight,
                       const std::function<QWidget *(std::function<void()>)> &body)
{
    // Without an overlay for this widget no panel opens, and `body` is never called.
    QLXOverlay *overlay = QLXOverlay::of(from);
    if (!overlay)
        return;
    QLXPanelOptions opt;
    opt.backdrop = QColor::fromRgba(0x66000000);
    opt.animationMs = 200;
    overlay->openPanel(
        QStringLiteral("chart_setting"),
        [windowHeight, body](QLXOverlay::Closer close) -> QWidget * {
            return new QLXModalWinWidget(windowHeight, kSettingsWidth, close, QStringLiteral("设置"),
                                         body(close));
        },
        opt);
}

void syncLocalFiles()
{
    // Without a config or a local file manager the save is skipped silently.
    QLXConfig *config = QLXConfig::to();
    if (config && config->qlxLocalManage)
        config->qlxLocalManage->syncToLocal();
}

} // namespace qlxhistorychart
