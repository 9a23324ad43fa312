/*
 * Keeps the charts of an SLM record in the inherited `list`, which holds one chart from
 * construction on.
 */
#pragma once
// Record chart list of SLM records.

#include "data/cfg/qlx_history_cfg.h"

class QLXSLMHistoryCfg : public QLXHistoryCfg
{
public:
    QLXSLMHistoryCfg() { add(); }

    std::shared_ptr<QLXSLMChartCfg> add() { return qlxcharts::addSlmChart(list); }
    std::shared_ptr<QLXSLMChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXSLMChartCfg>(list, index);
    }
    void load(const ojson &map) override;
};
