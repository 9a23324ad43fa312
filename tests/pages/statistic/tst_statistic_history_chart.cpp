// The statistics record chart: the distribution at the window end, its title
// by the record's kind and its CSV, the level-time kind over the window, and
// the two settings dialogs.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/qlx_item_selected.h"
#include "pages/statistic/historyPage/qlx_statistic_history_chart_view.h"
#include "pages/statistic/qlx_statistics_chart_setting.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"
#include "platform/registry.h"
#include "support/chart_window_fixture.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVBoxLayout>

// Writes a generated statistics record to disk, loads it, and shows a chart view of it in a test
// window, then compares curves, axes, file names and CSV text with the values the generator
// computes for the same spec. A test fills a RecordSpec, passes it to load(), builds a
// configuration with cfgOf() and joins the two in view(). After that it moves the record's time
// window or clicks a dialog and lets pending work run before it reads the view again. The window
// opened before a test is shared through the fixture, so load() and view() depend on init() having
// run.
class TstStatisticHistoryChart : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openWindow(QSize(1100, 700), true, QMargins(), false); }
    void cleanup() { closeWindow(); }

    void distributionAtTheWindowEnd();
    void distributionOfARowWhoseTimeCameBeforeIsItsOwn();
    void titles_data();
    void titles();
    void levelTimeKind();
    void settingsDialogs_data();
    void settingsDialogs();
    void deleteAndMissingEntry();

private:
    // Returns null when the file can't be written or read back, so callers check the result before
    // using it. The name comes from the seed: two specs with the same seed in one data directory
    // would write the same file.
    std::shared_ptr<QLXStatisticsHistoryData> load(const RecordSpec &spec)
    {
        const QString path = env->dataDir() + QStringLiteral("/stat_%1.tsv").arg(spec.seed);
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = std::make_shared<QLXStatisticsHistoryData>(QStringLiteral("r"), spec.sn, path, spec.app);
        return r->loadFile(path) ? r : nullptr;
    }
    // Twelve distribution values keep the CSV and the curves short enough to compare one by one.
    // Tests change the returned spec before load(), because the file is written from it there.
    static RecordSpec statSpec(int rows = 5)
    {
        RecordSpec spec;
        spec.app = QLXAppType::statistic;
        spec.rows = rows;
        spec.lnValues = 12;
        return spec;
    }
    // A new configuration already has an entry at position 0. It is edited in place through the
    // shared pointer, so the returned configuration carries the change and view() can show that
    // same position.
    static std::shared_ptr<QLXStatisticsHistoryCfg> cfgOf(QLXChartType type, QStringList keys)
    {
        auto cfg = std::make_shared<QLXStatisticsHistoryCfg>();
        auto c = cfg->getChartCfg(0);
        c->chartType = type;
        c->listContent = std::move(keys);
        return cfg;
    }
    // The window is the parent and owns the view, so tests keep a plain pointer that is valid as
    // long as the window. Events are processed once so that the first build is done before a test
    // reads series().
    QLXStatisticHistoryChartView *view(std::shared_ptr<QLXStatisticsHistoryData> rec,
                                       std::shared_ptr<QLXStatisticsHistoryCfg> cfg)
    {
        auto *v = new QLXStatisticHistoryChartView(std::move(rec), std::move(cfg), 0, kw->window.get());
        v->setFixedHeight(318);
        kw->window->layout()->addWidget(v);
        v->show();
        QApplication::processEvents();
        return v;
    }
};

