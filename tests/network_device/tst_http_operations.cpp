// Every operation of the meter's control interface against a recording fake
// meter: the exact request, what a good reply changes, and how each kind of
// failure is reported.

#include "cfg/qlx_json_utils.h"
#include "data/fft/qlx_fft_real_sd_data.h"
#include "data/octave/qlx_oct_real_sd_data.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/small_fs.h"
#include "support/started_task.h"
#include "support/stuck_port.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <functional>

using Op = std::function<QCoro::Task<bool>(QLXHttpDevice &, QLXDevice &)>;
// Qt Test keeps each table cell with its type, so a type outside Qt needs this declaration before
// `addColumn` and `QFETCH` can use it. Here the cell is a callable: a row brings the operation to
// run, and the test body stays the same for all its rows.
Q_DECLARE_METATYPE(Op)
using NotedOp = std::function<QCoro::Task<bool>(QLXHttpDevice &, QLXDevice &, QLXNoAnswer)>;
// The extra argument is the flag through which a command tells that no answer came. It has its own
// alias because the table that checks that flag creates it in the test body and hands it to the
// row's operation.
Q_DECLARE_METATYPE(NotedOp)
using Read = std::function<QString(const QLXDevice &)>;
// Turns the part of the device a row cares about into one text, so a single test body can compare
// a status, a serial number or a test mode without knowing which it is.
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(TestHttpResponse)
Q_DECLARE_METATYPE(QLXAppType)

namespace {

// The body is copied into a byte array here, so callers may pass `constData()` of a temporary such
// as `pageBody(...)`. It is read as a C string and would end at an embedded zero byte.
TestHttpResponse reply(int status, const char *body)
{
    return TestHttpResponse::json(QByteArray(body), status);
}

// The same reply from a meter that carries its fields inside "data".
TestHttpResponse inData(int status, const char *body)
{
    // The status stays outside the wrapping: a 500 with its fields in "data" is still a 500, which
    // is what the rows about failure messages inside "data" depend on.
    return TestHttpResponse::json(TestHttpResponse::fieldsInData(QByteArray(body)), status);
}

// Levels are texts while "id" is an integer, and the rows about wrong types rely on that
// difference. The item has no "LAE", so the same text also serves as a broken item when the
// statistics app is asked.
const char *kSlmItem = R"({"name":"r1","StartTime":"2024-01-01 10:00:00","StopTime":"2024-01-01 10:10:00",
"TestTime":"00:10:00","id":1,"LAeq":"50.1","LApeak":"90.0","LCeq":"51.0","LCpeak":"91.0","LZeq":"52.0","LZpeak":"92.5"})";
// Each level has its own number, so a reader that swapped two percentiles would be caught. "LAF
// 10" comes before "LAF 5" here, with 55.0 and 56.0.
const char *kStatItem = R"({"name":"s1","StartTime":"a","StopTime":"b","TestTime":"c","id":4,
"LAE":"80.0","LAF 10":"55.0","LAF 5":"56.0","LAF 50":"50.0","LAF 90":"45.0","LAF 95":"44.0"})";

// `total` is independent of the number of items, as a page holds only part of what is stored:
// `pageBody(12, {a, b})` gives a total of 12 with two entries. An empty list gives
// `"total":0,"list":[]` when called with 0.
QByteArray pageBody(int total, const QList<const char *> &items)
{
    // The comma is put before an item once the list holds something, so one item gets none and no
    // comma trails the last.
    QByteArray list;
    for (const char *i : items)
        list += (list.isEmpty() ? "" : ",") + QByteArray(i);
    return R"({"result":0,"data":{"total":)" + QByteArray::number(total) + R"(,"list":[)" + list + "]}}";
}

// The arguments are pieces of JSON, not values, so the caller's quotes decide the type on the
// wire. `R"("1")"` writes the text "1", plain `"1"` writes the number 1, and a count of `"2.0"`
// writes a real. That is how the failure rows build wrongly typed fields.
QByteArray testModeEntry(const char *mode, const char *laf, const char *count = "2")
{
    QByteArray e = "{";
    // A null `mode` leaves the whole "TestMode" key out, which differs from sending it empty: the
    // reply then holds settings but says nothing about the mode.
    if (mode)
        e += R"("TestMode":)" + QByteArray(mode) + ",";
    e += R"("IntervalTime":"00:01:00","StartTime":"2024-05-01 08:00:00","TestTime":"00:30:00","LAFLimit":)" +
         QByteArray(laf) + R"(,"TestRepeatCount":)" + QByteArray(count) + R"(,"TestRepeatForeverMode":true})";
    return e;
}

// Every request that changes the meter's state, with its name.
QList<QPair<const char *, Op>> commands()
{
    // Each lambda hands back the member's task and is no coroutine itself, so nothing of the
    // lambda has to outlive the call. The names become row tags, and `postFailures_data` also
    // compares them to find the app switch, so renaming "switchApp" here changes what that table
    // expects.
    return {
        {"deleteHistory",
         [](QLXHttpDevice &h, QLXDevice &d) {
             return h.deleteHistory(&d, QStringLiteral("SLM"), {1}, {"a"});
         }},
        {"setState", [](QLXHttpDevice &h,
                        QLXDevice &d) { return h.setState(&d, QLXDeviceStatus::pause, makeErrorText()); }},
        {"updateTestModeCfg",
         [](QLXHttpDevice &h, QLXDevice &d) {
             return h.updateTestModeCfg(&d, QLXAppType::slm, TestModeCfg());
         }},
        {"changeTestMode",
         [](QLXHttpDevice &h, QLXDevice &d) { return h.changeTestMode(&d, QLXTestMode::auto_); }},
        {"deleteCalibrationRecords",
         [](QLXHttpDevice &h, QLXDevice &d) { return h.deleteCalibrationRecords(&d, {1}); }},
        {"switchApp", [](QLXHttpDevice &h, QLXDevice &d) { return h.switchApp(&d, QLXAppType::fft); }},
    };
}

// Ids count up from 1 in the order of the names: {"R1","R2"} gives ids 1 and 2. Names go in
// unescaped, so they must hold no double quote and no backslash. There is no "total", as this is
// the full list and not a page.
QByteArray listBody(const QStringList &names)
{
    QByteArray list;
    int id = 0;
    for (const QString &n : names)
        list += QByteArray(list.isEmpty() ? "" : ",") + R"({"name":")" + n.toUtf8() +
                R"(","StartTime":"1","StopTime":"2","TestTime":"3","id":)" + QByteArray::number(++id) + "}";
    return R"({"result":0,"data":{"list":[)" + list + "]}}";
}

// Keeps the stored order and any duplicates, so comparing with an expected list checks order and
// count as well as the names.
QStringList listNames(const QLXBaseData &data)
{
    QStringList names;
    for (const auto &r : data.appSdData)
        names << r->name;
    return names;
}

// A record reply as the meter writes one, `size` bytes long or a little more.
QByteArray recordReply(qsizetype size)
{
    // The doubled backslashes put JSON escapes into the body, not real tabs and line ends. Each
    // row has tabs, escaped quotes and a carriage return, so a reader that decodes the text piece
    // by piece meets escapes at many positions, also where two pieces join.
    QByteArray reply = "{\"result\":0,\"msg\":\"\",\"tsv\":\"AppName\\tSLM\\n";
    // Whole rows are added until the size is reached, so the result passes `size` by less than one
    // row plus the two closing characters, and it stays valid JSON.
    while (reply.size() < size)
        reply += "2024-01-01 10:00:00\\t50.1\\t60.2\\t\\\"x\\\"\\r\\n";
    return reply + "\"}";
}

// A record reply that declares its whole length and stops halfway; the
// connection then closes, or stays open saying nothing more.
TestHttpResponse halfARecord(bool holdOpen)
{
    // The stalled-download table computes the bytes it expects from the same `recordReply(600 *
    // 1024)`. Change the size here and that expectation has to change with it.
    const QByteArray record = recordReply(600 * 1024);
    // The header declares the full length while only half of the body follows, so the client can
    // tell that the reply is incomplete without looking at the JSON.
    return TestHttpResponse::rawBytes(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(record.size()) + "\r\n\r\n" +
            record.left(record.size() / 2),
        holdOpen);
}

// What a folder holds: the record, and no half-written file beside it.
QStringList filesIn(const QString &folder)
{
    // `QDir::Hidden` matters: a temporary file whose name starts with a dot would otherwise escape
    // the check. A folder that does not exist gives an empty list, the same as an empty folder.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in `_data` fills
// the table for the slot of the same name and is not a test itself, and `init` and `cleanup` run
// around every single row, so no row sees the device, server or toasts of another.
class TstHttpOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sysInfo_data();
    void sysInfo();
    void deviceStatus_data();
    void deviceStatus();
    void sdPageRequestIsExact();
    void sdPage_data();
    void sdPage();
    void sdPageLateReplyForLeftAppIsDropped();
    void sdPageLateReplyToAnOlderQueryIsDropped();
    void appSdData_data();
    void appSdData();
    void allSdDataAsksEveryAppInOrder();
    void lateRecordListIsDropped();
    void lateMeterValuesAreDropped_data();
    void lateMeterValuesAreDropped();
    void replyFromTheMetersOldAddressIsDropped();
    void download_data();
    void download();
    void downloadOfHostileNameStaysInCache();
    void downloadRefusesPathOutsideCache();
    void downloadOntoAFullDiskLeavesNoCutOffRecord();
    void largeRecordStreamsIntoItsFile();
    void downloadThatFailsLeavesTheFileAsItWas_data();
    void downloadThatFailsLeavesTheFileAsItWas();
    void downloadWaitsForASlowMeter();
    void stalledDownloadWaitsUntilStopped_data();
    void stalledDownloadWaitsUntilStopped();
    void connectThatIsNeverAnsweredEnds_data();
    void connectThatIsNeverAnsweredEnds();
    void droppedDownloadGoesOutOnce_data();
    void droppedDownloadGoesOutOnce();
    void removedMeterClosesItsConnectionsAtOnce();
    void postRequestsAreExact_data();
    void postRequestsAreExact();
    void postFailures_data();
    void postFailures();
    void commandReachesAMeterThatDropsTheConnectionOnce_data();
    void commandReachesAMeterThatDropsTheConnectionOnce();
    void commandWithoutAnAnswerMayHaveActed_data();
    void commandWithoutAnAnswerMayHaveActed();
    void setStateErrorText_data();
    void setStateErrorText();
    void testModeApplied_data();
    void testModeApplied();
    void testModeFailures_data();
    void testModeFailures();
    void calibration_data();
    void calibration();
    void silentMeterFailsEveryQuery_data();
    void silentMeterFailsEveryQuery();
    void meterDeletedWhileReplyInFlight();
    void queryAfterConnectOrder_data();
    void queryAfterConnectOrder();

private:
    // Method and target of each request received so far, in order of arrival. Comparing the whole
    // list checks the text of the requests and also that nothing else was sent.
    QList<QByteArray> targets() const;
    QLXHttpDevice &http() { return *m_http; }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestHttpServer> m_server;
    // The client under test. Its limits are not in this object: they are reached through the
    // static `timing()`, so a test may change them after the client was made.
    std::unique_ptr<QLXHttpDevice> m_http;
    std::unique_ptr<QLXDevice> m_device;
    // Not owned here: `init()` gives the object to the registry and keeps this pointer to look at
    // the calibration records.
    QLXData *m_hub = nullptr;
    // Texts the code under test wanted to show the user, collected by the hook set in `init()`.
    // Many tests require this to stay empty, since a failure reported through the error text must
    // not be shown a second time.
    QStringList m_toasts;
    // Copy of the shared limits as they were before the test, put back in `cleanup()`.
    QLXHttpDevice::Timing m_savedTiming;
};

