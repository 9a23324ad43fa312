// How long the window stops answering while a record is opened, drawn and
// exported: a multi-day 1/3-octave record (82 hours, 297,000 rows, some
// 200 MB) beside a day-long one, with a level-time chart of three curves and
// a band chart in its chart list; a day-long FFT record with two spectrum
// charts and a level-time chart; and a 16-day SLM record (1,382,400 rows)
// with one level-time chart of all 25 level curves beside the same of LAF
// alone, whose window is also dragged. A fresh program runs in a child
// process on a group holding the record. One probe, a timer ticking every
// 5 ms on the window's thread, takes the longest gap between two of its
// ticks in each phase:
//   open   - from the window's first show until the record's row is clicked
//            (the start-up parse and the record's arrival);
//   draw   - from the click until every chart of the page has painted, and
//            300 ms beyond;
//   drag   - (SLM) the window's start moved in 15 steps, 150 ms apart, until
//            the charts have painted, and 300 ms beyond;
//   export - from the click on the report button until the PDF is written,
//            and 300 ms beyond.
// A phase's time is reported beside its longest stall, and the process's
// peak memory (VmHWM) beside them.

#include "app_child.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_chart_list.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "main/qlx_start_up.h"
#include "pages/common/qlx_history_info_view.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/local/qlx_tree_tile.h"
#include "pages/qlx_main_view.h"
#include "platform/ui_hooks.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <set>

namespace {
const QString kName = QStringLiteral("rec");
const QString kGroup = QStringLiteral("Site");

// What a run opens: the record's kind and its chart list.
enum class Case { oct, fft, slmAll, slmLaf };
Case g_case = Case::oct;
constexpr int kSlmDays = 16;
constexpr int kLevelCurves = 25;
constexpr int kDragSteps = 15;

// The process's peak resident memory, in MB.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The window thread's longest pause between two ticks of a 5 ms timer.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_last = appchild::nowMs();
        m_timer.start();
    }
    // Ends the phase running and starts `name`; reports the ended one.
    void phase(const char *name)
    {
        tick();
        if (!m_name.empty()) {
            appchild::report((m_name + "_stall").c_str(), m_worst);
            appchild::report((m_name + "_ms").c_str(), appchild::nowMs() - m_started);
        }
        m_name = name ? name : "";
        m_worst = 0;
        m_started = appchild::nowMs();
    }

private:
    void tick()
    {
        const double now = appchild::nowMs();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    double m_last = 0;
    double m_worst = 0;
    double m_started = 0;
    std::string m_name;
};

StallProbe *g_stall = nullptr;

class PathDialogs : public FileDialogs
{
public:
    explicit PathDialogs(QString path) : m_path(std::move(path)) {}
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString, QString) override { co_return QString(m_path); }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }

private:
    QString m_path;
};

QLXLocalManage &tree()
{
    return *QLXConfig::to()->qlxLocalManage;
}

// Runs `fn` once `ready` holds, checking every 20 ms.
void when(std::function<bool()> ready, std::function<void()> fn)
{
    if (ready()) {
        fn();
        return;
    }
    QTimer::singleShot(20, qApp, [ready, fn] { when(std::move(ready), std::move(fn)); });
}

void clickRow(QWidget *row)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, row->height() / 2));
}

// Whether every chart that the record page shows has painted since the probe began.
class PaintSeen : public QObject
{
public:
    PaintSeen() { qApp->installEventFilter(this); }
    bool allPainted(QWidget *window) const
    {
        auto *view = window->findChild<QLXMainViewPage *>();
        if (!view || view->pageKind() != QLXMainPageKind::historyPage || !view->currentPage())
            return false;
        int shown = 0;
        for (QCustomPlot *plot : view->currentPage()->findChildren<QCustomPlot *>()) {
            if (!plot->isVisible() || plot->visibleRegion().isEmpty())
                continue;
            ++shown;
            if (!m_painted.count(plot))
                return false;
        }
        return shown > 0;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<QCustomPlot *>(o))
            m_painted.insert(o);
        return false;
    }

private:
    std::set<QObject *> m_painted;
};