void TstStatisticHistoryChart::distributionAtTheWindowEnd()
{
    RecordSpec spec = statSpec(6);
    // Row 4 comes three seconds later than it otherwise would. With rows one second apart, rows 0
    // to 3 lie at seconds 0 to 3, row 4 at second 7 and row 5 at second 8.
    spec.pauses = {{4, 3}};
    auto rec = load(spec);
    QVERIFY(rec);
    // "LAS" names no distribution of the record but keeps its colour slot.
    auto *v = view(rec, cfgOf(QLXChartType::stepArea, {QStringLiteral("LAS"), QStringLiteral("LAF")}));
    // Two keys are configured but one series comes out, and its colour is the second in the
    // palette, since LAF stands second in the list.
    QCOMPARE(v->series().size(), qsizetype(1));
    const QLXHistSeries &s = v->series().front();
    QCOMPARE(s.name, QStringLiteral("LAF"));
    QCOMPARE(s.color.rgba(), 0xFF61DDAAu);
    QCOMPARE(s.values.size(), spec.lnValues);
    // The window ends at row 5, the last of six, so the expected values are that row's. The x key
    // is the class index itself, from 0 to 11.
    for (int i = 0; i < spec.lnValues; ++i) {
        QCOMPARE(s.keys[i], double(i));
        QCOMPARE(s.values[i], RecordGenerator::distributionValue(spec, 5, QLXLnType::ln, i));
    }
    QCustomPlot *plot = v->chart();
    QCOMPARE(plot->graphCount(), 1);
    QVERIFY(plot->graph(0)->brush().style() != Qt::NoBrush);
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 160));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 100));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("dB"));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("%"));

    // The CSV: "dB", then one row per class counted from 0.
    const QString path = env->docsDir() + QStringLiteral("/ln.csv");
    v->_onSaveCsv(path);
    const QStringList lines = waitForFile(path).split('\n');
    // One header and twelve classes make 13 lines. split() keeps empty parts, so an extra line
    // break at the end of the text would be counted as a fourteenth.
    QCOMPARE(lines.size(), spec.lnValues + 1);
    QCOMPARE(lines[0], QStringLiteral("dB,LAF"));
    QCOMPARE(lines[1], QStringLiteral("0,") + QLXFunctions::formatFixed1(RecordGenerator::distributionValue(
                                                  spec, 5, QLXLnType::ln, 0)));

    // Moving only the start leaves it; an end inside the pause empties it.
    const int builds = v->builds();
    // The build counter is compared, not just the values: a needless rebuild would draw the same
    // curve and go unnoticed.
    setWindowStart(*rec, RecordGenerator::rowTimeText(spec, 1));
    settle();
    QCOMPARE(v->builds(), builds);
    // Second 4 lies between row 3 at second 3 and row 4 at second 7, so no row has the time at
    // which the window now ends.
    const auto t3 = QLXHistoryData::parseTime(RecordGenerator::rowTimeText(spec, 3));
    setWindowStop(*rec, t3->addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    settle();
    QVERIFY(v->series().empty());
    QCOMPARE(v->chart()->graphCount(), 0);
    const QString none = env->docsDir() + QStringLiteral("/none.csv");
    v->_onSaveCsv(none);
    // A file that should not appear can't be polled for, so a late write gets a short time to show
    // up before the check.
    QTest::qWait(50);
    QVERIFY(!QFile::exists(none));
    // Ending on a real row again brings the curve back, which shows that the empty state is not
    // final.
    setWindowStop(*rec, RecordGenerator::rowTimeText(spec, 2));
    settle();
    QCOMPARE(v->series().front().values[0], RecordGenerator::distributionValue(spec, 2, QLXLnType::ln, 0));
}

