#pragma once
// A discovery scan: listens for the meters' announcements on UDP port 9040
// for 5 s and lists every meter that is not yet managed.

#include "network_device/qlx_udp_data.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class QLXUdpListen
{
public:
    struct Timing
    {
        quint16 port = 9040;
        int windowMs = 5000;
    };
    static Timing &timing();

    // Completes once the socket listens (false when it cannot be bound); the
    // scan goes on for the listening window.
    QCoro::Task<bool> startListen();

    static std::shared_ptr<QLXUdpData> parseUdp(const QByteArray &datagram, const QString &address);
    static bool containDevice(const QLXUdpData &found);
};
