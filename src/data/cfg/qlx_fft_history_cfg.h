#pragma once
// Record chart list of FFT records.

#include "data/cfg/qlx_history_cfg.h"

class QLXFFTHistoryCfg : public QLXHistoryCfg
{
public:
    QLXFFTHistoryCfg() { add(); }

    std::shared_ptr<QLXFFTChartCfg> add() { return qlxcharts::addFftChart(list, QLXChartType::line); }
    // ["Lp"] for an `fft` chart, ["LAF"] otherwise.
    std::shared_ptr<QLXFFTChartCfg> addChart(QLXChartType chartType)
    {
        return qlxcharts::addFftChart(list, chartType);
    }
    std::shared_ptr<QLXFFTChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXFFTChartCfg>(list, index);
    }
    void load(const ojson &map) override;
};
