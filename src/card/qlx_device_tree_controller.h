#pragma once
// Which device tree nodes are expanded, and the rows the tree shows: the
// roots given by the data hub, walked depth first into expanded nodes only.

#include "cfg/devices/qlx_device_node.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// One visible row of the tree.
struct QLXDeviceTreeEntry
{
    std::shared_ptr<QLXDeviceNode> node;
    int depth = 0;
    bool expanded = false;
    bool hasChildren = false;
    // Per level 0..depth-1: whether the ancestor line of that level goes on
    // below this row (the ancestor at that level has a later sibling, or for
    // the last level, this node has one).
    std::vector<bool> linesBelow;
    // The row's place in the tree (its meter and the texts down to it), the
    // same for the new node objects of a rebuilt tree; unique among the rows.
    QString key;
};

class QLXDeviceTreeController
{
public:
    using RootsFn = std::function<std::vector<std::shared_ptr<QLXDeviceNode>>()>;

    explicit QLXDeviceTreeController(RootsFn roots, bool expandedByDefault = true);

    bool isExpanded(const QLXDeviceNode *node) const;
    void expand(const std::shared_ptr<QLXDeviceNode> &node);
    void collapse(const std::shared_ptr<QLXDeviceNode> &node);
    void toggle(const std::shared_ptr<QLXDeviceNode> &node);

    // Reads the roots again and lists the visible rows. A node with children
    // whose own flag says expanded is expanded as its row is built.
    std::vector<QLXDeviceTreeEntry> rows();

private:
    struct Walk;
    void walk(const std::shared_ptr<QLXDeviceNode> &node, const QString &parentKey, Walk &w);

    RootsFn m_roots;
    bool m_default;
    // Only the nodes that differ from the default are kept; by node object,
    // held weakly, so a freed node's address never passes its state on.
    std::unordered_map<const QLXDeviceNode *, std::weak_ptr<QLXDeviceNode>> m_flipped;
    size_t m_lastRowCount = 0;
};
