#pragma once
// Record chart list of statistics records; its charts start as `line`.

#include "data/cfg/qlx_history_cfg.h"

class QLXStatisticsHistoryCfg : public QLXHistoryCfg
{
public:
    QLXStatisticsHistoryCfg() { add(); }

    std::shared_ptr<QLXStatisticsChartCfg> add();
    // A chart added to a record's list takes the record's own distribution
    // kind, so the report names it as the record does.
    std::shared_ptr<QLXStatisticsChartCfg> addChart(QLXChartType chartType, QLXLnType lnType = QLXLnType::ln)
    {
        return qlxcharts::addStatisticsChart(list, chartType, lnType);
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
