// The live workspace against a fake meter: which run controls stand for each
// status and test mode, what the control buttons send and show when the
// meter refuses, and the app selector's guards and stop-and-switch dialog.
#include "../utils/kit_test_util.h"

#include "card/qlx_main_menu_button.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/qlx_main_view.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "pages/testmode/qlx_testmode_setting.h"
#include "platform/registry.h"
#include "support/meter_server_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QTimer>
#include <QVBoxLayout>

using RB = QLXRealPage::RunButton;
// Qt Test keeps the values of a data row in QVariant, which needs these types to be known to the
// meta-type system before they can be columns.
Q_DECLARE_METATYPE(QList<QLXRealPage::RunButton>)
Q_DECLARE_METATYPE(TestHttpResponse)

class TstRealPage : public QObject, public MeterServerFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void titleSensitivityAndSelectorFollowTheMeter();
    void longNameIsCutBeforeTheSerialNumber();
    void runControlsPerStatusAndMode_data();
    void runControlsPerStatusAndMode();
    void runControlRequestsAndFailures_data();
    void runControlRequestsAndFailures();
    void runControlWithoutAnAnswerReadsTheStatus_data();
    void runControlWithoutAnAnswerReadsTheStatus();
    void selectorGuards();
    void switchFailureShowsTheRunningApp();
    void switchWhileTestingStopsFirst_data();
    void switchWhileTestingStopsFirst();
    void closingTheSwitchDialogRefuses();
    void switchDialogIsNotUnderTheAppList();
    void testModeSettingsButton();
    void lateTestModeReplyOpensNothingElsewhere_data();
    void lateTestModeReplyOpensNothingElsewhere();
    void newTestDuringTheStopIsToldAndNotSwitched_data();
    void newTestDuringTheStopIsToldAndNotSwitched();
    void runControlTakesOneTapWhileItsCommandIsOut_data();
    void runControlTakesOneTapWhileItsCommandIsOut();
    void selectorTakesNoPickWhileItsSwitchIsOut();
    void unansweredSwitchIsReadBack_data();
    void unansweredSwitchIsReadBack();
    void lateTestModeReplyOpensNoPanelOverAnotherState_data();
    void lateTestModeReplyOpensNoPanelOverAnotherState();
    void doubleClickIsOneCommand_data();
    void doubleClickIsOneCommand();
    void controlsOfOneMeterWaitForEachOther_data();
    void controlsOfOneMeterWaitForEachOther();
    void lateTestModeReplyOpensNoPanelOverADialog();
    void brokenReplyIsReadBack_data();
    void brokenReplyIsReadBack();
    void slowCommandShowsItWaits_data();
    void slowCommandShowsItWaits();

private:
    // Puts the page in the window and returns it with an empty request list, so the request counts
    // in the tests start at the first tap. Routes and handlers for the page's first requests must
    // be set before the call.
    QLXRealPage *showPage();
    // Opens the list of the box and clicks the row at this index. With the meter's apps, 0 is SLM,
    // 1 STATISTICS, 2 1/1 OCT, 3 1/3 OCT and 4 FFT.
    void pick(QLXSelectBox *box, int row);
    QList<QByteArray> targets() const;
    QLXModalWinWidget *confirmDialog() const;
    // A meter that answers its commands `delayMs` late, carries them out and
    // tells the new status or app on its stream just after the answer.
    void meterThatActs(int delayMs, QByteArray reply = R"({"result":0})", int httpStatus = 200);
    // Counts requests by path, without the query and without the leading slash that targets()
    // shows.
    int sent(const QByteArray &path) const;

    std::unique_ptr<KitWindow> kw;
};

// The server must run before the routes are set and before the meter is made. Each test starts
// with a connected meter and an empty page in view; the default app is the sound level meter, with
// manual mode and idle status.
void TstRealPage::init()
{
    // Far above any answer here, also on a loaded machine under the
    // sanitizers: tests of late answers set a time-out of their own.
    QVERIFY(startServer(false, 10000));
    // By default both commands are accepted, but these routes change nothing on the meter object.
    // A test that needs the new status or app to arrive sets it itself, in a handler or through
    // meterThatActs().
    server->setRoute("POST", "Q7400/api/data/v1/state", TestHttpResponse::json(R"({"result":0})"));
    server->setRoute("POST", "Q7400/api/app/v1/changeApp", TestHttpResponse::json(R"({"result":0})"));
    // An empty record list, so that the first page the record table asks for has an answer in all
    // tests.
    server->setRoute("GET", "Q7400/api/data/v1/historylist",
                     TestHttpResponse::json(R"({"result":0,"data":{"total":0,"list":[]}})"));
    makeMeter();
    meter->name.set(QStringLiteral("Meter A"));
    // Not a round value: the title bar shows one decimal, so 50.04 has to come out as 50.0.
    meter->sensitivity.set(50.04);
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    kw = std::make_unique<KitWindow>(QSize(1400, 700));
    new QVBoxLayout(kw->window.get());
    kw->window->layout()->setContentsMargins(0, 0, 0, 0);
}

// The window goes first, since it owns the page, which listens to the meter and may still talk to
// the server. The environment was there before all of them and goes last.
void TstRealPage::cleanup()
{
    kw.reset();
    stopServer();
    QLXShellParts::reset();
    env.reset();
}

// A failed cast gives a null page, which is why some tests check the result before they use it.
QLXRealPage *TstRealPage::showPage()
{
    // Built the way the shell builds it.
    installShellParts();
    // The page comes from the factory that installShellParts() registered, so that call has to
    // come first. cleanup() undoes it with QLXShellParts::reset().
    QWidget *w = QLXShellParts::instance().realPage(meter.get());
    auto *page = qobject_cast<QLXRealPage *>(w);
    kw->window->layout()->addWidget(w);
    w->show();
    // The page was added after the overlay and would otherwise lie over the dialogs, lists and
    // toasts, and take their clicks.
    kw->overlay->raise();
    // The record table of the data view asks for its first page; the tests
    // look at the requests of the title bar only.
    server->waitForRequests(1, 2000);
    // The short wait lets requests that follow the first one arrive before the list is cleared;
    // one that came later would be counted as the test's own.
    QTest::qWait(20);
    server->clearRequests();
    return page;
}

// The checks in here leave this helper only, not the test that called it. The test is marked as
// failed but runs on, so later failures in the same test may just follow from a pick that did not
// happen.
void TstRealPage::pick(QLXSelectBox *box, int row)
{
    // A list from the pick before must be gone, or the click closes it.
    QTRY_VERIFY(!box->popupList());
    clickOn(box->frame());
    QTRY_VERIFY(box->popupList() && box->popupList()->isVisible());
    const auto rows = box->popupList()->findChildren<QLXElevatedButton *>();
    // Checked before rows[row] is used; an index past the end would stop the program rather than
    // fail the test.
    QVERIFY(row < rows.size());
    // The list is placed by its layout pass; a click before it misses the row.
    QTRY_VERIFY(rows[row]->isVisible() && (row == 0 || rows[row]->y() > rows[row - 1]->y()));
    clickOn(rows[row]);
}

// Gives each request as method, space and target, in the order of arrival. The target has its
// leading slash and its query, still percent-encoded: picking the 1/3 octave app gives "POST
// /Q7400/api/app/v1/changeApp?app=1/3%20OCT".
QList<QByteArray> TstRealPage::targets() const
{
    QList<QByteArray> out;
    for (const TestHttpRequest &r : server->requests())
        out << r.method + ' ' + r.target;
    return out;
}

// Null until the dialog is open, so tests poll it with QTRY_VERIFY before they reach for its
// buttons.
QLXModalWinWidget *TstRealPage::confirmDialog() const
{
    return qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXToastUtil::confirmKey()));
}

