// The device management screens driven as a user would: scanning and adding
// meters, the counters, the filters, editing and deleting.

#include "utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "network_device/qlx_udp_listen.h"
#include "pages/device/qlx_description_text_field.h"
#include "pages/device/qlx_device_add.h"
#include "pages/device/qlx_device_connected_card.h"
#include "pages/device/qlx_device_edit.h"
#include "pages/device/qlx_device_list_page.h"
#include "pages/device/qlx_device_page.h"
#include "pages/device/qlx_device_statistic_page.h"
#include "pages/device/qlx_device_tool_page.h"
#include "pages/device/qlx_value_text.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "support/test_meter_stream.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_text.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QUdpSocket>

namespace {
// Binding to port 0 lets the system choose an unused port. The probe closes on return, so the
// caller gets a number that can be bound again; nothing reserves it.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Same trick for TCP. As the probe stops listening on return, a connection to this port finds no
// server unless a test starts one there.
quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Builds the datagram a meter sends during a scan. The id goes into the JSON unescaped, so it must
// not hold quotes or backslashes. No address is included: the one a scan stores has to come from
// the sender of the datagram.
QByteArray announce(const char *id)
{
    return QByteArray("{\"deviceId\":\"") + id +
           "\",\"deviceName\":\"m\",\"deviceType\":\"QLX7400\",\"manufacturerName\":\"MORVANE\"}";
}

QString cellText(QWidget *row, const char *name)
{
    if (auto *v = row->findChild<QLXValueText *>(QString::fromLatin1(name)))
        return v->text();
    if (auto *t = row->findChild<QLXText *>(QString::fromLatin1(name)))
        return t->text();
    return QStringLiteral("<none>");
}

// Keeps the order of rowWidgets(), so comparing the result checks which meters are shown and also
// their order.
QStringList shownSns(QLXDeviceListPage *list)
{
    QStringList sns;
    for (QWidget *row : list->rowWidgets())
        sns << row->property("sn").toString();
    return sns;
}

// Gives nullptr when the meter is absent or filtered out. Look the row up again after anything
// that may rebuild the table rather than keeping an old pointer.
QWidget *rowOf(QLXDeviceListPage *list, const QString &sn)
{
    for (QWidget *row : list->rowWidgets())
        if (row->property("sn").toString() == sn)
            return row;
    return nullptr;
}

// Passes a null parent through as null, so it can be chained onto rowOf() or panelContent() and
// the failure appears at the caller's check.
template <class T> T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Picks item `index` of a select box through its pop-up.
void pick(QLXSelectBox *box, int index)
{
    clickOn(box->frame());
    // QVERIFY returns from this helper only. The calling test is marked failed but still runs its
    // next lines.
    QVERIFY(box->popupList());
    // findChildren() lists the buttons in child order, so index counts the choices from 0.
    const auto items = box->popupList()->findChildren<QLXElevatedButton *>();
    QVERIFY(index < items.size());
    clickOn(items[index]);
    QVERIFY(!box->isOpen());
}

// Delivers pending deleteLater() calls, then whatever else is queued. The deletions are sent
// explicitly because a test function runs outside a running event loop, where processEvents() can
// leave them waiting.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

// Each test gets a fresh environment, configuration, device list and window from init(), fills the
// list with addMeter(), opens the page with showPage() and then clicks and types on the real
// widgets. Results are checked at several levels: the widgets, the QLXDevice objects, the number
// of saves and the text of devices.json. The timing() settings are shared beyond the fixture, so a
// test may change them freely only because cleanup() puts the defaults back.
class TstDevicePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, while init() and cleanup() run around every test function
    // and every data row.
    void initTestCase() { registerUiFonts(); }
    void init();
    void cleanup();

    void scanListsMetersAndAddsTheTicked();
    void scanThatFindsNothingAndCancelAddNothing();
    void countersFollowTheStreams();
    void filtersNarrowTheTable();
    void filtersOutliveThePage();
    void headerSelectsOnlyShownMeters();
    void editRefusesBadOrDuplicateIp_data();
    void editRefusesBadOrDuplicateIp();
    void editAppliesAndSaves();
    void editOfTheIpDropsTheStream();
    void autoSwitchTurnsTheMeterOffAndSaves();
    void deleteAfterConfirmationDropsTheMeter();
    void batchDeleteTakesHiddenSelectedMeters();
    void meterOwnSnReachesTableTreeAndFile();
    void columnsShareTheWidthByTheirTexts();
    void renderPage_data();
    void renderPage();

private:
    std::shared_ptr<QLXDevice> addMeter(const QString &sn, const QString &ip, bool enable = false,
                                        const QString &name = QString());
    QLXDevicePage *showPage();
    QLXDeviceManage *manage() const { return config->qlxDeviceManage.get(); }
    // Reads the file anew on each call, so a check sees what was really saved and not the list in
    // memory.
    QString devicesJson() const
    {
        return QString::fromUtf8(readTestFile(env->dataFile(QStringLiteral("devices.json"))));
    }
    QLXDeviceAdd *openAdd();
    QLXDeviceEdit *openEdit(const QString &sn);

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    // Set by init() from startConfig() and not deleted here; do not use it once env has been
    // reset.
    QLXConfig *config = nullptr;
    // A QPointer turns null when the page is destroyed, also when its parent window does it, so
    // deleting it again does nothing.
    QPointer<QLXDevicePage> page;
};

