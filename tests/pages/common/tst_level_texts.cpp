// Levels shown with one decimal read as the meter wrote them, rounded half
// away from zero (46.55 is 46.6, though its double is 46.5499...), in every
// place that shows one: the live value tiles (SLM, and statistics values
// sent tenfold), the live and history band tables, the history value table,
// the report's noise data table (read back from the PDF) and band table, and
// the CSV of a chart.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_chart_list.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_factory.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_chart_view.h"
#include "pages/common/qlx_history_report_export.h"
#include "pages/common/qlx_history_table_view.h"
#include "pages/common/qlx_oct_history_table_view.h"
#include "pages/octave/historyPage/qlx_oct_pdf_table_page.h"
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"
#include "pages/octave/realPage/qlx_oct_real_table_page.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "pdf/common/qlx_pdf_report_style.h"
#include "pdf/pdf_test_util.h"
#include "report/qlx_report_data.h"
#include "support/frame_builder.h"
#include "support/live_view_fixture.h"

namespace fb = framebuilder;

namespace {
// The two times also set the start and stop of the written record. The band table test later finds
// its row by parsing kLast, so the text must stay in the form that QLXHistoryData::parseTime
// reads.
const QString kBefore = QStringLiteral("2024-03-01 10:00:00");
const QString kLast = QStringLiteral("2024-03-01 10:00:01");

// A record of two rows whose last holds `written` in every level column;
// the row before holds 30.0.
QByteArray record(const QString &app, const QString &header, int levels, const QString &written)
{
    // Fields are separated by tabs. The header line ends in a Time column after the level names,
    // so each value line has to end in its time too, and `levels` must equal the number of names
    // in `header`.
    QStringList lines = {"AppName\t" + app,
                         "SN\tS1",
                         "Sensity\t3.16",
                         "TestStartTime\t" + kBefore,
                         "TestStopTime\t" + kLast,
                         "TestDurationTime\t1s",
                         "Header\t" + header + "\tTime"};
    // The time of a row is chosen by comparing its value with `written`, so `written` must not be
    // "30.0": both rows would then carry kLast. With "46.55" and two levels the last line reads
    // Value, 46.55, 46.55, kLast.
    for (const QString &value : {QStringLiteral("30.0"), written})
        lines << QStringLiteral("Value\t") + QStringList(levels, value).join(QLatin1Char('\t')) +
                     QLatin1Char('\t') + (value == written ? kLast : kBefore);
    return lines.join(QLatin1Char('\n')).toUtf8();
}
} // namespace

// Each data row of each test runs between its own init() and cleanup(), so the meter, config and
// views that a test changes come from a freshly opened live view and do not reach the next row.
class TstLevelTexts : public QObject, public LiveViewFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(openLiveView()); }
    void cleanup() { closeLiveView(); }

    void liveTiles_data() { levels(); }
    void liveTiles();
    void liveBandTable_data() { levels(); }
    void liveBandTable();
    void historyValueTable_data() { levels(); }
    void historyValueTable();
    void historyBandTable_data() { levels(); }
    void historyBandTable();
    void reportNoiseDataTable_data() { levels(); }
    void reportNoiseDataTable();
    void reportBandTable_data() { levels(); }
    void reportBandTable();
    void chartCsv_data() { levels(); }
    void chartCsv();