void TstHttpOperations::init()
{
    // The environment comes first because the data hub and the device are created inside it. The
    // client is made after the server, once the port is known and written to the shared timing.
    m_env = std::make_unique<TestEnv>();
    m_hub = Registry::put(std::make_unique<QLXData>());
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    // Taken before the first change below. The test bodies lower or raise several of these values,
    // and this copy is what undoes it.
    m_savedTiming = QLXHttpDevice::timing();
    // The device carries an address but no port, so the port the server got from `listen()`
    // reaches the client through the shared settings.
    QLXHttpDevice::timing().port = m_server->port();
    // Well above the 100 to 200 ms by which the late replies are delayed, so those are late but
    // not timed out. Tests about time-outs set their own value.
    QLXHttpDevice::timing().transferTimeoutMs = 2000;
    m_http = std::make_unique<QLXHttpDevice>();
    // "SN001" shows up again in the cache path of downloaded records and as the serial number that
    // rejected replies must leave alone. The loopback address leads to the server above.
    m_device =
        std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN001"),
                                    QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    m_toasts.clear();
    // Replaces the real notification by a recorder. The second argument of the hook is ignored, so
    // the tests check which text was shown and nothing else about it.
    UiHooks::instance().toast = [this](const QString &text, int) { m_toasts << text; };
}

void TstHttpOperations::cleanup()
{
    // The device goes first, which ends requests still open for it while the client and the server
    // are alive. The client follows, then the server it was talking to.
    m_device.reset();
    m_http.reset();
    m_server.reset();
    // The settings are shared by the whole process. Without this, a limit such as the 256 KiB
    // record bound or a 100 ms time-out would stay in force for the next row.
    QLXHttpDevice::timing() = m_savedTiming;
    m_env.reset();
}

QList<QByteArray> TstHttpOperations::targets() const
{
    // An entry reads like "GET /Q7400/api/device/v1/sysInfo": the target keeps its leading slash,
    // percent-encoding and query, while routes are registered without the slash.
    QList<QByteArray> out;
    for (const TestHttpRequest &r : m_server->requests())
        out << r.method + ' ' + r.target;
    return out;
}

// --- System information and status ---

void TstHttpOperations::sysInfo_data()
{
    // The expected columns are fetched by `QTEST`, which looks them up by name in the current row.
    // A column name here therefore has to match the text given in the test body.
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<double>("sensitivity");
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QStringList>("toasts");
    const QString sn = QStringLiteral("SN001");
    // The meter may send the sensitivity as text or, as in the next row, as a number. Both have to
    // end up as the same kind of real value.
    QTest::newRow("text sensitivity and sn")
        << reply(200, R"({"result":0,"sensitivity":"45.123456","sn":"SN9"})") << true << 45.123456 << "SN9"
        << QStringList();
    QTest::newRow("whole-number sensitivity")
        << reply(200, R"({"result":0,"sensitivity":50})") << true << 50.0 << sn << QStringList();
    // Nothing is required beyond "result": the sensitivity stays at the 0.0 of a new device and
    // the serial number at SN001.
    QTest::newRow("both keys optional")
        << reply(200, R"({"result":0})") << true << 0.0 << sn << QStringList();
    // A refused query still counts as answered, so the result is true although no value is taken.
    // The status query treats the same case as a failure.
    QTest::newRow("result not 0 reads nothing")
        << reply(200, R"({"result":5,"sensitivity":"1","sn":"X"})") << true << 0.0 << sn << QStringList();
    // The serial number in this reply is good and still must not be taken. Values are checked
    // before the first one is stored, so a bad reply cannot leave the device half updated.
    QTest::newRow("sensitivity not a number changes nothing")
        << reply(200, R"({"result":0,"sensitivity":"abc","sn":"SN9"})") << false << 0.0 << sn
        << QStringList();
    QTest::newRow("sn not a text") << reply(200, R"({"result":0,"sn":12})") << false << 0.0 << sn
                                   << QStringList();
    QTest::newRow("not JSON") << reply(200, "<html>") << false << 0.0 << sn << QStringList();
    // For this query the text shown comes from "message". The next row sends "msg" and expects no
    // toast, so the two keys are not interchangeable.
    QTest::newRow("status 500 toasts message")
        << reply(500, R"({"message":"busy"})") << false << 0.0 << sn << QStringList{"busy"};
    QTest::newRow("status 500 without message")
        << reply(500, R"({"msg":"busy"})") << false << 0.0 << sn << QStringList();
    QTest::newRow("fields inside data") << inData(200, R"({"result":0,"sensitivity":"45.123456","sn":"SN9"})")
                                        << true << 45.123456 << "SN9" << QStringList();
    // The lookup is made key by key: "sn" is found at the top level and SN7 wins over SN9, while
    // "sensitivity" exists only inside "data" and is taken from there as 2.0.
    QTest::newRow("top level before data")
        << reply(200, R"({"result":0,"sn":"SN7","data":{"sn":"SN9","sensitivity":"2"}})") << true << 2.0
        << "SN7" << QStringList();
    QTest::newRow("status 500 message inside data")
        << inData(500, R"({"message":"busy"})") << false << 0.0 << sn << QStringList{"busy"};
}

void TstHttpOperations::sysInfo()
{
    QFETCH(TestHttpResponse, response);
    m_server->setRoute("GET", "Q7400/api/device/v1/sysInfo", response);
    // `waitFor` runs the event loop until the task ends. The server lives in the same thread's
    // event loop as the client, so a plain blocking wait would keep it from answering.
    QTEST(QCoro::waitFor(http().querySysInfo(m_device.get())), "result");
    // One entry means one request: a retry or an extra query would make the list longer and fail
    // here.
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/device/v1/sysInfo"});
    QTEST(m_device->sensitivity.value(), "sensitivity");
    QTEST(m_device->sn, "sn");
    QTEST(m_toasts, "toasts");
}

void TstHttpOperations::deviceStatus_data()
{
    // Status and app are compared as plain numbers, the status by its enum value and the app by
    // its index. Both are 0 on a new device, so 0 and 0 in a failing row means untouched.
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("app");
    QTest::addColumn<QStringList>("toasts");
    // The app name comes in lower case and still has to be found, giving index 4.
    QTest::newRow("running fft") << reply(200, R"({"result":0,"status":1,"app":"fft"})") << true << 1 << 4
                                 << QStringList();
    QTest::newRow("octave app name") << reply(200, R"({"result":0,"status":3,"app":"1/3 oct"})") << true << 3
                                     << 3 << QStringList();
    // Values the client does not know are skipped and not treated as an error: the call succeeds,
    // and status 7 and app "XYZ" leave the old values in place.
    QTest::newRow("unknown status and app leave both")
        << reply(200, R"({"result":0,"status":7,"app":"XYZ"})") << true << 0 << 0 << QStringList();
    QTest::newRow("result not 0") << reply(200, R"({"result":1,"status":1,"app":"FFT"})") << false << 0 << 0
                                  << QStringList();
    // The status alone would be valid, but without an app the reply fails as a whole and status 1
    // is not stored.
    QTest::newRow("missing app") << reply(200, R"({"result":0,"status":1})") << false << 0 << 0
                                 << QStringList();
    QTest::newRow("status as text") << reply(200, R"({"result":0,"status":"1","app":"FFT"})") << false << 0
                                    << 0 << QStringList();
    // "MENU app" is a reason the client knows and translates: the user is asked to switch to the
    // measuring screen. Here the key is "msg", unlike the system information query.
    QTest::newRow("status 500 toasts msg")
        << reply(500, R"({"msg":"MENU app"})") << false << 0 << 0 << QStringList{"失败，请切换到测量界面"};
    QTest::newRow("status 500 not JSON") << reply(500, "oops") << false << 0 << 0 << QStringList();
    QTest::newRow("fields inside data")
        << inData(200, R"({"result":0,"status":1,"app":"STATISTICS"})") << true << 1 << 1 << QStringList();
    QTest::newRow("status 500 msg inside data")
        << inData(500, R"({"msg":"MENU app"})") << false << 0 << 0 << QStringList{"失败，请切换到测量界面"};
}

void TstHttpOperations::deviceStatus()
{
    QFETCH(TestHttpResponse, response);
    m_server->setRoute("GET", "Q7400/api/device/v1/status", response);
    QTEST(QCoro::waitFor(http().queryDeviceStatus(m_device.get())), "result");
    // The trailing "?" with an empty query is part of the expected request and must not be tidied
    // away.
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/device/v1/status?"});
    QTEST(int(m_device->deviceStatus.value()), "status");
    QTEST(qlxapp::index(m_device->appType.value()), "app");
    QTEST(m_toasts, "toasts");
}

// --- Stored-record page ---

void TstHttpOperations::sdPageRequestIsExact()
{
    // The app of the request is taken from the device's current app type, so it has to be set
    // before the query. In the target its space becomes %20 while the slash stays as it is.
    m_device->appType.set(QLXAppType::oct3);
    m_server->setRoute("GET", "Q7400/api/data/v1/historylist",
                       reply(200, pageBody(11, {kSlmItem}).constData()));
    QVERIFY(QCoro::waitFor(http().querySDData(m_device.get(), 2, makeErrorText())));
    // The time range is fixed and wide, so the page number is what selects the records, five at a
    // time. The order of the parameters counts too, as the text is compared whole.
    QCOMPARE(targets(),
             QList<QByteArray>{"GET /Q7400/api/data/v1/historylist?app=1/3%20OCT&startTime=20200101000000"
                               "&endTime=30200101000000&limit=5&page=2"});
    QCOMPARE(m_server->requests().first().header("Content-Type"), QByteArray("application/json"));
    // The page number is the one that was asked for, since the reply carries none, and the total
    // of 11 comes from the reply. Both are kept in the SLM data even though the 1/3 octave app was
    // asked.
    QCOMPARE(m_device->slmData->sdList.page.value(), 2);
    QCOMPARE(m_device->slmData->sdList.total.value(), 11);
}

