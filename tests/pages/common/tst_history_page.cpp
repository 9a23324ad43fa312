// The history record page: its title bar, information line and time-window
// overview over a generated record, the dates its time labels carry past
// midnight, and the delete flow of a meter's record against a meter played
// on 127.0.0.1.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_factory.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/SLM/historyPage/qlx_slm_history_chart_view.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_data_view.h"
#include "pages/common/qlx_history_info_view.h"
#include "pages/common/qlx_history_page.h"
#include "pages/common/qlx_history_table_view.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/meter_server_fixture.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/range_selector/range_selector.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

// Both types serve as column types of the data-driven tests, where QTest handles each cell through
// its metatype. The declarations stand at global scope because the macro specializes a Qt template
// and cannot be used inside the anonymous namespace below.
Q_DECLARE_METATYPE(TestHttpResponse)
Q_DECLARE_METATYPE(RecordSpec)

namespace {
// The axis labels of a level-time chart, each with the row under it.
QList<QPair<qint64, QString>> rowLabels(QLXSlmHistoryChartView *view, int rows)
{
    // Works for records whose chart keys go up by one second per row, whatever the written clock
    // does: the row is the tick's distance from the first key. With a first key of 1000, a tick at
    // 1005 belongs to row 5. An empty chart gives an empty list, so callers have to wait for the
    // series first.
    QList<QPair<qint64, QString>> out;
    QCustomPlot *plot = view->chart();
    if (!plot || view->series().isEmpty())
        return out;
    // QCustomPlot fills the tick and label vectors while it replots, so without this they could
    // still belong to an earlier range or size.
    plot->replot();
    const double firstKey = view->series().first().keys.first();
    for (int i = 0; i < plot->xAxis->tickVector().size(); ++i) {
        // value() gives an empty text when there are fewer labels than ticks, and such a tick is
        // then left out like any unlabelled one.
        const QString l = plot->xAxis->tickVectorLabels().value(i);
        // Keys are doubles of whole seconds, so the difference is rounded, not cut, to keep a tiny
        // error from landing on the row before. Ticks outside the record, below 0 or from `rows`
        // on, have no row to compare with and are dropped below.
        const qint64 row = std::llround(plot->xAxis->tickVector()[i] - firstKey);
        if (!l.isEmpty() && row >= 0 && row < rows)
            out.append({row, l});
    }
    return out;
}
// Marks a missing sample in the test data. NaN is unequal to itself, so results have to be checked
// with std::isnan and not by comparison.
const double nan_ = std::nan("");

// A meter whose stored SLM records its delete really removes.
struct FakeRecordMeter
{
    // The id and name of each record the meter still holds, in list order. A delete takes entries
    // out by id, and the next list request answers with what is left.
    QList<QPair<int, QString>> records;
    // The number sent back as "result". Only 0 lets the delete remove anything; any other value
    // leaves `records` as it was and so acts as a refusal.
    int deleteResult = 0;
    // Set: the delete gets this instead of its answer, after the meter
    // carried it out when `deleteActs`.
    std::optional<TestHttpResponse> deleteAnswer;
    // Read only together with `deleteAnswer`. Without a replacement answer, a delete with result 0
    // removes the record whatever this says.
    bool deleteActs = true;
    // When false, the request for the list gets a dropped connection, so the client cannot learn
    // which records remain.
    bool listComes = true;

    // The handler keeps `this` and reads the fields when a request comes in. A test can therefore
    // set them after init(), but this object must stay at its address for as long as the server
    // may call the handler.
    void attach(TestHttpServer &server)
    {
        server.setHandler([this](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
            if (r.path == "Q7400/api/data/v1/historyAll") {
                if (!listComes)
                    return TestHttpResponse::dropped();
                // Built anew for each request from `records`, so the list after a delete shows the
                // meter's real state. The ordered JSON type keeps the keys in the order written
                // here.
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (const auto &[id, name] : records)
                    list.push_back({{"name", name.toStdString()},
                                    {"StartTime", "2024-03-01 10:00:00"},
                                    {"StopTime", "2024-03-01 10:00:09"},
                                    {"TestTime", "00:00:09"},
                                    {"id", id}});
                nlohmann::ordered_json body = {{"result", 0}, {"data", {{"list", list}}}};
                return TestHttpResponse::json(QByteArray::fromStdString(body.dump()));
            }
            if (r.path == "Q7400/api/data/v1/deletehistoryitem") {
                const auto body = nlohmann::json::parse(r.body.toStdString());
                // The removal comes before the answer is chosen, so a record can be gone although
                // the client hears nothing or hears an error. With result 0 and a replacement
                // answer, `deleteActs` true removes the record and false keeps it.
                if (deleteResult == 0 && (!deleteAnswer || deleteActs))
                    for (int id : body.at("ids"))
                        records.removeIf([id](const auto &p) { return p.first == id; });
                // Replaces the whole reply, status and body included, so `deleteResult` no longer
                // shows in what the client receives.
                if (deleteAnswer)
                    return *deleteAnswer;
                return TestHttpResponse::json(QByteArray(R"({"result":)") + QByteArray::number(deleteResult) +
                                              "}");
            }
            // A request for any other path gets a 404, so a page that asks for something
            // unexpected is not helped along by an empty success.
            return TestHttpResponse::json("{}", 404);
        });
    }
};
} // namespace

// Each test gets its own server, meter, window and toast list from init(), and cleanup() takes
// them down again. The helpers split the work: makeRecord() writes and loads a generated file,
// showPage() puts a page for it into the window, and selectMeterRecord() builds the meter's tree
// for the delete tests.
class TstHistoryPage : public QObject, public MeterServerFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void titleBar_data();
    void titleBar();
    void infoLine_data();
    void infoLine();
    void samples_data();
    void samples();
    void windowTimes_data();
    void windowTimes();
    void windowTimesKeepTheFileTextsAcrossDst();
    void windowEndInTheRepeatedHourReadsItsPass();
    void aClockSetBackShowsEveryRowAtItsOwnTime_data();
    void aClockSetBackShowsEveryRowAtItsOwnTime();
    void aMeterOnStandardTimeKeepsItsWrittenTimes_data();
    void aMeterOnStandardTimeKeepsItsWrittenTimes();
    void overviewDrivesTheWindow();
    void tickerLabelsKeepApart_data();
    void tickerLabelsKeepApart();
    void labelsPastMidnightCarryTheDate_data();
    void labelsPastMidnightCarryTheDate();
    void addChartAndReportButtons();
    void recordWithoutValuesSaysSoAndRefusesItsReport_data();
    void recordWithoutValuesSaysSoAndRefusesItsReport();
    void reportDialogClosedAfterReplaceQuestionOpensAgain();
    void deleteFlow_data();
    void deleteFlow();
    void deleteWithoutAnAnswerReloadsTheList_data();
    void deleteWithoutAnAnswerReloadsTheList();
    void deleteAnsweredAfterTheUserLeftTakesThemNowhere();
    void deleteTakesOneTapWhileItIsOut();
    void deleteAfterTheTreeWasRebuiltOpensTheNext_data();
    void deleteAfterTheTreeWasRebuiltOpensTheNext();
    void cancelSendsNothing();
    void followsALanguageSwitch_data();
    void followsALanguageSwitch();

private:
    // Null when the file cannot be written or read back. Tests check the result before they use
    // it.
    std::shared_ptr<QLXSLMHistoryData> makeRecord(const RecordSpec &spec);
    QLXHistoryPage *showPage(const QLXHistoryPageArgs &args);
    // The page of an SLM record with its chart and value table.
    QLXHistoryPage *showSlmPage(const std::shared_ptr<QLXSLMHistoryData> &rec);
    // Null when no dialog is open. Of several it would return just the first, so it suits tests
    // that have one dialog at a time.
    QLXModalWinWidget *confirmDialog() const;
    // The meter's SLM records r1 to r3 in the tree, the page of record
    // `deleted` (from 1) shown and then replaced, its delete confirmed.
    void confirmDeleteOf(int deleted, QLXDeviceNodePtr &node);
    // The meter's SLM records r1 to r3 in the tree, record `deleted` (from 1) selected.
    QLXDeviceNodePtr selectMeterRecord(int deleted);
    QLXHistoryPage *showRecordPage(const QLXDeviceNodePtr &node);

    // Owns the window and, through Qt's parent links, the pages and dialogs put into it. Resetting
    // it destroys whatever a test left open.
    std::unique_ptr<KitWindow> kw;
    // A member and not a local of init(), because the server's handler keeps pointing to it for
    // the whole test.
    FakeRecordMeter fake;
    // The toast texts in the order they were raised. Tests wait for this list to fill as the sign
    // that a delete has come to its end.
    QStringList toasts;
};

void TstHistoryPage::init()
{
    QVERIFY(startServer(false, 2000));
    // Assigned in place, so answers set by the test before are gone while the address the handler
    // captures stays the same.
    fake = FakeRecordMeter();
    fake.attach(*server);
    makeMeter();
    meter->name.set(QStringLiteral("Meter A"));
    kw = std::make_unique<KitWindow>(QSize(1100, 800));
    // The window takes ownership of the layout. showPage() reaches it through window->layout(),
    // which would be null without this line.
    new QVBoxLayout(kw->window.get());
    toasts.clear();
    // Collects the texts so that tests can check them. The lambda points to this object, which is
    // why cleanup() removes the hook again.
    UiHooks::instance().toast = [this](const QString &text, int) { toasts << text; };
}

void TstHistoryPage::cleanup()
{
    // The window goes first, so its pages are destroyed while the toast hook, the server, the
    // registry and the test environment still exist. Taking those down earlier would leave live
    // widgets without the objects they were built on.
    kw.reset();
    UiHooks::instance().toast = nullptr;
    stopServer();
    Registry::reset();
    env.reset();
}