private:
    // The one table: a level as written, as shown, and as the statistics
    // app sends it (tenfold).
    static void levels()
    {
        // All the tests share these three columns, though just liveTiles() fetches "tenfold".
        // Adding a row here therefore checks one more level in each of the places that show one.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tenfold");
        // Each row catches a different slip. 99.95 has to carry into 100.0, and 46.549 must be
        // rounded in one step: going through two decimals would give 46.55 and then 46.6. -0.05
        // rounds away from zero to -0.1 and so keeps its sign, while -0.04 becomes 0.0.
        const char *rows[][3] = {
            {"46.55", "46.6", "465.5"},   {"-46.55", "-46.6", "-465.5"}, {"51.55", "51.6", "515.5"},
            {"56.15", "56.2", "561.5"},   {"2.65", "2.7", "26.5"},       {"41.05", "41.1", "410.5"},
            {"0.35", "0.4", "3.5"},       {"99.95", "100.0", "999.5"},   {"46.45", "46.5", "464.5"},
            {"46.549", "46.5", "465.49"}, {"46.5", "46.5", "465"},       {"46", "46.0", "460"},
            // A level that rounds to zero has no sign.
            {"-0.04", "0.0", "-0.4"},     {"-0.00", "0.0", "-0.0"},      {"-0.05", "-0.1", "-0.5"},
        };
        // The written level doubles as the row's name, so a failure names the level that was shown
        // wrongly. Keep the first column free of duplicates for that reason.
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1])
                                << QString::fromLatin1(r[2]);
    }

    // Writes the bytes to a file in the test environment and reads them back through the normal
    // record loader. Null means that the file could not be written or loaded; the tests check for
    // it with QVERIFY before they use the record.
    std::shared_ptr<QLXHistoryData> load(QLXAppType app, const QByteArray &bytes)
    {
        const QString path = env->dataFile(QStringLiteral("rec.tsv"));
        if (!writeTestFile(path, bytes))
            return nullptr;
        auto r = qlxCreateHistoryData(app, QStringLiteral("rec"), QString(), path);
        // The loader's own message is printed here because the caller just sees a null pointer.
        if (!r->loadFile(path)) {
            qWarning("%s", qPrintable(r->loadError()));
            return nullptr;
        }
        return r;
    }
    std::shared_ptr<QLXHistoryData> slmRecord(const QString &written)
    {
        // The count 2 matches the two names in the header, LAF and LAeq. Both hold `written` in
        // the last row, so a test may read either column.
        return load(QLXAppType::slm, record(QStringLiteral("SLM"), QStringLiteral("LAF\tLAeq"), 2, written));
    }
    std::shared_ptr<QLXOctHistoryData> octRecord(const QString &written)
    {
        // One overall level and two band columns make the count 3. The cast of a null pointer is
        // null again, so a failed load reaches the test unchanged.
        return std::dynamic_pointer_cast<QLXOctHistoryData>(
            load(QLXAppType::oct1, record(QStringLiteral("1/1 OCT"),
                                          QStringLiteral("LAF\tLAeq-31.5Hz\tLAeq-63Hz"), 3, written)));
    }
    void feed(const QByteArray &json)
    {
        // Wraps the JSON in a live-values frame and hands it to the meter as received bytes, so
        // parsing is part of what is tested. The tests read the views straight afterwards without
        // waiting, which relies on the frame being handled within this call.
        meter->onBytesReceived(fb::jsonTextFrame(fb::Command::liveValues, json));
    }
};

void TstLevelTexts::liveTiles()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QFETCH(QString, tenfold);
    // The frame's number as the meter wrote it.
    auto *slm =
        show(new QLXSlmRealDigitalView(meter.get(), std::make_shared<QLXSLMChartCfg>(QStringList{"LAF"})));
    // The level is pasted into the JSON as text. Converting it to a double first would lose
    // spellings such as "-0.00" and "46", which are cases of their own in the table.
    feed(R"({"app":"SLM","data":{"LAF":)" + written.toLatin1() + "}}");
    QCOMPARE(slm->tileValues(), QStringList{shown});

    auto cfg = config->qlxRealGlobalSetup->statisticsCfg->qlxDigitalCfg;
    // The key has to be in the config before the view is built from it, and must be spelled as in
    // the frame below. It is the single entry, so its tile is number 0.
    cfg->listContent = {QStringLiteral("LAF 90")};
    meter->deviceStatus.set(QLXDeviceStatus::running);
    auto *statistics = show(new QLXStatisticsRealDigitalView(meter.get(), cfg));
    // The number sent here is ten times the level: 465.5 stands for 46.55 and must show as 46.6,
    // and 465.49 for 46.549 must show as 46.5.
    feed(R"({"app":"STATISTICS","datatype":1,"data":{"LAF 90":)" + tenfold.toLatin1() + "}}");
    QCOMPARE(statistics->tileValue(0), shown);
}

void TstLevelTexts::liveBandTable()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    meter->appType.set(QLXAppType::oct1);
    QLXOctCfg *cfg = config->qlxRealGlobalSetup->oct1Cfg.get();
    // Emptying the list first makes the bar chart added next number 0, the index the view is
    // created with.
    cfg->charts.clear();
    cfg->addChart(QLXChartType::bar)->listContent = {QStringLiteral("LAF")};
    auto *view = show(new QLXOctRealChartView(meter.get(), 0));
    // The level under test goes into the 16 Hz band, which the table lists first. The 31.5 Hz band
    // is a plain neighbour, and its row is not compared.
    feed(R"({"app":"1/1 OCT","datatype":1,"data":{"LAF":{"16Hz":)" + written.toLatin1() +
         R"(,"31.5Hz":30.0}}})");
    const QList<QStringList> rows = view->table()->rows();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first(), (QStringList{"16 Hz", shown + " dB"}));
}