// The order matters: the environment and configuration come first, then the registered objects,
// then the timings, which must be in place before a test creates a meter or starts a scan.
void TstDevicePage::init()
{
    env = std::make_unique<TestEnv>();
    config = env->startConfig();
    env->startTranslations();
    Registry::put(std::make_unique<QLXData>());
    // Registered as a factory rather than as a finished object; the tests reach the controller
    // through QLXNetworkController::to().
    Registry::lazyPut<QLXNetworkController>([] { return std::make_unique<QLXNetworkController>(); });
    // No meter connects unless a test wants it; nothing leaves the loopback.
    QLXDevice::timing() = {60000, 60000, freeTcpPort()};
    // A test that needs an HTTP answer replaces this port with that of its own server, as
    // meterOwnSnReachesTableTreeAndFile() does.
    QLXHttpDevice::timing() = {freeTcpPort(), 500};
    QLXUdpListen::timing() = {freeUdpPort(), 300};
    kw = std::make_unique<KitWindow>(QSize(1500, 800));
}

// Takes things down from the outside in: page, window, then the deletions still queued, and the
// environment last. Resetting env earlier would let widgets be destroyed after the objects they
// refer to.
void TstDevicePage::cleanup()
{
    delete page;
    kw.reset();
    settle();
    env.reset();
    // The timings outlive the fixture, so without these three resets one test's ports and delays
    // would carry over to whatever runs next.
    QLXDevice::timing() = QLXDevice::Timing();
    QLXHttpDevice::timing() = QLXHttpDevice::Timing();
    QLXUdpListen::timing() = QLXUdpListen::Timing();
}

// Adds a network meter and announces the change, which an open page picks up. It does not save:
// tests that count writes start from 0 after calling it. The returned pointer shares ownership, so
// a test that holds it keeps the meter alive even after deletion from the list.
std::shared_ptr<QLXDevice> TstDevicePage::addMeter(const QString &sn, const QString &ip, bool enable,
                                                   const QString &name)
{
    auto d = std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, sn, QLXDeviceConnectMethod::newWork,
                                         enable, ip);
    d->name.set(name);
    manage()->addDevice(d);
    manage()->onChanged();
    return d;
}

// Also serves as leaving and re-entering the screen, since it deletes the previous page first.
// Widget pointers taken from the old page are invalid afterwards.
QLXDevicePage *TstDevicePage::showPage()
{
    delete page;
    page = new QLXDevicePage(kw->window.get());
    page->setGeometry(0, 0, 1500, 800);
    page->show();
    // A newly created widget is stacked above its older siblings, so the overlay has to be lifted
    // again or its dialogs would lie under the page.
    kw->overlay->raise();
    QCoreApplication::processEvents();
    return page;
}

// Goes through the tool bar button as a user would. The result is null when the panel did not
// open, because qobject_cast passes null on; callers check it before use.
QLXDeviceAdd *TstDevicePage::openAdd()
{
    clickOn(page->toolPage()->addButton());
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("deviceAdd")));
    return win ? win->findChild<QLXDeviceAdd *>() : nullptr;
}

// The meter's row must be shown at the moment of the call, because the dialog is reached through
// the link in that row. A filter that hides the meter makes rowOf() return null.
QLXDeviceEdit *TstDevicePage::openEdit(const QString &sn)
{
    clickOn(child<QWidget>(rowOf(page->listPage(), sn), "editLink"));
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("deviceEdit")));
    return win ? win->findChild<QLXDeviceEdit *>() : nullptr;
}

