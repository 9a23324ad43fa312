#pragma once
// One chart of an FFT record: the level-time kind draws the record's
// level-time curves over the selected time window like the SLM record chart;
// the spectrum kind (chart type `fft`) draws the record's spectra as bars
// over 0 to 24000 Hz, the same for every time window.

#include "pages/common/qlx_history_chart_view.h"

class QLXFFTChartCfg;
class QLXFFTHistoryCfg;
class QLXFFTHistoryData;

class QLXFFTHistoryChartView : public QLXHistoryChartView
{
    Q_OBJECT
public:
    static constexpr double kMaxHz = 24000;
    static constexpr double kBarWidth = 0.04; // of each bin's slot

    QLXFFTHistoryChartView(std::shared_ptr<QLXFFTHistoryData> data,
                           std::shared_ptr<QLXFFTHistoryCfg> historyCfg, int index,
                           QWidget *parent = nullptr);

    std::shared_ptr<QLXFFTChartCfg> chartCfg() const;
    bool isSpectrum() const;

    QLXHistSeriesList _getLineSeries(const qlxhistchart::RowWindow &window) const;
    QCustomPlot *_lineChartWidget(const qlxhistchart::RowWindow &window) const;
    QLXHistSeriesList _getFftSeries() const;
    QCustomPlot *_fftChartWidget() const;

protected:
    bool hasChartCfg() const override;
    void collectSeries() override;
    QCustomPlot *buildChart(QLXChartTrackball *trackball) const override;
    QString title() const override;
    QWidget *settingBody(std::function<void()> close, std::function<void()> onChanged) override;
    std::optional<QLXHistCsv> csv() const override;

private:
    std::shared_ptr<QLXFFTHistoryData> m_fftData;
    std::shared_ptr<QLXFFTHistoryCfg> m_fftCfg;
};
