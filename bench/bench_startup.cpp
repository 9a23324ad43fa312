// What a user waits for at start: the window, and its answer to the first
// click while the records of the local files are read. Start-up with day-long
// local records against a start without any, each in a fresh process: how
// long after its start the window answers a request posted with its first
// frame ("answer", the manual time), the longest the UI thread was away until
// every record was in, and the UI thread's CPU time by then. Each start is
// paired with one of a plain Qt window of the same size in the same binary,
// the two alternated over 15 pairs; a median first frame over twice that
// one's (the median of the pairs' ratios) fails the run. Many local groups
// are timed against none: the tree shown, the stalls, and a close during the
// start.

#include "app_child.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "main/qlx_start_up.h"
#include "pages/local/qlx_local_file_page.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Watches the window from its first painted frame: a request posted then
// is answered once the UI thread is free again, after the ready steps that
// the frame starts.
class StartProbe : public QObject
{
public:
    explicit StartProbe(QWidget *window) : m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_last) {
            m_last = appchild::nowMs();
            appchild::report("first_frame", m_last);
            QTimer::singleShot(1, this, [] { appchild::report("answer", appchild::nowMs()); });
            connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
            m_tick.start(5);
        }
        return false;
    }

private:
    void tick()
    {
        const double now = appchild::nowMs();
        m_maxGap = std::max(m_maxGap, now - m_last);
        m_last = now;
        auto *config = QLXConfig::to();
        if (!m_loadedAt && config && config->qlxLocalManage && config->qlxLocalManage->isLoaded()) {
            m_loadedAt = now;
            m_cpu = appchild::threadCpuMs();
        }
        // A little longer, for what the last record brings with it, and
        // until every row of the local files has its widget.
        if (m_loadedAt && now - m_loadedAt > 300 && everyRowShown()) {
            m_tick.stop();
            appchild::report("records_in", m_loadedAt);
            appchild::report("max_stall", m_maxGap);
            appchild::report("ui_cpu", m_cpu);
            m_window->close();
        }
    }

    bool everyRowShown() const
    {
        const auto *page = m_window->findChild<QLXLocalFilePage *>();
        return !page || page->tiles().size() == page->treeController()->rows().size();
    }

    QWidget *m_window;
    QTimer m_tick;
    double m_last = 0;
    double m_maxGap = 0;
    double m_loadedAt = 0;
    double m_cpu = 0;
};

