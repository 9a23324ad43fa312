#pragma once
// Holds the one HTTP control client and the meters found by discovery.

#include "network_device/qlx_http_device.h"
#include "network_device/qlx_udp_data.h"
#include "platform/observable.h"

#include <memory>

class QLXNetworkController
{
public:
    QLXNetworkController();
    ~QLXNetworkController();

    std::unique_ptr<QLXHttpDevice> httpDevice;
    ObservableList<std::shared_ptr<QLXUdpData>> udpDevices;
    Observable<bool> isScanning{false};

    static QLXNetworkController *to();
};
