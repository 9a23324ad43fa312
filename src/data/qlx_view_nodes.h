#pragma once
// What the data view can show: the kinds of device tree nodes, the two
// workspaces, and the two tree nodes the data hub keeps selected.

#include "data/qlx_base_data.h"
#include "data/qlx_sd_data.h"
#include "platform/observable.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QLXDevice;

// What a device tree node opens.
enum class QLXRealViewType { none, real, history, cal };
// Whether the data view shows the selected device tree node or local file.
enum class QLXWorkSpaceViewType { real, local };
// `file` marks a record (a local record file or a meter's record node).
enum class QLXLocalNodeType { file, folder };

// One node of the device tree.
class QLXDeviceNode
{
public:
    QLXDeviceNode(QLXRealViewType viewType, QLXDevice *device, QString text,
                  QLXLocalNodeType qlxLocalNodeType = QLXLocalNodeType::folder, QString image = QString());
    QLXDeviceNode(const QLXDeviceNode &) = delete;
    QLXDeviceNode &operator=(const QLXDeviceNode &) = delete;

    QLXRealViewType viewType;
    QLXLocalNodeType qlxLocalNodeType;
    QPointer<QLXDevice> device;
    QString text;
    QString image;
    std::shared_ptr<QLXSdData> sdData; // the stored record of a record node
    Observable<bool> isExpanded{true};
    std::vector<std::shared_ptr<QLXDeviceNode>> children;
    std::weak_ptr<QLXDeviceNode> parent; // empty for a root
};

// One node of the local files tree: a group or a record file.
class LocalNode
{
public:
    QLXLocalNodeType type = QLXLocalNodeType::folder;
    QString name;
    std::shared_ptr<QLXBaseData> data; // the record loaded from the file; none for a group
};
