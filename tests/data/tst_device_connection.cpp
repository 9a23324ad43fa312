// The meter's data stream connection against a test meter on 127.0.0.1:
// the reconnect timer, the watchdog, the auto-connect flag, ended and stale
// connections, and frames over a real socket.

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "support/frame_builder.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "support/test_meter_stream.h"

#include <QElapsedTimer>
#include <cmath>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace fb = framebuilder;
using json = fb::json;

namespace {
constexpr int kReconnectMs = 150;
constexpr int kHeartbeatMs = 300;
constexpr int kWaitMs = 3000;

QByteArray slm(double laf)
{
    return fb::liveValues(QStringLiteral("SLM"), json{{"LAF", laf}});
}

bool isConnected(const QLXDevice &d)
{
    return d.connectStatus.value() == QLXDeviceConnectStatus::connected;
}

// Every change to `disconnect`, when it came and whether the watchdog had
// gone by then (a reconnect tick may follow within milliseconds).
struct DropLog
{
    QObject context;
    QElapsedTimer clock;
    int count = 0;
    qint64 firstAt = -1;
    bool watchdogGone = false;
    explicit DropLog(QLXDevice &d)
    {
        clock.start();
        ever(d.connectStatus, &context, [this, &d] {
            if (d.connectStatus.value() != QLXDeviceConnectStatus::disconnect)
                return;
            if (++count == 1) {
                firstAt = clock.elapsed();
                watchdogGone = !d.heartbeatTimer;
            }
        });
    }
};
} // namespace

class TstDeviceConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstAttemptAfterOneIntervalAndNoneWhileConnected();
    void enabledMeterNotAddedNeverConnects();
    void silentLinkDroppedByWatchdog();
    void autoConnectOffAndOn();
    void meterClosingTheStreamEndsIt();
    void refusedAttemptsAreRetriedSilently();
    void pendingAttemptNotStartedTwice();
    void endedSocketCannotTouchNewerConnection();
    void disconnectKeepsReconnecting();
    void framesOverTheStream();
    void deletingAConnectedMeter();
    void meterDeletedWhileItsQueriesWait();
    void frozenMeterGetsNoPileOfQueries();
    void silentStreamMarksItsValuesStale_data();
    void silentStreamMarksItsValuesStale();

private:
    std::unique_ptr<QLXDevice> makeDevice(bool enable = false)
    {
        return std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN1"),
                                           QLXDeviceConnectMethod::newWork, enable,
                                           QStringLiteral("127.0.0.1"));
    }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestMeterStream> m_meter;
};

void TstDeviceConnection::init()
{
    m_env = std::make_unique<TestEnv>();
    Registry::put(std::make_unique<QLXData>());
    m_meter = std::make_unique<TestMeterStream>();
    QVERIFY(m_meter->listen());
    QLXDevice::timing() = {kReconnectMs, kHeartbeatMs, m_meter->port()};
}

void TstDeviceConnection::cleanup()
{
    m_meter.reset();
    QLXDevice::timing() = QLXDevice::Timing();
    m_env.reset();
}

void TstDeviceConnection::firstAttemptAfterOneIntervalAndNoneWhileConnected()
{
    auto d = makeDevice(true);
    QElapsedTimer clock;
    clock.start();
    d->startTimer();
    QTest::qWait(kReconnectMs / 2);
    QCOMPARE(d->connectAttempts(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QVERIFY(clock.elapsed() >= kReconnectMs - 10);
    QVERIFY(d->socket);
    QVERIFY(d->heartbeatTimer);
    // Bytes keep the link open; ticks while connected make no attempt.
    m_meter->startStreaming(slm(1), 40);
    QTest::qWait(4 * kReconnectMs);
    QVERIFY(isConnected(*d));
    QCOMPARE(d->connectAttempts(), 1);
    QCOMPARE(m_meter->acceptedCount(), 1);
}

void TstDeviceConnection::enabledMeterNotAddedNeverConnects()
{
    auto d = makeDevice(true);
    QTest::qWait(3 * kReconnectMs);
    QCOMPARE(d->connectAttempts(), 0);
    QCOMPARE(m_meter->acceptedCount(), 0);
    QVERIFY(!d->reconnectTimer);
}

void TstDeviceConnection::silentLinkDroppedByWatchdog()
{
    auto d = makeDevice(true);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->startStreaming(slm(1), 50);
    QTest::qWait(3 * kHeartbeatMs);
    QVERIFY(isConnected(*d));
    QCOMPARE(m_meter->acceptedCount(), 1);

    DropLog drops(*d);
    m_meter->stall();
    QTRY_COMPARE_WITH_TIMEOUT(drops.count, 1, kWaitMs);
    QVERIFY(drops.watchdogGone);
    // Dropped at the first tick that follows a whole silent period.
    QVERIFY2(drops.firstAt >= kHeartbeatMs - 60, qPrintable(QString::number(drops.firstAt)));
    QVERIFY2(drops.firstAt < 2 * kHeartbeatMs + 200, qPrintable(QString::number(drops.firstAt)));
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->acceptedCount(), 2, kWaitMs);
    // The reconnect timer brought it back, with a watchdog of its own.
    m_meter->startStreaming(slm(2), 50);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QVERIFY(d->heartbeatTimer);
}

void TstDeviceConnection::autoConnectOffAndOn()
{
    auto d = makeDevice(false);
    d->enable.set(true); // the enable worker starts the timer
    QVERIFY(d->reconnectTimer);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->startStreaming(slm(1), 40);

    d->enable.set(false);
    QVERIFY(!isConnected(*d));
    QVERIFY(!d->reconnectTimer);
    QVERIFY(!d->heartbeatTimer); // the watchdog stops with it
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->openCount(), 0, kWaitMs);
    const int attempts = d->connectAttempts();
    QTest::qWait(3 * kReconnectMs);
    QCOMPARE(d->connectAttempts(), attempts);
    QVERIFY(!isConnected(*d));

    QElapsedTimer clock;
    clock.start();
    d->enable.set(true);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QVERIFY(clock.elapsed() >= kReconnectMs - 10);
    QCOMPARE(m_meter->acceptedCount(), 2);
}

