// What a user waits for after a click on the live workspace: the panel it
// opens. Clicks on the live workspace while a meter streams FFT frames at
// 30/s (a live-values frame and a 384,016-byte spectrum frame every 33 ms):
// how long a posted click waits before its panel opens, how many panels a
// quick double tap opens, and what the stream costs the process, alone and
// with a dialog open over the view. The frames are built once, so the process
// time is the program's, not the fake meter's.
//
// Clicks come from another thread at a random moment, as the platform's
// input does, whatever the UI thread is busy with then; they are posted to
// the window, which routes them to the widget under the pointer. Each
// iteration is one click; its time is the click's latency, from its arrival
// until its panel is put on the screen.

#include "cfg/devices/qlx_device_manage.h"
#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "pages/testmode/qlx_testmode_setting.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "support/fake_meter.h"
#include "support/frame_builder.h"
#include "support/test_env.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_ui_hooks_install.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

namespace {
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (checked every millisecond); false after `ms`.
template <class F> bool runUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        runFor(1);
    }
    return true;
}

// Process time so far (user and system); 0 where the system does not say.
double cpuSeconds()
{
#if __has_include(<sys/resource.h>)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#else
    return 0;
#endif
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Input from outside the event loop: `events` posted to `receiver` by
// another thread `delayMs` from now.
class OutsideInput
{
public:
    OutsideInput(QList<QEvent *> events, QObject *receiver, int delayMs)
        : m_thread([this, events, receiver, delayMs] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              postedAt = steadyNs();
              for (QEvent *e : events)
                  QCoreApplication::postEvent(receiver, e);
          })
    {
    }
    ~OutsideInput() { m_thread.join(); }

    std::atomic<qint64> postedAt{0};

private:
    std::thread m_thread;
};

// Stamps the moment a panel layer is put on the overlay.
class PanelWatch : public QObject
{
public:
    PanelWatch(QLXOverlay *overlay, const OutsideInput &input) : m_input(input)
    {
        overlay->installEventFilter(this);
    }
    int opened = 0;
    qint64 latencyNs = -1;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(e)->child()->isWidgetType()) {
            ++opened;
            if (latencyNs < 0)
                latencyNs = steadyNs() - m_input.postedAt;
        }
        return false;
    }

private:
    const OutsideInput &m_input;
};

// The live workspace of a fake FFT meter in a 1920 x 1024 window, with a
// spectrum chart of all four spectra and a level chart.
struct StreamingWorkspace
{
    std::unique_ptr<FakeMeter> meter;
    std::unique_ptr<TestEnv> env;
    QLXDevice *device = nullptr; // the meter list owns it
    std::unique_ptr<QWidget> window;
    QLXOverlay *overlay = nullptr;
    QLXRealPage *page = nullptr;
    QCustomPlot *spectrum = nullptr;
    int frames = 0, redraws = 0;

