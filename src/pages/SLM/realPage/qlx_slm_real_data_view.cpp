/*
 * Configures the shared real data view for the SLM app by handing it the tile keys, the chart list
 * and the add-chart action.
 */
#include "pages/SLM/realPage/qlx_slm_real_data_view.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"

namespace {
QLXSlmCfg *slmCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->slmCfg.get() : nullptr;
}

// Without a configuration the tiles get a null key list.
std::shared_ptr<QLXSLMChartCfg> tilesCfg(QLXSlmCfg *cfg)
{
    return cfg ? cfg->digitalCfg : nullptr;
}
} // namespace

QLXSlmRealDataView::QLXSlmRealDataView(QLXDevice *device, QWidget *parent)
    : QLXRealDataView(
          QStringLiteral("slmRealDataView"), device, tilesCfg(slmCfg()), slmCfg(), [this] { addChart(); },
          parent)
{
}

void QLXSlmRealDataView::addChart()
{
    QLXSlmCfg *cfg = slmCfg();
    if (!cfg)
        return;
    // The list changes first, so the save includes the new chart.
    cfg->add();
    qlxreal::saveRealCfg();
}