std::shared_ptr<QLXSLMHistoryData> TstHistoryPage::makeRecord(const RecordSpec &spec)
{
    // The name depends on the seed alone, so seed 1 gives rec_1.tsv and a second record with the
    // same seed in one test writes over that file. Tests that need two different files have to use
    // two seeds.
    const QString path = env->dataDir() + QStringLiteral("/rec_%1.tsv").arg(spec.seed);
    if (!RecordGenerator::write(path, spec))
        return nullptr;
    auto r = std::make_shared<QLXSLMHistoryData>(QStringLiteral("rec"), spec.sn, path, QLXAppType::slm);
    if (!r->loadFile(path))
        return nullptr;
    return r;
}

QLXHistoryPage *TstHistoryPage::showPage(const QLXHistoryPageArgs &args)
{
    // create() refuses arguments it cannot build a page from by returning null, and this is passed
    // on to the caller.
    auto *page = QLXHistoryPage::create(args);
    if (!page)
        return nullptr;
    // Adding the page to the layout makes the window its parent and owner. Activating the layout
    // and running the event loop once settles the geometry, so heights and widths can be compared
    // as soon as this returns.
    kw->window->layout()->addWidget(page);
    kw->window->layout()->activate();
    QCoreApplication::processEvents();
    return page;
}

QLXHistoryPage *TstHistoryPage::showSlmPage(const std::shared_ptr<QLXSLMHistoryData> &rec)
{
    // The chart container and the table are built from the same record object as the page, so a
    // change of the window in the page's overview reaches all three. Tests that look for the chart
    // view or the value table need this helper, as showPage() adds only what its arguments hold.
    QLXHistoryPageArgs a;
    a.data = rec;
    a.chartContainer = QLXHistoryChartContainerBase::create(QLXAppType::slm, rec, rec->historyCfg);
    a.table = QLXHistoryTableView::create(QLXAppType::slm, rec);
    return showPage(a);
}

QLXModalWinWidget *TstHistoryPage::confirmDialog() const
{
    // The search starts at the window and not at a page, so the dialog is still found after the
    // page that opened it has been deleted.
    const auto dialogs = kw->window->findChildren<QLXModalWinWidget *>();
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}

void TstHistoryPage::titleBar_data()
{
    QTest::addColumn<bool>("fromMeter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // Without a title the name part stays empty, and the text is just the serial number in
    // brackets with the space before it.
    QTest::newRow("local file") << false << QString() << QStringLiteral(" (QLX7400-0001)");
    QTest::newRow("meter record") << true << QStringLiteral("Meter A")
                                  << QStringLiteral("Meter A (QLX7400-0001)");
    // Unseen characters of a name are shown, not obeyed.
    QTest::newRow("meter named with an override")
        << true << QString::fromUtf8("Meter \u202EA") << QStringLiteral("Meter [U+202E]A (QLX7400-0001)");
}

void TstHistoryPage::titleBar()
{
    QFETCH(bool, fromMeter);
    QFETCH(QString, name);
    QFETCH(QString, title);
    // The default specification is enough here, as only the serial number of the record shows in
    // the title.
    auto rec = makeRecord(RecordSpec());
    QVERIFY(rec);
    QLXHistoryPageArgs a;
    a.data = rec;
    a.historyCfg = rec->historyCfg;
    // A device node is what makes this a meter's record. The check further down expects the delete
    // button exactly in that case, while the export button is there for both.
    if (fromMeter) {
        a.title = name;
        a.deviceNode = std::make_shared<QLXDeviceNode>(QLXRealViewType::history, meter.get(),
                                                       QStringLiteral("rec"), QLXLocalNodeType::file);
    }
    auto *page = showPage(a);
    QVERIFY(page);
    auto *titleLine = page->findChild<QWidget *>(QStringLiteral("historyTitle"));
    QVERIFY(titleLine);
    // The title is read from the tooltip, which holds it as one plain string, with a control
    // character already turned into its visible form such as [U+202E].
    QCOMPARE(titleLine->toolTip(), title);
    QCOMPARE(titleLine->geometry().height(), 25);
    auto *bar = page->findChild<QWidget *>(QStringLiteral("historyTitleBar"));
    QCOMPARE(bar->height(), 60);
    QCOMPARE(bar->width(), page->width());
    QVERIFY(page->findChild<QLXElevatedButton *>(QStringLiteral("exportReportButton")));
    QCOMPARE(page->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton")) != nullptr,
             fromMeter);
    // Not a history record: no page.
    QLXHistoryPageArgs other;
    // Arguments without any record must give no page. create() reports this by a null result, so
    // callers have to check it.
    QVERIFY(!QLXHistoryPage::create(other));
}

void TstHistoryPage::infoLine_data()
{
    QTest::addColumn<QString>("sensity");
    QTest::addColumn<QString>("shown");
    // Shown with one decimal, so 3.16 becomes 3.2. A text that is not a number is shown as 0.0 and
    // does not leave the field empty.
    QTest::newRow("number") << QStringLiteral("3.16") << QStringLiteral("灵敏度: 3.2 mV/Pa");
    QTest::newRow("no number") << QStringLiteral("abc") << QStringLiteral("灵敏度: 0.0 mV/Pa");
}

void TstHistoryPage::infoLine()
{
    QFETCH(QString, sensity);
    QFETCH(QString, shown);
    auto rec = makeRecord(RecordSpec());
    QVERIFY(rec);
    // Both fields are set on the loaded record before the page is built, so the expected texts do
    // not depend on what the generator wrote.
    rec->sensitivity = sensity;
    rec->testStartTime = QStringLiteral("2024-03-01 10:00:00");
    QLXHistoryPageArgs a;
    a.data = rec;
    auto *page = showPage(a);
    auto *line = page->findChild<QWidget *>(QStringLiteral("historyInfoLine"));
    QVERIFY(line);
    QCOMPARE(line->height(), 70);
    QStringList texts;
    for (auto *t : line->findChildren<QLXText *>())
        texts << t->text();
    // The line holds four texts. Only the first and the last are compared, the start time and the
    // sensitivity; the two between are checked by number alone.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.at(0), QStringLiteral("开始测试时间: 2024-03-01 10:00:00"));
    QCOMPARE(texts.at(3), shown);
    QCOMPARE(page->dataView()->infoView()->height(), 180);
}

void TstHistoryPage::samples_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("expected");
    // Top 60 and bottom 40 in a 70-px box: 50 sits half way down.
    QTest::newRow("scaled, gap kept") << QList<double>{40, nan_, 50, 60} << QList<double>{70, nan_, 35, 0};
    // The bounds widen to 40 and 60, a span of 20 over 70 px measured from the top. 40.5 is 0.5
    // above the bottom and lands at 70 - 1.75 = 68.25; 59.2 is 19.2 above it and lands at 70 -
    // 67.2 = 2.8.
    QTest::newRow("rounded bounds") << QList<double>{40.5, 59.2}
                                    << QList<double>{70 - 0.5 / 20 * 70, 70 - 19.2 / 20 * 70};
    QTest::newRow("leading gap") << QList<double>{nan_, 40, 60} << QList<double>{nan_, 70, 0};
    // Equal whole numbers have the same upper and lower bound after rounding, so there is no span
    // to divide by. The values are expected back unscaled: 50 stays 50 and is not a position in
    // the box.
    QTest::newRow("flat whole number") << QList<double>{50, 50} << QList<double>{50, 50};
    // With no number at all there are no bounds to find. Every gap has to stay a gap, and the
    // result keeps the length of the input.
    QTest::newRow("all missing") << QList<double>{nan_, nan_} << QList<double>{nan_, nan_};
    QTest::newRow("top of 0") << QList<double>{0, 0} << QList<double>{0, 0};
    QTest::newRow("empty") << QList<double>{} << QList<double>{};
}

void TstHistoryPage::samples()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, expected);
    // Called without a view, with 70 as the height of the box in pixels. The sizes are compared
    // first because the loop below reads `got` by the indexes of `expected`.
    const auto got = QLXHistoryInfoView::processSamples(values, 70);
    QCOMPARE(int(got.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // A gap is tested on its own, since NaN compared with NaN is never equal. Numbers may
        // differ by less than 1e-9, which allows for the order in which the scaling is calculated.
        if (std::isnan(expected[i]))
            QVERIFY(std::isnan(got[i]));
        else
            QVERIFY2(std::abs(got[i] - expected[i]) < 1e-9, qPrintable(QString::number(got[i])));
    }
}

void TstHistoryPage::windowTimes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("stopText");
    // Ten rows a second apart span nine seconds, not ten, so the full window ends at 10:00:09.
    QTest::newRow("full window") << 10 << 0.0 << 1.0 << QStringLiteral("2024-03-01 10:00:00")
                                 << QStringLiteral("2024-03-01 10:00:09");
    // Fractions of the nine-second span are cut to whole seconds: 0.25 * 9 = 2.25 gives second 2,
    // and 0.5 * 9 = 4.5 gives second 4.
    QTest::newRow("truncated seconds") << 10 << 0.25 << 0.5 << QStringLiteral("2024-03-01 10:00:02")
                                       << QStringLiteral("2024-03-01 10:00:04");
    // A single row has a span of 0, so any pair of fractions falls on the same time and both ends
    // read alike.
    QTest::newRow("shorter than a second")
        << 1 << 0.3 << 0.9 << QStringLiteral("2024-03-01 10:00:00") << QStringLiteral("2024-03-01 10:00:00");
}

