// The SLM history chart and the rules every record chart shares: the window
// mapping, series and colours, the time axis, the level-time CSV, settings
// and delete.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/slm/qlx_slm_history_data.h"
#include "pages/SLM/historyPage/qlx_slm_history_chart_view.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_info_view.h"
#include "pages/common/qlx_history_page.h"
#include "pages/qlx_item_selected.h"
#include "platform/background_writer.h"
#include "platform/registry.h"
#include "support/chart_window_fixture.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
// Shows SLM history charts in a test window and checks what they draw, write to CSV and store in
// their settings. Most tests build a record in memory with record(), one value per second from
// kStart; others write a generated file and parse it. show() puts a view over the record and its
// settings into the window, and the test then reads the view's series and plot. The settings
// object is shared between test and view, so a change made through the window can be read back
// from it. Redraws, deletions and CSV writes finish later, so settle() or a wait has to come
// before their results are read.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kStart = QStringLiteral("2024-03-01 10:00:00");

// The time text `sec` seconds after kStart: at(2) is "2024-03-01 10:00:02". Negative values give
// earlier times.
QString at(int sec)
{
    return QDateTime::fromString(kStart, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .addSecs(sec)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 ms(int sec)
{
    return QDateTime::fromString(at(sec), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toMSecsSinceEpoch();
}

// The plot's time axis counts in seconds since the epoch, so milliseconds are divided by 1000.
double key(int sec)
{
    return ms(sec) / 1000.0;
}

// A record of `n` seconds whose curves hold the given values.
std::shared_ptr<QLXSLMHistoryData> record(const QList<std::pair<QString, QList<double>>> &curves)
{
    auto d = std::make_shared<QLXSLMHistoryData>("rec01", "SN0001", "/tmp/rec01.txt", QLXAppType::slm);
    int n = 0;
    for (const auto &[name, values] : curves) {
        QLXSlmHistCurveData c(name);
        c.values = values;
        d->curves.push_back(c);
        // The longest curve sets the length of the record.
        n = std::max(n, int(values.size()));
    }
    d->startTime = kStart;
    // Both ends count: 5 values cover seconds 0 to 4. With no values the stop time falls back to
    // the start instead of lying a second before it.
    d->stopTime = at(std::max(0, n - 1));
    d->startMs = ms(0);
    d->stopMs = ms(std::max(0, n - 1));
    // Opens the window over the whole record, so that a chart shows everything until a test
    // narrows it.
    d->setWindow(d->startMs, d->stopMs);
    return d;
}

// Values one apart, so a value tells its second: ramp(5) is 40 to 44, and 43 belongs to second 3.
QList<double> ramp(int n, double from = 40)
{
    QList<double> v;
    for (int i = 0; i < n; ++i)
        v << from + i;
    return v;
}

QVector<double> toVec(const QList<double> &l)
{
    return QVector<double>(l.begin(), l.end());
}
} // namespace

// QObject has to stay the first base class, as moc requires.
class TstSlmHistoryChart : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and each data row, so every case
    // starts with its own window.
    void init() { openWindow(QSize(1000, 800), true, QMargins(10, 10, 10, 10), true); }
    void cleanup() { closeWindow(); }

    void windowMapping_data();
    void windowMapping();
    void seriesKeepColourSlots();
    void chartFollowsWindowAndParsedRecord();
    void longPauseIsDrawnByItsEndsAndTrackballStopsOnEachSecond();
    void levelTimeCsv_data();
    void levelTimeCsv();
    void settingsConfirmRedraws();
    void deleteAndMissingEntry();
    void pageWindowReachesTheChart();
    void failedCsvWriteIsShownAsAToast();

private:
    // `index` picks the entry of the settings that the view draws. The layout gives the view to
    // the window, which then owns it; callers must not delete the returned pointer.
    QLXSlmHistoryChartView *show(std::shared_ptr<QLXSLMHistoryData> d, std::shared_ptr<QLXSLMHistoryCfg> cfg,
                                 int index = 0)
    {
        auto *v = new QLXSlmHistoryChartView(std::move(d), std::move(cfg), index);
        v->setFixedHeight(300);
        kw->window->layout()->addWidget(v);
        settle();
        return v;
    }
    // Brings the window up to date: sizes first, then queued events. Deferred deletions are sent
    // by hand because processEvents() outside an event loop leaves them pending.
    void settle()
    {
        kw->window->layout()->activate();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static std::shared_ptr<QLXSLMHistoryCfg> chartOf(const QStringList &keys)
    {
        auto cfg = std::make_shared<QLXSLMHistoryCfg>();
        cfg->getChartCfg(0)->listContent = keys;
        return cfg;
    }
    // Saves the chart and returns the text of the file. A missing file and an empty one both give
    // an empty text; `written` tells them apart.
    QString csvOf(QLXSlmHistoryChartView *v, bool *written = nullptr)
    {
        const QString path = QDir(env->dataDir()).filePath(QStringLiteral("out.csv"));
        // A file left by an earlier save would otherwise pass for the result of this one.
        QFile::remove(path);
        v->_onSaveCsv(path);
        BackgroundWriter::instance().waitForAll(); // written off the window's thread
        QFile f(path);
        if (written)
            *written = f.exists();
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

void TstSlmHistoryChart::windowMapping_data()
{
    QTest::addColumn<int>("curveLength");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("e");
    QTest::addColumn<QList<double>>("values"); // expected, drawn from S on
    const QList<double> five = ramp(5);
    QTest::newRow("full window") << 5 << 0 << 4 << five;
    QTest::newRow("middle") << 5 << 1 << 3 << QList<double>{41, 42, 43};
    QTest::newRow("one second") << 5 << 2 << 2 << QList<double>{42};
    // The curve ends at second 4, so a window from 3 to 20 gives just the values of seconds 3 and
    // 4.
    QTest::newRow("end past the curve") << 5 << 3 << 20 << QList<double>{43, 44};
    QTest::newRow("start past the curve") << 5 << 7 << 9 << QList<double>{};
    QTest::newRow("end before start") << 5 << 3 << 1 << QList<double>{};
}

void TstSlmHistoryChart::windowMapping()
{
    QFETCH(int, curveLength);
    QFETCH(int, s);
    QFETCH(int, e);
    QFETCH(QList<double>, values);
    // The third member is the time of second `s`; the expected keys count on from there, one
    // second per value.
    const auto pts = qlxhistchart::calData({s, e, ms(s), {}}, ramp(curveLength));
    QCOMPARE(pts.values, toVec(values));
    QVector<double> keys;
    for (int j = 0; j < values.size(); ++j)
        keys << key(s + j);
    QCOMPARE(pts.keys, keys);

    // A window that begins before the curve puts the first point at the
    // curve's own start, not at the window start.
    const auto early = qlxhistchart::calData({-2, 1, ms(-2), {}}, ramp(curveLength));
    // Seconds -2 and -1 have no value and are left out. The value 40 must stand at second 0, two
    // seconds after the window's start.
    QCOMPARE(early.values, (QVector<double>{40, 41}));
    QCOMPARE(early.keys, (QVector<double>{key(0), key(1)}));
    // A window without a start gives no points, even though the curve has values.
    QVERIFY(qlxhistchart::calData({std::nullopt, 1, ms(0), {}}, ramp(3)).values.isEmpty());
}

void TstSlmHistoryChart::seriesKeepColourSlots()
{
    auto d = record({{"LAF", ramp(3)}, {"LAS", ramp(3, 50)}, {"LAF", ramp(3, 90)}});
    // A colour belongs to a position in this list, not to a drawn series. LAI and X0 to X16 have
    // no curve and draw nothing, yet each uses up a position.
    QStringList keys{"LAF", "LAI", "LAS", "LAF"};
    for (int i = 0; i < 17; ++i)
        keys << QStringLiteral("X%1").arg(i);
    keys << QStringLiteral("LAS"); // position 21: the first colour again
    auto *v = show(d, chartOf(keys));
    const QLXHistSeriesList &s = v->series();
    // The keys at positions 0, 2, 3 and 21 have a curve, which makes four series out of 22 keys.
    QCOMPARE(s.size(), 4);
    QCOMPARE(s[0].name, QStringLiteral("LAF"));
    QCOMPARE(s[0].color, QColor::fromRgba(0xFF5B8FF9));
    QCOMPARE(s[1].name, QStringLiteral("LAS"));
    QCOMPARE(s[1].color, QColor::fromRgba(0xFF65789B));
    // A key listed twice draws the first curve of that name twice.
    QCOMPARE(s[2].values, s[0].values);
    QCOMPARE(s[2].color, QColor::fromRgba(0xFFF6BD16));
    // One curve at two positions gets two colours: LAS is 0xFF65789B at position 2 and 0xFF61DDAA
    // at position 21.
    QCOMPARE(s[3].color, QColor::fromRgba(0xFF61DDAA));
    QCOMPARE(v->chart()->graphCount(), 4);
    QCOMPARE(v->chart()->graph(1)->pen().color(), QColor::fromRgba(0xFF65789B));
    QVERIFY(v->chart()->legend->visible());
    QCOMPARE(v->chart()->legend->itemCount(), 4);
}

void TstSlmHistoryChart::chartFollowsWindowAndParsedRecord()
{
    // A parsed record with a pause: one value per second, NaN in the gap.
    RecordSpec spec;
    spec.rows = 8;
    spec.pauses = {{4, 2}};
    const QString path = QDir(env->dataDir()).filePath(QStringLiteral("rec01.txt"));
    QVERIFY(RecordGenerator::write(path, spec));
    auto d = std::make_shared<QLXSLMHistoryData>("rec01", spec.sn, path, QLXAppType::slm);
    QVERIFY(d->loadFile(path));
    const int n = int(d->curves.front().values.size());
    // Eight rows plus the two seconds of the pause, which lie at seconds 4 and 5.
    QCOMPARE(n, 10);
    auto *v = show(d, chartOf({d->curves.front().name}));
    QCPAxis *x = v->chart()->xAxis;
    QCOMPARE(x->range().lower, qlxhistchart::parseTime(d->startTime)->toMSecsSinceEpoch() / 1000.0);
    QCOMPARE(x->range().upper, qlxhistchart::parseTime(d->stopTime)->toMSecsSinceEpoch() / 1000.0);
    // A pause this short loses no points: both of its seconds are kept, as NaN.
    QCOMPARE(v->chart()->graph(0)->dataCount(), n);
    QVERIFY(std::isnan(v->series()[0].values[4]));
    // "HH:mm:ss" ticks stand on whole seconds, never between them.
    v->chart()->replot();
    // The plot works out its ticks while replotting, so they are read only after the replot above.
    QVERIFY(x->tickVector().size() > 1);
    for (double t : x->tickVector())
        QCOMPARE(t, std::round(t));
    QCOMPARE(v->chart()->yAxis->label(), QStringLiteral("dB"));
    QVERIFY(!x->grid()->visible());
    QCOMPARE(v->chart()->yAxis->grid()->pen().dashPattern(), (QVector<qreal>{2, 2}));

    // The frame: the save menu of record charts, the record's names.
    QVERIFY(v->frame()->downloadButton());
    QCOMPARE(v->frame()->defaultFileName(QStringLiteral("csv")), QStringLiteral("rec01-实时声压级.csv"));

    // Moving the window redraws; the trackball moves to the new plot.
    QVERIFY(v->trackballBehavior()->showAtIndex(0));
    // Taken after the trackball was shown, so that the difference below counts only drawings
    // caused by the window.
    const int builds = v->builds();
    setWindowStart(*d, at(2));
    setWindowStop(*d, at(3));
    QCOMPARE(v->builds(), builds); // both ends move in one step: one drawing after it
    // Not settle(), which would also delete the old plot; the trackball checks below need it to be
    // still waiting.
    QCoreApplication::processEvents();
    QCOMPARE(v->builds(), builds + 1);
    // Seconds 2 and 3, both ends included.
    QCOMPARE(v->chart()->graph(0)->dataCount(), 2);
    QCOMPARE(v->chart()->xAxis->range().lower, key(2));
    // The old plot still waits for its deletion: the trackball must draw on the new one.
    QCOMPARE(v->trackballBehavior()->plot(), v->chart());
    QVERIFY(v->trackballBehavior()->showAtIndex(1));
    // The time and the value of the single series.
    QCOMPARE(v->trackballBehavior()->tooltipLines().size(), 2);
    QCOMPARE(v->chart()->itemCount(), 2);
    settle();

    // The picture copy is the same chart without trackball.
    std::unique_ptr<QCustomPlot> copy(v->buildChartCopy());
    // The copy is taken after the window moved, so it too holds two points and not ten.
    QCOMPARE(copy->graphCount(), 1);
    QCOMPARE(copy->graph(0)->dataCount(), 2);
    // The live plot carries two trackball items at this moment; none may reach the copy.
    QCOMPARE(copy->itemCount(), 0);
}

void TstSlmHistoryChart::longPauseIsDrawnByItsEndsAndTrackballStopsOnEachSecond()
{
    // Rows 0-3, a pause of 1000 seconds, rows 4-7: the line needs the pause's
    // first and last second only, but a click into the pause still stands on
    // the second under it, with no value, as on a point of its own.
    RecordSpec spec;
    spec.rows = 8;
    spec.pauses = {{4, 1000}};
    const QString path = QDir(env->dataDir()).filePath(QStringLiteral("pause.tsv"));
    QVERIFY(RecordGenerator::write(path, spec));
    auto d = std::make_shared<QLXSLMHistoryData>("pause", spec.sn, path, QLXAppType::slm);
    QVERIFY(d->loadFile(path));
    // Seconds 0 to 3 are rows, 4 to 1003 the pause, 1004 to 1007 rows again: 8 + 1000 values.
    QCOMPARE(d->curves.front().values.size(), 1008);
    auto *v = show(d, chartOf({"LAF", "LAS"}));
    const QLXHistSeries &laf = v->series()[0];
    // Four rows, the two ends of the pause and four rows. The NaN at both ends breaks the line
    // between second 3 and second 1004.
    QCOMPARE(laf.values.size(), 10);
    QCOMPARE(laf.keys[4], key(4));
    QCOMPARE(laf.keys[5], key(1003));
    QVERIFY(std::isnan(laf.values[4]) && std::isnan(laf.values[5]));
    QCOMPARE(laf.keys[6], key(1004));
    QCOMPARE(v->chart()->graph(0)->dataCount(), 10);

    QLXChartTrackball *ball = v->trackballBehavior();
    QCPAxis *x = v->chart()->xAxis;
    // The pixel positions below depend on the axis layout, so the plot is drawn first.
    v->chart()->replot();
    for (int second : {4, 500, 1003}) {
        // The 0.3 checks the rounding to the nearest second. Second 500 has no point in the
        // series, so a search among the drawn points would land on an end of the pause.
        QVERIFY(ball->showAtPixel(x->coordToPixel(key(second) + 0.3)));
        // Position 11 is where the clock time starts in "yyyy-MM-dd HH:mm:ss", so second 500 must
        // show "10:08:20". One line means that no value is listed.
        QCOMPARE(ball->tooltipLines(), QStringList{at(second).mid(11)});
        QVERIFY(std::abs(ball->linePixelX() - x->coordToPixel(key(second))) < 0.01);
    }
    // Beside the pause the rows show their values again.
    QVERIFY(ball->showAtPixel(x->coordToPixel(key(1004) - 0.2)));
    // The time, LAF and LAS. The position 0.2 before second 1004 rounds up out of the pause.
    QCOMPARE(ball->tooltipLines().size(), 3);
    QVERIFY(ball->showAtPixel(x->coordToPixel(key(3) + 0.4)));
    QCOMPARE(ball->tooltipLines().first(), at(3).mid(11));
    QCOMPARE(ball->tooltipLines().size(), 3);

    // The CSV rows are the rows of the record, the pause gives none.
    const QStringList lines = csvOf(v).split(QLatin1Char('\n'));
    // A heading and eight rows; a line break at the end of the file would add a tenth, empty
    // entry.
    QCOMPARE(lines.size(), 9);
    // Entry 0 is the heading and entries 1 to 4 are seconds 0 to 3, so entry 5 is the first row
    // after the pause.
    QVERIFY(lines[5].startsWith(at(1004)));
}

void TstSlmHistoryChart::levelTimeCsv_data()
{
    QTest::addColumn<QList<double>>("laf");
    QTest::addColumn<QList<double>>("las");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected"); // "-" for no file
    // Second 1 has no value and gives no row. The numbers also fix the rounding to one decimal:
    // 40.04 becomes 40.0, and the exact half 42.25 goes up to 42.3.
    QTest::newRow("middle gap") << QList<double>{40.04, kNaN, 42.25} << QList<double>{50, kNaN, 52}
                                << QStringList{"LAF", "LAS"}
                                << QString("Time,LAF,LAS\n%1,40.0,50.0\n%2,42.3,52.0").arg(at(0), at(2));
    // The first curve decides which rows exist. It has no value here, so the values of LAS are not
    // written and the heading stands alone.
    QTest::newRow("first curve all NaN") << QList<double>{kNaN, kNaN, kNaN} << QList<double>{50, 51, 52}
                                         << QStringList{"LAF", "LAS"} << QString("Time,LAF,LAS");
    // A NaN of a later curve stays in its own row; the values after it do not slip up.
    QTest::newRow("later curve NaN where the first has a value")
        << QList<double>{40, 41, 42} << QList<double>{kNaN, 51, 52} << QStringList{"LAF", "LAS"}
        << QString("Time,LAF,LAS\n%1,40.0,NaN\n%2,41.0,51.0\n%3,42.0,52.0").arg(at(0), at(1), at(2));
    // The record has no LAeq curve, so there is no series, and then no file is written, not even a
    // heading.
    QTest::newRow("no series") << QList<double>{40, 41, 42} << QList<double>{50, 51, 52}
                               << QStringList{"LAeq"} << QString("-");
}

void TstSlmHistoryChart::levelTimeCsv()
{
    QFETCH(QList<double>, laf);
    QFETCH(QList<double>, las);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    auto *v = show(record({{"LAF", laf}, {"LAS", las}}), chartOf(keys));
    bool written = false;
    const QString text = csvOf(v, &written);
    // An empty text alone would not prove this case, so the file itself must be absent.
    if (expected == QLatin1String("-")) {
        QVERIFY(!written);
        return;
    }
    QCOMPARE(text, expected);
}

void TstSlmHistoryChart::settingsConfirmRedraws()
{
    auto d = record({{"LAF", ramp(4)}, {"LAeq", ramp(4, 60)}});
    auto cfg = chartOf({"LAF"});
    auto *v = show(d, cfg);
    clickOn(v->frame()->settingButton());
    settle();
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(900, 420));
    auto *body = win->findChild<QLXChartSetting *>();
    QVERIFY(body);
    QCOMPARE(body->size(), QSize(900, 372));
    // The SLM chooser offers the I-weighted keys.
    QVERIFY(body->rows().first()->items().contains(QStringLiteral("LAI")));
    // button() gives null for a row without that key, so the loop clicks LAeq in whichever row
    // offers it.
    for (QLXItemSelected *row : body->rows())
        if (row->button(QStringLiteral("LAeq")))
            clickOn(row->button(QStringLiteral("LAeq")));
    settle();
    QCOMPARE(cfg->getChartCfg(0)->listContent, QStringList{"LAF"}); // nothing before "确定"
    clickOn(body->confirmButton());
    settle();
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    // The new key follows the one already chosen. The view reads this same settings object, which
    // is why it can redraw with two series.
    QCOMPARE(cfg->getChartCfg(0)->listContent, (QStringList{"LAF", "LAeq"}));
    QCOMPARE(v->series().size(), 2);
    QCOMPARE(v->chart()->graphCount(), 2);
}

void TstSlmHistoryChart::deleteAndMissingEntry()
{
    auto d = record({{"LAF", ramp(4)}});
    auto cfg = chartOf({"LAF"});
    auto *c = new QLXSlmHistoryChartContainer(d, cfg);
    kw->window->layout()->addWidget(c);
    settle();
    auto views = c->findChildren<QLXSlmHistoryChartView *>();
    QCOMPARE(views.size(), 1);
    clickOn(views.first()->frame()->deleteButton());
    // Deleting goes on after the click; the wait lets it run, and settle() then destroys the
    // removed view.
    QTest::qWait(10);
    settle();
    QCOMPARE(int(cfg->list.size()), 0);
    QVERIFY(c->findChildren<QLXSlmHistoryChartView *>().isEmpty());
    // With the last chart gone, the container shows a placeholder, found by its object name.
    QVERIFY(c->findChild<QWidget *>(QStringLiteral("historyChartEmpty")));

    // A view whose entry is gone draws an empty chart in its frame.
    auto *v = show(d, cfg, 3);
    // The settings list is empty by now, so index 3 names no entry; the view must still build its
    // frame and a plot without graphs.
    QVERIFY(v->frame());
    QCOMPARE(v->chart()->graphCount(), 0);
    QVERIFY(!csvOf(v).size());
}

void TstSlmHistoryChart::pageWindowReachesTheChart()
{
    // 101 values span exactly 100 seconds, so the fractions used below fall on whole seconds.
    auto d = record({{"LAF", ramp(101)}});
    auto cfg = chartOf({"LAF"});
    QLXHistoryPageArgs a;
    a.data = d;
    a.historyCfg = cfg;
    a.chartContainer = new QLXSlmHistoryChartContainer(d, cfg);
    auto *page = QLXHistoryPage::create(a);
    QVERIFY(page);
    kw->window->layout()->addWidget(page);
    settle();
    auto *v = page->findChild<QLXSlmHistoryChartView *>();
    QVERIFY(v);
    QCOMPARE(v->chart()->graph(0)->dataCount(), 101);
    auto *info = page->findChild<QLXHistoryInfoView *>();
    QVERIFY(info);
    // Fractions of the whole record: 0.25 and 0.5 of 100 seconds are seconds 25 and 50.
    info->_onChartRangeChange(0.25, 0.5);
    settle();
    QCOMPARE(v->chart()->xAxis->range().lower, key(25));
    QCOMPARE(v->chart()->xAxis->range().upper, key(50));
    // The ramp starts at 40, so second 25 holds 65. Seconds 25 to 50 with both ends make the 26
    // points below.
    QCOMPARE(v->series().first().values.first(), 65.0);
    QCOMPARE(v->chart()->graph(0)->dataCount(), 26);
}

void TstSlmHistoryChart::failedCsvWriteIsShownAsAToast()
{
    auto *v = show(record({{"LAF", ramp(4)}}), chartOf({"LAF"}));
    // A file where the folder should be: the data cannot be written.
    const QString blocker = QDir(env->dataDir()).filePath(QStringLiteral("plain"));
    QVERIFY(writeTestFile(blocker, "x"));
    // "plain" is a file, so no folder of that name can hold "out.csv".
    v->_onSaveCsv(blocker + QStringLiteral("/out.csv"));
    // The write runs on another thread and its failure is reported later, so the check repeats
    // until the message appears. It names the file without its path.
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("无法保存文件 out.csv: 文件夹不存在"));
    QCOMPARE(kw->overlay->currentToastDuration(), 5000);
}

// The charts are widgets and need a GUI application, which this macro sets up.
QTEST_MAIN(TstSlmHistoryChart)
#include "tst_slm_history_chart.moc"
