// What a user waits for on a click on a record: its charts drawn. Click to
// drawn chart for a day-long record of every kind, the first open in a fresh
// process: a record file of the local files tree parsed at the start, one
// just imported, and a meter's record from the device tree whose file is
// already in the device record cache. The time runs from the click to the end
// of the first paint of every chart the page shows.
//
// BM_OpenThirty: a user starts the program on a group of 30 day-long
// STATISTICS records (185 MB each: both kinds of distribution, levels of two
// decimals and 100 more level columns; some 48 MB of data each, 1.4 GB in
// all, more than the memory budget) and opens them one after the other, as
// when browsing a day's folder. It times every one of the thirty opens (the
// slowest and the median, the slowest of the first ten) and counts those
// that were parsed again at their open; it reports the records the start-up
// parse kept, the peak memory of the start-up above the program's base (the
// same start on an empty group) against the memory budget, the CPU time of
// the start-up, and the whole run's peak.
//
// BM_ImportDuringStartUp imports a small record into a group of 24 day-long
// STATISTICS records and opens it, once while the start-up parse of the 24
// runs and once after it: import start to drawn chart, side by side.

#include "app_child.h"
#include "cfg/devices/qlx_device_manage.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "data/qlx_record_memory.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_http_device.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/local/qlx_tree_tile.h"
#include "pages/qlx_main_view.h"
#include "support/fake_meter.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/resource.h>

namespace {
const QString kName = QStringLiteral("day");
const QString kGroup = QStringLiteral("Site");

enum class Way { local, import, meter };
const char *wayName(Way w)
{
    return w == Way::local ? "local" : w == Way::import ? "import" : "meter";
}

// Ends the click's clock once every chart that the record page shows on
// screen has finished its first paint; then closes the window, or runs `then`.
class DrawnProbe : public QObject
{
public:
    DrawnProbe(QWidget *window, double clickedAt, std::function<void(double)> then = nullptr)
        : m_window(window), m_clickedAt(clickedAt), m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto *plot = qobject_cast<QCustomPlot *>(o)) {
                m_painted.insert(plot);
                // After the paint has returned.
                QTimer::singleShot(0, this, [this] { check(); });
            }
        return false;
    }

private:
    void check()
    {
        if (m_done)
            return;
        auto *view = m_window->findChild<QLXMainViewPage *>();
        if (!view || view->pageKind() != QLXMainPageKind::historyPage || !view->currentPage())
            return;
        int shown = 0;
        for (QCustomPlot *plot : view->currentPage()->findChildren<QCustomPlot *>()) {
            if (!plot->isVisible() || plot->visibleRegion().isEmpty())
                continue;
            ++shown;
            if (!m_painted.count(plot))
                return;
        }
        if (shown == 0)
            return;
        m_done = true;
        const double ms = appchild::nowMs() - m_clickedAt;
        if (m_then) {
            QTimer::singleShot(0, qApp, [then = m_then, ms] { then(ms); });
            return;
        }
        appchild::report("open", ms);
        appchild::report("charts", shown);
        m_window->close();
    }

    QWidget *m_window;
    double m_clickedAt;
    std::function<void(double)> m_then;
    std::set<QObject *> m_painted;
    bool m_done = false;
};

std::unique_ptr<DrawnProbe> g_probe;

void clickRow(QWidget *row)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, row->height() / 2));
}

QLXLocalManage &tree()
{
    return *QLXConfig::to()->qlxLocalManage;
}

// Runs `fn` once `ready` holds, checking every 20 ms.
void when(std::function<bool()> ready, std::function<void()> fn)
{
    if (ready()) {
        // Let what the last step queued settle first, as a user's pause would.
        QTimer::singleShot(300, qApp, fn);
        return;
    }
    QTimer::singleShot(20, qApp, [ready, fn] { when(ready, fn); });
}

