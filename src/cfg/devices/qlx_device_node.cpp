/*
 * Links device tree nodes, copies them and matches them across rebuilds. appendChild sets a
 * child's weak parent link, its hasParent flag and a snapshot of the parent's text. copy links its
 * children the same way, and isSameNode compares what was set, so a child pushed straight into
 * children would not match its counterpart.
 */
#include "cfg/devices/qlx_device_node.h"

QString toString(QLXRealViewType t)
{
    switch (t) {
    case QLXRealViewType::none:
        return QStringLiteral("QLXRealViewType.none");
    case QLXRealViewType::real:
        return QStringLiteral("QLXRealViewType.real");
    case QLXRealViewType::history:
        return QStringLiteral("QLXRealViewType.history");
    case QLXRealViewType::cal:
        return QStringLiteral("QLXRealViewType.cal");
    }
    return QString();
}

QString toString(QLXWorkSpaceViewType t)
{
    return t == QLXWorkSpaceViewType::real ? QStringLiteral("QLXWorkSpaceViewType.real")
                                           : QStringLiteral("QLXWorkSpaceViewType.local");
}

QLXDeviceNode::QLXDeviceNode(QLXRealViewType viewType, QLXDevice *device, QString text,
                             QLXLocalNodeType qlxLocalNodeType, QString image)
    : viewType(viewType), qlxLocalNodeType(qlxLocalNodeType), device(device), text(std::move(text)),
      image(std::move(image))
{
}

std::shared_ptr<QLXDeviceNode> QLXDeviceNode::copy() const
{
    auto out = std::make_shared<QLXDeviceNode>(viewType, device, text, qlxLocalNodeType, image);
    // Shared, not cloned: the copy and this node point to the same data object.
    out->sdData = sdData;
    out->isExpanded.set(isExpanded.value());
    for (const auto &c : children)
        out->appendChild(c->copy());
    return out;
}

std::shared_ptr<QLXDeviceNode> QLXDeviceNode::nextBrotherNode() const
{
    const auto up = parentNode();
    if (!up)
        return nullptr;
    const auto &siblings = up->children;
    // The last child has no next brother: with 3 siblings, index 2 gives null.
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
    return nullptr;
}

QString QLXDeviceNode::parentText() const
{
    const auto up = parentNode();
    return up ? up->text : m_parentText;
}

void QLXDeviceNode::appendChild(std::shared_ptr<QLXDeviceNode> child)
{
    child->parent = weak_from_this();
    // A snapshot: a later change of this node's text reaches parentText() only while this node
    // lives.
    child->m_parentText = text;
    child->hasParent = true;
    children.push_back(std::move(child));
}

bool QLXDeviceNode::isSameNode(const QLXDeviceNode &other) const
{
    if (this == &other)
        return true;
    const QLXDevice *a = device.data();
    const QLXDevice *b = other.device.data();
    // Two empty SNs never match, or different meters without one would pass as the same. Once its
    // meter is deleted, a node equals only itself.
    const bool sameMeter = a && b && (a == b || (!a->sn.isEmpty() && a->sn == b->sn));
    if (!sameMeter || viewType != other.viewType || qlxLocalNodeType != other.qlxLocalNodeType ||
        hasParent != other.hasParent)
        return false;
    // A meter has one root, one live node and one calibration node.
    if (viewType != QLXRealViewType::history)
        return true;
    // Records of equal text under app folders "A" and "B" differ; a folder is matched by its own
    // text alone.
    return text == other.text && (!isRecord() || parentText() == other.parentText());
}
