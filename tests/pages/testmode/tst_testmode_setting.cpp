// The test mode dialog against a fake meter: opening only for a connected
// meter whose modes were read, the range checks, what each mode sends, the
// read-back, and the app the settings are meant for.
#include "../../utils/kit_test_util.h"

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/testmode/qlx_testmode_setting.h"
#include "platform/registry.h"
#include "support/meter_server_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_time_pick_box.h"
#include "utils/widgets/qlx_wheel_picker.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

// Runs the test mode dialog over HTTP against a fake meter and compares the toasts, the open
// panel, the requests received and the state of the device object. The fake answers from tables
// per app that a test edits before opening the dialog, and its hooks can change the meter in the
// middle of a request. init() starts the server, attaches the fake and marks the meter as
// connected. openDialog() then empties the request log, so paths() and cfgBody() report what
// happened after the opening. The macro lets a TestHttpResponse be a column of a data table.
Q_DECLARE_METATYPE(TestHttpResponse)

namespace {
using json = nlohmann::ordered_json;

// A meter that keeps the test mode and parameters of each app and reports
// them back; its mode change applies to the app it runs.
class FakeTestModeMeter
{
public:
    // A mode change request names no app, so this decides whose entry in `modes` it alters. The
    // status request reports it too.
    QString currentApp = QStringLiteral("SLM");
    // Keyed by the app names used in the JSON. The numbers are those sent as "testmode": 0 manual,
    // 1 auto, 2 timing, 3 trigger.
    QHash<QString, int> modes;
    // One parameter object per app, without the app name and the mode, which are kept as the key
    // and in `modes`. The ordered JSON type keeps the fields in insertion order.
    QHash<QString, json> cfgs;
    // The code returned for a mode change. Anything but 0 is a refusal and leaves `modes` as it
    // was; cfgResult does the same for the parameters.
    int changeResult = 0;
    int cfgResult = 0;
    QByteArray refusalMsg; // the "msg" of a refusal, none when empty
    // Run as a mode change arrives: before the meter takes it, and after.
    std::function<void()> beforeMode, afterMode;
    // When false, the read request gets a body that is not JSON, which makes the opening of the
    // dialog fail.
    bool readable = true;
    // A request of this path (without "/") gets this instead of its answer,
    // after the meter carried it out when `acts`.
    QByteArray unanswered;
    // Sent for the path in `unanswered`. It can be silence, a dropped connection, cut-off JSON or
    // an HTTP error, so the sender can't tell from it whether the meter acted.
    TestHttpResponse missingAnswer;
    bool acts = true;

    // Gives the five apps the same start: manual mode, a 10 minute test, a 1 minute interval, 2
    // repetitions, a threshold of 80.0 and no start time. Many expected bodies in the tests below
    // are built from these values.
    FakeTestModeMeter()
    {
        for (const char *app : {"SLM", "STATISTICS", "1/1 OCT", "1/3 OCT", "FFT"}) {
            modes[QString::fromLatin1(app)] = 0;
            cfgs[QString::fromLatin1(app)] =
                json{{"IntervalTime", "00:01:00"}, {"StartTime", ""},      {"TestTime", "00:10:00"},
                     {"LAFLimit", 80.0},           {"TestRepeatCount", 2}, {"TestRepeatForeverMode", false}};
        }
    }

    // The handler captures `this`, so the fake has to stay at its address for as long as the
    // server may call it. It reads the members anew for each request, which lets a test change
    // them after attaching. For other paths it returns nullopt and gives no answer of its own.
    void attach(TestHttpServer &server)
    {
        server.setHandler([this](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
            if (r.path == "Q7400/api/app/v1/gettestmode") {
                if (!readable)
                    return TestHttpResponse::json("not json");
                json body = {{"result", 0}};
                for (auto it = cfgs.begin(); it != cfgs.end(); ++it) {
                    json entry = it.value();
                    // The mode goes out as a string, such as "3", while it is kept as an int here.
                    entry["TestMode"] = std::to_string(modes.value(it.key()));
                    body[it.key().toStdString()] = entry;
                }
                return TestHttpResponse::json(QByteArray::fromStdString(body.dump()));
            }
            if (r.path == "Q7400/api/device/v1/status")
                return TestHttpResponse::json(R"({"result":0,"status":0,"app":")" + currentApp.toUtf8() +
                                              "\"}");
            // False just for the path a test has picked; that request gets missingAnswer, while
            // the others are answered as usual.
            const bool answers = r.path != unanswered;
            if (r.path == "Q7400/api/app/v1/changetestmode") {
                // Runs before currentApp is read below, so a hook that switches the app makes the
                // mode land on the new app.
                if (beforeMode)
                    beforeMode();
                // An accepted mode is stored when the request is answered, or when it is not but
                // `acts` is set. The number is the value of the first query item, so "testmode=2"
                // stores 2.
                if (changeResult == 0 && (answers || acts))
                    modes[currentApp] = r.queryItems().value(0).second.toInt();
                // The mode is already stored by now, so an app switch made in this hook leaves it
                // with the app that was running before.
                if (afterMode)
                    afterMode();
                if (!answers)
                    return missingAnswer;
                return result(changeResult);
            }
            if (r.path == "Q7400/api/app/v1/settestcfg") {
                json body = json::parse(r.body.toStdString());
                // Leaves before the parameters are stored: this is the case of a request lost on
                // its way to the meter.
                if (!answers && !acts)
                    return missingAnswer;
                if (cfgResult == 0) {
                    const QString app = QString::fromStdString(body["app"].get<std::string>());
                    // The name has served as the table key. Erasing it gives the stored object the
                    // same shape as the initial ones, so a later read reports no extra field. The
                    // whole entry is replaced, so a field the dialog left out would be missing
                    // from the read-back.
                    body.erase("app");
                    cfgs[app] = body;
                }
                if (!answers)
                    return missingAnswer;
                return result(cfgResult);
            }
            return std::nullopt;
        });
    }

