#pragma once
// One meter found by discovery.

#include "platform/observable.h"

#include <QString>

class QLXUdpData
{
public:
    QLXUdpData(QString deviceId, QString deviceType, QString address)
        : deviceId(std::move(deviceId)), deviceType(std::move(deviceType)), address(std::move(address))
    {
    }

    QString deviceId;   // the meter's SN
    QString deviceType; // the model text
    QString address;    // the sender's IPv4 address
    Observable<bool> isSelected{true};
};
