#pragma once
// Live view configuration of one octave app ("oct1" or "oct3").

#include "cfg/qlx_real_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"

class QLXOctCfg : public QLXRealCfg
{
public:
    explicit QLXOctCfg(QString name);

    std::shared_ptr<QLXOctChartCfg> qlxOctDigitalCfg; // value tiles
    std::shared_ptr<QLXOctHistoryCfg> octHistoryCfg;  // record chart list

    std::shared_ptr<QLXOctChartCfg> add() { return qlxcharts::addOctChart(charts); }
    std::shared_ptr<QLXOctChartCfg> addChart(QLXChartType chartType)
    {
        return qlxcharts::addOctChart(charts, chartType);
    }
    std::shared_ptr<QLXOctChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXOctChartCfg>(charts, index);
    }
    // Every key is optional; a missing one leaves its part as it was.
    void loadJson(const ojson &value) override;
    ojson toJson() const override;
};
