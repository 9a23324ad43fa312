// The calibration records page against a fake meter: listing, the select-all
// box, deleting one or the ticked records after a confirmation, and records
// of another meter that must stay out of the page.
#include "../../utils/kit_test_util.h"

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/calibration/qlx_calibration_page.h"
#include "platform/registry.h"
#include "support/meter_server_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QLabel>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include <optional>

// Needed for the table of delete answers, whose first column holds whole responses.
Q_DECLARE_METATYPE(TestHttpResponse)

namespace {
struct FakeRecord
{
    int id;
    double value;
    QString time;
};

// A meter holding calibration records that its delete really removes.
class FakeCalibrationMeter
{
public:
    // Sent in this order on every list request, so the order here is the order of the rows on the
    // page.
    QList<FakeRecord> records;
    // The result code of the delete reply. With anything but 0 the meter refuses and keeps its
    // records.
    int deleteResult = 0;
    // When false, list requests get result 1 and no data.
    bool answerQueries = true;
    // Set: the delete gets this instead of its answer, after the meter
    // carried it out when `deleteActs`.
    std::optional<TestHttpResponse> deleteAnswer;
    // Matters only while deleteAnswer is set; without it a delete with result 0 always removes the
    // records.
    bool deleteActs = true;

    // The handler keeps a pointer to this object and reads the fields at each request, so later
    // changes take effect without attaching again. The object must stay in place for as long as
    // the server may call the handler.
    void attach(TestHttpServer &server)
    {
        server.setHandler([this](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
            if (r.path == "Q7400/api/app/v1/getcalibrationlist") {
                if (!answerQueries)
                    return TestHttpResponse::json(R"({"result":1,"msg":"busy"})");
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (const FakeRecord &f : records)
                    list.push_back(
                        {{"calibrationVal", f.value}, {"id", f.id}, {"dateTime", f.time.toStdString()}});
                nlohmann::ordered_json body = {{"result", 0}, {"data", list}};
                return TestHttpResponse::json(QByteArray::fromStdString(body.dump()));
            }
            if (r.path == "Q7400/api/app/v1/deletecalibrationitem") {
                const auto body = nlohmann::json::parse(r.body.toStdString());
                // Whether records go is decided apart from what is answered. With a dropped
                // connection as deleteAnswer and deleteActs true, the records are gone although
                // the page never hears of it; with deleteActs false they stay.
                if (deleteResult == 0 && (!deleteAnswer || deleteActs))
                    for (int id : body.at("ids"))
                        records.removeIf([id](const FakeRecord &f) { return f.id == id; });
                if (deleteAnswer)
                    return *deleteAnswer;
                // Builds for example {"result":3} for a refused delete.
                return TestHttpResponse::json(QByteArray(R"({"result":)") + QByteArray::number(deleteResult) +
                                              "}");
            }
            // Any other path is left to the server's own handling.
            return std::nullopt;
        });
    }
};
} // namespace

// One object runs all the tests, so init() builds the server, the meter, its records and the
// window anew each time. The tests act through clicks and check three sides: the rows, the
// messages and the requests that reached the server.
class TstCalibrationPage : public QObject, public MeterServerFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listsTheMetersRecords();
    void selectAllFollowsTheRows();
    void batchDeleteAfterConfirmation();
    void singleDeleteAndFailedDelete();
    void cancelSendsNothing();
    void disconnectedMeterGetsNoRequest_data();
    void disconnectedMeterGetsNoRequest();
    void disconnectedAtConfirmation();
    void anotherMetersRecordsStayOut();
    void lateReplyForAnotherMetersPageIsDropped();
    void deletesTakeOneTapWhileOneIsOut();
    void unansweredDeleteIsReadBack_data();
    void unansweredDeleteIsReadBack();
    void render();

private:
    QLXCalibrationPage *showPage(QLXDevice *device);
    QStringList rowTexts(QLXCalibrationPage *page) const;
    static bool rowsLaidOut(QLXCalibrationPage *page, int count);
    QList<QByteArray> posts() const;
    QLXModalWinWidget *confirmDialog() const;
    void answerConfirm(bool yes);

    std::unique_ptr<KitWindow> kw;
    FakeCalibrationMeter fake;
};