void TstHistoryPage::windowTimes()
{
    QFETCH(int, rows);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, startText);
    QFETCH(QString, stopText);
    RecordSpec spec;
    spec.rows = rows;
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    QLXHistoryPageArgs a;
    a.data = rec;
    auto *info = showPage(a)->dataView()->infoView();
    // Calls the handler directly with the two fractions, so no mouse position or handle size plays
    // into the result. The window is then read back from the record, which is where the views
    // share it.
    info->_onChartRangeChange(start, end);
    QCOMPARE(rec->rangeStart.value(), start);
    QCOMPARE(rec->rangeEnd.value(), end);
    QCOMPARE(rec->rangeStartText.value(), startText);
    QCOMPARE(rec->rangeStopText.value(), stopText);
    auto *startLabel = info->findChild<QLXText *>(QStringLiteral("tickerStartTime"));
    // The first 11 characters are the date and the space after it. The record stays within one
    // day, so the ticker shows only the clock time while the record keeps the full text.
    QCOMPARE(startLabel->text(), startText.mid(11));
    // The label sits at the start fraction of the view's width, cut to whole pixels, plus 10. In a
    // view 900 px wide a start of 0.25 gives 10 + 225 = 235.
    QCOMPARE(startLabel->x(), 10 + int(start * info->width()));
    if (rows == 1)
        QVERIFY(info->samples().size() == 1); // drawn over a count of 0: nothing on screen
}

void TstHistoryPage::tickerLabelsKeepApart_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("atHandles"); // far apart: each label starts at its handle
    QTest::newRow("apart") << 900 << 0.25 << 0.5 << true;
    // On 900 px the handles stand at 360 and 369, just 9 px apart, so two labels placed at them
    // would run into each other.
    QTest::newRow("handles close") << 900 << 0.4 << 0.41 << false;
    // The start handle is at 0.99 * 900 = 891, and with the offset of 10 its label would begin at
    // 901, outside the view. It has to move left or the check against the right edge fails.
    QTest::newRow("narrowest window at the end") << 900 << 0.99 << 1.0 << false;
    QTest::newRow("narrowest window at the start") << 900 << 0.0 << 0.01 << false;
    QTest::newRow("end handle near the end") << 900 << 0.3 << 0.97 << false;
    // The start label would begin at 10 + 27 = 37, where it meets the label of the record's left
    // end.
    QTest::newRow("start handle near the start") << 900 << 0.03 << 0.5 << false;
    QTest::newRow("whole record") << 900 << 0.0 << 1.0 << false;
    QTest::newRow("small screen") << 160 << 0.2 << 0.6 << false;
    QTest::newRow("tiny screen") << 90 << 0.5 << 0.51 << false;
}

void TstHistoryPage::tickerLabelsKeepApart()
{
    QFETCH(int, width);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, atHandles);
    RecordSpec spec;
    // One hour at a row a second, 3600 steps from first to last, so the narrowest window of the
    // table, 0.01, still covers 36 seconds.
    spec.rows = 3601;
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    // Built on its own and not through showPage(), so the window's layout does not manage it and
    // the width of the test row stays as set. The window owns it.
    auto *info = new QLXHistoryInfoView(rec, kw->window.get());
    info->resize(width, 200);
    info->show();
    QCoreApplication::processEvents();
    info->_onChartRangeChange(start, end);
    auto *ticker = info->findChild<QWidget *>(QStringLiteral("historyTimeTicker"));
    QVERIFY(ticker);
    QList<QWidget *> shown;
    // The order of the names matters: when all four labels show, shown[0] is the start and
    // shown[1] the end of the window, which the last checks rely on.
    for (const char *name : {"tickerStartTime", "tickerEndTime", "tickerLeftEnd", "tickerRightEnd"}) {
        auto *label = ticker->findChild<QLXText *>(QString::fromLatin1(name));
        QVERIFY(label);
        // Asks whether the label would show if the ticker did, so the answer does not depend on
        // the state of the window. A label hidden to make room is left out of the overlap check.
        if (label->isVisibleTo(ticker)) {
            shown << label;
            QVERIFY2(label->x() >= 0 && label->geometry().right() < width, name);
        }
    }
    // The window's start time always shows.
    QVERIFY(shown.contains(ticker->findChild<QLXText *>(QStringLiteral("tickerStartTime"))));
    // Compares each pair once. Widening one label by 4 px on both sides means that two labels side
    // by side need at least 4 free pixels between them.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().adjusted(-4, 0, 4, 0).intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
    // For 0.25 and 0.5 on 900 px the labels must start at 10 + 225 = 235 and 10 + 450 = 460. In
    // the other rows labels may move or hide, so only the general rules above apply to them.
    if (atHandles) {
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0]->x(), 10 + int(start * width));
        QCOMPARE(shown[1]->x(), 10 + int(end * width));
    }
}

void TstHistoryPage::labelsPastMidnightCarryTheDate_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pauseSeconds"); // before the middle row
    QTest::addColumn<QString>("first");    // the window's ends as the ticker shows them
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("axisLabel"); // what every time-axis label looks like
    QTest::addColumn<QString>("tooltip");   // and the trackball's time
    // The three forms a label may have. The date is month and day without the year, and only
    // labels of a longer span leave out the seconds. The anchors at both ends keep a longer text
    // from passing as a shorter form.
    const QString time = QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$");
    const QString minute = QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d$");
    const QString second = QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
    QTest::newRow("within a day") << "2024-03-01 10:00:00" << 60 << 0 << "10:00:00"
                                  << "10:00:59" << time << time;
    // 61 rows span 60 seconds, so a start at 23:59:30 ends at 00:00:30 of the next day. Both ends
    // then carry the date, also the one before midnight.
    QTest::newRow("a minute over midnight") << "2024-03-01 23:59:30" << 61 << 0 << "03-01 23:59:30"
                                            << "03-02 00:00:30" << second << second;
    // 06-15 to 07-16: a month with a pause of 31 days.
    QTest::newRow("a month") << "2024-06-15 08:00:00" << 59 << 31 * 86400 << "06-15 08:00:00"
                             << "07-16 08:00:58" << minute << second;
}

void TstHistoryPage::labelsPastMidnightCarryTheDate()
{
    QFETCH(QString, start);
    QFETCH(int, rows);
    QFETCH(int, pauseSeconds);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, axisLabel);
    QFETCH(QString, tooltip);
    RecordSpec spec;
    spec.start = start;
    spec.rows = rows;
    // Each entry names a row and the seconds added to the clock before it, so 59 rows take the
    // pause before row 29. A value of 0 means no pause and adds no entry.
    if (pauseSeconds > 0)
        spec.pauses = {{rows / 2, pauseSeconds}};
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    QLXHistoryPageArgs a;
    a.data = rec;
    a.chartContainer = QLXHistoryChartContainerBase::create(QLXAppType::slm, rec, rec->historyCfg);
    auto *page = showPage(a);
    QVERIFY(page);
    auto *info = page->dataView()->infoView();
    auto label = [info](const char *name) { return info->findChild<QLXText *>(QLatin1String(name))->text(); };
    // The end labels describe the whole record and are filled once the page is built. The two
    // window labels are read only after the window has been set to the full record.
    QCOMPARE(label("tickerLeftEnd"), first);
    QCOMPARE(label("tickerRightEnd"), last);
    info->_onChartRangeChange(0.0, 1.0);
    QCOMPARE(label("tickerStartTime"), first);
    QCOMPARE(label("tickerEndTime"), last);

    // The chart's time axis: each label of its form, no two alike.
    QCustomPlot *plot = nullptr;
    // The plot comes into being later, from the event loop, and gets its size later still. Labels
    // read before it is wide enough would be those of a tiny chart, so both steps are waited for
    // before the replot.
    QTRY_VERIFY((plot = page->findChild<QCustomPlot *>()));
    QTRY_VERIFY(plot->width() > 300);
    plot->replot();
    QStringList shown;
    const QVector<double> ticks = plot->xAxis->tickVector();
    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
    // A tick outside the visible range or without a text is not seen by the user and is left out.
    // At least two labels must remain, or the test for repeated texts below would prove nothing.
    for (int i = 0; i < ticks.size(); ++i)
        if (!labels[i].isEmpty() && plot->xAxis->range().contains(ticks[i]))
            shown << labels[i];
    QVERIFY2(shown.size() >= 2, qPrintable(shown.join(QStringLiteral(" | "))));
    // A set drops duplicates, so equal sizes mean that no two labels read the same.
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    for (const QString &l : std::as_const(shown))
        QVERIFY2(QRegularExpression(axisLabel).match(l).hasMatch(), qPrintable(l));

    auto *trackball = page->findChild<QLXChartTrackball *>();
    QVERIFY(trackball);
    QVERIFY(trackball->showAtIndex(0));
    // The first line of the tooltip is the time of the row; the pattern is that of the trackball,
    // which can differ from the one for the axis.
    const QString at = trackball->tooltipLines().value(0);
    QVERIFY2(QRegularExpression(tooltip).match(at).hasMatch(), qPrintable(at));
}

