/*
 * Shows one live level-time chart and keeps it in step with the meter and the saved key list. The
 * device's tick only asks for a redraw; the redraw helper then calls the rebuild, which reads the
 * configuration and the meter's data afresh. The picture copy is filled from the same sources, so
 * it shows the same curves. Settings and delete change the shared configuration first and save it
 * afterwards.
 */
#include "pages/SLM/realPage/qlx_slm_real_chart_page.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_live_redraw.h"
#include "pages/qlx_meter_app_scope.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVBoxLayout>

namespace {
// Looked up at each use and not stored, so callers handle null while there is no configuration
// service.
QLXSlmCfg *slmCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->slmCfg.get() : nullptr;
}
} // namespace

QLXSlmRealChartView::QLXSlmRealChartView(QLXDevice *device, int chartIndex, QWidget *parent)
    : QWidget(parent), m_device(device), m_chartIndex(chartIndex)
{
    setObjectName(QStringLiteral("slmRealChartView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_region = new QLXRealChartRegion();
    qlxreal::setUpLevelPlot(m_region->plot());
    // The copy maker is passed to the frame without the guard that the two buttons get, so it
    // checks for a living view itself.
    QPointer<QLXSlmRealChartView> self(this);
    m_frame = qlxreal::liveChartFrame(
        this, m_region, [self]() -> QWidget * { return self ? self->buildCopy() : nullptr; },
        [this] { openSetting(); }, [this] { deleteChart(); }, QStringLiteral("实时声压级"),
        device ? device->sn : QString());
    col->addWidget(m_frame);

    // The first fill happens here, so the chart has its axes and curves before any live frame
    // arrives.
    rebuildChart();
    m_redraw = new QLXLiveRedraw(this, [this] { rebuildChart(); });
    if (m_device)
        ever(m_device->realDataTick, this, [this] { m_redraw->request(); });
}

QCustomPlot *QLXSlmRealChartView::plot() const
{
    return m_region->plot();
}

std::shared_ptr<QLXSLMChartCfg> QLXSlmRealChartView::chartCfg() const
{
    QLXSlmCfg *cfg = slmCfg();
    return cfg ? cfg->getChartCfg(m_chartIndex) : nullptr;
}

void QLXSlmRealChartView::rebuildChart()
{
    const auto cfg = chartCfg();
    qlxreal::fillLevelPlot(plot(), m_device ? m_device->slmData.get() : nullptr,
                           cfg ? cfg->listContent : QStringList(), qlxreal::LevelLegend::own);
}

QWidget *QLXSlmRealChartView::buildCopy() const
{
    auto *copy = new QCustomPlot();
    qlxreal::setUpLevelPlot(copy);
    // Sized before it is filled, because the legend is wrapped for the plot's width.
    copy->resize(plot()->size());
    const auto cfg = chartCfg();
    qlxreal::fillLevelPlot(copy, m_device ? m_device->slmData.get() : nullptr,
                           cfg ? cfg->listContent : QStringList(), qlxreal::LevelLegend::own);
    return copy;
}

void QLXSlmRealChartView::openSetting()
{
    QPointer<QLXSlmRealChartView> self(this);
    // The save runs even when the view has gone in the meantime, since the keys are already
    // changed; only the redraw needs the view.
    qlxreal::openChartSetting(this, QLXMeterAppScope(m_device), chartCfg(), [self] {
        qlxreal::saveRealCfg();
        if (self)
            self->rebuildChart();
    });
}

void QLXSlmRealChartView::deleteChart()
{
    QLXSlmCfg *cfg = slmCfg();
    if (!cfg)
        return;
    // The grid rebuilds from the list change, which may delete this view.
    cfg->deleteChart(m_chartIndex);
    // This view may already be deleted here, so no member may be used after the delete above; the
    // save is a free function and needs none.
    qlxreal::saveRealCfg();
}