// The fake is attached before any page exists, because a page asks for its list as soon as it is
// shown. The meter is marked connected, since the page refuses deletes otherwise.
void TstCalibrationPage::init()
{
    QVERIFY(startServer(false, 2000));
    // Clears what the test before left behind, such as a refusing result code. Assigning in place
    // keeps the object's address.
    fake = FakeCalibrationMeter();
    fake.records = {{1, 50.04, QStringLiteral("2024-05-06 08:00:00")},
                    {2, 49.96, QStringLiteral("2024-05-07 09:30:00")},
                    {3, 51.25, QStringLiteral("2024/05/08 10:00")}};
    fake.attach(*server);
    makeMeter();
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    kw = std::make_unique<KitWindow>(QSize(1000, 700));
    new QVBoxLayout(kw->window.get());
    kw->window->layout()->setContentsMargins(0, 0, 0, 0);
}

// The window goes first and takes its pages along, so they are gone before the server they talk to
// is stopped.
void TstCalibrationPage::cleanup()
{
    kw.reset();
    stopServer();
    env.reset();
}

// The window owns the page from here on. A test that plays leaving the page deletes it itself,
// which also takes it out of the layout.
QLXCalibrationPage *TstCalibrationPage::showPage(QLXDevice *device)
{
    auto *page = new QLXCalibrationPage(device);
    kw->window->layout()->addWidget(page);
    page->show();
    // A page added later would lie above the overlay and cover its dialogs and messages, so the
    // overlay is brought back to the front.
    kw->overlay->raise();
    return page;
}

// Rows appear before the layout pass places them; a click before it lands on
// the wrong row.
bool TstCalibrationPage::rowsLaidOut(QLXCalibrationPage *page, int count)
{
    const auto rows = page->rowWidgets();
    // With no rows or a single row the count alone decides, as there is no order of positions to
    // compare.
    if (rows.size() != count)
        return false;
    for (int i = 1; i < rows.size(); ++i)
        if (rows[i]->y() <= rows[i - 1]->y())
            return false;
    return true;
}

// Gives one string per row, its label texts joined with a bar. The delete link is a label too,
// which is why each expected row ends with 删除.
QStringList TstCalibrationPage::rowTexts(QLXCalibrationPage *page) const
{
    QStringList out;
    for (QWidget *row : page->rowWidgets()) {
        QStringList cells;
        for (QLabel *l : row->findChildren<QLabel *>())
            cells << l->text();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Gives the bodies of the POST requests in order of arrival. The list queries do not show up here,
// so an empty result means that no delete was sent.
QList<QByteArray> TstCalibrationPage::posts() const
{
    QList<QByteArray> out;
    for (const TestHttpRequest &r : server->requests())
        if (r.method == "POST")
            out << r.body;
    return out;
}

// Gives null when no confirmation is open, so tests use it both to reach the dialog and to check
// that there is none.
QLXModalWinWidget *TstCalibrationPage::confirmDialog() const
{
    return qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXToastUtil::confirmKey()));
}

// The checks in here leave only this helper when they fail; the calling test is marked as failed
// but runs on.
void TstCalibrationPage::answerConfirm(bool yes)
{
    QLXModalWinWidget *dialog = confirmDialog();
    QVERIFY(dialog);
    auto *button = dialog->findChild<QLXElevatedButton *>(yes ? QStringLiteral("confirmButton")
                                                              : QStringLiteral("cancelButton"));
    QVERIFY(button);
    clickOn(button);
}