void TstStatisticHistoryChart::distributionOfARowWhoseTimeCameBeforeIsItsOwn()
{
    // The meter's clock goes back five seconds after row 7: rows 8 to 11
    // and their distributions carry the times of rows 3 to 6.
    RecordSpec spec = statSpec(12);
    // Row 8 would be at second 8 and lands on second 3, the time of row 3. A lookup by time alone
    // could then return the wrong row's distribution.
    spec.pauses = {{8, -5}};
    auto rec = load(spec);
    QVERIFY(rec);
    auto *v = view(rec, cfgOf(QLXChartType::stepArea, {QStringLiteral("LAF")}));
    // Guards the test itself: if the generator gave both rows the same first value, a mix-up
    // between them could pass unseen.
    QVERIFY(RecordGenerator::distributionValue(spec, 8, QLXLnType::ln, 0) !=
            RecordGenerator::distributionValue(spec, 3, QLXLnType::ln, 0));
    // Rows 3 and 8 share one time, and row 11 has the time of row 6, so rows before and after the
    // jump are both covered.
    for (int row : {3, 8, 11}) {
        // The window is set by row number because a time text could not tell row 3 from row 8.
        rec->setWindowRows(0, row);
        settle();
        QCOMPARE(v->series().size(), qsizetype(1));
        for (int i = 0; i < spec.lnValues; ++i)
            QCOMPARE(v->series().front().values[i],
                     RecordGenerator::distributionValue(spec, row, QLXLnType::ln, i));
    }
}

void TstStatisticHistoryChart::titles_data()
{
    // The enums travel as int, so they need no metatype registration for QFETCH; titles() casts
    // them back.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lnType");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("fileName");
    const int step = int(QLXChartType::stepArea), line = int(QLXChartType::line);
    const int ln = int(QLXLnType::ln), sl = int(QLXLnType::sl);
    QTest::newRow("ln") << step << ln << false << "-LN分布.png";
    QTest::newRow("sl") << step << sl << false << "-声压级分布.png";
    QTest::newRow("sl english") << step << sl << true << "-SPL Distribution.png";
    // The two level-time rows use different distribution kinds, and neither kind shows up in the
    // expected name.
    QTest::newRow("level-time") << line << sl << false << "-实时声压级.png";
    QTest::newRow("level-time english") << line << ln << true << "-SPL.png";
}

void TstStatisticHistoryChart::titles()
{
    QFETCH(int, type);
    QFETCH(int, lnType);
    QFETCH(bool, english);
    QFETCH(QString, fileName);
    // The configured language and the locale are both switched before the record and the view are
    // created, so the title is built in English from the start.
    if (english) {
        config->usrConfig->language.set(1);
        Registry::locale().set(QStringLiteral("en_US"));
    }
    RecordSpec spec = statSpec();
    // The kind has to be set before load(), which writes the record from the spec.
    spec.lnType = QLXLnType(lnType);
    auto rec = load(spec);
    QVERIFY(rec);
    auto *v = view(rec, cfgOf(QLXChartType(type), {QStringLiteral("LAF")}));
    QCOMPARE(v->frame()->defaultFileName(QStringLiteral("png")), rec->shortName() + fileName);
    // The caller owns the copy, hence the unique_ptr. It must hold the one curve of the chart, not
    // just its axes.
    std::unique_ptr<QCustomPlot> copy(v->buildChartCopy());
    QVERIFY(copy);
    QCOMPARE(copy->plottableCount(), 1);
}

void TstStatisticHistoryChart::levelTimeKind()
{
    RecordSpec spec = statSpec(6);
    auto rec = load(spec);
    QVERIFY(rec);
    auto *v = view(rec, cfgOf(QLXChartType::line, {QStringLiteral("LAF 5"), QStringLiteral("LAFSD")}));
    QCOMPARE(v->series().size(), qsizetype(2));
    // The untouched window spans the whole record, so six rows give six points.
    QCOMPARE(v->series()[0].values.size(), 6);
    // The column is looked up by its header name, so the expected value does not depend on the
    // order in which the generator writes columns.
    const int col = int(RecordGenerator::header(spec).indexOf(QStringLiteral("LAFSD")));
    QCOMPARE(v->series()[1].values[3], RecordGenerator::cellValue(spec, 3, col));
    QCOMPARE(v->chart()->xAxis->label(), QString());
    QCOMPARE(v->chart()->yAxis->label(), QStringLiteral("dB"));

    // A window of one second shows one point and follows a moved start.
    const int builds = v->builds();
    // Row 5 is the last row, so start and end now fall on the same second. Both ends belong to the
    // window, which leaves one point. Unlike the distribution, this kind is rebuilt when the start
    // moves.
    setWindowStart(*rec, RecordGenerator::rowTimeText(spec, 5));
    settle();
    QCOMPARE(v->builds(), builds + 1);
    QCOMPARE(v->series()[1].values.size(), 1);
    QCOMPARE(v->series()[1].values[0], RecordGenerator::cellValue(spec, 5, col));

    const QString path = env->docsDir() + QStringLiteral("/line.csv");
    v->_onSaveCsv(path);
    const QStringList lines = waitForFile(path).split('\n');
    // The header plus the single row in the window. Column names follow the configured order of
    // the keys.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Time,LAF 5,LAFSD"));
    QVERIFY(lines[1].startsWith(RecordGenerator::rowTimeText(spec, 5) + QStringLiteral(",")));
}