// The command is carried out whatever reply and httpStatus say; they shape the answer alone. The
// values are captured by copy because the handler runs long after this call has returned.
void TstRealPage::meterThatActs(int delayMs, QByteArray reply, int httpStatus)
{
    server->setHandler([this, delayMs, reply, httpStatus](const TestHttpRequest &r)
                           -> std::optional<TestHttpResponse> {
        // Both commands carry one query item, so its value is enough: the number of the wanted
        // state, or the device name of the wanted app.
        const QString value = r.queryItems().isEmpty() ? QString() : r.queryItems().first().second;
        std::function<void()> act;
        if (r.path == "Q7400/api/data/v1/state") {
            // The number sent is a command, not quite a status: 0 stops, 1 starts, 2 pauses and 3
            // resumes. The first three equal the status they lead to, but a resumed test is
            // running, so 3 is turned into running.
            const int to = value.toInt();
            act = [this, to] {
                meter->deviceStatus.set(to == 3 ? QLXDeviceStatus::running : QLXDeviceStatus(to));
            };
        } else if (r.path == "Q7400/api/app/v1/changeApp") {
            // The name is looked up among the known apps when the timer fires. A name that matches
            // none leaves the meter's app as it was.
            act = [this, value] {
                for (QLXAppType app : kAllAppTypes)
                    if (qlxapp::deviceName(app) == value)
                        meter->appType.set(app);
            };
        } else if (r.path != "Q7400/api/app/v1/changetestmode") {
            // No answer from the handler leaves the request to the routes, so the record list, the
            // status and the test modes are still served as set there.
            return std::nullopt;
        }
        // The change comes 10 ms after the answer is due: with a delay of 300 the reply goes at
        // 300 ms and the status changes at 310 ms. A changetestmode request has no act and is just
        // answered. With the meter as context the timer is dropped if the meter goes first.
        if (act)
            QTimer::singleShot(delayMs + 10, meter.get(), act);
        TestHttpResponse answer = TestHttpResponse::json(reply, httpStatus);
        answer.delayMs = delayMs;
        return answer;
    });
}

// The comparison is exact, so the path is given as "Q7400/api/data/v1/state", as the handlers see
// it.
int TstRealPage::sent(const QByteArray &path) const
{
    int n = 0;
    for (const TestHttpRequest &r : server->requests())
        n += r.path == path;
    return n;
}

// The name is far too long for a window narrowed from 1400 to 1024. The name alone may be
// shortened: the serial number behind it tells two meters of like name apart and must stay
// readable. The tooltip still gives the whole title.
void TstRealPage::longNameIsCutBeforeTheSerialNumber()
{
    const QString name =
        QStringLiteral("North boundary monitoring station beside the eastern gate of the works, mast 12");
    meter->name.set(name);
    kw->window->resize(1024, 700);
    QLXRealPage *page = showPage();
    QVERIFY(page);
    QLXText *text = page->titleText();
    // The text is cut to the width it has, so nothing can be said about it before the layout has
    // given it one.
    QTRY_VERIFY(text->width() > 0);
    const QString shown = text->shownText();
    QVERIFY2(shown.endsWith(QChar(0x2026) + QStringLiteral(" (SN01)")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("North boundary")), qPrintable(shown));
    // An ellipsis alone would not prove a fit; the shown text must also be no wider than the room
    // inside the label.
    QVERIFY(text->fontMetrics().horizontalAdvance(shown) <= text->contentsRect().width());
    QCOMPARE(QLXTooltip::textOf(text), name + QStringLiteral(" (SN01)"));
}

// The page is built once and then watched while the meter's values change under it. Each check
// after a set() shows that the page listens, as nothing here asks it to refresh.
void TstRealPage::titleSensitivityAndSelectorFollowTheMeter()
{
    QLXRealPage *page = showPage();
    QVERIFY(page);
    QCOMPARE(page->titleWidget()->height(), 60);
    QCOMPARE(page->titleText()->text(), QStringLiteral("Meter A (SN01)"));
    QCOMPARE(QLXTooltip::textOf(page->titleText()), QStringLiteral("Meter A (SN01)"));
    QCOMPARE(page->sensitivityText()->text(), QStringLiteral(": 50.0 mV/Pa"));
    // 47.25 lies exactly between 47.2 and 47.3, and the page is expected to round it up.
    meter->sensitivity.set(47.25);
    QCOMPARE(page->sensitivityText()->text(), QStringLiteral(": 47.3 mV/Pa"));

    QLXSelectBox *box = page->appSelectBox();
    QCOMPARE(box->size(), QSize(140, 36));
    QCOMPARE(box->shownChoice(), QStringLiteral("声级计"));
    QCOMPARE(page->deviceStatusWidget()->text(), QStringLiteral("未测试(手动测试)"));
    QCOMPARE(page->statusIconColor(), QColor::fromRgba(0xFF9E9E9E));

    // The meter reports another app: selector, status and the view follow.
    QWidget *oldView = page->realDataView();
    // The mode of the FFT app is set before the app changes. After the change the status text must
    // take the mode from the new app's data: trigger, where the sound level meter had manual.
    meter->fftData->testMode.set(QLXTestMode::trigger);
    meter->appType.set(QLXAppType::fft);
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("频谱分析"));
    QCOMPARE(page->deviceStatusWidget()->text(), QStringLiteral("未测试(触发测试)"));
    // Just the address of the old view is compared, as the view itself may be gone by now.
    QVERIFY(page->realDataView() != oldView);
    QVERIFY(page->realDataView()->isVisible());
    // The window is 700 high and the title bar 60, which leaves at most 640 for the view. More
    // than 500 shows that the new view was stretched into the place of the old one, which takes a
    // layout pass.
    QTRY_VERIFY(page->realDataView()->height() > 500);

    // Composed texts follow the language too.
    Registry::locale().set(QStringLiteral("en_US"));
    // The text is put together from status and mode, so it has to be composed again when the
    // language changes; the page is not rebuilt for it here.
    QCOMPARE(page->deviceStatusWidget()->text(), QStringLiteral("Measurement Pending(Trigger)"));
}

// While idle the settings button comes first, and start follows only in the manual and automatic
// modes. A running timed or triggered test can be stopped but not paused. This order fixes the
// indexes other tests use in manual mode: idle has 1 for start, running has 0 for pause and 1 for
// stop, pause has 0 for resume and 1 for stop.
void TstRealPage::runControlsPerStatusAndMode_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<QLXTestMode>("mode");
    QTest::addColumn<QList<RB>>("buttons");
    QTest::addColumn<QString>("text");
    using S = QLXDeviceStatus;
    using M = QLXTestMode;
    QTest::newRow("idle manual") << S::idle << M::manual << QList<RB>{RB::testModeSettings, RB::start}
                                 << "未测试(手动测试)";
    QTest::newRow("idle auto") << S::idle << M::auto_ << QList<RB>{RB::testModeSettings, RB::start}
                               << "未测试(自动测试)";
    QTest::newRow("idle timing") << S::idle << M::timing << QList<RB>{RB::testModeSettings}
                                 << "未测试(定时测试)";
    QTest::newRow("idle trigger") << S::idle << M::trigger << QList<RB>{RB::testModeSettings}
                                  << "未测试(触发测试)";
    QTest::newRow("running manual") << S::running << M::manual << QList<RB>{RB::pause, RB::stop}
                                    << "测试中(手动测试)";
    QTest::newRow("running timing") << S::running << M::timing << QList<RB>{RB::stop} << "测试中(定时测试)";
    QTest::newRow("running trigger") << S::running << M::trigger << QList<RB>{RB::stop} << "测试中(触发测试)";
    QTest::newRow("pause timing") << S::pause << M::timing << QList<RB>{RB::resume, RB::stop}
                                  << "暂停(定时测试)";
    QTest::newRow("resume manual") << S::resume << M::manual << QList<RB>{} << "恢复(手动测试)";
}