void TstHistoryPage::windowTimesKeepTheFileTextsAcrossDst()
{
    // A meter clock that does not follow the spring change writes 02:00:xx,
    // a time Berlin skips that night: the page shows the file's own times.
    struct Zone
    {
        // Initialized before the constructor body runs, so it holds the zone from before the
        // change. The destructor puts it back, also when a failed check leaves the test early;
        // tzset() makes the C library take up the new value each time.
        QByteArray old = qgetenv("TZ");
        Zone()
        {
            qputenv("TZ", "Europe/Berlin");
            tzset();
        }
        ~Zone()
        {
            qputenv("TZ", old);
            tzset();
        }
    } zone;
    RecordSpec spec;
    spec.rows = 10;
    // Ten rows from here end at 02:00:18, all of them inside the hour that Berlin skips.
    // Converting them to local time and back would move them, so the expected texts match only if
    // the file's own times are kept.
    spec.start = QStringLiteral("2024-03-31 02:00:09");
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    QLXHistoryPageArgs a;
    a.data = rec;
    auto *info = showPage(a)->dataView()->infoView();
    auto label = [info](const char *name) { return info->findChild<QLXText *>(QLatin1String(name))->text(); };
    QCOMPARE(label("tickerLeftEnd"), QStringLiteral("02:00:09"));
    QCOMPARE(label("tickerRightEnd"), QStringLiteral("02:00:18"));
    // Moves the window away from the full record and back, so the texts are worked out again and
    // are not merely left over from loading.
    info->_onChartRangeChange(0.5, 1.0);
    info->_onChartRangeChange(0.0, 1.0);
    QCOMPARE(rec->rangeStartText.value(), QStringLiteral("2024-03-31 02:00:09"));
    QCOMPARE(rec->rangeStopText.value(), QStringLiteral("2024-03-31 02:00:18"));
    QCOMPARE(label("tickerStartTime"), QStringLiteral("02:00:09"));
    QCOMPARE(label("tickerEndTime"), QStringLiteral("02:00:18"));
}

void TstHistoryPage::windowEndInTheRepeatedHourReadsItsPass()
{
    // 01:30 at +02:00 to 03:29:59 at +01:00, a row a second: 02:00-02:59
    // comes twice. The window runs from 01:59:20 to the second 02:30:19.
    ZoneScope zone("Europe/Berlin");
    RecordSpec spec;
    spec.start = QStringLiteral("2024-10-27 01:30:00");
    spec.rows = 10800;
    // A negative pause sets the clock back. Row 5399 is written as 02:59:59 and row 5400 as
    // 02:00:00, while real time goes on by one second.
    spec.pauses = {{5400, -3600}};
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    auto *page = showSlmPage(rec);
    QVERIFY(page);
    auto *info = page->dataView()->infoView();
    const qint64 first = *rec->startMs;
    // Row 1760 is 29:20 after the start, so 01:59:20. Row 7219 is 2:00:19 after it, which would be
    // 03:30:19 and reads 02:30:19 after the step back. Row 3619, an hour earlier, has the same
    // text, as the next check confirms.
    const int from = 1760, to = 7219;
    QCOMPARE(RecordGenerator::rowTimeText(spec, to), RecordGenerator::rowTimeText(spec, to - 3600));
    // There are 10799 steps between 10800 rows. Half a step is added so that cutting to a whole
    // row gives the wanted one even when the division is slightly off.
    info->_onChartRangeChange((from + 0.5) / 10799, (to + 0.5) / 10799);
    // The window is kept in real milliseconds, which run on through the change. The end is 7219
    // seconds after the first row although the clock texts are only 3619 seconds apart.
    QCOMPARE(rec->rangeStartMs.value(), first + from * 1000LL);
    QCOMPARE(rec->rangeStopMs.value(), first + to * 1000LL);
    auto label = [info](const char *name) { return info->findChild<QLXText *>(QLatin1String(name))->text(); };
    // Before the repeated hour a clock time is clear by itself and stays plain. The end lies
    // inside it, so its label needs the offset to say which pass is meant.
    QCOMPARE(label("tickerStartTime"), QStringLiteral("01:59:20"));
    QCOMPARE(label("tickerEndTime"), QStringLiteral("02:30:19 +01:00"));

    const QStringList header = RecordGenerator::header(spec);
    // The expected value comes from the generator and not from the loaded record, and is formatted
    // the way the page does it, so a row mixed up while loading would show as well.
    auto valueAt = [&](const QString &key, int row) {
        return QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, int(header.indexOf(key))));
    };
    // Makes sure the two rows with the same time differ in value. If they were equal, the table
    // check below would pass with the wrong pass selected.
    QVERIFY(valueAt(QStringLiteral("LAeq"), to) != valueAt(QStringLiteral("LAeq"), to - 3600));
    auto *table = page->findChild<QLXHistoryTableView *>();
    QVERIFY(table);
    QCOMPARE(table->valueTexts().first(), valueAt(QStringLiteral("LAeq"), to));

    // The chart draws every second from 01:59:20 on, an hour and a half.
    auto *view = page->findChild<QLXSlmHistoryChartView *>();
    QVERIFY(view);
    // Both ends count, so this is 7219 - 1760 + 1 = 5460 points. Losing or merging the repeated
    // hour would leave fewer. The series follow the window with a delay, which is why the test
    // waits.
    QTRY_COMPARE(view->series().value(0).keys.size(), to - from + 1);
    const QLXHistSeries &s = view->series().first();
    // Chart keys are seconds, while the record counts in milliseconds.
    QCOMPARE(s.keys.last(), double(first + to * 1000LL) / 1000.0);
    QCOMPARE(QLXFunctions::formatFixed1(s.values.last()), valueAt(s.name, to));
    // Its axis tells the two passes apart.
    auto *plot = view->chart();
    QVERIFY(plot);
    QTRY_VERIFY(plot->width() > 300);
    plot->replot();
    QStringList ticks;
    for (const QString &l : plot->xAxis->tickVectorLabels())
        if (!l.isEmpty())
            ticks << l;
    // Without offsets the two passes could give the same text twice. The labels must all differ,
    // and both offsets must appear, because the window reaches into both passes.
    QCOMPARE(QSet<QString>(ticks.begin(), ticks.end()).size(), ticks.size());
    QVERIFY2(ticks.filter(QStringLiteral(" +02:00")).size() > 0 &&
                 ticks.filter(QStringLiteral(" +01:00")).size() > 0,
             qPrintable(ticks.join(QStringLiteral(" | "))));

    // Its data: a row a second, each pass of 02:30:19 under its own label.
    const QString path = env->dataDir() + QStringLiteral("/night.csv");
    // Given the path directly, so no dialog takes part. The file appears some time after the call.
    view->_onSaveCsv(path);
    QTRY_VERIFY(QFileInfo::exists(path));
    const QStringList lines = QString::fromUtf8(readTestFile(path)).split(QLatin1Char('\n'));
    auto csvLine = [&](const QString &time, int row) {
        QStringList cells{time};
        for (const QLXHistSeries &ser : view->series())
            cells << valueAt(ser.name, row);
        return cells.join(QLatin1Char(','));
    };
    // One header line and one line per row, 5461 in all. No line break follows the last row,
    // otherwise the split would give an extra empty entry and lines.last() would not be data.
    QCOMPARE(lines.size(), 1 + to - from + 1);
    QCOMPARE(lines.last(), csvLine(QStringLiteral("2024-10-27 02:30:19 +01:00"), to));
    // Row 3619 stands 1859 rows after the window's first, and the header shifts it by one to index
    // 1860.
    QCOMPARE(lines[1 + to - 3600 - from], csvLine(QStringLiteral("2024-10-27 02:30:19 +02:00"), to - 3600));
}

void TstHistoryPage::aClockSetBackShowsEveryRowAtItsOwnTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("backAt"); // the first row after the clock went back
    QTest::addColumn<int>("back");   // from there on a row has the time of the row this many before
    // A Berlin record through the autumn night (01:30 at +02:00 to 03:29:59
    // at +01:00) opened where that hour does not come twice.
    const QString night = QStringLiteral("2024-10-27 01:30:00");
    // In these zones the night has no repeated hour, so an offset cannot tell the two passes
    // apart. The page has to go by the row and not by the time, as the texts stay ambiguous.
    QTest::newRow("autumn night in Shanghai")
        << QByteArray("Asia/Shanghai") << night << 10800 << 5400 << 3600;
    QTest::newRow("autumn night in UTC") << QByteArray("UTC") << night << 10800 << 5400 << 3600;
    // A meter whose clock is set back an hour on a summer night.
    QTest::newRow("June hour in Berlin")
        << QByteArray("Europe/Berlin") << QStringLiteral("2024-06-15 01:30:00") << 10800 << 5400 << 3600;
    // A short case with rows that can be counted: row 20 is written as 10:00:15, the time row 15
    // already has, and rows 20 to 24 repeat rows 15 to 19.
    QTest::newRow("five seconds in UTC")
        << QByteArray("UTC") << QStringLiteral("2024-03-01 10:00:00") << 40 << 20 << 5;
}