void TstHttpOperations::sdPage_data()
{
    // The test body first stores a total of 99, page 7 and one item named "old" in each list. A
    // row that expects these values says that the reply changed nothing.
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<int>("total"); // before: 99, page 7
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("slmNames"); // before: "old"
    QTest::addColumn<QStringList>("statNames");
    const QStringList old{"old"};
    const QStringList none;
    // The two items have the same name and id. Both are kept, so the page does not drop
    // duplicates.
    QTest::newRow("slm page") << QLXAppType::slm << reply(200, pageBody(12, {kSlmItem, kSlmItem}).constData())
                              << true << QString() << none << 12 << 3 << QStringList{"r1", "r1"} << old;
    // Only the statistics app has a page list of its own for items. The other apps shown here,
    // SLM, FFT and 1/3 octave, share the SLM one.
    QTest::newRow("fft page fills the slm page")
        << QLXAppType::fft << reply(200, pageBody(1, {kSlmItem}).constData()) << true << QString() << none
        << 1 << 3 << QStringList{"r1"} << old;
    QTest::newRow("statistics page") << QLXAppType::statistic
                                     << reply(200, pageBody(4, {kStatItem}).constData()) << true << QString()
                                     << none << 4 << 3 << old << QStringList{"s1"};
    // An empty page is a success that clears the list, so "old" must be gone. That is different
    // from a failure, which leaves it.
    QTest::newRow("empty list") << QLXAppType::slm << reply(200, pageBody(0, {}).constData()) << true
                                << QString() << none << 0 << 3 << none << old;
    // The first item is complete and the second lacks "LZpeak". The good one must not appear
    // alone: items are swapped in together or not at all, while total and page are already set to
    // 8 and 3 by then.
    const QByteArray noPeak = pageBody(8, {kSlmItem, R"({"name":"r2","StartTime":"a","StopTime":"b",
"TestTime":"c","id":2,"LAeq":"1","LApeak":"1","LCeq":"1","LCpeak":"1","LZeq":"1"})"});
    QTest::newRow("item without LZpeak fails whole, total and page set")
        << QLXAppType::slm << reply(200, noPeak.constData()) << false << R"(missing key "LZpeak")"
        << QStringList{R"(missing key "LZpeak")"} << 8 << 3 << old << old;
    // An SLM item answers a statistics query. It fails at "LAE", the total of 4 and page 3 are
    // already stored, and both item lists keep "old".
    QTest::newRow("statistics item without LAE")
        << QLXAppType::statistic << reply(200, pageBody(4, {kSlmItem}).constData()) << false
        << R"(missing key "LAE")" << QStringList{R"(missing key "LAE")"} << 4 << 3 << old << old;
    // Changes `"id":1` to `"id":"1"` in an otherwise good page, so the type of the id is the one
    // thing that can make the row fail.
    const QByteArray textId = QByteArray(pageBody(1, {kSlmItem})).replace(R"("id":1)", R"("id":"1")");
    QTest::newRow("id as text") << QLXAppType::slm << reply(200, textId.constData()) << false
                                << R"(key "id" is not an integer)"
                                << QStringList{R"(key "id" is not an integer)"} << 1 << 3 << old << old;
    // A meter that is measuring refuses the list. The asker gets the translated reason in the
    // error text, and no toast appears, whereas a reply that cannot be read gives both.
    QTest::newRow("meter testing") << QLXAppType::slm << reply(200, R"({"result":1,"msg":"testing"})")
                                   << false << QStringLiteral("测试中，列表刷新失败") << none << 99 << 7
                                   << old << old;
    QTest::newRow("result 1 without msg")
        << QLXAppType::slm << reply(200, R"({"result":1})") << false << R"(missing key "msg")"
        << QStringList{R"(missing key "msg")"} << 99 << 7 << old << old;
    QTest::newRow("missing data") << QLXAppType::slm << reply(200, R"({"result":0})") << false
                                  << R"(missing key "data")" << QStringList{R"(missing key "data")"} << 99
                                  << 7 << old << old;
    // A status other than 200 is reported by its number, and the "msg" in its body is not used for
    // this query.
    QTest::newRow("status 404") << QLXAppType::slm << reply(404, R"({"msg":"x"})") << false << "HTTP 404"
                                << none << 99 << 7 << old << old;
    QTest::newRow("refusal without a reason is no time-out")
        << QLXAppType::slm << reply(200, R"({"result":1,"msg":""})") << false
        << QStringLiteral("列表刷新失败") << none << 99 << 7 << old << old;
    // The body is valid JSON but an array. A reply must be an object, so this is reported in the
    // same way as one that cannot be parsed.
    QTest::newRow("not JSON") << QLXAppType::slm << reply(200, "[1,2]") << false
                              << QStringLiteral("无法读取设备的回复") << QStringList{"无法读取设备的回复"}
                              << 99 << 7 << old << old;
}

void TstHttpOperations::sdPage()
{
    QFETCH(QLXAppType, app);
    QFETCH(TestHttpResponse, response);
    m_device->appType.set(app);
    // Total and page are read from the SLM list for every row, the statistics rows included. The
    // statistics list is looked at only for its items.
    auto &slm = m_device->slmData->sdList;
    auto &stat = m_device->statisticsData->sdList;
    slm.total.set(99);
    slm.page.set(7);
    auto oldSlm = std::make_shared<QLXSlmRealSdData>();
    oldSlm->name = QStringLiteral("old");
    slm.items.assign({oldSlm});
    auto oldStat = std::make_shared<QLXStatisticRealSdData>();
    oldStat->name = QStringLiteral("old");
    stat.items.assign({oldStat});

    m_server->setRoute("GET", "Q7400/api/data/v1/historylist", response);
    const QLXErrorText errorText = makeErrorText();
    // Page 3 is asked for in all rows, which is where the 3 in the "page" column comes from.
    QTEST(QCoro::waitFor(http().querySDData(m_device.get(), 3, errorText)), "result");
    QTEST(errorText->value(), "errorText");
    QTEST(m_toasts, "toasts");
    QTEST(slm.total.value(), "total");
    QTEST(slm.page.value(), "page");
    QStringList slmNames, statNames;
    for (const auto &i : slm.items)
        slmNames << i->name;
    for (const auto &i : stat.items)
        statNames << i->name;
    QTEST(slmNames, "slmNames");
    QTEST(statNames, "statNames");
    // The tag is a C string. Wrapping one side in a `QByteArray` compares the characters, where
    // two plain pointers would compare addresses.
    if (QTest::currentDataTag() == QByteArray("slm page")) {
        const auto &r = *slm.items.at(0);
        QCOMPARE(r.startTime, QStringLiteral("2024-01-01 10:00:00"));
        QCOMPARE(r.stopTime, QStringLiteral("2024-01-01 10:10:00"));
        QCOMPARE(r.testTime, QStringLiteral("00:10:00"));
        QCOMPARE(r.id, 1);
        // Each level in the item differs from the others, so a key stored in the wrong member
        // shows up in this comparison.
        QCOMPARE(QStringList({r.leqA, r.peakA, r.leqC, r.peakC, r.leqZ, r.peakZ}),
                 QStringList({"50.1", "90.0", "51.0", "91.0", "52.0", "92.5"}));
    }
    if (QTest::currentDataTag() == QByteArray("statistics page")) {
        const auto &r = *stat.items.at(0);
        QCOMPARE(QStringList({r.exposureA, r.percentile10, r.percentile5, r.percentile50, r.percentile90,
                              r.percentile95}),
                 QStringList({"80.0", "55.0", "56.0", "50.0", "45.0", "44.0"}));
        QCOMPARE(r.id, 4);
    }
}

void TstHttpOperations::sdPageLateReplyForLeftAppIsDropped()
{
    // The delay keeps the reply on its way long enough for the app to change in between.
    TestHttpResponse late = reply(200, pageBody(3, {kStatItem}).constData());
    late.delayMs = 150;
    m_server->setRoute("GET", "Q7400/api/data/v1/historylist", late);
    m_device->appType.set(QLXAppType::statistic);
    const QLXErrorText errorText = makeErrorText();
    auto task = http().querySDData(m_device.get(), 1, errorText);
    // Waits until the request for the statistics app has reached the server. Changing the app any
    // earlier could alter what is asked instead of making the answer late.
    QVERIFY(m_server->waitForRequests(1));
    m_device->appType.set(QLXAppType::slm);
    // The task ends with false, but nothing is stored and nothing is shown: the user has left that
    // app, and its page would otherwise appear under the new one. The total stays 0 although the
    // reply said 3.
    QCOMPARE(QCoro::waitFor(std::move(task)), false);
    QCOMPARE(m_device->slmData->sdList.total.value(), 0);
    QCOMPARE(m_device->slmData->sdList.page.value(), 0);
    QVERIFY(m_device->statisticsData->sdList.items.isEmpty());
    QVERIFY(m_toasts.isEmpty());
}

void TstHttpOperations::sdPageLateReplyToAnOlderQueryIsDropped()
{
    // Page 2 is answered slowly; page 0, asked for after it, at once.
    m_server->setHandler([](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        // The items are the same for both pages, so the stored page number is what tells which
        // reply was applied last.
        TestHttpResponse page = reply(200, pageBody(12, {kSlmItem}).constData());
        // The query is app, startTime, endTime, limit and page, which makes index 4 the page.
        if (r.queryItems().value(4).second == QLatin1String("2"))
            page.delayMs = 150;
        return page;
    });
    const QLXErrorText olderText = makeErrorText();
    auto older = http().querySDData(m_device.get(), 2, olderText);
    // Makes sure the query for page 2 is the older one on the server too before the next is sent.
    QVERIFY(m_server->waitForRequests(1));
    // Finishes while the older reply is still held back for 150 ms, so page 0 is in place before
    // page 2 arrives.
    QVERIFY(QCoro::waitFor(http().querySDData(m_device.get(), 0, makeErrorText())));
    QCOMPARE(m_device->slmData->sdList.page.value(), 0);
    // Dropped without a text: nothing failed that the asker should show or undo.
    QCOMPARE(QCoro::waitFor(std::move(older)), false);
    QCOMPARE(olderText->value(), QString());
    // Checked again after the late reply came in: it must not have turned page 0 back into page 2.
    QCOMPARE(m_device->slmData->sdList.page.value(), 0);
    QVERIFY(m_toasts.isEmpty());
}

// --- Full record lists ---

void TstHttpOperations::appSdData_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<QStringList>("names"); // before: "old"
    QTest::addColumn<QStringList>("toasts");
    // The second name holds a space, and ids 5 and 6 do not start at 1, so an id made up from the
    // position in the list would be noticed.
    const QByteArray two =
        R"({"result":0,"data":{"list":[{"name":"a","StartTime":"1","StopTime":"2","TestTime":"3",
"id":5},{"name":"b b","StartTime":"1","StopTime":"2","TestTime":"3","id":6}]}})";
    QTest::newRow("two records") << TestHttpResponse::json(two) << QStringList{"a", "b b"} << QStringList();
    QTest::newRow("empty list") << reply(200, R"({"result":0,"data":{"list":[]}})") << QStringList()
                                << QStringList();
    // A refusal with status 200 leaves the list alone and stays silent, while the same reason sent
    // with status 500, in the next row, is shown as a toast.
    QTest::newRow("result not 0") << reply(200, R"({"result":1,"msg":"testing"})") << QStringList{"old"}
                                  << QStringList();
    QTest::newRow("status 500 toasts msg")
        << reply(500, R"({"msg":"testing"})") << QStringList{"old"} << QStringList{"测试中，列表刷新失败"};
    QTest::newRow("status 500 not JSON") << reply(500, "down") << QStringList{"old"} << QStringList();
    // One bad record is enough to keep the old list. The same holds for the id 1.5 below, which is
    // not cut down to 1.
    QTest::newRow("missing id") << reply(200, R"({"result":0,"data":{"list":[{"name":"a","StartTime":"1",
"StopTime":"2","TestTime":"3"}]}})")
                                << QStringList{"old"} << QStringList();
    QTest::newRow("real id") << reply(200, R"({"result":0,"data":{"list":[{"name":"a","StartTime":"1",
"StopTime":"2","TestTime":"3","id":1.5}]}})")
                             << QStringList{"old"} << QStringList();
    QTest::newRow("list not an array")
        << reply(200, R"({"result":0,"data":{"list":{}}})") << QStringList{"old"} << QStringList();
}

void TstHttpOperations::appSdData()
{
    QFETCH(TestHttpResponse, response);
    // The old entry has the octave record type because the loop below casts each entry, including
    // this one in the rows where nothing is replaced.
    auto old = std::make_shared<QLXOctRealSdData>();
    old->name = QStringLiteral("old");
    m_device->oct1Data->appSdData.assign({old});
    m_server->setRoute("GET", "Q7400/api/data/v1/historyAll", response);
    QCoro::waitFor(http().queryAppSDData(m_device.get(), QLXAppType::oct1));
    // The slash in "1/1 OCT" is sent as it is and the space as %20, the same form as in the page
    // query.
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/data/v1/historyAll?app=1/1%20OCT"});
    QStringList names;
    for (const auto &r : m_device->oct1Data->appSdData) {
        names << r->name;
        // The list holds pointers to a common base, so the cast is what shows that records of an
        // octave app were created as octave records.
        QVERIFY(dynamic_cast<QLXOctRealSdData *>(r.get()));
    }
    QTEST(names, "names");
    QTEST(m_toasts, "toasts");
    // Holds for the row with two records only, as the other rows end with "old" or an empty list.
    if (!names.isEmpty() && names.first() == QLatin1String("a")) {
        const auto &r = *m_device->oct1Data->appSdData.at(0);
        QCOMPARE(QStringList({r.startTime, r.stopTime, r.testTime}), QStringList({"1", "2", "3"}));
        QCOMPARE(r.id, 5);
    }
}

