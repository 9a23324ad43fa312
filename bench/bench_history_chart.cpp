// One redraw of a record's level-time chart over a whole day (86,400 values
// per curve): the window mapping of three curves, the plot built from them
// and drawn at 900 x 300, and the CSV lists of the same window.

#include "pages/common/qlx_history_chart_common.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr int kSeconds = 86400;
const QString kStart = QStringLiteral("2024-03-01 00:00:00");
const QString kStop = QStringLiteral("2024-03-01 23:59:59");

std::vector<QLXSlmHistCurveData> dayOfCurves()
{
    std::vector<QLXSlmHistCurveData> curves;
    std::mt19937 gen(7);
    std::normal_distribution<double> step(0, 1.5);
    for (const char *name : {"LAF", "LAS", "LCF"}) {
        QLXSlmHistCurveData c{QString::fromLatin1(name)};
        c.values.reserve(kSeconds);
        double v = 60;
        for (int i = 0; i < kSeconds; ++i) {
            v = std::clamp(v + step(gen), 30.0, 110.0);
            c.values.append(i % 3600 < 60 ? std::nan("") : v);
        }
        curves.push_back(std::move(c));
    }
    return curves;
}

const QStringList kKeys{QStringLiteral("LAF"), QStringLiteral("LAS"), QStringLiteral("LCF")};

void BM_LevelTimeSeries(benchmark::State &state)
{
    const auto curves = dayOfCurves();
    for (auto _ : state)
        benchmark::DoNotOptimize(qlxhistchart::levelTimeSeries(kKeys, curves, kStart, kStop, kStart));
    state.counters["points/s"] =
        benchmark::Counter(3.0 * kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LevelTimeRedraw(benchmark::State &state)
{
    const auto curves = dayOfCurves();
    for (auto _ : state) {
        const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(kKeys, curves, kStart, kStop, kStart);
        std::unique_ptr<QCustomPlot> plot(qlxhistchart::levelTimeChart(series, kStart, kStop));
        plot->resize(900, 300);
        plot->toPixmap(900, 300);
    }
}

void BM_LevelTimeCsvLists(benchmark::State &state)
{
    const auto curves = dayOfCurves();
    const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(kKeys, curves, kStart, kStop, kStart);
    for (auto _ : state)
        benchmark::DoNotOptimize(qlxhistchart::levelTimeCsv(series));
}
} // namespace

BENCHMARK(BM_LevelTimeSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTimeRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTimeCsvLists)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