    bool start()
    {
        FakeMeter::Options options;
        options.address = QHostAddress::LocalHost;
        options.httpPort = 0;
        options.streamPort = 0;
        options.liveIntervalMs = 0; // the stream below instead
        options.discoveryPort = 0;
        meter = std::make_unique<FakeMeter>(options);
        if (!meter->start())
            return false;
        QLXDevice::timing() = {100, 10000, meter->streamPort()};
        QLXHttpDevice::timing().port = meter->httpPort();
        env = std::make_unique<TestEnv>();
        env->startTranslations();
        QLXConfig *config = env->startConfig();
        QLXFFTCfg *fft = config->qlxRealGlobalSetup->fftCfg.get();
        Registry::put(std::make_unique<QLXData>());
        Registry::put(std::make_unique<QLXNetworkController>());
        fft->charts.clear();
        fft->addChart(QLXChartType::fft)->listContent = {QStringLiteral("Lp"), QStringLiteral("Leq"),
                                                         QStringLiteral("LMax"), QStringLiteral("LMin")};
        fft->addChart(QLXChartType::line);

        // As the meter list does after a load: added, then connected by its timer.
        auto managed =
            std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, meter->sn(),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
        device = managed.get();
        config->qlxDeviceManage->addDevice(managed);
        config->qlxDeviceManage->onChanged();
        if (!runUntil([this] { return device->connectStatus.value() == QLXDeviceConnectStatus::connected; },
                      5000))
            return false;
        if (!QCoro::waitFor(QLXNetworkController::to()->httpDevice->switchApp(device, QLXAppType::fft)))
            return false;
        const framebuilder::json levels = {{"LAF", 55.2}, {"LAS", 54.8}, {"LAeq", 56.1}, {"LCpeak", 80.3}};
        meter->stream().startStreaming(
            framebuilder::liveValues(QStringLiteral("FFT"), levels, 0) +
                framebuilder::fftFrame({framebuilder::rampSpectrum(30), framebuilder::rampSpectrum(31),
                                        framebuilder::rampSpectrum(32), framebuilder::rampSpectrum(29)},
                                       94.0f),
            33);
        if (!runUntil([this] { return device->appType.value() == QLXAppType::fft; }, 5000))
            return false;

        window = std::make_unique<QWidget>();
        window->resize(1920, 1024);
        installUiHooks(window.get());
        overlay = QLXOverlay::of(window.get());
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        installShellParts();
        page = qobject_cast<QLXRealPage *>(QLXShellParts::instance().realPage(device));
        col->addWidget(page);
        window->show();
        overlay->raise();
        if (!runUntil([this] { return spectrumChart() && spectrumChart()->plot()->plottableCount() == 4; },
                      5000))
            return false;
        spectrum = spectrumChart()->plot();
        QObject::connect(device->realDataTick.notifier(), &ObservableNotifier::changed, [this] { ++frames; });
        QObject::connect(spectrum, &QCustomPlot::afterReplot, [this] { ++redraws; });
        runFor(500);
        return true;
    }

    ~StreamingWorkspace()
    {
        window.reset();
        QLXShellParts::reset();
        env.reset();
        meter.reset();
        QLXDevice::timing() = QLXDevice::Timing();
        QLXHttpDevice::timing() = QLXHttpDevice::Timing();
    }

    QLXFFTRealChartView *spectrumChart() const
    {
        for (auto *v : window->findChildren<QLXFFTRealChartView *>())
            if (v->chartIndex() == 0 && v->isVisible())
                return v;
        return nullptr;
    }

    // `clicks` presses and releases at the centre of `target`, for the window.
    QList<QEvent *> clickEvents(QWidget *target, int clicks = 1) const
    {
        const QPointF at = target->mapTo(window.get(), QPointF(target->rect().center()));
        const QPointF global = window->mapToGlobal(at);
        QList<QEvent *> out;
        for (int i = 0; i < clicks; ++i)
            out << new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                                   Qt::NoModifier)
                << new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                                   Qt::NoModifier);
        return out;
    }
    // A click on `target` from outside, `delayMs` from now.
    std::unique_ptr<OutsideInput> clickLater(QWidget *target, int delayMs, int clicks = 1) const
    {
        return std::make_unique<OutsideInput>(clickEvents(target, clicks), window->windowHandle(), delayMs);
    }

    // Starts counting frames, redraws and process time.
    void startCounting()
    {
        m_frames0 = frames;
        m_redraws0 = redraws;
        m_cpu0 = cpuSeconds();
        m_wall.start();
    }
    // What came since startCounting(), per second of wall time.
    void reportCounts(benchmark::State &state) const
    {
        const double seconds = m_wall.elapsed() / 1000.0;
        state.counters["frames/s"] = (frames - m_frames0) / seconds;
        state.counters["drawn/s"] = (redraws - m_redraws0) / seconds;
        state.counters["cpu_%"] = 100 * (cpuSeconds() - m_cpu0) / seconds;
    }

    // Closes the open panel of `key` by its close icon and lets it fade out.
    void closePanel(const QString &key)
    {
        if (auto *win = qobject_cast<QLXModalWinWidget *>(overlay->panelContent(key)))
            for (QEvent *e : clickEvents(win->closeButton()))
                QCoreApplication::postEvent(window->windowHandle(), e);
        runUntil([&] { return !overlay->isPanelOpen(key); }, 5000);
        runFor(300);
    }

