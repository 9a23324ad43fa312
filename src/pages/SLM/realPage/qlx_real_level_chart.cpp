#include "pages/SLM/realPage/qlx_real_level_chart.h"

#include "data/slm/qlx_slm_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_live_plot.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QHBoxLayout>
#include <QSet>
#include <cmath>

namespace qlxreal {

void setUpLivePainting(QCustomPlot *plot)
{
    // A 2 px smoothed polyline costs the raster engine tens of milliseconds
    // (its stroker joins every vertex); segment by segment it is a
    // millisecond, which a chart redrawn for every frame needs.
    plot->setPlottingHint(QCP::phFastPolylines, true);
    // Painted with the window's next paint, together with everything else
    // that changed, not at once on its own.
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
}

void setUpLevelPlot(QCustomPlot *plot)
{
    qlxchart::styleChartArea(plot);
    setUpLivePainting(plot);
    qlxchart::styleDateTimeAxis(plot->xAxis, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
}

namespace {
QSet<QString> hiddenSeries(QCustomPlot *plot)
{
    QSet<QString> out;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (!plot->plottable(i)->visible())
            out.insert(plot->plottable(i)->name());
    return out;
}

void rangeToData(QCustomPlot *plot)
{
    if (plot->plottableCount() == 0)
        return;
    bool foundKeys = false, foundValues = false;
    QCPRange keys, values;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        bool fk = false, fv = false;
        const QCPRange k = plot->plottable(i)->getKeyRange(fk);
        const QCPRange v = plot->plottable(i)->getValueRange(fv);
        if (fk)
            keys = foundKeys ? QCPRange(std::min(keys.lower, k.lower), std::max(keys.upper, k.upper)) : k;
        if (fv)
            values =
                foundValues ? QCPRange(std::min(values.lower, v.lower), std::max(values.upper, v.upper)) : v;
        foundKeys |= fk;
        foundValues |= fv;
    }
    if (foundKeys) {
        // One point still needs a span to be drawn on.
        if (keys.size() <= 0)
            keys = QCPRange(keys.lower - 1, keys.upper + 1);
        plot->xAxis->setRange(keys);
    }
    if (foundValues) {
        // A little room so that the lines do not run along the frame.
        const double pad = std::max(1.0, values.size() * 0.05);
        plot->yAxis->setRange(values.lower - pad, values.upper + pad);
    }
}
} // namespace

const QColor &staleColor()
{
    static const QColor c = QColor::fromRgba(0xFFA8ADB3);
    return c;
}

void fillLevelPlot(QCustomPlot *plot, const QLXSLMData *data, const QStringList &keys, LevelLegend legend)
{
    if (!plot)
        return;
    const QSet<QString> hidden = hiddenSeries(plot);
    plot->clearPlottables();
    qlxchart::addLineSeriesForKeys(plot, keys,
                                   [data](const QString &key) -> std::optional<qlxchart::SeriesPoints> {
                                       if (!data)
                                           return std::nullopt;
                                       for (const auto &c : data->curves) {
                                           if (c->name != key)
                                               continue;
                                           qlxchart::SeriesPoints pts;
                                           const qsizetype n = std::min(c->values.size(), c->times.size());
                                           pts.keys.reserve(n);
                                           pts.values.reserve(n);
                                           for (qsizetype i = 0; i < n; ++i) {
                                               pts.keys << QCPAxisTickerDateTime::dateTimeToKey(c->times[i]);
                                               pts.values << c->values[i];
                                           }
                                           return pts;
                                       }
                                       return std::nullopt;
                                   });
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable *series = plot->plottable(i);
        if (hidden.contains(series->name()))
            series->setVisible(false);
        if (data && data->stale) {
            // Faded: these levels are no longer current.
            QPen pen = series->pen();
            pen.setColor(staleColor());
            pen.setStyle(Qt::DashLine);
            series->setPen(pen);
        }
    }
    if (legend == LevelLegend::kit)
        qlxchart::kitLegend(plot);
    else
        QLXLegend::qlxLegend(plot);
    rewrapLegend(plot);
    rangeToData(plot);
    plot->replot();
}

namespace {
void layOutLegend(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    if (!legend || !legend->visible())
        return;
    // The grid keeps the shape of its first fill; items re-added after a
    // rebuild would stay in one column however wide the plot has become.
    legend->setWrap(std::max(1, plot->width() / 120));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    // Centred: the grid hands its columns all the width it gets, so the
    // free width goes into equal side margins.
    const QMargins m = legend->margins();
    legend->setMargins(QMargins(0, m.top(), 0, m.bottom()));
    const int need = legend->minimumOuterSizeHint().width();
    const QMargins outer = plot->plotLayout()->margins();
    const int available = plot->width() - outer.left() - outer.right();
    const int side = std::max(10, (available - need) / 2 - 1);
    legend->setMargins(QMargins(side, m.top(), side, m.bottom()));
}
} // namespace

void rewrapLegend(QCustomPlot *plot)
{
    if (!plot || !plot->legend)
        return;
    // Before every replot, which is where a new plot size takes effect.
    if (!plot->property("qlxLegendRewrap").toBool()) {
        plot->setProperty("qlxLegendRewrap", true);
        QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [plot] { layOutLegend(plot); });
    }
    layOutLegend(plot);
}

QStringList seriesNames(QCustomPlot *plot)
{
    QStringList out;
    for (int i = 0; plot && i < plot->plottableCount(); ++i)
        out << plot->plottable(i)->name();
    return out;
}

} // namespace qlxreal

QLXRealChartRegion::QLXRealChartRegion(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("realChartRegion"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_plot = new QLXLivePlot(this);
    // The kit paints opaquely; with its transparent background the cell's
    // white has to show through.
    m_plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_row->addWidget(m_plot, 1);
    m_trackball = new QLXChartTrackball(m_plot, this);
    m_tracker = new QLXLiveChartTracker(this, m_trackball);
}