    // Code 1 with the message "busy" gives {"result":1,"msg":"busy"}, and code 0 leaves the
    // message out. The message is inserted without JSON escaping, so tests have to use plain text
    // without quotes or backslashes.
    TestHttpResponse result(int code) const
    {
        QByteArray body = R"({"result":)" + QByteArray::number(code);
        if (code != 0 && !refusalMsg.isEmpty())
            body += ",\"msg\":\"" + refusalMsg + '"';
        return TestHttpResponse::json(body + '}');
    }
};
} // namespace

// QObject has to stay the first base class, as moc requires. The fixture base supplies the server,
// the meter and the environment used below.
class TstTestModeSetting : public QObject, public MeterServerFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnlyForAConnectedMeterWithReadModes();
    void secondTapAnsweredLateKeepsTheOpenPanel();
    void formFollowsTheMode();
    void repeatCountSaysWhyAKeyIsDropped_data();
    void repeatCountSaysWhyAKeyIsDropped();
    void checksAndWhatIsSent_data();
    void checksAndWhatIsSent();
    void timingTestReadsBackAsSet();
    void refusedModeSendsNoParameters();
    void noAnswerIsUnknownAndReadBack_data();
    void noAnswerIsUnknownAndReadBack();
    void settingsGoOnlyToTheAppTheDialogWasOpenedFor();
    void cancelSendsNothing();
    void closesWhenATestStartsByItself();
    void refusalShowsTheMetersReason_data();
    void refusalShowsTheMetersReason();
    void modeChangeDuringAnAppChangeTellsWhatTheMeterHolds_data();
    void modeChangeDuringAnAppChangeTellsWhatTheMeterHolds();
    void okTakesOneTapWhileTheSettingIsOut_data();
    void okTakesOneTapWhileTheSettingIsOut();
    void render();

private:
    QLXTestModeSetting *openDialog();
    void chooseMode(QLXTestModeSetting *dialog, QLXTestMode mode);
    void type(QLXLineField *field, const QString &text);
    QList<QByteArray> paths() const;
    QByteArray cfgBody() const;

    std::unique_ptr<KitWindow> kw;
    // A plain member, because the server's handler holds its address. init() resets it by
    // assignment, which keeps that address.
    FakeTestModeMeter fake;
};

void TstTestModeSetting::init()
{
    QVERIFY(startServer(false, 2000));
    // Clears the tables, result codes and hooks left by the previous test, so that each test
    // starts with a meter that accepts everything.
    fake = FakeTestModeMeter();
    fake.attach(*server);
    makeMeter();
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    kw = std::make_unique<KitWindow>(QSize(1000, 700));
}

// The window goes first, so that a dialog still open is destroyed while the server and the
// environment exist.
void TstTestModeSetting::cleanup()
{
    kw.reset();
    stopServer();
    env.reset();
}

// Waits for the opening coroutine while the event loop runs, so the fake can answer the read in
// the meantime. Returns null when the opening was refused or the panel holds no dialog; callers
// check this before they go on.
QLXTestModeSetting *TstTestModeSetting::openDialog()
{
    const bool opened = QCoro::waitFor(openTestModeSetting(meter.get()));
    if (!opened)
        return nullptr;
    QWidget *panel = kw->overlay->panelContent(QLXTestModeSetting::panelKey());
    auto *dialog = panel ? panel->findChild<QLXTestModeSetting *>() : nullptr;
    QApplication::processEvents();
    // Drops the read made by the opening. Without this, each expected request list would have to
    // begin with it.
    server->clearRequests();
    return dialog;
}

// Picks the mode through the drop-down as a user would. The rows stand in the order of the enum
// values, so timing, with value 2, is the third row. A failed check returns from this helper alone
// and the calling test carries on.
void TstTestModeSetting::chooseMode(QLXTestModeSetting *dialog, QLXTestMode mode)
{
    QApplication::processEvents();
    clickOn(dialog->modeBox()->frame());
    QVERIFY(dialog->modeBox()->popupList());
    const auto rows = dialog->modeBox()->popupList()->findChildren<QLXElevatedButton *>();
    // Guards the index below as well as the number of modes offered.
    QCOMPARE(rows.size(), 4);
    clickOn(rows[int(mode)]);
    QTRY_COMPARE(dialog->chosenMode.value(), mode);
    QApplication::processEvents(); // the new form laid out
}

