#pragma once
// Chart of the FFT app: level-time curves (`line`) or spectra (`fft`, keys
// "Lp", "Leq", "LMax", "LMin").

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_chart_type.h"

class QLXFFTChartCfg : public QLXSLMChartCfg
{
public:
    explicit QLXFFTChartCfg(QStringList listContent = {}, QLXChartType chartType = QLXChartType::line)
        : QLXSLMChartCfg(std::move(listContent)), chartType(chartType)
    {
    }

    QLXChartType chartType; // saved under "chartType"

    ojson toJson() const override;
    void load(const ojson &map) override;
};
