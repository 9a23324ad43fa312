// The model layer against the fake meter on 127.0.0.1: a managed meter
// connects, its tree holds the meter's stored records, and opening one
// downloads it into the record cache and parses it. Then the live workspace
// over it: a panel opened for the meter's app goes when the meter changes
// app by itself, drops its connection or is removed, and sends nothing stale.
#include "../utils/kit_test_util.h"

#include "cfg/devices/qlx_device_manage.h"
#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "network_device/qlx_udp_listen.h"
#include "pages/SLM/realPage/qlx_real_data_view.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "pages/testmode/qlx_testmode_setting.h"
#include "platform/app_paths.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/fake_meter.h"
#include "support/frame_builder.h"
#include "support/started_task.h"
#include "support/stuck_port.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkDatagram>
#include <QScrollArea>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// Upper limit for one wait. The waits return as soon as their condition holds, so a high limit
// costs time only when a test fails.
constexpr int kWaitMs = 5000;
// Written without a leading slash, the form in which the fake meter counts, delays and stalls
// requests. The tests read its count to tell a download from an open served out of memory.
constexpr QByteArrayView kInfoPath = "Q7400/api/data/v1/historyInfo";

bool isConnected(const QLXDevice &d)
{
    return d.connectStatus.value() == QLXDeviceConnectStatus::connected;
}

// The panels a live view opens for the meter's current app, and what takes
// the meter away from it.
enum class LivePanel {
    // Each value needs its own case in openPanel and a row in livePanelsGoWithTheMetersApp_data.
    // The switch in openPanel has no default, so a value without a case would tap nothing and time
    // out.
    appSwitch,
    testMode,
    fftChartType,
    octChartType,
    statChartType,
    slmChartSetting,
    slmTileSetting,
    statTileSetting,
    spectrumChooser,
    distributionChooser
};
// How the test plays each one: `app` makes the meter run another app by itself, `connection` shuts
// its stream port and drops the clients, `removal` deletes the device from the device manager.
enum class MeterLeaves { app, connection, removal };
} // namespace

Q_DECLARE_METATYPE(LivePanel)
Q_DECLARE_METATYPE(MeterLeaves)

class TstFakeMeterModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void connectsListsAndOpensRecords_data();
    void connectsListsAndOpensRecords();
    void openOvertakenWhileItDownloadsShowsNothing();
    void slowMeterOpensAndAStalledOpenIsStopped();
    void stalledDownloadTellsWhatCameAndHowLongNothingHas();
    void downloadSaysItConnectsAndItsFailureStaysToBeRead();
    void liveFramesAndRunControl();
    void readsRepliesOfEitherStyle_data();
    void readsRepliesOfEitherStyle();
    void deleteAndCalibration();
    void discoveryDatagram();
    void refusesOtherAddresses();
    void livePanelsGoWithTheMetersApp_data();
    void livePanelsGoWithTheMetersApp();
    void switchQuestionGoesWhenTheTestEndsByItself();
    void testModeSentOnlyWhileTheMeterStaysInTheApp();

private:
    // Puts a meter with these options in place of the one init started.
    bool replaceMeter(const FakeMeter::Options &options);
    // A managed meter at 127.0.0.1, connected and with its record lists read.
    QLXDevice *addConnectedMeter();
    QLXDeviceNodePtr recordNode(QLXDevice *device, QLXAppType app, const QString &name) const;
    // Opens a record node as the device tree does; true when it opened.
    bool openRecord(QLXDeviceNodePtr node);
    // A connected meter running `app` (and `status`), its live workspace shown.
    QLXRealPage *showLivePage(QLXAppType app, int status = 0);
    // Picks the app at `row` in the page's selector; false when the list did not open.
    bool pickApp(QLXRealPage *page, int row);
    // Opens `panel` from the page; the overlay key it opened under, or "".
    QString openPanel(QLXRealPage *page, LivePanel panel);
    // The requests of these paths the meter received since `from`.
    QList<QByteArray> sentSince(qsizetype from, const QList<QByteArray> &paths) const;

    // Owns the window and, through its layout, the live page that showLivePage adds. Pointers to
    // page or overlay end with it.
    std::unique_ptr<KitWindow> m_kw;
    // Not owned: the device manager holds the shared pointer. Only showLivePage sets it; the tests
    // that call addConnectedMeter themselves keep the result in a local.
    QLXDevice *m_device = nullptr;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeMeter> m_meter;
    // m_config and m_hub are plain pointers to objects owned elsewhere, set afresh by init for
    // each test.
    QLXConfig *m_config = nullptr;
    QLXData *m_hub = nullptr;
};

// QTest runs this before every test function and again before each data row, so every row starts
// with a new meter, config and hub. The order matters: the meter must be listening before its
// ports can be copied into the timings, and the timings stand before a device is made.
void TstFakeMeterModel::init()
{
    FakeMeter::Options options;
    options.address = QHostAddress::LocalHost;
    // Port 0 lets the system choose a free port, so test runs side by side do not collide. The
    // real numbers are read back from the meter once it has started.
    options.httpPort = 0;
    options.streamPort = 0;
    options.sn = QStringLiteral("FAKE-0001");
    options.liveIntervalMs = 50;
    options.discoveryPort = 0;
    m_meter = std::make_unique<FakeMeter>(options);
    QString why;
    QVERIFY2(m_meter->start(&why), qPrintable(why));

    // The timings are static and shared by all devices; the third value is the stream port. As
    // they outlive a test, cleanup has to put the defaults back.
    QLXDevice::timing() = {100, 2000, m_meter->streamPort()};
    QLXHttpDevice::timing().port = m_meter->httpPort();
    QLXHttpDevice::timing().transferTimeoutMs = 3000;
    QLXData::timing() = {5, 5, 10};

    m_env = std::make_unique<TestEnv>();
    m_config = m_env->startConfig();
    m_hub = Registry::put(std::make_unique<QLXData>());
    // Hands over a factory instead of a finished controller; the tests reach the controller
    // through QLXNetworkController::to().
    Registry::lazyPut<QLXNetworkController>([] { return std::make_unique<QLXNetworkController>(); });
}

