#pragma once
// Which rows of the local files tree are open, and the rows the panel shows:
// the visible copies of the roots, walked depth first into open groups.
// Open state is kept per row object; the copies are new after every
// rebuild, so the panel re-opens them from their `expanded` flags.

#include "cfg/local_files/qlx_local_node.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

struct QLXLocalTreeEntry
{
    std::shared_ptr<LocalNode> node;
    int depth = 0;
    bool expanded = false;
    bool hasChildren = false;
    // Per level 0..depth-1: whether that level's guide line goes on below the row.
    std::vector<bool> linesBelow;
    // The row's place in the tree (its root's folder, then each level's kind
    // and name), the same for the copies of a rebuild; unique among the rows.
    QString key;
};

class QLXLocalTreeController
{
public:
    using RootsFn = std::function<const std::vector<std::shared_ptr<LocalNode>> &()>;
    explicit QLXLocalTreeController(RootsFn roots) : m_roots(std::move(roots)) {}

    bool isExpanded(const LocalNode *node) const { return m_open.count(node) > 0; }
    void expand(const LocalNode *node) { m_open.insert(node); }
    void collapse(const LocalNode *node) { m_open.erase(node); }
    void toggle(const LocalNode *node) { isExpanded(node) ? collapse(node) : expand(node); }

    // The roots' contents changed: forget the old rows and open every shown
    // copy whose `expanded` flag is set.
    void rootsChanged()
    {
        m_open.clear();
        std::function<void(const std::vector<std::shared_ptr<LocalNode>> &)> walk = [&](const auto &list) {
            for (const auto &n : list) {
                if (n->expanded)
                    m_open.insert(n.get());
                walk(n->children);
            }
        };
        walk(m_roots());
    }

    std::vector<QLXLocalTreeEntry> rows() const
    {
        std::vector<QLXLocalTreeEntry> out;
        std::vector<bool> lines;
        QHash<QString, int> seen;
        std::function<void(const std::vector<std::shared_ptr<LocalNode>> &, int, const QString &)> walk =
            [&](const auto &list, int depth, const QString &parentKey) {
                for (size_t i = 0; i < list.size(); ++i) {
                    const auto &n = list[i];
                    QLXLocalTreeEntry e;
                    e.node = n;
                    e.depth = depth;
                    e.hasChildren = !n->children.empty();
                    e.expanded = e.hasChildren && isExpanded(n.get());
                    e.linesBelow = lines;
                    if (depth > 0)
                        e.linesBelow.push_back(i + 1 < list.size());
                    e.key = (depth == 0 ? n->rootLocalPath : parentKey) + QLatin1Char('/') +
                            QLatin1Char(n->isFile() ? 'f' : 'd') + n->name;
                    // Two nodes of one name in one place still get rows of their own.
                    if (const int dup = seen[e.key]++; dup > 0)
                        e.key += QLatin1Char('#') + QString::number(dup);
                    out.push_back(e);
                    if (e.expanded) {
                        if (depth > 0)
                            lines.push_back(i + 1 < list.size());
                        walk(n->children, depth + 1, e.key);
                        if (depth > 0)
                            lines.pop_back();
                    }
                }
            };
        walk(m_roots(), 0, QString());
        return out;
    }

private:
    RootsFn m_roots;
    std::unordered_set<const LocalNode *> m_open;
};
