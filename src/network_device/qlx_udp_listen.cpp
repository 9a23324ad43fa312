/*
 * Fills the controller's list of discovered meters from UDP datagrams. startListen() empties the
 * list, binds a socket and completes without waiting for an answer; the event loop does the rest.
 * On each wake-up the waiting datagrams go through parseUdp(), and entries that are already listed
 * or already managed are dropped. A single-shot timer ends the scan. Results reach the caller
 * through udpDevices and isScanning on the controller, not through the returned task.
 */
#include "network_device/qlx_udp_listen.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_json_utils.h"
#include "network_device/qlx_network_controller.h"
#include "utils/qlx_logger.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

QLXUdpListen::Timing &QLXUdpListen::timing()
{
    // One shared instance, handed out by reference: a changed value applies from the next
    // startListen(), which reads it at bind and at timer start.
    static Timing t;
    return t;
}

std::shared_ptr<QLXUdpData> QLXUdpListen::parseUdp(const QByteArray &datagram, const QString &address)
{
    // Exceptions are off, so malformed text gives a discarded value, which fails is_object() like
    // an array or a number would.
    const ojson j = ojson::parse(datagram.constBegin(), datagram.constEnd(), nullptr, false);
    if (!j.is_object()) {
        qlxlog::info(QStringLiteral("discovery: not a JSON object from %1").arg(address));
        return nullptr;
    }
    // All four must be texts although two are used below; get<std::string>() would throw on
    // another type.
    for (const char *key : {"deviceId", "deviceName", "deviceType", "manufacturerName"}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            qlxlog::info(QStringLiteral("discovery: \"%1\" missing or not a text from %2")
                             .arg(QString::fromLatin1(key), address));
            return nullptr;
        }
    }
    const QString id = qlxjson::toQString(j["deviceId"].get<std::string>());
    const QString type = qlxjson::toQString(j["deviceType"].get<std::string>());
    if (id.isEmpty() || type.isEmpty())
        return nullptr;
    return std::make_shared<QLXUdpData>(id, type, address);
}

bool QLXUdpListen::containDevice(const QLXUdpData &found)
{
    auto *controller = QLXNetworkController::to();
    if (!controller)
        return false;
    // Both fields must match, so one meter heard from two addresses gets two entries.
    for (const auto &d : controller->udpDevices.items())
        if (d->deviceId == found.deviceId && d->address == found.address)
            return true;
    return false;
}

QCoro::Task<bool> QLXUdpListen::startListen()
{
    auto *controller = QLXNetworkController::to();
    if (!controller)
        co_return false;
    controller->udpDevices.clear();
    // The socket lives as long as the scan: its timer owns and ends it.
    auto *socket = new QUdpSocket();
    if (!socket->bind(QHostAddress::AnyIPv4, timing().port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qlxlog::info(QStringLiteral("discovery: cannot bind port %1: %2")
                         .arg(timing().port)
                         .arg(socket->errorString()));
        // No timer or handler is attached yet, so the socket can be deleted directly.
        delete socket;
        co_return false;
    }
    controller->isScanning.set(true);
    // The lambda captures the socket and not `this`, so the scan can outlive the QLXUdpListen
    // object.
    QObject::connect(socket, &QUdpSocket::readyRead, socket, [socket] {
        auto *c = QLXNetworkController::to();
        // Every datagram waiting, not just one per wake-up.
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram dg = socket->receiveDatagram();
            if (!dg.isValid() || !c)
                continue;
            bool ok = false;
            // An IPv4-mapped IPv6 sender is reduced to its plain IPv4 form, which keeps the
            // address comparisons below consistent.
            const QHostAddress sender(dg.senderAddress().toIPv4Address(&ok));
            const QString address = ok ? sender.toString() : dg.senderAddress().toString();
            qlxlog::info(QStringLiteral("discovery: %1 from %2").arg(QString::fromUtf8(dg.data()), address));
            auto found = parseUdp(dg.data(), address);
            if (!found || containDevice(*found))
                continue;
            auto *config = QLXConfig::to();
            if (config && config->qlxDeviceManage && config->qlxDeviceManage->contains(found->address))
                continue;
            c->udpDevices.append(found);
        }
    });
    QTimer::singleShot(timing().windowMs, socket, [socket] {
        socket->close();
        if (auto *c = QLXNetworkController::to())
            c->isScanning.set(false);
        // Deferred, because this lambda runs with the socket as its context.
        socket->deleteLater();
    });
    co_return true;
}
