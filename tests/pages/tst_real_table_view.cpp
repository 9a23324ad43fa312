// The stored-record tables against a fake meter: paging through the meter's
// list, failed page queries, the statistics table's split between its rows
// and the SLM page, and the detail link into the device tree.
#include "../utils/kit_test_util.h"

#include "cfg/devices/qlx_device_node.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/SLM/realPage/qlx_slm_real_table_view.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "pages/statistic/realPage/qlx_statistics_real_table_view.h"
#include "platform/registry.h"
#include "support/frame_builder.h"
#include "support/meter_server_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/widgets/qlx_table_pager_indicator.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {
// A meter holding stored records of each app that it hands out by page.
class FakeRecordMeter
{
public:
    // Each array is a meter's whole list for one app. The handler cuts pages from it on each
    // request, so a test can change it while the server runs.
    QMap<QString, nlohmann::ordered_json> records; // by device app name
    // While this is not empty, each record query gets it as the reply, whatever the app or page
    // asked for.
    QByteArray failWith;                           // a whole reply that fails the query
    int failStatus = 200;

    // The handler captures this object's address, not a copy. The object must therefore stay in
    // place while the server answers, and later changes to its fields take effect with the next
    // request.
    void attach(TestHttpServer &server)
    {
        server.setHandler([this](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
            if (r.path != "Q7400/api/data/v1/historylist")
                return std::nullopt;
            // This is tested before the query is read and before any record is looked up, so a
            // failing reply never carries rows from the store.
            if (!failWith.isEmpty())
                return TestHttpResponse::json(failWith, failStatus);
            QMap<QString, QString> q;
            for (const auto &item : r.queryItems())
                q[item.first] = item.second;
            // An app without stored records gets an empty array, which is answered as a successful
            // reply with total 0 rather than as an error.
            const nlohmann::ordered_json all = records.value(q.value("app"), nlohmann::ordered_json::array());
            // A missing or unreadable number becomes 0. With limit 0 the loop below adds nothing,
            // while the reply still carries the full total.
            const int limit = q.value("limit").toInt();
            const int page = q.value("page").toInt();
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            // Pages count from 0. With 12 records and limit 5, page 2 covers indexes 10 to 14 but
            // stops at 11, which gives two records; a page past the end gives an empty list.
            for (int i = page * limit; i < int(all.size()) && i < (page + 1) * limit; ++i)
                list.push_back(all[size_t(i)]);
            // The total is the size of the whole list, not of this page, because the page count is
            // worked out from it.
            nlohmann::ordered_json body = {{"result", 0}, {"data", {{"total", all.size()}, {"list", list}}}};
            return TestHttpResponse::json(QByteArray::fromStdString(body.dump()));
        });
    }
};

// Builds a record whose texts follow from its number: 12 gives the name rec-12, a start time
// ending in :02 and LAeq 52.0. An empty leq selects the generated level, so a record with an empty
// level has to be edited after it is built.
nlohmann::ordered_json slmRecord(int i, const std::string &leq = "")
{
    const std::string n = "rec-" + std::to_string(i);
    // Each inner pair starts with a string, which is what makes nlohmann build an object here
    // instead of an array of arrays.
    return {{"name", n},
            {"StartTime", "2024-05-06 08:00:0" + std::to_string(i % 10)},
            {"StopTime", "stop"},
            {"TestTime", "00:01:00"},
            {"id", i},
            {"LAeq", leq.empty() ? std::to_string(40 + i) + ".0" : leq},
            {"LApeak", "80.1"},
            {"LCeq", "50.2"},
            {"LCpeak", "90.3"},
            {"LZeq", "55.4"},
            {"LZpeak", "95.5"}};
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for each data row too,
// so no test sees the records, window or requests of another. QObject has to stay the first base
// class, as moc requires.
class TstRealTableView : public QObject, public MeterServerFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pagesThroughTheMetersList();
    void meterWithoutRecordsShowsTheHeaderOnly();
    void failedQueryKeepsRowsAndGoesBack_data();
    void failedQueryKeepsRowsAndGoesBack();
    void pageWrittenByTheMeterNeedsNoQuery();
    void statisticsRowsWithTheSlmPage();
    void detailLinkOpensTheRecordNode();
    void appSwitchOpensTheNewAppsFirstPage();

private:
    template <class T> T *showTable();
    QStringList pagesAsked() const;
    void tapPage(QLXRealTableView *t, const QString &label);
    static QString framedPage(QLXRealTableView *t);

    // Owns the window and, through its layout, the tables and pages that the tests add to it.
    std::unique_ptr<KitWindow> kw;
    // The server's handler points at this member, so init() resets it by assignment and its
    // address stays the same.
    FakeRecordMeter fake;
};

