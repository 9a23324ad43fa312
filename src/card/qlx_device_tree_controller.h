#pragma once
// Which device tree nodes are expanded, and the rows the tree shows: the
// roots given by the data hub, walked depth first into expanded nodes only.

#include "cfg/devices/qlx_device_node.h"

#include <functional>
#include <memory>
#include <unordered_set>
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
};

class QLXDeviceTreeController
{
public:
    using RootsFn = std::function<std::vector<std::shared_ptr<QLXDeviceNode>>()>;

    explicit QLXDeviceTreeController(RootsFn roots, bool expandedByDefault = true);

    bool isExpanded(const QLXDeviceNode *node) const;
    void expand(const QLXDeviceNode *node);
    void collapse(const QLXDeviceNode *node);
    void toggle(const QLXDeviceNode *node);

    // Reads the roots again and lists the visible rows. A node with children
    // whose own flag says expanded is expanded as its row is built.
    std::vector<QLXDeviceTreeEntry> rows();

private:
    void walk(const std::shared_ptr<QLXDeviceNode> &node, int depth, std::vector<bool> &lines,
              std::vector<QLXDeviceTreeEntry> &out);

    RootsFn m_roots;
    bool m_default;
    // Only the nodes that differ from the default are kept.
    std::unordered_set<const QLXDeviceNode *> m_flipped;
};
