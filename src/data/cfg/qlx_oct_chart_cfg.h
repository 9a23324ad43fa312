#pragma once
// Chart of an octave app: level-time curves (`line`) or the band chart (`bar`).

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_chart_type.h"

class QLXOctChartCfg : public QLXSLMChartCfg
{
public:
    explicit QLXOctChartCfg(QStringList listContent = {}, QLXChartType chartType = QLXChartType::line)
        : QLXSLMChartCfg(std::move(listContent)), chartType(chartType)
    {
    }

    QLXChartType chartType; // saved under "chartType"

    ojson toJson() const override;
    void load(const ojson &map) override;
};