// Replaces the text with real key events so that the field's input filter sees each character,
// then commits with Return. What stays in the field can therefore be shorter than `text`.
void TstTestModeSetting::type(QLXLineField *field, const QString &text)
{
    QVERIFY(field);
    clickOn(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The target keeps the leading "/" and the query, unlike `path`. That is why the expected strings
// have the slash, and why some end in a bare "?".
QList<QByteArray> TstTestModeSetting::paths() const
{
    QList<QByteArray> out;
    for (const TestHttpRequest &r : server->requests())
        out << r.method + ' ' + r.target;
    return out;
}

// Returns the body of the first settings request, or an empty array when none was sent; the data
// tables use an empty body for that case.
QByteArray TstTestModeSetting::cfgBody() const
{
    for (const TestHttpRequest &r : server->requests())
        if (r.path == "Q7400/api/app/v1/settestcfg")
            return r.body;
    return {};
}

void TstTestModeSetting::opensOnlyForAConnectedMeterWithReadModes()
{
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    QVERIFY(!QCoro::waitFor(openTestModeSetting(meter.get())));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    // A meter that isn't connected is refused before anything is asked of it.
    QVERIFY(server->requests().isEmpty());

    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    fake.readable = false;
    QVERIFY(!QCoro::waitFor(openTestModeSetting(meter.get())));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("获取测试模式失败"));
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));

    fake.readable = true;
    // Changed before the opening, because the dialog takes its mode from the read made then.
    fake.modes[QStringLiteral("SLM")] = 3;
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    auto *window =
        qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXTestModeSetting::panelKey()));
    QVERIFY(window);
    QCOMPARE(window->box()->size(), QSize(600, 420));
    QCOMPARE(window->titleText()->text(), QStringLiteral("测试模式设置"));
    QCOMPARE(dialog->size(), QSize(600, 372));
    // The mode the meter reported is the one shown.
    QCOMPARE(dialog->chosenMode.value(), QLXTestMode::trigger);
    QCOMPARE(dialog->modeBox()->shownChoice(), QStringLiteral("触发测试"));
    // The close icon closes it without sending.
    clickOn(window->closeButton());
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QVERIFY(server->requests().isEmpty());
}

void TstTestModeSetting::secondTapAnsweredLateKeepsTheOpenPanel()
{
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    // Remembers the first panel, so that the check below can tell it from another one opened under
    // the same key.
    QPointer<QWidget> panel = kw->overlay->panelContent(QLXTestModeSetting::panelKey());
    chooseMode(dialog, QLXTestMode::auto_);
    // The answer to a second tap comes while the first panel is open: it is
    // asked for, but no second panel goes over the first.
    QVERIFY(QCoro::waitFor(openTestModeSetting(meter.get())));
    QCOMPARE(paths(), QList<QByteArray>{"GET /Q7400/api/app/v1/gettestmode"});
    QCOMPARE(kw->overlay->openPanelKeys(), QStringList{QLXTestModeSetting::panelKey()});
    QCOMPARE(kw->overlay->panelContent(QLXTestModeSetting::panelKey()), panel.data());
    // The auto mode was chosen but not sent, so the meter still reports manual. The second read
    // must not overwrite the user's choice in the open dialog.
    QCOMPARE(dialog->chosenMode.value(), QLXTestMode::auto_);
}

void TstTestModeSetting::formFollowsTheMode()
{
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    // Lists the input boxes by object name in the order findChildren() returns them, so the
    // comparisons below check which fields a mode has and also their order.
    auto names = [&] {
        QStringList out;
        for (QWidget *w : dialog->form()->findChildren<QWidget *>())
            if (w->objectName().endsWith(QStringLiteral("Box")))
                out << w->objectName();
        return out;
    };
    // Manual mode, which the fake reports at first, has no parameters to enter.
    QCOMPARE(names(), QStringList());
    chooseMode(dialog, QLXTestMode::auto_);
    QCOMPARE(names(), (QStringList{"testTimeBox", "intervalTimeBox", "repeatCountBox", "repeatForeverBox"}));
    auto *count = dialog->form()->findChild<QLXRowInputIntBox *>();
    QVERIFY(!count->field()->isReadOnly());
    // The filter keeps 1..999 without a leading zero.
    type(count->field(), QStringLiteral("0"));
    QCOMPARE(dialog->repeatCount.value(), 2); // empty text: the meter's count again
    QCOMPARE(count->field()->text(), QStringLiteral("2"));
    type(count->field(), QStringLiteral("1000"));
    // The fourth digit is dropped as it is typed, so "1000" leaves "100" in the field and that is
    // committed.
    QCOMPARE(dialog->repeatCount.value(), 100);
    // Infinite makes the count read-only.
    clickOn(dialog->form()->findChild<QWidget *>(QStringLiteral("repeatForeverBox")));
    QApplication::processEvents();
    QVERIFY(dialog->repeatForever.value());
    // The box is looked up again instead of using `count`, so the check doesn't depend on the
    // earlier widget having survived the change.
    QVERIFY(dialog->form()->findChild<QLXRowInputIntBox *>()->field()->isReadOnly());

    chooseMode(dialog, QLXTestMode::timing);
    QCOMPARE(names(), (QStringList{"testTimeBox", "startTimeBox"}));
    // The meter reported no start time: the box shows the present time of day.
    const QTime shown = QTime::fromString(
        dialog->form()->findChild<QLXTimePickBox *>(QStringLiteral("startTimeBox"))->shownText(),
        QStringLiteral("HH:mm:ss"));
    QVERIFY(shown.isValid());
    // Allows a few seconds between the filling of the box and this check.
    QVERIFY(qAbs(shown.secsTo(QTime::currentTime())) < 5);
    chooseMode(dialog, QLXTestMode::trigger);
    QCOMPARE(names(), (QStringList{"testTimeBox", "intervalTimeBox", "lafLimitBox"}));
    auto *laf = dialog->form()->findChild<QLXRowInputNumBox *>();
    QCOMPARE(laf->field()->text(), QStringLiteral("80.0"));
    type(laf->field(), QStringLiteral("abc"));
    // Text that is no number is not committed: the value stays, and the field goes back to showing
    // it.
    QCOMPARE(dialog->lafLimit.value(), 80.0);
    QCOMPARE(laf->field()->text(), QStringLiteral("80.0"));
    type(laf->field(), QStringLiteral("95.25"));
    // The value keeps both decimals although the field shows one; after the mode switches below
    // the same 95.25 reads "95.3".
    QCOMPARE(dialog->lafLimit.value(), 95.25);
    // Values committed before survive switching modes.
    chooseMode(dialog, QLXTestMode::auto_);
    QCOMPARE(dialog->repeatCount.value(), 100);
    QVERIFY(dialog->repeatForever.value());
    chooseMode(dialog, QLXTestMode::trigger);
    QCOMPARE(dialog->form()->findChild<QLXRowInputNumBox *>()->field()->text(), QStringLiteral("95.3"));
}

