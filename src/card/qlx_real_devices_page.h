#pragma once
// The device tree panel: the "设备" header over a scrolling tree of the roots
// the data hub shows. A tap opens a meter's live node, calibration node or a
// stored record through the hub and selects it; the hub's jump event opens
// and selects a record; its refresh event repaints.

#include "card/qlx_device_tree_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class DeviceTreeTile;
class QScrollArea;
class QVBoxLayout;

class QLXRealDevicesPage : public QWidget
{
    Q_OBJECT
public:
    // An open that never ends would keep the tree deaf to taps; past this
    // time the busy flag is dropped (tests shorten it).
    struct Timing
    {
        int openGuardMs = 30000;
    };
    static Timing &timing();
    // How a node is opened: the data hub's open unless replaced (tests put
    // in opens that fail or take their time).
    using Opener = std::function<QCoro::Task<bool>(std::shared_ptr<QLXDeviceNode>)>;
    static Opener &opener();

    explicit QLXRealDevicesPage(QWidget *parent = nullptr);
    ~QLXRealDevicesPage() override;

    QLXDeviceTreeController *treeController() const { return m_tree.get(); }
    // The rows on screen, top to bottom.
    const std::vector<DeviceTreeTile *> &tiles() const { return m_tiles; }
    DeviceTreeTile *tileOf(const QLXDeviceNode *node) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isTapBusy() const { return m_tapBusy; }
    bool isJumpBusy() const { return m_jumpBusy; }

    // Builds every row anew from the tree controller.
    void repaintTree();

    // What a tap and the expand button of a row do (public for the rows).
    QCoro::Task<void> onOpen(std::shared_ptr<QLXDeviceNode> node);
    void onExpand(const std::shared_ptr<QLXDeviceNode> &node, bool rowExpanded);

private:
    QCoro::Task<void> onJump(QLXDeviceNode *node);

    std::unique_ptr<QLXDeviceTreeController> m_tree;
    bool m_disposed = false;
    bool m_jumpBusy = false;
    bool m_tapBusy = false;
    quint64 m_tapSerial = 0;
    quint64 m_jumpSerial = 0;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::vector<DeviceTreeTile *> m_tiles;
};