void TstHistoryPage::aClockSetBackShowsEveryRowAtItsOwnTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(int, rows);
    QFETCH(int, backAt);
    QFETCH(int, back);
    // Has to live until the end of the test, since times are still turned into text when the
    // chart, the tooltip and the file are checked.
    ZoneScope inZone(zone.constData());
    RecordSpec spec;
    spec.start = start;
    spec.rows = rows;
    spec.pauses = {{backAt, -back}};
    // Checks the premise of the test data. In the night rows, row 5400 must carry the text of row
    // 1800, which is 02:00:00.
    QCOMPARE(RecordGenerator::rowTimeText(spec, backAt), RecordGenerator::rowTimeText(spec, backAt - back));
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    // Repeated times must not be merged while loading: the record keeps as many rows as the file
    // has.
    QCOMPARE(rec->rowCount(), rows);
    auto *page = showSlmPage(rec);
    QVERIFY(page);
    auto *info = page->dataView()->infoView();
    // The overview draws a sample per row, its handles over all of them.
    QCOMPARE(int(info->samples().size()), rows);
    // The steps between the rows, one fewer than the rows. The window fractions below are divided
    // by the same number.
    QCOMPARE(info->overviewSteps(), qint64(rows - 1));

    const QStringList header = RecordGenerator::header(spec);
    auto valueAt = [&](const QString &key, int row) {
        return QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, int(header.indexOf(key))));
    };
    auto clock = [&](int row) { return RecordGenerator::rowTimeText(spec, row).mid(11); };

    // The chart: every row in file order, its own value.
    auto *view = page->findChild<QLXSlmHistoryChartView *>();
    QVERIFY(view);
    QTRY_COMPARE(view->series().value(0).keys.size(), rows);
    // Mismatches are counted and compared with 0 once at the end, as checking up to 10800 rows for
    // each series with a separate macro would be slow and add nothing.
    int wrong = 0;
    for (const QLXHistSeries &ser : view->series())
        for (int j = 0; j < rows; ++j)
            wrong += QLXFunctions::formatFixed1(ser.values[j]) != valueAt(ser.name, j);
    QCOMPARE(wrong, 0);
    // Its axis labels say the times of the rows under them, going back where the clock did.
    auto *plot = view->chart();
    QVERIFY(plot);
    QTRY_VERIFY(plot->width() > 300);
    QStringList ticks;
    bool wentBack = false;
    for (const auto &[row, l] : rowLabels(view, rows)) {
        QCOMPARE(l, clock(int(row)));
        // Clock texts of the form hh:mm:ss sort like the times they show, as long as the record
        // stays within one day as these do. A label that is not later than the one before it shows
        // that the axis went back with the clock.
        wentBack = wentBack || (!ticks.isEmpty() && l <= ticks.last());
        ticks << l;
    }
    QVERIFY2(wentBack, qPrintable(ticks.join(QStringLiteral(" | "))));
    // The trackball on the first row after the step says that row's time.
    QVERIFY(view->trackballBehavior()->showAtIndex(backAt));
    // This row has a twin with the same text, so the check shows that the written time is used and
    // not a time that simply runs on from the start.
    QCOMPARE(view->trackballBehavior()->tooltipLines().value(0), clock(backAt));

    // The CSV: a line per row, labelled with the time the row was written.
    const QString path = env->dataDir() + QStringLiteral("/back.csv");
    view->_onSaveCsv(path);
    QTRY_VERIFY(QFileInfo::exists(path));
    const QStringList lines = QString::fromUtf8(readTestFile(path)).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1 + rows);
    // Reused as the counter for the lines of the file.
    wrong = 0;
    for (int j = 0; j < rows; ++j) {
        QStringList cells{RecordGenerator::rowTimeText(spec, j)};
        for (const QLXHistSeries &ser : view->series())
            cells << valueAt(ser.name, j);
        wrong += lines[1 + j] != cells.join(QLatin1Char(','));
    }
    QCOMPARE(wrong, 0);

    // The window's end on the first row after the step: that row, not the
    // earlier one of the same time.
    info->_onChartRangeChange(0.0, (backAt + 0.5) / (rows - 1));
    // With 40 rows and the step at row 20 the fraction is 20.5 / 39, which cuts to row 20. The row
    // number is what separates it from row 15, because the stop text of both is the same.
    QCOMPARE(rec->rangeStopRow.value(), qint64(backAt));
    QCOMPARE(rec->rangeStopText.value(), RecordGenerator::rowTimeText(spec, backAt));
    auto *endLabel = info->findChild<QLXText *>(QStringLiteral("tickerEndTime"));
    QCOMPARE(endLabel->text(), clock(backAt));
    const QString laeq = QStringLiteral("LAeq");
    // The two rows of the same time must differ in value, otherwise the table and chart checks
    // that follow could not tell which one was taken.
    QVERIFY(valueAt(laeq, backAt) != valueAt(laeq, backAt - back));
    auto *table = page->findChild<QLXHistoryTableView *>();
    QVERIFY(table);
    QCOMPARE(table->valueTexts().first(), valueAt(laeq, backAt));
    // The window starts at row 0, so with its end included it holds backAt + 1 points. The chart
    // catches up later than the table and is waited for.
    QTRY_COMPARE(view->series().value(0).keys.size(), backAt + 1);
    QCOMPARE(QLXFunctions::formatFixed1(view->series().first().values.last()),
             valueAt(view->series().first().name, backAt));
}

void TstHistoryPage::overviewDrivesTheWindow()
{
    RecordSpec spec;
    spec.rows = 101;
    // Three extra seconds before row 50 make the record 103 seconds long. Rows 0 to 49 fill
    // seconds 0 to 49, row 50 falls on second 53, and seconds 50 to 52 stay empty. That gives the
    // 104 samples below with a gap at index 51.
    spec.pauses = {{50, 3}};
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    // A record shown again keeps its window.
    rec->rangeStart.set(0.2);
    // Both values are set before the page exists, so the selector must take them over from the
    // record and not start at the full range.
    rec->rangeEnd.set(0.6);
    QLXHistoryPageArgs a;
    a.data = rec;
    auto *info = showPage(a)->dataView()->infoView();
    auto *sel = info->rangeSelector();
    QCOMPARE(sel->rangeData()->start, 0.2);
    QCOMPARE(sel->rangeData()->end, 0.6);
    QCOMPARE(sel->height(), 70);
    QCOMPARE(sel->width(), info->width());
    // The pause shows as missing samples between two runs.
    QCOMPARE(int(info->samples().size()), 104);
    QVERIFY(std::isnan(info->samples()[51]));
    // Drag the end handle to the right edge.
    const QRectF area = sel->paintArea();
    // The handle is found from the paint area and not from the widget's width. The height of 35 is
    // the middle of the 70-px selector.
    const QPoint from(int(area.left() + 0.6 * area.width()), 35);
    QTest::mousePress(sel, Qt::LeftButton, Qt::NoModifier, from);
    // The pointer stops 2 px before the edge, yet the end is expected at exactly 1.0. Only then
    // does the stop text equal that of the whole record.
    QTest::mouseMove(sel, QPoint(sel->width() - 2, 35));
    QTest::mouseRelease(sel, Qt::LeftButton, Qt::NoModifier, QPoint(sel->width() - 2, 35));
    QCOMPARE(rec->rangeEnd.value(), 1.0);
    QCOMPARE(rec->rangeStopText.value(), rec->stopTime);
    // Dragging one handle must leave the other where it was.
    QCOMPARE(rec->rangeStart.value(), 0.2);
}

void TstHistoryPage::addChartAndReportButtons()
{
    auto rec = makeRecord(RecordSpec());
    int adds = 0;
    QLXHistoryPageArgs a;
    a.data = rec;
    a.onAddChart = [&adds] { ++adds; };
    // Plain widgets of a fixed height are enough, as only their place and size on the page are
    // checked. The page takes them over through its arguments, so the test does not delete them.
    auto *container = new QWidget();
    container->setObjectName(QStringLiteral("container"));
    container->setFixedHeight(318);
    auto *table = new QWidget();
    table->setFixedHeight(240);
    a.chartContainer = container;
    a.table = table;
    // Smaller than the table's own 240 px, so that the page has to decide which of the two heights
    // wins.
    a.tableHeight = 150;
    auto *page = showPage(a);
    auto *add = page->findChild<QLXIconButton *>(QStringLiteral("addChartButton"));
    QVERIFY(add);
    QCOMPARE(add->size(), QSize(24, 24));
    QCOMPARE(add->currentImage(), QStringLiteral("images/add_chart_out.png"));
    clickOn(add);
    QCOMPARE(adds, 1);
    // The table starts at the top of its 150-px area and runs on over the free space.
    QCOMPARE(table->height(), 240);
    auto *area = page->findChild<QWidget *>(QStringLiteral("historyTableArea"));
    QCOMPARE(area->height(), 250);
    QVERIFY(container->parentWidget() && container->isVisibleTo(page));
    // The table area has to begin below the last pixel line of the chart container, with no
    // overlap.
    QVERIFY(area->y() > container->geometry().bottom());
    clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("exportReportButton")));
    QVERIFY(!confirmDialog());
}

void TstHistoryPage::recordWithoutValuesSaysSoAndRefusesItsReport_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("notice"); // empty: none
    // A file without a single value row still loads and opens a page. That page carries the
    // notice, and the same text comes as a toast when the report is asked for.
    QTest::newRow("no value row") << 0 << 0 << QStringLiteral("该记录没有数据");
    QTest::newRow("no value row, English") << 0 << 1 << QStringLiteral("This record holds no data");
    QTest::newRow("value rows") << 3 << 0 << QString();
}

void TstHistoryPage::recordWithoutValuesSaysSoAndRefusesItsReport()
{
    QFETCH(int, rows);
    QFETCH(int, language);
    QFETCH(QString, notice);
    // Counts how often a save dialog is asked for and answers at once, so no real dialog opens. It
    // writes to the test's own counter, which therefore has to outlive it.
    struct AskedDialogs : FileDialogs
    {
        int *asked;
        explicit AskedDialogs(int *n) : asked(n) {}
        QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
        QCoro::Task<QString> saveFile(QString, QString, QString) override
        {
            ++*asked;
            co_return QString();
        }
        QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
    };
    int asked = 0;
    FileDialogs::install(std::make_unique<AskedDialogs>(&asked));
    // Declared after `asked`, so it runs first when the test ends and the dialogs are gone before
    // the counter they point to. It also runs when a check fails and returns early.
    auto uninstall = qScopeGuard([] { FileDialogs::install(nullptr); });
    if (!QLXConfig::to())
        config = env->startConfig();
    // Set before the page is built, as the notice is compared in the chosen language: 0 is Chinese
    // and 1 English here.
    QLXConfig::to()->usrConfig->language.set(language);
    RecordSpec spec;
    spec.rows = rows;
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    QLXHistoryPageArgs a;
    a.data = rec;
    a.historyCfg = rec->historyCfg;
    a.title = QStringLiteral("Meter A");
    auto *page = showPage(a);
    QVERIFY(page);
    auto *shown = page->findChild<QLXText *>(QStringLiteral("noDataNotice"));
    // A missing label counts as an empty text, which is how the row with values expects it. So the
    // same line covers both the notice and its absence.
    QCOMPARE(shown ? shown->shownText() : QString(), notice);
    clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("exportReportButton")));
    if (notice.isEmpty()) {
        // The click starts a task that may end only after the event loop has run, so both branches
        // wait for their sign first. Each then checks that the other outcome did not happen.
        QTRY_COMPARE(asked, 1);
        QVERIFY(toasts.isEmpty());
    } else {
        QTRY_COMPARE(toasts, QStringList{notice});
        QCOMPARE(asked, 0);
    }
    QLXConfig::to()->usrConfig->language.set(0);
}

