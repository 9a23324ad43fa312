#pragma once
// Holds the one HTTP control client and the meters found by discovery.

#include "network_device/qlx_http_device.h"
#include "platform/observable.h"

#include <memory>

class QLXNetworkController
{
public:
    QLXNetworkController();
    ~QLXNetworkController();

    std::unique_ptr<QLXHttpDevice> httpDevice;
    Observable<bool> isScanning{false};

    static QLXNetworkController *to();
};