void TstLevelTexts::historyValueTable()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    auto rec = slmRecord(written);
    QVERIFY(rec);
    QLXHistoryTableView table(rec);
    // LAeq comes first in the table although the record's header lists LAF first. The check pins
    // down which key the first value belongs to. The expected text is that of the record's last
    // row, since the row before holds 30.0.
    QCOMPARE(QLXHistoryTableView::keyLists(*rec).first().first(), QStringLiteral("LAeq"));
    QCOMPARE(table.valueTexts().first(), shown);
}

void TstLevelTexts::historyBandTable()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    auto rec = octRecord(written);
    QVERIFY(rec);
    auto cfg = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq"}, QLXChartType::bar);
    // The table shows the bands of one row, looked up by its time in milliseconds. Taking kLast
    // selects the row with `written` instead of the one with 30.0.
    QLXOctHistoryTableView table(QLXAppType::oct1, cfg, rec, rec->rowOf(QLXHistoryData::parseTime(kLast)->toMSecsSinceEpoch()));
    const QList<QStringList> rows = table.rowTexts();
    // The record has two bands but the table has three rows: the band rows start at index 1, after
    // a leading row that is not compared here.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1], (QStringList{QLXOctHistoryTableView::bandLabel(31.5), shown + " dB"}));
    QCOMPARE(rows[2], (QStringList{QLXOctHistoryTableView::bandLabel(63), shown + " dB"}));
}

void TstLevelTexts::reportNoiseDataTable()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    // The text is read back from the finished PDF with the Poppler tools. Without them the test is
    // skipped, since a failure would say nothing about the report.
    if (!havePoppler())
        QSKIP("poppler-utils not installed");
    QLXReportData::to()->initConfig();
    auto rec = slmRecord(written);
    QVERIFY(rec);
    rec->historyCfg->list.clear(); // the cover alone
    QLXHistoryReportExport exporter(rec, rec->historyCfg, QLXAppType::slm);
    const QString path = env->dataFile(QStringLiteral("report.pdf"));
    // createPdf() is a coroutine. waitFor() keeps the event loop running until it has finished, so
    // the file can be read on the next line.
    QCoro::waitFor(exporter.createPdf(path));
    QVERIFY(readTestFile(path).startsWith("%PDF"));
    const QString text = pdfText(path, 1);
    // LAeq is looked for first to tell a missing table from a wrongly rounded level. On failure
    // both checks print the page's whole text.
    QVERIFY2(text.contains(QStringLiteral("LAeq")), qPrintable(text));
    QVERIFY2(text.contains(shown + QStringLiteral(" dB")), qPrintable(text));
}

void TstLevelTexts::reportBandTable()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QLXReportData::to()->initConfig();
    auto rec = octRecord(written);
    QVERIFY(rec);
    auto cfg = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq"}, QLXChartType::bar);
    auto page = std::make_shared<QLXOctPdfTablePage>(rec, cfg, 1, 19);
    PdfMetrics metrics;
    // The page is laid out for the content area of a real report page before its rows are read.
    page->layout(metrics.ctx(), QLXPdfReportStyle::contentWidth(), QLXPdfReportStyle::contentHeight());
    const QList<QStringList> rows = tableRows(page);
    QCOMPARE(rows.size(), 3);
    // The report keeps the level alone in column 1, without the "dB" that the on-screen band table
    // adds. value(1) gives an empty string for a row that is too short, so that case fails the
    // comparison instead of reading past the end.
    QCOMPARE(rows[1].value(1), shown);
    QCOMPARE(rows[2].value(1), shown);
}

void TstLevelTexts::chartCsv()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    auto rec = slmRecord(written);
    QVERIFY(rec);
    auto chart = qlxcharts::chartAt<QLXSLMChartCfg>(rec->historyCfg->list, 0);
    QVERIFY(chart);
    // The key list is set before the container is built from the config. A single key leaves the
    // CSV with one value column beside the time.
    chart->listContent = {QStringLiteral("LAF")};
    QWidget *container = show(QLXHistoryChartContainerBase::create(QLXAppType::slm, rec, rec->historyCfg));
    QVERIFY(container);
    QCoreApplication::processEvents();
    auto *view = container->findChild<QLXHistoryChartView *>();
    QVERIFY(view);
    const QString out = env->dataFile(QStringLiteral("out.csv"));
    view->_onSaveCsv(out);
    // The file may appear after the save call has returned, so the test waits up to five seconds
    // for it.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000));
    // The whole file is compared, so column order, line ends and the lack of a final line break
    // count as well. For 46.55 the last line ends in ",46.6", and the row before must keep its
    // decimal as 30.0.
    QCOMPARE(QString::fromUtf8(readTestFile(out)),
             QStringLiteral("Time,LAF\n%1,30.0\n%2,%3").arg(kBefore, kLast, shown));
}

QTEST_MAIN(TstLevelTexts)
#include "tst_level_texts.moc"