// Call it before addConnectedMeter, since the new meter listens on other ports. The assignment
// destroys the old meter, so references into its records or requests must not be kept across this
// call. Callers start from a copy of the old options, which keeps the serial number, and set both
// ports to 0 again.
bool TstFakeMeterModel::replaceMeter(const FakeMeter::Options &options)
{
    m_meter = std::make_unique<FakeMeter>(options);
    if (!m_meter->start())
        return false;
    QLXDevice::timing().streamPort = m_meter->streamPort();
    QLXHttpDevice::timing().port = m_meter->httpPort();
    return true;
}

// Takes things down in the reverse order of use: the window with its page goes first, while the
// device, hub and config the page shows still exist, then the environment, and the meter last.
// Resetting the HTTP timing matters for connectTimeoutMs, which one test lowers to 1500 and init
// does not set.
void TstFakeMeterModel::cleanup()
{
    m_kw.reset();
    QLXShellParts::reset();
    QLXRealChartContainer::chartViews() = {};
    m_device = nullptr;
    m_env.reset();
    m_meter.reset();
    QLXDevice::timing() = QLXDevice::Timing();
    QLXHttpDevice::timing() = QLXHttpDevice::Timing();
    QLXData::timing() = QLXData::Timing();
}

// Returns null when either wait runs out. The plain pointer stays good as long as the manager
// keeps the device, so nothing may use it after deleteDevice. It expects a meter that has not been
// asked before: the second wait looks for exactly one gettestmode request.
QLXDevice *TstFakeMeterModel::addConnectedMeter()
{
    auto device =
        std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, m_meter->sn(),
                                    QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    device->name.set(QStringLiteral("Fake"));
    QLXDevice *d = device.get();
    // As a load or the add dialog does: add, then rebuild the counts and the tree.
    m_config->qlxDeviceManage->addDevice(device);
    m_config->qlxDeviceManage->onChanged();
    if (!QTest::qWaitFor([d] { return isConnected(*d); }, kWaitMs))
        return nullptr;
    // The last of the queries after a connect has been answered.
    if (!QTest::qWaitFor([this] { return m_meter->requestCount("Q7400/api/app/v1/gettestmode") == 1; },
                         kWaitMs))
        return nullptr;
    return d;
}

// Finds a node by walking the tree: the device's root, its second child, the folder whose text is
// the app's view name, then the record's name. It returns null while the tree does not hold the
// record yet, so callers poll it until the list has arrived.
QLXDeviceNodePtr TstFakeMeterModel::recordNode(QLXDevice *device, QLXAppType app, const QString &name) const
{
    for (const auto &root : m_hub->deviceNodes) {
        if (root->device != device || root->children.size() < 2)
            continue;
        for (const auto &folder : root->children[1]->children) {
            if (folder->text != qlxapp::viewName(app))
                continue;
            for (const auto &node : folder->children)
                if (node->text == name)
                    return node;
        }
    }
    return nullptr;
}

// False stands for two outcomes: the open finished with false, or it did not finish within
// kWaitMs.
bool TstFakeMeterModel::openRecord(QLXDeviceNodePtr node)
{
    // The task's result is an empty optional until the coroutine ends, so has_value() means
    // "finished" and the second dereference gives the answer. The && keeps an unfinished task from
    // being read.
    const auto opened = startTask(m_hub->hitTestRealViewSelectedData(std::move(node)));
    return QTest::qWaitFor([opened] { return opened->has_value(); }, kWaitMs) && **opened;
}

void TstFakeMeterModel::connectsListsAndOpensRecords_data()
{
    QTest::addColumn<QLXAppType>("app");
    // One row per app type, named after its cache folder, so a failure tells which app's records
    // did not open.
    for (QLXAppType app : kAllAppTypes)
        QTest::newRow(qPrintable(qlxapp::cacheFolder(app))) << app;
}