void exportReport(QWidget *window, const QString &pdf)
{
    auto *button = window->findChild<QWidget *>(QStringLiteral("exportReportButton"));
    if (!button) {
        QCoreApplication::exit(1);
        return;
    }
    g_stall->phase("export");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
    when([pdf] { return QFileInfo(pdf).size() > 0; },
         [window] {
             QTimer::singleShot(300, qApp, [window] {
                 g_stall->phase(nullptr);
                 appchild::report("vmhwm_mb", peakMb());
                 window->close();
             });
         });
}

RecordSpec slmSpec()
{
    RecordSpec spec = appchild::daySpec(QLXAppType::slm);
    spec.rows = kSlmDays * 86400;
    return spec;
}

// Step `step` of the drag of the window's start handle: a fifth of the
// record in all, then `done` once the charts have painted the last window.
void drag(QWidget *window, int step, std::function<void()> done)
{
    auto *info = window->findChild<QLXHistoryInfoView *>();
    if (!info) {
        QCoreApplication::exit(1);
        return;
    }
    if (step == 0)
        g_stall->phase("drag");
    if (step + 1 < kDragSteps) {
        info->_onChartRangeChange(0.2 * (step + 1) / kDragSteps, 1.0);
        QTimer::singleShot(150, qApp, [window, step, done] { drag(window, step + 1, done); });
        return;
    }
    auto seen = std::make_shared<PaintSeen>();
    info->_onChartRangeChange(0.2, 1.0);
    when([seen, window] { return seen->allPainted(window); },
         [seen, done] { QTimer::singleShot(300, qApp, done); });
}

void openAndDraw(QWidget *window, const QString &pdf)
{
    when([] { return tree().isLoaded(); },
         [window, pdf] {
             auto *panel = window->findChild<QLXLocalFilePage *>();
             TreeTile *group = panel ? panel->tileNamed(kGroup) : nullptr;
             if (!group || !group->chevron()) {
                 QCoreApplication::exit(1);
                 return;
             }
             clickRow(group->chevron());
             when([panel] { return panel->tileNamed(kName) != nullptr; },
                  [window, panel, pdf] {
                      TreeTile *row = panel->tileNamed(kName);
                      QLXHistoryData *record = row->node()->historyData();
                      if (!record || !record->historyCfg) {
                          QCoreApplication::exit(1);
                          return;
                      }
                      // The chart list a user made earlier.
                      QLXChartList &list = record->historyCfg->list;
                      list.clear();
                      const QStringList three{QStringLiteral("LAF"), QStringLiteral("LCF"),
                                              QStringLiteral("LZF")};
                      switch (g_case) {
                      case Case::oct:
                          qlxcharts::addOctChart(list, QLXChartType::line)->listContent = three;
                          qlxcharts::addOctChart(list, QLXChartType::bar);
                          break;
                      case Case::fft:
                          qlxcharts::addFftChart(list, QLXChartType::fft);
                          qlxcharts::addFftChart(list, QLXChartType::line)->listContent = three;
                          qlxcharts::addFftChart(list, QLXChartType::fft);
                          break;
                      case Case::slmAll:
                          qlxcharts::addSlmChart(list)->listContent =
                              RecordGenerator::header(slmSpec()).mid(1, kLevelCurves);
                          break;
                      case Case::slmLaf:
                          qlxcharts::addSlmChart(list);
                          break;
                      }
                      g_stall->phase("draw");
                      auto seen = std::make_shared<PaintSeen>();
                      clickRow(row);
                      when([seen, window] { return seen->allPainted(window); },
                           [window, pdf, seen] {
                               QTimer::singleShot(300, qApp, [window, pdf] {
                                   if (g_case == Case::slmAll || g_case == Case::slmLaf)
                                       drag(window, 0, [window, pdf] { exportReport(window, pdf); });
                                   else
                                       exportReport(window, pdf);
                               });
                           });
                  });
         });
}

int runChild(int argc, char **argv)
{
    const QString pdf = QString::fromLocal8Bit(argv[2]);
    if (argc > 3)
        g_case = Case(QByteArray(argv[3]).toInt());
    return runApplication(argc, argv, [pdf](QWidget *window) {
        QTimer::singleShot(300000, qApp, [] { QCoreApplication::exit(1); });
        FileDialogs::install(std::make_unique<PathDialogs>(pdf));
        g_stall = new StallProbe;
        g_stall->phase("open");
        openAndDraw(window, pdf);
    });
}

