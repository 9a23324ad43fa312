/*
 * Builds a device tree node from its arguments; parent, children and stored record start empty for
 * others to fill.
 */
#include "data/qlx_view_nodes.h"

#include "data/qlx_device.h"

QLXDeviceNode::QLXDeviceNode(QLXRealViewType viewType, QLXDevice *device, QString text,
                             QLXLocalNodeType qlxLocalNodeType, QString image)
    : viewType(viewType), qlxLocalNodeType(qlxLocalNodeType), device(device), text(std::move(text)),
      image(std::move(image))
{
}
