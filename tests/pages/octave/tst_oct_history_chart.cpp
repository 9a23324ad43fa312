// The octave record chart: band spectra at the window end with the band table
// beside them, the level-time kind over the window, CSV files, settings and
// delete.
#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_oct_history_table_view.h"
#include "pages/common/qlx_thinned_graph.h"
#include "pages/octave/qlx_oct_history_chart_view.h"
#include "platform/registry.h"
#include "support/chart_window_fixture.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Each test writes a generated record to a file, loads it, puts a chart view for it in the
// fixture's window and compares series, plots, table or CSV with values worked out again from the
// same RecordSpec. The spec thus serves as both input and expected result, and load() and band()
// must be given the same one. Most tests then move the record's window and call settle() before
// they read the view, since the view follows the record after the change. Window and environment
// come from the fixture and are opened and closed around every test function and data row.
class TstOctHistoryChart : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openWindow(QSize(1200, 700), true, QMargins(), false); }
    void cleanup() { closeWindow(); }

    void bandSeriesFollowTheWindowEnd();
    void bandsOfARowWhoseTimeCameBeforeAreItsOwn();
    void tableAreaWidth_data();
    void tableAreaWidth();
    void bandCsvAndPictureCopy();
    void levelTimeKind();
    void longWindowDrawsInAStepOfItsOwn();
    void manyCurvesDrawWhatEachDrawsAlone();
    void settingsAndDelete();

private:
    // Writes the record that the spec describes and reads it back through the loader. A failed
    // write or load gives a null pointer, which callers check with QVERIFY, because that macro
    // returns without a value and cannot stand in this function. The file name holds the seed
    // alone, so two specs with one seed in the same data folder share one path.
    std::shared_ptr<QLXOctHistoryData> load(const RecordSpec &spec)
    {
        const QString path = env->dataDir() + QStringLiteral("/oct_%1.tsv").arg(spec.seed);
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = std::make_shared<QLXOctHistoryData>(QStringLiteral("r"), spec.sn, path, spec.app);
        return r->loadFile(path) ? r : nullptr;
    }
    // 60,000 rows with a pause of 90 s after row 30,000.
    std::shared_ptr<QLXOctHistoryData> longRecord()
    {
        // The pause comes on top of the usual one-second step, so the record spans 60,000 + 90 =
        // 60,090 seconds. Counted from zero, row 29999 lies at second 29999 and row 30000 at
        // second 30090; the seconds 30000 to 30089 have no row.
        RecordSpec spec;
        spec.app = QLXAppType::oct1;
        spec.rows = 60000;
        spec.pauses = {{30000, 90}};
        return load(spec);
    }
    // Shows a view of chart entry 0. The window is its parent, so callers keep a plain pointer and
    // do not delete it. Events are processed before returning, which lets tests read frame and
    // series straight away; a test that looks at the state before the first drawing has to build
    // its view itself.
    QLXOctHistoryChartView *view(std::shared_ptr<QLXOctHistoryData> rec,
                                 std::shared_ptr<QLXOctHistoryCfg> cfg, int height = 438)
    {
        auto *v = new QLXOctHistoryChartView(std::move(rec), std::move(cfg), 0, kw->window.get());
        v->setFixedHeight(height);
        kw->window->layout()->addWidget(v);
        v->show();
        QApplication::processEvents();
        return v;
    }
    // Turns the entry that a new configuration already holds into a band chart, so the list still
    // has one entry afterwards.
    static std::shared_ptr<QLXOctHistoryCfg> bandCfg(QStringList keys)
    {
        auto cfg = std::make_shared<QLXOctHistoryCfg>();
        auto c = cfg->getChartCfg(0);
        c->chartType = QLXChartType::bar;
        c->listContent = std::move(keys);
        return cfg;
    }
    // Finds the column by its header text, the key and the band label joined by a hyphen. A key or
    // band missing from the spec's header gives column -1, and that is not caught here, so ask
    // only for columns the spec has.
    static double band(const RecordSpec &spec, int row, const QString &key, double hz)
    {
        const int col =
            int(RecordGenerator::header(spec).indexOf(key + '-' + RecordGenerator::bandLabel(hz)));
        return RecordGenerator::cellValue(spec, row, col);
    }
};