void TstDeviceConnection::meterClosingTheStreamEndsIt()
{
    auto d = makeDevice(true);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    DropLog drops(*d);
    m_meter->closeClients();
    QTRY_COMPARE_WITH_TIMEOUT(drops.count, 1, kWaitMs);
    QVERIFY(drops.watchdogGone);
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->acceptedCount(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
}

void TstDeviceConnection::refusedAttemptsAreRetriedSilently()
{
    m_meter->stopListening();
    auto d = makeDevice(true);
    QSignalSpy status(d->connectStatus.notifier(), &ObservableNotifier::changed);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(d->connectAttempts() >= 3, kWaitMs);
    QVERIFY(!isConnected(*d));
    QCOMPARE(status.size(), 0);
}

void TstDeviceConnection::pendingAttemptNotStartedTwice()
{
    auto d = makeDevice(true);
    d->startTcpSocket();
    QVERIFY(d->isConnecting());
    d->startTcpSocket();
    QCOMPARE(d->connectAttempts(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QVERIFY(!d->isConnecting());
    QTest::qWait(50);
    QCOMPARE(m_meter->acceptedCount(), 1);
}

void TstDeviceConnection::endedSocketCannotTouchNewerConnection()
{
    auto d = makeDevice(true);
    d->startTcpSocket();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QPointer<QTcpSocket> old = d->socket;
    d->disconnect();
    QVERIFY(!isConnected(*d));
    d->startTcpSocket();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QVERIFY(d->socket != old);
    // Late news from the ended connection changes nothing.
    if (old) {
        Q_EMIT old->errorOccurred(QAbstractSocket::RemoteHostClosedError);
        Q_EMIT old->disconnected();
    }
    QVERIFY(isConnected(*d));
    QVERIFY(d->heartbeatTimer);
    m_meter->send(slm(4));
    QTRY_VERIFY_WITH_TIMEOUT(d->slmData->getSeries(QStringLiteral("LAF")), kWaitMs);
}

void TstDeviceConnection::disconnectKeepsReconnecting()
{
    auto d = makeDevice(true);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    d->disconnect();
    QVERIFY(!isConnected(*d));
    QVERIFY(!d->heartbeatTimer);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QCOMPARE(m_meter->acceptedCount(), 2);
}

void TstDeviceConnection::framesOverTheStream()
{
    auto d = makeDevice(true);
    d->startTcpSocket();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QByteArray stream = fb::garbage(300) + slm(1) + fb::withBadCrc(slm(99)) + slm(2);
    stream += fb::fftFrame(
        {fb::rampSpectrum(1), fb::rampSpectrum(2), fb::rampSpectrum(3), fb::rampSpectrum(4)}, 90.f);
    stream += fb::bareSync(3) + fb::statusFrame(1) + slm(3);
    m_meter->send(stream, 777);
    const auto laf = [&d] {
        const QLXTimeSeriesCurve *c = d->slmData->getSeries(QStringLiteral("LAF"));
        return c ? c->values : QList<double>();
    };
    // The frame after the bad CRC goes with the next chunk; all others arrive.
    QTRY_COMPARE_WITH_TIMEOUT(laf(), (QList<double>{1, 2, 3}), kWaitMs);
    QCOMPARE(d->fftData->curves.size(), size_t(4));
    QCOMPARE(d->deviceStatus.value(), QLXDeviceStatus::running);
}

void TstDeviceConnection::deletingAConnectedMeter()
{
    auto d = makeDevice(true);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->startStreaming(slm(1) + fb::recordListChanged(QStringLiteral("SLM")), 10);
    QTest::qWait(50);
    d.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_meter->openCount(), 0, kWaitMs);
    QTest::qWait(2 * kHeartbeatMs);
}

void TstDeviceConnection::meterDeletedWhileItsQueriesWait()
{
    // The control client's replies are held back by a server that never
    // answers; the meter goes while its queries wait.
    TestMeterStream silentHttp;
    QVERIFY(silentHttp.listen());
    QLXHttpDevice::timing().port = silentHttp.port();
    QLXHttpDevice::timing().transferTimeoutMs = 500;
    Registry::put(std::make_unique<QLXNetworkController>());

    auto d = makeDevice(true);
    d->startTcpSocket();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->send(fb::recordListChanged(QStringLiteral("SLM")) + fb::testModeChanged() + slm(1) +
                  fb::liveValues(QStringLiteral("1/1 OCT"), json::object(), 1) +
                  fb::liveValues(QStringLiteral("1/3 OCT"), json::object(), 1));
    QTest::qWait(100);
    d.reset();
    silentHttp.closeClients();
    QTest::qWait(700);
    QLXHttpDevice::timing() = QLXHttpDevice::Timing();
}

void TstDeviceConnection::frozenMeterGetsNoPileOfQueries()
{
    // A meter whose processes froze: its stream says nothing (the watchdog
    // drops it, while the system still accepts the next connects) and its
    // control interface answers nothing until it wakes.
    TestHttpServer http;
    QVERIFY(http.listen());
    QLXHttpDevice::timing().port = http.port();
    QLXHttpDevice::timing().transferTimeoutMs = 20000;
    Registry::put(std::make_unique<QLXNetworkController>());
    int mostOpen = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] { mostOpen = std::max(mostOpen, http.openConnections()); });
    sampler.start(5);

    auto d = makeDevice(true);
    d->startTimer();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->startStreaming(slm(1), 50);
    constexpr int kChain = 9; // the queries after a connect
    QTRY_COMPARE_WITH_TIMEOUT(http.requests().size(), kChain, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(http.openConnections(), 0, kWaitMs);

    http.holdReplies(true);
    m_meter->stall();
    const int accepted = m_meter->acceptedCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_meter->acceptedCount() >= accepted + 4, 10000);
    // One query waits for the frozen meter; the later connects add none.
    QCOMPARE(http.requests().size(), kChain + 1);
    QCOMPARE(mostOpen, 1);

    // It wakes: the stream first, then the replies.
    m_meter->startStreaming(slm(2), 50);
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    QTest::qWait(2 * kHeartbeatMs);
    QVERIFY(isConnected(*d));
    http.holdReplies(false);
    // One chain reads the meter again, one query at a time.
    QTRY_COMPARE_WITH_TIMEOUT(http.requests().size(), 2 * kChain + 1, kWaitMs);
    QTest::qWait(3 * kHeartbeatMs);
    QCOMPARE(http.requests().size(), 2 * kChain + 1);
    QCOMPARE(http.requests().last().path, QByteArray("Q7400/api/app/v1/gettestmode"));
    QCOMPARE(mostOpen, 1);
    d.reset();
    QLXHttpDevice::timing() = QLXHttpDevice::Timing();
}


