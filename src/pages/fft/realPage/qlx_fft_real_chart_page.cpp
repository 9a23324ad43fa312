/*
 * Shows one live chart of a meter, either levels over time or spectrum bars, and keeps it current.
 * A data tick only requests a redraw; the redraw helper then calls refresh(), which looks the
 * configuration up again, sets the axes up when the chart kind has changed and passes on to
 * drawSeries(). buildChart() takes the same two steps on a new plot, so setUpChart() has to come
 * before drawSeries() in both paths. Settings and delete work on the shared configuration, refresh
 * the view if it still exists, and then save.
 */
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_data.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/common/qlx_live_redraw.h"
#include "pages/fft/qlx_fft_chart_setting.h"
#include "pages/fft/qlx_spectrum_bars.h"
#include "pages/qlx_meter_app_scope.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr double kSpectrumBarWidth = 0.04; // of the space between neighbouring bins, all series together
constexpr double kMaxHz = 24000;
constexpr double kMinDb = -20;
constexpr double kMaxDb = 120;

// Null when any link of the chain is missing. The pointer is borrowed from the global setup, so
// callers must not delete it.
QLXFFTCfg *liveFftCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->fftCfg.get() : nullptr;
}

bool isSpectrum(const QLXFFTChartCfg &cfg)
{
    return cfg.chartType == QLXChartType::fft;
}

// Lives for one draw only: `curve` points into the meter's FFT data and is not owned here.
struct FoundSpectrum
{
    const QLXSeriesCurve *curve;
    QColor color;
};

// The bars already on the plot fit the spectra found: same series, same
// colours, in order. Then only their levels change.
bool sameSeries(QCustomPlot *plot, const QList<FoundSpectrum> &found)
{
    // The count comes first because the loop uses one index for both lists. With no bars and no
    // spectra the answer is true, and the caller just replots the empty plot.
    if (plot->plottableCount() != found.size())
        return false;
    for (int i = 0; i < found.size(); ++i) {
        // The type check is what allows the caller's static_cast to QLXSpectrumBars; a plottable
        // of another kind leads to a full rebuild.
        auto *bars = dynamic_cast<QLXSpectrumBars *>(plot->plottable(i));
        if (!bars || bars->name() != found[i].curve->name || bars->brush().color() != found[i].color)
            return false;
    }
    return true;
}

void drawSpectrumSeries(QCustomPlot *plot, QLXDevice *device, const QStringList &keys)
{
    // Without a meter or its FFT data no key finds a curve, so `found` stays empty and bars left
    // from before are removed below.
    const QLXFFTData *fft = device ? device->fftData.get() : nullptr;
    QList<FoundSpectrum> found;
    for (int i = 0; i < keys.size(); ++i)
        if (const QLXSeriesCurve *c = fft ? fft->getSeries(keys[i]) : nullptr)
            found.append({c, qlxchart::seriesColor(i)});
    // Frame after frame the series stay and only their bins change; the
    // legend, the bar group and what the legend hid stay as they are.
    if (sameSeries(plot, found)) {
        for (int i = 0; i < found.size(); ++i)
            static_cast<QLXSpectrumBars *>(plot->plottable(i))
                ->setSpectrum(found[i].curve->xValues, found[i].curve->yValues);
        plot->replot();
        return;
    }
    // What the legend hid is remembered by name, and has to be read before clearPlottables()
    // deletes the bars that hold it.
    QSet<QString> hidden;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (!plot->plottable(i)->visible())
            hidden.insert(plot->plottable(i)->name());
    plot->clearPlottables();
    // The bar groups of the last draw are the plot's children; drop them too.
    qDeleteAll(plot->findChildren<QCPBarsGroup *>(QString(), Qt::FindDirectChildrenOnly));
    if (!found.isEmpty()) {
        // The series of one bin stand side by side, touching.
        auto *group = new QCPBarsGroup(plot);
        group->setSpacingType(QCPBarsGroup::stAbsolute);
        group->setSpacing(0);
        // The series share the width, so their number does not change the total: four spectra get
        // 0.04 / 4 = 0.01 of the bin distance each. The division needs the check above that
        // `found` is not empty.
        const double each = kSpectrumBarWidth / found.size();
        for (const FoundSpectrum &f : std::as_const(found)) {
            QCPBars *bars = qlxspectrum::addSpectrumBars(plot, f.curve->name, f.color, f.curve->xValues,
                                                         f.curve->yValues, each);
            bars->setBarsGroup(group);
            bars->setVisible(!hidden.contains(f.curve->name));
        }
    }
    QLXLegend::qlxLegend(plot);
    qlxreal::rewrapLegend(plot);
    plot->replot();
}
} // namespace

void QLXFFTRealChartView::setUpChart(QCustomPlot *plot, QLXChartType type)
{
    if (type == QLXChartType::fft) {
        qlxchart::styleChartArea(plot);
        qlxreal::setUpLivePainting(plot);
        qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
        qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
        // The ranges are fixed and are not fitted to the data. Drawing a spectrum leaves them
        // alone, so they hold until the axes are set up again.
        plot->xAxis->setRange(0, kMaxHz);
        plot->yAxis->setRange(kMinDb, kMaxDb);
        // One paint buffer instead of two: the trackball's layer is redrawn
        // with the rest anyway, and every buffer is cleared and painted per frame.
        if (QCPLayer *overlay = plot->layer(QStringLiteral("overlay")))
            overlay->setMode(QCPLayer::lmLogical);
    } else {
        qlxreal::setUpLevelPlot(plot);
    }
}

