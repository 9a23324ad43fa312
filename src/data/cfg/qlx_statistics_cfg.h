#pragma once
// Live view configuration of the statistics app ("statistics").

#include "cfg/qlx_real_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"

class QLXStatisticsCfg : public QLXRealCfg
{
public:
    QLXStatisticsCfg();

    std::shared_ptr<QLXStatisticsChartCfg> qlxDigitalCfg; // value tiles
    std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg;  // record chart list

    // A distribution chart (`stepArea`, `ln`) of ["LAF"].
    std::shared_ptr<QLXStatisticsChartCfg> add();
    std::shared_ptr<QLXStatisticsChartCfg> addChart(QLXChartType chartType, QLXLnType lnType)
    {
        return qlxcharts::addStatisticsChart(charts, chartType, lnType);
    }
    // Every key is optional; a missing one leaves its part as it was.
    void loadJson(const ojson &value) override;
    ojson toJson() const override;
};