// Follows a record from the meter's list to the tree, the cache file and the parsed data, then
// opens it again. The request count is what tells the two opens apart: it must be 1 after the
// first and still 1 after the second.
void TstFakeMeterModel::connectsListsAndOpensRecords()
{
    QFETCH(QLXAppType, app);
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    QCOMPARE(d->sensitivity.value(), 3.16);

    // Every app folder of the tree holds the meter's records, in its order.
    const auto &records = m_meter->records(app);
    QVERIFY(!records.isEmpty());
    for (QLXAppType a : kAllAppTypes)
        for (const auto &r : m_meter->records(a))
            QTRY_VERIFY_WITH_TIMEOUT(recordNode(d, a, r.name), kWaitMs);

    const FakeMeterRecord &record = records.at(1);
    const auto node = recordNode(d, app, record.name);
    // The expected cache path is built by hand: serial number, app folder, then record name, as in
    // cache/FAKE-0001/<app folder>/<record>.tsv. The file must not exist before the open, or
    // finding it later would prove no download.
    const QString path = QDir(AppPaths::appDataDir())
                             .filePath(QStringLiteral("cache/%1/%2/%3.tsv")
                                           .arg(m_meter->sn(), qlxapp::cacheFolder(app), record.name));
    QVERIFY(!QFile::exists(path));

    QVERIFY(openRecord(node));
    QCOMPARE(m_meter->requestCount(kInfoPath.toByteArray()), 1);
    // The cached file must equal the meter's text byte for byte; the cast further down then shows
    // that it was also parsed into history data.
    QCOMPARE(readTestFile(path), FakeMeter::recordText(record));
    const auto shown = d->historyData.value();
    QVERIFY(shown);
    auto *history = dynamic_cast<QLXHistoryData *>(shown.get());
    QVERIFY(history);

    // A second open comes from memory: the same record, no new request.
    d->historyData.set(nullptr);
    QVERIFY(openRecord(node));
    // Compares pointers, not contents. `shown` keeps the first object alive, so a newly parsed
    // record could not turn up at the same place and pass by chance.
    QCOMPARE(d->historyData.value(), shown);
    QCOMPARE(m_meter->requestCount(kInfoPath.toByteArray()), 1);
}

void TstFakeMeterModel::openOvertakenWhileItDownloadsShowsNothing()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    const FakeMeterRecord &record = m_meter->records(QLXAppType::slm).at(0);
    QTRY_VERIFY_WITH_TIMEOUT(recordNode(d, QLXAppType::slm, record.name), kWaitMs);
    const auto node = recordNode(d, QLXAppType::slm, record.name);
    // The 300 ms delay opens the gap in which the local record overtakes the download.
    m_meter->delayReplies(kInfoPath.toByteArray(), 300);
    const auto opened = startTask(m_hub->hitTestRealViewSelectedData(node));
    // The local open has to wait until the meter has received the request; before that there would
    // be no running download to overtake.
    QTRY_COMPARE(m_meter->requestCount(kInfoPath.toByteArray()), 1);
    // The user opens a local record while the meter's is still on its way.
    QVERIFY(m_hub->hitTestLocalFileSelectedData());
    // The overtaken open still runs to its end but must report false, leave the local view in
    // place and put no record on the device.
    QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kWaitMs);
    QVERIFY(!**opened);
    QVERIFY(m_hub->workSpaceViewType.value() == QLXWorkSpaceViewType::local);
    QVERIFY(!d->historyData.value());
    // The download itself was whole: the next open needs no second one.
    m_meter->delayReplies(kInfoPath.toByteArray(), 0);
    QVERIFY(openRecord(node));
    QCOMPARE(m_meter->requestCount(kInfoPath.toByteArray()), 1);
    QVERIFY(d->historyData.value());
    QVERIFY(m_hub->workSpaceViewType.value() == QLXWorkSpaceViewType::real);
}

void TstFakeMeterModel::slowMeterOpensAndAStalledOpenIsStopped()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    const auto &records = m_meter->records(QLXAppType::slm);
    QVERIFY(records.size() >= 2);
    QTRY_VERIFY_WITH_TIMEOUT(recordNode(d, QLXAppType::slm, records.at(1).name), kWaitMs);
    const QByteArray info = kInfoPath.toByteArray();
    // The recorders are shared pointers captured by value because the hooks live in a singleton: a
    // hook called after this function has returned must still find its data.
    auto toasts = std::make_shared<QStringList>();
    UiHooks::instance().toast = [toasts](const QString &text, int) { *toasts << text; };
    auto cancel = std::make_shared<std::function<void()>>();
    auto closed = std::make_shared<int>(0);
    // Stands in for the loading card. It keeps the cancel callback so that the test can press it,
    // and the function it returns counts how often a card is closed.
    UiHooks::instance().showLoading = [cancel, closed](std::function<void()> onCancel,
                                                       std::shared_ptr<const Observable<QString>>) {
        *cancel = std::move(onCancel);
        return std::function<void()>([closed] { ++*closed; });
    };

    // The meter takes many times the other requests' time-out to its first byte.
    QLXHttpDevice::timing().transferTimeoutMs = 300;
    // 1500 ms is five times the 300 ms time-out set above and well inside kWaitMs. Were the
    // download bound by that time-out, it would fail here and leave a toast.
    m_meter->delayReplies(info, 1500);
    QVERIFY(openRecord(recordNode(d, QLXAppType::slm, records.at(0).name)));
    const auto shown = d->historyData.value();
    QVERIFY(shown);
    QVERIFY(toasts->isEmpty());

    // Then it stalls on the next record: the user gives the open up.
    m_meter->delayReplies(info, 10 * 60 * 1000);
    const auto opened =
        startTask(m_hub->hitTestRealViewSelectedData(recordNode(d, QLXAppType::slm, records.at(1).name)));
    // The second request for this path: one came from the slow open above, one from this open.
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->requestCount(info), 2, kWaitMs);
    QVERIFY(*cancel);
    // 500 ms passes the 300 ms time-out, so an open still pending afterwards was not ended by it.
    // The connection has to be held open as well.
    QTest::qWait(500);
    QVERIFY(!opened->has_value());
    QVERIFY(m_meter->http().openConnections() >= 1);
    (*cancel)();
    QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kWaitMs);
    QVERIFY(!**opened);
    // Giving up is no error: the record opened before stays shown and no toast appears. The
    // aborted request must also release its connection, which the next wait checks.
    QCOMPARE(d->historyData.value(), shown);
    QVERIFY(toasts->isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->http().openConnections(), 0, kWaitMs);
    // Two opens, two cards, each closed once, whether the open succeeded or was cancelled. The
    // request count staying at 2 shows that the cancelled open was not tried again.
    QCOMPARE(*closed, 2);
    QCOMPARE(m_meter->requestCount(info), 2);
}