void TstDevicePage::scanListsMetersAndAddsTheTicked()
{
    // Meters found by an earlier dialog are not shown again.
    QLXNetworkController::to()->udpDevices.append(std::make_shared<QLXUdpData>(
        QStringLiteral("OLD"), QStringLiteral("QLX7400"), QStringLiteral("127.0.0.9")));
    showPage();
    QLXDeviceAdd *add = openAdd();
    QVERIFY(add);
    QVERIFY(!add->table()->isVisible());
    QVERIFY(!add->message()->isVisible());

    clickOn(add->scanButton());
    // Checked without waiting: the click itself must start the scan and show the message.
    QVERIFY(QLXNetworkController::to()->isScanning.value());
    QCOMPARE(add->message()->text(), QStringLiteral("正在扫描设备，请稍候..."));
    QUdpSocket sender;
    sender.writeDatagram(announce("SN-A"), QHostAddress::LocalHost, QLXUdpListen::timing().port);
    QTRY_COMPARE(add->rowWidgets().size(), 1);
    QVERIFY(add->table()->isVisible()); // shown while the scan still runs
    QVERIFY(QLXNetworkController::to()->isScanning.value());
    sender.writeDatagram(announce("SN-B"), QHostAddress::LocalHost, QLXUdpListen::timing().port);
    QTRY_COMPARE(add->rowWidgets().size(), 2);
    QCOMPARE(add->rowWidgets()[1]->property("sn").toString(), QStringLiteral("SN-B"));
    // Both meters arrive ticked, so the header is fully on without any click.
    QCOMPARE(add->headerCheck()->shown(), TriState::trueState);

    // Unticking one of two shows the header mixed, both unticked shows it off.
    clickOn(child<QWidget>(add->rowWidgets()[1], "rowCheck"));
    settle();
    QCOMPARE(add->headerCheck()->shown(), TriState::nullState);
    clickOn(child<QWidget>(add->rowWidgets()[0], "rowCheck"));
    settle();
    QCOMPARE(add->headerCheck()->shown(), TriState::falseState);
    // Ticks SN-A again, leaving SN-A on and SN-B off, so the confirmation below must take exactly
    // one of the two.
    clickOn(child<QWidget>(add->rowWidgets()[0], "rowCheck"));
    settle();
    QCOMPARE(add->headerCheck()->shown(), TriState::nullState);

    clickOn(add->okButton());
    settle();
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceAdd")));
    QVERIFY(kw->overlay->currentToastText().isEmpty()); // adding shows no message
    // One entry proves two things: the unticked SN-B was left out, and so was OLD, which is still
    // among the controller's found devices.
    QCOMPARE(manage()->list.size(), 1);
    const auto d = manage()->list.at(0);
    QCOMPARE(d->sn, QStringLiteral("SN-A"));
    QCOMPARE(d->ip.value(), QStringLiteral("127.0.0.1"));
    QVERIFY(d->enable.value());
    // A meter added from a scan starts enabled. Nothing listens on its port, so it is left with a
    // running reconnect timer rather than a connection.
    QVERIFY(d->reconnectTimer && d->reconnectTimer->isActive());
    QVERIFY(devicesJson().contains(QStringLiteral("\"SN-A\"")));
    QVERIFY(!devicesJson().contains(QStringLiteral("SN-B")));

    // The page behind the dialog has to follow without being opened again.
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN-A")});
    QWidget *row = rowOf(page->listPage(), QStringLiteral("SN-A"));
    // An empty name is shown as a dash.
    QCOMPARE(cellText(row, "nameText"), QStringLiteral("-"));
    QCOMPARE(cellText(row, "ipText"), QStringLiteral("LAN/WLAN(127.0.0.1)"));
    QCOMPARE(cellText(row, "autoText"), QStringLiteral("开"));
    QCOMPARE(page->statisticPage()->totalCard()->countText(), QStringLiteral("1"));
}

void TstDevicePage::scanThatFindsNothingAndCancelAddNothing()
{
    showPage();
    QLXDeviceAdd *add = openAdd();
    QVERIFY(add);
    clickOn(add->scanButton());
    QCOMPARE(add->message()->text(), QStringLiteral("正在扫描设备，请稍候..."));
    // Nobody sends an announcement here, so the text changes only when the scan runs out; hence
    // the waiting form of the compare.
    QTRY_COMPARE(add->message()->text(), QStringLiteral("未扫描到设备，请检查连接"));
    QVERIFY(add->message()->isVisible());
    clickOn(add->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceAdd")));

    // A port that cannot be had: the failure shows at once.
    QUdpSocket blocker;
    // Holding the port on all IPv4 addresses makes the listener's own bind fail. The blocker must
    // stay in scope until the scan has been tried.
    QVERIFY(blocker.bind(QHostAddress::AnyIPv4, 0));
    QLXUdpListen::timing().port = blocker.localPort();
    add = openAdd();
    QVERIFY(add);
    clickOn(add->scanButton());
    // A plain compare, not a waiting one: the failed bind must be reported within the click.
    QCOMPARE(add->message()->text(), QStringLiteral("未扫描到设备，请检查连接"));
    clickOn(qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("deviceAdd")))
                ->closeButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceAdd")));
    QCOMPARE(manage()->list.size(), 0);
    // Neither the cancel button nor the close button of the dialog may cause a save.
    QCOMPARE(manage()->writeCount(), 0);

    // "确定" without a scan adds nothing but still saves.
    add = openAdd();
    clickOn(add->okButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceAdd")));
    QCOMPARE(manage()->list.size(), 0);
    QCOMPARE(manage()->writeCount(), 1);
}

void TstDevicePage::countersFollowTheStreams()
{
    TestMeterStream meter;
    QVERIFY(meter.listen());
    // Replaces the idle settings from init() with a 20 ms reconnect delay and the port of the test
    // stream. Do this before adding the meter that is to connect.
    QLXDevice::timing() = {20, 60000, meter.port()};
    // Disabled, so it counts towards the total but must not count as connected.
    addMeter(QStringLiteral("OFF"), QStringLiteral("127.0.0.2"));
    showPage();
    auto *cards = page->statisticPage();
    QCOMPARE(cards->totalCard()->countText(), QStringLiteral("1"));
    QCOMPARE(cards->connectedCard()->countText(), QStringLiteral("0"));
    QCOMPARE(cards->totalCard()->caption()->text(), QStringLiteral("设备总数"));

    addMeter(QStringLiteral("ON"), QStringLiteral("127.0.0.1"), true);
    // The total follows the list at once, whereas the connected count needs a real connection and
    // is therefore waited for.
    QCOMPARE(cards->totalCard()->countText(), QStringLiteral("2"));
    QTRY_COMPARE(cards->connectedCard()->countText(), QStringLiteral("1"));
    QWidget *row = rowOf(page->listPage(), QStringLiteral("ON"));
    QCOMPARE(cellText(row, "statusText"), QStringLiteral("已连接"));
    // No listener any more: the 20 ms reconnect cannot bring the count back
    // to 1 between two looks of the wait below.
    meter.stopListening();
    meter.closeClients();
    QTRY_COMPARE(cards->connectedCard()->countText(), QStringLiteral("0"));
    // Reads the row pointer taken before the connection was lost, so a status change has to update
    // the row in place.
    QCOMPARE(cellText(row, "statusText"), QStringLiteral("已断开"));
}

void TstDevicePage::filtersNarrowTheTable()
{
    addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), true, QStringLiteral("Alpha"));
    addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), false, QStringLiteral("Beta"));
    addMeter(QStringLiteral("XN3"), QStringLiteral("10.0.0.3"), false);
    showPage();
    QLXDeviceToolPage *tool = page->toolPage();
    QLXDeviceListPage *list = page->listPage();
    QCOMPARE(list->rowWidgets().size(), 3);

    // Every keystroke narrows.
    QLineEdit *name = tool->nameField()->field();
    QCOMPARE(name->placeholderText(), QStringLiteral("设备名称"));
    // "B" is found only in "Beta". Adding "x" makes the filter "Bx", which matches no name.
    QTest::keyClicks(name, QStringLiteral("B"));
    QCOMPARE(shownSns(list), QStringList{QStringLiteral("SN2")});
    QTest::keyClicks(name, QStringLiteral("x"));
    QVERIFY(list->rowWidgets().isEmpty());
    // With no rows the header must be off; an empty table does not count as all selected.
    QCOMPARE(list->headerCheck()->shown(), TriState::falseState);
    name->clear();
    QCOMPARE(list->rowWidgets().size(), 3);

    // SN1 and SN2 contain "SN", XN3 does not.
    QTest::keyClicks(tool->snField()->field(), QStringLiteral("SN"));
    QCOMPARE(shownSns(list), (QStringList{QStringLiteral("SN1"), QStringLiteral("SN2")}));
    tool->snField()->field()->clear();

    // Of the three meters only SN1 was added as enabled, so the choice for off leaves SN2 and XN3.
    pick(tool->autoConnectBox(), 1); // "关"
    QCOMPARE(manage()->searchFields.autoConnectText.value(), QStringLiteral("关"));
    QCOMPARE(shownSns(list), (QStringList{QStringLiteral("SN2"), QStringLiteral("XN3")}));
    pick(tool->modelBox(), 0); // "QLX7400" keeps every meter
    QCOMPARE(shownSns(list), (QStringList{QStringLiteral("SN2"), QStringLiteral("XN3")}));
    // Filters add up: this one works on top of the automatic connection and model filters. SN1 is
    // enabled but has no server to reach, so no meter is connected.
    pick(tool->connectStatusBox(), 1); // "已连接": none is
    QVERIFY(list->rowWidgets().isEmpty());
    // Clearing a box drops only its own filter.
    clickOn(tool->connectStatusBox()->icon());
    QCOMPARE(shownSns(list), (QStringList{QStringLiteral("SN2"), QStringLiteral("XN3")}));
    clickOn(tool->autoConnectBox()->icon());
    QCOMPARE(list->rowWidgets().size(), 3);
    // All three rows are back although the model filter is still set, because every meter here is
    // of that model.
    QCOMPARE(manage()->searchFields.modelText.value(), QStringLiteral("QLX7400"));
}