void TstHttpOperations::allSdDataAsksEveryAppInOrder()
{
    // Echoes the app it was asked for as the name of the single record. A list stored under the
    // wrong app is then visible by its name.
    m_server->setHandler([](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        const QString app = r.queryItems().value(0).second;
        return TestHttpResponse::json(R"({"result":0,"data":{"list":[{"name":")" + app.toUtf8() +
                                      R"(","StartTime":"1","StopTime":"2","TestTime":"3","id":1}]}})");
    });
    QVERIFY(QCoro::waitFor(http().queryAllSDData(m_device.get())));
    // The apps are asked one after the other in this fixed order, and the sequence after a connect
    // expects the same five requests.
    QCOMPARE(targets(), (QList<QByteArray>{"GET /Q7400/api/data/v1/historyAll?app=SLM",
                                           "GET /Q7400/api/data/v1/historyAll?app=STATISTICS",
                                           "GET /Q7400/api/data/v1/historyAll?app=1/1%20OCT",
                                           "GET /Q7400/api/data/v1/historyAll?app=1/3%20OCT",
                                           "GET /Q7400/api/data/v1/historyAll?app=FFT"}));
    // Each app has its own full list here, unlike the page list that several apps share.
    for (QLXAppType app : kAllAppTypes) {
        const auto &list = m_device->dataOf(app)->appSdData;
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0)->name, qlxapp::deviceName(app));
    }
    // Same idea as the cast in `appSdData`: every app must get its own record type, not just the
    // base with the right name.
    QVERIFY(dynamic_cast<QLXSlmRealSdData *>(m_device->slmData->appSdData.at(0).get()));
    QVERIFY(dynamic_cast<QLXStatisticRealSdData *>(m_device->statisticsData->appSdData.at(0).get()));
    QVERIFY(dynamic_cast<QLXOctRealSdData *>(m_device->oct3Data->appSdData.at(0).get()));
    QVERIFY(dynamic_cast<QLXFFTRealSdData *>(m_device->fftData->appSdData.at(0).get()));
}

void TstHttpOperations::lateRecordListIsDropped()
{
    // The first SLM list is answered late: the meter has gained R3 and R4
    // since, and a newer list brought them.
    bool first = true;
    // Only the first SLM query gets the short list and the 200 ms delay. `first` becomes false
    // with that request, and since it is cleared by SLM requests alone, a query for another app
    // does not use it up.
    m_server->setHandler([&first](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        const bool slm = r.queryItems().value(0).second == QLatin1String("SLM");
        TestHttpResponse answer = TestHttpResponse::json(
            listBody(slm && first ? QStringList{"R1", "R2"} : QStringList{"R1", "R2", "R3", "R4"}));
        if (slm && first)
            answer.delayMs = 200;
        first = first && !slm;
        return answer;
    });
    // The task starts running at once and is kept without being awaited, so this query stays open
    // while newer ones are made.
    auto older = http().queryAppSDData(m_device.get(), QLXAppType::slm);
    QVERIFY(m_server->waitForRequests(1));
    // Another app's list is no newer query of this one's.
    QCoro::waitFor(http().queryAppSDData(m_device.get(), QLXAppType::fft));
    // The second SLM query is answered without delay and brings R1 to R4 while the first is still
    // waiting.
    QCoro::waitFor(http().queryAppSDData(m_device.get(), QLXAppType::slm));
    const QStringList now{"R1", "R2", "R3", "R4"};
    QCOMPARE(listNames(*m_device->slmData), now);
    // Lets the late reply arrive. It holds R1 and R2, and applying it would make R3 and R4 vanish
    // again.
    QCoro::waitFor(std::move(older));
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(listNames(*m_device->slmData), now);
    QCOMPARE(listNames(*m_device->fftData), now);

    // Without a newer query of its app, a slow list is applied when it comes.
    first = true;
    // With `first` set again, this query gets the short, slow answer. The query made after it is
    // for another app, so this one is still the newest of its own app.
    auto slow = http().queryAppSDData(m_device.get(), QLXAppType::slm);
    // The server counts from the start of the test: three requests from the first half and this
    // one.
    QVERIFY(m_server->waitForRequests(4));
    QCoro::waitFor(http().queryAppSDData(m_device.get(), QLXAppType::oct1));
    QCoro::waitFor(std::move(slow));
    // The list shrinks from four names to two, which proves that the slow reply was really applied
    // and not dropped for being late.
    QCOMPARE(listNames(*m_device->slmData), (QStringList{"R1", "R2"}));
}

void TstHttpOperations::lateMeterValuesAreDropped_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QByteArray>("older");
    QTest::addColumn<QByteArray>("newer");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QString>("value"); // what the newer reply set
    QTest::addColumn<bool>("olderResult");
    // The older reply says SLM and status 0, the newer FFT and status 1, and the reader joins name
    // and number to "FFT1". The older query reports false because its reply was not used.
    QTest::newRow("status") << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.queryDeviceStatus(&d); })
                            << QByteArray(R"({"result":0,"status":0,"app":"SLM"})")
                            << QByteArray(R"({"result":0,"status":1,"app":"FFT"})")
                            << Read([](const QLXDevice &d) {
                                   return qlxapp::deviceName(d.appType.value()) +
                                          QString::number(int(d.deviceStatus.value()));
                               })
                            << QStringLiteral("FFT1") << false;
    // The two sensitivities differ as well as the serial numbers, so a late reply that got through
    // for just one of the fields would still change the text "NEW3.2".
    QTest::newRow("system information")
        << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.querySysInfo(&d); })
        << QByteArray(R"({"result":0,"sn":"OLD","sensitivity":"3.1"})")
        << QByteArray(R"({"result":0,"sn":"NEW","sensitivity":"3.2"})")
        << Read([](const QLXDevice &d) { return d.sn + QString::number(d.sensitivity.value()); })
        << QStringLiteral("NEW3.2") << false;
    // The test mode dialog that asked first opens with the newer values.
    QTest::newRow("test modes") << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.queryTestMode(&d); })
                                << QByteArray(R"({"result":0,"SLM":)" + testModeEntry(R"("1")", "60") + "}")
                                << QByteArray(R"({"result":0,"SLM":)" + testModeEntry(R"("2")", "70") + "}")
                                << Read([](const QLXDevice &d) {
                                       return QString::number(int(d.slmData->testMode.value())) +
                                              QString::number(d.slmData->testModeCfg.lafLimit);
                                   })
                                << QStringLiteral("270") << true;
}

void TstHttpOperations::lateMeterValuesAreDropped()
{
    QFETCH(Op, op);
    QFETCH(QByteArray, older);
    QFETCH(QByteArray, newer);
    QFETCH(Read, read);
    int asked = 0;
    m_server->setHandler([&](const TestHttpRequest &) -> std::optional<TestHttpResponse> {
        // The counter is raised while the body is chosen, so the next line already sees the new
        // value: request 1 gets the older body after 200 ms, request 2 the newer one at once.
        TestHttpResponse answer = TestHttpResponse::json(++asked == 1 ? older : newer);
        answer.delayMs = asked == 1 ? 200 : 0;
        return answer;
    });
    auto first = op(http(), *m_device);
    QVERIFY(m_server->waitForRequests(1));
    // The newer query is finished first and has to have set its values, which the first reading
    // confirms.
    QVERIFY(QCoro::waitFor(op(http(), *m_device)));
    QTEST(read(*m_device), "value");
    // Now the older reply comes in. The value is read once more afterwards, as the earlier reading
    // alone could not show that the late reply was ignored.
    QTEST(QCoro::waitFor(std::move(first)), "olderResult");
    QTEST(read(*m_device), "value");
    QVERIFY(m_toasts.isEmpty());
}

void TstHttpOperations::replyFromTheMetersOldAddressIsDropped()
{
    // The meter's address was edited while its answers were on the way:
    // they come from whatever now has the old address.
    TestHttpResponse list = TestHttpResponse::json(listBody({"not this meter's"}));
    list.delayMs = 150;
    m_server->setRoute("GET", "Q7400/api/data/v1/historyAll", list);
    TestHttpResponse record = TestHttpResponse::json(R"({"result":0,"tsv":"AppName\tSLM"})");
    record.delayMs = 150;
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", record);
    // Built while the old address is still set. The path depends on the serial number, app and
    // record name, and it is where a wrongly accepted record would turn up.
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("r"));
    auto listed = http().queryAppSDData(m_device.get(), QLXAppType::slm);
    auto downloaded =
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("r"), makeErrorText());
    // Both requests must have reached the old address before it changes. Otherwise they might go
    // to the new one, and the test would say nothing about late replies.
    QVERIFY(m_server->waitForRequests(2));
    // From here on the device stands for a meter at another address, though it is still the same
    // object, so a check for a deleted device would not catch this case.
    m_device->ip.set(QStringLiteral("127.0.0.2"));
    QCoro::waitFor(std::move(listed));
    // The download fails even though its reply is complete and valid, and the list is dropped in
    // the same way.
    QVERIFY(!QCoro::waitFor(std::move(downloaded)));
    QVERIFY(m_device->slmData->appSdData.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

// --- Record download ---

void TstHttpOperations::download_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QByteArray>("file"); // empty: no file
    // Checks that characters outside ASCII reach the file as UTF-8 and that the JSON escapes for
    // tab and line end are decoded to real ones.
    QTest::newRow("record written as UTF-8")
        << TestHttpResponse::json(QStringLiteral(R"({"result":0,"tsv":"AppName\tSLM\n声级"})").toUtf8())
        << true << QString() << QStringLiteral("AppName\tSLM\n声级").toUtf8();
    // A reply that says 0 but carries no record is a failure. Taken as a success, it would leave
    // an empty file, or none, where the caller expects a record.
    QTest::newRow("no tsv is a failure")
        << reply(200, R"({"result":0})") << false << QStringLiteral("文件加载失败") << QByteArray();
    QTest::newRow("tsv not a text") << reply(200, R"({"result":0,"tsv":5})") << false
                                    << R"(key "tsv" is not a text)" << QByteArray();
    // The reason is looked at before the record is missed, so the user gets the hint to switch
    // screens and not the general text that loading failed.
    QTest::newRow("MENU app") << reply(200, R"({"result":1,"msg":"MENU app"})") << false
                              << QStringLiteral("失败，请切换到测量界面") << QByteArray();
    // A status of 500 gives the general download failure. The "msg" of its body is not shown.
    QTest::newRow("status 500") << reply(500, R"({"msg":"x"})") << false << QStringLiteral("下载失败")
                                << QByteArray();
    QTest::newRow("refusal without a reason")
        << reply(200, R"({"result":1,"msg":""})") << false << QStringLiteral("下载失败") << QByteArray();
    // A raw record without the JSON around it is refused, even though its text looks like the
    // content of a record file.
    QTest::newRow("not JSON") << reply(200, "AppName\tSLM") << false << QStringLiteral("无法读取设备的回复")
                              << QByteArray();
    // All its declared bytes came: nothing was cut off on the way.
    QTest::newRow("whole reply, unfinished object")
        << TestHttpResponse::rawBytes(
               "HTTP/1.1 200 OK\r\nContent-Length: 21\r\n\r\n{\"result\":0,\"tsv\":\"ab")
        << false << QStringLiteral("无法读取设备的回复") << QByteArray();
    QTest::newRow("tsv inside data") << inData(200, R"({"result":0,"tsv":"AppName\tSLM"})") << true
                                     << QString() << QByteArray("AppName\tSLM");
    // The top-level record is the one taken, whichever comes first.
    QTest::newRow("tsv at the top and inside data")
        << reply(200, R"({"result":0,"tsv":"AppName\tSLM","data":{"tsv":"AppName\tFFT"}})") << true
        << QString() << QByteArray("AppName\tSLM");
    QTest::newRow("tsv inside data, then at the top")
        << reply(200, R"({"result":0,"data":{"tsv":"AppName\tFFT"},"tsv":"AppName\tSLM"})") << true
        << QString() << QByteArray("AppName\tSLM");
    QTest::newRow("MENU app inside data") << reply(200, R"({"result":1,"data":{"msg":"MENU app"}})") << false
                                          << QStringLiteral("失败，请切换到测量界面") << QByteArray();
}

