// Discovery scans over loopback.
#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "network_device/qlx_network_controller.h"
#include "network_device/qlx_udp_listen.h"
#include "platform/registry.h"
#include "support/started_task.h"
#include "support/test_env.h"

#include <QTest>
#include <QUdpSocket>

namespace {
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Joins the JSON by hand without escaping, so id and type must hold no quotes or backslashes.
// announce("SN1") gives
// {"deviceId":"SN1","deviceName":"m","deviceType":"QLX7400","manufacturerName":"MORVANE"};
// withMaker = false leaves the last key out altogether.
QByteArray announce(const char *id, const char *type = "QLX7400", bool withMaker = true)
{
    QByteArray s =
        QByteArray("{\"deviceId\":\"") + id + "\",\"deviceName\":\"m\",\"deviceType\":\"" + type + "\"";
    if (withMaker)
        s += ",\"manufacturerName\":\"MORVANE\"";
    return s + "}";
}
} // namespace

class TstDiscovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startConfig();
        // Registers a factory for this test's controller, so a list or scan state left by the
        // previous test is not carried over.
        Registry::lazyPut<QLXNetworkController>([] { return std::make_unique<QLXNetworkController>(); });
        // timing() hands out shared settings by reference. They are written afresh here because
        // bindFailureEndsTheScan points the port at an occupied one.
        QLXUdpListen::timing() = {freeUdpPort(), 400};
    }
    void cleanup() { env.reset(); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("full") << announce("SN1") << true;
        QTest::newRow("empty type") << announce("SN1", "") << false;
        QTest::newRow("empty id") << announce("") << false;
        QTest::newRow("no maker") << announce("SN1", "QLX7400", false) << false;
        // A JSON number is not turned into the text "5"; the datagram is refused.
        QTest::newRow("number id")
            << QByteArray(R"({"deviceId":5,"deviceName":"","deviceType":"t","manufacturerName":""})")
            << false;
        QTest::newRow("not JSON") << QByteArray("\xff\xfe{") << false;
        // Well-formed JSON, but not an object.
        QTest::newRow("array") << QByteArray("[]") << false;
    }
    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        auto found = QLXUdpListen::parseUdp(datagram, QStringLiteral("127.0.0.1"));
        QCOMPARE(bool(found), accepted);
        if (found) {
            QCOMPARE(found->deviceId, QStringLiteral("SN1"));
            QCOMPARE(found->deviceType, QStringLiteral("QLX7400"));
            // A meter that has just been found starts out selected.
            QVERIFY(found->isSelected.value());
        }
    }

    void scanListsNewMetersForItsWindow()
    {
        auto *config = QLXConfig::to();
        config->qlxDeviceManage->addDevice(
            std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("M"),
                                        QLXDeviceConnectMethod::newWork, false, QStringLiteral("127.0.0.3")));
        auto *controller = QLXNetworkController::to();
        controller->udpDevices.append(
            std::make_shared<QLXUdpData>(QStringLiteral("old"), QStringLiteral("t"), QStringLiteral("x")));
        QLXUdpListen listen;
        const auto listening = startTask(listen.startListen());
        // An empty result reads as false, so a start that has not yet finished fails here too.
        QVERIFY(listening->value_or(false));
        QVERIFY(controller->isScanning.value());
        QCOMPARE(controller->udpDevices.size(), 0); // the last scan's list is gone

        const quint16 port = QLXUdpListen::timing().port;
        QUdpSocket a, b, managed;
        QVERIFY(a.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QVERIFY(b.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        QVERIFY(managed.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        const QHostAddress to(QStringLiteral("127.0.0.1"));
        a.writeDatagram(announce("SN1"), to, port);
        a.writeDatagram(announce("SN1"), to, port); // same meter again
        a.writeDatagram("garbage", to, port);
        b.writeDatagram(announce("SN1"), to, port); // same SN, other address
        managed.writeDatagram(announce("SN9"), to, port);
        QTRY_COMPARE(controller->udpDevices.size(), 2);
        // Two entries may be reached before the remaining datagrams are handled. The extra 50 ms
        // lets a wrongly added third entry show up before the size is checked again.
        QTest::qWait(50);
        QCOMPARE(controller->udpDevices.size(), 2);
        QCOMPARE(controller->udpDevices.at(0)->address, QStringLiteral("127.0.0.1"));
        QCOMPARE(controller->udpDevices.at(1)->address, QStringLiteral("127.0.0.2"));

        // Nobody stops the scan: isScanning must fall back to false by itself. The SN5 datagram
        // has to wait for that, or it would still be heard.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isScanning.value(), 2000);
        a.writeDatagram(announce("SN5"), to, port); // after the window: not heard
        QTest::qWait(50);
        QCOMPARE(controller->udpDevices.size(), 2);
    }

    void bindFailureEndsTheScan()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0)); // exclusive: no sharing
        // Aims the listener at the port that holder keeps until the method returns, so its own
        // bind fails.
        QLXUdpListen::timing().port = holder.localPort();
        QLXUdpListen listen;
        const auto listening = startTask(listen.startListen());
        // The default is true here, so an empty result fails the check: the start must have
        // finished and reported false.
        QVERIFY(!listening->value_or(true));
        QVERIFY(!QLXNetworkController::to()->isScanning.value());
    }

private:
    std::unique_ptr<TestEnv> env;
};

QTEST_GUILESS_MAIN(TstDiscovery)
#include "tst_discovery.moc"