void TstDevicePage::filtersOutliveThePage()
{
    addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), true, QStringLiteral("Alpha"));
    addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), false, QStringLiteral("Alpha two"));
    addMeter(QStringLiteral("SN3"), QStringLiteral("10.0.0.3"), false, QStringLiteral("Gamma"));
    showPage();
    // The name matches SN1 and SN2, and the automatic connection filter then drops SN1, which is
    // enabled. SN2 alone needs both filters to be in force.
    QTest::keyClicks(page->toolPage()->nameField()->field(), QStringLiteral("Alpha"));
    pick(page->toolPage()->autoConnectBox(), 1);
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN2")});

    // Leaving and coming back: the box is empty again, the table still filtered.
    showPage();
    QVERIFY(page->toolPage()->autoConnectBox()->shownChoice().isEmpty());
    QCOMPARE(page->toolPage()->autoConnectBox()->shownText()->text(), QStringLiteral("自动连接"));
    // The filter values belong to the device manager and not to the page. The name field is filled
    // from them again, while the select box shows its caption.
    QCOMPARE(page->toolPage()->nameField()->field()->text(), QStringLiteral("Alpha"));
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN2")});
}

void TstDevicePage::headerSelectsOnlyShownMeters()
{
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), false, QStringLiteral("Alpha"));
    auto b = addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), false, QStringLiteral("Beta"));
    auto c = addMeter(QStringLiteral("SN3"), QStringLiteral("10.0.0.3"), false, QStringLiteral("Alpha 3"));
    showPage();
    QLXDeviceListPage *list = page->listPage();
    QCOMPARE(list->headerCheck()->shown(), TriState::falseState);
    // One selected meter out of three gives the mixed state.
    clickOn(child<QWidget>(rowOf(list, QStringLiteral("SN2")), "rowCheck"));
    settle();
    QVERIFY(b->isSelected.value());
    QCOMPARE(list->headerCheck()->shown(), TriState::nullState);
    clickOn(list->headerCheck()); // from mixed: all
    settle();
    QVERIFY(a->isSelected.value() && b->isSelected.value() && c->isSelected.value());
    QCOMPARE(list->headerCheck()->shown(), TriState::trueState);

    QTest::keyClicks(page->toolPage()->nameField()->field(), QStringLiteral("Alpha"));
    // Selected state is judged over the shown rows, here SN1 and SN3, which are both selected.
    QCOMPARE(list->headerCheck()->shown(), TriState::trueState);
    // From fully on, the click clears the selection, but just for the two meters that pass the
    // name filter.
    clickOn(list->headerCheck());
    settle();
    QVERIFY(!a->isSelected.value() && !c->isSelected.value());
    QVERIFY(b->isSelected.value()); // hidden, kept
}

