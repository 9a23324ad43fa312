#include "card/qlx_device_tree_controller.h"

QLXDeviceTreeController::QLXDeviceTreeController(RootsFn roots, bool expandedByDefault)
    : m_roots(std::move(roots)), m_default(expandedByDefault)
{
}

bool QLXDeviceTreeController::isExpanded(const QLXDeviceNode *node) const
{
    return m_flipped.count(node) ? !m_default : m_default;
}

void QLXDeviceTreeController::expand(const QLXDeviceNode *node)
{
    if (m_default)
        m_flipped.erase(node);
    else
        m_flipped.insert(node);
}

void QLXDeviceTreeController::collapse(const QLXDeviceNode *node)
{
    if (m_default)
        m_flipped.insert(node);
    else
        m_flipped.erase(node);
}

void QLXDeviceTreeController::toggle(const QLXDeviceNode *node)
{
    if (isExpanded(node))
        collapse(node);
    else
        expand(node);
}

std::vector<QLXDeviceTreeEntry> QLXDeviceTreeController::rows()
{
    std::vector<QLXDeviceTreeEntry> out;
    const auto roots = m_roots ? m_roots() : std::vector<std::shared_ptr<QLXDeviceNode>>();
    std::vector<bool> lines;
    for (const auto &root : roots)
        if (root)
            walk(root, 0, lines, out);
    return out;
}

void QLXDeviceTreeController::walk(const std::shared_ptr<QLXDeviceNode> &node, int depth,
                                   std::vector<bool> &lines, std::vector<QLXDeviceTreeEntry> &out)
{
    QLXDeviceTreeEntry e;
    e.node = node;
    e.depth = depth;
    e.hasChildren = !node->children.empty();
    if (e.hasChildren && node->isExpanded.value())
        expand(node.get());
    e.expanded = e.hasChildren && isExpanded(node.get());
    e.linesBelow = lines;
    out.push_back(e);
    if (!e.expanded)
        return;
    const size_t n = node->children.size();
    for (size_t i = 0; i < n; ++i) {
        lines.push_back(i + 1 < n);
        walk(node->children[i], depth + 1, lines, out);
        lines.pop_back();
    }
}
