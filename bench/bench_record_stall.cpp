// How long the window stops answering while a record is opened, drawn and
// exported: a multi-day 1/3-octave record (82 hours, 297,000 rows, some
// 200 MB) beside a day-long one. A fresh program runs in a child process on a
// group holding the record, with a level-time chart of three curves and a
// band chart in its chart list. One probe, a timer ticking every 5 ms on the
// window's thread, takes the longest gap between two of its ticks in each
// phase:
//   open   - from the window's first show until the record's row is clicked
//            (the start-up parse and the record's arrival);
//   draw   - from the click until every chart of the page has painted, and
//            300 ms beyond;
//   export - from the click on the report button until the PDF is written,
//            and 300 ms beyond.
// A phase's time is reported beside its longest stall.

#include "app_child.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_chart_list.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "main/qlx_start_up.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/local/qlx_tree_tile.h"
#include "pages/qlx_main_view.h"
#include "platform/ui_hooks.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QAbstractButton>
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
                 window->close();
             });
         });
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
                      qlxcharts::addOctChart(list, QLXChartType::line)->listContent = {
                          QStringLiteral("LAF"), QStringLiteral("LCF"), QStringLiteral("LZF")};
                      qlxcharts::addOctChart(list, QLXChartType::bar);
                      g_stall->phase("draw");
                      auto seen = std::make_shared<PaintSeen>();
                      clickRow(row);
                      when([seen, window] { return seen->allPainted(window); },
                           [window, pdf, seen] {
                               QTimer::singleShot(300, qApp, [window, pdf] { exportReport(window, pdf); });
                           });
                  });
         });
}

int runChild(int argc, char **argv)
{
    const QString pdf = QString::fromLocal8Bit(argv[2]);
    return runApplication(argc, argv, [pdf](QWidget *window) {
        QTimer::singleShot(300000, qApp, [] { QCoreApplication::exit(1); });
        FileDialogs::install(std::make_unique<PathDialogs>(pdf));
        g_stall = new StallProbe;
        g_stall->phase("open");
        openAndDraw(window, pdf);
    });
}

// The record of `hours`, written once per run.
const QString &recordFile(int hours)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    QString &f = files[hours];
    if (f.isEmpty()) {
        f = dir.filePath(QStringLiteral("%1h.tsv").arg(hours));
        RecordSpec spec = appchild::daySpec(QLXAppType::oct3);
        spec.rows = hours * 3600 + (hours > 24 ? 1800 : 0);
        RecordGenerator::write(f, spec);
    }
    return f;
}

void BM_RecordStall(benchmark::State &state)
{
    const int hours = int(state.range(0));
    const QString &file = recordFile(hours);
    state.SetLabel(QStringLiteral("1/3 OCT, %1 rows, %2 MB")
                       .arg(hours * 3600 + (hours > 24 ? 1800 : 0))
                       .arg(QFileInfo(file).size() / 1e6, 0, 'f', 0)
                       .toStdString());
    std::map<std::string, double> worst;
    for (auto _ : state) {
        appchild::Home home;
        home.writeRoots({kGroup});
        QFile::copy(
            file, QDir(home.store()).filePath(kGroup + QStringLiteral("/") + kName + QStringLiteral(".tsv")));
        const QString pdf = QDir(home.root()).filePath(QStringLiteral("report.pdf"));
        const auto f = home.run(appchild::self(), {QStringLiteral("--child"), pdf}, 300000);
        if (!f.contains(QStringLiteral("export_stall"))) {
            state.SkipWithError("the child did not export");
            return;
        }
        for (const char *key :
             {"open_stall", "draw_stall", "export_stall", "open_ms", "draw_ms", "export_ms"})
            worst[key] = std::max(worst[key], f[QString::fromLatin1(key)]);
        state.SetIterationTime(std::max({f[QStringLiteral("open_stall")], f[QStringLiteral("draw_stall")],
                                         f[QStringLiteral("export_stall")]}) /
                               1e3);
    }
    // The worst of the runs.
    for (const auto &[key, value] : worst)
        state.counters[key] = value;
}
} // namespace

BENCHMARK(BM_RecordStall)
    ->ArgName("hours")
    ->Arg(24)
    ->Arg(82)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return appchild::runBenchmarks(argc, argv);
}