// Each row pairs an address to type with the message expected. The first five fail as IPv4
// addresses; the last is well formed but belongs to SN2, which the test creates with that same
// address.
void TstDevicePage::editRefusesBadOrDuplicateIp_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("toast");
    const QString invalid = QStringLiteral("无效的IP地址");
    QTest::newRow("three numbers") << "10.0.0" << invalid;
    QTest::newRow("above 255") << "10.0.0.256" << invalid;
    QTest::newRow("IPv6") << "::1" << invalid;
    QTest::newRow("empty") << "" << invalid;
    QTest::newRow("blank inside") << "10.0.0. 5" << invalid;
    QTest::newRow("another meter's") << "10.0.0.2" << QStringLiteral("IP地址已经存在");
}

void TstDevicePage::editRefusesBadOrDuplicateIp()
{
    QFETCH(QString, ip);
    QFETCH(QString, toast);
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), false, QStringLiteral("Alpha"));
    addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"));
    showPage();
    QLXDeviceEdit *edit = openEdit(QStringLiteral("SN1"));
    QVERIFY(edit);
    QCOMPARE(edit->ipBox()->field()->text(), QStringLiteral("10.0.0.1"));
    // Selecting the old text first makes the typing replace "Alpha" instead of extending it.
    edit->nameBox()->field()->selectAll();
    QTest::keyClicks(edit->nameBox()->field(), QStringLiteral("Renamed"));
    // Name and notes are changed to valid values on purpose: a refused address must hold back the
    // whole edit, not just the address.
    QTest::keyClicks(edit->notesField()->area(), QStringLiteral("typed notes"));
    edit->ipBox()->field()->clear();
    QTest::keyClicks(edit->ipBox()->field(), ip);
    clickOn(edit->okButton());
    QCOMPARE(kw->overlay->currentToastText(), toast);
    // The dialog stays open after a refusal so that the input can be corrected.
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("deviceEdit")));
    QCOMPARE(a->name.value(), QStringLiteral("Alpha"));
    QCOMPARE(a->ip.value(), QStringLiteral("10.0.0.1"));
    QVERIFY(a->description.value().isEmpty());
    QCOMPARE(manage()->writeCount(), 0);
    QCOMPARE(cellText(rowOf(page->listPage(), QStringLiteral("SN1")), "nameText"), QStringLiteral("Alpha"));
}

void TstDevicePage::editAppliesAndSaves()
{
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), false, QStringLiteral("Alpha"));
    showPage();
    // Nothing changed: closed without a message or a save.
    QLXDeviceEdit *edit = openEdit(QStringLiteral("SN1"));
    QVERIFY(edit);
    clickOn(edit->okButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceEdit")));
    QVERIFY(kw->overlay->currentToastText().isEmpty());
    QCOMPARE(manage()->writeCount(), 0);

    edit = openEdit(QStringLiteral("SN1"));
    edit->nameBox()->field()->clear(); // an empty name is accepted
    edit->ipBox()->field()->clear();
    QTest::keyClicks(edit->ipBox()->field(), QStringLiteral("10.0.0.9"));
    QTest::keyClicks(edit->notesField()->area(), QStringLiteral("line one"));
    QTest::keyClick(edit->notesField()->area(), Qt::Key_Return);
    QTest::keyClicks(edit->notesField()->area(), QStringLiteral("line two"));
    // The line break counts as a character: 8 for "line one", 1 for the break and 8 for "line two"
    // make 17.
    QCOMPARE(edit->notesField()->counter()->text(), QStringLiteral("17/200"));
    clickOn(edit->okButton());
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("修改成功"));
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("deviceEdit")));
    QVERIFY(a->name.value().isEmpty());
    QCOMPARE(a->ip.value(), QStringLiteral("10.0.0.9"));
    QCOMPARE(a->description.value(), QStringLiteral("line one\nline two"));
    // Three changed fields are stored with a single save.
    QCOMPARE(manage()->writeCount(), 1);
    QVERIFY(devicesJson().contains(QStringLiteral("10.0.0.9")));
    // Lets rows replaced by the edit go away before the row is looked up again.
    settle();
    QWidget *row = rowOf(page->listPage(), QStringLiteral("SN1"));
    QCOMPARE(cellText(row, "nameText"), QStringLiteral("-"));
    QCOMPARE(cellText(row, "ipText"), QStringLiteral("LAN/WLAN(10.0.0.9)"));
    QCOMPARE(cellText(row, "notesText"), QStringLiteral("line one\nline two"));

    // The notes stop at 200 characters, pasted or typed.
    edit = openEdit(QStringLiteral("SN1"));
    // Setting the text directly bypasses the keyboard, as pasting does, so the limit has to act on
    // the text and not on key presses. Of the 250 characters 200 remain, in the dialog's copy as
    // well as in the counter.
    edit->notesField()->area()->setPlainText(QString(250, QLatin1Char('n')));
    QCOMPARE(edit->descriptionCopy.value().size(), 200);
    QCOMPARE(edit->notesField()->counter()->text(), QStringLiteral("200/200"));
}

