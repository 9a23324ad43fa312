// What a user waits for on the live FFT view: the spectrum chart to follow
// the meter. One redraw of a live FFT spectrum chart after a live-values
// frame: four spectra of 24,000 bars each replaced and painted, 900 px wide.

#include "data/cfg/qlx_fft_chart_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_data.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {
constexpr int kBins = 24000;

// A meter holding four full spectra and a spectrum chart of all four.
struct SpectrumChart
{
    QLXDevice device{QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                     QStringLiteral("127.0.0.1")};
    QLXFFTChartCfg cfg{QStringList{QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"),
                                   QStringLiteral("LMin")},
                       QLXChartType::fft};
    std::unique_ptr<QCustomPlot> plot;

    SpectrumChart()
    {
        int k = 0;
        for (const QString &name : cfg.listContent) {
            QList<double> xs, ys;
            xs.reserve(kBins);
            ys.reserve(kBins);
            for (int i = 1; i <= kBins; ++i) {
                xs << i;
                ys << 40 + 30 * std::sin(i * 0.001 + k);
            }
            device.fftData->curves.push_back(std::make_unique<QLXSeriesCurve>(name));
            device.fftData->curves.back()->setData(xs, ys);
            ++k;
        }
        plot.reset(QLXFFTRealChartView::buildChart(&device, cfg));
        plot->resize(900, 294);
    }
};

// What one drawn frame costs a shown chart: the bins replaced, the plot
// redrawn and painted on the window.
void BM_FftSpectrumChartRedraw(benchmark::State &state)
{
    SpectrumChart chart;
    chart.plot->show();
    QApplication::processEvents();
    for (auto _ : state) {
        QLXFFTRealChartView::drawSeries(chart.plot.get(), &chart.device, chart.cfg);
        chart.plot->repaint();
    }
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FftSpectrumChartRedraw)->Unit(benchmark::kMillisecond);

// The series rebuild and replot alone, without painting on a window.
void BM_FftSpectrumSeriesRebuild(benchmark::State &state)
{
    SpectrumChart chart;
    for (auto _ : state)
        QLXFFTRealChartView::drawSeries(chart.plot.get(), &chart.device, chart.cfg);
}
BENCHMARK(BM_FftSpectrumSeriesRebuild)->Unit(benchmark::kMillisecond);

// The chart drawn whole into a picture, as a saved image would be.
void BM_FftSpectrumChartPicture(benchmark::State &state)
{
    SpectrumChart chart;
    for (auto _ : state) {
        QPixmap px = chart.plot->toPixmap(900, 294);
        benchmark::DoNotOptimize(px);
    }
}
BENCHMARK(BM_FftSpectrumChartPicture)->Unit(benchmark::kMillisecond);
// The level-time chart of the same view: three level curves of 61 points.
void BM_FftLevelChartRedraw(benchmark::State &state)
{
    SpectrumChart chart;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000);
    const QStringList keys = {QStringLiteral("LAF"), QStringLiteral("LAeq"), QStringLiteral("LCpeak")};
    for (int i = 0; i < 61; ++i)
        for (int k = 0; k < keys.size(); ++k)
            chart.device.slmData->getOrCreateSeries(keys[k])->addData(t0.addSecs(i), 50 + 10 * k + i % 7);
    const QLXFFTChartCfg cfg(keys, QLXChartType::line);
    std::unique_ptr<QCustomPlot> plot(QLXFFTRealChartView::buildChart(&chart.device, cfg));
    plot->resize(900, 294);
    plot->show();
    QApplication::processEvents();
    for (auto _ : state) {
        QLXFFTRealChartView::drawSeries(plot.get(), &chart.device, cfg);
        plot->repaint();
    }
}
BENCHMARK(BM_FftLevelChartRedraw)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