// The table is checked twice: as the static rule runButtons() and as what the page really shows.
// Mode and status are set after the page is up, so the page has to follow them by itself.
void TstRealPage::runControlsPerStatusAndMode()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(QLXTestMode, mode);
    QFETCH(QList<RB>, buttons);
    QFETCH(QString, text);
    // The mode of the current app counts, not that of another app.
    meter->appType.set(QLXAppType::oct3);
    // The other app gets a mode that differs from the one under test: timing when manual is
    // tested, manual otherwise. With the same mode in both, reading the wrong app's data would go
    // unnoticed.
    meter->slmData->testMode.set(mode == QLXTestMode::manual ? QLXTestMode::timing : QLXTestMode::manual);
    QLXRealPage *page = showPage();
    meter->oct3Data->testMode.set(mode);
    meter->deviceStatus.set(status);

    QCOMPARE(QLXRealPage::runButtons(status, mode), buttons);
    QCOMPARE(page->shownRunButtons(), buttons);
    // The widgets must match the list too, since the tests reach the buttons by their index in it.
    // In the resume row both are empty and the loop below does not run.
    QCOMPARE(page->runControlButtons().size(), buttons.size());
    QCOMPARE(page->deviceStatusWidget()->text(), text);
    QCOMPARE(page->statusIconColor(),
             status == QLXDeviceStatus::idle ? QColor::fromRgba(0xFF9E9E9E) : QColor::fromRgba(0xFF2196F3));
    // Away from the pointer each button shows its _out picture. Under the pointer it turns to _in,
    // except while paused, where _out must stay; the hovered picture is therefore kept before the
    // pointer leaves.
    for (QLXIconButton *b : page->runControlButtons()) {
        QCOMPARE(b->size(), QSize(24, 24));
        QVERIFY(b->isVisible());
        // While paused neither button changes its picture under the pointer.
        hover(b);
        const QString hovered = b->currentImage();
        unhover(b);
        QVERIFY(b->currentImage().endsWith(QStringLiteral("_out.png")));
        QCOMPARE(hovered.endsWith(QStringLiteral("_in.png")), status != QLXDeviceStatus::pause);
    }
    if (status == QLXDeviceStatus::pause)
        QCOMPARE(page->runControlButtons()[0]->currentImage(), QStringLiteral("images/play_out.png"));
}

// "button" is the index among the shown run buttons and "target" the state number that must be
// sent. A refused start puts its own words before the meter's reason, while pause and stop show
// the reason alone. An HTTP error of 400 or 404 gives one fixed text, even though the body says
// result 0.
void TstRealPage::runControlRequestsAndFailures_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("toast");
    using S = QLXDeviceStatus;
    const QByteArray ok = R"({"result":0})";
    const QByteArray busy = R"({"result":1,"msg":"testing"})";
    QTest::newRow("start ok") << S::idle << 1 << 1 << 200 << ok << "";
    QTest::newRow("start refused") << S::idle << 1 << 1 << 200 << busy << "控制App失败:测试中，列表刷新失败";
    QTest::newRow("start http error") << S::idle << 1 << 1 << 400 << ok << "控制App失败";
    QTest::newRow("pause refused") << S::running << 0 << 2 << 200 << busy << "测试中，列表刷新失败";
    QTest::newRow("stop http error") << S::running << 1 << 0 << 404 << ok << "控制App失败";
    QTest::newRow("resume ok") << S::pause << 0 << 3 << 200 << ok << "";
    QTest::newRow("stop while paused refused") << S::pause << 1 << 0 << 200 << busy << "测试中，列表刷新失败";
}

// Follows one tap from the request to the toast. The route replaces the default one from init()
// and must stand before the tap.
void TstRealPage::runControlRequestsAndFailures()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(int, button);
    QFETCH(int, target);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, reply);
    QFETCH(QString, toast);
    server->setRoute("POST", "Q7400/api/data/v1/state", TestHttpResponse::json(reply, httpStatus));
    // The controls are not guarded by the connection.
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    meter->deviceStatus.set(status);
    QLXRealPage *page = showPage();
    // The meter is disconnected here and the command must go out all the same, unlike the settings
    // button and the app selector, which refuse.
    clickOn(page->runControlButtons()[button]);
    QVERIFY(server->waitForRequests(1));
    QCOMPARE(targets(),
             QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=" + QByteArray::number(target)});
    // That no toast comes can only be seen after some time has passed, hence the wait. For an
    // expected toast the check polls instead and ends as soon as the text is there.
    if (toast.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(kw->overlay->currentToastText(), QString());
    } else {
        QTRY_COMPARE(kw->overlay->currentToastText(), toast);
        QCOMPARE(kw->overlay->currentToastDuration(), 2000);
    }
    // The page waits for the stream to report the new status.
    QCOMPARE(page->shownRunButtons(), QLXRealPage::runButtons(status, QLXTestMode::manual));
}

// Two ways of getting no answer: the server stays silent until the client's time-out, or it drops
// the connection at once. In both the page cannot know whether the command was carried out.
// "statusAfter" is what the meter tells when asked: 0 for idle, 1 for running.
void TstRealPage::runControlWithoutAnAnswerReadsTheStatus_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<int>("button");
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<int>("statusAfter");
    using S = QLXDeviceStatus;
    QTest::newRow("start answered too late") << S::idle << 1 << TestHttpResponse::silent() << 1;
    QTest::newRow("start dropped after starting") << S::idle << 1 << TestHttpResponse::dropped() << 1;
    QTest::newRow("start dropped before starting") << S::idle << 1 << TestHttpResponse::dropped() << 0;
    QTest::newRow("stop answered too late") << S::running << 1 << TestHttpResponse::silent() << 0;
}

// After a command without an answer the page reads the status once, follows it, and speaks up only
// if the meter is not as asked. The command itself must not be sent again, since the meter may
// well have taken it.
void TstRealPage::runControlWithoutAnAnswerReadsTheStatus()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(int, button);
    QFETCH(TestHttpResponse, answer);
    QFETCH(int, statusAfter);
    // Shortened from the 10000 ms of init(), so that the silent rows reach the time-out after one
    // second. It must stay well above the 100 ms of the status read below, or that read would time
    // out too.
    QLXHttpDevice::timing().transferTimeoutMs = 1000;
    server->setRoute("POST", "Q7400/api/data/v1/state", answer);
    // The status the meter then reports, a little later (well within the
    // time-out): the re-read is seen running.
    TestHttpResponse read = TestHttpResponse::json(R"({"result":0,"status":)" +
                                                   QByteArray::number(statusAfter) + R"(,"app":"SLM"})");
    // The delay keeps the status read open long enough for the test to find the controls disabled
    // and tap once more.
    read.delayMs = 100;
    server->setRoute("GET", "Q7400/api/device/v1/status", read);
    meter->deviceStatus.set(status);
    QLXRealPage *page = showPage();
    // The name is kept rather than the pointer, because the run buttons may be built anew in the
    // meantime; the second tap looks the button up again by this name.
    const QByteArray command = page->runControlButtons()[button]->objectName().toLatin1();
    // Set up before the tap. It collects the toasts as they come, so one too many is seen as well,
    // where currentToastText() gives a single text.
    const ToastRecorder toasts;
    clickOn(page->runControlButtons()[button]);
    // The second request is the status read, so at this point the command has already failed and
    // its result is still open.
    QVERIFY(server->waitForRequests(2));
    // Until the status is known the controls take no tap: no second command.
    QVERIFY(!page->runControlWidget()->isEnabled());
    QLXIconButton *again = page->findChild<QLXIconButton *>(QString::fromLatin1(command));
    QVERIFY(again);
    clickOn(again);
    // The value comes from the status reply, as nothing in this test sets it after the page is
    // shown. In the row that was dropped before starting it is idle from the beginning, and the
    // wait ends in the controls below.
    QTRY_COMPARE(meter->deviceStatus.value(), QLXDeviceStatus(statusAfter));
    QTRY_VERIFY(page->runControlWidget()->isEnabled());
    QCOMPARE(page->shownRunButtons(),
             QLXRealPage::runButtons(QLXDeviceStatus(statusAfter), QLXTestMode::manual));
    QTest::qWait(50);
    // Nothing to tell when the meter stands as asked.
    const int target = status == QLXDeviceStatus::idle ? 1 : 0;
    // For a start the target is 1. If the meter then reports 1 all is well and nothing is said; if
    // it reports 0 the result is called unknown and the user is asked to look at the meter.
    QCOMPARE(toasts.texts, statusAfter == target ? QStringList()
                                                 : QStringList{QStringLiteral("控制结果未知，请检查设备")});
    QList<QByteArray> sent;
    // Other requests of the page, such as those of the record table, are left out, so the list
    // shows exactly one command followed by one read.
    for (const QByteArray &t : targets())
        if (t.contains("/state?") || t.contains("/status?"))
            sent << t;
    QCOMPARE(sent, (QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=" + QByteArray::number(target),
                                      "GET /Q7400/api/device/v1/status?"}));
}