void TstHttpOperations::download()
{
    QFETCH(TestHttpResponse, response);
    QFETCH(QByteArray, file);
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", response);
    // The path is made by the device from app and record name. The app's folder is "1OCT", without
    // the slash of "1/1 OCT", which would otherwise split it into two folders.
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::oct1, QStringLiteral("rec 1"));
    QCOMPARE(path, QDir(m_env->dataDir()).filePath("cache/SN001/1OCT/rec 1.tsv"));
    const QLXErrorText errorText = makeErrorText();
    QTEST(QCoro::waitFor(http().downLoadSDFile(m_device.get(), QLXAppType::oct1, path,
                                               QStringLiteral("rec 1"), errorText)),
          "result");
    // The request carries the record name as the meter knows it, separately from the file path, so
    // changes made to the name for the disk do not reach the meter.
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/data/v1/historyInfo?app=1/1%20OCT&file=rec%201"});
    QTEST(errorText->value(), "errorText");
    // An empty expectation means that no file may exist at all: a failed download must not leave
    // an empty one behind.
    QCOMPARE(QFileInfo::exists(path), !file.isEmpty());
    if (!file.isEmpty())
        QCOMPARE(readTestFile(path), file);
    // Download failures go to the error text alone, so the caller decides how to show them.
    QVERIFY(m_toasts.isEmpty());
}

void TstHttpOperations::downloadOfHostileNameStaysInCache()
{
    // Mixes characters with a meaning in a query (& # % + = ?) with "/..", which climbs folders,
    // and a backslash, which separates folders on some systems.
    const QString name = QStringLiteral("a&b #c%d/../..\\x y+z=?");
    m_server->setHandler([](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        // Index 1 is the "file" parameter, after "app". Sending the name back as the record shows
        // which name arrived at the server.
        const QString file = r.queryItems().value(1).second;
        // The name holds a backslash, which JSON would read as the start of an escape, so it is
        // doubled here.
        return TestHttpResponse::json(R"({"result":0,"tsv":"record )" +
                                      QByteArray(file.toUtf8()).replace('\\', "\\\\") + R"("})");
    });
    // This is where the name is made fit for the disk. The download gets both the path from here
    // and the untouched name for the request.
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, name);
    // An older copy is replaced whole.
    QVERIFY(writeTestFile(path, "old and longer content"));
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(QCoro::waitFor(http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, name, errorText)));
    const TestHttpRequest &r = m_server->requests().first();
    // Decoding the query must give back the exact name. If "&" or "#" went out unencoded, the name
    // would be cut there or split into another parameter.
    QCOMPARE(r.queryItems(), (QList<QPair<QString, QString>>{{"app", "SLM"}, {"file", name}}));
    // Shows the encoding itself: "&" becomes %26, a space %20, "#" %23 and "%" %25, while slashes
    // and dots stay readable.
    QVERIFY(r.target.contains("file=a%26b%20%23c%25d/../.."));
    const QString cache = QDir(AppPaths::appDataDir()).filePath("cache");
    QVERIFY(isPathInside(cache, path));
    // Being inside the cache is not enough: the file must lie directly in the app's folder, so the
    // slashes of the name made no folders and ".." climbed nowhere.
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(cache).filePath("SN001/SLM"));
    QCOMPARE(readTestFile(path), QByteArray("record ") + name.toUtf8());
    // One file in the folder means the old copy was replaced and not kept beside the new one under
    // another name.
    QCOMPARE(QDir(QDir(cache).filePath("SN001/SLM")).entryList(QDir::Files).size(), 1);
}

void TstHttpOperations::downloadOntoAFullDiskLeavesNoCutOffRecord()
{
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    // Has to come before the path is built, since the cache folder is looked up under this
    // directory.
    AppPaths::setAppDataDir(fs.path());
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("rec 1"));
    // The folder is made while there is still room. On a full disk, creating it could fail first,
    // and the test would then check something other than writing the record.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(fs.fill());
    m_server->setRoute(
        "GET", "Q7400/api/data/v1/historyInfo",
        reply(200, R"({"result":0,"tsv":"AppName\tSLM\nTestStartTime\t2024-01-01 10:00:00"})"));
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(!QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("rec 1"), errorText)));
    // The message names the file and the reason from the system, so the user can see that the disk
    // is full and not that the meter failed.
    QCOMPARE(errorText->value(), QStringLiteral("文件加载失败: 无法保存文件 rec 1.tsv: 磁盘空间不足"));
    // A record cut off by the full disk would look like a finished download the next time it is
    // opened, so no file may remain.
    QVERIFY(!QFileInfo::exists(path));
}

void TstHttpOperations::downloadRefusesPathOutsideCache()
{
    // The route would answer with a good record. If the path check were missing, the download
    // would succeed and the test would fail.
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", reply(200, R"({"result":0,"tsv":"x"})"));
    // The text of this path does begin with the cache folder and leaves it again through "..".
    // Comparing the beginnings of the two texts would let it pass, so the path has to be resolved
    // first.
    const QString outside = QDir(m_env->dataDir()).filePath("cache/../elsewhere/x.tsv");
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(!QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, outside, QStringLiteral("x"), errorText)));
    QCOMPARE(errorText->value(), QStringLiteral("文件加载失败"));
    // The path is judged before anything is sent, so a refused download costs the meter no work.
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!QFileInfo::exists(outside));
}

void TstHttpOperations::largeRecordStreamsIntoItsFile()
{
    // 12 MiB arrives in many pieces, so escapes such as \t and \" get split between two of them
    // now and then. The record must come out the same as from one piece.
    const QByteArray body = recordReply(12 * 1024 * 1024);
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", TestHttpResponse::json(body));
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("day"), errorText)));
    // An independent result to compare with: the whole reply is parsed in memory in one go and its
    // "tsv" has to equal the file byte for byte.
    const ojson whole = ojson::parse(body.cbegin(), body.cend());
    QCOMPARE(readTestFile(path), QByteArray::fromStdString(whole["tsv"].get<std::string>()));
    // Just the record itself may be left, so a temporary file used while receiving has to be gone
    // or renamed.
    QCOMPARE(filesIn(QFileInfo(path).absolutePath()), QStringList{"day.tsv"});
}

void TstHttpOperations::downloadThatFailsLeavesTheFileAsItWas_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    // A small limit is set for one row, so passing the bound does not need a huge reply. The
    // others run with the limit the program uses.
    QTest::addColumn<qint64>("limit"); // 0: the real one
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("existing"); // an older copy of the record is in the cache
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray record = recordReply(600 * 1024);
    const QString tooLarge = QStringLiteral("下载失败: 记录超过下载大小上限");
    const QString cut = QStringLiteral("下载失败: 连接中断");
    // There is no Content-Length, so the client cannot know the size beforehand. Without its last
    // two characters the text never closes, and the roughly 600 KiB sent pass the bound of 256 KiB
    // on the way.
    QTest::newRow("endless reply stops at the bound")
        << TestHttpResponse::rawBytes(head + "\r\n" + record.left(record.size() - 2)) << qint64(256 * 1024)
        << tooLarge << false;
    // The declared 5,000,000,000 bytes are over the limit the program uses. Only 4096 bytes come
    // and the connection stays open, so the download has to be refused from the header and not
    // from a byte count.
    QTest::newRow("declared size past the bound stops at once")
        << TestHttpResponse::rawBytes(head + "Content-Length: 5000000000\r\n\r\n" + record.left(4096), true)
        << qint64(0) << tooLarge << true;
    QTest::newRow("cut off before its declared end") << halfARecord(false) << qint64(0) << cut << false;
    // Without a declared length, a closed connection is also how a complete reply ends. Here the
    // JSON text is still open at that point, which is what tells a break from an end.
    QTest::newRow("connection closed inside the reply")
        << TestHttpResponse::rawBytes(head + "\r\n" + record.left(record.size() / 2)) << qint64(0) << cut
        << true;
}

void TstHttpOperations::downloadThatFailsLeavesTheFileAsItWas()
{
    QFETCH(TestHttpResponse, response);
    QFETCH(qint64, limit);
    QFETCH(bool, existing);
    // Set after `init()` saved the timing, so the small bound lasts for this row alone.
    if (limit > 0)
        QLXHttpDevice::timing().maxRecordReplyBytes = limit;
    QLXHttpDevice::timing().transferTimeoutMs = 400;
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", response);
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    // With an older copy in place, the test can tell a download that leaves the file alone from
    // one that removes or shortens it before it is sure of the new record.
    if (existing)
        QVERIFY(writeTestFile(path, "older copy"));
    const QLXErrorText errorText = makeErrorText();
    // Measures how long the failure took. For the two rows about the bound it has to stay under
    // the 400 ms set above, so a time-out cannot be mistaken for the bound.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("day"), errorText)));
    QTEST(errorText->value(), "errorText");
    // A bound is enforced as the bytes come, not by waiting for the time-out.
    if (errorText->value().contains(QStringLiteral("上限")))
        QVERIFY(clock.elapsed() < 400);
    QCOMPARE(QFileInfo::exists(path), existing);
    if (existing)
        QCOMPARE(readTestFile(path), QByteArray("older copy"));
    // Looks at the whole folder and not just at the record: a half-written file under another name
    // would also count as left behind.
    QCOMPARE(filesIn(QFileInfo(path).absolutePath()), existing ? QStringList{"day.tsv"} : QStringList());
}

void TstHttpOperations::downloadWaitsForASlowMeter()
{
    // Queries and commands give up after this; a record download does not.
    QLXHttpDevice::timing().transferTimeoutMs = 100;
    TestHttpResponse slow = TestHttpResponse::json(R"({"result":0,"tsv":"AppName\tSLM"})");
    // Fifteen times the time-out set above, so a download that obeyed that time-out would have
    // failed long before.
    slow.delayMs = 1500;
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", slow);
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("day"), errorText)));
    QCOMPARE(errorText->value(), QString());
    QCOMPARE(readTestFile(path), QByteArray("AppName\tSLM"));
    // The client must wait for the one request and not send another while the meter is still
    // preparing the record.
    QCOMPARE(m_server->requests().size(), 1);
}

void TstHttpOperations::stalledDownloadWaitsUntilStopped_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<qint64>("received"); // the body's bytes that came
    // Here not even the header comes. The connection is made, so the progress says connected with
    // 0 bytes.
    QTest::newRow("before the first byte") << TestHttpResponse::silent() << qint64(0);
    // Half of the same record that `halfARecord` sends. Only bytes of the body count, not those of
    // the header.
    QTest::newRow("inside the record") << halfARecord(true) << qint64(recordReply(600 * 1024).size() / 2);
}