void TstTestModeSetting::repeatCountSaysWhyAKeyIsDropped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("told");
    // `kept` is what the filter leaves in the field. Each dropped key must raise the toast, while
    // "999" passes whole and raises none.
    QTest::newRow("a fourth digit") << "1234"
                                    << "123" << true;
    QTest::newRow("a letter") << "12a"
                              << "12" << true;
    QTest::newRow("a leading zero") << "07"
                                    << "7" << true;
    QTest::newRow("in range") << "999"
                              << "999" << false;
}

// Stops before Return, because the text and the toast have to be right while typing, before
// anything is committed.
void TstTestModeSetting::repeatCountSaysWhyAKeyIsDropped()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, told);
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    auto *field = dialog->form()->findChild<QLXRowInputIntBox *>()->field();
    clickOn(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
    QApplication::processEvents();
    // With nothing dropped the toast text must be empty, so a message shown for valid input fails
    // the test as well.
    QCOMPARE(kw->overlay->currentToastText(), told ? QStringLiteral("请输入1-999之间的重复次数") : QString());
}

void TstTestModeSetting::checksAndWhatIsSent_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("meterCount");
    QTest::addColumn<bool>("forever");
    QTest::addColumn<QString>("laf"); // typed into the threshold field, "" for none
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QByteArray>("sent"); // the settings body, "" when none
    const QString repeat = QStringLiteral("请输入1-999之间的重复次数");
    const QString threshold = QStringLiteral("请输入20-160之间的阈值");
    const QString ok = QStringLiteral("设置成功");
    // Manual mode has no parameters, so one request changes the mode and no settings body follows.
    QTest::newRow("manual: the mode alone") << 0 << 2 << false << "" << ok << QByteArray();
    // Counts of 0 and 1000 come from the meter, since the field's filter would not let them be
    // typed. The check on confirming has to catch them.
    QTest::newRow("auto count 0") << 1 << 0 << false << "" << repeat << QByteArray();
    QTest::newRow("auto count 1000") << 1 << 1000 << false << "" << repeat << QByteArray();
    // With infinite repetition the count doesn't matter: 0 passes the check and is sent back as
    // the meter gave it.
    QTest::newRow("auto forever with count 0")
        << 1 << 0 << true << "" << ok
        << QByteArray(R"({"app":"SLM","TestTime":"00:10:00","IntervalTime":"00:01:00",)"
                      R"("TestRepeatForeverMode":true,"TestRepeatCount":0,"LAFLimit":80.0,"StartTime":""})");
    QTest::newRow("auto count 999") << 1 << 999 << false << "" << ok
                                    << QByteArray(R"({"app":"SLM","TestTime":"00:10:00","IntervalTime":)"
                                                  R"("00:01:00","TestRepeatForeverMode":false,)"
                                                  R"("TestRepeatCount":999,"LAFLimit":80.0,"StartTime":""})");
    // 19.9 and 160.1 lie just outside the range, while 20 and 160 further down are accepted, so
    // both limits belong to it.
    QTest::newRow("trigger 19.9") << 3 << 2 << false << "19.9" << threshold << QByteArray();
    QTest::newRow("trigger 160.1") << 3 << 2 << false << "160.1" << threshold << QByteArray();
    // Comparisons with NaN are false, so a check written as "below 20 or above 160" would let it
    // through; the row requires it to be refused.
    QTest::newRow("trigger NaN") << 3 << 2 << false << "NaN" << threshold << QByteArray();
    // The bodies are compared byte for byte, so the order of the fields and the form of the
    // numbers count: 20 typed goes out as 20.0.
    QTest::newRow("trigger 20") << 3 << 2 << false << "20" << ok
                                << QByteArray(R"({"app":"SLM","TestTime":"00:10:00","IntervalTime":)"
                                              R"("00:01:00","TestRepeatForeverMode":false,)"
                                              R"("TestRepeatCount":2,"LAFLimit":20.0,"StartTime":""})");
    QTest::newRow("trigger 160") << 3 << 2 << false << "160" << ok
                                 << QByteArray(R"({"app":"SLM","TestTime":"00:10:00","IntervalTime":)"
                                               R"("00:01:00","TestRepeatForeverMode":false,)"
                                               R"("TestRepeatCount":2,"LAFLimit":160.0,"StartTime":""})");
}

