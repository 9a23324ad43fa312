#include "data/qlx_data.h"

#include "platform/registry.h"

QLXData *QLXData::to()
{
    return Registry::find<QLXData>();
}