void TstDeviceConnection::silentStreamMarksItsValuesStale_data()
{
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("staleAfterMs");
    // The fixed limit, and three usual gaps of a slow stream, which is longer.
    QTest::newRow("frequent frames") << 50 << 400;
    QTest::newRow("slow frames") << 500 << 1500;
}

void TstDeviceConnection::silentStreamMarksItsValuesStale()
{
    QFETCH(int, intervalMs);
    QFETCH(int, staleAfterMs);
    QLXDevice::timing().heartbeatMs = 60000;
    QLXDevice::timing().staleMs = 400;
    auto d = makeDevice(true);
    d->startTcpSocket();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*d), kWaitMs);
    m_meter->startStreaming(slm(1), intervalMs);
    const auto laf = [&d] {
        const QLXTimeSeriesCurve *c = d->slmData->getSeries(QStringLiteral("LAF"));
        return c ? c->values : QList<double>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(laf().size() >= 6, 6 * kWaitMs);
    QVERIFY(!d->realStale.value());

    QElapsedTimer silent;
    m_meter->stall();
    silent.start();
    const qsizetype before = laf().size();
    QTRY_VERIFY_WITH_TIMEOUT(d->realStale.value(), staleAfterMs + kWaitMs);
    // Not before the limit, counted from the last frame, which came at most
    // one interval before the stall.
    QVERIFY2(silent.elapsed() >= staleAfterMs - intervalMs - 60, qPrintable(QString::number(silent.elapsed())));
    QVERIFY(d->slmData->stale);
    QVERIFY(isConnected(*d));
    QVERIFY(laf().size() - before <= 1);

    m_meter->startStreaming(slm(2), intervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(!d->realStale.value(), kWaitMs);
    QVERIFY(!d->slmData->stale);
    // The line is broken across the silence: a point without a value between
    // the last level before it and the first after.
    const QList<double> values = laf();
    const qsizetype firstAfter = values.indexOf(2.0);
    QVERIFY(firstAfter > 0);
    QVERIFY(std::isnan(values[firstAfter - 1]));
    QCOMPARE(values[firstAfter - 2], 1.0);
    QCOMPARE(d->connectAttempts(), 1);
}

QTEST_GUILESS_MAIN(TstDeviceConnection)
#include "tst_device_connection.moc"