// The three cases run on one page, one after the other. Every pick up to the last leaves the
// request list empty, so the single request at the end can only come from the last pick.
void TstRealPage::selectorGuards()
{
    QLXRealPage *page = showPage();
    // The app that already runs: nothing sent, nothing shown.
    pick(page->appSelectBox(), 0);
    // Nothing is to happen, which no condition can wait for; a request sent by mistake would
    // arrive within this time.
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());
    QCOMPARE(kw->overlay->currentToastText(), QString());
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));

    // Disconnected: refused with a toast.
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    pick(page->appSelectBox(), 2);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));

    // Idle and connected: the switch goes out at once, by the picked position.
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    // Row 3 is the 1/3 octave app. Its device name has a slash and a space: the slash stays as it
    // is in the query and the space becomes %20.
    pick(page->appSelectBox(), 3);
    QVERIFY(server->waitForRequests(1));
    QCOMPARE(targets(), QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=1/3%20OCT"});
    QVERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // An accepted switch does not change the app by itself. The page waits until the meter reports
    // the new one, which it does not do in this test.
    QCOMPARE(meter->appType.value(), QLXAppType::slm);
}

// The meter refuses with 404. The toast tells so and the selector must go back from the picked app
// to the one that still runs.
void TstRealPage::switchFailureShowsTheRunningApp()
{
    server->setRoute("POST", "Q7400/api/app/v1/changeApp", TestHttpResponse::json("{}", 404));
    QLXRealPage *page = showPage();
    pick(page->appSelectBox(), 1);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("切换App失败"));
    QTRY_COMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
}

// The three answers a stop can get here: accepted, refused with a reason, and failed on the HTTP
// level. The last has result 0 in its body, so the HTTP status must win over it.
void TstRealPage::switchWhileTestingStopsFirst_data()
{
    QTest::addColumn<TestHttpResponse>("stopReply");
    QTest::addColumn<QString>("toast"); // empty: the stop went through and the switch follows
    QTest::newRow("stop accepted") << TestHttpResponse::json(R"({"result":0})") << QString();
    QTest::newRow("stop refused busy")
        << TestHttpResponse::json(R"({"result":1,"msg":"busy"})") << QStringLiteral("busy");
    QTest::newRow("stop failed HTTP 404")
        << TestHttpResponse::json(R"({"result":0})", 404) << QStringLiteral("控制App失败");
}

// The first half cancels the dialog, the second confirms it, on the same page. The second half
// also shows that a cancelled question leaves the selector ready for another pick.
void TstRealPage::switchWhileTestingStopsFirst()
{
    QFETCH(TestHttpResponse, stopReply);
    QFETCH(QString, toast);
    server->setRoute("POST", "Q7400/api/data/v1/state", stopReply);
    meter->deviceStatus.set(QLXDeviceStatus::running);
    QLXRealPage *page = showPage();

    // "取消" refuses and sends nothing.
    pick(page->appSelectBox(), 4);
    QTRY_VERIFY(confirmDialog());
    QCOMPARE(confirmDialog()->titleText()->text(), QStringLiteral("切换测量APP"));
    QVERIFY(confirmDialog()->findChild<QLXText *>()); // the question
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("cancelButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // Time for a stop or a switch to go out in spite of the cancel.
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());

    // "确定": the stop goes out first and the switch only after the meter stopped.
    pick(page->appSelectBox(), 4);
    QTRY_VERIFY(confirmDialog());
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // On an accepted stop both commands must be there in this order. The test itself reports no
    // idle status, so the accepted answer is enough for the switch to follow. On a refusal the
    // stop must remain the one request.
    if (toast.isEmpty()) {
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(targets(), (QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=0",
                                               "POST /Q7400/api/app/v1/changeApp?app=FFT"}));
        QCOMPARE(kw->overlay->currentToastText(), QString());
    } else {
        // The meter's reason is shown and the running app stays chosen.
        QTRY_COMPARE(kw->overlay->currentToastText(), toast);
        QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
        QTest::qWait(100); // a switch would have followed the stop at once
        QCOMPARE(targets(), QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=0"});
    }
}