// Opens the group's row, then runs `then` once the row named `last` shows.
void expandGroup(QWidget *window, const QString &last, std::function<void(QLXLocalFilePage *)> then)
{
    when([] { return tree().isLoaded(); },
         [window, last, then] {
             auto *panel = window->findChild<QLXLocalFilePage *>();
             TreeTile *group = panel ? panel->tileNamed(kGroup) : nullptr;
             if (!group || !group->chevron())
                 return;
             clickRow(group->chevron());
             when([panel, last] { return panel->tileNamed(last) != nullptr; },
                  [panel, then] { then(panel); });
         });
}

void openLocal(QWidget *window)
{
    expandGroup(window, kName, [window](QLXLocalFilePage *panel) {
        g_probe = std::make_unique<DrawnProbe>(window, appchild::nowMs());
        clickRow(panel->tileNamed(kName));
    });
}

void importThenOpen(QWidget *window, const QString &file)
{
    when(
        [] { return tree().isLoaded(); },
        [window, file] {
            tree().addFileNodes(kGroup, QStringList{file}).then([window](const QLXLocalManage::Import &done) {
                if (done.groupFound && done.errors.empty())
                    openLocal(window);
            });
        });
}

void openFromMeter(QWidget *window, QLXAppType app, const QString &file)
{
    FakeMeter::Options options;
    options.address = QHostAddress::LocalHost;
    options.httpPort = 0;
    options.streamPort = 0;
    options.recordsPerApp = 1;
    options.liveIntervalMs = 0;
    options.discoveryPort = 0;
    auto *meter = new FakeMeter(options, qApp);
    if (!meter->start())
        return;
    QLXDevice::timing() = {100, 10000, meter->streamPort()};
    QLXHttpDevice::timing().port = meter->httpPort();
    const QString name = meter->records(app).value(0).name;
    when([] { return tree().isLoaded(); },
         [window, meter, app, name, file] {
             auto device = std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, meter->sn(),
                                                       QLXDeviceConnectMethod::newWork, true,
                                                       QStringLiteral("127.0.0.1"));
             QLXDevice *d = device.get();
             QLXConfig::to()->qlxDeviceManage->addDevice(device);
             QLXConfig::to()->qlxDeviceManage->onChanged();
             // The day-long file is in the record cache already: no download.
             const QString cached = d->getRealNodeHistoryFileName(app, name);
             QDir().mkpath(QFileInfo(cached).path());
             QFile::copy(file, cached);
             auto node = [d, app, name]() -> std::shared_ptr<QLXDeviceNode> {
                 for (const auto &root : QLXData::to()->deviceNodes)
                     if (root->device == d && root->children.size() > 1)
                         for (const auto &folder : root->children[1]->children)
                             if (folder->text == qlxapp::viewName(app))
                                 for (const auto &n : folder->children)
                                     if (n->text == name)
                                         return n;
                 return nullptr;
             };
             when(
                 [meter, node] {
                     return meter->requestCount("Q7400/api/app/v1/gettestmode") > 0 && node() != nullptr;
                 },
                 [window, node] {
                     g_probe = std::make_unique<DrawnProbe>(window, appchild::nowMs());
                     // As a record table's detail link opens it in the device tree.
                     QLXData::to()->jumpEventBus.fire(node().get());
                 });
         });
}

// User and system time of every thread of this process.
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Resident and peak resident memory of this process, in MB.
double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

constexpr int kThirty = 30;

