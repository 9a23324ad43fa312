#include "network_device/qlx_network_controller.h"

#include "platform/registry.h"

QLXNetworkController *QLXNetworkController::to() { return Registry::find<QLXNetworkController>(); }
