#include "data/qlx_data.h"

#include "platform/registry.h"

QLXData::QLXData() = default;
QLXData::~QLXData() = default;

QLXData *QLXData::to()
{
    return Registry::find<QLXData>();
}

void QLXData::updateSearch() {}
void QLXData::updateDeviceNodes() {}
void QLXData::selectFirstRootIfNone() {}
void QLXData::updateDeviceHistoryNodes(QLXDevice *) {}
void QLXData::updateDeviceAppHistoryNodesWithNoSelected(QLXDevice *, QLXAppType) {}