// The least a Qt program does to show a window of the program's size.
class PlainProbe : public QObject
{
public:
    explicit PlainProbe(QWidget *window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            appchild::report("first_frame", appchild::nowMs());
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

int runPlainWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.resize(1920, 1024);
    PlainProbe probe(&window);
    window.show();
    return QApplication::exec();
}

bool g_tooSlow = false;

// Four kinds of day-long record, about 100 MB together.
appchild::Home &homeWith(int records)
{
    static std::map<int, std::unique_ptr<appchild::Home>> homes;
    auto &home = homes[records];
    if (!home) {
        home = std::make_unique<appchild::Home>();
        if (records > 0) {
            home->writeRoots({QStringLiteral("Site")});
            const QLXAppType kinds[] = {QLXAppType::slm, QLXAppType::oct1, QLXAppType::oct3, QLXAppType::fft};
            for (int i = 0; i < records; ++i) {
                const QLXAppType app = kinds[i % 4];
                const QString path = QDir(home->store()).filePath(QStringLiteral("Site/day%1.tsv").arg(i));
                RecordGenerator::write(path, appchild::daySpec(app, quint32(42 + i)));
            }
        }
    }
    return *home;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartupAnswer(benchmark::State &state)
{
    const appchild::Home &home = homeWith(int(state.range(0)));
    std::vector<double> frame, afterFrame, recordsIn, stall, cpu, plainFrame, ratio;
    for (auto _ : state) {
        // Alternated, so a busy spell of the machine costs both of a pair.
        const auto plain = home.run(appchild::self(), {QStringLiteral("--plain-child")});
        if (!plain.contains(QStringLiteral("first_frame"))) {
            state.SkipWithError("the plain window did not report");
            return;
        }
        const double plainMs = plain[QStringLiteral("first_frame")] - plain[QStringLiteral("spawn")];
        const auto f = home.run(appchild::self(), {QStringLiteral("--child")});
        if (!f.contains(QStringLiteral("answer")) || !f.contains(QStringLiteral("records_in"))) {
            state.SkipWithError("the child did not report");
            return;
        }
        const double spawn = f[QStringLiteral("spawn")];
        state.SetIterationTime((f[QStringLiteral("answer")] - spawn) / 1e3);
        const double frameMs = f[QStringLiteral("first_frame")] - spawn;
        plainFrame.push_back(plainMs);
        frame.push_back(frameMs);
        ratio.push_back(plainMs > 0 ? frameMs / plainMs : 0);
        afterFrame.push_back(f[QStringLiteral("answer")] - f[QStringLiteral("first_frame")]);
        recordsIn.push_back(f[QStringLiteral("records_in")] - spawn);
        stall.push_back(f[QStringLiteral("max_stall")]);
        cpu.push_back(f[QStringLiteral("ui_cpu")]);
    }
    // Medians: one start slowed by the machine's other work says nothing
    // of the program.
    state.counters["first_frame_ms"] = median(frame);
    state.counters["answer_after_frame_ms"] = median(afterFrame);
    state.counters["records_in_ms"] = median(recordsIn);
    state.counters["max_ui_stall_ms"] = median(stall);
    state.counters["ui_cpu_ms"] = median(cpu);
    state.counters["plain_window_first_frame_ms"] = median(plainFrame);
    const double r = median(ratio);
    state.counters["first_frame_vs_plain_window"] = r;
    if (r > 2.0) {
        g_tooSlow = true;
        state.SkipWithError("the first frame comes more than twice as late as a plain Qt window's");
    }
}
// Root groups side by side, each an empty folder: what the start costs per group.
appchild::Home &homeWithGroups(int groups)
{
    static std::map<int, std::unique_ptr<appchild::Home>> homes;
    auto &home = homes[groups];
    if (!home) {
        home = std::make_unique<appchild::Home>();
        QStringList names;
        for (int i = 0; i < groups; ++i)
            names << QStringLiteral("Group %1").arg(i);
        home->writeRoots(names);
    }
    return *home;
}

// Many local groups against none, alternated: when the tree is shown, the
// longest the window's thread was away meanwhile, and how long a SIGTERM
// 1 s after the start takes to end the program. The aims: the tree within
// 1 s of the start without groups, no stall over 100 ms, the close within 1 s.
void BM_StartupManyGroups(benchmark::State &state)
{
    const int groups = int(state.range(0));
    const appchild::Home &none = homeWithGroups(0);
    const appchild::Home &many = homeWithGroups(groups);
    double shown = 0, shownNone = 0, stall = 0, stallNone = 0, close = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto base = none.run(appchild::self(), {QStringLiteral("--child")});
        const auto f = many.run(appchild::self(), {QStringLiteral("--child")});
        const auto quit = many.run(appchild::self(), {QStringLiteral("--child")}, 120000, 1000);
        if (!base.contains(QStringLiteral("records_in")) || !f.contains(QStringLiteral("records_in"))) {
            state.SkipWithError("the child did not report");
            return;
        }
        const double spawn = f[QStringLiteral("spawn")];
        state.SetIterationTime((f[QStringLiteral("records_in")] - spawn) / 1e3);
        shown += f[QStringLiteral("records_in")] - spawn;
        shownNone += base[QStringLiteral("records_in")] - base[QStringLiteral("spawn")];
        stall = std::max(stall, f[QStringLiteral("max_stall")]);
        stallNone = std::max(stallNone, base[QStringLiteral("max_stall")]);
        close = std::max(close, quit.contains(QStringLiteral("term"))
                                    ? quit[QStringLiteral("ended")] - quit[QStringLiteral("term")]
                                    : 0.0);
        ++runs;
    }
    state.counters["tree_shown_ms"] = shown / runs;
    state.counters["no_group_tree_shown_ms"] = shownNone / runs;
    state.counters["later_than_no_groups_ms"] = (shown - shownNone) / runs;
    state.counters["max_ui_stall_ms"] = stall;
    state.counters["no_group_max_ui_stall_ms"] = stallNone;
    state.counters["close_after_1s_ms"] = close;
    const bool met = (shown - shownNone) / runs <= 1000 && stall <= 100 && close <= 1000;
    state.counters["targets_met"] = met ? 1 : 0;
}
} // namespace

BENCHMARK(BM_StartupManyGroups)
    ->ArgName("groups")
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StartupAnswer)
    ->ArgName("records")
    ->Arg(0)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        std::unique_ptr<StartProbe> probe;
        return runApplication(argc, argv,
                              [&probe](QWidget *window) { probe = std::make_unique<StartProbe>(window); });
    }
    if (argc > 1 && qstrcmp(argv[1], "--plain-child") == 0)
        return runPlainWindow(argc, argv);
    appchild::runBenchmarks(argc, argv);
    return g_tooSlow ? 1 : 0;
}