void TstStatisticHistoryChart::settingsDialogs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("windowHeight");
    QTest::newRow("level-time") << int(QLXChartType::line) << 620;
    QTest::newRow("distribution") << int(QLXChartType::stepArea) << 420;
}

void TstStatisticHistoryChart::settingsDialogs()
{
    QFETCH(int, type);
    QFETCH(int, windowHeight);
    RecordSpec spec = statSpec();
    auto rec = load(spec);
    QVERIFY(rec);
    // With no keys chosen the chart starts without series, so the one seen after the confirm must
    // come from the dialog. The test keeps its own shared pointer to read what the dialog stored.
    auto cfg = cfgOf(QLXChartType(type), {});
    auto *v = view(rec, cfg);
    QVERIFY(v->series().empty());
    clickOn(v->frame()->settingButton());
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(900, windowHeight));
    QLXStatisticsKeyChooser *chooser = nullptr;
    // The chart kind decides which chooser the dialog holds. Both are handled through their common
    // base afterwards, so the steps from toggling to confirming are the same for the two kinds.
    if (QLXChartType(type) == QLXChartType::stepArea) {
        auto *d = qobject_cast<QLXStatisticsChartSetting *>(win->body());
        QVERIFY(d);
        // Only the record's own distribution is offered.
        QCOMPARE(d->rows().size(), 1);
        QCOMPARE(d->rows()[0]->items(), QStringList{QStringLiteral("LAF")});
        chooser = d;
    } else {
        chooser = qobject_cast<QLXStatisticsRealDigitalSetting *>(win->body());
        QVERIFY(chooser);
    }
    chooser->rows()[0]->toggle(QStringLiteral("LAF"));
    clickOn(chooser->confirmButton());
    // The list is stored by the time the click returns, while the redraw and the closing of the
    // panel may take further event loop passes and are therefore polled.
    QCOMPARE(cfg->getChartCfg(0)->listContent, QStringList{QStringLiteral("LAF")});
    QTRY_COMPARE(v->series().size(), qsizetype(1));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
}

void TstStatisticHistoryChart::deleteAndMissingEntry()
{
    auto rec = load(statSpec());
    QVERIFY(rec);
    auto cfg = cfgOf(QLXChartType::line, {QStringLiteral("LAF")});
    auto *v = view(rec, cfg);
    // The click needs a button that is already on screen, so its visibility is awaited first.
    QTRY_VERIFY(v->frame()->deleteButton()->isVisible());
    clickOn(v->frame()->deleteButton());
    // Deleting removes the entry from the configuration the test still holds, leaving position 0
    // of the view pointing past the end of an empty list.
    QTRY_COMPARE(cfg->list.size(), qsizetype(0));
    // Its position holds no chart now: an empty area without frame.
    QTRY_VERIFY(!v->frame());
    QVERIFY(v->series().empty());
}

QTEST_MAIN(TstStatisticHistoryChart)
#include "tst_statistic_history_chart.moc"
