#pragma once
// Chart of the statistics app: level-time curves (`line`) or a distribution
// (`stepArea`) of the kind `qlxLnType` names.

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_chart_type.h"

class QLXStatisticsChartCfg : public QLXSLMChartCfg
{
public:
    explicit QLXStatisticsChartCfg(QStringList listContent = {},
                                   QLXChartType chartType = QLXChartType::stepArea,
                                   QLXLnType lnType = QLXLnType::ln)
        : QLXSLMChartCfg(std::move(listContent)), chartType(chartType), qlxLnType(lnType)
    {
    }

    QLXChartType chartType; // saved under "chartType"
    QLXLnType qlxLnType;    // saved under "qlxLnType"

    ojson toJson() const override;
    void load(const ojson &map) override;
};