// A paused test counts as a test too: the switch asks first, as it does while running. Closing the
// dialog by its own button has to mean the same as cancelling.
void TstRealPage::closingTheSwitchDialogRefuses()
{
    meter->deviceStatus.set(QLXDeviceStatus::pause);
    QLXRealPage *page = showPage();
    pick(page->appSelectBox(), 1);
    QTRY_VERIFY(confirmDialog());
    // The dialog is deleted some time after its panel closes. A QPointer turns null then, where a
    // plain pointer would go on pointing at freed memory.
    QPointer<QLXModalWinWidget> dialog = confirmDialog();
    clickOn(dialog->closeButton());
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    // Gone for good: the dialog answers "no" as it goes.
    QTRY_VERIFY(!dialog);
    // The selector is answered and takes the next pick.
    meter->deviceStatus.set(QLXDeviceStatus::idle);
    // The next pick would hang if the selector still waited for the answer to the closed question.
    // The wait comes first, so a late request from that question would be seen below.
    QTest::qWait(20);
    QVERIFY(server->requests().isEmpty());
    pick(page->appSelectBox(), 1);
    QVERIFY(server->waitForRequests(1));
    QCOMPARE(targets(), QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=STATISTICS"});
}

// Both the list and the dialog live in the overlay, so a list still open would cover the question
// and take its clicks. The list must therefore be closed by the time the dialog is there, and the
// box must know it.
void TstRealPage::switchDialogIsNotUnderTheAppList()
{
    meter->deviceStatus.set(QLXDeviceStatus::running);
    QLXRealPage *page = showPage();
    pick(page->appSelectBox(), 2);
    QTRY_VERIFY(confirmDialog());
    // The list closed before the question opened, so nothing lies over it.
    QVERIFY(!kw->overlay->hasPopup());
    QVERIFY(!page->appSelectBox()->isOpen());
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("cancelButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
}

void TstRealPage::testModeSettingsButton()
{
    // The mode in this reply is one without a start button. The page starts in manual mode, where
    // start is shown, so the last check can tell that the reply was taken over.
    server->setRoute("GET", "Q7400/api/app/v1/gettestmode",
                     TestHttpResponse::json(R"({"result":0,"SLM":{"TestMode":"3","IntervalTime":"00:10:00",)"
                                            R"("LAFLimit":70.0,"StartTime":"08:00:00","TestRepeatCount":1,)"
                                            R"("TestRepeatForeverMode":false,"TestTime":"00:01:00"}})"));
    // Unlike the run commands this button needs the connection: without it there is a toast and no
    // request.
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    QLXRealPage *page = showPage();
    QCOMPARE(page->runControlButtons()[0]->objectName(), QStringLiteral("testModeSettingsButton"));
    clickOn(page->runControlButtons()[0]);
    QTRY_COMPARE(kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    QTest::qWait(50);
    QVERIFY(server->requests().isEmpty());

    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    // The modes are read from the meter first and the panel opens on the reply, which is why the
    // check polls for it.
    clickOn(page->runControlButtons()[0]);
    QTRY_VERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/app/v1/gettestmode"});
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXTestModeSetting::panelKey()));
    QVERIFY(win);
    QCOMPARE(win->titleText()->text(), QStringLiteral("测试模式设置"));
    // The reply set the mode: the status group shows it without a start button.
    QTRY_COMPARE(page->shownRunButtons(), QList<RB>{RB::testModeSettings});
}

// Two ways of leaving the page while its request is out: to the live page of another meter, or to
// a page that belongs to no live view at all.
void TstRealPage::lateTestModeReplyOpensNothingElsewhere_data()
{
    QTest::addColumn<bool>("toDeviceManagement");
    QTest::newRow("another meter's live page") << false;
    QTest::newRow("device management") << true;
}

// The page asks for the test modes, the user leaves, and the reply comes afterwards. The data must
// still reach the meter it belongs to, but the panel must not open over a page it was not asked
// from.
void TstRealPage::lateTestModeReplyOpensNothingElsewhere()
{
    QFETCH(bool, toDeviceManagement);
    if (!QLXConfig::to())
        config = env->startConfig();
    installShellParts();
    TestHttpResponse slow = TestHttpResponse::json(R"({"result":0,"SLM":{"TestMode":"0","IntervalTime":)"
                                                   R"("00:10:00","LAFLimit":70.0,"StartTime":"08:00:00",)"
                                                   R"("TestRepeatCount":1,"TestRepeatForeverMode":false,)"
                                                   R"("TestTime":"00:01:00"}})");
    // Long enough for the page to be changed before the reply arrives.
    slow.delayMs = 300;
    server->setRoute("GET", "Q7400/api/app/v1/gettestmode", slow);
    // The second meter answers on another address of the same port.
    TestHttpServer other;
    QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2")), server->port()));
    other.setRoute("GET", "Q7400/api/data/v1/historylist",
                   TestHttpResponse::json(R"({"result":0,"data":{"total":0,"list":[]}})"));
    QLXDevice second(QLXDeviceModel::devQlx7400, QStringLiteral("SN61"), QLXDeviceConnectMethod::newWork,
                     true, QStringLiteral("127.0.0.2"));
    second.connectStatus.set(QLXDeviceConnectStatus::connected);
    // The first child of each tree is the node of the live page; selecting it in the hub is what
    // makes the main view show that page.
    const auto first = QLXData::buildDeviceTree(meter.get());
    const auto next = QLXData::buildDeviceTree(&second);

    auto *view = new QLXMainViewPage();
    kw->window->layout()->addWidget(view);
    view->show();
    kw->overlay->raise();
    hub->selectedNode.set(first->children.front());
    QTRY_COMPARE(view->pageKind(), QLXMainPageKind::realPage);
    // A QPointer, because the view deletes the page when another meter is chosen, and the test
    // waits for just that.
    QPointer<QLXRealPage> page = qobject_cast<QLXRealPage *>(view->currentPage());
    QVERIFY(page);
    server->waitForRequests(1, 2000);
    QTest::qWait(20);
    server->clearRequests();

    clickOn(page->runControlButtons()[0]);
    QVERIFY(server->waitForRequests(1));
    if (toDeviceManagement) {
        QLXMainMenuButton::choose(1);
        QTRY_COMPARE(view->pageKind(), QLXMainPageKind::devicePage);
    } else {
        hub->selectedNode.set(next->children.front());
        // The old page must be gone before the reply comes, so the reply finds no page to open the
        // panel on.
        QTRY_VERIFY(!page);
        auto *shown = qobject_cast<QLXRealPage *>(view->currentPage());
        QVERIFY(shown && shown->device() == &second);
    }
    // The modes come, and are kept; no dialog goes over the page now shown.
    QTRY_COMPARE(meter->slmData->testModeCfg.testTime, QStringLiteral("00:01:00"));
    // The modes have arrived at this point; a panel opened because of them would follow within
    // this time.
    QTest::qWait(300);
    QVERIFY(kw->overlay->openPanelKeys().isEmpty());
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/app/v1/gettestmode"});
    // Deleted by hand, before the second meter and the device trees, which are locals of this
    // function. Left to the window it would live until cleanup(), with those already gone.
    delete view;
}

// The middle row is the telling one: 0, 1, 0 ends idle just like the plain stop. Comparing the
// status at the end would miss the new test, so the page has to notice the 1 while the stop is
// out.
void TstRealPage::newTestDuringTheStopIsToldAndNotSwitched_data()
{
    QTest::addColumn<QList<int>>("reported"); // the statuses the stream tells while the stop is on its way
    QTest::addColumn<bool>("switched");
    QTest::newRow("the stop itself") << QList<int>{0} << true;
    QTest::newRow("a new test, then the stop") << QList<int>{0, 1, 0} << false;
    QTest::newRow("the test ended, a new one began") << QList<int>{0, 1} << false;
}

// The user agreed to end the test that was running, not one that began meanwhile. In that case the
// switch is given up, the user is told, and the status is read once more.
void TstRealPage::newTestDuringTheStopIsToldAndNotSwitched()
{
    QFETCH(QList<int>, reported);
    QFETCH(bool, switched);
    TestHttpResponse stop = TestHttpResponse::json(R"({"result":0})");
    stop.delayMs = 100;
    server->setHandler([this, reported, stop](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        if (r.path != "Q7400/api/data/v1/state")
            return std::nullopt;
        // The statuses are set while the request is handled and the reply leaves 100 ms later, so
        // the page sees them all before the stop is answered.
        for (int s : reported)
            meter->deviceStatus.set(QLXDeviceStatus(s));
        return stop;
    });
    // The read says idle. In the row that ends with 1 this is what brings the meter object back
    // from running to idle, as the last checks expect.
    server->setRoute("GET", "Q7400/api/device/v1/status",
                     TestHttpResponse::json(R"({"result":0,"status":0,"app":"SLM"})"));
    meter->deviceStatus.set(QLXDeviceStatus::running);
    QLXRealPage *page = showPage();
    pick(page->appSelectBox(), 4);
    QTRY_VERIFY(confirmDialog());
    clickOn(confirmDialog()->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    if (switched) {
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(targets(), (QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=0",
                                               "POST /Q7400/api/app/v1/changeApp?app=FFT"}));
        QCOMPARE(kw->overlay->currentToastText(), QString());
        return;
    }
    QTRY_COMPARE(kw->overlay->currentToastText(),
                 QStringLiteral("设备开始了新的测试：已停止测试，未切换APP"));
    // What the meter runs now is read again, and the running app stays chosen.
    QVERIFY(server->waitForRequests(2));
    // Gives a switch sent by mistake the time to arrive, so that the list below would show it as a
    // third request.
    QTest::qWait(100);
    QCOMPARE(targets(), (QList<QByteArray>{"POST /Q7400/api/data/v1/state?state=0",
                                           "GET /Q7400/api/device/v1/status?"}));
    QTRY_COMPARE(meter->deviceStatus.value(), QLXDeviceStatus::idle);
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
}

// "told" holds the toasts of all three taps together. If a second command got through it would be
// refused as "testing" and add a toast, so the taken rows expect none and the refused ones exactly
// one.
void TstRealPage::runControlTakesOneTapWhileItsCommandIsOut_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("told"); // every toast of the three taps
    using S = QLXDeviceStatus;
    const QByteArray ok = R"({"result":0})";
    const QByteArray busy = R"({"result":1,"msg":"busy"})";
    QTest::newRow("start taken") << S::idle << 1 << ok << QStringList();
    QTest::newRow("start refused") << S::idle << 1 << busy << QStringList{"控制App失败:busy"};
    QTest::newRow("pause taken") << S::running << 0 << ok << QStringList();
    QTest::newRow("stop refused") << S::running << 1 << busy << QStringList{"busy"};
    QTest::newRow("resume taken") << S::pause << 0 << ok << QStringList();
    QTest::newRow("stop while paused taken") << S::pause << 1 << ok << QStringList();
}