// The report's save dialog on a folder that already holds the report: the
// "replace?" answered "否" brings the dialog back, which is then closed with
// its end told twice; the next record's button opens its dialog as before,
// and nothing else happens (under the sanitizer, nothing reaches a wait that
// is gone).
void TstHistoryPage::reportDialogClosedAfterReplaceQuestionOpensAgain()
{
    if (!QLXConfig::to())
        config = env->startConfig();
    QTemporaryDir folder;
    QLXHistoryPage *page = nullptr;
    // Opens the report dialog for a fresh record and returns null if no dialog becomes visible. It
    // deletes the page before, since two pages would share the window's layout, and a new seed
    // gives each record its own file.
    auto openDialog = [&](quint32 seed) -> QFileDialog * {
        delete page; // another record picked in the tree
        RecordSpec spec;
        spec.seed = seed;
        auto rec = makeRecord(spec);
        QLXHistoryPageArgs a;
        a.data = rec;
        a.historyCfg = rec ? rec->historyCfg : nullptr;
        a.title = QStringLiteral("Meter A");
        page = showPage(a);
        if (!page)
            return nullptr;
        clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("exportReportButton")));
        QFileDialog *dlg = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (dlg = kw->window->findChild<QFileDialog *>()) && dlg->isVisible(); }))
            return nullptr;
        // Qt's own dialog is needed, because its list and name field can be driven from the test
        // and found again as child widgets, which a system dialog does not allow.
        dlg->setOption(QFileDialog::DontUseNativeDialog);
        dlg->setDirectory(folder.path());
        return dlg;
    };
    QFileDialog *dlg = openDialog(1);
    QVERIFY(dlg);
    // Takes only the file name the page proposes and puts it into the temporary folder, so the
    // question about replacing is certain to come without the test knowing how names are built.
    const QString report = folder.filePath(QFileInfo(dlg->selectedFiles().value(0)).fileName());
    QVERIFY(report.endsWith(QStringLiteral(".pdf")));
    QVERIFY(writeTestFile(report, "an older report"));
    dlg->selectFile(report);
    {
        MessageBoxAnswerer no(kw->window.get(), Qt::Key_Return); // "否" is the default
        // QFileDialog declares accept() as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dlg, "accept");
        QTRY_COMPARE(no.answered, 1);
        // Back in the dialog, with the name that was typed.
        QTRY_VERIFY((dlg = kw->window->findChild<QFileDialog *>()) && dlg->isVisible());
        QCOMPARE(no.answered, 1);
    }
    // `dlg` was looked up again above and can be another object than before, so the option is set
    // once more.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(dlg->selectedFiles().value(0), report);
    dlg->reject();
    dlg->reject();
    QTRY_VERIFY(!kw->window->findChild<QFileDialog *>());

    dlg = openDialog(2);
    QVERIFY2(dlg, "the next record's button opens no dialog");
    // The second dialog is closed by the key a user would press, a different way than the calls to
    // reject() above.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTRY_VERIFY(!kw->window->findChild<QFileDialog *>());
    // Gives anything left over from the first dialog time to arrive, so that the checks for no
    // toast and no open panel mean something.
    QTest::qWait(50);
    QVERIFY(toasts.isEmpty());
    QVERIFY(kw->overlay->openPanelKeys().isEmpty());
    // The question was answered with no, so the file must still hold its old content.
    QCOMPARE(readTestFile(report), QByteArray("an older report"));
}

void TstHistoryPage::deleteFlow_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("toast");
    QTest::newRow("middle: the next opens") << 2 << 0 << QStringLiteral("r3") << QStringLiteral("删除成功");
    // r3 has no record after it, so the selection ends up empty, which is compared as an empty
    // text.
    QTest::newRow("last: nothing selected") << 3 << 0 << QString() << QStringLiteral("删除成功");
    QTest::newRow("refused") << 2 << 1 << QStringLiteral("r2") << QStringLiteral("删除失败");
}

void TstHistoryPage::deleteFlow()
{
    QFETCH(int, deleted);
    QFETCH(int, result);
    QFETCH(QString, selected);
    QFETCH(QString, toast);
    // The handler reads this when the request arrives, so it has to be set before the delete is
    // confirmed.
    fake.deleteResult = result;
    QLXDeviceNodePtr node;
    confirmDeleteOf(deleted, node);
    // A failed check inside the helper returns only from the helper. Without this test the code
    // would go on with a null node or wait for a toast that cannot come.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.first(), toast);
    const auto &reqs = server->requests();
    // The delete must be the first request: building the tree and the page sends none. The
    // question mark stays in the request line although no query follows it.
    QCOMPARE(reqs.first().requestLine(), QByteArray("POST /Q7400/api/data/v1/deletehistoryitem? HTTP/1.1"));
    const auto body = nlohmann::json::parse(reqs.first().body.toStdString());
    // nlohmann::json sorts the keys of an object, so comparing the two dumps does not depend on
    // the order in which the page writes the fields. For r2 the ids are [2] and the names ["r2"].
    QCOMPARE(body.dump(), nlohmann::json({{"ids", {deleted}},
                                          {"names", {QStringLiteral("r%1").arg(deleted).toStdString()}},
                                          {"app", "SLM"}})
                              .dump());
    // A refusal is a clear answer, so the list is not read again and the node stays selected, the
    // very same object as before.
    if (result != 0) {
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(hub->selectedNode.value(), node);
        return;
    }
    QCOMPARE(reqs.at(1).path, QByteArray("Q7400/api/data/v1/historyAll"));
    const auto sel = hub->selectedNode.value();
    QCOMPARE(sel ? sel->text : QString(), selected);
    // Three records were put in and one was deleted, so the meter's data must have followed the
    // list it sent.
    QCOMPARE(int(meter->getAppSdData(QLXAppType::slm).items().size()), 2);
}

void TstHistoryPage::deleteWithoutAnAnswerReloadsTheList_data()
{
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<bool>("listComes");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("listed");
    const QString unknown = QStringLiteral("删除结果未知，请检查设备");
    // The meter keeps quiet, so the client has to give up by its own timeout. The list then shows
    // that r2 is gone, and the outcome counts as a success.
    QTest::newRow("deleted, answered too late") << TestHttpResponse::silent() << true << true
                                                << QStringLiteral("r3") << QStringLiteral("删除成功") << 2;
    QTest::newRow("deleted, then dropped") << TestHttpResponse::dropped() << true << true
                                           << QStringLiteral("r3") << QStringLiteral("删除成功") << 2;
    QTest::newRow("dropped before deleting")
        << TestHttpResponse::dropped() << false << true << QStringLiteral("r2") << unknown << 3;
    // The meter has deleted r2, but without a list the page cannot know. It keeps its three
    // entries and the selection, and says that the result is unknown.
    QTest::newRow("deleted, but the list does not come")
        << TestHttpResponse::dropped() << true << false << QStringLiteral("r2") << unknown << 3;
    // Refused as gone: an earlier delete of ours that got no answer took it.
    const TestHttpResponse notThere = TestHttpResponse::json(R"({"result":1,"msg":"file not exist"})");
    QTest::newRow("refused as gone, and gone")
        << notThere << true << true << QStringLiteral("r3") << QStringLiteral("删除成功") << 2;
    // The reply says the record is gone, yet the list still has it. The list decides, so the
    // record stays and no success is claimed.
    QTest::newRow("refused as gone, yet listed")
        << notThere << false << true << QStringLiteral("r2") << unknown << 3;
    // A reply that cannot be trusted counts as none.
    const TestHttpResponse cut = TestHttpResponse::json(R"({"result":)");
    const TestHttpResponse failed = TestHttpResponse::json(R"({"result":0})", 500);
    QTest::newRow("deleted, cut-off JSON")
        << cut << true << true << QStringLiteral("r3") << QStringLiteral("删除成功") << 2;
    QTest::newRow("deleted, HTTP 500")
        << failed << true << true << QStringLiteral("r3") << QStringLiteral("删除成功") << 2;
    // The same broken replies as in the two rows above, this time from a meter that did not
    // delete. The reply looks alike in both cases, and only the list tells them apart.
    QTest::newRow("kept, cut-off JSON") << cut << false << true << QStringLiteral("r2") << unknown << 3;
    QTest::newRow("kept, HTTP 500") << failed << false << true << QStringLiteral("r2") << unknown << 3;
}