void TstHttpOperations::stalledDownloadWaitsUntilStopped()
{
    QFETCH(TestHttpResponse, response);
    QLXHttpDevice::timing().transferTimeoutMs = 100;
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", response);
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    // An older copy that has to survive being stopped in the middle of the new one.
    QVERIFY(writeTestFile(path, "older copy"));
    const QLXErrorText errorText = makeErrorText();
    // The token is shared between the test, which stops it, and the download, which watches it.
    // The progress object below is shared in the same way and can be read while the download runs.
    const auto stop = std::make_shared<QLXStopToken>();
    const QLXReceived received = std::make_shared<QLXTransferProgress>();
    // The result is kept in an optional that stays empty until the task ends. That lets the test
    // ask whether the download is still running without waiting for it.
    const auto done = startTask(http().downLoadSDFile(m_device.get(), QLXAppType::slm, path,
                                                      QStringLiteral("day"), errorText, stop, received));
    QVERIFY(m_server->waitForRequests(1));
    // Many times the time-out of the other requests: still waiting.
    QTest::qWait(1000);
    // After a second, ten times the time-out, the download must neither have given up nor, by the
    // next check, have closed its connection.
    QVERIFY(!done->has_value());
    QCOMPARE(m_server->openConnections(), 1);
    // Whoever waits can tell what came from a meter that stalled.
    QTEST(received->received.value(), "received");
    // Together with the byte count this tells a meter that took the connection and then fell
    // silent from one that was not reached.
    QVERIFY(received->connected.value());
    stop->stop();
    // The download ends a moment after the stop, once the event loop has run, so the check is
    // repeated for a while and not made just once.
    QTRY_VERIFY(done->has_value());
    QVERIFY(!**done);
    QCOMPARE(errorText->value(), QString()); // the user stopped it: nothing to tell
    // Stopping has to close the connection as well. Left open, it would keep the meter busy with a
    // record nobody waits for.
    QTRY_COMPARE(m_server->openConnections(), 0);
    QCOMPARE(readTestFile(path), QByteArray("older copy"));
    QCOMPARE(filesIn(QFileInfo(path).absolutePath()), QStringList{"day.tsv"});
    QCOMPARE(m_server->requests().size(), 1);
}

void TstHttpOperations::connectThatIsNeverAnsweredEnds_data()
{
    QTest::addColumn<bool>("download"); // a download has no time-out of its own
    QTest::newRow("record download") << true;
    QTest::newRow("query") << false;
}

void TstHttpOperations::connectThatIsNeverAnsweredEnds()
{
    QFETCH(bool, download);
    // A port where a connection attempt gets neither an answer nor a refusal. A closed port would
    // be refused at once and would not test the waiting.
    const StuckPort stuck;
    if (!stuck.isOpen())
        QSKIP("needs a listen queue that fills the way Linux's does");
    QLXHttpDevice::timing().port = stuck.port();
    // The transfer time-out is set far beyond the 5 seconds this test allows, so the 300 ms
    // connect time-out is the one that can end the request, for the query as well as the download.
    QLXHttpDevice::timing().transferTimeoutMs = 60000;
    QLXHttpDevice::timing().connectTimeoutMs = 300;
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    const QLXErrorText errorText = makeErrorText();
    // Both calls give the same kind of task, so one test body covers the download and an ordinary
    // query and expects the same text from both.
    const auto done = startTask(download ? http().downLoadSDFile(m_device.get(), QLXAppType::slm, path,
                                                                 QStringLiteral("day"), errorText)
                                         : http().querySDData(m_device.get(), 0, errorText));
    QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 5000);
    QVERIFY(!**done);
    QCOMPARE(errorText->value(), QStringLiteral("连接超时"));
    QVERIFY(!QFileInfo::exists(path));
}

void TstHttpOperations::droppedDownloadGoesOutOnce_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    // In this row the request was received and no byte came back. The other row breaks off after
    // half of the record, and both have to end with the same message.
    QTest::newRow("dropped before the reply") << TestHttpResponse::dropped();
    QTest::newRow("dropped inside the record") << halfARecord(false);
}

void TstHttpOperations::droppedDownloadGoesOutOnce()
{
    QFETCH(TestHttpResponse, response);
    // The meter keeps a query's connection open, then drops the download's:
    // a client that sent it again would make the meter send the record twice.
    m_server->setKeepAlive(true);
    m_server->setRoute("GET", "Q7400/api/device/v1/status",
                       reply(200, R"({"result":0,"status":0,"app":"SLM"})"));
    m_server->setRoute("GET", "Q7400/api/data/v1/historyInfo", response);
    // Opens the connection that stays alive. The download can then reuse it, and a dropped
    // connection that was used before is the case in which an HTTP client may send a request again
    // by itself.
    QVERIFY(QCoro::waitFor(http().queryDeviceStatus(m_device.get())));
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(!QCoro::waitFor(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("day"), errorText)));
    QCOMPARE(errorText->value(), QStringLiteral("下载失败: 连接中断"));
    // A second request would come a little after the failure, so the count is made after a pause.
    QTest::qWait(300);
    // Counts the record requests alone, since the status query is in the same list.
    int downloads = 0;
    for (const TestHttpRequest &r : m_server->requests())
        downloads += r.path == "Q7400/api/data/v1/historyInfo";
    QCOMPARE(downloads, 1);
    QVERIFY(!QFileInfo::exists(path));
}

void TstHttpOperations::removedMeterClosesItsConnectionsAtOnce()
{
    // Far longer than the test waits: only the removal can end them.
    QLXHttpDevice::timing().transferTimeoutMs = 60000;
    // Answers nothing on any path, so each of the three requests below stays open.
    m_server->setHandler([](const TestHttpRequest &) { return TestHttpResponse::silent(); });
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    // The three kinds are covered together: a download, which waits without a time-out, a query,
    // and a command.
    const auto download = startTask(
        http().downLoadSDFile(m_device.get(), QLXAppType::slm, path, QStringLiteral("day"), makeErrorText()));
    const auto modes = startTask(http().queryTestMode(m_device.get()));
    const auto command =
        startTask(http().setState(m_device.get(), QLXDeviceStatus::running, makeErrorText()));
    QVERIFY(m_server->waitForRequests(3));
    // Three connections show that the requests really run side by side. If one were waiting for
    // another, deleting the device would not be tested with all of them open.
    QCOMPARE(m_server->openConnections(), 3);
    // Deletes the device while its requests are in progress. They hold its address, so they must
    // notice this and not touch it afterwards.
    m_device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 3000);
    // Closing the connections is not enough: the tasks must also come to an end with false, or
    // whoever waits for them would wait forever.
    QTRY_VERIFY(download->has_value() && modes->has_value() && command->has_value());
    QVERIFY(!**download && !**modes && !**command);
    QVERIFY(!QFileInfo::exists(path));
}

// --- Commands (POST) ---

void TstHttpOperations::postRequestsAreExact_data()
{
    // Target and body are compared as bytes, so the order of keys, the spaces and the way numbers
    // are written are part of what these rows fix.
    QTest::addColumn<Op>("op");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    // Names are sent as plain UTF-8 and the app with its slash unescaped. In the body the app is
    // "1/3 OCT", with no percent-encoding.
    QTest::newRow("deleteHistory")
        << Op([](QLXHttpDevice &h, QLXDevice &d) {
               return h.deleteHistory(&d, QStringLiteral("1/3 OCT"), {3, 4},
                                      {QStringLiteral("a b"), QStringLiteral("声")});
           })
        << QByteArray("/Q7400/api/data/v1/deletehistoryitem?")
        << QStringLiteral(R"({"ids":[3,4],"names":["a b","声"],"app":"1/3 OCT"})").toUtf8();
    // The new state travels in the query and the body is empty. Running is sent as 1 and, in the
    // next row, idle as 0.
    QTest::newRow("setState running") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.setState(&d, QLXDeviceStatus::running, makeErrorText());
    }) << QByteArray("/Q7400/api/data/v1/state?state=1")
                                      << QByteArray();
    QTest::newRow("setState idle") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.setState(&d, QLXDeviceStatus::idle, makeErrorText());
    }) << QByteArray("/Q7400/api/data/v1/state?state=0")
                                   << QByteArray();
    QTest::newRow("switchApp") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.switchApp(&d, QLXAppType::oct1);
    }) << QByteArray("/Q7400/api/app/v1/changeApp?app=1/1%20OCT")
                               << QByteArray();
    // Each field gets a value of its own. The limit is set to 80 and has to go out as 80.0,
    // because it is a real number in the settings.
    QTest::newRow("updateTestModeCfg")
        << Op([](QLXHttpDevice &h, QLXDevice &d) {
               TestModeCfg cfg;
               cfg.testTime = QStringLiteral("00:10:00");
               cfg.intervalTime = QStringLiteral("00:01:00");
               cfg.testRepeatForeverMode = false;
               cfg.testRepeatCount = 3;
               cfg.lafLimit = 80;
               cfg.startTime = QStringLiteral("2024-01-01 10:00:00");
               return h.updateTestModeCfg(&d, QLXAppType::fft, cfg);
           })
        << QByteArray("/Q7400/api/app/v1/settestcfg?")
        << QByteArray(R"({"app":"FFT","TestTime":"00:10:00","IntervalTime":"00:01:00",)"
                      R"("TestRepeatForeverMode":false,"TestRepeatCount":3,)"
                      R"("LAFLimit":80.0,"StartTime":"2024-01-01 10:00:00"})");
    QTest::newRow("changeTestMode") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.changeTestMode(&d, QLXTestMode::trigger);
    }) << QByteArray("/Q7400/api/app/v1/changetestmode?testmode=3")
                                    << QByteArray();
    QTest::newRow("deleteCalibrationRecords") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.deleteCalibrationRecords(&d, {7, 9});
    }) << QByteArray("/Q7400/api/app/v1/deletecalibrationitem?")
                                              << QByteArray(R"({"ids":[7,9]})");
}

void TstHttpOperations::postRequestsAreExact()
{
    QFETCH(Op, op);
    QFETCH(QByteArray, target);
    // Answers every path alike. A wrong target then shows up as a difference in the comparison
    // below, with both texts, and not as a failed command.
    m_server->setHandler([](const TestHttpRequest &) { return reply(200, R"({"result":0})"); });
    QVERIFY(QCoro::waitFor(op(http(), *m_device)));
    QCOMPARE(m_server->requests().size(), 1);
    const TestHttpRequest &r = m_server->requests().first();
    // Compares the full request line, so method and protocol version are checked along with the
    // target.
    QCOMPARE(r.requestLine(), "POST " + target + " HTTP/1.1");
    QTEST(r.body, "body");
    // Holds for commands with an empty body too, where the header must be present and say 0.
    QCOMPARE(r.header("Content-Length"), QByteArray::number(r.body.size()));
}

void TstHttpOperations::postFailures_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    // Six commands with six kinds of reply give 36 rows, each named after both, such as "setState:
    // status 500".
    for (const auto &[name, op] : commands()) {
        // The app switch reads no body: any 200 is a success.
        const bool bodyRead = QByteArray(name) != "switchApp";
        const auto row = [&](const char *kind, TestHttpResponse r, bool result) {
            QTest::addRow("%s: %s", name, kind) << op << r << result;
        };
        row("result 0", reply(200, R"({"result":0})"), true);
        // `!bodyRead` is true for the app switch alone, so the replies with a bad body are a
        // success there and a failure for the other five commands.
        row("result 1", reply(200, R"({"result":1,"msg":"testing"})"), !bodyRead);
        // The text "0" does not count as the number 0, so a reply of the wrong type is not taken
        // for a success.
        row("result as text", reply(200, R"({"result":"0"})"), !bodyRead);
        row("not JSON", reply(200, "ok"), !bodyRead);
        // The body says 0 and the command still fails, so the HTTP status is looked at before the
        // body.
        row("status 500", reply(500, R"({"result":0})"), false);
        row("status 404", reply(404, ""), false);
    }
}

void TstHttpOperations::postFailures()
{
    QFETCH(Op, op);
    QFETCH(TestHttpResponse, response);
    // The reply is copied into the handler, which stays with the server after this function's own
    // variables are gone.
    m_server->setHandler([response](const TestHttpRequest &) { return response; });
    QTEST(QCoro::waitFor(op(http(), *m_device)), "result");
    QCOMPARE(m_server->requests().size(), 1);
    // A failed command shows nothing by itself. Its caller gets the false result and decides what
    // the user sees.
    QVERIFY(m_toasts.isEmpty());
}