// Watches the detail text that the open hands to the loading card, first with the amount received,
// then with the silence added as a second line.
void TstFakeMeterModel::stalledDownloadTellsWhatCameAndHowLongNothingHas()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    const FakeMeterRecord &record = m_meter->records(QLXAppType::slm).at(0);
    QTRY_VERIFY_WITH_TIMEOUT(recordNode(d, QLXAppType::slm, record.name), kWaitMs);
    auto cancel = std::make_shared<std::function<void()>>();
    // A pointer to a pointer: the outer one is shared with the hook, the inner one stays null
    // until the hook is called. The waits below therefore test it before reading the text.
    auto line = std::make_shared<std::shared_ptr<const Observable<QString>>>();
    UiHooks::instance().showLoading = [cancel, line](std::function<void()> onCancel,
                                                     std::shared_ptr<const Observable<QString>> detail) {
        *cancel = std::move(onCancel);
        *line = std::move(detail);
        return std::function<void()>([] {});
    };
    auto toasts = std::make_shared<QStringList>();
    UiHooks::instance().toast = [toasts](const QString &text, int) { *toasts << text; };
    // Shortens the silence that brings the second line, so that the test need not sit through the
    // normal delay.
    QLXData::timing().quietNoticeMs = 300;
    // The meter sends the start of the record, then nothing, its connection open.
    m_meter->stallReplies(kInfoPath.toByteArray(), 1536);
    const auto opened =
        startTask(m_hub->hitTestRealViewSelectedData(recordNode(d, QLXAppType::slm, record.name)));
    QTRY_VERIFY_WITH_TIMEOUT(*line && (*line)->value().startsWith(QStringLiteral("已接收")), kWaitMs);
    // Compares the first line only, because the notice about the silence may already have been
    // added below it.
    QCOMPARE((*line)->value().section(QLatin1Char('\n'), 0, 0), QStringLiteral("已接收 1.5 KB"));
    QTRY_COMPARE_WITH_TIMEOUT((*line)->value(), QStringLiteral("已接收 1.5 KB\n1 秒未收到数据"), kWaitMs);
    QVERIFY(!opened->has_value());
    // The user gives it up.
    QVERIFY(*cancel);
    (*cancel)();
    QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kWaitMs);
    QVERIFY(!**opened);
    QVERIFY(toasts->isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->http().openConnections(), 0, kWaitMs);
    // The part that did arrive must not be left in the cache, where a later open could take it for
    // the whole record.
    QVERIFY(!QFile::exists(d->getRealNodeHistoryFileName(QLXAppType::slm, record.name)));
}

void TstFakeMeterModel::downloadSaysItConnectsAndItsFailureStaysToBeRead()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    const FakeMeterRecord &record = m_meter->records(QLXAppType::slm).at(0);
    QTRY_VERIFY_WITH_TIMEOUT(recordNode(d, QLXAppType::slm, record.name), kWaitMs);
    // This test uses the real overlay in place of recording hooks, as it checks the card and the
    // toasts the user sees.
    m_kw = std::make_unique<KitWindow>();
    // The meter stops taking connections: the download's connect is never answered.
    const StuckPort stuck;
    if (!stuck.isOpen())
        QSKIP("needs a listen queue that fills the way Linux's does");
    // The port is changed only now, after the meter has connected and sent its lists, so the stuck
    // port meets the download alone. `stuck` has to live until the open has ended.
    QLXHttpDevice::timing().port = stuck.port();
    // The times build on each other: the quiet notice is due after 200 ms, the check below waits
    // 600 ms, and the connect gives up at 1500 ms. The check thus falls after the notice would
    // show and before the failure.
    QLXHttpDevice::timing().connectTimeoutMs = 1500;
    QLXData::timing().quietNoticeMs = 200;
    const auto opened =
        startTask(m_hub->hitTestRealViewSelectedData(recordNode(d, QLXAppType::slm, record.name)));
    // Gives an empty string when the label is missing or hidden, so a poll can start before the
    // card is up.
    const auto detail = [this] {
        auto *line = m_kw->window->findChild<QLabel *>(QStringLiteral("qlxLoadingDetail"));
        return line && line->isVisible() ? line->text() : QString();
    };
    // While it connects the card says so, not that nothing has come for a while.
    const QString connecting = QStringLiteral("正在连接设备...");
    QTRY_COMPARE_WITH_TIMEOUT(detail(), connecting, kWaitMs);
    QTest::qWait(600);
    QCOMPARE(detail(), connecting);
    QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), kWaitMs);
    QVERIFY(!**opened);
    QVERIFY(!m_kw->overlay->isLoading());
    // The reason stays long after a short toast's time, beside later toasts,
    // until the user closes it.
    QCOMPARE(m_kw->overlay->currentLastingToastText(), QStringLiteral("连接超时"));
    // 8000 ms is the least time the failure has to stay. The short toast shown next must appear
    // beside it, not replace it.
    QVERIFY(m_kw->overlay->currentLastingToastDuration() >= 8000);
    QLXFunctions::showToast(QStringLiteral("设备未连接"));
    QCOMPARE(m_kw->overlay->currentToastText(), QStringLiteral("设备未连接"));
    QCOMPARE(m_kw->overlay->currentLastingToastText(), QStringLiteral("连接超时"));
    clickOn(m_kw->overlay->lastingToastCloseButton());
    QCOMPARE(m_kw->overlay->currentLastingToastText(), QString());
}