void TstCalibrationPage::listsTheMetersRecords()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    // Sensitivities are rounded to one decimal: 50.04 and 49.96 both show as 50.0, and 51.25 as
    // 51.3. The times appear as the meter sent them, whichever separator they use.
    QCOMPARE(rowTexts(page),
             (QStringList{"2024-05-06 08:00:00|50.0 mV/Pa|删除", "2024-05-07 09:30:00|50.0 mV/Pa|删除",
                          "2024/05/08 10:00|51.3 mV/Pa|删除"}));
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
    // Refresh reads the list again: a record added on the meter appears, unticked.
    clickOn(page->rowCheckBox(page->rowWidgets()[0]));
    fake.records.append({9, 48.0, QStringLiteral("2024-06-01 12:00:00")});
    clickOn(page->refreshButton());
    // Checked without waiting: the mark is cleared by the click itself, before the new list
    // arrives.
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
    QTRY_VERIFY(rowsLaidOut(page, 4));
    for (const auto &r : page->shownRecords())
        QVERIFY(!r->isSelected.value());
    QCOMPARE(page->rowWidgets()[0]->height(), 40);

    // A meter without records: the header row only, and the delete does nothing.
    fake.records.clear();
    clickOn(page->refreshButton());
    QTRY_VERIFY(rowsLaidOut(page, 0));
    // With no rows there is nothing to select, so the header box must not stay ticked.
    clickOn(page->headerCheckBox());
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
    clickOn(page->batchDeleteButton());
    QVERIFY(!confirmDialog());
    QVERIFY(posts().isEmpty());
}

// Follows the header box through its three states: all ticked gives true, none gives false, and
// anything between gives the mixed state. The row widgets are fetched once and reused, since
// ticking does not rebuild the rows.
void TstCalibrationPage::selectAllFollowsTheRows()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    const auto rows = page->rowWidgets();
    for (QWidget *row : rows)
        clickOn(page->rowCheckBox(row));
    QCOMPARE(page->selectAllState().value(), TriState::trueState);
    QCOMPARE(page->headerCheckBox()->shown(), TriState::trueState);
    // Unticking one of three gives mixed, unticking the other two gives false, and ticking one
    // again gives mixed.
    clickOn(page->rowCheckBox(rows[1]));
    QCOMPARE(page->selectAllState().value(), TriState::nullState);
    clickOn(page->rowCheckBox(rows[0]));
    clickOn(page->rowCheckBox(rows[2]));
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
    clickOn(page->rowCheckBox(rows[2]));
    QCOMPARE(page->selectAllState().value(), TriState::nullState);
    // The mixed mark: a click selects every row; the next clears them all.
    clickOn(page->headerCheckBox());
    QCOMPARE(page->selectAllState().value(), TriState::trueState);
    for (QWidget *row : rows)
        QCOMPARE(page->rowCheckBox(row)->shown(), TriState::trueState);
    clickOn(page->headerCheckBox());
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
    for (const auto &r : page->shownRecords())
        QVERIFY(!r->isSelected.value());
}

void TstCalibrationPage::batchDeleteAfterConfirmation()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    // The third row is ticked before the first on purpose, to show that the order of the clicks
    // does not reach the request.
    clickOn(page->rowCheckBox(page->rowWidgets()[2]));
    clickOn(page->rowCheckBox(page->rowWidgets()[0]));
    clickOn(page->batchDeleteButton());
    QVERIFY(confirmDialog());
    QCOMPARE(confirmDialog()->titleText()->text(), QStringLiteral("删除校准记录"));
    QVERIFY(confirmDialog()->findChild<QLXText *>() != nullptr);
    // The dialog holds several texts, so all of them are searched for the question.
    bool message = false;
    for (auto *t : confirmDialog()->findChildren<QLXText *>())
        message |= t->text() == QStringLiteral("是否批量删除校准历史记录?");
    QVERIFY(message);
    // Forgets the first list query, so that only the delete and what follows it are looked at.
    server->clearRequests();
    answerConfirm(true);
    QVERIFY(!confirmDialog());
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("删除成功"));
    // Ids in list order, then the list read again.
    QCOMPARE(posts(), QList<QByteArray>{R"({"ids":[1,3]})"});
    // Read right after the message appears, so the list must have been asked for again by then.
    QCOMPARE(server->requests().last().path, QByteArray("Q7400/api/app/v1/getcalibrationlist"));
    QTRY_COMPARE(rowTexts(page), QStringList{"2024-05-07 09:30:00|50.0 mV/Pa|删除"});
    QCOMPARE(page->selectAllState().value(), TriState::falseState);
}