void TstHistoryPage::deleteWithoutAnAnswerReloadsTheList()
{
    QFETCH(TestHttpResponse, answer);
    QFETCH(bool, acts);
    QFETCH(bool, listComes);
    // Keeps the case without an answer short: the client gives up after 300 ms, well within the
    // time QTRY_VERIFY waits for the toast.
    QLXHttpDevice::timing().transferTimeoutMs = 300;
    fake.deleteAnswer = answer;
    fake.deleteActs = acts;
    fake.listComes = listComes;
    QLXDeviceNodePtr node;
    confirmDeleteOf(2, node);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!toasts.isEmpty());
    // QTEST compares with the column of this name in the current data row, so the column needs no
    // QFETCH.
    QTEST(toasts.first(), "toast");
    // At least two requests, the delete and then the list. The exact number is left open, and only
    // the second one is looked at.
    QVERIFY(server->requests().size() >= 2);
    QCOMPARE(server->requests().at(1).path, QByteArray("Q7400/api/data/v1/historyAll"));
    // The folder is rebuilt from what the meter lists, and the record that
    // is still there stays open.
    QTEST(int(meter->getAppSdData(QLXAppType::slm).items().size()), "listed");
    const auto sel = hub->selectedNode.value();
    QTEST(sel ? sel->text : QString(), "selected");
}

void TstHistoryPage::deleteAnsweredAfterTheUserLeftTakesThemNowhere()
{
    TestHttpResponse slow = TestHttpResponse::json(R"({"result":0})");
    // The delay leaves time to change the selection between sending the delete and getting its
    // answer.
    slow.delayMs = 200;
    fake.deleteAnswer = slow;
    QLXDeviceNodePtr node;
    confirmDeleteOf(2, node);
    if (QTest::currentTestFailed())
        return;
    // The user opens the meter's live data while the delete is on its way.
    const QLXDeviceNodePtr live = hub->deviceNodes.at(0)->children.front();
    // The first child of the meter's root node, an entry outside the history folder, so opening
    // the next record would clearly move the user away.
    hub->selectedNode.set(live);
    QTRY_VERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.first(), QStringLiteral("删除成功"));
    QCOMPARE(hub->selectedNode.value(), live);
    QStringList shown;
    // The deleted node is kept alive by the test and still leads to its folder. There r2 must be
    // missing even though the selection was left alone.
    for (const auto &r : node->parentNode()->children)
        shown << r->text;
    QCOMPARE(shown, (QStringList{"r1", "r3"}));
}

void TstHistoryPage::confirmDeleteOf(int deleted, QLXDeviceNodePtr &node)
{
    // The node comes back through a reference and not as a result, because the QVERIFY macros
    // return without a value and so need a void function.
    node = selectMeterRecord(deleted);
    QVERIFY(node && node->sdData);
    QLXHistoryPage *page = showRecordPage(node);
    QVERIFY(page);
    clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton")));
    // The dialog belongs to the window and not to the page, so this pointer stays valid when the
    // page is deleted a few lines further on.
    auto *dialog = confirmDialog();
    QVERIFY(dialog);
    QVERIFY(kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // The page goes away as the main view would replace it; the flow goes on.
    delete page;
    clickOn(dialog->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QVERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
}

void TstHistoryPage::deleteTakesOneTapWhileItIsOut()
{
    const QLXDeviceNodePtr node = selectMeterRecord(2);
    QVERIFY(node && node->sdData);
    QLXHistoryPage *page = showRecordPage(node);
    QVERIFY(page);
    auto *button = page->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton"));
    // A slow meter: the user taps again while the delete is out.
    server->holdReplies(true);
    // Kept to show later that the button does not change its size while it is disabled, which
    // would shift the title bar.
    const QSize size = button->size();
    clickOn(button);
    QVERIFY(confirmDialog());
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    // Waits until the delete has reached the server. From here on it is out, and its answer is
    // held back.
    QVERIFY(server->waitForRequests(1));
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->size(), size);
    // Taps while the button is disabled must not even bring up the question, so no second delete
    // can be confirmed.
    for (int i = 0; i < 2; ++i) {
        clickOn(button);
        QVERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    }
    // A page of the same record built meanwhile waits too.
    QLXHistoryPage *again = showRecordPage(node);
    // This button was made after the delete went out, so the state cannot live in the first button
    // alone but has to be known to the new page too.
    QVERIFY(!again->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton"))->isEnabled());
    server->holdReplies(false);
    QTRY_VERIFY(button->isEnabled());
    QTest::qWait(50);
    // The list is requested from the same server, so the deletes are picked out by their path.
    // Each comparison adds 0 or 1.
    int deletes = 0;
    for (const TestHttpRequest &r : server->requests())
        deletes += r.path == "Q7400/api/data/v1/deletehistoryitem";
    QCOMPARE(deletes, 1);
    // Exactly one success and no failure: a second delete of the same record would be refused and
    // would show as a failure toast.
    QCOMPARE(toasts.count(QStringLiteral("删除成功")), 1);
    QVERIFY(!toasts.contains(QStringLiteral("删除失败")));
    // The hub opens the next record meanwhile; once its card is gone, the
    // button takes a tap again.
    QTRY_VERIFY(!kw->overlay->isLoading());
    clickOn(button);
    QVERIFY(kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
}

void TstHistoryPage::deleteAfterTheTreeWasRebuiltOpensTheNext_data()
{
    QTest::addColumn<bool>("newRecord"); // the meter announced one before the tree was read again
    QTest::addColumn<QString>("userOn");  // the record the user is on when the delete ends
    QTest::addColumn<QString>("selected");
    QTest::newRow("the list read again") << false << QStringLiteral("r2") << QStringLiteral("r3");
    QTest::newRow("a new record announced") << true << QStringLiteral("r2") << QStringLiteral("r3");
    // Here the user has moved to r1 before the delete ends, so r1 must stay selected and r3 must
    // not open.
    QTest::newRow("the user left for another record") << false << QStringLiteral("r1") << QStringLiteral("r1");
}

void TstHistoryPage::deleteAfterTheTreeWasRebuiltOpensTheNext()
{
    QFETCH(bool, newRecord);
    QFETCH(QString, userOn);
    TestHttpResponse slow = TestHttpResponse::json(R"({"result":0})");
    // Long enough for the tree to be rebuilt and the selection to be set again before the answer
    // comes.
    slow.delayMs = 300;
    fake.deleteAnswer = slow;
    const QLXDeviceNodePtr node = selectMeterRecord(2);
    QVERIFY(node && node->sdData);
    QLXHistoryPage *page = showRecordPage(node);
    QVERIFY(page);
    clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton")));
    QVERIFY(confirmDialog());
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QVERIFY(server->waitForRequests(1));
    // While the delete is out the meter's lists are read again (its
    // list-changed frame), and the tree is built anew.
    if (newRecord) {
        // r4 goes to the front, in the meter's data as well as in the list the server will send,
        // so both agree. The order is then r4, r1, r2, r3, which moves r2 from index 1 to index 2;
        // a next record chosen by the old position would be the wrong one.
        auto sd = std::make_shared<QLXSlmRealSdData>();
        sd->id = 4;
        sd->name = QStringLiteral("r4");
        auto sds = meter->slmData->appSdData.items();
        sds.insert(sds.begin(), sd);
        meter->slmData->appSdData.assign(sds);
        fake.records.prepend({4, QStringLiteral("r4")});
    }
    hub->updateDeviceHistoryNodes(meter.get());
    // The selection as the tree view keeps it: the same record, a new node.
    QLXDeviceNodePtr now;
    for (const auto &c : hub->deviceNodes.at(0)->children)
        if (c->viewType == QLXRealViewType::history)
            for (const auto &r : c->children.front()->children)
                if (r->text == userOn)
                    now = r;
    // A different object shows that the tree really was built anew. The flow still holds the old
    // node, so it has to recognize the record by something other than the node itself.
    QVERIFY(now && now != node);
    hub->selectedNode.set(now);
    QTRY_VERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.first(), QStringLiteral("删除成功"));
    // The toast may come before the flow has finished. Once the meter's command lock is free, the
    // selection is final and can be compared.
    QTRY_VERIFY(!meter->commandsOut.locked());
    const auto sel = hub->selectedNode.value();
    QTEST(sel ? sel->text : QString(), "selected");
}

QLXDeviceNodePtr TstHistoryPage::selectMeterRecord(int deleted)
{
    // `deleted` counts from 1 to 3 and equals the record's id. The server's list and the meter's
    // own data are filled with the same three records, so that reading the list again changes only
    // what a delete removed.
    fake.records = {{1, QStringLiteral("r1")}, {2, QStringLiteral("r2")}, {3, QStringLiteral("r3")}};
    std::vector<std::shared_ptr<QLXSdData>> sds;
    for (const auto &[id, name] : fake.records) {
        auto sd = std::make_shared<QLXSlmRealSdData>();
        sd->id = id;
        sd->name = name;
        sds.push_back(sd);
    }
    // Written straight into the meter's data, with no request to the server. Tests can therefore
    // expect the delete to be the first one it receives.
    meter->slmData->appSdData.assign(sds);
    auto root = QLXData::buildDeviceTree(meter.get());
    hub->deviceNodes.append(root);
    QLXDeviceNodePtr node;
    // The records lie two levels below the history node: its first child is the folder, and the
    // folder's children are the records in list order, so record 2 is at index 1.
    for (const auto &c : root->children)
        if (c->viewType == QLXRealViewType::history)
            node = c->children.front()->children.at(deleted - 1);
    if (node && node->sdData)
        hub->selectedNode.set(node);
    return node;
}

QLXHistoryPage *TstHistoryPage::showRecordPage(const QLXDeviceNodePtr &node)
{
    QLXHistoryPageArgs a;
    // What the page shows is a generated record, while its node names the meter's record. The
    // delete goes by the node, so the contents need not match and nothing has to be downloaded.
    a.data = makeRecord(RecordSpec());
    a.appType = QLXAppType::slm;
    a.title = meter->name.value();
    a.deviceNode = node;
    return showPage(a);
}

void TstHistoryPage::cancelSendsNothing()
{
    auto rec = makeRecord(RecordSpec());
    QLXHistoryPageArgs a;
    a.data = rec;
    a.deviceNode = std::make_shared<QLXDeviceNode>(QLXRealViewType::history, meter.get(),
                                                   QStringLiteral("rec"), QLXLocalNodeType::file);
    // Gives the node a record to delete, so that the button leads to the question. Its id and name
    // stay at their defaults, as nothing is to be sent.
    a.deviceNode->sdData = std::make_shared<QLXSlmRealSdData>();
    auto *page = showPage(a);
    clickOn(page->findChild<QLXElevatedButton *>(QStringLiteral("deleteRecordButton")));
    auto *dialog = confirmDialog();
    QVERIFY(dialog);
    clickOn(dialog->findChild<QLXElevatedButton *>(QStringLiteral("cancelButton")));
    QVERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // A request sent by mistake would arrive a little later, so the test waits before it checks
    // that there was none.
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());
    QVERIFY(toasts.isEmpty());
}

void TstHistoryPage::followsALanguageSwitch_data()
{
    QTest::addColumn<QLXAppType>("app");
    // One row for each app type of the list, named by its configuration key. The key goes in
    // through "%s" because addRow() takes a format string.
    for (QLXAppType app : kAllAppTypes)
        QTest::addRow("%s", qPrintable(qlxapp::cfgKey(app))) << app;
}

void TstHistoryPage::followsALanguageSwitch()
{
    // An open record page switched to English looks exactly like the same
    // record opened in English.
    QFETCH(QLXAppType, app);
    RecordSpec spec;
    spec.app = app;
    spec.rows = 8;
    const QString path = env->dataDir() + QStringLiteral("/lang.tsv");
    QVERIFY(RecordGenerator::write(path, spec));
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
    QVERIFY(record && record->loadFile(path));
    // Succeeds only for records with an octave configuration. Their charts are replaced by a
    // single bar chart with all bands, so its table is part of the compared picture; other app
    // types keep their default charts.
    if (auto oct = std::dynamic_pointer_cast<QLXOctHistoryCfg>(record->historyCfg)) {
        oct->list.clear();
        oct->addChart(QLXChartType::bar)->listContent = RecordGenerator::bandKeys(); // with its band table
    }
    // Builds a page with its own chart container and table on every call, while the record and its
    // configuration are shared. The two pages can therefore differ only by the way they got to
    // their language.
    auto open = [&] {
        QLXHistoryPageArgs args;
        args.data = record;
        args.historyCfg = record->historyCfg;
        args.appType = app;
        args.title = QStringLiteral("Meter A");
        args.chartContainer = QLXHistoryChartContainerBase::create(app, record, record->historyCfg);
        args.table = QLXHistoryTableView::create(app, record);
        args.tableHeight = app == QLXAppType::statistic ? 300 : 150;
        args.onAddChart = [] {};
        return showPage(args);
    };
    // Waits for delayed updates before taking the picture. grab() renders the widget itself, so
    // nothing on the screen above it can get into the image.
    auto settled = [](QWidget *page) {
        QTest::qWait(50);
        return page->grab().toImage();
    };
    if (!QLXConfig::to())
        config = env->startConfig();
    // From here on the local name hides the fixture's member of the same name, which was assigned
    // just above if no configuration existed.
    auto *config = QLXConfig::to();
    QVERIFY(config && config->usrConfig);
    config->usrConfig->language.set(0);
    // The window is the page's parent as well. Deleting the page first removes it from there, so
    // it is not deleted twice, and both pointers end before cleanup() destroys the window.
    std::unique_ptr<QLXHistoryPage> switched(open());
    QVERIFY(switched);
    settled(switched.get());
    config->usrConfig->language.set(1);
    const QImage after = settled(switched.get());
    // The first page has to go before the second is opened. Side by side in one layout they would
    // share the height, and the pictures would differ in size.
    switched.reset();
    std::unique_ptr<QLXHistoryPage> fresh(open());
    const QImage expected = settled(fresh.get());
    QCOMPARE(after.size(), expected.size());
    // Both pictures are saved under the key of the app type before the test fails, so the
    // difference can be looked at afterwards.
    if (after != expected) {
        const QString dir = QDir::temp().filePath(QStringLiteral("tst_history_page_language"));
        QDir().mkpath(dir);
        after.save(dir + QStringLiteral("/switched-%1.png").arg(qlxapp::cfgKey(app)));
        expected.save(dir + QStringLiteral("/fresh-%1.png").arg(qlxapp::cfgKey(app)));
        QFAIL(qPrintable(QStringLiteral("the switched page differs from a fresh one; pictures in ") + dir));
    }
}

void TstHistoryPage::aMeterOnStandardTimeKeepsItsWrittenTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordSpec>("spec");
    QTest::addColumn<bool>("ownClock");
    // The cases come from the generator, each with a zone, a record specification and whether the
    // meter is expected to run on its own clock.
    for (const auto &n : RecordGenerator::changeNights())
        QTest::newRow(n.name) << n.zone << n.spec << n.ownClock;
}