void TstFakeMeterModel::liveFramesAndRunControl()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    // A value for LAF can only be there once a live frame has been received and read, so this
    // proves the stream before run control is tried.
    QTRY_VERIFY_WITH_TIMEOUT(!d->getLatestRealData(QStringLiteral("LAF")).isEmpty(), kWaitMs);

    auto *http = QLXNetworkController::to()->httpDevice.get();
    auto ok = startTask(http->setState(d, QLXDeviceStatus::running, makeErrorText()));
    QTRY_VERIFY_WITH_TIMEOUT(ok->has_value(), kWaitMs);
    QVERIFY(**ok);
    // Status 1 is the meter's own number for a running measurement; showLivePage and setStatus use
    // the same numbers.
    QCOMPARE(m_meter->status(), 1);
    // The status frame after run control reaches the model.
    QTRY_COMPARE_WITH_TIMEOUT(d->deviceStatus.value(), QLXDeviceStatus::running, kWaitMs);

    // Apps change only when not measuring; the FFT app streams its spectra.
    ok = startTask([](QLXHttpDevice *http, QLXDevice *d) -> QCoro::Task<bool> {
        co_await http->setState(d, QLXDeviceStatus::idle, makeErrorText());
        co_return co_await http->switchApp(d, QLXAppType::fft);
    }(http, d));
    QTRY_VERIFY_WITH_TIMEOUT(ok->has_value(), kWaitMs);
    QVERIFY(**ok);
    QTRY_COMPARE_WITH_TIMEOUT(d->appType.value(), QLXAppType::fft, kWaitMs);
    // The app change may interrupt the connection, so the test ends only when the device is
    // connected with the new app.
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
}

void TstFakeMeterModel::readsRepliesOfEitherStyle_data()
{
    QTest::addColumn<bool>("fieldsInData");
    QTest::newRow("fields beside result") << false;
    QTest::newRow("fields inside data") << true;
}

// Runs the same checks against both reply layouts, so a reader that knows only one of them fails
// in one row. The values compared are ones that come from replies: sensitivity, app, record list
// and test mode limit.
void TstFakeMeterModel::readsRepliesOfEitherStyle()
{
    QFETCH(bool, fieldsInData);
    FakeMeter::Options options = m_meter->options();
    options.httpPort = 0;
    options.streamPort = 0;
    options.liveIntervalMs = 0; // only the status reply can tell the app
    options.app = QLXAppType::statistic;
    options.fieldsInData = fieldsInData;
    // The meter is replaced before a device exists, so the device only ever meets the one with the
    // chosen layout.
    QVERIFY(replaceMeter(options));
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);

    QCOMPARE(d->sensitivity.value(), 3.16);
    QCOMPARE(d->appType.value(), QLXAppType::statistic);
    // Collects the app named in each history list request. Comparing with a list of one entry
    // shows both that the running app was asked for and that no second list request came before
    // this point.
    QStringList pagesAskedFor;
    for (const auto &r : m_meter->http().requests())
        if (r.path == "Q7400/api/data/v1/historylist")
            for (const auto &[key, value] : r.queryItems())
                if (key == QLatin1String("app"))
                    pagesAskedFor << value;
    QCOMPARE(pagesAskedFor, QStringList{QStringLiteral("STATISTICS")});
    QCOMPARE(d->statisticsData->sdList.items.size(), int(m_meter->records(QLXAppType::statistic).size()));
    QTRY_COMPARE_WITH_TIMEOUT(d->statisticsData->testModeCfg.lafLimit, 80.0, kWaitMs); // the last query

    const FakeMeterRecord &record = m_meter->records(QLXAppType::statistic).at(0);
    const auto node = recordNode(d, QLXAppType::statistic, record.name);
    QVERIFY(node);
    QVERIFY(openRecord(node));
    QVERIFY(d->historyData.value());
}

void TstFakeMeterModel::deleteAndCalibration()
{
    QLXDevice *d = addConnectedMeter();
    QVERIFY(d);
    auto *http = QLXNetworkController::to()->httpDevice.get();
    // Copied, not referenced: the delete below removes this record from the meter's list, and the
    // name is needed afterwards to show that it is gone.
    const QString gone = m_meter->records(QLXAppType::oct3).at(0).name;
    const int before = int(m_meter->records(QLXAppType::oct3).size());
    const QString oct3 = qlxapp::deviceName(QLXAppType::oct3);
    const QList<int> ids{1};
    const QStringList names{gone};
    auto ok = startTask([](QLXHttpDevice *http, QLXDevice *d, QString oct3, QList<int> ids,
                           QStringList names) -> QCoro::Task<bool> {
        // The list is read again only after a successful delete. The task returns the delete's own
        // result, so a failed list query shows up in the size check below and not here.
        const bool deleted = co_await http->deleteHistory(d, oct3, ids, names);
        if (deleted)
            co_await http->queryAppSDData(d, QLXAppType::oct3);
        co_return deleted;
    }(http, d, oct3, ids, names));
    QTRY_VERIFY_WITH_TIMEOUT(ok->has_value(), kWaitMs);
    QVERIFY(**ok);
    QCOMPARE(int(m_meter->records(QLXAppType::oct3).size()), before - 1);
    // The list query may have been overtaken by one the meter's change
    // notice sent; the newest reply brings the list.
    QTRY_COMPARE_WITH_TIMEOUT(int(d->getAppSdData(QLXAppType::oct3).size()), before - 1, kWaitMs);
    for (const auto &sd : d->getAppSdData(QLXAppType::oct3).items())
        QVERIFY(sd->name != gone);

    const QList<int> calibrationIds{2};
    ok = startTask([](QLXHttpDevice *http, QLXDevice *d, QList<int> ids) -> QCoro::Task<bool> {
        // Each step runs only if the one before it succeeded, so one false result stands for the
        // whole chain. The second query is needed because the hub's list is what the checks below
        // read.
        bool ok = co_await http->queryCalibrationRecords(d);
        ok = ok && co_await http->deleteCalibrationRecords(d, ids);
        ok = ok && co_await http->queryCalibrationRecords(d);
        co_return ok;
    }(http, d, calibrationIds));
    QTRY_VERIFY_WITH_TIMEOUT(ok->has_value(), kWaitMs);
    QVERIFY(**ok);
    QCOMPARE(int(m_hub->calibrationRecords.size()), 2);
    for (const auto &c : m_hub->calibrationRecords.items())
        QVERIFY(c->id != 2);
}