// Prepares twelve SLM records, which make three pages of five, five and two. The tests rely on
// these numbers for the page count, for the short last page and for names such as rec-6 at the top
// of page two.
void TstRealTableView::init()
{
    QVERIFY(startServer(false, 2000));
    // Drops the records and the failing reply that the previous test may have left behind.
    fake = FakeRecordMeter();
    nlohmann::ordered_json slm = nlohmann::ordered_json::array();
    for (int i = 1; i <= 12; ++i)
        slm.push_back(slmRecord(i));
    fake.records["SLM"] = slm;
    fake.attach(*server);
    makeMeter();
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    kw = std::make_unique<KitWindow>(QSize(1400, 600));
    new QVBoxLayout(kw->window.get());
    // Without margins the table can use the full window width.
    kw->window->layout()->setContentsMargins(0, 0, 0, 0);
}

// The window goes first, because its tables were given a raw pointer to the meter and must not
// outlive it. Resetting the shell parts undoes what installShellParts() registered in the shared
// instance.
void TstRealTableView::cleanup()
{
    kw.reset();
    QLXShellParts::reset();
    stopServer();
    env.reset();
}

// Adding the table to the layout makes the window its parent, so the returned pointer is only
// borrowed and ends with kw. The cast relies on the QVBoxLayout that init() installed. The stretch
// below the table takes the spare height, so the table is not pulled over the whole window.
template <class T> T *TstRealTableView::showTable()
{
    auto *t = new T(meter.get());
    kw->window->layout()->addWidget(t);
    static_cast<QVBoxLayout *>(kw->window->layout())->addStretch(1);
    t->show();
    return t;
}

// Gives one entry for each request, even one without these keys, so an index into this list
// matches an index into server->requests(). Tests use that to pick out the requests sent after a
// remembered count. The keys keep the order in which they were sent.
QStringList TstRealTableView::pagesAsked() const
{
    QStringList out;
    for (const TestHttpRequest &r : server->requests()) {
        QStringList kv;
        for (const auto &item : r.queryItems())
            if (item.first == "app" || item.first == "limit" || item.first == "page")
                kv << item.first + "=" + item.second;
        out << kv.join('&');
    }
    return out;
}

// The label of the pager's framed cell: the page shown.
QString TstRealTableView::framedPage(QLXRealTableView *t)
{
    // If no cell is framed, the result is an empty string, so a polling comparison simply tries
    // again.
    for (PagerIndicatorItem *c : t->pager()->cells())
        if (c->cell().selected)
            return c->cell().label();
    return QString();
}

// Clicks the first cell with this label. Labels count from 1 and pages from 0, so "3" opens page
// 2. A failed check in here returns only from this helper: the test is marked as failed, but its
// caller runs on.
void TstRealTableView::tapPage(QLXRealTableView *t, const QString &label)
{
    for (PagerIndicatorItem *c : t->pager()->cells())
        if (c->cell().label() == label) {
            // New pager cells are placed by the next layout pass; click once
            // the window routes the cell's centre to it.
            QWidget *win = c->window();
            // childAt() returns the innermost widget, which may be a child inside the cell, so a
            // hit on a descendant counts as well.
            const auto routed = [&] {
                QWidget *hit = win->childAt(c->mapTo(win, c->rect().center()));
                return hit == c || c->isAncestorOf(hit);
            };
            QTRY_VERIFY(routed());
            clickOn(c);
            return;
        }
    QFAIL(qPrintable("no pager cell " + label));
}