void TstTestModeSetting::checksAndWhatIsSent()
{
    QFETCH(int, mode);
    QFETCH(int, meterCount);
    QFETCH(bool, forever);
    QFETCH(QString, laf);
    QFETCH(QString, toast);
    QFETCH(QByteArray, sent);
    // Has to happen before openDialog(), which reads the parameters into the dialog.
    fake.cfgs[QStringLiteral("SLM")]["TestRepeatCount"] = meterCount;
    fake.cfgs[QStringLiteral("SLM")]["TestRepeatForeverMode"] = forever;
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    if (mode != 0)
        chooseMode(dialog, QLXTestMode(mode));
    if (!laf.isEmpty())
        type(dialog->form()->findChild<QLXRowInputNumBox *>()->field(), laf);
    server->clearRequests();
    clickOn(dialog->okButton());
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    const bool accepted = toast == QStringLiteral("设置成功");
    if (!accepted) {
        // Leaves time for a request sent by mistake to arrive; without the wait the empty log
        // would prove little.
        QTest::qWait(20);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
        return;
    }
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    // The order is part of the check: first the mode, then the parameters if there are any, and
    // last the read that brings the device object up to date.
    QList<QByteArray> expected{"POST /Q7400/api/app/v1/changetestmode?testmode=" + QByteArray::number(mode)};
    if (!sent.isEmpty())
        expected << "POST /Q7400/api/app/v1/settestcfg?";
    expected << "GET /Q7400/api/app/v1/gettestmode";
    QCOMPARE(paths(), expected);
    QCOMPARE(cfgBody(), sent);
    QCOMPARE(meter->slmData->testMode.value(), QLXTestMode(mode));
}

void TstTestModeSetting::timingTestReadsBackAsSet()
{
    // These two differ from the fake's initial values and have no field in the timing form. If the
    // dialog sent defaults for what it doesn't show, the body compared below would reveal it.
    fake.cfgs[QStringLiteral("SLM")]["TestRepeatForeverMode"] = true;
    fake.cfgs[QStringLiteral("SLM")]["LAFLimit"] = 65.5;
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::timing);
    // 1 h 30 min on the duration's wheels, 08:15:00 on the start time's.
    auto pick = [&](const char *box, int h, int m, int s) {
        auto *b = dialog->form()->findChild<QLXTimePickBox *>(QString::fromLatin1(box));
        QVERIFY(b);
        clickOn(b);
        QVERIFY(b->isOpen());
        // The wheels are hours, minutes and seconds in that order; the button clicked below closes
        // the box and takes the values over.
        b->wheels()[0]->setValue(h);
        b->wheels()[1]->setValue(m);
        b->wheels()[2]->setValue(s);
        clickOn(b->okButton());
        QVERIFY(!b->isOpen());
    };
    pick("testTimeBox", 1, 30, 0);
    pick("startTimeBox", 8, 15, 0);
    QCOMPARE(dialog->form()->findChild<QLXTimePickBox *>(QStringLiteral("testTimeBox"))->shownText(),
             QStringLiteral("01:30:00"));
    clickOn(dialog->okButton());
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("设置成功"));
    // Interval, repetition and threshold go back unchanged.
    QCOMPARE(cfgBody(), QByteArray(R"({"app":"SLM","TestTime":"01:30:00","IntervalTime":"00:01:00",)"
                                   R"("TestRepeatForeverMode":true,"TestRepeatCount":2,"LAFLimit":65.5,)"
                                   R"("StartTime":"08:15:00"})"));
    // Read back from the meter: what the next opening shows.
    QCOMPARE(meter->slmData->testMode.value(), QLXTestMode::timing);
    const TestModeCfg &cfg = meter->slmData->testModeCfg;
    QCOMPARE(cfg.testTime, QStringLiteral("01:30:00"));
    QCOMPARE(cfg.startTime, QStringLiteral("08:15:00"));
    QCOMPARE(cfg.intervalTime, QStringLiteral("00:01:00"));
    QCOMPARE(cfg.testRepeatCount, 2);
    // Opens a second dialog, which has to start from the stored mode and start time and no longer
    // from manual.
    QLXTestModeSetting *again = openDialog();
    QVERIFY(again);
    QCOMPARE(again->chosenMode.value(), QLXTestMode::timing);
    QCOMPARE(again->form()->findChild<QLXTimePickBox *>(QStringLiteral("startTimeBox"))->shownText(),
             QStringLiteral("08:15:00"));
}