void TstOctHistoryChart::bandSeriesFollowTheWindowEnd()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct1;
    spec.rows = 6;
    spec.pauses = {{4, 3}}; // rows 3 and 4 are four seconds apart
    auto rec = load(spec);
    QVERIFY(rec);
    // A key without band columns keeps its colour slot.
    auto *v = view(rec, bandCfg({QStringLiteral("LZeq"), QStringLiteral("LAeq")}));
    QVERIFY(v->frame());
    QCOMPARE(v->series().size(), qsizetype(1));
    const QLXHistSeries &s = v->series().front();
    QCOMPARE(s.name, QStringLiteral("LAeq"));
    // The colour goes by the position in the configured list, not by the position among the drawn
    // series: LAeq is the only series but the second key, so it has the second colour.
    QCOMPARE(s.color.rgba(), 0xFF61DDAAu);
    const auto bands = RecordGenerator::bandFrequencies(QLXAppType::oct1);
    QCOMPARE(s.keys.size(), bands.size());
    for (int i = 0; i < bands.size(); ++i) {
        QCOMPARE(s.keys[i], bands[i]);
        // Rows count from zero, so row 5 is the last of the six. The window has not been moved yet
        // and ends with the record.
        QCOMPARE(s.values[i], band(spec, 5, QStringLiteral("LAeq"), bands[i]));
    }
    QCustomPlot *plot = v->chart();
    QCOMPARE(plot->plottableCount(), 1);
    QVERIFY(qobject_cast<QCPBars *>(plot->plottable(0)));
    QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
    QCOMPARE(plot->xAxis->range(), QCPRange(20, 20000));
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 120));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("Hz"));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("dB"));
    QVERIFY(v->findChild<QLXOctHistoryTableView *>());

    // Into the pause: no row at that second, no bars, the table shows its marks.
    const auto t3 = QLXHistoryData::parseTime(RecordGenerator::rowTimeText(spec, 3));
    // With row 3 at second T, row 4 comes at T + 4, as one second of normal step and three of
    // pause. T + 2 therefore lies between them and matches neither.
    setWindowStop(*rec, t3->addSecs(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    settle();
    QVERIFY(v->series().empty());
    QCOMPARE(v->chart()->plottableCount(), 0);
    QCOMPARE(v->chart()->xAxis->range(), QCPRange(20, 20000));
    // The table is fetched again through tableScroll() after each window change, because a rebuild
    // puts a new scroll area in place and an older pointer must not be used.
    const auto rows = qobject_cast<QLXOctHistoryTableView *>(v->tableScroll()->widget())->rowTexts();
    QCOMPARE(rows.at(1).at(2), QStringLiteral("-"));

    // Back onto a value row: the bars of that second.
    setWindowStop(*rec, RecordGenerator::rowTimeText(spec, 2));
    settle();
    QCOMPARE(v->series().size(), qsizetype(1));
    QCOMPARE(v->series().front().values[0], band(spec, 2, QStringLiteral("LAeq"), bands[0]));

    // Moving the start alone leaves the band chart as it was.
    const int builds = v->builds();
    setWindowStart(*rec, RecordGenerator::rowTimeText(spec, 1));
    settle();
    // The count is compared after settle(), so that a delayed rebuild would have had time to show
    // up.
    QCOMPARE(v->builds(), builds);
}

void TstOctHistoryChart::bandsOfARowWhoseTimeCameBeforeAreItsOwn()
{
    // The meter's clock goes back five seconds after row 7: rows 8 to 11
    // carry the times of rows 3 to 6.
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 12;
    // A negative pause moves the clock back: row 7 is at second 7, so row 8 is at 7 + 1 - 5 = 3
    // and row 11 at 6.
    spec.pauses = {{8, -5}};
    auto rec = load(spec);
    QVERIFY(rec);
    QCOMPARE(RecordGenerator::rowTimeText(spec, 8), RecordGenerator::rowTimeText(spec, 3));
    auto *v = view(rec, bandCfg({QStringLiteral("LAeq")}), 468);
    const auto bands = RecordGenerator::bandFrequencies(QLXAppType::oct3);
    const QString laeq = QStringLiteral("LAeq");
    // Rows 3 and 8 share a time, so their levels must differ; with equal levels the loop below
    // could not tell which of the two rows was drawn.
    QVERIFY(band(spec, 8, laeq, bands[0]) != band(spec, 3, laeq, bands[0]));
    for (int row : {3, 8, 11}) {
        // The window is set by row number because the time text would be ambiguous here. Row 3 is
        // the first to carry its time, row 8 the second with that same time, and row 11 the last
        // of the record.
        rec->setWindowRows(0, row);
        settle();
        QCOMPARE(v->series().size(), qsizetype(1));
        const QLXHistSeries &s = v->series().front();
        QCOMPARE(s.values.size(), bands.size());
        for (int i = 0; i < bands.size(); ++i)
            QCOMPARE(s.values[i], band(spec, row, laeq, bands[i]));
        const auto rows = qobject_cast<QLXOctHistoryTableView *>(v->tableScroll()->widget())->rowTexts();
        QCOMPARE(rows.at(1).at(1), QLXFunctions::formatFixed1(band(spec, row, laeq, bands[0])) + " dB");
    }
}

void TstOctHistoryChart::tableAreaWidth_data()
{
    // The expected widths hang together. Content grows by 100 pixels for the fourth key, from 480
    // to 580. The area is the content plus 5, up to 500: three keys give 485, while four would
    // need 585 and stay at 500. The viewport is 5 less than the area, so 480 pixels hold three
    // keys exactly and 495 are too few for four.
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("three keys fit") << 3 << 480 << 485 << false;
    QTest::newRow("four keys scroll") << 4 << 580 << 500 << true;
}

void TstOctHistoryChart::tableAreaWidth()
{
    QFETCH(int, keys);
    QFETCH(int, content);
    QFETCH(int, area);
    QFETCH(bool, scrolls);
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 3;
    auto rec = load(spec);
    QVERIFY(rec);
    QStringList list = {QStringLiteral("LAeq"), QStringLiteral("LAFMax"), QStringLiteral("LAFMin"),
                        QStringLiteral("LZeq")};
    auto *v = view(rec, bandCfg(list.mid(0, keys)), 468);
    QCOMPARE(QLXOctHistoryChartView::tableContentWidth(keys), content);
    auto *tableArea = v->findChild<QWidget *>(QStringLiteral("octTableArea"));
    QVERIFY(tableArea);
    QCOMPARE(tableArea->width(), area);
    QScrollArea *scroll = v->tableScroll();
    QCOMPARE(scroll->widget()->width(), content);
    QCOMPARE(scroll->viewport()->width(), area - 5);
    QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, scrolls);
    // The gap, then the table area at the right end of the row.
    QCOMPARE(v->chart()->geometry().right() + 1 + QLXOctHistoryChartView::kTableGap, tableArea->x());
    // Only the four-key row has a position to keep. Its scroll range is 580 - 495 = 85 pixels, so
    // the value 60 set below is within reach and is not cut down to the maximum.
    if (!scrolls)
        return;
    // The sideways position outlives a rebuild for a new window end.
    scroll->horizontalScrollBar()->setValue(60);
    setWindowStop(*rec, RecordGenerator::rowTimeText(spec, 1));
    settle();
    QVERIFY(v->tableScroll() != scroll);
    // Polled rather than compared once, since the new scroll bar may get its range, and with it
    // the position, only after the layout has run.
    QTRY_COMPARE(v->tableScroll()->horizontalScrollBar()->value(), 60);
}