void TstRealTableView::pagesThroughTheMetersList()
{
    auto *t = showTable<QLXSlmRealTableView>();
    // The header has eleven entries but a row yields ten texts, since the last column holds the
    // detail link.
    QCOMPARE(t->headerKeys(), (QStringList{"名称", "开始时间", "结束时间", "测试时长", "LAeq", "LApeak",
                                           "LCeq", "LCpeak", "LZeq", "LZpeak", "操作"}));
    QTRY_COMPARE(t->rowWidgets().size(), 5);
    QTRY_COMPARE(t->pager()->totalPages(), 3);
    QCOMPARE(meter->slmData->sdList.total.value(), 12);
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0]),
             (QStringList{"rec-1", "2024-05-06 08:00:01", "stop", "00:01:00", "41.0", "80.1", "50.2", "90.3",
                          "55.4", "95.5"}));
    QCOMPARE(t->headerRow()->height(), 40);
    QCOMPARE(t->rowWidgets()[0]->height(), 40);
    // Columns: name and the times 15 % each, the rest share 55 %.
    QTRY_VERIFY(t->rowWidgets()[0]->y() >= t->headerRow()->y() + 40);
    // The labels are found by object name. Each one sits in a parent that spans the column, so it
    // is the parent's width that is measured.
    const auto cells = t->rowWidgets()[0]->findChildren<QLabel *>(QStringLiteral("cell"));
    const double width = t->rowWidgets()[0]->width();
    QVERIFY(qAbs(cells[0]->parentWidget()->width() / width - 0.15) < 0.01);
    // Three of the eleven columns take 45 %, which leaves 55 % for eight, or 6.875 % each. The
    // test duration is one of these eight. The tolerance of 0.01 allows for rounding to whole
    // pixels.
    QVERIFY(qAbs(cells[4]->parentWidget()->width() / width - 0.55 / 8) < 0.01);
    QVERIFY(t->height() >= 380);

    // The first display asks for page 0, and again once the first reply told
    // the page count; the tap's request comes after both.
    QVERIFY(server->waitForRequests(2));
    QCOMPARE(pagesAsked(), QStringList(2, QStringLiteral("app=SLM&limit=5&page=0")));

    // The third page: page 2 with five a page; the reply of two records shows two rows.
    const int before = server->requests().size();
    tapPage(t, QStringLiteral("3"));
    QTRY_COMPARE(t->rowWidgets().size(), 2);
    // Comparing the whole remainder with a single entry also proves that one tap sends one query.
    QCOMPARE(pagesAsked().mid(before), QStringList{"app=SLM&limit=5&page=2"});
    QCOMPARE(meter->slmData->sdList.page.value(), 2);
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[1]).first(), QStringLiteral("rec-12"));
}

void TstRealTableView::meterWithoutRecordsShowsTheHeaderOnly()
{
    // The list is emptied before the table is built, so that its first query already finds no
    // records.
    fake.records["SLM"] = nlohmann::ordered_json::array();
    auto *t = showTable<QLXSlmRealTableView>();
    QVERIFY(server->waitForRequests(1));
    // Zero rows is also the state before the reply arrives, so a polling check would pass at once.
    // The fixed wait gives the reply time to be handled.
    QTest::qWait(50);
    QCOMPARE(t->rowWidgets().size(), 0);
    QCOMPARE(t->pager()->totalPages(), 0);
    QVERIFY(t->headerRow()->isVisible());

    // The meter reports a first record (its list-changed query): the new page
    // count is asked for, and a level it sent empty stays an empty cell.
    fake.records["SLM"].push_back(slmRecord(1));
    // The level is blanked here because slmRecord() would replace an empty argument with a
    // generated one.
    fake.records["SLM"][0]["LAeq"] = "";
    // The record has to be in the fake before this line, since the new total sets off the query.
    // The page count goes from 0 to 1.
    meter->slmData->sdList.total.set(1);
    QTRY_COMPARE(t->rowWidgets().size(), 1);
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0])[4], QString());
    // The neighbouring cell shows that the empty level keeps its place and does not shift the
    // later columns.
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0])[5], QStringLiteral("80.1"));
}

