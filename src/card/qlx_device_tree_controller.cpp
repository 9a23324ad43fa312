/*
 * Keeps the expand state of tree nodes and flattens the tree into the list of visible rows. Only
 * nodes that differ from the default are stored, so expand and collapse either add or erase an
 * entry depending on that default. Each call to rows() fetches the roots afresh and walks them
 * depth first, with the Walk struct carrying guide lines, depth and used keys through the
 * recursion.
 */
#include "card/qlx_device_tree_controller.h"

#include <QHash>

QLXDeviceTreeController::QLXDeviceTreeController(RootsFn roots, bool expandedByDefault)
    : m_roots(std::move(roots)), m_default(expandedByDefault)
{
}

bool QLXDeviceTreeController::isExpanded(const QLXDeviceNode *node) const
{
    const auto it = m_flipped.find(node);
    // The address alone is not enough: a new node may sit where a freed one was, so the weak
    // pointer must still lead to this very node.
    const bool flipped = it != m_flipped.end() && it->second.lock().get() == node;
    return flipped ? !m_default : m_default;
}

void QLXDeviceTreeController::expand(const std::shared_ptr<QLXDeviceNode> &node)
{
    if (!node)
        return;
    // When expanded is the default, the map holds the collapsed nodes, so expanding means
    // forgetting the entry.
    if (m_default)
        m_flipped.erase(node.get());
    else
        m_flipped[node.get()] = node;
}

void QLXDeviceTreeController::collapse(const std::shared_ptr<QLXDeviceNode> &node)
{
    if (!node)
        return;
    if (m_default)
        m_flipped[node.get()] = node;
    else
        m_flipped.erase(node.get());
}

void QLXDeviceTreeController::toggle(const std::shared_ptr<QLXDeviceNode> &node)
{
    if (node && isExpanded(node.get()))
        collapse(node);
    else
        expand(node);
}

struct QLXDeviceTreeController::Walk
{
    std::vector<bool> lines;
    std::vector<QLXDeviceTreeEntry> out;
    QHash<QString, int> seen;
    int depth = 0;
};

std::vector<QLXDeviceTreeEntry> QLXDeviceTreeController::rows()
{
    // Drops entries of freed nodes, so the map does not grow with each rebuild of the tree.
    std::erase_if(m_flipped, [](const auto &kv) { return kv.second.expired(); });
    Walk w;
    w.out.reserve(m_lastRowCount);
    w.seen.reserve(qsizetype(m_lastRowCount));
    const auto roots = m_roots ? m_roots() : std::vector<std::shared_ptr<QLXDeviceNode>>();
    for (const auto &root : roots)
        if (root)
            walk(root, QString(), w);
    m_lastRowCount = w.out.size();
    // The explicit move is needed because a member of a local is not moved implicitly on return.
    return std::move(w.out);
}

void QLXDeviceTreeController::walk(const std::shared_ptr<QLXDeviceNode> &node, const QString &parentKey,
                                   Walk &w)
{
    QLXDeviceTreeEntry e;
    e.node = node;
    e.depth = w.depth;
    e.hasChildren = !node->children.empty();
    // Runs before e.expanded is read. A node whose own flag stays true is therefore expanded again
    // on each call, even after collapse().
    if (e.hasChildren && node->isExpanded.value())
        expand(node);
    e.expanded = e.hasChildren && isExpanded(node.get());
    e.linesBelow = w.lines;
    // A root's place is its meter; below it, each level's kind and text.
    e.key = parentKey.isEmpty()
                ? QString::number(quintptr(node->device.data()), 16) + QLatin1Char('|') + node->text
                : parentKey + QLatin1Char('/') + QChar(u'0' + int(node->viewType)) +
                      QChar(node->qlxLocalNodeType == QLXLocalNodeType::file ? u'f' : u'd') + node->text;
    // Two records of one name in one folder still get rows of their own.
    if (const int n = w.seen[e.key]++; n > 0)
        e.key += QLatin1Char('#') + QString::number(n);
    // Copied out because e is moved into the list before the children need the key.
    const QString key = e.key;
    const bool expanded = e.expanded;
    w.out.push_back(std::move(e));
    if (!expanded)
        return;
    const size_t n = node->children.size();
    ++w.depth;
    for (size_t i = 0; i < n; ++i) {
        // Of three children the first two push true and the last false, so the line stops at the
        // last one.
        w.lines.push_back(i + 1 < n);
        walk(node->children[i], key, w);
        w.lines.pop_back();
    }
    --w.depth;
}