// The replies are held back, so the command stays out for as long as the test wants. Nothing here
// depends on how fast the machine is.
void TstRealPage::runControlTakesOneTapWhileItsCommandIsOut()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(int, button);
    QFETCH(QByteArray, reply);
    // A meter that takes its time; one that already took a command refuses
    // the same one again, as a meter that started refuses a second start.
    auto commands = std::make_shared<int>(0);
    server->setHandler([commands, reply](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        if (r.path != "Q7400/api/data/v1/state")
            return std::nullopt;
        return TestHttpResponse::json(++*commands == 1 ? reply : R"({"result":1,"msg":"testing"})");
    });
    meter->deviceStatus.set(status);
    QLXRealPage *page = showPage();
    const ToastRecorder toasts;
    // Set after showPage(), as the page's first request must still be answered there.
    server->holdReplies(true);
    clickOn(page->runControlButtons()[button]);
    QVERIFY(server->waitForRequests(1));
    // Greyed at its own size, and deaf to the next taps.
    QVERIFY(!page->runControlWidget()->isEnabled());
    for (QLXIconButton *b : page->runControlButtons())
        QCOMPARE(b->size(), QSize(24, 24));
    clickOn(page->runControlButtons()[button]);
    clickOn(page->runControlButtons()[button]);
    QTest::qWait(100);
    // Checked while the reply is still held, so the two extra taps were made with the command
    // surely out.
    QCOMPARE(server->requests().size(), 1);
    server->holdReplies(false);
    QTRY_VERIFY(page->runControlWidget()->isEnabled());
    QTest::qWait(50);
    QCOMPARE(*commands, 1);
    // Compares the collected toasts with the "told" column of the current row.
    QTEST(toasts.texts, "told");
    // Free again: the next tap is sent.
    clickOn(page->runControlButtons()[button]);
    QVERIFY(server->waitForRequests(2));
}

// The same rule for the app selector: while a switch is out the box is disabled at its full size,
// and afterwards it works again.
void TstRealPage::selectorTakesNoPickWhileItsSwitchIsOut()
{
    QLXRealPage *page = showPage();
    const ToastRecorder toasts;
    server->holdReplies(true);
    pick(page->appSelectBox(), 4);
    QVERIFY(server->waitForRequests(1));
    QLXSelectBox *box = page->appSelectBox();
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->size(), QSize(140, 36));
    // Two more picks: the list does not open.
    for (int i = 0; i < 2; ++i) {
        clickOn(box->frame());
        QTest::qWait(50);
        QVERIFY(!box->popupList());
    }
    QCOMPARE(targets(), QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=FFT"});
    server->holdReplies(false);
    QTRY_VERIFY(page->appSelectBox()->isEnabled());
    QTest::qWait(50);
    QCOMPARE(server->requests().size(), 1);
    QVERIFY(toasts.texts.isEmpty());
    // Free again: the next pick is sent.
    pick(page->appSelectBox(), 2);
    QVERIFY(server->waitForRequests(2));
    QCOMPARE(targets().last(), QByteArray("POST /Q7400/api/app/v1/changeApp?app=1/1%20OCT"));
}

// An empty "appAfter" marks the refused row, in which no status is read. In the other rows the
// toast is the same whether the meter switched or not, unlike a run command, which stays quiet
// when the meter stands as asked.
void TstRealPage::unansweredSwitchIsReadBack_data()
{
    QTest::addColumn<TestHttpResponse>("answer");
    QTest::addColumn<QByteArray>("appAfter"); // what the status read then gives
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("shown"); // the selector's choice at the end
    TestHttpResponse late = TestHttpResponse::json(R"({"result":0})");
    // Three times the 500 ms the test sets as time-out, so the answer exists but comes after the
    // client has given up.
    late.delayMs = 1500; // past the client's time-out
    const QString unknown = QStringLiteral("切换结果未知，请检查设备");
    QTest::newRow("answered late") << late << QByteArray("FFT") << unknown << QStringLiteral("频谱分析");
    QTest::newRow("dropped after switching")
        << TestHttpResponse::dropped() << QByteArray("FFT") << unknown << QStringLiteral("频谱分析");
    QTest::newRow("dropped before switching")
        << TestHttpResponse::dropped() << QByteArray("SLM") << unknown << QStringLiteral("声级计");
    QTest::newRow("refused") << TestHttpResponse::json("{}", 404) << QByteArray()
                             << QStringLiteral("切换App失败") << QStringLiteral("声级计");
}

// A missing answer leaves the switch open, so the app is read from the meter; a clear refusal does
// not need that. Either way the selector must end on the app that really runs.
void TstRealPage::unansweredSwitchIsReadBack()
{
    QFETCH(TestHttpResponse, answer);
    QFETCH(QByteArray, appAfter);
    QFETCH(QString, toast);
    QFETCH(QString, shown);
    QLXHttpDevice::timing().transferTimeoutMs = 500;
    server->setRoute("POST", "Q7400/api/app/v1/changeApp", answer);
    TestHttpResponse read = TestHttpResponse::json(R"({"result":0,"status":0,"app":")" + appAfter + R"("})");
    // Keeps the read open while the test looks at the disabled selector, and stays below the
    // time-out of 500 ms.
    read.delayMs = 200;
    server->setRoute("GET", "Q7400/api/device/v1/status", read);
    QLXRealPage *page = showPage();
    pick(page->appSelectBox(), 4);
    QTRY_COMPARE(kw->overlay->currentToastText(), toast);
    // A 404 is an answer: the switch did not happen and one request is all there is.
    if (appAfter.isEmpty()) {
        // Refused: nothing to read, the running app stays chosen.
        QTRY_COMPARE(page->appSelectBox()->shownChoice(), shown);
        QTest::qWait(50);
        QCOMPARE(targets(), QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=FFT"});
        QTRY_VERIFY(page->appSelectBox()->isEnabled());
        return;
    }
    // Until the meter told what it runs, no second switch.
    QVERIFY(!page->appSelectBox()->isEnabled());
    QTRY_VERIFY(page->appSelectBox()->isEnabled());
    // (The record table of a new view asks for its page too.)
    QList<QByteArray> sent;
    for (const QByteArray &t : targets())
        if (!t.contains("/historylist?"))
            sent << t;
    QCOMPARE(sent, (QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=FFT",
                                      "GET /Q7400/api/device/v1/status?"}));
    // The page follows the meter.
    QCOMPARE(page->appSelectBox()->shownChoice(), shown);
    // The app on the meter object comes from the status reply, as nothing else in this test sets
    // it.
    QCOMPARE(qlxapp::deviceName(meter->appType.value()).toUtf8(), appAfter);
}

void TstRealPage::lateTestModeReplyOpensNoPanelOverAnotherState_data()
{
    QTest::addColumn<bool>("startTapped"); // else the meter switches app by itself
    QTest::newRow("a test started by the next tap") << true;
    QTest::newRow("the meter went to another app") << false;
}

