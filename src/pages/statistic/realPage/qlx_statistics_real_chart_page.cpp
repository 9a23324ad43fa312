/*
 * Shows one configured chart of a live device and keeps it in step with both data and
 * configuration. Data ticks go through a redraw request, while a change of the chart list rebuilds
 * directly; both end in `rebuild`, which looks the configuration up by index every time. It makes
 * a new frame and plot only when the chart's kind changes and otherwise refills the existing plot.
 * The settings and delete actions change the configuration, save it and rebuild again.
 */
#include "pages/statistic/realPage/qlx_statistics_real_chart_page.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/common/qlx_live_redraw.h"
#include "pages/statistic/qlx_statistics_charts.h"
#include "pages/statistic/qlx_statistics_dialogs.h"
#include "utils/widgets/qlx_live_plot.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr int kSettingBodyH = 532;

void saveLiveConfigs()
{
    if (QLXConfig *cfg = QLXConfig::to(); cfg && cfg->qlxRealGlobalSetup)
        cfg->qlxRealGlobalSetup->syncToLocal(); // not awaited
}
} // namespace

QLXStatisticsRealChartView::QLXStatisticsRealChartView(QLXDevice *device, int chartIndex, QWidget *parent)
    : QWidget(parent), m_device(device), m_chartIndex(chartIndex)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Kept as a raw pointer that this view doesn't own, so the global setup must keep the object
    // alive for as long as the view uses it. It stays null without a configuration, and the view
    // is then empty.
    if (QLXConfig *cfg = QLXConfig::to(); cfg && cfg->qlxRealGlobalSetup)
        m_statisticsCfg = cfg->qlxRealGlobalSetup->statisticsCfg.get();

    // The trackball starts without a plot and must exist before the first `rebuild`, which hands
    // it the plot or null.
    m_trackball = new QLXChartTrackball(nullptr, this);
    m_tracker = new QLXLiveChartTracker(this, m_trackball);

    m_redraw = new QLXLiveRedraw(this, [this] { rebuild(); });
    // A tick only requests a redraw, so several ticks in quick succession needn't each cost a full
    // rebuild.
    if (m_device)
        ever(m_device->realDataTick, this, [this] { m_redraw->request(); });
    if (m_statisticsCfg)
        ever(m_statisticsCfg->charts, this, [this] { rebuild(); });
    rebuild();
}

QLXChartStyle *QLXStatisticsRealChartView::frame() const
{
    return m_frame;
}

QCustomPlot *QLXStatisticsRealChartView::plot() const
{
    return m_plot;
}

// The index is resolved anew on each call, so after a deletion the same view may stand for the
// chart that moved into its place.
std::shared_ptr<QLXStatisticsChartCfg> QLXStatisticsRealChartView::chartCfg() const
{
    if (!m_statisticsCfg)
        return nullptr;
    return qlxcharts::chartAt<QLXStatisticsChartCfg>(m_statisticsCfg->charts, m_chartIndex);
}

void QLXStatisticsRealChartView::rebuild()
{
    const auto cfg = chartCfg();
    if (!cfg) {
        // Outside the list: an empty area.
        if (m_frame) {
            m_frame->hide();
            m_frame->deleteLater();
        }
        m_frame = nullptr;
        m_plot = nullptr;
        // Forgetting the kind together with the frame makes a later valid index start with a new
        // frame.
        m_distribution.reset();
        m_trackball->setPlot(nullptr);
        return;
    }
    const bool distribution = cfg->chartType == QLXChartType::stepArea;
    // An empty `m_distribution` is unequal to both true and false, so it also leads to a new
    // frame. A change of kind needs a new plot because the axes are styled only when a plot is
    // created.
    if (!m_frame || m_distribution != distribution) {
        if (m_frame) {
            // Deletion is deferred because `rebuild` can be reached from the frame's own settings
            // or delete action.
            m_frame->hide();
            m_frame->deleteLater();
        }
        m_plot = _chartWidget(distribution);
        // The trackball outlives the plots, so it has to be moved to the new one each time.
        m_trackball->setPlot(m_plot);
        // The copy callback may be called after this view is gone; the guarded pointer then makes
        // it return null.
        QPointer<QLXStatisticsRealChartView> self(this);
        // The copy is what a saved picture would draw; live charts offer no saving.
        auto copy = [self, distribution]() -> QWidget * {
            return self ? self->_chartWidget(distribution) : nullptr;
        };
        m_frame = new QLXChartStyle(
            m_plot, copy, [this] { openSettings(); }, [this] { deleteChart(); }, {},
            QStringLiteral("实时声压级"), m_device ? m_device->sn : QString(), QString(), false);
        layout()->addWidget(m_frame);
        m_distribution = distribution;
        // `_chartWidget` has already drawn and replotted the data, so the refill below would do
        // the same work twice.
        return;
    }
    drawSeries(m_plot, distribution);
    m_plot->replot();
}

// Builds a complete, drawn plot without touching the view's members, so it serves both the shown
// chart and the copy. The caller takes over the plot, which has no parent yet.
QCustomPlot *QLXStatisticsRealChartView::_chartWidget(bool distribution) const
{
    auto *plot = new QLXLivePlot;
    plot->setNoAntialiasingOnDrag(true);
    qlxreal::setUpLivePainting(plot);
    if (distribution)
        qlxstatchart::styleDistributionChart(plot);
    else
        qlxstatchart::styleLevelTimeChart(plot);
    drawSeries(plot, distribution);
    plot->replot();
    return plot;
}