void TstFakeMeterModel::discoveryDatagram()
{
    QUdpSocket listener;
    // Port 0 again: the system picks the port and the meter is then told to send there. The
    // listener is bound before the meter starts, so no datagram can arrive too early.
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    FakeMeter::Options options;
    options.address = QHostAddress(QStringLiteral("127.0.0.1"));
    options.httpPort = 0;
    options.streamPort = 0;
    options.liveIntervalMs = 0;
    options.discoveryPort = listener.localPort();
    options.discoveryIntervalMs = 50;
    // A meter of its own, beside the one init started. Its serial number is the default of the
    // options, and the parsed datagram has to bring back that same one.
    FakeMeter meter(options);
    QVERIFY(meter.start());
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), kWaitMs);
    const QNetworkDatagram dg = listener.receiveDatagram();
    const auto found = QLXUdpListen::parseUdp(dg.data(), QStringLiteral("127.0.0.1"));
    QVERIFY(found);
    QCOMPARE(found->deviceId, options.sn);
}

// The fake meter must stay on the loopback network: start() has to fail for an outside address and
// give a reason that names the permitted range.
void TstFakeMeterModel::refusesOtherAddresses()
{
    FakeMeter::Options options;
    options.address = QHostAddress(QStringLiteral("192.168.1.20"));
    options.httpPort = 0;
    options.streamPort = 0;
    FakeMeter meter(options);
    QString why;
    QVERIFY(!meter.start(&why));
    QVERIFY(why.contains(QStringLiteral("127.0.0.x")));
}