// An empty toast means that the exact wording is not fixed; the test then only requires some text
// to be shown. The column names and types must match the QFETCH lines in the test.
void TstRealTableView::failedQueryKeepsRowsAndGoesBack_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("toast");
    QTest::newRow("meter refuses") << QByteArray(R"({"result":1,"msg":"testing"})") << 200
                                   << "测试中，列表刷新失败";
    QTest::newRow("not on the measuring screen")
        << QByteArray(R"({"result":2,"msg":"MENU app"})") << 200 << "失败，请切换到测量界面";
    QTest::newRow("record without its id")
        << QByteArray(R"({"result":0,"data":{"total":12,"list":[{"name":"x"}]}})") << 200 << "";
    QTest::newRow("http error") << QByteArray("{}") << 500 << "HTTP 500";
    // This has the same result code as the first row but an empty msg, and the expected text lacks
    // the leading reason, so the toast depends on both.
    QTest::newRow("refused without a reason, no time-out")
        << QByteArray(R"({"result":1,"msg":""})") << 200 << "列表刷新失败";
}

void TstRealTableView::failedQueryKeepsRowsAndGoesBack()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QString, toast);
    auto *t = showTable<QLXSlmRealTableView>();
    QTRY_COMPARE(t->pager()->totalPages(), 3);
    QTRY_COMPARE(t->rowWidgets().size(), 5);
    QVERIFY(server->waitForRequests(2)); // the start-up queries are out
    const QStringList first = QLXRealTableView::cellTexts(t->rowWidgets()[0]);
    // The failure is switched on only after the first page has loaded. Earlier, there would be no
    // rows to keep and no third page to tap.
    fake.failWith = reply;
    fake.failStatus = status;
    const int before = server->requests().size();
    tapPage(t, QStringLiteral("3"));
    QVERIFY(server->waitForRequests(before + 1));
    // Page 0 is also the value before the tap, so the wait for the request has to come first;
    // otherwise this could pass before anything has failed.
    QTRY_COMPARE(meter->slmData->sdList.page.value(), 0);
    QTRY_COMPARE(framedPage(t), QStringLiteral("1")); // the first page is framed again
    QCOMPARE(t->rowWidgets().size(), 5);
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0]), first);
    if (!toast.isEmpty())
        QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    else if (status == 200)
        QVERIFY(!kw->overlay->currentToastText().isEmpty()); // the reply's own failure text
    // Going back is no new page: the meter is not asked again.
    QTest::qWait(50);
    QCOMPARE(server->requests().size(), before + 1);
}

void TstRealTableView::pageWrittenByTheMeterNeedsNoQuery()
{
    auto *t = showTable<QLXSlmRealTableView>();
    QTRY_COMPARE(t->pager()->totalPages(), 3);
    tapPage(t, QStringLiteral("2"));
    QTRY_COMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0]).first(), QStringLiteral("rec-6"));
    // Lets any follow-up request go out before the count is taken, so that it is not mistaken for
    // one caused by the page change below.
    QTest::qWait(20);
    const int before = server->requests().size();
    // The meter object went back to page 0 on its own (app change, list changed).
    meter->slmData->sdList.page.set(0);
    QTRY_COMPARE(framedPage(t), QStringLiteral("1"));
    QTest::qWait(50);
    QCOMPARE(server->requests().size(), before);
    // A new total that changes the page count is asked for.
    fake.records["SLM"].push_back(slmRecord(13));
    // Four more records are needed to change the page count: 12 to 15 records fill three pages, 16
    // need four.
    fake.records["SLM"].push_back(slmRecord(14));
    fake.records["SLM"].push_back(slmRecord(15));
    fake.records["SLM"].push_back(slmRecord(16));
    meter->slmData->sdList.total.set(16);
    QVERIFY(server->waitForRequests(before + 1));
    // The query asks for page 0, the page set above, and not for page 1 that was tapped earlier.
    QCOMPARE(pagesAsked().last(), QStringLiteral("app=SLM&limit=5&page=0"));
    QTRY_COMPARE(t->pager()->totalPages(), 4);
}