void TstDevicePage::editOfTheIpDropsTheStream()
{
    TestMeterStream meter;
    QVERIFY(meter.listen());
    QLXDevice::timing() = {20, 60000, meter.port()};
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("127.0.0.1"), true);
    showPage();
    QTRY_COMPARE(a->connectStatus.value(), QLXDeviceConnectStatus::connected);
    QLXDevice::timing().reconnectMs = 60000; // the new address is not tried during the test
    QLXDeviceEdit *edit = openEdit(QStringLiteral("SN1"));
    edit->ipBox()->field()->clear();
    QTest::keyClicks(edit->ipBox()->field(), QStringLiteral("127.0.0.2"));
    clickOn(edit->okButton());
    // The meter must be marked disconnected within the click on the confirm button. The server
    // learns of the closed socket later, so its count is waited for further down.
    QCOMPARE(a->connectStatus.value(), QLXDeviceConnectStatus::disconnect);
    QCOMPARE(cellText(rowOf(page->listPage(), QStringLiteral("SN1")), "statusText"),
             QStringLiteral("已断开"));
    // The meter is still enabled, so it must be set to try the new address by itself.
    QVERIFY(a->reconnectTimer && a->reconnectTimer->isActive());
    QTRY_COMPARE(meter.openCount(), 0);
    QCOMPARE(page->statisticPage()->connectedCard()->countText(), QStringLiteral("0"));
}

void TstDevicePage::autoSwitchTurnsTheMeterOffAndSaves()
{
    TestMeterStream meter;
    QVERIFY(meter.listen());
    QLXDevice::timing() = {20, 60000, meter.port()};
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("127.0.0.1"), true);
    showPage();
    QTRY_COMPARE(a->connectStatus.value(), QLXDeviceConnectStatus::connected);
    QWidget *row = rowOf(page->listPage(), QStringLiteral("SN1"));
    // Switching off takes effect directly from the table, without a dialog: the meter disconnects,
    // the cell changes and the list is saved once.
    clickOn(child<QLXIconButton>(row, "autoSwitch"));
    QVERIFY(!a->enable.value());
    QCOMPARE(a->connectStatus.value(), QLXDeviceConnectStatus::disconnect);
    QCOMPARE(cellText(row, "statusText"), QStringLiteral("已断开"));
    QCOMPARE(cellText(row, "autoText"), QStringLiteral("关"));
    QCOMPARE(child<QLXIconButton>(row, "autoSwitch")->currentImage(),
             QStringLiteral("images/switch_off.png"));
    QCOMPARE(manage()->writeCount(), 1);
    // The only meter is now disabled, which must leave this list of nodes empty.
    QVERIFY(QLXData::to()->searchDeviceNodes.isEmpty());
    QTRY_COMPARE(meter.openCount(), 0);
}

void TstDevicePage::deleteAfterConfirmationDropsTheMeter()
{
    TestMeterStream meter;
    QVERIFY(meter.listen());
    QLXDevice::timing() = {20, 60000, meter.port()};
    // Held weakly so that the test itself does not keep the meter alive. The shared pointer
    // returned by addMeter() is gone at the end of this statement, which makes the later check for
    // expiry meaningful.
    std::weak_ptr<QLXDevice> a = addMeter(QStringLiteral("SN1"), QStringLiteral("127.0.0.1"), true);
    addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"));
    showPage();
    QTRY_COMPARE(a.lock()->connectStatus.value(), QLXDeviceConnectStatus::connected);
    const QString confirmKey = QLXToastUtil::confirmKey();

    clickOn(child<QWidget>(rowOf(page->listPage(), QStringLiteral("SN1")), "deleteLink"));
    QVERIFY(kw->overlay->isPanelOpen(confirmKey));
    QWidget *dialog = kw->overlay->panelContent(confirmKey);
    QCOMPARE(child<QLabel>(dialog, "deleteConfirmText")->text(),
             QStringLiteral("设备 SN1 将从列表中删除，请确认！"));
    QCOMPARE(qobject_cast<QLXModalWinWidget *>(dialog)->titleText()->text(), QStringLiteral("删除设备"));
    // First round: cancelling must leave both meters in the list and save nothing.
    clickOn(child<QLXElevatedButton>(dialog, "cancelButton"));
    QVERIFY(!kw->overlay->isPanelOpen(confirmKey));
    QCOMPARE(manage()->list.size(), 2);
    QCOMPARE(manage()->writeCount(), 0);

    clickOn(child<QWidget>(rowOf(page->listPage(), QStringLiteral("SN1")), "deleteLink"));
    clickOn(child<QLXElevatedButton>(kw->overlay->panelContent(confirmKey), "confirmButton"));
    QVERIFY(!kw->overlay->isPanelOpen(confirmKey));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("删除成功"));
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN2")});
    QCOMPARE(page->statisticPage()->totalCard()->countText(), QStringLiteral("1"));
    // The deleted meter was the connected one, so this count has to fall together with the total.
    QCOMPARE(page->statisticPage()->connectedCard()->countText(), QStringLiteral("0"));
    QVERIFY(!devicesJson().contains(QStringLiteral("SN1")));
    QVERIFY(devicesJson().contains(QStringLiteral("SN2")));
    // Nothing of the screens keeps the meter, and its stream is gone.
    settle();
    QVERIFY(a.expired());
    QTRY_COMPARE(meter.openCount(), 0);
    // The node left belongs to SN2; the deleted meter's node must go too, as it could otherwise
    // still refer to the meter.
    QCOMPARE(QLXData::to()->deviceNodes.size(), 1);
}

