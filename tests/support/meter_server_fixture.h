#pragma once
// A fresh test environment with the data hub and the network controller, a
// local HTTP server that every request of a meter reaches, and the meter
// "SN01" at 127.0.0.1. A test class derives from it and calls it from its
// init() and cleanup(); the routes and fakes are the test's own.

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

#include <memory>

class QLXConfig;

struct MeterServerFixture
{
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QLXDevice> meter;
    QLXConfig *config = nullptr; // set only with `withConfig`
    QLXData *hub = nullptr;
    QLXHttpDevice::Timing savedTiming;

    // Translations, the configuration service when asked for, the hub, the
    // controller and the listening server; false when it cannot listen. A
    // positive `transferTimeoutMs` shortens the HTTP transfer time-out.
    bool startServer(bool withConfig = false, int transferTimeoutMs = 0)
    {
        env = std::make_unique<TestEnv>();
        env->startTranslations();
        if (withConfig)
            config = env->startConfig();
        hub = Registry::put(std::make_unique<QLXData>());
        Registry::put(std::make_unique<QLXNetworkController>());
        server = std::make_unique<TestHttpServer>();
        if (!server->listen())
            return false;
        savedTiming = QLXHttpDevice::timing();
        QLXHttpDevice::timing().port = server->port();
        if (transferTimeoutMs > 0)
            QLXHttpDevice::timing().transferTimeoutMs = transferTimeoutMs;
        return true;
    }

    void makeMeter()
    {
        meter =
            std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN01"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    }

    // The meter and the server gone, the HTTP timing as it was; the
    // environment stays for the test to drop.
    void stopServer()
    {
        meter.reset();
        server.reset();
        QLXHttpDevice::timing() = savedTiming;
    }
};