void QLXStatisticsRealChartView::drawSeries(QCustomPlot *plot, bool distribution) const
{
    // A series hidden through its legend item stays hidden across redraws.
    QSet<QString> hidden;
    // The names have to be collected before `clearPlottables` deletes the series. They are kept by
    // name because the new series are new objects. A freshly made plot has none, so a change of
    // kind shows all series again.
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (!plot->plottable(i)->visible())
            hidden.insert(plot->plottable(i)->name());
    plot->clearPlottables();
    const auto cfg = chartCfg();
    // The finish step runs even without a configuration, so an empty plot still gets its ranges
    // and legend treatment.
    if (distribution) {
        if (cfg)
            _getStepAreaSeries(plot, *cfg);
        qlxstatchart::finishDistributionChart(plot, true);
    } else {
        if (cfg)
            _getLineSeries(plot, *cfg);
        qlxstatchart::finishLevelTimeChart(plot);
    }
    // Hiding comes last, once the new series exist. A hidden name that is no longer among the
    // series is simply dropped.
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (hidden.contains(plot->plottable(i)->name()))
            plot->plottable(i)->setVisible(false);
}

void QLXStatisticsRealChartView::_getLineSeries(QCustomPlot *plot, const QLXStatisticsChartCfg &cfg) const
{
    QLXSLMData *slm = m_device ? m_device->slmData.get() : nullptr;
    qlxchart::addLineSeriesForKeys(plot, cfg.listContent,
                                   [slm](const QString &key) -> std::optional<qlxchart::SeriesPoints> {
                                       // With no device or no level data, each lookup gives
                                       // nothing rather than failing.
                                       QLXTimeSeriesCurve *c = slm ? slm->getSeries(key) : nullptr;
                                       if (!c)
                                           return std::nullopt;
                                       qlxchart::SeriesPoints pts;
                                       // Times and values are cut to the shorter list so that
                                       // every key has a value: 100 times with 98 values give 98
                                       // points.
                                       const qsizetype n = std::min(c->times.size(), c->values.size());
                                       pts.keys.reserve(n);
                                       for (qsizetype i = 0; i < n; ++i)
                                           pts.keys.append(QCPAxisTickerDateTime::dateTimeToKey(c->times[i]));
                                       pts.values = c->values.mid(0, n);
                                       return pts;
                                   });
}

void QLXStatisticsRealChartView::_getStepAreaSeries(QCustomPlot *plot, const QLXStatisticsChartCfg &cfg) const
{
    QLXStatisticsData *st = m_device ? m_device->statisticsData.get() : nullptr;
    QStringList names;
    // Names are built in the order of the chosen keys, and the series colours follow that order.
    // With the kind `ln`, the key "LAF" looks up "LAFLN".
    for (const QString &key : cfg.listContent)
        names << qlxstatchart::distributionName(key, cfg.qlxLnType);
    qlxstatchart::addDistributionSeries(
        plot, names, [st](const QString &name) -> std::optional<qlxchart::SeriesPoints> {
            QLXSeriesCurve *c = st ? st->getSeries(name) : nullptr;
            if (!c)
                return std::nullopt;
            const qsizetype n = c->points.size();
            // The lists are shared, not copied, when they match in length.
            return qlxchart::SeriesPoints{c->xValues.mid(0, n), c->yValues.mid(0, n)};
        });
}

void QLXStatisticsRealChartView::openSettings()
{
    const auto cfg = chartCfg();
    if (!cfg)
        return;
    // The dialog can outlive this view, so its callback holds a guarded pointer instead of `this`.
    QPointer<QLXStatisticsRealChartView> self(this);
    auto onChanged = [self] {
        if (self)
            self->rebuild();
        // Saving stands outside the check on purpose: the edited configuration is shared, so a
        // change is stored even when the view no longer exists.
        saveLiveConfigs();
    };
    const QLXMeterAppScope live(m_device);
    // The empty list makes the chooser offer its default keys, since a live chart has no record to
    // take names from.
    if (cfg->chartType == QLXChartType::stepArea)
        qlxstatdialogs::openDistributionChooser(cfg, {}, kSettingBodyH, onChanged, this, live);
    else
        qlxstatdialogs::openQuantityChooser(cfg, kSettingBodyH, onChanged, this, live);
}

void QLXStatisticsRealChartView::deleteChart()
{
    if (!m_statisticsCfg)
        return;
    // Deleting changes the chart list, which may lead to this view being destroyed, so the pointer
    // is taken beforehand and no member is used afterwards without testing it.
    QPointer<QLXStatisticsRealChartView> self(this);
    // The grid rebuilds its cells at once and drops this view later.
    m_statisticsCfg->deleteChart(m_chartIndex);
    saveLiveConfigs();
    // If the view still exists, it redraws for its unchanged index: after deleting chart 1 of 0 to
    // 2 it shows the former chart 2, and after deleting the last one it becomes empty.
    if (self)
        self->rebuild();
}