void TstOctHistoryChart::bandCsvAndPictureCopy()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct1;
    spec.rows = 4;
    auto rec = load(spec);
    QVERIFY(rec);
    auto *v = view(rec, bandCfg({QStringLiteral("LAeq"), QStringLiteral("LAFMax")}));
    const QString path = env->docsDir() + QStringLiteral("/bands.csv");
    v->_onSaveCsv(path);
    const QStringList lines = waitForFile(path).split('\n');
    const auto bands = RecordGenerator::bandFrequencies(QLXAppType::oct1);
    // One header line and one line per band. The exact count also means that no empty line is left
    // at the end of the text.
    QCOMPARE(lines.size(), bands.size() + 1);
    QCOMPARE(lines[0], QStringLiteral("Frequency(Hz),LAeq,LAFMax"));
    const int k1000 = int(bands.indexOf(1000));
    QCOMPARE(lines[k1000 + 1],
             QStringLiteral("1000.0,%1,%2")
                 .arg(QLXFunctions::formatFixed1(band(spec, 3, QStringLiteral("LAeq"), 1000)),
                      QLXFunctions::formatFixed1(band(spec, 3, QStringLiteral("LAFMax"), 1000))));
    QVERIFY(lines[1].startsWith(QStringLiteral("31.5,")));

    // The title of a band chart is the record's app; the picture shows the bars alone.
    QCOMPARE(v->frame()->defaultFileName(QStringLiteral("png")),
             rec->shortName() + QStringLiteral("-1/1 倍频程.png"));
    // The bars of a band stand side by side.
    auto *bars = qobject_cast<QCPBars *>(v->chart()->plottable(0));
    QVERIFY(bars && bars->barsGroup());
    // Both bar plottables must be in one group; without a shared group QCustomPlot would draw the
    // two keys' bars over each other at the same frequency.
    QCOMPARE(bars->barsGroup()->size(), 2);
    // The caller owns the copy, hence the unique_ptr.
    std::unique_ptr<QCustomPlot> copy(v->buildChartCopy());
    QVERIFY(copy);
    QCOMPARE(copy->plottableCount(), 2);
    // A plot without child widgets shows that the band table did not come along into the picture.
    QVERIFY(copy->findChildren<QWidget *>().isEmpty());

    // Without series nothing is written.
    setWindowStop(*rec, QStringLiteral("2000-01-01 00:00:00"));
    settle();
    const QString none = env->docsDir() + QStringLiteral("/none.csv");
    v->_onSaveCsv(none);
    // There is no file to wait for when nothing should be written, so a short fixed wait gives a
    // late write the chance to appear before the check.
    QTest::qWait(50);
    QVERIFY(!QFile::exists(none));
}