QString thirtyName(int i)
{
    return QStringLiteral("day%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Opens the thirty records one after the other, each once drawn.
void openThirty(QWidget *window, int i)
{
    auto *panel = window->findChild<QLXLocalFilePage *>();
    TreeTile *tile = panel ? panel->tileNamed(thirtyName(i)) : nullptr;
    if (!tile) {
        QCoreApplication::exit(1);
        return;
    }
    // Parsed again at its open: its data had left memory.
    const auto *record = tile->node()->historyData();
    appchild::report(qPrintable(QStringLiteral("again%1").arg(i)), record && record->isReleased() ? 1 : 0);
    g_probe = std::make_unique<DrawnProbe>(window, appchild::nowMs(), [window, i](double ms) {
        appchild::report(qPrintable(QStringLiteral("open%1").arg(i)), ms);
        appchild::report(qPrintable(QStringLiteral("rss%1").arg(i)), statusMb("VmRSS:"));
        if (i + 1 < kThirty) {
            // A user's glance at each record before the next.
            QTimer::singleShot(200, qApp, [window, i] { openThirty(window, i + 1); });
            return;
        }
        appchild::report("peak", statusMb("VmHWM:"));
        window->close();
    });
    clickRow(tile);
}

const QString kSmall = QStringLiteral("small");

// Polls every 5 ms, with no pause after: the clock runs.
void soon(std::function<bool()> ready, std::function<void()> fn)
{
    if (ready())
        fn();
    else
        QTimer::singleShot(5, qApp, [ready, fn] { soon(ready, fn); });
}

// Imports the small record with the group open, during the start-up parse
// or after it, and opens its row: import start to drawn chart.
void importSmall(QWidget *window, const QString &file, bool duringStartUp)
{
    when([duringStartUp] { return duringStartUp ? !tree().localNodes.isEmpty() : tree().isLoaded(); },
         [window, file] {
             auto *panel = window->findChild<QLXLocalFilePage *>();
             TreeTile *group = panel ? panel->tileNamed(kGroup) : nullptr;
             if (!group || !group->chevron()) {
                 QCoreApplication::exit(1);
                 return;
             }
             clickRow(group->chevron());
             const double started = appchild::nowMs();
             appchild::report("parsingAtStart", tree().isLoaded() ? 0 : 1);
             tree()
                 .addFileNodes(kGroup, QStringList{file})
                 .then([window, panel, started](const QLXLocalManage::Import &done) {
                     if (!done.groupFound || !done.errors.empty()) {
                         QCoreApplication::exit(1);
                         return;
                     }
                     appchild::report("imported", appchild::nowMs() - started);
                     soon([panel] { return panel->tileNamed(kSmall) != nullptr; },
                          [window, panel, started] {
                              appchild::report("parsingAtOpen", tree().isLoaded() ? 0 : 1);
                              g_probe = std::make_unique<DrawnProbe>(window, started);
                              clickRow(panel->tileNamed(kSmall));
                          });
                 });
         });
}

int runChild(int argc, char **argv)
{
    const QLXAppType app = QLXAppType(QByteArray(argv[2]).toInt());
    const QByteArray way = argv[3];
    const QString file = QString::fromLocal8Bit(argv[4]);
    return runApplication(argc, argv, [app, way, file](QWidget *window) {
        const bool heavy = way == "thirty" || way == "base" || way == "importBusy" || way == "importIdle";
        QTimer::singleShot(heavy ? 600000 : 120000, qApp, [] { QCoreApplication::exit(1); });
        if (way == "thirty")
            expandGroup(window, thirtyName(kThirty - 1), [window](QLXLocalFilePage *panel) {
                // The start-up parse is over: what it took, and what it kept.
                appchild::report("startPeak", statusMb("VmHWM:"));
                appchild::report("startRss", statusMb("VmRSS:"));
                appchild::report("startCpu", processCpuMs());
                appchild::report("budget", double(QLXRecordMemory::instance().budget()) / (1 << 20));
                int kept = 0;
                for (int i = 0; i < kThirty; ++i) {
                    TreeTile *tile = panel->tileNamed(thirtyName(i));
                    const auto *record = tile ? tile->node()->historyData() : nullptr;
                    kept += record && !record->isReleased() ? 1 : 0;
                }
                appchild::report("keptAtStart", kept);
                openThirty(window, 0);
            });
        else if (way == "base")
            when([] { return tree().isLoaded(); },
                 [window] {
                     appchild::report("peak", statusMb("VmHWM:"));
                     window->close();
                 });
        else if (way == "local")
            openLocal(window);
        else if (way == "import")
            importThenOpen(window, file);
        else if (way == "importBusy" || way == "importIdle")
            importSmall(window, file, way == "importBusy");
        else
            openFromMeter(window, app, file);
    });
}

// The day-long record file of each kind, written once per run.
const QString &recordFile(QLXAppType app)
{
    static QTemporaryDir dir;
    static std::map<QLXAppType, QString> files;
    QString &f = files[app];
    if (f.isEmpty()) {
        f = dir.filePath(qlxapp::cacheFolder(app) + QStringLiteral("/") + kName + QStringLiteral(".tsv"));
        QDir().mkpath(QFileInfo(f).path());
        RecordGenerator::write(f, appchild::daySpec(app));
    }
    return f;
}

void BM_OpenRecord(benchmark::State &state)
{
    const auto app = QLXAppType(state.range(0));
    const auto way = Way(state.range(1));
    state.SetLabel(std::string(qlxapp::deviceName(app).toStdString()) + " " + wayName(way));
    const QString &file = recordFile(app);
    double charts = 0;
    int runs = 0;
    for (auto _ : state) {
        appchild::Home home;
        home.writeRoots({kGroup});
        if (way == Way::local)
            QFile::copy(
                file,
                QDir(home.store()).filePath(kGroup + QStringLiteral("/") + kName + QStringLiteral(".tsv")));
        const auto f = home.run(appchild::self(), {QStringLiteral("--child"), QString::number(int(app)),
                                                   QString::fromLatin1(wayName(way)), file});
        if (!f.contains(QStringLiteral("open"))) {
            state.SkipWithError("the child did not report");
            return;
        }
        state.SetIterationTime(f[QStringLiteral("open")] / 1e3);
        charts += f[QStringLiteral("charts")];
        ++runs;
    }
    state.counters["charts"] = charts / runs;
}

// The thirty day-long STATISTICS records, written once per run.
const QStringList &thirtyFiles()
{
    static QTemporaryDir dir;
    static QStringList files;
    if (files.isEmpty())
        for (int i = 0; i < kThirty; ++i) {
            const QString f = dir.filePath(thirtyName(i) + QStringLiteral(".tsv"));
            RecordSpec spec = appchild::daySpec(QLXAppType::statistic, quint32(42 + i));
            spec.decimals = 2;
            spec.extraColumns = 100;
            RecordGenerator::write(f, spec);
            files << f;
        }
    return files;
}

// The first `n` of them in the home's group, linked, not copied: 3 GB of
// files once on disk.
void putThirty(const appchild::Home &home, int n)
{
    const QStringList &files = thirtyFiles();
    for (int i = 0; i < n; ++i) {
        const QString to =
            QDir(home.store())
                .filePath(kGroup + QStringLiteral("/") + thirtyName(i) + QStringLiteral(".tsv"));
        std::error_code ec;
        std::filesystem::create_hard_link(files[i].toStdString(), to.toStdString(), ec);
        if (ec)
            QFile::copy(files[i], to);
    }
}

void BM_OpenThirty(benchmark::State &state)
{
    const QStringList &files = thirtyFiles();
    for (auto _ : state) {
        const auto run = [&](int records, const char *way) {
            appchild::Home home;
            home.writeRoots({kGroup});
            putThirty(home, records);
            return home.run(appchild::self(),
                            {QStringLiteral("--child"), QString::number(int(QLXAppType::statistic)),
                             QString::fromLatin1(way), files[0]},
                            600000);
        };
        const auto base = run(0, "base");
        const auto f = run(kThirty, "thirty");
        if (!f.contains(QStringLiteral("peak")) || !base.contains(QStringLiteral("peak"))) {
            state.SkipWithError("the child did not open all thirty");
            return;
        }
        std::vector<double> opens;
        double firstTenSlowest = 0;
        int firstTenAgain = 0, again = 0;
        for (int i = 0; i < kThirty; ++i) {
            opens.push_back(f[QStringLiteral("open%1").arg(i)]);
            const bool parsedAgain = f[QStringLiteral("again%1").arg(i)] > 0;
            again += parsedAgain ? 1 : 0;
            if (i < 10) {
                firstTenSlowest = std::max(firstTenSlowest, opens.back());
                firstTenAgain += parsedAgain ? 1 : 0;
            }
        }
        std::sort(opens.begin(), opens.end());
        const double budget = f[QStringLiteral("budget")];
        const double startPeak = f[QStringLiteral("startPeak")] - base[QStringLiteral("peak")];
        state.SetIterationTime(opens.back() / 1e3);
        state.counters["opens"] = double(opens.size());
        state.counters["parsed_again"] = again;
        state.counters["first10_slowest_ms"] = firstTenSlowest;
        state.counters["first10_parsed_again"] = firstTenAgain;
        state.counters["median_open_ms"] = opens[opens.size() / 2];
        state.counters["slowest_open_ms"] = opens.back();
        state.counters["kept_at_start"] = f[QStringLiteral("keptAtStart")];
        state.counters["base_MB"] = base[QStringLiteral("peak")];
        state.counters["budget_MB"] = budget;
        state.counters["start_peak_over_base_MB"] = startPeak;
        state.counters["start_peak_x_budget"] = startPeak / budget;
        state.counters["start_cpu_s"] = f[QStringLiteral("startCpu")] / 1e3;
        state.counters["peak_MB"] = f[QStringLiteral("peak")];
        state.counters["start_rss_MB"] = f[QStringLiteral("startRss")];
        state.counters["last_rss_MB"] = f[QStringLiteral("rss%1").arg(kThirty - 1)];
    }
}

constexpr int kBusy = 24;

// Arg 1: while the start-up parse of the 24 runs; 0: after it.
void BM_ImportDuringStartUp(benchmark::State &state)
{
    const bool busy = state.range(0) != 0;
    state.SetLabel(busy ? "during the start-up parse" : "after the start-up parse");
    static QTemporaryDir dir;
    const QString small = dir.filePath(kSmall + QStringLiteral(".tsv"));
    if (!QFileInfo::exists(small)) {
        RecordSpec spec;
        spec.rows = 60;
        RecordGenerator::write(small, spec);
    }
    thirtyFiles();
    std::vector<double> imported;
    int overlapped = 0, runs = 0;
    for (auto _ : state) {
        appchild::Home home;
        home.writeRoots({kGroup});
        putThirty(home, kBusy);
        const auto f = home.run(appchild::self(),
                                {QStringLiteral("--child"), QString::number(int(QLXAppType::slm)),
                                 QString::fromLatin1(busy ? "importBusy" : "importIdle"), small},
                                600000);
        if (!f.contains(QStringLiteral("open"))) {
            state.SkipWithError("the child did not open the import");
            return;
        }
        state.SetIterationTime(f[QStringLiteral("open")] / 1e3);
        imported.push_back(f[QStringLiteral("imported")]);
        overlapped += f[QStringLiteral("parsingAtOpen")] > 0 ? 1 : 0;
        ++runs;
    }
    std::sort(imported.begin(), imported.end());
    state.counters["import_ms_median"] = imported[imported.size() / 2];
    // Runs whose open came while the start-up parse still ran.
    state.counters["opened_while_parsing"] = overlapped;
    state.counters["runs"] = runs;
}

void kinds(benchmark::internal::Benchmark *b)
{
    for (int way : {int(Way::local), int(Way::import), int(Way::meter)})
        for (QLXAppType app :
             {QLXAppType::slm, QLXAppType::statistic, QLXAppType::oct1, QLXAppType::oct3, QLXAppType::fft})
            b->Args({int(app), way});
}
} // namespace

BENCHMARK(BM_OpenRecord)
    ->ArgNames({"app", "way"})
    ->Apply(kinds)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenThirty)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ImportDuringStartUp)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return appchild::runBenchmarks(argc, argv);
}