// The row link deletes only its own record, without any tick, and its dialog has another title
// than the batch delete.
void TstCalibrationPage::singleDeleteAndFailedDelete()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    clickOn(page->rowDeleteLink(page->rowWidgets()[1]));
    QVERIFY(confirmDialog());
    QCOMPARE(confirmDialog()->titleText()->text(), QStringLiteral("校准记录"));
    answerConfirm(true);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("删除成功"));
    QCOMPARE(posts(), QList<QByteArray>{R"({"ids":[2]})"});
    QTRY_VERIFY(rowsLaidOut(page, 2));

    // Refused by the meter: "删除失败", and the list is still read again.
    fake.deleteResult = 3;
    fake.records.append({7, 47.0, QStringLiteral("later")}); // appears through the read-back
    server->clearRequests();
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    answerConfirm(true);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("删除失败"));
    // One delete and one list query.
    QCOMPARE(server->requests().size(), 2);
    // Two kept records plus the added one make three; without the second query the page would
    // still show two.
    QTRY_VERIFY(rowsLaidOut(page, 3));
}

void TstCalibrationPage::cancelSendsNothing()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    answerConfirm(false);
    QVERIFY(!confirmDialog());
    // Leaves time for a request sent by mistake to arrive before the check that there is none.
    QTest::qWait(20);
    QVERIFY(posts().isEmpty());
    QCOMPARE(page->rowWidgets().size(), 3);
}

// Both ways to start a delete have to check the connection.
void TstCalibrationPage::disconnectedMeterGetsNoRequest_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("batch delete") << true;
    QTest::newRow("row delete") << false;
}

void TstCalibrationPage::disconnectedMeterGetsNoRequest()
{
    QFETCH(bool, batch);
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    // Ticks all rows, so that the batch delete has something to do and is stopped by the
    // connection alone.
    clickOn(page->headerCheckBox());
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    // The cast gives both branches of the choice the same pointer type.
    clickOn(batch ? static_cast<QWidget *>(page->batchDeleteButton())
                  : page->rowDeleteLink(page->rowWidgets()[0]));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    QVERIFY(!confirmDialog());
    QVERIFY(posts().isEmpty());
}

// The connection is checked again on confirming, because it can be lost while the dialog is open.
void TstCalibrationPage::disconnectedAtConfirmation()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    answerConfirm(true);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    QTest::qWait(20);
    QVERIFY(posts().isEmpty());
}

// The hub keeps one record list shared by all pages, along with the device it belongs to. A page
// must show and delete those records only if that device is its own.
void TstCalibrationPage::anotherMetersRecordsStayOut()
{
    // The hub still holds the records of the meter shown before.
    QLXCalibrationPage *first = showPage(meter.get());
    QTRY_COMPARE(first->rowWidgets().size(), 3);
    // Leaves three ticked records in the hub, which the second page must not take for its own.
    clickOn(first->headerCheckBox());
    delete first;
    // Same model and host as the first meter, so its requests reach the same fake server; only the
    // serial number differs.
    QLXDevice other(QLXDeviceModel::devQlx7400, QStringLiteral("SN02"), QLXDeviceConnectMethod::newWork, true,
                    QStringLiteral("127.0.0.1"));
    other.connectStatus.set(QLXDeviceConnectStatus::connected);
    fake.answerQueries = false; // the other meter's query fails: the hub keeps SN01's list
    server->clearRequests();
    QLXCalibrationPage *page = showPage(&other);
    QVERIFY(server->waitForRequests(1));
    // The request has arrived, but its refusal still needs a moment to get back to the page.
    QTest::qWait(20);
    QCOMPARE(hub->calibrationRecords.size(), 3);
    QCOMPARE(page->rowWidgets().size(), 0);
    QVERIFY(page->shownRecords().empty());
    // Its ticked marks are not this page's to delete.
    clickOn(page->batchDeleteButton());
    QVERIFY(!confirmDialog());
    QVERIFY(posts().isEmpty());
    // Once this meter answers, its own records show.
    fake.answerQueries = true;
    fake.records = {{5, 40.0, QStringLiteral("t")}};
    clickOn(page->refreshButton());
    QTRY_VERIFY(rowsLaidOut(page, 1));
    // The successful answer moved the hub over to the second meter.
    QCOMPARE(hub->calibrationDevice.data(), &other);
}