void TstDevicePage::batchDeleteTakesHiddenSelectedMeters()
{
    auto a = addMeter(QStringLiteral("SN1"), QStringLiteral("10.0.0.1"), false, QStringLiteral("Alpine"));
    addMeter(QStringLiteral("SN2"), QStringLiteral("10.0.0.2"), false, QStringLiteral("Beta"));
    addMeter(QStringLiteral("SN3"), QStringLiteral("10.0.0.3"), false, QStringLiteral("Gamma"));
    showPage();
    const QString confirmKey = QLXToastUtil::confirmKey();
    clickOn(page->toolPage()->deleteButton()); // none selected: nothing
    QVERIFY(kw->overlay->openPanelKeys().isEmpty());

    // Selected while visible; the filter typed next then hides it.
    clickOn(child<QWidget>(rowOf(page->listPage(), QStringLiteral("SN1")), "rowCheck"));
    settle();
    // Matching is case-sensitive: "Beta" and "Gamma" contain a small "a", but "Alpine" has just
    // the capital one, so SN1 disappears.
    QTest::keyClicks(page->toolPage()->nameField()->field(), QStringLiteral("a"));
    QCOMPARE(shownSns(page->listPage()), (QStringList{QStringLiteral("SN2"), QStringLiteral("SN3")}));
    clickOn(child<QWidget>(rowOf(page->listPage(), QStringLiteral("SN3")), "rowCheck"));
    settle();
    clickOn(page->toolPage()->deleteButton());
    QWidget *dialog = kw->overlay->panelContent(confirmKey);
    QVERIFY(dialog);
    // The selection is gathered from the whole list, so the hidden SN1 is named next to SN3. The
    // user sees every meter about to go before confirming.
    QCOMPARE(child<QLabel>(dialog, "deleteConfirmText")->text(),
             QStringLiteral("设备 [SN1, SN3] 将从列表中删除，请确认！"));
    clickOn(child<QLXElevatedButton>(dialog, "confirmButton"));
    QCOMPARE(kw->overlay->currentToastText(), QStringLiteral("删除成功"));
    QCOMPARE(manage()->list.size(), 1);
    QCOMPARE(manage()->list.at(0)->sn, QStringLiteral("SN2"));
    // The name filter is still active here, and "Beta" passes it.
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN2")});
    QVERIFY(!devicesJson().contains(QStringLiteral("SN1")));
    QVERIFY(!devicesJson().contains(QStringLiteral("SN3")));
    a.reset();
}

// The SN typed in is replaced by the meter's own when it answers: the table,
// the device tree and the stored list show it at once.
void TstDevicePage::meterOwnSnReachesTableTreeAndFile()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    QLXHttpDevice::timing().port = server.port();
    // The answer carries a different SN from the one typed in, which is what triggers the
    // replacement.
    server.setRoute("GET", "Q7400/api/device/v1/sysInfo",
                    TestHttpResponse::json(R"({"result":0,"sn":"SN-OWN"})"));
    auto meter =
        addMeter(QStringLiteral("SN-TYPED"), QStringLiteral("127.0.0.1"), true, QStringLiteral("Roof"));
    // addMeter() does not save, so the typed SN is written to the file here. Otherwise its absence
    // from the file at the end would prove nothing.
    manage()->syncToLocal();
    showPage();
    QVERIFY(rowOf(page->listPage(), QStringLiteral("SN-TYPED")));
    // Later checks count from this value, so the save just made does not matter.
    const int writes = manage()->writeCount();

    QLXHttpDevice http;
    // Runs an event loop until the coroutine has finished, which lets the local server answer in
    // the same thread.
    QVERIFY(QCoro::waitFor(http.querySysInfo(meter.get())));
    settle();
    QWidget *row = rowOf(page->listPage(), QStringLiteral("SN-OWN"));
    QVERIFY(row);
    QCOMPARE(cellText(row, "snText"), QStringLiteral("SN-OWN"));
    QCOMPARE(shownSns(page->listPage()), QStringList{QStringLiteral("SN-OWN")});
    auto *hub = QLXData::to();
    QCOMPARE(hub->searchDeviceNodes.size(), 1);
    // The node's text is the name, a space and the SN, so it has to be rebuilt when the SN
    // changes.
    QCOMPARE(hub->searchDeviceNodes.at(0)->text, QStringLiteral("Roof SN-OWN"));
    QCOMPARE(manage()->writeCount(), writes + 1);
    QVERIFY(devicesJson().contains(QStringLiteral("\"sn\":\"SN-OWN\"")));
    QVERIFY(!devicesJson().contains(QStringLiteral("SN-TYPED")));
    // The meter's slmData holds an SN of its own, which must change along with the others.
    QCOMPARE(meter->slmData->sn, QStringLiteral("SN-OWN"));

    // The same SN again changes nothing and writes nothing.
    QVERIFY(QCoro::waitFor(http.querySysInfo(meter.get())));
    settle();
    QCOMPARE(manage()->writeCount(), writes + 1);
}