// The page stays the same here, but the meter moves on between the request for the modes and the
// reply. The panel was asked for in another state and must not open, while the modes themselves
// are still taken over.
void TstRealPage::lateTestModeReplyOpensNoPanelOverAnotherState()
{
    QFETCH(bool, startTapped);
    TestHttpResponse modes = TestHttpResponse::json(
        R"({"result":0,"SLM":{"TestMode":"0","IntervalTime":"00:10:00","LAFLimit":70.0,)"
        R"("StartTime":"08:00:00","TestRepeatCount":1,"TestRepeatForeverMode":false,"TestTime":"00:01:00"},)"
        R"("FFT":{"TestMode":"2","IntervalTime":"00:10:00","LAFLimit":70.0,"StartTime":"08:00:00",)"
        R"("TestRepeatCount":1,"TestRepeatForeverMode":false,"TestTime":"00:01:00"}})");
    // The 400 ms leave room for the tap on start, or for the change of app, before the modes
    // arrive.
    modes.delayMs = 400;
    server->setRoute("GET", "Q7400/api/app/v1/gettestmode", modes);
    // The meter starts and tells so on its stream.
    server->setHandler([this](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        if (r.path != "Q7400/api/data/v1/state")
            return std::nullopt;
        meter->deviceStatus.set(QLXDeviceStatus::running);
        return TestHttpResponse::json(R"({"result":0})");
    });
    meter->appType.set(QLXAppType::fft);
    QLXRealPage *page = showPage();
    clickOn(page->runControlButtons()[0]); // the gear
    QVERIFY(server->waitForRequests(1));
    if (startTapped) {
        // Asking for the modes does not block the run controls, so start can be tapped while the
        // reply is out. The mode is still manual then, hence pause and stop.
        clickOn(page->runControlButtons()[1]);
        QTRY_COMPARE(page->shownRunButtons(), (QList<RB>{RB::pause, RB::stop}));
    } else {
        meter->appType.set(QLXAppType::slm); // its next live frame says so
    }
    // The modes come, and are kept; nothing opens over what the meter does now.
    QTRY_COMPARE(meter->fftData->testMode.value(), QLXTestMode::timing);
    QTest::qWait(100);
    QVERIFY(kw->overlay->openPanelKeys().isEmpty());
    // The texts prove that the modes were kept: the running FFT test is now shown as timed, and
    // the sound level meter has the manual mode from its own part of the reply.
    if (startTapped) {
        QCOMPARE(page->deviceStatusWidget()->text(), QStringLiteral("测试中(定时测试)"));
    } else {
        QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
        QCOMPARE(page->deviceStatusWidget()->text(), QStringLiteral("未测试(手动测试)"));
    }
}

// Eighteen rows. The second click comes 150 ms after the first. With delays of 0 and 100 the meter
// has answered and changed by then, at 10 and 110 ms, so other buttons may lie under the pointer.
// With 300 the command is still out.
void TstRealPage::doubleClickIsOneCommand_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("delayMs");
    for (const char *control : {"start", "stop", "pause", "resume", "selector", "ok"})
        for (int delay : {0, 100, 300})
            QTest::newRow(qPrintable(QStringLiteral("%1, answered in %2 ms").arg(QLatin1String(control)).arg(delay)))
                << QString::fromLatin1(control) << delay;
}

// A double click on start must not start the test and then hit the pause or stop button that takes
// its place. The same holds for the other controls, so each must ignore clicks for a moment after
// its command too.
void TstRealPage::doubleClickIsOneCommand()
{
    QFETCH(QString, control);
    QFETCH(int, delayMs);
    server->setRoute("GET", "Q7400/api/app/v1/gettestmode",
                     TestHttpResponse::json(R"({"result":0,"SLM":{"TestMode":"0","IntervalTime":"00:10:00",)"
                                            R"("LAFLimit":70.0,"StartTime":"08:00:00","TestRepeatCount":1,)"
                                            R"("TestRepeatForeverMode":false,"TestTime":"00:01:00"}})"));
    // The test modes are not among the paths this handler answers, so the route above still serves
    // them.
    meterThatActs(delayMs);
    // For each run control the status in which it is shown and its index there. The selector and
    // the OK button are not in the map and start from idle.
    const QMap<QString, QPair<QLXDeviceStatus, int>> run = {{"start", {QLXDeviceStatus::idle, 1}},
                                                           {"stop", {QLXDeviceStatus::running, 1}},
                                                           {"pause", {QLXDeviceStatus::running, 0}},
                                                           {"resume", {QLXDeviceStatus::pause, 0}}};
    if (run.contains(control))
        meter->deviceStatus.set(run[control].first);
    QLXRealPage *page = showPage();
    QWidget *win = kw->window.get();
    QByteArray path;
    QWidget *target = nullptr;
    if (control == QLatin1String("ok")) {
        // The OK button lives in the settings panel, which has to be opened first; this costs a
        // request, which is cleared below with the others.
        clickOn(page->runControlButtons()[0]);
        QTRY_VERIFY(kw->overlay->isPanelOpen(QLXTestModeSetting::panelKey()));
        auto *body = kw->overlay->panelContent(QLXTestModeSetting::panelKey())->findChild<QLXTestModeSetting *>();
        QVERIFY(body);
        target = body->okButton();
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        path = "Q7400/api/app/v1/changetestmode";
    } else if (control == QLatin1String("selector")) {
        clickOn(page->appSelectBox()->frame());
        QTRY_VERIFY(page->appSelectBox()->popupList() && page->appSelectBox()->popupList()->isVisible());
        const auto rows = page->appSelectBox()->popupList()->findChildren<QLXElevatedButton *>();
        // Rows that are not laid out yet all lie at the same place, and the click would hit the
        // wrong one.
        QTRY_VERIFY(rows[4]->isVisible() && rows[4]->y() > rows[3]->y());
        target = rows[4];
        path = "Q7400/api/app/v1/changeApp";
    } else {
        target = page->runControlButtons()[run[control].second];
        path = "Q7400/api/data/v1/state";
    }
    server->clearRequests();
    const ToastRecorder toasts;
    // Two clicks 150 ms apart at one place: the second lands on what the
    // first's answer put there (or, for the selector, on the box again).
    const QPoint at = target->mapTo(win, target->rect().center());
    // The point is fixed in window coordinates before the first click. The target may be gone
    // after it, and the second click must land on the same spot, not on the same widget.
    clickAt(win, at);
    QTest::qWait(150);
    // The first click closed the list, so the second goes to the box, fetched again because the
    // page may have made a new one.
    if (control == QLatin1String("selector"))
        clickOn(page->appSelectBox()->frame());
    else
        clickAt(win, at);
    // Covers the answer, the change 10 ms after it, and a second command, which would need its
    // time as well.
    QTest::qWait(delayMs + 600);
    QCOMPARE(sent(path), 1);
    QCOMPARE(toasts.texts, control == QLatin1String("ok") ? QStringList{"设置成功"} : QStringList());
    if (control == QLatin1String("selector"))
        QVERIFY(!page->appSelectBox()->popupList());
    // Usable again once the double-click interval has passed.
    QWidget *again = control == QLatin1String("selector") ? static_cast<QWidget *>(page->appSelectBox())
                                                          : page->runControlWidget();
    QTRY_VERIFY(again->isEnabled());
    // The lock belongs to the meter, not to a button, so it must be free once the control is
    // usable; otherwise the next command would be blocked.
    QVERIFY(!meter->commandsOut.locked());
}

void TstRealPage::controlsOfOneMeterWaitForEachOther_data()
{
    QTest::addColumn<bool>("switchFirst"); // else the start goes first
    QTest::newRow("a start while a switch is out") << true;
    QTest::newRow("a switch while a start is out") << false;
}