void TstRealTableView::statisticsRowsWithTheSlmPage()
{
    nlohmann::ordered_json st = nlohmann::ordered_json::array();
    // Seven records give two pages, the second with two rows. LAE is empty in each, to show that
    // an empty level stays an empty cell here too.
    for (int i = 1; i <= 7; ++i)
        st.push_back({{"name", "st-" + std::to_string(i)},
                      {"StartTime", "a"},
                      {"StopTime", "b"},
                      {"TestTime", "c"},
                      {"id", i},
                      {"LAF 5", "65.0"},
                      {"LAF 10", "60.0"},
                      {"LAF 50", "50.0"},
                      {"LAF 90", "40.0"},
                      {"LAF 95", "35.0"},
                      {"LAE", ""}});
    fake.records["STATISTICS"] = st;
    // Set before the table is built, because the table sends its first query when it is displayed.
    meter->appType.set(QLXAppType::statistic);
    auto *t = showTable<QLXStatisticsRealTableView>();
    // Skips the four leading columns for name, times and duration, and leaves out what follows the
    // six levels.
    QCOMPARE(t->headerKeys().mid(4, 6),
             (QStringList{"LAF 5", "LAF 10", "LAF 50", "LAF 90", "LAF 95", "LAE"}));
    QTRY_COMPARE(t->rowWidgets().size(), 5);
    QTRY_COMPARE(t->pager()->totalPages(), 2);
    QCOMPARE(QLXRealTableView::cellTexts(t->rowWidgets()[0]),
             (QStringList{"st-1", "a", "b", "c", "65.0", "60.0", "50.0", "40.0", "35.0", ""}));
    QCOMPARE(pagesAsked().first(), QStringLiteral("app=STATISTICS&limit=5&page=0"));
    tapPage(t, QStringLiteral("2"));
    QTRY_COMPARE(t->rowWidgets().size(), 2);
    // Page and total are the SLM page's; the SLM rows are left alone.
    QCOMPARE(meter->slmData->sdList.page.value(), 1);
    QCOMPARE(meter->slmData->sdList.total.value(), 7);
    // These two stay at 0 although the statistics table has turned a page, which pins down that
    // its paging state is not kept here.
    QCOMPARE(meter->statisticsData->sdList.page.value(), 0);
    QCOMPARE(meter->statisticsData->sdList.total.value(), 0);
    QVERIFY(meter->slmData->sdList.items.isEmpty());
}

void TstRealTableView::detailLinkOpensTheRecordNode()
{
    // The meter's branch of the device tree: live node, records with an SLM folder.
    auto root = std::make_shared<QLXDeviceNode>(QLXRealViewType::none, meter.get(), QStringLiteral("Meter"));
    root->appendChild(
        std::make_shared<QLXDeviceNode>(QLXRealViewType::real, meter.get(), QStringLiteral("实时")));
    auto branch =
        std::make_shared<QLXDeviceNode>(QLXRealViewType::history, meter.get(), QStringLiteral("历史回放"));
    // The folder is named with the app's view name, which ties the record below it to SLM.
    auto folder = std::make_shared<QLXDeviceNode>(QLXRealViewType::history, meter.get(),
                                                  qlxapp::viewName(QLXAppType::slm));
    auto record = std::make_shared<QLXDeviceNode>(QLXRealViewType::history, meter.get(),
                                                  QStringLiteral("rec-2"), QLXLocalNodeType::file);
    folder->appendChild(record);
    branch->appendChild(folder);
    root->appendChild(branch);
    hub->deviceNodes.assign({root});
    // Starts with a search text, so that the check for an empty one after the jump proves it was
    // cleared.
    hub->searchText.set(QStringLiteral("rec"));
    QList<QLXDeviceNode *> jumps;
    connect(&hub->jumpEventBus, &QLXJumpEventBus::fired, this, [&](QLXDeviceNode *n) { jumps << n; });

    auto *t = showTable<QLXSlmRealTableView>();
    QTRY_COMPARE(t->rowWidgets().size(), 5);
    // The second row is rec-2, the only record that the tree holds.
    QWidget *row = t->rowWidgets()[1];
    QWidget *link = QLXRealTableView::detailLink(row);
    QVERIFY(link);
    hover(link);
    QVERIFY(QLXRealTableView::isLinkHovered(row));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    unhover(link);
    QVERIFY(!QLXRealTableView::isLinkHovered(row));
    clickOn(link);
    QCOMPARE(jumps.size(), 1);
    QCOMPARE(jumps[0], record.get());
    QCOMPARE(hub->searchText.value(), QString());

    // A record the tree does not hold, or of another app's folder: nothing opens.
    clickOn(QLXRealTableView::detailLink(t->rowWidgets()[0]));
    // rec-2 is still in the tree, but under the SLM folder, so with FFT as the current app its
    // link must not open it. The jump count below covers both clicks.
    meter->appType.set(QLXAppType::fft);
    clickOn(QLXRealTableView::detailLink(t->rowWidgets()[1]));
    QCOMPARE(jumps.size(), 1);
}