// The record of a case, written once per run; kept in BENCH_RECORD_DIR,
// when set, for later runs.
const QString &recordFile(Case c, int hours)
{
    static QTemporaryDir tmp;
    static const QString dir = qEnvironmentVariableIsSet("BENCH_RECORD_DIR")
                                   ? qEnvironmentVariable("BENCH_RECORD_DIR")
                                   : tmp.path();
    static std::map<std::pair<int, int>, QString> files;
    const bool slm = c == Case::slmAll || c == Case::slmLaf;
    QString &f = files[{slm ? -1 : int(c), hours}];
    if (f.isEmpty()) {
        f = QDir(dir).filePath(QStringLiteral("stall-%1-%2h.tsv").arg(slm ? -1 : int(c)).arg(hours));
        if (QFileInfo(f).size() > 0)
            return f;
        RecordSpec spec = slm ? slmSpec() : appchild::daySpec(c == Case::fft ? QLXAppType::fft : QLXAppType::oct3);
        if (!slm)
            spec.rows = hours * 3600 + (hours > 24 ? 1800 : 0);
        RecordGenerator::write(f, spec);
    }
    return f;
}

void runCase(benchmark::State &state, Case c, int hours, const QString &label)
{
    const QString &file = recordFile(c, hours);
    state.SetLabel(QStringLiteral("%1, %2 MB").arg(label).arg(QFileInfo(file).size() / 1e6, 0, 'f', 0).toStdString());
    std::map<std::string, double> worst;
    const bool dragged = c == Case::slmAll || c == Case::slmLaf;
    for (auto _ : state) {
        appchild::Home home;
        home.writeRoots({kGroup});
        QFile::copy(
            file, QDir(home.store()).filePath(kGroup + QStringLiteral("/") + kName + QStringLiteral(".tsv")));
        const QString pdf = QDir(home.root()).filePath(QStringLiteral("report.pdf"));
        const auto f = home.run(appchild::self(), {QStringLiteral("--child"), pdf, QString::number(int(c))},
                                300000);
        if (!f.contains(QStringLiteral("export_stall"))) {
            state.SkipWithError("the child did not export");
            return;
        }
        std::vector<const char *> keys{"open_stall", "draw_stall", "export_stall", "open_ms",
                                       "draw_ms",    "export_ms",  "vmhwm_mb"};
        if (dragged)
            keys.insert(keys.end(), {"drag_stall", "drag_ms"});
        double longest = 0;
        for (const char *key : keys) {
            worst[key] = std::max(worst[key], f[QString::fromLatin1(key)]);
            if (QByteArray(key).endsWith("_stall"))
                longest = std::max(longest, f[QString::fromLatin1(key)]);
        }
        state.SetIterationTime(longest / 1e3);
    }
    // The worst of the runs.
    for (const auto &[key, value] : worst)
        state.counters[key] = value;
}

void BM_RecordStall(benchmark::State &state)
{
    const int hours = int(state.range(0));
    runCase(state, Case::oct, hours,
            QStringLiteral("1/3 OCT, %1 rows").arg(hours * 3600 + (hours > 24 ? 1800 : 0)));
}

void BM_FftReportStall(benchmark::State &state)
{
    runCase(state, Case::fft, 24, QStringLiteral("FFT, 86400 rows, 2 spectrum charts"));
}

// The peak memory of 25 curves is to stay within 1.3 times that of LAF alone.
void BM_ManyCurvesStall(benchmark::State &state)
{
    static double allPeak = 0;
    const bool all = state.range(0) == kLevelCurves;
    runCase(state, all ? Case::slmAll : Case::slmLaf, kSlmDays * 24,
            QStringLiteral("SLM, %1 rows, %2").arg(kSlmDays * 86400).arg(all ? QStringLiteral("25 curves")
                                                                             : QStringLiteral("LAF")));
    const double peak = state.counters["vmhwm_mb"];
    if (all)
        allPeak = peak;
    else if (allPeak > 0 && peak > 0)
        state.counters["vmhwm_25_to_1"] = allPeak / peak;
}
} // namespace

BENCHMARK(BM_RecordStall)
    ->ArgName("hours")
    ->Arg(24)
    ->Arg(82)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftReportStall)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyCurvesStall)
    ->ArgName("curves")
    ->Arg(kLevelCurves)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return appchild::runBenchmarks(argc, argv);
}
