#pragma once
// Record chart list of statistics records; its charts start as `line`.

#include "data/cfg/qlx_history_cfg.h"

class QLXStatisticsHistoryCfg : public QLXHistoryCfg
{
public:
    QLXStatisticsHistoryCfg() { add(); }

    std::shared_ptr<QLXStatisticsChartCfg> add();
    // The distribution kind stays `ln`.
    std::shared_ptr<QLXStatisticsChartCfg> addChart(QLXChartType chartType)
    {
        auto c = add();
        c->chartType = chartType;
        return c;
    }
    std::shared_ptr<QLXStatisticsChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXStatisticsChartCfg>(list, index);
    }
    // The report's title of a chart: the translated distribution name for a
    // `stepArea` chart, "" otherwise, for an empty list or a missing chart.
    QString getChartTitle(int index) const;
    void load(const ojson &map) override;
};
