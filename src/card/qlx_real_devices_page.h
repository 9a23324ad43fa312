#pragma once
// The device tree panel: the "设备" header over a scrolling tree of the roots
// the data hub shows. A tap opens a meter's live node, calibration node or a
// stored record through the hub and selects it; the hub's jump event opens
// and selects a record; its refresh event repaints.
//
// Rows are widgets only in and near the visible part of the tree, and a row
// keeps its widget across rebuilds of the hub's tree while its place stays:
// a change of one meter touches that meter's rows alone, and however many
// changes come in one event-loop turn, the rows are brought up to date once.

#include "card/qlx_device_tree_controller.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class DeviceTreeTile;
class QScrollArea;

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
    // Every row of the tree, on screen or scrolled away, top to bottom.
    const std::vector<QLXDeviceTreeEntry> &rows() const { return m_entries; }
    // The row widgets, top to bottom: the rows on screen and a margin around them.
    const std::vector<DeviceTreeTile *> &tiles() const { return m_tiles; }
    DeviceTreeTile *tileOf(const QLXDeviceNode *node) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    bool isTapBusy() const { return m_tapBusy; }
    bool isJumpBusy() const { return m_jumpBusy; }

    // Asks for the rows to be brought up to date after the current step.
    void repaintTree();
    bool isRepaintPending() const { return m_repaintPending; }

    // How much work the tree did: row updates and row widgets built.
    struct Stats
    {
        int rowUpdates = 0;
        int tilesCreated = 0;
    };
    const Stats &stats() const { return m_stats; }

    // What a tap and the expand button of a row do (public for the rows).
    QCoro::Task<void> onOpen(std::shared_ptr<QLXDeviceNode> node);
    void onExpand(const std::shared_ptr<QLXDeviceNode> &node, bool rowExpanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> onJump(QLXDeviceNode *node);
    // Reads the rows again and places the row widgets.
    void updateRows();
    // Builds, reuses and drops row widgets for the rows around the view.
    void placeTiles();
    void scrollToRow(const QLXDeviceNode *node);

    std::unique_ptr<QLXDeviceTreeController> m_tree;
    bool m_disposed = false;
    bool m_jumpBusy = false;
    bool m_tapBusy = false;
    bool m_repaintPending = false;
    quint64 m_tapSerial = 0;
    quint64 m_jumpSerial = 0;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    std::vector<QLXDeviceTreeEntry> m_entries;
    std::vector<DeviceTreeTile *> m_tiles;
    QHash<QString, DeviceTreeTile *> m_tileByKey;
    Stats m_stats;
};
