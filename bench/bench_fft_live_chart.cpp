// Redraw of one live FFT spectrum chart after a live-values frame: four
// spectra of 24,000 bars each replaced and painted at the grid's cell size.

#include "data/cfg/qlx_fft_chart_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/qlx_device.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {
constexpr int kBins = 24000;

void fillSpectra(QLXDevice &d)
{
    int k = 0;
    for (const char *name : {"Lp", "Leq", "LMax", "LMin"}) {
        QList<double> xs, ys;
        xs.reserve(kBins);
        ys.reserve(kBins);
        for (int i = 1; i <= kBins; ++i) {
            xs << i;
            ys << 40 + 30 * std::sin(i * 0.001 + k);
        }
        d.fftData->curves.push_back(std::make_unique<QLXSeriesCurve>(QString::fromLatin1(name)));
        d.fftData->curves.back()->setData(xs, ys);
        ++k;
    }
}

void BM_FftSpectrumChartRedraw(benchmark::State &state)
{
    QLXDevice device(QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                     QStringLiteral("127.0.0.1"));
    fillSpectra(device);
    QLXFFTChartCfg cfg(QStringList{QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"),
                                   QStringLiteral("LMin")},
                       QLXChartType::fft);
    std::unique_ptr<QCustomPlot> plot(QLXFFTRealChartView::buildChart(&device, cfg));
    plot->resize(900, 294);
    for (auto _ : state) {
        QLXFFTRealChartView::drawSeries(plot.get(), &device, cfg);
        QPixmap px = plot->toPixmap(900, 294);
        benchmark::DoNotOptimize(px);
    }
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FftSpectrumChartRedraw)->Unit(benchmark::kMillisecond);

// The series rebuild alone, without painting.
void BM_FftSpectrumSeriesRebuild(benchmark::State &state)
{
    QLXDevice device(QLXDeviceModel::devQlx7400, QStringLiteral("SN"), QLXDeviceConnectMethod::newWork, false,
                     QStringLiteral("127.0.0.1"));
    fillSpectra(device);
    QLXFFTChartCfg cfg(QStringList{QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"),
                                   QStringLiteral("LMin")},
                       QLXChartType::fft);
    std::unique_ptr<QCustomPlot> plot(QLXFFTRealChartView::buildChart(&device, cfg));
    plot->resize(900, 294);
    for (auto _ : state)
        QLXFFTRealChartView::drawSeries(plot.get(), &device, cfg);
}
BENCHMARK(BM_FftSpectrumSeriesRebuild)->Unit(benchmark::kMillisecond);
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