private:
    int m_frames0 = 0, m_redraws0 = 0;
    double m_cpu0 = 0;
    QElapsedTimer m_wall;
};

// The stream alone, nothing clicked: what watching it costs.
void BM_FftStreamOnly(benchmark::State &state)
{
    StreamingWorkspace ws;
    if (!ws.start()) {
        state.SkipWithError("the fake meter did not stream");
        return;
    }
    ws.startCounting();
    for (auto _ : state)
        runFor(1000);
    ws.reportCounts(state);
}
BENCHMARK(BM_FftStreamOnly)->Iterations(5)->Unit(benchmark::kMillisecond);

// The stream with a dialog open over the view (the spectrum chart's "设置"):
// the charts beneath it go on redrawing, and with them what of the dialog
// lies over them, its drop shadow included.
void BM_FftStreamUnderDialog(benchmark::State &state)
{
    StreamingWorkspace ws;
    if (!ws.start()) {
        state.SkipWithError("the fake meter did not stream");
        return;
    }
    const QString key = QStringLiteral("chart_setting");
    for (QEvent *e : ws.clickEvents(ws.spectrumChart()->frame()->settingButton()))
        QCoreApplication::postEvent(ws.window->windowHandle(), e);
    if (!runUntil([&] { return ws.overlay->isPanelOpen(key); }, 5000)) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    runFor(500);
    ws.startCounting();
    for (auto _ : state)
        runFor(1000);
    ws.reportCounts(state);
    ws.closePanel(key);
}
BENCHMARK(BM_FftStreamUnderDialog)->Iterations(5)->Unit(benchmark::kMillisecond);

void clickLatency(benchmark::State &state, bool testMode)
{
    StreamingWorkspace ws;
    if (!ws.start()) {
        state.SkipWithError("the fake meter did not stream");
        return;
    }
    const QString key = testMode ? QLXTestModeSetting::panelKey() : QStringLiteral("chart_setting");
    double worstMs = 0;
    ws.startCounting();
    for (auto _ : state) {
        QWidget *button = testMode ? static_cast<QWidget *>(ws.page->runControlButtons().value(0))
                                   : ws.spectrumChart()->frame()->settingButton();
        // Clicks land at random moments of the stream.
        const auto click = ws.clickLater(button, 100 + QRandomGenerator::global()->bounded(150));
        PanelWatch watch(ws.overlay, *click);
        if (!runUntil([&] { return watch.latencyNs >= 0; }, 10000)) {
            state.SkipWithError("the click was not answered within 10 s");
            return;
        }
        const double ms = watch.latencyNs / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000);
        ws.closePanel(key);
    }
    state.counters["worst_ms"] = worstMs;
    ws.reportCounts(state);
}

// The chart frame's settings button: the panel opens in the click's handler.
void BM_ChartSettingsClickUnderFftStream(benchmark::State &state)
{
    clickLatency(state, false);
}
BENCHMARK(BM_ChartSettingsClickUnderFftStream)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The test mode button: the panel opens once the meter answered its query.
void BM_TestModeClickUnderFftStream(benchmark::State &state)
{
    clickLatency(state, true);
}
BENCHMARK(BM_TestModeClickUnderFftStream)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Two quick taps on the test mode button: panels put on the screen.
void BM_TestModeDoubleTapUnderFftStream(benchmark::State &state)
{
    StreamingWorkspace ws;
    if (!ws.start()) {
        state.SkipWithError("the fake meter did not stream");
        return;
    }
    int most = 0;
    for (auto _ : state) {
        QWidget *button = ws.page->runControlButtons().value(0);
        const auto taps = ws.clickLater(button, 100 + QRandomGenerator::global()->bounded(150), 2);
        PanelWatch watch(ws.overlay, *taps);
        runUntil([&] { return watch.latencyNs >= 0; }, 10000);
        // Both answers in: the meter replies within a few frames.
        runFor(500);
        state.SetIterationTime(watch.latencyNs / 1e9);
        most = std::max(most, watch.opened);
        ws.closePanel(QLXTestModeSetting::panelKey());
    }
    state.counters["panels_opened_most"] = most;
}
BENCHMARK(BM_TestModeDoubleTapUnderFftStream)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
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
