#include "pages/fft/realPage/qlx_fft_real_chart_page.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/fft/qlx_fft_chart_setting.h"
#include "pages/fft/qlx_spectrum_bars.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr double kSpectrumBarWidth = 0.04; // of the space between neighbouring bins, all series together
constexpr double kMaxHz = 24000;
constexpr double kMinDb = -20;
constexpr double kMaxDb = 120;

QLXFFTCfg *liveFftCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->fftCfg.get() : nullptr;
}

void saveLiveConfigs()
{
    QLXConfig *config = QLXConfig::to();
    if (config && config->qlxRealGlobalSetup)
        config->qlxRealGlobalSetup->syncToLocal(); // not awaited
}

bool isSpectrum(const QLXFFTChartCfg &cfg)
{
    return cfg.chartType == QLXChartType::fft;
}

void drawLineSeries(QCustomPlot *plot, QLXDevice *device, const QStringList &keys)
{
    const QLXSLMData *slm = device ? device->slmData.get() : nullptr;
    qlxchart::addLineSeriesForKeys(plot, keys,
                                   [slm](const QString &key) -> std::optional<qlxchart::SeriesPoints> {
                                       const QLXTimeSeriesCurve *c = slm ? slm->getSeries(key) : nullptr;
                                       if (!c)
                                           return std::nullopt;
                                       qlxchart::SeriesPoints pts;
                                       const qsizetype n = std::min(c->values.size(), c->times.size());
                                       pts.keys.reserve(n);
                                       pts.values.reserve(n);
                                       for (qsizetype i = 0; i < n; ++i) {
                                           pts.keys << QCPAxisTickerDateTime::dateTimeToKey(c->times[i]);
                                           pts.values << c->values[i];
                                       }
                                       return pts;
                                   });
    // Time range of the data; the level range follows the values (NaN left out).
    double kMin = NAN, kMax = NAN, vMin = NAN, vMax = NAN;
    for (int i = 0; i < plot->graphCount(); ++i) {
        const auto data = plot->graph(i)->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            kMin = std::isnan(kMin) ? it->key : std::min(kMin, it->key);
            kMax = std::isnan(kMax) ? it->key : std::max(kMax, it->key);
            if (std::isfinite(it->value)) {
                vMin = std::isnan(vMin) ? it->value : std::min(vMin, it->value);
                vMax = std::isnan(vMax) ? it->value : std::max(vMax, it->value);
            }
        }
    }
    if (!std::isnan(kMin))
        plot->xAxis->setRange(kMin, kMax > kMin ? kMax : kMin + 1);
    if (!std::isnan(vMin)) {
        const double pad = vMax > vMin ? (vMax - vMin) * 0.05 : 1;
        plot->yAxis->setRange(vMin - pad, vMax + pad);
    }
}

void drawSpectrumSeries(QCustomPlot *plot, QLXDevice *device, const QStringList &keys)
{
    const QLXFFTData *fft = device ? device->fftData.get() : nullptr;
    QList<const QLXSeriesCurve *> found;
    QList<int> positions;
    for (int i = 0; i < keys.size(); ++i)
        if (const QLXSeriesCurve *c = fft ? fft->getSeries(keys[i]) : nullptr) {
            found << c;
            positions << i;
        }
    if (found.isEmpty())
        return;
    // The series of one bin stand side by side, touching.
    auto *group = new QCPBarsGroup(plot);
    group->setSpacingType(QCPBarsGroup::stAbsolute);
    group->setSpacing(0);
    const double each = kSpectrumBarWidth / found.size();
    for (int k = 0; k < found.size(); ++k) {
        const QLXSeriesCurve *c = found[k];
        QCPBars *bars = qlxspectrum::addSpectrumBars(plot, c->name, qlxchart::seriesColor(positions[k]),
                                                     c->xValues, c->yValues, each);
        bars->setBarsGroup(group);
    }
}
} // namespace

QCustomPlot *QLXFFTRealChartView::buildChart(QLXDevice *device, const QLXFFTChartCfg &cfg, QWidget *parent)
{
    auto *plot = new QCustomPlot(parent);
    qlxchart::styleChartArea(plot);
    if (isSpectrum(cfg)) {
        qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSpectrumMaxLabels);
        qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
        plot->xAxis->setRange(0, kMaxHz);
        plot->yAxis->setRange(kMinDb, kMaxDb);
    } else {
        qlxchart::styleDateTimeAxis(plot->xAxis, qlxchart::kSpectrumMaxLabels);
        qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    }
    drawSeries(plot, device, cfg);
    return plot;
}

