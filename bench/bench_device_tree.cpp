// What a user waits for when many meters come online: the device tree to show
// each one's records while the panel keeps answering. The device tree panel
// while 100 meters connect: each connection reads the meter's five record
// lists and rebuilds its records branch, as the queries after a connect do.
// Prints the row updates, the row widgets built and the longest stall of the
// event loop; then times one meter's change reaching the screen.
//
//   build/bench/bench_device_tree [--benchmark_filter=...]

#include "card/qlx_real_devices_page.h"
#include "cfg/devices/qlx_device_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "platform/registry.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kMeters = 100;
constexpr int kRecordsPerApp = 3;
constexpr int kBurst = 5; // meters whose reconnect tick falls in the same turn
constexpr int kBurstGapMs = 20;

// The longest time the event loop went without running a 1 ms timer.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Bench
{
    TestEnv env;
    QLXConfig *config = nullptr;
    QLXData *hub = nullptr;
    std::vector<std::shared_ptr<QLXDevice>> meters;
    std::unique_ptr<QWidget> window;
    QLXRealDevicesPage *page = nullptr;
    int generation = 0;

    Bench()
    {
        config = env.startConfig();
        env.startTranslations();
        hub = Registry::put(std::make_unique<QLXData>());
        for (int i = 0; i < kMeters; ++i) {
            // Listed as a load lists them; the bench plays the connections itself.
            auto d = std::make_shared<QLXDevice>(
                QLXDeviceModel::devQlx7400, QStringLiteral("QLX7400-%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.1.%1").arg(i + 2));
            d->name.set(QStringLiteral("Meter %1").arg(i + 1));
            config->qlxDeviceManage->list.append(d);
            meters.push_back(d);
        }
        window = std::make_unique<QWidget>();
        window->resize(360, 1000);
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        page = new QLXRealDevicesPage();
        col->addWidget(page);
        window->show();
        spin(50);
    }

    // What the queries after a connect do to the tree: the status, the five
    // record lists, the records branch.
    void connect(QLXDevice *d, int extra = 0)
    {
        d->connectStatus.set(QLXDeviceConnectStatus::connected);
        config->qlxDeviceManage->updateConnectedStatus();
        for (QLXAppType app : kAllAppTypes) {
            std::vector<std::shared_ptr<QLXSdData>> list;
            for (int r = 0; r < kRecordsPerApp + extra; ++r) {
                auto sd = std::make_shared<QLXSlmRealSdData>();
                sd->name = QStringLiteral("2024-05-06_%1_%2")
                               .arg(qlxapp::cacheFolder(app))
                               .arg(r, 4, 10, QLatin1Char('0'));
                list.push_back(sd);
            }
            d->dataOf(app)->appSdData.assign(std::move(list));
        }
        hub->updateDeviceHistoryNodes(d);
    }

    void loadAndConnectAll()
    {
        config->qlxDeviceManage->onChanged();
        for (const auto &d : meters)
            connect(d.get());
        spin(50);
    }
};

void report(const char *what, const QLXRealDevicesPage::Stats &before, const QLXRealDevicesPage::Stats &after,
            double stallMs, int changes = 1)
{
    std::printf("  %-44s row updates %5.1f  row widgets built %7.1f  longest stall %7.1f ms\n", what,
                double(after.rowUpdates - before.rowUpdates) / changes,
                double(after.tilesCreated - before.tilesCreated) / changes, stallMs);
}

void runScenario()
{
    Bench b;
    StallWatch watch;
    std::printf("device tree, %d meters, %d records per app, panel 360 x 1000:\n", kMeters, kRecordsPerApp);

    auto s0 = b.page->stats();
    watch.start();
    b.config->qlxDeviceManage->onChanged(); // the list loaded: every meter's tree
    spin(100);
    report("meter list loaded", s0, b.page->stats(), watch.stop());

    s0 = b.page->stats();
    watch.start();
    for (int burst = 0; burst * kBurst < kMeters; ++burst)
        QTimer::singleShot(burst * kBurstGapMs, [&b, burst] {
            for (int i = burst * kBurst; i < std::min(kMeters, (burst + 1) * kBurst); ++i)
                b.connect(b.meters[size_t(i)].get());
        });
    spin(kMeters / kBurst * kBurstGapMs + 200);
    report("all meters connect, 5 per turn", s0, b.page->stats(), watch.stop());
    std::printf("  rows in the tree %zu, row widgets alive %zu\n", b.page->rows().size(),
                b.page->tiles().size());

    // One meter at a time drops and comes back with one record more per app.
    constexpr int kSingles = 20;
    s0 = b.page->stats();
    watch.start();
    for (int k = 0; k < kSingles; ++k) {
        QLXDevice *d = b.meters[size_t(k * 5 % kMeters)].get();
        d->connectStatus.set(QLXDeviceConnectStatus::disconnect);
        b.connect(d, 1);
        spin(20);
    }
    report("one meter reconnects (mean of 20)", s0, b.page->stats(), watch.stop(), kSingles);
    std::fflush(stdout);
}

// One meter's records branch rebuilt and brought to the screen.
void BM_OneMeterChangeReachesTheTree(benchmark::State &state)
{
    Bench b;
    b.loadAndConnectAll();
    int k = 0;
    for (auto _ : state) {
        // Each meter in turn, connected and disconnected by turns.
        b.connect(b.meters[size_t(k % kMeters)].get(), (k + 1) % 2);
        ++k;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(b.page->rows().size());
}
BENCHMARK(BM_OneMeterChangeReachesTheTree)->Unit(benchmark::kMillisecond);
// The walk of the whole tree into rows that every update makes.
void BM_RowsOfTheWholeTree(benchmark::State &state)
{
    Bench b;
    b.loadAndConnectAll();
    for (auto _ : state) {
        auto rows = b.page->treeController()->rows();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(b.page->rows().size());
}
BENCHMARK(BM_RowsOfTheWholeTree)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runScenario();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