void TstTestModeSetting::refusedModeSendsNoParameters()
{
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::timing);
    fake.changeResult = 1;
    clickOn(dialog->okButton());
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("设置失败"));
    // One request in the log means that the settings did not follow the refused mode, and that
    // nothing was read back.
    QCOMPARE(paths(), QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=2"});
    QVERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QCOMPARE(dialog->chosenMode.value(), QLXTestMode::timing);
    // The parameters refused: the mode went through, still "设置失败", nothing read.
    fake.changeResult = 0;
    fake.cfgResult = 2;
    server->clearRequests();
    // The earlier failure toast has the same text as the one expected next. Replacing it with an
    // empty one keeps the comparison below from passing on the old message.
    kw->overlay->showToast(QString(), 10);
    QTRY_VERIFY(dialog->okButton()->isEnabled()); // past the double-click interval
    clickOn(dialog->okButton());
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("设置失败"));
    // The mode is sent again with the second attempt, although it was the parameters that the
    // meter then refused.
    QCOMPARE(paths(), (QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=2",
                                         "POST /Q7400/api/app/v1/settestcfg?"}));
    QVERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
}

void TstTestModeSetting::noAnswerIsUnknownAndReadBack_data()
{
    // Each row names the request that gets no usable answer, what arrives instead, and whether the
    // meter acted on it. The remaining columns are the requests expected after that, the duration
    // the meter then reports, and the toast.
    QTest::addColumn<QByteArray>("unanswered");
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QString>("cfgTestTime");
    QTest::addColumn<QString>("toast");
    // Written without the leading "/", because the fake compares them with the request's path; the
    // lists below hold targets and have it.
    const QByteArray mode = "Q7400/api/app/v1/changetestmode";
    const QByteArray cfg = "Q7400/api/app/v1/settestcfg";
    const QList<QByteArray> modeOnly{"POST /Q7400/api/app/v1/changetestmode?testmode=2",
                                     "GET /Q7400/api/app/v1/gettestmode"};
    const QList<QByteArray> both{"POST /Q7400/api/app/v1/changetestmode?testmode=2",
                                 "POST /Q7400/api/app/v1/settestcfg?", "GET /Q7400/api/app/v1/gettestmode"};
    // The mode read back as taken: the settings follow.
    const QList<QByteArray> modeReadThenBoth{
        "POST /Q7400/api/app/v1/changetestmode?testmode=2", "GET /Q7400/api/app/v1/gettestmode",
        "POST /Q7400/api/app/v1/settestcfg?", "GET /Q7400/api/app/v1/gettestmode"};
    const QString done = QStringLiteral("设置成功");
    const QString unknown = QStringLiteral("设置结果未知，请检查设备");
    // The timed mode with a new duration: what the meter then runs is read back.
    QTest::newRow("mode answered too late")
        << mode << TestHttpResponse::silent() << true << modeReadThenBoth << "01:00:00" << done;
    QTest::newRow("mode taken, then dropped")
        << mode << TestHttpResponse::dropped() << true << modeReadThenBoth << "01:00:00" << done;
    // The read-back still reports manual mode, so the settings are not sent, the duration stays at
    // 10 minutes and the toast calls the result unknown.
    QTest::newRow("dropped before the mode was taken")
        << mode << TestHttpResponse::dropped() << false << modeOnly << "00:10:00" << unknown;
    // A lost answer to the settings is settled by one read: the new duration found there counts as
    // success, the old one as unknown. The settings are not sent a second time.
    QTest::newRow("settings answered too late")
        << cfg << TestHttpResponse::silent() << true << both << "01:00:00" << done;
    QTest::newRow("dropped before the settings were taken")
        << cfg << TestHttpResponse::dropped() << false << both << "00:10:00" << unknown;
    // A reply that cannot be trusted counts as none.
    const TestHttpResponse cut = TestHttpResponse::json(R"({"result":)");
    // The body claims success but the status is 500, so the reply must not be taken as a
    // confirmation. The rows using it expect a read-back to decide.
    const TestHttpResponse failed = TestHttpResponse::json(R"({"result":0})", 500);
    QTest::newRow("mode taken, cut-off JSON") << mode << cut << true << modeReadThenBoth << "01:00:00" << done;
    QTest::newRow("mode taken, HTTP 500") << mode << failed << true << modeReadThenBoth << "01:00:00" << done;
    QTest::newRow("mode not taken, HTTP 500") << mode << failed << false << modeOnly << "00:10:00" << unknown;
    QTest::newRow("settings taken, cut-off JSON") << cfg << cut << true << both << "01:00:00" << done;
    QTest::newRow("settings taken, HTTP 500") << cfg << failed << true << both << "01:00:00" << done;
    QTest::newRow("settings not taken, cut-off JSON") << cfg << cut << false << both << "00:10:00" << unknown;
}

