#pragma once
// A node of the local files tree: a group folder or a record file.

#include <QString>
#include <memory>
#include <vector>

class QLXBaseData;

// Whether a tree node is a record file or a folder; the device tree uses it too.
enum class QLXLocalNodeType { file, folder };

class LocalNode
{
public:
    QLXLocalNodeType type = QLXLocalNodeType::folder;
    QString name;
    std::shared_ptr<QLXBaseData> data; // a file's loaded record (a QLXHistoryData), or none
    std::vector<std::shared_ptr<LocalNode>> children;
    LocalNode *parent = nullptr;
};
