/*
 * Keeps the charts of an octave record in the inherited `list`. Construction already puts one
 * chart there, and further charts are added and looked up through the qlxcharts helpers.
 */
#pragma once
// Record chart list of 1/1 and 1/3 octave records.

#include "data/cfg/qlx_history_cfg.h"

class QLXOctHistoryCfg : public QLXHistoryCfg
{
public:
    QLXOctHistoryCfg() { add(); }

    std::shared_ptr<QLXOctChartCfg> add() { return qlxcharts::addOctChart(list); }
    std::shared_ptr<QLXOctChartCfg> addChart(QLXChartType chartType)
    {
        return qlxcharts::addOctChart(list, chartType);
    }
    std::shared_ptr<QLXOctChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXOctChartCfg>(list, index);
    }
    void load(const ojson &map) override;
};