void TstHttpOperations::commandReachesAMeterThatDropsTheConnectionOnce_data()
{
    QTest::addColumn<Op>("op");
    // The same six commands as in the failure table, so a command added to `commands()` is tested
    // here as well.
    for (const auto &[name, op] : commands())
        QTest::newRow(name) << op;
}

void TstHttpOperations::commandReachesAMeterThatDropsTheConnectionOnce()
{
    QFETCH(Op, op);
    // The meter keeps its connections open and drops the first command's
    // without answering: a client that resends would start, delete or switch twice.
    m_server->setKeepAlive(true);
    bool dropped = false;
    m_server->setHandler([&dropped](const TestHttpRequest &r) -> std::optional<TestHttpResponse> {
        // Queries are answered from the start and the first POST is dropped. The reply further
        // down carries "result", "status" and "app", so it suits both the status query and the
        // commands.
        if (r.method == "POST" && !dropped) {
            dropped = true;
            return TestHttpResponse::dropped();
        }
        return reply(200, R"({"result":0,"status":0,"app":"SLM"})");
    });
    const auto posts = [this] {
        int n = 0;
        for (const TestHttpRequest &r : m_server->requests())
            n += r.method == "POST";
        return n;
    };
    // Leaves an open connection behind for the command to use, which is the case where sending
    // again by itself would be a risk.
    QVERIFY(QCoro::waitFor(http().queryDeviceStatus(m_device.get())));
    QVERIFY(!QCoro::waitFor(op(http(), *m_device)));
    // Gives a second copy of the command time to arrive before the requests are counted.
    QTest::qWait(200);
    QCOMPARE(posts(), 1);
    // The next one goes out once and is answered.
    QVERIFY(QCoro::waitFor(op(http(), *m_device)));
    QTest::qWait(50);
    // One POST from the failed attempt and one from the repeated call. A third would mean that
    // something was sent again unasked.
    QCOMPARE(posts(), 2);
    QVERIFY(m_toasts.isEmpty());
}

void TstHttpOperations::commandWithoutAnAnswerMayHaveActed_data()
{
    QTest::addColumn<NotedOp>("op");
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("reachable");
    // True means the request went out and no answer came, so the meter may have carried out the
    // command. The caller must not treat that as a plain failure after which nothing changed.
    QTest::addColumn<bool>("noAnswer");
    // The six commands again, each now passing on the flag. It is created in the test body for
    // every row, so the lambdas take it as an argument.
    const QList<QPair<const char *, NotedOp>> ops = {
        {"deleteHistory",
         [](QLXHttpDevice &h, QLXDevice &d, QLXNoAnswer n) {
             return h.deleteHistory(&d, QStringLiteral("SLM"), {1}, {"a"}, n);
         }},
        {"setState",
         [](QLXHttpDevice &h, QLXDevice &d, QLXNoAnswer n) {
             return h.setState(&d, QLXDeviceStatus::running, makeErrorText(), n);
         }},
        {"updateTestModeCfg",
         [](QLXHttpDevice &h, QLXDevice &d, QLXNoAnswer n) {
             return h.updateTestModeCfg(&d, QLXAppType::slm, TestModeCfg(), n);
         }},
        {"changeTestMode", [](QLXHttpDevice &h, QLXDevice &d,
                              QLXNoAnswer n) { return h.changeTestMode(&d, QLXTestMode::auto_, n); }},
        {"switchApp",
         [](QLXHttpDevice &h, QLXDevice &d, QLXNoAnswer n) { return h.switchApp(&d, QLXAppType::fft, n); }},
        {"deleteCalibrationRecords", [](QLXHttpDevice &h, QLXDevice &d,
                                        QLXNoAnswer n) { return h.deleteCalibrationRecords(&d, {1}, n); }},
    };
    for (const auto &[name, op] : ops) {
        const auto row = [&](const char *kind, TestHttpResponse r, bool reachable, bool noAnswer) {
            QTest::addRow("%s: %s", name, kind) << op << r << reachable << noAnswer;
        };
        // The app switch reads no body: a status 200 is its success.
        if (QByteArray(name) != "switchApp")
            row("refused", reply(200, R"({"result":1,"msg":"testing"})"), true, false);
        // An error status is an answer: the meter spoke, so nothing is uncertain and the flag is
        // false.
        row("status 500", reply(500, R"({"result":0})"), true, false);
        // The server is closed before the command, so the connection is refused and the request
        // never leaves. The meter cannot have acted, and the reply given here goes unused.
        row("never reached", reply(200, R"({"result":0})"), false, false);
        // The request arrived and the time-out ended the wait. The meter may have started, deleted
        // or switched in the meantime, so the flag is true, as it is for a dropped connection.
        row("answered too late", TestHttpResponse::silent(), true, true);
        row("dropped after the request", TestHttpResponse::dropped(), true, true);
    }
}

void TstHttpOperations::commandWithoutAnAnswerMayHaveActed()
{
    QFETCH(NotedOp, op);
    QFETCH(TestHttpResponse, response);
    QFETCH(bool, reachable);
    // Keeps the rows with a silent meter short, since each of them waits for the full time-out.
    QLXHttpDevice::timing().transferTimeoutMs = 150;
    m_server->setHandler([response](const TestHttpRequest &) { return response; });
    if (!reachable)
        m_server->close();
    const QLXNoAnswer noAnswer = makeNoAnswer();
    // All rows fail with the same false result, so the flag is what tells a refusal from a command
    // that may have worked.
    QVERIFY(!QCoro::waitFor(op(http(), *m_device, noAnswer)));
    QTEST(*noAnswer, "noAnswer");
}

void TstHttpOperations::setStateErrorText_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<QString>("errorText");
    // "not test page" is another reason the client knows, and it leads to the same advice to
    // switch to the measuring screen as "MENU app".
    QTest::newRow("not test page") << reply(200, R"({"result":1,"msg":"not test page"})")
                                   << QStringLiteral("失败，请切换到测量界面");
    // A reason without a translation is passed on unchanged. The result here is 2, so any reason
    // sent with a result other than 0 is read, not just with 1.
    QTest::newRow("other msg as it is") << reply(200, R"({"result":2,"msg":"battery low"})") << "battery low";
    QTest::newRow("result 1 without msg") << reply(200, R"({"result":1})") << R"(missing key "msg")";
    QTest::newRow("not JSON") << reply(200, "ok") << QStringLiteral("无法读取设备的回复");
    // The reason "testing" would be known, but with status 500 it is not read, and the text stays
    // empty for the caller to fill.
    QTest::newRow("status 500 leaves it empty") << reply(500, R"({"msg":"testing"})") << QString();
    QTest::newRow("no answer") << TestHttpResponse::silent() << QStringLiteral("连接超时");
    // The run control then names its own failure.
    QTest::newRow("connection dropped, no time-out") << TestHttpResponse::dropped() << QString();
    QTest::newRow("msg inside data") << reply(200, R"({"result":1,"data":{"msg":"battery low"}})")
                                     << "battery low";
}

void TstHttpOperations::setStateErrorText()
{
    QFETCH(TestHttpResponse, response);
    QLXHttpDevice::timing().transferTimeoutMs = 150;
    m_server->setRoute("POST", "Q7400/api/data/v1/state", response);
    const QLXErrorText errorText = makeErrorText();
    QVERIFY(!QCoro::waitFor(http().setState(m_device.get(), QLXDeviceStatus::resume, errorText)));
    // Checks that resuming is sent as state 3 in each of the failing cases too.
    QCOMPARE(m_server->requests().first().target, QByteArray("/Q7400/api/data/v1/state?state=3"));
    QTEST(errorText->value(), "errorText");
    QVERIFY(m_toasts.isEmpty());
}

// --- Test modes ---

void TstHttpOperations::testModeApplied_data()
{
    QTest::addColumn<QByteArray>("body");
    // SLM gets a mode and a limit with a fraction. The 1/3 octave entry has no mode, a limit
    // without a fraction and a count of 4, so values that ended up with the wrong app would be
    // seen.
    const QByteArray body = R"({"result":0,"SLM":)" + testModeEntry(R"("1")", "65.5") + R"(,"1/3 OCT":)" +
                            testModeEntry(nullptr, "80", "4") + "}";
    QTest::newRow("apps beside result") << body;
    QTest::newRow("apps inside data") << TestHttpResponse::fieldsInData(body);
}

void TstHttpOperations::testModeApplied()
{
    QFETCH(QByteArray, body);
    m_server->setRoute("GET", "Q7400/api/app/v1/gettestmode", TestHttpResponse::json(body));
    // Set to something other than the manual mode a new device has. Otherwise a reply that wrongly
    // reset the mode could not be told from one that left it alone.
    m_device->oct3Data->testMode.set(QLXTestMode::timing);
    QVERIFY(QCoro::waitFor(http().queryTestMode(m_device.get())));
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/app/v1/gettestmode"});

    // The mode is sent as a digit in a text: "1" stands for automatic, and "2" in the failure
    // table for timing.
    QCOMPARE(m_device->slmData->testMode.value(), QLXTestMode::auto_);
    const TestModeCfg &slm = m_device->slmData->testModeCfg;
    QCOMPARE(slm.intervalTime, QStringLiteral("00:01:00"));
    QCOMPARE(slm.startTime, QStringLiteral("2024-05-01 08:00:00"));
    QCOMPARE(slm.testTime, QStringLiteral("00:30:00"));
    QCOMPARE(slm.lafLimit, 65.5);
    QCOMPARE(slm.testRepeatCount, 2);
    QCOMPARE(slm.testRepeatForeverMode, true);
    // No "TestMode": the mode stays, the settings are taken; a whole LAFLimit is a real.
    QCOMPARE(m_device->oct3Data->testMode.value(), QLXTestMode::timing);
    // The mode and the settings are handled separately, so leaving out the mode does not stop the
    // settings of the same entry from being taken.
    QCOMPARE(m_device->oct3Data->testModeCfg.lafLimit, 80.0);
    QCOMPARE(m_device->oct3Data->testModeCfg.testRepeatCount, 4);
    // Apps without an entry are untouched.
    QCOMPARE(m_device->fftData->testMode.value(), QLXTestMode::manual);
    QCOMPARE(m_device->fftData->testModeCfg.intervalTime, QString());
}

void TstHttpOperations::testModeFailures_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("slmApplied");
    // Left open on purpose: each row adds an entry for another app and the closing brace. The SLM
    // part is good in all of them, and the later entry carries the error.
    const QByteArray slm = R"({"result":0,"SLM":)" + testModeEntry(R"("2")", "70");
    // The apps are applied one after the other. SLM is already stored when the entry of the octave
    // app fails on mode 7, so the result is false and SLM keeps its new values.
    QTest::newRow("TestMode out of range in a later app")
        << TestHttpResponse::json(slm + R"(,"1/1 OCT":)" + testModeEntry(R"("7")", "70") + "}") << false
        << true;
    // The mode has to be a text, so the number 1 fails although the text "1" would be valid.
    QTest::newRow("TestMode as a number")
        << TestHttpResponse::json(slm + R"(,"1/1 OCT":)" + testModeEntry("1", "70") + "}") << false << true;
    // A count written as 2.0 is not an integer and is refused, whereas a limit may be written with
    // or without a fraction.
    QTest::newRow("real repeat count")
        << TestHttpResponse::json(slm + R"(,"FFT":)" + testModeEntry(nullptr, "70", "2.0") + "}") << false
        << true;
    QTest::newRow("LAFLimit as text")
        << TestHttpResponse::json(slm + R"(,"FFT":)" + testModeEntry(nullptr, R"("70")") + "}") << false
        << true;
    // The first entry is the broken one, so nothing has been applied when the reply fails.
    QTest::newRow("entry not an object") << reply(200, R"({"result":0,"SLM":5})") << false << false;
    QTest::newRow("missing StartTime") << reply(200, R"({"result":0,"SLM":{"IntervalTime":"a","TestTime":"b",
"LAFLimit":1,"TestRepeatCount":1,"TestRepeatForeverMode":false}})")
                                       << false << false;
    // The meter answered but refused, which counts as a finished query: true, and the SLM entry
    // that came along is ignored.
    QTest::newRow("result 1 changes nothing")
        << TestHttpResponse::json(R"({"result":1,"SLM":)" + testModeEntry(R"("2")", "70") + "}") << true
        << false;
    QTest::newRow("status 500 changes nothing") << reply(500, "{}") << true << false;
    QTest::newRow("not JSON") << reply(200, "nope") << false << false;
}

