#pragma once
// Live view configuration of the SLM app ("slm"): charts, value tiles and the
// chart list shared by the SLM records opened from meters.

#include "cfg/qlx_real_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"

class QLXSlmCfg : public QLXRealCfg
{
public:
    QLXSlmCfg();

    std::shared_ptr<QLXSLMChartCfg> digitalCfg;      // value tiles
    std::shared_ptr<QLXSLMHistoryCfg> slmHistoryCfg; // record chart list

    std::shared_ptr<QLXSLMChartCfg> add() { return qlxcharts::addSlmChart(charts); }
    std::shared_ptr<QLXSLMChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXSLMChartCfg>(charts, index);
    }
    // "DigitalCfg", "slmHistoryCfg" and "charts" are all required.
    void loadJson(const ojson &value) override;
    ojson toJson() const override;
};
