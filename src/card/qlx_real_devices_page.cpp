#include "card/qlx_real_devices_page.h"

#include "card/qlx_device_tree_tile.h"
#include "card/qlx_tree_panel.h"
#include "data/qlx_data.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using qlxtreepanel::kPanelColor;

// Only the live node, the calibration node and record nodes open on a tap.
bool opensOnTap(const QLXDeviceNode &node)
{
    return node.viewType == QLXRealViewType::real || node.viewType == QLXRealViewType::cal || node.isRecord();
}

std::shared_ptr<QLXDeviceNode> findShared(const std::vector<std::shared_ptr<QLXDeviceNode>> &list,
                                          const QLXDeviceNode *target)
{
    for (const auto &n : list) {
        if (n.get() == target)
            return n;
        if (auto found = findShared(n->children, target))
            return found;
    }
    return nullptr;
}

// The jump event carries a bare node: take it only while the hub's tree
// still holds it, so a node from a replaced tree is never touched.
std::shared_ptr<QLXDeviceNode> resolveInHub(QLXData *hub, const QLXDeviceNode *node)
{
    if (!hub || !node)
        return nullptr;
    if (auto n = findShared(hub->searchDeviceNodes.items(), node))
        return n;
    return findShared(hub->deviceNodes.items(), node);
}
} // namespace

QLXRealDevicesPage::Timing &QLXRealDevicesPage::timing()
{
    static Timing t;
    return t;
}

QLXRealDevicesPage::Opener &QLXRealDevicesPage::opener()
{
    static Opener o;
    return o;
}

namespace {
QCoro::Task<bool> openNode(std::shared_ptr<QLXDeviceNode> node)
{
    if (auto &custom = QLXRealDevicesPage::opener())
        co_return co_await custom(std::move(node));
    auto *hub = QLXData::to();
    if (!hub)
        co_return false;
    co_return co_await hub->hitTestRealViewSelectedData(std::move(node));
}
} // namespace

QLXRealDevicesPage::QLXRealDevicesPage(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPanelColor);
    setPalette(pal);

    m_tree = std::make_unique<QLXDeviceTreeController>([] {
        auto *hub = QLXData::to();
        return hub ? hub->searchDeviceNodes.items() : std::vector<std::shared_ptr<QLXDeviceNode>>();
    });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(qlxtreepanel::titleBar(QStringLiteral("设备"), QStringLiteral("devicesTitle"), this));
    col->addSpacing(12);
    col->addWidget(qlxtreepanel::rule(this));
    col->addSpacing(6);

    const auto scroller =
        qlxtreepanel::scroller(this, pal, QStringLiteral("deviceTreeBody"), Qt::ScrollBarAsNeeded);
    m_scroll = scroller.scroll;
    m_body = scroller.body;
    m_rows = scroller.rows;
    col->addWidget(m_scroll, 1);

    if (auto *hub = QLXData::to()) {
        ever(hub->treeChanged, this, [this] { repaintTree(); });
        connect(&hub->jumpEventBus, &QLXJumpEventBus::fired, this,
                [this](QLXDeviceNode *node) { onJump(node); });
        connect(&hub->treeRefreshEventBus, &QLXTreeRefreshEventBus::fired, this, [this](QLXDeviceNode *) {
            if (!m_disposed)
                repaintTree();
        });
    }
    repaintTree();
}

QLXRealDevicesPage::~QLXRealDevicesPage()
{
    m_disposed = true;
}

DeviceTreeTile *QLXRealDevicesPage::tileOf(const QLXDeviceNode *node) const
{
    for (auto *t : m_tiles)
        if (t->node() == node)
            return t;
    return nullptr;
}

void QLXRealDevicesPage::repaintTree()
{
    if (m_disposed)
        return;
    qlxtreepanel::dropTiles(m_rows, m_tiles);
    auto *hub = QLXData::to();
    Observable<std::shared_ptr<QLXDeviceNode>> *selected = hub ? &hub->selectedNode : nullptr;
    int index = 0;
    for (const QLXDeviceTreeEntry &e : m_tree->rows()) {
        auto node = e.node;
        const bool expanded = e.expanded;
        auto *tile = new DeviceTreeTile(
            e, [this, node] { onOpen(node); }, [this, node, expanded] { onExpand(node, expanded); }, selected,
            m_body);
        m_rows->insertWidget(index++, tile);
        m_tiles.push_back(tile);
    }
}

void QLXRealDevicesPage::onExpand(const std::shared_ptr<QLXDeviceNode> &node, bool rowExpanded)
{
    if (!node)
        return;
    node->isExpanded.set(!rowExpanded);
    m_tree->toggle(node.get());
    // After the button's own click handling: the row is replaced.
    QTimer::singleShot(0, this, [this] { repaintTree(); });
}

QCoro::Task<void> QLXRealDevicesPage::onOpen(std::shared_ptr<QLXDeviceNode> node)
{
    if (m_tapBusy || !node || !opensOnTap(*node))
        co_return;
    m_tapBusy = true;
    const quint64 serial = ++m_tapSerial;
    QTimer::singleShot(timing().openGuardMs, this, [this, serial] {
        if (m_tapBusy && m_tapSerial == serial) {
            qlxlog::info(QStringLiteral("device tree: open of a node did not finish, taps accepted again"));
            m_tapBusy = false;
        }
    });
    QPointer<QLXRealDevicesPage> self(this);
    bool ok = false;
    try {
        ok = co_await openNode(node);
    } catch (...) {
        ok = false;
    }
    // A later tap that started after this one timed out decides instead.
    const bool stale = self && self->m_tapSerial != serial;
    if (auto *hub = QLXData::to(); hub && !stale)
        hub->selectedNode.set(ok ? node : nullptr);
    if (!self || stale)
        co_return;
    m_tapBusy = false;
    update();
}

QCoro::Task<void> QLXRealDevicesPage::onJump(QLXDeviceNode *raw)
{
    if (m_jumpBusy)
        co_return;
    auto node = resolveInHub(QLXData::to(), raw);
    if (!node)
        co_return;
    m_jumpBusy = true;
    const quint64 serial = ++m_jumpSerial;
    QTimer::singleShot(timing().openGuardMs, this, [this, serial] {
        if (m_jumpBusy && m_jumpSerial == serial)
            m_jumpBusy = false;
    });
    QPointer<QLXRealDevicesPage> self(this);
    bool ok = false;
    try {
        ok = co_await openNode(node);
    } catch (...) {
        ok = false;
    }
    const bool stale = self && self->m_jumpSerial != serial;
    if (ok && !stale) {
        // Its app folder, and the branches above it, so the record is in view.
        for (QLXDeviceNode *up = node->parent; up; up = up->parent) {
            up->isExpanded.set(true);
            if (self)
                self->m_tree->expand(up);
        }
        if (auto *hub = QLXData::to())
            hub->selectedNode.set(node);
        if (self && !self->m_disposed) {
            self->repaintTree();
            if (auto *tile = self->tileOf(node.get()))
                self->m_scroll->ensureWidgetVisible(tile);
        }
    }
    if (self && !stale)
        self->m_jumpBusy = false;
}