void TstHttpOperations::testModeFailures()
{
    QFETCH(TestHttpResponse, response);
    QFETCH(bool, slmApplied);
    m_server->setRoute("GET", "Q7400/api/app/v1/gettestmode", response);
    QTEST(QCoro::waitFor(http().queryTestMode(m_device.get())), "result");
    // "2" in the reply is timing and the limit is 70. If SLM was not applied, both keep the values
    // of a new device, manual and 0.
    QCOMPARE(m_device->slmData->testMode.value(), slmApplied ? QLXTestMode::timing : QLXTestMode::manual);
    QCOMPARE(m_device->slmData->testModeCfg.lafLimit, slmApplied ? 70.0 : 0.0);
    // Includes the app whose entry was broken. Its interval was valid and still must not be
    // stored, so an entry is taken whole or not at all.
    for (QLXAppType app : {QLXAppType::oct1, QLXAppType::fft}) {
        QCOMPARE(m_device->dataOf(app)->testMode.value(), QLXTestMode::manual);
        QCOMPARE(m_device->dataOf(app)->testModeCfg.intervalTime, QString());
    }
    QVERIFY(m_toasts.isEmpty());
}

// --- Calibration records ---

void TstHttpOperations::calibration_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("ids"); // before: 90, 91
    // The second value is written as 49, without a fraction, and has to be accepted as a real
    // number like the 50.12 before it.
    QTest::newRow("array") << reply(200, R"({"result":0,"data":[
{"calibrationVal":50.12,"id":1,"dateTime":"2024-01-01 10:00:00"},{"calibrationVal":49,"id":2,"dateTime":"x"}]})")
                           << true << QList<int>{1, 2};
    // An empty text in place of the list means there are no records, so the old ones are removed
    // and the query succeeds. A missing "data", in the next row, is read the same way.
    QTest::newRow("data is text") << reply(200, R"({"result":0,"data":""})") << true << QList<int>{};
    QTest::newRow("no data") << reply(200, R"({"result":0})") << true << QList<int>{};
    // A refusal keeps the records that were there and still returns true, although the reply holds
    // an empty list that would otherwise have cleared them.
    QTest::newRow("result 1") << reply(200, R"({"result":1,"data":[]})") << true << QList<int>{90, 91};
    QTest::newRow("status 500") << reply(500, "{}") << true << QList<int>{90, 91};
    // A broken record rejects the list as a whole, and the records 90 and 91 stay.
    QTest::newRow("id as text")
        << reply(200, R"({"result":0,"data":[{"calibrationVal":1,"id":"1","dateTime":"x"}]})") << false
        << QList<int>{90, 91};
    QTest::newRow("missing dateTime")
        << reply(200, R"({"result":0,"data":[{"calibrationVal":1,"id":1}]})") << false << QList<int>{90, 91};
    QTest::newRow("data is an object")
        << reply(200, R"({"result":0,"data":{}})") << false << QList<int>{90, 91};
    // An explicit null is an error, while leaving the key out is not. The two are easily treated
    // alike when the reading is changed.
    QTest::newRow("data is null") << reply(200, R"({"result":0,"data":null})") << false << QList<int>{90, 91};
    QTest::newRow("not JSON") << reply(200, "") << false << QList<int>{90, 91};
}

void TstHttpOperations::calibration()
{
    QFETCH(TestHttpResponse, response);
    QFETCH(QList<int>, ids);
    std::vector<std::shared_ptr<CalibrationRecord>> before;
    for (int id : {90, 91}) {
        before.push_back(std::make_shared<CalibrationRecord>());
        before.back()->id = id;
        // The old records are marked as selected, so the check further down can show that the new
        // ones start unselected and did not take over the mark.
        before.back()->isSelected.set(true);
    }
    m_hub->calibrationRecords.assign(before);
    m_server->setRoute("GET", "Q7400/api/app/v1/getcalibrationlist", response);
    QTEST(QCoro::waitFor(http().queryCalibrationRecords(m_device.get())), "result");
    QCOMPARE(targets(), QList<QByteArray>{"GET /Q7400/api/app/v1/getcalibrationlist"});
    QList<int> got;
    for (const auto &r : m_hub->calibrationRecords)
        got << r->id;
    QCOMPARE(got, ids);
    // `value(0)` gives 0 for an empty list, so an expected empty list counts as replaced too. Only
    // lists that still begin with 90 are the old ones.
    const bool replaced = ids.value(0) != 90;
    // The hub notes which device the records belong to, and it may do so only when it took that
    // device's records. After a failure or a refusal it must not name the new device beside the
    // old records.
    QCOMPARE(m_hub->calibrationDevice.data(), replaced ? m_device.get() : nullptr);
    if (!ids.isEmpty() && ids.first() == 1) {
        const auto &first = *m_hub->calibrationRecords.at(0);
        QCOMPARE(first.sensitivity, 50.12);
        QCOMPARE(first.dateTime, QStringLiteral("2024-01-01 10:00:00"));
        QCOMPARE(first.isSelected.value(), false);
        QCOMPARE(m_hub->calibrationRecords.at(1)->sensitivity, 49.0);
    }
}

// --- A meter that never answers, one deleted mid-request ---

void TstHttpOperations::silentMeterFailsEveryQuery_data()
{
    // The operation of the page query is left empty in the table, because it needs the error text
    // that the test body creates.
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("withErrorText");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("sysInfo") << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.querySysInfo(&d); }) << false
                             << QStringList();
    QTest::newRow("status") << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.queryDeviceStatus(&d); })
                            << false << QStringList();
    // The page query is the one here that both fills the error text and shows a toast when the
    // meter is silent. The others fail without telling the user.
    QTest::newRow("sdPage") << Op() << true << QStringList{"连接超时"};
    QTest::newRow("testMode") << Op([](QLXHttpDevice &h, QLXDevice &d) { return h.queryTestMode(&d); })
                              << false << QStringList();
    QTest::newRow("calibration") << Op([](QLXHttpDevice &h, QLXDevice &d) {
        return h.queryCalibrationRecords(&d);
    }) << false << QStringList();
}

void TstHttpOperations::silentMeterFailsEveryQuery()
{
    QFETCH(Op, op);
    QLXHttpDevice::timing().transferTimeoutMs = 150;
    m_server->setHandler([](const TestHttpRequest &) { return TestHttpResponse::silent(); });
    const QLXErrorText errorText = makeErrorText();
    const QString path = m_device->getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("r"));
    if (!op && QTest::currentDataTag() == QByteArray("sdPage"))
        op = [errorText](QLXHttpDevice &h, QLXDevice &d) { return h.querySDData(&d, 0, errorText); };
    // Each query has to end by the 150 ms time-out with false. Without one, the wait here would
    // not return.
    QVERIFY(!QCoro::waitFor(op(http(), *m_device)));
    QFETCH(bool, withErrorText);
    QCOMPARE(errorText->value(), withErrorText ? QStringLiteral("连接超时") : QString());
    QTEST(m_toasts, "toasts");
    QVERIFY(!QFileInfo::exists(path));
}

void TstHttpOperations::meterDeletedWhileReplyInFlight()
{
    TestHttpResponse late = reply(200, pageBody(3, {kSlmItem}).constData());
    late.delayMs = 100;
    // The same reply goes to all three requests. It suits only the page query, but that does not
    // matter, as the device is gone before any of it is read.
    m_server->setHandler([late](const TestHttpRequest &) { return late; });
    // Three tasks hold the device's address at once: a page query, a test mode query and the
    // sequence that runs after a connect, whose first request is under way.
    auto page = http().querySDData(m_device.get(), 0, makeErrorText());
    auto modes = http().queryTestMode(m_device.get());
    auto after = http().queryAfterConnect(m_device.get());
    // Waits until all three are really in flight, so that the deletion falls between request and
    // reply.
    QVERIFY(m_server->waitForRequests(3));
    m_device.reset();
    // The late replies arrive for a device that no longer exists. The tasks must see that before
    // they store anything, since its lists were deleted with it.
    QCOMPARE(QCoro::waitFor(std::move(page)), false);
    QCOMPARE(QCoro::waitFor(std::move(modes)), false);
    QCoro::waitFor(std::move(after));
    // The sequence stops at the first reply after the meter is gone.
    QCOMPARE(m_server->requests().size(), 3);
}

// --- After a connect ---

void TstHttpOperations::queryAfterConnectOrder_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("meter answers") << true;
    QTest::newRow("every step fails") << false;
}

void TstHttpOperations::queryAfterConnectOrder()
{
    QFETCH(bool, answer);
    // Without routes no step gets a usable answer. The sequence must go on all the same, so one
    // failing query does not keep the others from being sent.
    if (answer) {
        m_server->setRoute("GET", "Q7400/api/device/v1/sysInfo", reply(200, R"({"result":0,"sn":"SN7"})"));
        m_server->setRoute("GET", "Q7400/api/device/v1/status",
                           reply(200, R"({"result":0,"status":1,"app":"STATISTICS"})"));
        m_server->setRoute("GET", "Q7400/api/data/v1/historylist",
                           reply(200, pageBody(1, {kStatItem}).constData()));
        m_server->setRoute("GET", "Q7400/api/data/v1/historyAll",
                           reply(200, R"({"result":0,"data":{"list":[]}})"));
        m_server->setRoute("GET", "Q7400/api/app/v1/gettestmode", reply(200, R"({"result":0})"));
    }
    QCoro::waitFor(http().queryAfterConnect(m_device.get()));
    // The page request follows the app that the status reply has just set. If the status fails,
    // the app is still the SLM of a new device.
    const QByteArray app = answer ? "STATISTICS" : "SLM";
    // The order matters: the status has to be finished before the page is asked for, because it
    // decides which app's page that is. The five full lists and the test modes come after the
    // page.
    QCOMPARE(targets(), (QList<QByteArray>{
                            "GET /Q7400/api/device/v1/sysInfo",
                            "GET /Q7400/api/device/v1/status?",
                            "GET /Q7400/api/data/v1/historylist?app=" + app +
                                "&startTime=20200101000000&endTime=30200101000000&limit=5&page=0",
                            "GET /Q7400/api/data/v1/historyAll?app=SLM",
                            "GET /Q7400/api/data/v1/historyAll?app=STATISTICS",
                            "GET /Q7400/api/data/v1/historyAll?app=1/1%20OCT",
                            "GET /Q7400/api/data/v1/historyAll?app=1/3%20OCT",
                            "GET /Q7400/api/data/v1/historyAll?app=FFT",
                            "GET /Q7400/api/app/v1/gettestmode",
                        }));
    if (answer) {
        QCOMPARE(m_device->sn, QStringLiteral("SN7"));
        // The record is in the statistics list, so the reply was also read as one for the app that
        // the status had named.
        QCOMPARE(m_device->statisticsData->sdList.items.size(), 1);
    }
}

// Runs with a core application and no windows. The event loop it provides is needed by the network
// client, the server and the timed waits.
QTEST_GUILESS_MAIN(TstHttpOperations)
#include "tst_http_operations.moc"