void TstTestModeSetting::noAnswerIsUnknownAndReadBack()
{
    QFETCH(QByteArray, unanswered);
    QFETCH(TestHttpResponse, answer);
    QFETCH(bool, acts);
    // The silent rows have to wait for the transfer to time out, and this shortens that wait.
    QLXHttpDevice::timing().transferTimeoutMs = 300;
    fake.unanswered = unanswered;
    fake.missingAnswer = answer;
    fake.acts = acts;
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::timing);
    // Set directly instead of through the wheels, which another test covers. One hour differs from
    // the 10 minutes the fake starts with, so the read-back tells whether the settings arrived.
    dialog->dtTestTime.set(QLXTestModeSetting::readTime(QStringLiteral("01:00:00")));
    // Becomes null if the dialog is destroyed, which the check near the end needs in order to see
    // that it survived an unknown result.
    QPointer<QLXTestModeSetting> shown(dialog);
    clickOn(dialog->okButton());
    QFETCH(QString, toast);
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    QFETCH(QList<QByteArray>, sent);
    QTRY_COMPARE(paths(), sent);
    // What the meter runs now, whichever way it went.
    const bool modeTaken = acts || !unanswered.endsWith("changetestmode");
    // The mode is missing just when its own request was lost before the meter acted. If the
    // settings were the lost request, the mode had been answered normally and is timing even with
    // `acts` false.
    QTRY_COMPARE(meter->slmData->testMode.value(), modeTaken ? QLXTestMode::timing : QLXTestMode::manual);
    // Read back after the mode, on a slow machine some turns later.
    QFETCH(QString, cfgTestTime);
    QTRY_COMPARE(meter->slmData->testModeCfg.testTime, cfgTestTime);
    if (toast == QStringLiteral("设置成功")) {
        // Taken, as a reply would have said: the dialog closes.
        QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
        return;
    }
    // Open with the values entered, to be sent again or cancelled.
    QVERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QVERIFY(shown);
    QCOMPARE(dialog->chosenMode.value(), QLXTestMode::timing);
}

void TstTestModeSetting::settingsGoOnlyToTheAppTheDialogWasOpenedFor()
{
    meter->appType.set(QLXAppType::oct3);
    // The fake and the device object have to name the same app, since a mode change lands on
    // whatever the fake is running.
    fake.currentApp = QStringLiteral("1/3 OCT");
    // Differs from the 10 minutes of the other apps, so the body below shows that the parameters
    // were taken from this app.
    fake.cfgs[QStringLiteral("1/3 OCT")]["TestTime"] = "00:05:00";
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->appType(), QLXAppType::oct3);
    chooseMode(dialog, QLXTestMode::timing);
    clickOn(dialog->okButton());
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QVERIFY(cfgBody().startsWith(R"({"app":"1/3 OCT","TestTime":"00:05:00")"));
    QCOMPARE(meter->oct3Data->testModeCfg.testTime, QStringLiteral("00:05:00"));

    // The meter switches to FFT while the dialog is open: the mode change,
    // which names no app, would land on FFT. The dialog goes, and even a
    // confirmation that still reaches it sends nothing.
    dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    QPointer<QLXTestModeSetting> guard(dialog);
    meter->appType.set(QLXAppType::fft);
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    // Closing the panel may leave the dialog alive for a while. If it is, confirming has to return
    // false by itself and send nothing.
    if (guard)
        QVERIFY(!QCoro::waitFor(guard->confirm()));
    QTest::qWait(20);
    QVERIFY(server->requests().isEmpty());
    QCOMPARE(fake.modes.value(QStringLiteral("FFT")), 0);
    QCOMPARE(meter->fftData->testMode.value(), QLXTestMode::manual);
}

// The mode is changed first, so there is something that could have been sent when the dialog
// closes.
void TstTestModeSetting::cancelSendsNothing()
{
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    clickOn(dialog->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QTest::qWait(20);
    QVERIFY(server->requests().isEmpty());
}

void TstTestModeSetting::closesWhenATestStartsByItself()
{
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    // A timed test begins: the stream reports the new run state.
    meter->deviceStatus.set(QLXDeviceStatus::running);
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QTest::qWait(20);
    QVERIFY(server->requests().isEmpty());
}

void TstTestModeSetting::refusalShowsTheMetersReason_data()
{
    QTest::addColumn<bool>("settings"); // the settings refused, else the mode
    QTest::addColumn<QByteArray>("msg");
    QTest::addColumn<bool>("testStarts"); // as the mode change arrives
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("toast");
    // The meter's word "testing" is turned into a translated sentence, while "busy" further down
    // appears as the meter wrote it. Without a message the toast is the plain failure text.
    QTest::newRow("mode, a test began meanwhile")
        << false << QByteArray("testing") << true << 0 << QStringLiteral("设置失败: 设备正在测试");
    QTest::newRow("the same in English") << false << QByteArray("testing") << true << 1
                                         << QStringLiteral("Setup failed: the device is testing");
    QTest::newRow("settings, the meter's own words")
        << true << QByteArray("busy") << false << 0 << QStringLiteral("设置失败: busy");
    QTest::newRow("mode, no reason") << false << QByteArray() << false << 0 << QStringLiteral("设置失败");
}

void TstTestModeSetting::refusalShowsTheMetersReason()
{
    QFETCH(bool, settings);
    QFETCH(QByteArray, msg);
    QFETCH(bool, testStarts);
    QFETCH(int, language);
    // Published before the dialog opens, so that its messages come in the row's language. The
    // scope guard withdraws it even when a failed check leaves the test early.
    QLXSettingsLanguage::publish(this, language);
    const auto back = qScopeGuard([this] { QLXSettingsLanguage::withdraw(this); });
    (settings ? fake.cfgResult : fake.changeResult) = 1;
    fake.refusalMsg = msg;
    if (testStarts)
        fake.beforeMode = [this] { meter->deviceStatus.set(QLXDeviceStatus::running); };
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::timing);
    clickOn(dialog->okButton());
    QFETCH(QString, toast);
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    // A test that runs now leaves nothing to set; otherwise the values stay to be sent again.
    QCOMPARE(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()), !testStarts);
}

