/*
 * Holds the axis styling, series creation and range rules that the statistics charts share.
 * Styling fixes the look of the axes, while the finish step sets the ranges from the series then
 * present, so finishing before adding series would ignore their data. No function here replots;
 * the caller does that last.
 */
#include "pages/statistic/qlx_statistics_charts.h"

#include "utils/widgets/qlx_qcustomplot.h"

#include <cmath>

namespace qlxstatchart {
namespace {
constexpr double kDenseLabels = 2; // x axes of live and distribution charts
constexpr double kValueLabels = 3;
constexpr double kMaxDb = 160;
} // namespace

QString distributionName(const QString &key, QLXLnType lnType)
{
    return key + (lnType == QLXLnType::ln ? QStringLiteral("LN") : QStringLiteral("SL"));
}

void styleDistributionChart(QCustomPlot *plot)
{
    qlxchart::styleChartArea(plot);
    qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("dB"), false, kDenseLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("%"), true, kValueLabels);
}

// Returns only the graphs that were created, so the result can be shorter than `names` and its
// indexes need not match.
QVector<QCPGraph *> addDistributionSeries(QCustomPlot *plot, const QStringList &names,
                                          const qlxchart::SeriesLookup &lookup)
{
    QVector<QCPGraph *> out;
    for (int i = 0; i < names.size(); ++i) {
        const std::optional<qlxchart::SeriesPoints> pts = lookup ? lookup(names[i]) : std::nullopt;
        if (!pts)
            continue;
        // The colour follows the position in `names`, not the number of graphs drawn: if the
        // second of three names has no data, the third still gets colour 2. Colours thus don't
        // jump when data comes or goes.
        const QColor color = qlxchart::seriesColor(i);
        QCPGraph *g = qlxchart::addStepAreaSeries(plot, names[i], color, pts->keys, pts->values, color);
        // No border; the pen keeps the colour for the legend and the trackball.
        QPen pen(color);
        pen.setStyle(Qt::NoPen);
        g->setPen(pen);
        out.append(g);
    }
    return out;
}

void finishDistributionChart(QCustomPlot *plot, bool xFromZero)
{
    double lo = 0;
    if (!xFromZero) {
        bool found = false;
        QCPRange keys;
        for (int i = 0; i < plot->graphCount(); ++i) {
            bool ok = false;
            const QCPRange r = plot->graph(i)->getKeyRange(ok);
            // The first graph with data starts the range and later ones widen it; graphs without
            // keys are skipped so they can't pull the range to 0.
            if (ok)
                keys = found ? QCPRange(std::min(keys.lower, r.lower), std::max(keys.upper, r.upper)) : r;
            found = found || ok;
        }
        // Smallest keys of 35 and 50 give an axis from 35 to 160. With no data, or with data
        // starting at 160 or above, the axis starts at 0, which keeps the lower end below the
        // upper.
        lo = found && keys.lower < kMaxDb ? keys.lower : 0;
    }
    plot->xAxis->setRange(lo, kMaxDb);
    plot->yAxis->setRange(0, 100);
    qlxchart::ownItemLegend(plot);
}

void styleLevelTimeChart(QCustomPlot *plot)
{
    qlxchart::styleChartArea(plot);
    qlxchart::styleDateTimeAxis(plot->xAxis, kDenseLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true, kValueLabels);
}

void finishLevelTimeChart(QCustomPlot *plot)
{
    // Without graphs there is nothing to scale to, so the axes keep their current ranges.
    if (plot->graphCount() > 0)
        plot->rescaleAxes();
    qlxchart::kitLegend(plot);
}

} // namespace qlxstatchart
