/*
 * Creates the controller with its HTTP client already in place and finds it through the registry.
 */
#include "network_device/qlx_network_controller.h"

#include "platform/registry.h"

QLXNetworkController::QLXNetworkController() : httpDevice(std::make_unique<QLXHttpDevice>()) {}
QLXNetworkController::~QLXNetworkController() = default;

QLXNetworkController *QLXNetworkController::to()
{
    return Registry::find<QLXNetworkController>();
}