void TstRealTableView::appSwitchOpensTheNewAppsFirstPage()
{
    nlohmann::ordered_json fft = nlohmann::ordered_json::array();
    // Numbers from 101 keep these names apart from the SLM ones, so a leftover SLM row cannot pass
    // for an FFT row. Seven records make two pages, against three for SLM.
    for (int i = 101; i <= 107; ++i)
        fft.push_back(slmRecord(i));
    fake.records["FFT"] = fft;
    // Has to run before the shared instance is asked for a page; cleanup() resets it again.
    installShellParts();
    auto *page = qobject_cast<QLXRealPage *>(QLXShellParts::instance().realPage(meter.get()));
    QVERIFY(page);
    kw->window->layout()->addWidget(page);
    page->show();
    kw->overlay->raise();
    // The table is looked up anew at each use, so no check after the app switch depends on a
    // pointer taken before it.
    const auto table = [page] { return page->realDataView()->findChild<QLXRealTableView *>(); };
    QTRY_VERIFY(table() && table()->pager()->totalPages() == 3);
    // The table stands at the foot of the data view's scrolling column.
    auto *column = qobject_cast<QScrollArea *>(page->realDataView());
    QVERIFY(column);
    // tapPage() needs the window to route a cell's centre to that cell, which fails while the
    // pager is scrolled out of view.
    column->ensureWidgetVisible(table()->pager());
    tapPage(table(), QStringLiteral("3"));
    QTRY_COMPARE(table()->rowWidgets().size(), 2);
    QCOMPARE(meter->slmData->sdList.page.value(), 2);

    // The meter's next frame is of the app picked in the selector.
    const int before = int(server->requests().size());
    // The frame is handed straight to the meter object, and the app type is expected to have
    // changed by the time the call returns.
    meter->onBytesReceived(framebuilder::liveValues(QStringLiteral("FFT"), {{"LAF", 50.0}}, 0));
    QCOMPARE(meter->appType.value(), QLXAppType::fft);
    QVERIFY(server->waitForRequests(before + 1));
    // The first request after the frame must already ask for page 0. The shared page value stood
    // at 2, so it has to be put back before the query is built, or FFT would be asked for a page
    // it does not have.
    QCOMPARE(pagesAsked().at(before), QStringLiteral("app=FFT&limit=5&page=0"));
    QTRY_COMPARE(table()->pager()->totalPages(), 2);
    // value(0) copes with an empty list, which indexing would not, while the rows are being
    // replaced.
    QTRY_COMPARE(QLXRealTableView::cellTexts(table()->rowWidgets().value(0)).value(0),
                 QStringLiteral("rec-101"));
    QCOMPARE(meter->slmData->sdList.page.value(), 0);
    QCOMPARE(framedPage(table()), QStringLiteral("1"));
}

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstRealTableView)
#include "tst_real_table_view.moc"
