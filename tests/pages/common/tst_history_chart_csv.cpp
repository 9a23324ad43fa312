// The CSV files of the record charts of every kind: each row is one time (or
// one x), and each column holds its own curve's value there; a clock set
// back keeps every row, under the time it was written at.
#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_history_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_chart_view.h"
#include "support/chart_window_fixture.h"

#include <QVBoxLayout>

namespace {
const QStringList kInfo = {"AppName\tSLM",         "SN\tS100",
                           "Sensity\t3.16",        "TestStartTime\t2024-03-01 10:00:00",
                           "ChartType\tLAF-LN",    "TestStopTime\t2024-03-01 10:00:59",
                           "TestDurationTime\t59s"};

QString second(int s)
{
    return QStringLiteral("2024-03-01 10:00:%1").arg(s, 2, 10, QLatin1Char('0'));
}

// The time row r was written at; with `back`, the clock went back that
// many seconds after row 29.
QString rowTime(int r, int back)
{
    return second(r < 30 ? r : r - back);
}

// 60 rows of LAF and LAS, LAS missing in row 20; and the CSV of a chart of both.
QStringList sixtyRows(int back = 0)
{
    QStringList lines = kInfo;
    lines << QStringLiteral("Header\tLAF\tLAS\tTime");
    for (int r = 0; r < 60; ++r)
        lines << QStringLiteral("Value\t%1\t%2\t%3")
                     .arg(40 + r * 0.1, 0, 'f', 1)
                     .arg(r == 20 ? QStringLiteral("NaN") : QString::number(50 + r * 0.1, 'f', 1),
                          rowTime(r, back));
    return lines;
}

QString sixtyRowsCsv(int back = 0)
{
    QStringList out{QStringLiteral("Time,LAF,LAS")};
    for (int r = 0; r < 60; ++r)
        out << QStringLiteral("%1,%2,%3")
                   .arg(rowTime(r, back), QString::number(40 + r * 0.1, 'f', 1),
                        r == 20 ? QStringLiteral("NaN") : QString::number(50 + r * 0.1, 'f', 1));
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TstHistoryChartCsv : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openWindow(QSize(900, 500), false, QMargins(10, 10, 10, 10), true); }
    void cleanup() { closeWindow(); }

    void csvKeepsEveryValueInTheRowOfItsOwnTime_data();
    void csvKeepsEveryValueInTheRowOfItsOwnTime();
};

void TstHistoryChartCsv::csvKeepsEveryValueInTheRowOfItsOwnTime_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("chartType");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    const int line = int(QLXChartType::line);
    for (QLXAppType app : kAllAppTypes)
        QTest::newRow(qPrintable(qlxapp::cfgKey(app) + QStringLiteral(" level-time")))
            << int(app) << line << sixtyRows() << QStringList{"LAF", "LAS"} << sixtyRowsCsv();
    // Rows 30 to 34 write 10:00:25 to 10:00:29 a second time.
    for (QLXAppType app : kAllAppTypes)
        QTest::newRow(qPrintable(qlxapp::cfgKey(app) + QStringLiteral(" level-time, clock set back")))
            << int(app) << line << sixtyRows(5) << QStringList{"LAF", "LAS"} << sixtyRowsCsv(5);

    // Band spectra of other bands: each level stays in the row of its band.
    QTest::newRow("oct3 bands")
        << int(QLXAppType::oct3) << int(QLXChartType::bar)
        << (kInfo +
            QStringList{"Header\tLAF\tLAeq-31.5Hz\tLAeq-63Hz\tLAeq-125Hz\tLAFMax-63Hz\tLAFMax-125Hz\tTime",
                        "Value\t40\t50\t51\t52\t61\t62\t" + second(0)})
        << QStringList{"LAeq", "LAFMax"}
        << QStringLiteral("Frequency(Hz),LAeq,LAFMax\n31.5,50.0,NaN\n63.0,51.0,61.0\n125.0,52.0,62.0");
}

void TstHistoryChartCsv::csvKeepsEveryValueInTheRowOfItsOwnTime()
{
    QFETCH(int, app);
    QFETCH(int, chartType);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    const QString path = env->dataFile(QStringLiteral("rec.tsv"));
    QVERIFY(writeTestFile(path, lines.join(QLatin1Char('\n')).toUtf8()));
    auto record = qlxCreateHistoryData(QLXAppType(app), QStringLiteral("rec"), QString(), path);
    QVERIFY2(record->loadFile(path), qPrintable(record->loadError()));
    auto chart = qlxcharts::chartAt<QLXSLMChartCfg>(record->historyCfg->list, 0);
    QVERIFY(chart);
    chart->listContent = keys;
    if (auto *oct = dynamic_cast<QLXOctChartCfg *>(chart.get()))
        oct->chartType = QLXChartType(chartType);

    QWidget *container = QLXHistoryChartContainerBase::create(QLXAppType(app), record, record->historyCfg);
    QVERIFY(container);
    kw->window->layout()->addWidget(container);
    settle();
    auto *view = container->findChild<QLXHistoryChartView *>();
    QVERIFY(view);
    const QString out = env->dataFile(QStringLiteral("out.csv"));
    view->_onSaveCsv(out);
    QCOMPARE(waitForFile(out), expected);
}

QTEST_MAIN(TstHistoryChartCsv)
#include "tst_history_chart_csv.moc"