// Returns null if any step fails or times out. The app is chosen in the options before the device
// connects, while the status is set afterwards and waited for, so the page is built on a device
// that already has both. The page belongs to the window and dies with m_kw.
QLXRealPage *TstFakeMeterModel::showLivePage(QLXAppType app, int status)
{
    FakeMeter::Options options = m_meter->options();
    options.httpPort = 0;
    options.streamPort = 0;
    options.liveIntervalMs = 200;
    options.app = app;
    if (!replaceMeter(options))
        return nullptr;
    m_env->startTranslations();
    m_device = addConnectedMeter();
    if (!m_device || !QTest::qWaitFor([this, app] { return m_device->appType.value() == app; }, kWaitMs))
        return nullptr;
    if (status != 0) {
        m_meter->setStatus(status);
        if (!QTest::qWaitFor([this] { return m_device->deviceStatus.value() != QLXDeviceStatus::idle; },
                             kWaitMs))
            return nullptr;
    }
    // The shell parts have to be installed before realPage is asked for, since that is where the
    // page comes from.
    installShellParts();
    m_kw = std::make_unique<KitWindow>(QSize(1400, 900));
    auto *column = new QVBoxLayout(m_kw->window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = qobject_cast<QLXRealPage *>(QLXShellParts::instance().realPage(m_device));
    if (!page)
        return nullptr;
    column->addWidget(page);
    page->show();
    // The page joined the window after the overlay and would lie on top of it; without this,
    // clicks meant for a panel would land on the page.
    m_kw->overlay->raise();
    QApplication::processEvents();
    return page;
}

// True means that the row was clicked, not that the meter has changed app. With a test running the
// click raises a question instead, so the caller checks what followed.
bool TstFakeMeterModel::pickApp(QLXRealPage *page, int row)
{
    QLXSelectBox *box = page->appSelectBox();
    // A list left from an earlier pick has to be gone first, or the wait after the click could
    // accept the old one.
    if (!QTest::qWaitFor([box] { return !box->popupList(); }, kWaitMs))
        return false;
    clickOn(box->frame());
    if (!QTest::qWaitFor([box] { return box->popupList() && box->popupList()->isVisible(); }, kWaitMs))
        return false;
    // Rows are taken in child order. Each later row has to lie below the one before it to count as
    // placed; row 0 has none before it and only has to be visible.
    const auto rows = box->popupList()->findChildren<QLXElevatedButton *>();
    // The list is placed by its layout pass; a click before it misses the row.
    if (row >= rows.size() ||
        !QTest::qWaitFor(
            [&] { return rows[row]->isVisible() && (row == 0 || rows[row]->y() > rows[row - 1]->y()); },
            kWaitMs))
        return false;
    clickOn(rows[row]);
    return true;
}

// Every failure gives an empty key: a view of another kind or a missing button makes the tap do
// nothing, and the wait at the end runs out.
QString TstFakeMeterModel::openPanel(QLXRealPage *page, LivePanel panel)
{
    QWidget *view = page->realDataView();
    // A control below the fold is scrolled to first, as the user would.
    auto tap = [](QWidget *w) {
        if (!w)
            return;
        // Goes through all ancestors, since scroll areas can be nested, and scrolls each one. The
        // events are processed before the click so that it hits the control at its new place.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(w);
        QApplication::processEvents();
        clickOn(w);
    };
    auto firstChartSetting = [view]() -> QWidget * {
        const auto frames = view->findChildren<QLXChartStyle *>();
        return frames.isEmpty() ? nullptr : frames.first()->settingButton();
    };
    auto *common = qobject_cast<QLXRealDataView *>(view);
    auto *stat = qobject_cast<QLXStatisticsRealDataView *>(view);
    // Most panels open under the chart dialog key; the switch question and the test mode panel
    // replace it with their own.
    QString key = qlxreal::chartDialogKey();
    switch (panel) {
    case LivePanel::appSwitch:
        // Opens the question only if the meter is measuring, which is why its data row asks for
        // status 1.
        if (!pickApp(page, 0)) // 声级计
            return {};
        key = QLXToastUtil::confirmKey();
        break;
    case LivePanel::testMode:
        tap(page->runControlButtons().value(0));
        key = QLXTestModeSetting::panelKey();
        break;
    case LivePanel::fftChartType:
    case LivePanel::octChartType:
        tap(common ? common->chartHeader()->button() : nullptr);
        break;
    case LivePanel::statChartType:
        tap(stat ? stat->addChartButton() : nullptr);
        break;
    case LivePanel::slmTileSetting:
        tap(common ? common->digitalView()->header()->button() : nullptr);
        break;
    case LivePanel::statTileSetting:
        tap(stat ? stat->digitalView()->settingButton() : nullptr);
        break;
    case LivePanel::slmChartSetting:
    case LivePanel::spectrumChooser:
    case LivePanel::distributionChooser:
        tap(firstChartSetting());
        break;
    }
    return QTest::qWaitFor([this, key] { return m_kw->overlay->isPanelOpen(key); }, kWaitMs) ? key
                                                                                             : QString();
}

// `from` is an index into the meter's request list, taken just before the step under test. Paths
// are matched without the leading slash and the query, but the output holds the full target, as in
// "POST /Q7400/api/app/v1/changeApp?app=SLM".
QList<QByteArray> TstFakeMeterModel::sentSince(qsizetype from, const QList<QByteArray> &paths) const
{
    QList<QByteArray> out;
    const auto requests = m_meter->http().requests();
    for (qsizetype i = from; i < requests.size(); ++i)
        if (paths.contains(requests[i].path))
            out << requests[i].method + ' ' + requests[i].target;
    return out;
}

// Gives 16 rows: ten panels with an app change, three with a dropped connection and three with a
// removed meter.
void TstFakeMeterModel::livePanelsGoWithTheMetersApp_data()
{
    QTest::addColumn<LivePanel>("panel");
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<int>("status");
    QTest::addColumn<MeterLeaves>("leaves");
    using P = LivePanel;
    using A = QLXAppType;
    using L = MeterLeaves;
    // The loops below pick entries by index: 0 is the switch question, 1 the test mode, 6 the SLM
    // tile settings and 8 the spectrum chooser. Add new panels at the end, or those rows will
    // quietly test something else.
    const struct
    {
        const char *name;
        P panel;
        A app;
        int status;
    } panels[] = {
        {"switch question", P::appSwitch, A::statistic, 1},
        {"test mode", P::testMode, A::fft, 0},
        {"FFT chart type", P::fftChartType, A::fft, 0},
        {"octave chart type", P::octChartType, A::oct1, 0},
        {"statistics chart type", P::statChartType, A::statistic, 0},
        {"SLM chart settings", P::slmChartSetting, A::slm, 0},
        {"SLM tile settings", P::slmTileSetting, A::slm, 0},
        {"statistics tile settings", P::statTileSetting, A::statistic, 0},
        {"spectrum chooser", P::spectrumChooser, A::fft, 0},
        {"distribution chooser", P::distributionChooser, A::statistic, 0},
    };
    for (const auto &p : panels)
        QTest::newRow(qPrintable(QStringLiteral("%1, meter changes app").arg(QLatin1String(p.name))))
            << p.panel << p.app << p.status << L::app;
    // One watch serves them all; a few kinds show the drop and the removal.
    for (int i : {0, 1, 8})
        QTest::newRow(qPrintable(QStringLiteral("%1, connection drops").arg(QLatin1String(panels[i].name))))
            << panels[i].panel << panels[i].app << panels[i].status << L::connection;
    for (int i : {0, 1, 6})
        QTest::newRow(qPrintable(QStringLiteral("%1, meter removed").arg(QLatin1String(panels[i].name))))
            << panels[i].panel << panels[i].app << panels[i].status << L::removal;
}

void TstFakeMeterModel::livePanelsGoWithTheMetersApp()
{
    QFETCH(LivePanel, panel);
    QFETCH(QLXAppType, app);
    QFETCH(int, status);
    QFETCH(MeterLeaves, leaves);
    // One chart of the kind whose settings are opened.
    QLXRealGlobalSetup *live = m_config->qlxRealGlobalSetup.get();
    // Done before the page is built from this config. With a single chart of the right kind, the
    // first chart's setting button in openPanel is sure to open the chooser wanted.
    if (panel == LivePanel::spectrumChooser) {
        live->fftCfg->charts.clear();
        live->fftCfg->addChart(QLXChartType::fft);
    } else if (panel == LivePanel::distributionChooser) {
        live->statisticsCfg->charts.clear();
        live->statisticsCfg->addChart(QLXChartType::stepArea, QLXLnType::ln);
    }
    QLXRealPage *page = showLivePage(app, status);
    QVERIFY(page);
    const QString key = openPanel(page, panel);
    QVERIFY(!key.isEmpty());
    const int fftCharts = live->fftCfg->charts.size();
    // Taken once the panel is open, so the requests made while connecting do not count as stale
    // ones.
    const qsizetype from = m_meter->http().requests().size();

    switch (leaves) {
    case MeterLeaves::app:
        // Its own keys: FFT, or SLM for a panel opened on FFT.
        m_meter->runApp(app == QLXAppType::fft ? QLXAppType::slm : QLXAppType::fft);
        break;
    case MeterLeaves::connection:
        // Stops listening before it drops the clients; the other way round, the device could
        // reconnect at once and the loss might pass unseen.
        m_meter->stream().stopListening();
        m_meter->stream().closeClients();
        break;
    case MeterLeaves::removal:
        // m_device must not be used from here on, as the manager has let go of it.
        m_config->qlxDeviceManage->deleteDevice(m_device);
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_kw->overlay->isPanelOpen(key), kWaitMs);
    QVERIFY(m_kw->overlay->openPanelKeys().isEmpty());
    QTest::qWait(50); // a stale confirmation would go out at once
    // None of the four requests that would change the meter may go out: run state, app, test mode
    // or test parameters. The chart count below checks the same for the local settings.
    QCOMPARE(sentSince(from, {"Q7400/api/data/v1/state", "Q7400/api/app/v1/changeApp",
                              "Q7400/api/app/v1/changetestmode", "Q7400/api/app/v1/settestcfg"}),
             QList<QByteArray>{});
    QCOMPARE(live->fftCfg->charts.size(), fftCharts);
}

void TstFakeMeterModel::switchQuestionGoesWhenTheTestEndsByItself()
{
    QLXRealPage *page = showLivePage(QLXAppType::statistic, 1);
    QVERIFY(page);
    const QString key = openPanel(page, LivePanel::appSwitch);
    QVERIFY(!key.isEmpty());
    // This mark serves both halves of the test: nothing sent while the question goes, then exactly
    // one request after the second pick.
    const qsizetype from = m_meter->http().requests().size();
    // A timed test ends: "stop the test?" asks about nothing any more.
    m_meter->setStatus(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_kw->overlay->isPanelOpen(key), kWaitMs);
    QTest::qWait(50);
    QCOMPARE(sentSince(from, {"Q7400/api/data/v1/state", "Q7400/api/app/v1/changeApp"}), QList<QByteArray>{});
    // The selector took no pick and takes the next, which switches at once.
    QCOMPARE(page->appSelectBox()->shownChoice(), QStringLiteral("统计分析"));
    QVERIFY(pickApp(page, 0));
    // The list holds changeApp alone. A state request before it would mean that the switch still
    // tried to stop a test that had already ended.
    QTRY_COMPARE_WITH_TIMEOUT(sentSince(from, {"Q7400/api/data/v1/state", "Q7400/api/app/v1/changeApp"}),
                              QList<QByteArray>{"POST /Q7400/api/app/v1/changeApp?app=SLM"}, kWaitMs);
}

// Setting a test mode takes two requests, the mode and then its parameters. The test moves the
// meter to another app between them and checks that the second is never sent.
void TstFakeMeterModel::testModeSentOnlyWhileTheMeterStaysInTheApp()
{
    QLXRealPage *page = showLivePage(QLXAppType::fft);
    QVERIFY(page);
    const QString key = openPanel(page, LivePanel::testMode);
    QVERIFY(!key.isEmpty());
    auto *dialog = m_kw->overlay->panelContent(key)->findChild<QLXTestModeSetting *>();
    QVERIFY(dialog);
    dialog->chosenMode.set(QLXTestMode::timing);
    const qsizetype from = m_meter->http().requests().size();
    // The mode change is answered late; the meter goes to SLM before the parameters.
    m_meter->delayReplies("Q7400/api/app/v1/changetestmode", 300);
    clickOn(dialog->okButton());
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->requestCount("Q7400/api/app/v1/changetestmode"), 1, kWaitMs);
    m_meter->runApp(QLXAppType::slm);
    QTRY_VERIFY_WITH_TIMEOUT(!m_kw->overlay->isPanelOpen(key), kWaitMs);
    // The mode took effect on FFT; what each app now has is read back and told.
    QTRY_COMPARE_WITH_TIMEOUT(m_kw->overlay->currentToastText(),
                              QStringLiteral("设备已切换到声级计：声级计的测试模式现为手动测试，"
                                             "频谱分析的测试模式为定时测试"),
                              kWaitMs);
    QTest::qWait(50);
    // testmode=2 is the timed mode chosen in the dialog. With no settestcfg in the list, the FFT
    // parameters did not reach the SLM app.
    QCOMPARE(sentSince(from, {"Q7400/api/app/v1/changetestmode", "Q7400/api/app/v1/settestcfg"}),
             QList<QByteArray>{"POST /Q7400/api/app/v1/changetestmode?testmode=2"});
}

// Creates the QApplication the widget tests need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstFakeMeterModel)
#include "tst_fake_meter_model.moc"
