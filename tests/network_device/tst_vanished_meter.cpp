// A meter that loses power in the middle of a record says nothing more: no
// FIN, no RST. The test plays it in a network namespace of its own, whose
// loopback it takes down under an open download; the system's keep-alive
// probes then go unanswered and the download ends as a dropped connection.
// Where no namespace can be made (not Linux, not root) it is skipped.

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "platform/registry.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
bool setLoopbackUp(bool up)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = short(up ? ifr.ifr_flags | IFF_UP : ifr.ifr_flags & ~IFF_UP);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    ::close(fd);
    return ok;
}
#endif
} // namespace

class TstVanishedMeter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void downloadFromAMeterThatVanishedEnds();
};

void TstVanishedMeter::initTestCase()
{
#ifdef Q_OS_LINUX
    // The sockets of this thread, the test's and the fake meter's, live in
    // the new namespace; nothing outside it is touched.
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP("no network namespace of its own here (it takes root)");
    QVERIFY(setLoopbackUp(true));
#else
    QSKIP("needs a Linux network namespace");
#endif
}

void TstVanishedMeter::downloadFromAMeterThatVanishedEnds()
{
#ifdef Q_OS_LINUX
    TestEnv env;
    Registry::put(std::make_unique<QLXData>());
    TestHttpServer server;
    QVERIFY(server.listen());
    const QLXHttpDevice::Timing saved = QLXHttpDevice::timing();
    QLXHttpDevice::timing().port = server.port();
    // Told within seconds rather than the default's half a minute.
    QLXHttpDevice::timing().keepAlive = {1, 1, 1};
    // The record's head and its first half, then the meter is gone.
    QByteArray record = "{\"result\":0,\"msg\":\"\",\"tsv\":\"AppName\\tSLM\\n";
    while (record.size() < 400 * 1024)
        record += "2024-01-01 10:00:00\\t50.1\\t60.2\\r\\n";
    record += "\"}";
    server.setRoute(
        "GET", "Q7400/api/data/v1/historyInfo",
        TestHttpResponse::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(record.size()) +
                                       "\r\n\r\n" + record.left(record.size() / 2),
                                   true));
    QLXHttpDevice http;
    QLXDevice meter(QLXDeviceModel::devQlx7400, QStringLiteral("SN001"), QLXDeviceConnectMethod::newWork,
                    true, QStringLiteral("127.0.0.1"));
    const QString path = meter.getRealNodeHistoryFileName(QLXAppType::slm, QStringLiteral("day"));
    const QLXErrorText errorText = makeErrorText();
    const auto done =
        startTask(http.downLoadSDFile(&meter, QLXAppType::slm, path, QStringLiteral("day"), errorText));
    QVERIFY(server.waitForRequests(1));
    QTest::qWait(100); // the first half on its way
    QVERIFY(!done->has_value());
    QVERIFY(setLoopbackUp(false));
    // Without probes of its own the download would wait for hours.
    QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 30000);
    QVERIFY(setLoopbackUp(true));
    QVERIFY(!**done);
    QCOMPARE(errorText->value(), QStringLiteral("下载失败: 连接中断"));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(server.requests().size(), 1);
    QLXHttpDevice::timing() = saved;
#endif
}

QTEST_GUILESS_MAIN(TstVanishedMeter)
#include "tst_vanished_meter.moc"