void TstOctHistoryChart::levelTimeKind()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 8;
    spec.pauses = {{5, 1}}; // one missing second before row 5: a NaN point
    auto rec = load(spec);
    QVERIFY(rec);
    auto cfg = std::make_shared<QLXOctHistoryCfg>();
    // The chart type is left as a new configuration sets it, which gives the level-time kind. LXX
    // has no curve in the record: it yields no series but uses up the second colour, so LAS is
    // series 1 with the third colour.
    cfg->getChartCfg(0)->listContent = {QStringLiteral("LAF"), QStringLiteral("LXX"), QStringLiteral("LAS")};
    auto *v = view(rec, cfg, 318);
    QCOMPARE(v->frame()->defaultFileName(QStringLiteral("csv")),
             rec->shortName() + QStringLiteral("-实时声压级.csv"));
    QVERIFY(!v->findChild<QLXOctHistoryTableView *>());
    QCOMPARE(v->series().size(), qsizetype(2));
    QCOMPARE(v->series()[1].name, QStringLiteral("LAS"));
    QCOMPARE(v->series()[1].color.rgba(), 0xFF65789Bu);
    QCOMPARE(v->series()[0].values.size(), 9); // eight rows and the paused second
    // Rows 0 to 4 fill the seconds 0 to 4, second 5 is missing, and row 5 follows at second 6.
    // Index 5 of the values is thus the gap, and NaN there breaks the line instead of joining its
    // two sides.
    QVERIFY(std::isnan(v->series()[0].values[5]));
    const auto start = QLXHistoryData::parseTime(rec->startTime);
    QCOMPARE(v->chart()->xAxis->range().lower, double(start->toSecsSinceEpoch()));

    // A window from the second to the fifth second.
    setWindowStart(*rec, start->addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    settle();
    setWindowStop(*rec, start->addSecs(4).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    settle();
    // Both ends belong to the window: the seconds 1, 2, 3 and 4 after the start give four values,
    // the first of them from row 1. Keys are seconds since the epoch.
    QCOMPARE(v->series()[0].values.size(), 4);
    const int col = RecordGenerator::firstCurveColumn(spec);
    QCOMPARE(v->series()[0].values[0], RecordGenerator::cellValue(spec, 1, col));
    QCOMPARE(v->series()[0].keys[0], double(start->toSecsSinceEpoch() + 1));
    // A few seconds across a wide plot: whole-second ticks, no label twice.
    QTRY_VERIFY(v->chart()->isVisible() && v->chart()->width() > 600);
    // Tick labels are worked out during a replot, so one is forced before they are read. Empty
    // labels are then dropped, and a set smaller than the list would mean that two ticks show the
    // same text.
    v->chart()->replot();
    QStringList labels = v->chart()->xAxis->tickVectorLabels().toList();
    labels.removeAll(QString());
    QVERIFY(labels.size() >= 2);
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

    // The CSV leaves the NaN second out.
    setWindowStart(*rec, rec->startTime);
    settle();
    setWindowStop(*rec, rec->stopTime);
    settle();
    const QString path = env->docsDir() + QStringLiteral("/line.csv");
    v->_onSaveCsv(path);
    const QStringList lines = waitForFile(path).split('\n');
    QCOMPARE(lines.size(), 1 + 8);
    QCOMPARE(lines[0], QStringLiteral("Time,LAF,LAS"));
    QVERIFY(lines[1].startsWith(rec->startTime + QStringLiteral(",")));
    QVERIFY(lines[6].startsWith(start->addSecs(6).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TstOctHistoryChart::longWindowDrawsInAStepOfItsOwn()
{
    // A window of many rows, with a pause in it: each curve as one curve
    // alone gives it.
    auto rec = longRecord();
    QVERIFY(rec);
    auto cfg = std::make_shared<QLXOctHistoryCfg>();
    const QStringList keys{QStringLiteral("LAF"), QStringLiteral("LXX"), QStringLiteral("LAS"),
                           QStringLiteral("LCF")};
    cfg->getChartCfg(0)->listContent = keys;
    cfg->addChart(QLXChartType::bar)->listContent = {QStringLiteral("LAeq")};

    // Both views are built by hand instead of through view(), which processes events: the check
    // right after show() must come before the event loop has had a turn. They share one record and
    // one configuration, as entries 0 and 1.
    auto *line = new QLXOctHistoryChartView(rec, cfg, 0, kw->window.get());
    auto *bars = new QLXOctHistoryChartView(rec, cfg, 1, kw->window.get());
    for (auto *v : {line, bars}) {
        v->setFixedHeight(318);
        kw->window->layout()->addWidget(v);
        v->show();
        // Nothing drawn with the page.
        QVERIFY(!v->chart());
    }
    QTRY_VERIFY(line->chart() && bars->chart());
    // One build each, so showing and laying out the page must not cause a second drawing of the
    // long record.
    QCOMPARE(line->builds(), 1);
    QCOMPARE(bars->builds(), 1);

    const qlxhistchart::RowWindow window = qlxhistchart::rowWindow(*rec);
    // The row numbers of a window count seconds, with the paused ones included, not the rows of
    // the file.
    QCOMPARE(*window.stopRow - *window.startRow + 1, qint64(60000 + 90));
    const auto &curves = rec->curveList.timeCurves;
    const QLXHistSeriesList &series = line->series();
    QCOMPARE(series.size(), qsizetype(3));
    // Here i walks the configured keys and k the drawn series, so they drift apart at LXX: LAS is
    // i = 2 with k = 1, and LCF is i = 3 with k = 2. Names and colours are looked up by i, points
    // by k.
    for (int i = 0, k = 0; i < keys.size(); ++i) {
        const auto curve = std::find_if(curves.begin(), curves.end(),
                                        [&](const QLXSlmHistCurveData &c) { return c.name == keys[i]; });
        if (curve == curves.end())
            continue; // its colour slot stays empty
        const auto alone = qlxhistchart::calData(window, curve->values);
        const auto drawn = qlxhistchart::points(series[k]);
        QCOMPARE(series[k].name, keys[i]);
        QCOMPARE(series[k].color, qlxchart::seriesColor(i));
        QCOMPARE(drawn.keys, alone.keys);
        // NaN is unequal even to itself, so a plain comparison would fail at the pause. The test a
        // != a holds for NaN alone, and two NaN values count as a match.
        QVERIFY(std::equal(drawn.values.begin(), drawn.values.end(), alone.values.begin(), alone.values.end(),
                           [](double a, double b) { return a == b || (a != a && b != b); }));
        ++k;
    }
    // Ninety points for the empty seconds would give 60,090; the pause is cut down to its first
    // and last second, which is enough to break the line.
    QCOMPARE(qlxhistchart::points(series[0]).values.size(), qsizetype(60000 + 2)); // the pause by its two ends

    // A copy of a view never drawn (the report's) draws the same lines.
    std::unique_ptr<QCustomPlot> copy(QLXOctHistoryChartView(rec, cfg, 0).buildChartCopy());
    // The view was a temporary without a parent and is already destroyed at this point, so the
    // copy must not lean on anything the view owned.
    QVERIFY(copy);
    QCOMPARE(copy->plottableCount(), 3);
    QCOMPARE(copy->plottable(2)->interface1D()->dataCount(), int(qlxhistchart::points(series[2]).values.size()));
}

void TstOctHistoryChart::manyCurvesDrawWhatEachDrawsAlone()
{
    // Every level curve of a long record in one chart, over the whole window
    // and over one that starts inside a pause: each draws, and reports to
    // the trackball, the very points of its own rows, as a copy of them
    // drawn alone does, and no curve's rows are copied for it.
    auto rec = longRecord();
    QVERIFY(rec);
    QStringList keys;
    for (const QLXSlmHistCurveData &c : rec->curveList.timeCurves)
        keys << c.name;
    // Guards the loops below, which would pass without checking much if the record had few curves
    // or none.
    QVERIFY(keys.size() >= 10);
    const qlxhistchart::RowWindow whole = qlxhistchart::rowWindow(*rec);
    qlxhistchart::RowWindow inPause = whole;
    // Row and time of the start must move together, one row being 1000 ms. The row is assigned
    // while the time is added to, which fits because the whole window starts at row 0. Slot 30010
    // is the eleventh second of the pause, so the window opens with 80 empty seconds.
    inPause.startRow = 30010;
    *inPause.startMs += 30010 * 1000;
    for (const qlxhistchart::RowWindow &window : {whole, inPause}) {
        const QLXHistSeriesList series = qlxhistchart::levelTimeSeries(keys, rec, window);
        QCOMPARE(series.size(), keys.size());
        std::unique_ptr<QCustomPlot> plot(qlxhistchart::levelTimeChart(series, window));
        plot->resize(900, 300);
        // Thinning works with the axis's conversion between pixels and seconds, so its result
        // depends on the plot's width. Size and axis must be settled before the expected points
        // are computed with the same conversion.
        plot->replot();
        QCPAxis *axis = plot->xAxis;
        for (int k = 0; k < keys.size(); ++k) {
            QVERIFY(series[k].keys.isEmpty());
            // The keys were gathered from this list in order and none was dropped, so series,
            // plottable and curve share the index k.
            const auto &curve = rec->curveList.timeCurves[size_t(k)];
            const qlxhistchart::WindowPoints alone = qlxhistchart::calData(window, curve.values);
            auto *g = qobject_cast<QLXThinnedGraph *>(plot->plottable(k));
            QVERIFY(g);
            const QVector<QCPGraphData> want = QLXThinnedGraph::thinned(
                alone.keys, alone.values, [axis](double x) { return axis->coordToPixel(x); },
                [axis](double px) { return axis->pixelToCoord(px); });
            QCOMPARE(g->data()->size(), int(want.size()));
            // Mismatches are counted and checked once per curve, which keeps the test macros out
            // of the loop over the points.
            int wrong = 0;
            auto same = [](double a, double b) { return a == b || (a != a && b != b); };
            for (int j = 0; j < want.size(); ++j) {
                const QCPGraphData &p = *(g->data()->constBegin() + j);
                wrong += !(p.key == want[j].key && same(p.value, want[j].value));
            }
            QCOMPARE(wrong, 0);
            // The graph keeps two views of its data: data() holds the thinned points that are
            // drawn, while dataCount() and the lookups below answer for all points of the window.
            QCOMPARE(g->dataCount(), int(alone.keys.size()));
            for (int j : {0, 9, 10, 11, 12, 30000 - 30010 + 1, g->dataCount() - 1}) {
                if (j < 0 || j >= g->dataCount())
                    continue;
                QCOMPARE(g->dataMainKey(j), alone.keys[j]);
                QVERIFY(same(g->dataMainValue(j), alone.values[j]));
                // Searching for a key that exists, without widening the range to a neighbour, must
                // lead back to that key's own index.
                QCOMPARE(g->findBegin(alone.keys[j], false), j);
            }
        }
        // One curve alone draws as it does among the others.
        const int k = int(keys.size()) / 2;
        const QLXHistSeriesList one = qlxhistchart::levelTimeSeries({keys[k]}, rec, window);
        std::unique_ptr<QCustomPlot> single(qlxhistchart::levelTimeChart(one, window));
        single->resize(900, 300);
        single->replot();
        auto *g = qobject_cast<QLXThinnedGraph *>(plot->plottable(k));
        auto *s = qobject_cast<QLXThinnedGraph *>(single->plottable(0));
        QVERIFY(g && s);
        QCOMPARE(s->data()->size(), g->data()->size());
        for (int j = 0; j < s->data()->size(); ++j)
            QCOMPARE((s->data()->constBegin() + j)->key, (g->data()->constBegin() + j)->key);
    }
}

void TstOctHistoryChart::settingsAndDelete()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct1;
    spec.rows = 3;
    auto rec = load(spec);
    QVERIFY(rec);
    auto cfg = bandCfg({QStringLiteral("LAeq")});
    // A second entry, left at the default kind, stands behind the band chart so that something is
    // there to move up after the first delete.
    cfg->add();
    auto *v = view(rec, cfg);
    clickOn(v->frame()->settingButton());
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(900, 420));
    auto *chooser = qobject_cast<QLXChartSetting *>(win->body());
    QVERIFY(chooser);
    QCOMPARE(chooser->height(), 372);
    // The selection is changed directly in the chooser. The configuration takes it over on
    // confirming, at once, while the rebuild and the closing of the panel are waited for.
    chooser->selectedKeys.append(QStringLiteral("LAFMax"));
    const int builds = v->builds();
    clickOn(chooser->confirmButton());
    QCOMPARE(cfg->getChartCfg(0)->listContent,
             QStringList({QStringLiteral("LAeq"), QStringLiteral("LAFMax")}));
    QTRY_COMPARE(v->builds(), builds + 1);
    QCOMPARE(v->series().size(), qsizetype(2));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));

    // Delete acts at once; the view then stands for the entry that moved up.
    QTRY_VERIFY(v->frame()->deleteButton()->isVisible());
    clickOn(v->frame()->deleteButton());
    QTRY_COMPARE(cfg->list.size(), qsizetype(1));
    // The view now shows the added entry, which is of the level-time kind and has no table, so a
    // null tableScroll() tells the new state from the old one. The frame and its button are
    // fetched anew for the second click.
    QTRY_VERIFY(v->frame() && !v->tableScroll() && v->frame()->deleteButton()->isVisible());
    clickOn(v->frame()->deleteButton());
    QTRY_COMPARE(cfg->list.size(), qsizetype(0));
    // With the list empty the view has no entry to stand for. It still exists, but without a
    // frame.
    QTRY_VERIFY(!v->frame());
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so the moc output has to be included below it for the slots to be found and run.
QTEST_MAIN(TstOctHistoryChart)
#include "tst_oct_history_chart.moc"