void QLXFFTRealChartView::drawSeries(QCustomPlot *plot, QLXDevice *device, const QLXFFTChartCfg &cfg)
{
    if (!plot)
        return;
    plot->clearPlottables();
    // The bar groups of the last draw are the plot's children; drop them too.
    qDeleteAll(plot->findChildren<QCPBarsGroup *>(QString(), Qt::FindDirectChildrenOnly));
    if (isSpectrum(cfg))
        drawSpectrumSeries(plot, device, cfg.listContent);
    else
        drawLineSeries(plot, device, cfg.listContent);
    QLXLegend::qlxLegend(plot);
    plot->replot();
}

QLXFFTRealChartView::QLXFFTRealChartView(QLXDevice *device, int chartIndex, QWidget *parent)
    : QWidget(parent), device(device), chartIndex(chartIndex), m_cfg(liveFftCfg())
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_trackball = new QLXChartTrackball(nullptr, this);
    // The whole view is the pointer region: the chart fills it below the toolbar row.
    m_tracker = new QLXLiveChartTracker(this, m_trackball);
    rebuild();
    if (m_cfg)
        ever(m_cfg->charts, this, [this] { rebuild(); });
    if (device)
        ever(device->realDataTick, this, [this] { refreshSeries(); });
}

std::shared_ptr<QLXFFTChartCfg> QLXFFTRealChartView::chartCfg() const
{
    return m_cfg ? m_cfg->getChartCfg(chartIndex) : nullptr;
}

QLXChartStyle *QLXFFTRealChartView::frame() const
{
    return m_frame;
}

QCustomPlot *QLXFFTRealChartView::plot() const
{
    return m_plot;
}

void QLXFFTRealChartView::rebuild()
{
    if (m_frame) {
        // The frame may be the sender of this rebuild (its delete button): let it go later.
        m_trackball->setPlot(nullptr);
        layout()->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
        m_frame = nullptr;
        m_plot = nullptr;
    }
    const auto cfg = chartCfg();
    if (!cfg)
        return; // an empty area
    m_plot = buildChart(device, *cfg);
    m_trackball->setPlot(m_plot);
    QPointer<QLXFFTRealChartView> self(this);
    auto copy = [self]() -> QWidget * {
        const auto c = self ? self->chartCfg() : nullptr;
        if (!c)
            return new QWidget();
        return buildChart(self->device, *c);
    };
    m_frame = new QLXChartStyle(
        m_plot, copy,
        [self] {
            if (self)
                self->openSettings();
        },
        [self] {
            if (self)
                self->deleteChart();
        },
        {}, QLXReportData::getTranslateStr(QStringLiteral("实时声压级")), device ? device->sn : QString(),
        QString(), false);
    layout()->addWidget(m_frame);
}

void QLXFFTRealChartView::refreshSeries()
{
    const auto cfg = chartCfg();
    if (!cfg || !m_plot) {
        rebuild();
        return;
    }
    drawSeries(m_plot, device, *cfg);
}

void QLXFFTRealChartView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The legend wraps by the plot's width, known only once laid out.
    if (m_plot) {
        QLXLegend::qlxLegend(m_plot);
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void QLXFFTRealChartView::openSettings()
{
    const auto cfg = chartCfg();
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!cfg || !overlay)
        return;
    QPointer<QLXFFTRealChartView> self(this);
    auto onChanged = [self] {
        if (self)
            self->rebuild();
        saveLiveConfigs();
    };
    overlay->openPanel(QStringLiteral("chart_setting"),
                       [cfg, onChanged](QLXOverlay::Closer close) -> QWidget * {
                           QWidget *body = nullptr;
                           if (isSpectrum(*cfg))
                               body = new QLXFFTChartSetting(900, 372, close, onChanged, cfg);
                           else
                               body = new QLXChartSetting(900, 372, close, onChanged, cfg);
                           return new QLXModalWinWidget(420, 900, close, QStringLiteral("设置"), body);
                       });
}

void QLXFFTRealChartView::deleteChart()
{
    if (!m_cfg)
        return;
    QPointer<QLXFFTRealChartView> self(this);
    // The grid watches the list and may replace this view right away.
    m_cfg->deleteChart(chartIndex);
    if (self)
        self->rebuild();
    saveLiveConfigs();
}