// Replies may arrive in another order than the queries went out. A late one must not overwrite the
// list of the meter shown now, nor change the hub once its page is closed.
void TstCalibrationPage::lateReplyForAnotherMetersPageIsDropped()
{
    // Meter A's list comes late; by then the user has gone on to meter B's page.
    int asked = 0;
    server->setHandler([&asked](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        if (r.path != "Q7400/api/app/v1/getcalibrationlist")
            return std::nullopt;
        // Only the first query is slow; each later one is answered at once with the two records of
        // the other meter.
        if (++asked == 1) {
            TestHttpResponse a = TestHttpResponse::json(
                R"({"result":0,"data":[{"calibrationVal":50.0,"id":1,"dateTime":"A"}]})");
            a.delayMs = 300;
            return a;
        }
        return TestHttpResponse::json(R"({"result":0,"data":[{"calibrationVal":40.0,"id":7,"dateTime":"B"},)"
                                      R"({"calibrationVal":41.0,"id":8,"dateTime":"B"}]})");
    });
    QLXCalibrationPage *first = showPage(meter.get());
    // The first query must have reached the server before the page is closed, otherwise the second
    // meter's query would get the slow answer.
    QVERIFY(server->waitForRequests(1));
    delete first;
    QLXDevice other(QLXDeviceModel::devQlx7400, QStringLiteral("SN02"), QLXDeviceConnectMethod::newWork, true,
                    QStringLiteral("127.0.0.1"));
    other.connectStatus.set(QLXDeviceConnectStatus::connected);
    QLXCalibrationPage *page = showPage(&other);
    QTRY_VERIFY(rowsLaidOut(page, 2));
    // A's reply has come and gone: B's values stay.
    QTest::qWait(400);
    QCOMPARE(asked, 2);
    QCOMPARE(hub->calibrationDevice.data(), &other);
    QCOMPARE(page->rowWidgets().size(), 2);
    QCOMPARE(hub->calibrationRecords.at(0)->id, 7);

    // A reply that comes after its page was closed is dropped too.
    asked = 0;
    QLXCalibrationPage *again = showPage(meter.get());
    // The server's own count was not cleared: two queries from before plus this one make three.
    QVERIFY(server->waitForRequests(3));
    delete page;
    delete again;
    QTest::qWait(400);
    QCOMPARE(hub->calibrationDevice.data(), &other);
}

// While a delete is out, its links and buttons are locked, so further taps cannot send a second
// one or open a dialog. Refreshing stays possible.
void TstCalibrationPage::deletesTakeOneTapWhileOneIsOut()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    // Without a ticked row the batch delete would do nothing anyway, and the click on it further
    // down would prove nothing.
    clickOn(page->rowCheckBox(page->rowWidgets()[2]));
    // Collects every message, so that a second one would be noticed even if it replaced the first.
    const ToastRecorder toasts;
    server->clearRequests();
    // A slow meter: the delete is out while the user taps again.
    server->holdReplies(true);
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    answerConfirm(true);
    QVERIFY(server->waitForRequests(1));
    QVERIFY(!page->batchDeleteButton()->isEnabled());
    for (QWidget *row : page->rowWidgets())
        QVERIFY(!page->rowDeleteLink(row)->isEnabled());
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    clickOn(page->rowDeleteLink(page->rowWidgets()[1]));
    clickOn(page->batchDeleteButton());
    QVERIFY(!confirmDialog());
    // The list still refreshes meanwhile.
    clickOn(page->refreshButton());
    // The held delete is the first request and the refresh the second, so the refresh did not wait
    // for the delete's reply.
    QVERIFY(server->waitForRequests(2));
    server->holdReplies(false);
    QTRY_COMPARE(toasts.texts, QStringList{"删除成功"});
    QTRY_VERIFY(rowsLaidOut(page, 2));
    QCOMPARE(posts(), QList<QByteArray>{R"({"ids":[1]})"});
    // Free again.
    QVERIFY(page->batchDeleteButton()->isEnabled());
    QVERIFY(page->rowDeleteLink(page->rowWidgets()[0])->isEnabled());
    // Goes beyond the enabled flag: the link has to open its dialog again.
    clickOn(page->rowDeleteLink(page->rowWidgets()[0]));
    QVERIFY(confirmDialog());
}