QCustomPlot *QLXFFTRealChartView::buildChart(QLXDevice *device, const QLXFFTChartCfg &cfg, QWidget *parent)
{
    // With a null parent the caller owns the plot.
    auto *plot = new QCustomPlot(parent);
    setUpChart(plot, cfg.chartType);
    drawSeries(plot, device, cfg);
    return plot;
}

void QLXFFTRealChartView::drawSeries(QCustomPlot *plot, QLXDevice *device, const QLXFFTChartCfg &cfg)
{
    if (!plot)
        return;
    if (isSpectrum(cfg))
        drawSpectrumSeries(plot, device, cfg.listContent);
    else
        qlxreal::fillLevelPlot(plot, device ? device->slmData.get() : nullptr, cfg.listContent,
                               qlxreal::LevelLegend::own);
}

QLXFFTRealChartView::QLXFFTRealChartView(QLXDevice *device, int chartIndex, QWidget *parent)
    : QWidget(parent), m_device(device), m_chartIndex(chartIndex), m_cfg(liveFftCfg())
{
    // The order below matters: the frame takes the region, refresh() needs the plot and the frame,
    // and the tick handler uses m_redraw, which therefore exists before the subscription.
    setObjectName(QStringLiteral("fftRealChartView"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // The region holds the plot with its trackball and the pointer flag.
    m_region = new QLXRealChartRegion();
    // The copy function is handed to the frame, so it checks through `self` that the view still
    // exists. Without a view or a configuration it gives an empty widget instead of null.
    QPointer<QLXFFTRealChartView> self(this);
    auto copy = [self]() -> QWidget * {
        const auto c = self ? self->chartCfg() : nullptr;
        if (!c)
            return new QWidget();
        // The copy is drawn anew from the live data at the moment of the call, not taken from the
        // plot on screen. It has no parent or layout to size it, so it gets the size of the shown
        // plot.
        QCustomPlot *p = buildChart(self->m_device, *c);
        p->resize(self->plot()->size());
        return p;
    };
    m_frame = qlxreal::liveChartFrame(
        this, m_region, copy, [this] { openSettings(); }, [this] { deleteChart(); },
        QLXReportData::getTranslateStr(QStringLiteral("实时声压级")), device ? device->sn : QString());
    lay->addWidget(m_frame);

    refresh();
    // The index of this view is fixed while the list can change under it, so after a change the
    // same index may name another chart or none.
    if (m_cfg)
        ever(m_cfg->charts, this, [this] { refresh(); });
    m_redraw = new QLXLiveRedraw(this, [this] { refresh(); });
    // A tick does not draw directly: several ticks can arrive before the next redraw, and the
    // helper gathers them.
    if (m_device)
        ever(m_device->realDataTick, this, [this] { m_redraw->request(); });
}

std::shared_ptr<QLXFFTChartCfg> QLXFFTRealChartView::chartCfg() const
{
    // Looked up on each call rather than kept, so a deleted chart is not drawn from an old
    // pointer.
    return m_cfg ? m_cfg->getChartCfg(m_chartIndex) : nullptr;
}

QLXChartTrackball *QLXFFTRealChartView::trackballBehavior() const
{
    return m_region->trackball();
}

QLXLiveChartTracker *QLXFFTRealChartView::tracker() const
{
    return m_region->tracker();
}

QLXChartStyle *QLXFFTRealChartView::frame() const
{
    return m_frame;
}

QCustomPlot *QLXFFTRealChartView::plot() const
{
    return m_region->plot();
}

void QLXFFTRealChartView::refresh()
{
    const auto cfg = chartCfg();
    // No chart at this position: an empty area.
    m_frame->setVisible(bool(cfg));
    // m_spectrumAxes stays as it is here: if a chart of the same kind appears at this index later,
    // its axes are still right.
    if (!cfg) {
        plot()->clearPlottables();
        return;
    }
    const bool spectrum = isSpectrum(*cfg);
    // The optional starts empty and so differs from both true and false, which makes the first
    // refresh set the axes up. Later ones do so only when the kind changes; the old series and bar
    // groups go first because they belong to the other axes.
    if (m_spectrumAxes != spectrum) {
        plot()->clearPlottables();
        qDeleteAll(plot()->findChildren<QCPBarsGroup *>(QString(), Qt::FindDirectChildrenOnly));
        setUpChart(plot(), cfg->chartType);
        m_spectrumAxes = spectrum;
    }
    drawSeries(plot(), m_device, *cfg);
}

void QLXFFTRealChartView::openSettings()
{
    const auto cfg = chartCfg();
    if (!cfg)
        return;
    // The dialog can call back after this view is gone. The change is then still saved, only the
    // refresh is left out.
    QPointer<QLXFFTRealChartView> self(this);
    auto onChanged = [self] {
        if (self)
            self->refresh();
        qlxreal::saveRealCfg();
    };
    const QLXMeterAppScope scope(m_device);
    if (!isSpectrum(*cfg)) {
        qlxreal::openChartSetting(this, scope, cfg, onChanged);
        return;
    }
    // The dialog's builder holds `cfg` as a shared pointer, so the configuration stays alive even
    // if the chart leaves the list meanwhile.
    qlxreal::openSettingDialog(this, scope, [cfg, onChanged](std::function<void()> close) {
        return new QLXFFTChartSetting(900, 372, close, onChanged, cfg);
    });
}

void QLXFFTRealChartView::deleteChart()
{
    if (!m_cfg)
        return;
    QPointer<QLXFFTRealChartView> self(this);
    // The grid watches the list and may replace this view right away.
    m_cfg->deleteChart(m_chartIndex);
    // From here on members may be reached only through `self`. Saving uses none, so it runs in
    // either case.
    if (self)
        self->refresh();
    qlxreal::saveRealCfg();
}
