// What a user waits for on a record's page: the chart to follow a move of the
// time window or a resize. One redraw of a record's level-time chart over a
// whole day (86,400 values per curve): the window mapping of three curves,
// the plot built from them and drawn at 900 x 300 on screen and as a picture
// (for smooth and for noisy levels), and the CSV lists of the same window.

#include "data/slm/qlx_slm_history_data.h"
#include "pages/common/qlx_history_chart_common.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr int kSeconds = 86400;
const qint64 kStart =
    QDateTime::fromString(QStringLiteral("2024-03-01 00:00:00"), Qt::ISODate).toMSecsSinceEpoch();
// The whole day: rows 0 to 86,399, the first at kStart.
const qlxhistchart::RowWindow kDay{0, kSeconds - 1, kStart, {}};

// A random walk, or (noisy) values that jump anywhere from one second to the
// next, as the one-second levels of a busy place do.
std::shared_ptr<QLXSLMHistoryData> dayOfCurves(bool noisy = false)
{
    std::vector<QLXSlmHistCurveData> curves;
    std::mt19937 gen(7);
    std::normal_distribution<double> step(0, 1.5);
    std::uniform_real_distribution<double> level(40, 100);
    for (const char *name : {"LAF", "LAS", "LCF"}) {
        QLXSlmHistCurveData c{QString::fromLatin1(name)};
        c.values.reserve(kSeconds);
        double v = 60;
        for (int i = 0; i < kSeconds; ++i) {
            v = noisy ? level(gen) : std::clamp(v + step(gen), 30.0, 110.0);
            c.values.append(i % 3600 < 60 ? std::nan("") : v);
        }
        curves.push_back(std::move(c));
    }
    auto record = std::make_shared<QLXSLMHistoryData>(QStringLiteral("r"), QStringLiteral("SN"), QString(),
                                                      QLXAppType::slm);
    record->curves = std::move(curves);
    return record;
}

const QStringList kKeys{QStringLiteral("LAF"), QStringLiteral("LAS"), QStringLiteral("LCF")};

void BM_LevelTimeSeries(benchmark::State &state)
{
    const auto curves = dayOfCurves();
    for (auto _ : state)
        benchmark::DoNotOptimize(qlxhistchart::levelTimeSeries(kKeys, curves, kDay));
    state.counters["points/s"] =
        benchmark::Counter(3.0 * kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// On screen the plot draws into its own buffers (replot); the saved picture
// and the report draw it into a pixmap, a path that has no fast line mode.
void BM_LevelTimeRedraw(benchmark::State &state)
{
    const auto curves = dayOfCurves(state.range(0) != 0);
    const bool picture = state.range(1) != 0;
    for (auto _ : state) {
        const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(kKeys, curves, kDay);
        std::unique_ptr<QCustomPlot> plot(qlxhistchart::levelTimeChart(series, kDay));
        plot->resize(900, 300);
        if (picture)
            plot->toPixmap(900, 300);
        else
            plot->replot(QCustomPlot::rpImmediateRefresh);
    }
}

void BM_LevelTimeCsvLists(benchmark::State &state)
{
    const auto curves = dayOfCurves();
    const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(kKeys, curves, kDay);
    for (auto _ : state)
        benchmark::DoNotOptimize(qlxhistchart::levelTimeCsv(series, kDay));
}
} // namespace

BENCHMARK(BM_LevelTimeSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTimeRedraw)
    ->ArgNames({"noisy", "picture"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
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