// One meter takes one command at a time: while a start or a switch is out, both the run controls
// and the selector are disabled. Afterwards the state of the meter must show the first command and
// no trace of the second.
void TstRealPage::controlsOfOneMeterWaitForEachOther()
{
    QFETCH(bool, switchFirst);
    // After the wait of 200 ms the first command is still out for some 600 ms more, so the second
    // control is tapped well inside that time.
    meterThatActs(800);
    QLXRealPage *page = showPage();
    if (switchFirst) {
        pick(page->appSelectBox(), 2);
        QVERIFY(server->waitForRequests(1));
        QTest::qWait(200);
        clickOn(page->runControlButtons()[1]);
    } else {
        clickOn(page->runControlButtons()[1]);
        QVERIFY(server->waitForRequests(1));
        QTest::qWait(200);
        clickOn(page->appSelectBox()->frame());
        QTest::qWait(50);
        QVERIFY(!page->appSelectBox()->popupList());
    }
    QVERIFY(!page->runControlWidget()->isEnabled());
    QVERIFY(!page->appSelectBox()->isEnabled());
    // The first ends; the other control is free again, nothing else went.
    QTRY_VERIFY(page->runControlWidget()->isEnabled() && page->appSelectBox()->isEnabled());
    // The two counts are added, so it does not matter which went first: two commands of either
    // kind would give 2.
    QCOMPARE(sent("Q7400/api/data/v1/state") + sent("Q7400/api/app/v1/changeApp"), 1);
    if (switchFirst) {
        QCOMPARE(meter->appType.value(), QLXAppType::oct1);
        QCOMPARE(meter->deviceStatus.value(), QLXDeviceStatus::idle);
    } else {
        QCOMPARE(meter->appType.value(), QLXAppType::slm);
        QCOMPARE(meter->deviceStatus.value(), QLXDeviceStatus::running);
    }
}

// Here neither the page nor the meter's state changes; another dialog is simply open when the
// modes arrive. The settings panel must not be laid over it, and the open dialog must stay.
void TstRealPage::lateTestModeReplyOpensNoPanelOverADialog()
{
    TestHttpResponse modes =
        TestHttpResponse::json(R"({"result":0,"SLM":{"TestMode":"0","IntervalTime":"00:10:00",)"
                               R"("LAFLimit":70.0,"StartTime":"08:00:00","TestRepeatCount":1,)"
                               R"("TestRepeatForeverMode":false,"TestTime":"00:01:00"}})");
    modes.delayMs = 400;
    server->setRoute("GET", "Q7400/api/app/v1/gettestmode", modes);
    QLXRealPage *page = showPage();
    clickOn(page->runControlButtons()[0]);
    QVERIFY(server->waitForRequests(1));
    // Another dialog (a tile's settings) opened meanwhile.
    kw->overlay->openPanel(QStringLiteral("tileSettings"),
                           [](QLXOverlay::Closer) -> QWidget * { return new QWidget(); });
    // Shows that the reply has been handled. Without this wait the last check could pass before
    // the panel had a chance to open.
    QTRY_COMPARE(meter->slmData->testModeCfg.testTime, QStringLiteral("00:01:00"));
    QTest::qWait(100);
    QCOMPARE(kw->overlay->openPanelKeys(), QStringList{"tileSettings"});
}

// A body cut off in the middle and an HTTP 500 both leave open what the meter did, even if the
// body says result 0. They are treated like a missing answer, not like the 4xx replies, which
// count as a refusal. "carriedOut" says what the meter really did.
void TstRealPage::brokenReplyIsReadBack_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("carriedOut");
    QTest::addColumn<QString>("toast");
    const QString unknownRun = QStringLiteral("控制结果未知，请检查设备");
    const QString unknownSwitch = QStringLiteral("切换结果未知，请检查设备");
    QTest::newRow("start, cut-off JSON") << "start" << QByteArray(R"({"result":)") << 200 << true << QString();
    QTest::newRow("start, HTTP 500") << "start" << QByteArray(R"({"result":0})") << 500 << true << QString();
    QTest::newRow("start, HTTP 500, not started")
        << "start" << QByteArray(R"({"result":0})") << 500 << false << unknownRun;
    QTest::newRow("start, cut-off JSON, not started")
        << "start" << QByteArray(R"({"result":)") << 200 << false << unknownRun;
    QTest::newRow("switch, HTTP 500") << "switch" << QByteArray("{}") << 500 << true << unknownSwitch;
    QTest::newRow("switch, HTTP 500, not switched")
        << "switch" << QByteArray("{}") << 500 << false << unknownSwitch;
}

// The same answer is set for both commands, and the row decides which one is sent. The status
// route then describes the meter after it: a start that worked gives status 1 with SLM, a switch
// that worked gives status 0 with FFT.
void TstRealPage::brokenReplyIsReadBack()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, reply);
    QFETCH(int, httpStatus);
    QFETCH(bool, carriedOut);
    QFETCH(QString, toast);
    const bool start = control == QLatin1String("start");
    server->setRoute("POST", "Q7400/api/data/v1/state", TestHttpResponse::json(reply, httpStatus));
    server->setRoute("POST", "Q7400/api/app/v1/changeApp", TestHttpResponse::json(reply, httpStatus));
    // The meter as it stands after the command, read back.
    const QByteArray status = start && carriedOut ? "1" : "0";
    const QByteArray app = !start && carriedOut ? "FFT" : "SLM";
    server->setRoute("GET", "Q7400/api/device/v1/status",
                     TestHttpResponse::json(R"({"result":0,"status":)" + status + R"(,"app":")" + app + R"("})"));
    QLXRealPage *page = showPage();
    const ToastRecorder toasts;
    if (start)
        clickOn(page->runControlButtons()[1]);
    else
        pick(page->appSelectBox(), 4);
    // The command and the status read after it.
    QVERIFY(server->waitForRequests(2));
    // The lock is held until the read is done, so the toasts and the page are final once it is
    // free.
    QTRY_VERIFY(!meter->commandsOut.locked());
    QCOMPARE(toasts.texts, toast.isEmpty() ? QStringList() : QStringList{toast});
    // The page as the meter stands.
    if (start) {
        QCOMPARE(page->shownRunButtons(), QLXRealPage::runButtons(QLXDeviceStatus(status.toInt()),
                                                                  QLXTestMode::manual));
    } else {
        QTRY_COMPARE(page->appSelectBox()->shownChoice(),
                     carriedOut ? QStringLiteral("频谱分析") : QStringLiteral("声级计"));
    }
}

// The start and the switch have a sign of their own each, a child named busySign of the control
// that was used.
void TstRealPage::slowCommandShowsItWaits_data()
{
    QTest::addColumn<bool>("start"); // else a switch
    QTest::newRow("start") << true;
    QTest::newRow("switch") << false;
}

// A command out for 1500 ms must be seen to be under way. The sign is there from the start but
// hidden, appears while the command is out, and goes away with the answer.
void TstRealPage::slowCommandShowsItWaits()
{
    QFETCH(bool, start);
    meterThatActs(1500);
    QLXRealPage *page = showPage();
    QWidget *control = start ? page->runControlWidget() : static_cast<QWidget *>(page->appSelectBox());
    auto *sign = control->findChild<QWidget *>(QStringLiteral("busySign"));
    QVERIFY(sign);
    QVERIFY(!sign->isVisible());
    if (start)
        clickOn(page->runControlButtons()[1]);
    else
        pick(page->appSelectBox(), 4);
    QVERIFY(server->waitForRequests(1));
    // Shown, without hovering, while the meter has not answered.
    QTRY_VERIFY(sign->isVisible());
    // Makes sure the sign was seen during the command and not after it.
    QVERIFY(meter->commandsOut.anyOut());
    // The picked app is not shown in advance: until the meter reports it, the selector names the
    // app that runs.
    if (!start)
        QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("声级计"));
    QTRY_VERIFY(!meter->commandsOut.anyOut());
    if (start) {
        QVERIFY(!sign->isVisible());
        // Polled, as the meter reports its new status 10 ms after the answer that ended the
        // command.
        QTRY_COMPARE(page->shownRunButtons(), (QList<RB>{RB::pause, RB::stop}));
    } else {
        // The meter switched: the selector follows.
        QTRY_COMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("频谱分析"));
        // The sign is looked up again, since the box may have been replaced when the app changed,
        // and the pointer from before would then belong to the old one.
        auto *now = page->appSelectBox()->findChild<QWidget *>(QStringLiteral("busySign"));
        QVERIFY(now && !now->isVisible());
    }
}

QTEST_MAIN(TstRealPage)
#include "tst_real_page.moc"
