#pragma once
// Live view configuration of the FFT app ("fft").

#include "cfg/qlx_real_cfg.h"
#include "data/cfg/qlx_fft_history_cfg.h"

class QLXFFTCfg : public QLXRealCfg
{
public:
    QLXFFTCfg();

    std::shared_ptr<QLXFFTChartCfg> qlxDigitalCfg; // value tiles
    std::shared_ptr<QLXFFTHistoryCfg> historyCfg;  // record chart list

    // ["Lp"] for an `fft` chart, ["LAF"] otherwise.
    std::shared_ptr<QLXFFTChartCfg> addChart(QLXChartType chartType)
    {
        return qlxcharts::addFftChart(charts, chartType);
    }
    std::shared_ptr<QLXFFTChartCfg> getChartCfg(int index) const
    {
        return qlxcharts::chartAt<QLXFFTChartCfg>(charts, index);
    }
    // Every key is optional; a missing one leaves its part as it was.
    void loadJson(const ojson &value) override;
    ojson toJson() const override;
};