void TstDevicePage::columnsShareTheWidthByTheirTexts()
{
    // Language 1 is English. The user setting and the locale are both set, as renderPage() does.
    config->usrConfig->language.set(1);
    Registry::locale().set(QStringLiteral("en_US"));
    // Both addresses have 15 characters, the longest a dotted IPv4 address can be, so the address
    // column needs its greatest width.
    addMeter(QStringLiteral("QLX74A0001"), QStringLiteral("192.168.100.200"), true, QStringLiteral("North"));
    addMeter(QStringLiteral("QLX74A0002"), QStringLiteral("192.168.100.201"), true, QStringLiteral("South"));
    showPage();
    // The page as the smallest window leaves it beside the menu.
    page->setGeometry(0, 0, 1040, 800);
    settle();
    // An empty notes column gives its room to the addresses, which show whole.
    for (const QString &sn : {QStringLiteral("QLX74A0001"), QStringLiteral("QLX74A0002")}) {
        QWidget *row = rowOf(page->listPage(), sn);
        QVERIFY(row);
        for (const char *name : {"ipText", "nameText", "snText", "modelText"}) {
            auto *v = child<QLXValueText>(row, name);
            QVERIFY(v);
            // The two texts differ when a cell is too narrow for its content. The failure message
            // gives the SN, the text as shown, the cell's width, the width it wants and the width
            // of the row.
            QVERIFY2(v->shownText() == v->text(), qPrintable(sn + QLatin1Char(' ') + v->shownText() + QStringLiteral(" %1 %2 %3").arg(v->width()).arg(v->sizeHint().width()).arg(row->width())));
        }
    }
}

void TstDevicePage::renderPage_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("zh") << 0;
    QTest::newRow("en") << 1;
}

// Saves pictures of the page and its three dialogs for viewing, once per language. The images are
// not compared with anything; the test fails only if a dialog is missing or a picture cannot be
// saved.
void TstDevicePage::renderPage()
{
    QFETCH(int, language);
    config->usrConfig->language.set(language);
    Registry::locale().set(language ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    themeDarkData();
    const QString tag = language ? QStringLiteral("en") : QStringLiteral("zh");
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/device_gallery");
    // mkpath() also succeeds when the directory exists, so both languages can write into it; the
    // tag in the file names keeps their pictures apart.
    QDir().mkpath(dir);

    auto a = addMeter(QStringLiteral("QLX74A0001"), QStringLiteral("192.168.1.20"), true,
                      QStringLiteral("North gate"));
    // Set by hand, as no stream is running in this test. The counters do not come from a real
    // connection either, hence the call to updateConnectedStatus() before the page is shown.
    a->connectStatus.set(QLXDeviceConnectStatus::connected);
    a->description.set(QStringLiteral("Mounted on the pole beside the entrance, facing the road"));
    auto b = addMeter(QStringLiteral("QLX74A0002"), QStringLiteral("192.168.1.21"), false);
    b->isSelected.set(true);
    // A name with Chinese characters is included in both languages, so the pictures also show
    // mixed scripts.
    addMeter(QStringLiteral("QLX74A0003"), QStringLiteral("192.168.1.22"), true, QStringLiteral("工地 3 号"));
    addMeter(QStringLiteral("QLX74A0004"), QStringLiteral("10.10.0.4"), false, QStringLiteral("Lab"));
    manage()->updateConnectedStatus();
    showPage();
    QCoreApplication::processEvents();
    hover(rowOf(page->listPage(), QStringLiteral("QLX74A0003")));
    QVERIFY(kw->window->grab().save(QStringLiteral("%1/device_page_%2.png").arg(dir, tag)));

    QLXDeviceAdd *add = openAdd();
    QVERIFY(add);
    // Puts the dialog into its state after a scan without sending any datagrams.
    add->hasScanned.set(true);
    auto *net = QLXNetworkController::to();
    // Appended after the dialog was opened, because meters already known at that moment are not
    // listed in it.
    net->udpDevices.append(std::make_shared<QLXUdpData>(
        QStringLiteral("QLX74B0101"), QStringLiteral("QLX7400"), QStringLiteral("192.168.1.31")));
    auto unticked = std::make_shared<QLXUdpData>(QStringLiteral("QLX74B0102"), QStringLiteral("QLX7400"),
                                                 QStringLiteral("192.168.1.32"));
    unticked->isSelected.set(false);
    // One ticked and one unticked meter give a mixed header. It is set here directly because no
    // checkbox was clicked.
    add->allSelected.set(TriState::nullState);
    net->udpDevices.append(unticked);
    QCoreApplication::processEvents();
    QVERIFY(kw->window->grab().save(QStringLiteral("%1/device_add_%2.png").arg(dir, tag)));
    // Closes the dialog so that the next picture shows the edit dialog alone over the page.
    clickOn(add->cancelButton());

    QLXDeviceEdit *edit = openEdit(QStringLiteral("QLX74A0001"));
    QVERIFY(edit);
    QCoreApplication::processEvents();
    QVERIFY(kw->window->grab().save(QStringLiteral("%1/device_edit_%2.png").arg(dir, tag)));
    clickOn(edit->cancelButton());

    clickOn(child<QWidget>(rowOf(page->listPage(), QStringLiteral("QLX74A0002")), "deleteLink"));
    QCoreApplication::processEvents();
    QVERIFY(kw->window->grab().save(QStringLiteral("%1/device_delete_%2.png").arg(dir, tag)));
}

// Supplies main() with a GUI application object. The moc file included after it is needed because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstDevicePage)
#include "tst_device_page.moc"