void TstTestModeSetting::modeChangeDuringAnAppChangeTellsWhatTheMeterHolds_data()
{
    QTest::addColumn<bool>("beforeTheSwitch"); // the meter took the mode, then switched
    QTest::addColumn<QString>("toast");
    // The toast has to name the mode of both apps, because the user chose it for one and the other
    // may have received it.
    QTest::newRow("landed on the new app")
        << false
        << QStringLiteral("设备已切换到频谱分析：频谱分析的测试模式现为定时测试，声级计的测试模式为手动测试");
    QTest::newRow("taken before the switch")
        << true
        << QStringLiteral("设备已切换到频谱分析：频谱分析的测试模式现为手动测试，声级计的测试模式为定时测试");
}

void TstTestModeSetting::modeChangeDuringAnAppChangeTellsWhatTheMeterHolds()
{
    QFETCH(bool, beforeTheSwitch);
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::timing);
    // The meter's keys switch it to FFT while the mode change is on its way;
    // the stream tells the new app before the reply comes.
    auto switchToFft = [this] {
        // Both sides switch: the fake's app decides where a mode change lands, and the device
        // object's app is what the dialog sees. In beforeMode the mode 2 goes to FFT and SLM stays
        // at 0; in afterMode it is the reverse.
        fake.currentApp = QStringLiteral("FFT");
        meter->appType.set(QLXAppType::fft);
    };
    (beforeTheSwitch ? fake.afterMode : fake.beforeMode) = switchToFft;
    clickOn(dialog->okButton());
    QFETCH(QString, toast);
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    // The settings were not sent after the switch; what the meter holds was read again.
    QCOMPARE(paths(),
             (QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=2",
                                "GET /Q7400/api/device/v1/status?", "GET /Q7400/api/app/v1/gettestmode"}));
    // Both apps are compared, so a read-back that updated just the one now running would fail
    // here.
    QCOMPARE(meter->fftData->testMode.value(), beforeTheSwitch ? QLXTestMode::manual : QLXTestMode::timing);
    QCOMPARE(meter->slmData->testMode.value(), beforeTheSwitch ? QLXTestMode::timing : QLXTestMode::manual);
    QVERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
}

void TstTestModeSetting::okTakesOneTapWhileTheSettingIsOut_data()
{
    QTest::addColumn<int>("changeResult");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QString>("told");
    // Three taps may lead to one pass of requests: the full sequence when the mode is taken, a
    // single request when it is refused.
    QTest::newRow("taken") << 0
                           << QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=1",
                                                "POST /Q7400/api/app/v1/settestcfg?",
                                                "GET /Q7400/api/app/v1/gettestmode"}
                           << QStringLiteral("设置成功");
    QTest::newRow("refused") << 1 << QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=1"}
                             << QStringLiteral("设置失败");
}

void TstTestModeSetting::okTakesOneTapWhileTheSettingIsOut()
{
    QFETCH(int, changeResult);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QString, told);
    fake.changeResult = changeResult;
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    server->clearRequests();
    // Collects the toasts shown from here on. The comparison below with a list of one text
    // therefore fails if a tap too many brings a second message.
    const ToastRecorder toasts;
    // A slow meter: three taps on 确定 before it answers.
    server->holdReplies(true);
    const QSize size = dialog->okButton()->size();
    clickOn(dialog->okButton());
    // Makes sure the first request is out and its reply held before the next taps, so these really
    // fall into the waiting time.
    QVERIFY(server->waitForRequests(1));
    // Greyed at its own size, and deaf to the next taps.
    QVERIFY(!dialog->okButton()->isEnabled());
    QCOMPARE(dialog->okButton()->size(), size);
    clickOn(dialog->okButton());
    clickOn(dialog->okButton());
    // Time for a second request to arrive if a tap got through; the count is checked while the
    // reply is still held.
    QTest::qWait(100);
    QCOMPARE(server->requests().size(), 1);
    server->holdReplies(false);
    QTRY_COMPARE(toasts.texts, QStringList{told});
    QTRY_COMPARE(paths(), sent);
    if (changeResult == 0) {
        QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
        return;
    }
    // Refused: open, and 确定 sends again.
    QTRY_VERIFY(dialog->okButton()->isEnabled());
    QVERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    clickOn(dialog->okButton());
    // Counts from the start of the log, which was not cleared in between: the refused request is
    // the first and the new tap gives the second.
    QVERIFY(server->waitForRequests(2));
}

// Saves pictures of two forms for viewing. They are compared with nothing; the test fails if a
// dialog can't be opened or a file can't be written.
void TstTestModeSetting::render()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    // QPixmap::save() creates no folders, so the directory has to exist first. mkpath() also
    // succeeds when it is already there.
    QDir().mkpath(dir);
    QLXTestModeSetting *dialog = openDialog();
    QVERIFY(dialog);
    chooseMode(dialog, QLXTestMode::auto_);
    QVERIFY(kw->window->grab().save(dir + QStringLiteral("/testmode_auto.png")));
    chooseMode(dialog, QLXTestMode::trigger);
    QVERIFY(kw->window->grab().save(dir + QStringLiteral("/testmode_trigger.png")));
}

QTEST_MAIN(TstTestModeSetting)
#include "tst_testmode_setting.moc"