void TstHistoryPage::aMeterOnStandardTimeKeepsItsWrittenTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(RecordSpec, spec);
    QFETCH(bool, ownClock);
    ZoneScope inZone(zone.constData());
    auto rec = makeRecord(spec);
    QVERIFY(rec);
    // The record has to find out by itself, from its times and the current zone, whether its meter
    // kept its own clock.
    QCOMPARE(rec->ownClock.has_value(), ownClock);
    // No hole, no overlap: a point per row.
    QCOMPARE(rec->rowCount(), spec.rows);
    auto *page = showSlmPage(rec);
    QVERIFY(page);
    auto *info = page->dataView()->infoView();
    const QStringList header = RecordGenerator::header(spec);
    auto valueAt = [&](const QString &key, int row) {
        return QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, int(header.indexOf(key))));
    };
    // The written time; a meter following the zone has its repeated autumn
    // times told apart by their offset.
    auto shows = [&](const QString &text, const QString &written) {
        // On its own clock the text must equal the written time. Otherwise an offset may follow:
        // the text is cut to as many words as the written time has, so "02:30:19 +01:00" is
        // compared as "02:30:19", and a text with a date keeps its first two words.
        return ownClock ? text == written : text.section(QLatin1Char(' '), 0, written.count(' ')) == written;
    };
    auto clock = [&](int row) { return RecordGenerator::rowTimeText(spec, row).mid(11); };

    auto *view = page->findChild<QLXSlmHistoryChartView *>();
    QVERIFY(view);
    QTRY_COMPARE(view->series().value(0).keys.size(), spec.rows);
    // The axis: each label the time of the row under it, rising unless the
    // meter's clock went back.
    auto *plot = view->chart();
    QVERIFY(plot);
    QTRY_VERIFY(plot->width() > 300);
    QStringList ticks;
    for (const auto &[row, l] : rowLabels(view, spec.rows)) {
        QVERIFY2(shows(l, clock(int(row))), qPrintable(l + QStringLiteral(" at ") + clock(int(row))));
        // Labels must rise strictly, except for a meter that follows the zone and whose clock went
        // back, which shows as a negative pause. Clock texts can be compared as strings here.
        if (ownClock || spec.pauses.isEmpty() || spec.pauses.first() > 0)
            QVERIFY2(ticks.isEmpty() || l > ticks.last(), qPrintable(ticks.join(QStringLiteral(" | "))));
        ticks << l;
    }
    QVERIFY(ticks.size() >= 2);
    // The trackball in the changed hour and after it.
    for (int row : {3059, spec.rows - 541}) {
        // The same two rows are used again for the window ends below, one near the start and one
        // counted from the end, so the second fits records of any length in the table.
        QVERIFY(view->trackballBehavior()->showAtIndex(row));
        QVERIFY(shows(view->trackballBehavior()->tooltipLines().value(0), clock(row)));
    }

    // The CSV: a line per row, with the time the row was written.
    const QString path = env->dataDir() + QStringLiteral("/change.csv");
    view->_onSaveCsv(path);
    QTRY_VERIFY(QFileInfo::exists(path));
    const QStringList lines = QString::fromUtf8(readTestFile(path)).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1 + spec.rows);
    int wrong = 0;
    for (int j = 0; j < spec.rows; ++j) {
        QStringList cells = lines[1 + j].split(QLatin1Char(','));
        // The time is taken off the line first because it may carry an offset and is compared by
        // shows(), while the values after it have to match exactly.
        const QString time = cells.takeFirst();
        QStringList values;
        for (const QLXHistSeries &ser : view->series())
            values << valueAt(ser.name, j);
        wrong += !shows(time, RecordGenerator::rowTimeText(spec, j)) || cells != values;
    }
    QCOMPARE(wrong, 0);

    // Window ends inside the changed hour and after it: the row's written
    // time, its values in the table.
    auto *endLabel = info->findChild<QLXText *>(QStringLiteral("tickerEndTime"));
    auto *table = page->findChild<QLXHistoryTableView *>();
    QVERIFY(endLabel && table);
    for (int row : {3059, spec.rows - 541}) {
        // Aims at the middle of the step after the row, so cutting the fraction back to a whole
        // row cannot fall one short.
        info->_onChartRangeChange(0.0, (row + 0.5) / (spec.rows - 1));
        QCOMPARE(rec->rangeStopRow.value(), qint64(row));
        QCOMPARE(rec->rangeStopText.value(), RecordGenerator::rowTimeText(spec, row));
        QVERIFY2(shows(endLabel->text(), clock(row)), qPrintable(endLabel->text()));
        QCOMPARE(table->valueTexts().first(), valueAt(QStringLiteral("LAeq"), row));
    }
}

// Supplies main() with the application object and runs the slots of the class. The .moc file is
// included at the end because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TstHistoryPage)
#include "tst_history_page.moc"
