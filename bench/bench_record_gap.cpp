// What a user waits for on opening a record with a month-long pause: its
// page, charts, value table and report values. A record of 10 rows with a
// 31-day pause in the middle, opened the way a user opens it: parsed, its
// history page built and drawn (offscreen, at 1920 x 1080, with one chart of
// its first two curves), its value table and report values read at a paused
// second and at its end, and its chart's CSV lists collected. Prints the time
// of it all and the process's peak memory.
//
//   bench_record_gap [slm|statistic] [file]
//
// Without a file it writes the record into a temporary folder first. Run one
// process per figure: the peak memory is the process's own.

#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "pages/common/qlx_history_chart_common.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_page.h"
#include "pages/common/qlx_history_table_view.h"
#include "support/record_generator.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <sys/resource.h>

namespace {
constexpr qint64 kGapSeconds = 31LL * 86400;

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QLXAppType app =
        argc > 1 && QByteArray(argv[1]) == "statistic" ? QLXAppType::statistic : QLXAppType::slm;
    QTemporaryDir dir;
    QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (path.isEmpty()) {
        RecordSpec spec;
        spec.app = app;
        spec.rows = 10;
        spec.pauses = {{5, int(kGapSeconds - 1)}}; // rows 4 and 5 lie 31 days apart
        path = dir.filePath(QStringLiteral("gap.tsv"));
        if (!RecordGenerator::write(path, spec)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    TestEnv env;
    env.startConfig();
    env.startTranslations();
    const double before = peakMb();

    QElapsedTimer timer;
    timer.start();
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), QString(), path);
    if (!record->loadFile(path)) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(record->loadError()));
        return 1;
    }
    const qint64 loadMs = timer.elapsed();

    // One chart of the first two curves, as a user would add it.
    QStringList keys;
    for (const auto &c : record->recordTimeCurves())
        if (keys.size() < 2)
            keys << c.name;
    if (auto chart = qlxcharts::chartAt<QLXSLMChartCfg>(record->historyCfg->list, 0))
        chart->listContent = keys;

    QWidget window;
    window.resize(1920, 1080);
    new QVBoxLayout(&window);
    QLXHistoryPageArgs args;
    args.data = record;
    args.historyCfg = record->historyCfg;
    args.appType = app;
    args.chartContainer = QLXHistoryChartContainerBase::create(app, record, record->historyCfg);
    args.table = QLXHistoryTableView::create(app, record);
    args.tableHeight = app == QLXAppType::statistic ? 300 : 150;
    QWidget *page = QLXHistoryPage::create(args);
    window.layout()->addWidget(page);
    window.show();
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    const qint64 openMs = timer.elapsed();

    // The window end moved into the pause and back: tables and report read there.
    const auto start = QLXHistoryData::parseTime(record->startTime);
    const QString inGap = start->addSecs(kGapSeconds / 2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QStringList answers = record->getLastValues(keys, inGap);
    setWindowStop(*record, inGap);
    QCoreApplication::processEvents();
    setWindowStop(*record, record->stopTime);
    QCoreApplication::processEvents();
    answers += record->getLastValues(keys, record->stopTime);
    const qlxhistchart::RowWindow rows = qlxhistchart::rowWindow(*record);
    const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(keys, record, rows);
    const auto csv = qlxhistchart::levelTimeCsv(series, rows);
    const qint64 totalMs = timer.elapsed();

    std::printf("%s gap record: load %lld ms, page shown %lld ms, all %lld ms; peak %.1f MB (%.1f MB before "
                "the record); in the pause: %s; CSV rows %lld; picture %dx%d\n",
                app == QLXAppType::statistic ? "statistics" : "SLM", qlonglong(loadMs), qlonglong(openMs),
                qlonglong(totalMs), peakMb(), before, qPrintable(answers.join(QLatin1Char(' '))),
                qlonglong(csv ? csv->rowLabels.size() : -1), shot.width(), shot.height());
    return 0;
}