// Each row pairs a broken or absent answer with what the meter really did, and the message follows
// the latter. A record gone from the list counts as deleted; one still listed gives an unknown
// result, not a failure.
void TstCalibrationPage::unansweredDeleteIsReadBack_data()
{
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QString>("toast");
    QTest::newRow("deleted, answered too late")
        << TestHttpResponse::silent() << true << QStringLiteral("删除成功");
    QTest::newRow("deleted, then dropped")
        << TestHttpResponse::dropped() << true << QStringLiteral("删除成功");
    QTest::newRow("dropped before deleting")
        << TestHttpResponse::dropped() << false << QStringLiteral("删除结果未知，请检查设备");
    // A reply that cannot be trusted counts as none.
    const TestHttpResponse cut = TestHttpResponse::json(R"({"result":)");
    // The body reports success but the status is 500, so the body must not be believed.
    const TestHttpResponse failed = TestHttpResponse::json(R"({"result":0})", 500);
    QTest::newRow("deleted, cut-off JSON") << cut << true << QStringLiteral("删除成功");
    QTest::newRow("deleted, HTTP 500") << failed << true << QStringLiteral("删除成功");
    QTest::newRow("kept, cut-off JSON") << cut << false << QStringLiteral("删除结果未知，请检查设备");
    QTest::newRow("kept, HTTP 500") << failed << false << QStringLiteral("删除结果未知，请检查设备");
}

// Without a usable answer the page reads the list again and judges the delete by whether the
// record is still there.
void TstCalibrationPage::unansweredDeleteIsReadBack()
{
    QFETCH(TestHttpResponse, answer);
    QFETCH(bool, acts);
    // Set before any request goes out, so the case without an answer gives up after 300 ms, well
    // within the time the waits below allow.
    QLXHttpDevice::timing().transferTimeoutMs = 300;
    fake.deleteAnswer = answer;
    fake.deleteActs = acts;
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    clickOn(page->rowDeleteLink(page->rowWidgets()[1]));
    answerConfirm(true);
    QFETCH(QString, toast);
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    // Record 2 is gone only if the meter acted, which leaves two rows of three; otherwise all
    // three stay.
    QTRY_VERIFY(rowsLaidOut(page, acts ? 2 : 3));
    // The lock must be lifted even when no proper answer came, or no further delete would be
    // possible.
    QVERIFY(page->rowDeleteLink(page->rowWidgets()[0])->isEnabled());
}

// Saves two pictures next to the test program for people to look at, one of the page and one with
// the dialog open. Nothing is compared; the test fails only if a step before fails or a picture
// cannot be saved.
void TstCalibrationPage::render()
{
    QLXCalibrationPage *page = showPage(meter.get());
    QTRY_VERIFY(rowsLaidOut(page, 3));
    clickOn(page->rowCheckBox(page->rowWidgets()[1]));
    // Lets the new tick be painted before the window is grabbed.
    QApplication::processEvents();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    QVERIFY(kw->window->grab().save(dir + QStringLiteral("/calibration_page.png")));
    clickOn(page->batchDeleteButton());
    QApplication::processEvents();
    QVERIFY(kw->window->grab().save(dir + QStringLiteral("/calibration_confirm.png")));
}

// Creates the application and runs the private slots in the order of their declaration. The moc
// file included below is needed because the class with Q_OBJECT is defined in a source file, not
// in a header.
QTEST_MAIN(TstCalibrationPage)
#include "tst_calibration_page.moc"
