#pragma once
// A node of the device tree: a meter's root, its live node, its records
// branch with one folder per measuring app and their record nodes, or its
// calibration node.

#include "cfg/local_files/qlx_local_node.h"
#include "data/qlx_device.h"
#include "platform/observable.h"

#include <QPointer>

#include <QString>
#include <memory>
#include <vector>

class QLXSdData;

// What a device tree node opens.
enum class QLXRealViewType { none, real, history, cal };
// What the data view shows: a meter's node or a local record file.
enum class QLXWorkSpaceViewType { real, local };

QString toString(QLXRealViewType t);      // "QLXRealViewType.none" ...
QString toString(QLXWorkSpaceViewType t); // "QLXWorkSpaceViewType.real" ...

class QLXDeviceNode : public std::enable_shared_from_this<QLXDeviceNode>
{
public:
    QLXDeviceNode(QLXRealViewType viewType, QLXDevice *device, QString text,
                  QLXLocalNodeType qlxLocalNodeType = QLXLocalNodeType::folder, QString image = QString());

    QLXRealViewType viewType;
    QLXLocalNodeType qlxLocalNodeType;
    QPointer<QLXDevice> device; // owned by the managed list; empty once the meter is deleted
    QString text;
    QString image;
    std::shared_ptr<QLXSdData> sdData;
    Observable<bool> isExpanded{true};
    std::vector<std::shared_ptr<QLXDeviceNode>> children;
    // A node outlives its tree when something keeps it (the selection, an
    // open under way, a page): so the link up is weak, and what the node needs
    // of its parent (the app folder's text, that it had one) is kept by value.
    std::weak_ptr<QLXDeviceNode> parent;
    bool hasParent = false;

    std::shared_ptr<QLXDeviceNode> parentNode() const { return parent.lock(); }
    // The parent's text; once the parent is gone, the text it had when linked.
    QString parentText() const;
    // A deep copy; the copies' parent links point inside the copy.
    std::shared_ptr<QLXDeviceNode> copy() const;
    std::shared_ptr<QLXDeviceNode> nextBrotherNode() const;
    // Links the child to this node; this node must be held by a shared_ptr.
    void appendChild(std::shared_ptr<QLXDeviceNode> child);
    // The same node of the same meter (by its object, else by its SN), in any
    // rebuild of the tree: its kind, and below the meter's root its text (a
    // record also its app folder's text).
    bool isSameNode(const QLXDeviceNode &other) const;
    bool isRecord() const
    {
        return viewType == QLXRealViewType::history && qlxLocalNodeType == QLXLocalNodeType::file;
    }

private:
    QString m_parentText;
};
