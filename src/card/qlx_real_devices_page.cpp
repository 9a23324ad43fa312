/*
 * Shows the hub's device tree in a scroll area, creating tiles only for the rows near the visible
 * part. Change signals go through repaintTree, which merges them into one queued updateRows; that
 * reads the rows from the controller, sizes the body and calls placeTiles, which scrolling and
 * resizing also call directly. Tiles are found again by row key, so a rebuilt tree reuses them.
 * Taps and jumps open nodes in coroutines, each kind with its own busy flag and serial number, and
 * the hub's selected node changes only after an open succeeded.
 */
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

#include <algorithm>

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
        // Only addresses are compared and target is never dereferenced, so a pointer to a freed
        // node is harmless to look up. The result shares ownership and keeps the node alive for
        // the caller.
        if (n.get() == target)
            return n;
        if (auto found = findShared(n->children, target))
            return found;
    }
    return nullptr;
}

// A row widget may be the one whose tap got us here: it goes once that tap is over.
void dropTile(QWidget *tile)
{
    // Hidden at once because the deletion waits for the event loop, and the row would otherwise
    // stay on screen until then.
    tile->hide();
    tile->deleteLater();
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
    // An opener that has been set replaces the hub call altogether. The node is taken by value, so
    // the coroutine's own frame keeps it alive across the wait.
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

    // The hub is looked up on each read of the roots; without one the tree is simply empty.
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

    // The rows are placed by hand at fixed heights, not by the column's layout.
    const auto scroller =
        qlxtreepanel::scroller(this, pal, QStringLiteral("deviceTreeBody"), Qt::ScrollBarAsNeeded);
    m_scroll = scroller.scroll;
    m_body = scroller.body;
    col->addWidget(m_scroll, 1);
    // Both are watched: the viewport's height decides which rows are needed, the body's width how
    // wide they are.
    m_scroll->viewport()->installEventFilter(this);
    m_body->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTiles(); });
    qlxtreepanel::scrollToTopOnSearch(m_scroll);

    if (auto *hub = QLXData::to()) {
        ever(hub->treeChanged, this, [this] { repaintTree(); });
        connect(&hub->jumpEventBus, &QLXJumpEventBus::fired, this,
                [this](QLXDeviceNode *node) { onJump(node); });
        connect(&hub->treeRefreshEventBus, &QLXTreeRefreshEventBus::fired, this, [this](QLXDeviceNode *) {
            if (!m_disposed)
                repaintTree();
        });
    }
    updateRows();
}

QLXRealDevicesPage::~QLXRealDevicesPage()
{
    // Makes repaintTree, updateRows and placeTiles return at once if something still calls them
    // during destruction.
    m_disposed = true;
}

DeviceTreeTile *QLXRealDevicesPage::tileOf(const QLXDeviceNode *node) const
{
    // Searches the placed tiles only, so a node whose row is scrolled far out of view gives null.
    for (auto *t : m_tiles)
        if (t->node() == node)
            return t;
    return nullptr;
}

void QLXRealDevicesPage::repaintTree()
{
    if (m_disposed || m_repaintPending)
        return;
    // Several requests before the event loop runs end in one update. Queuing also lets the tap
    // handler of a tile finish before its row is changed or dropped.
    m_repaintPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a request made during the update below queues another one.
            m_repaintPending = false;
            // The hub is about to show its new roots and will say so: one update then.
            if (auto *hub = QLXData::to(); hub && hub->isShownRootsRebuildPending())
                return;
            updateRows();
        },
        Qt::QueuedConnection);
}

void QLXRealDevicesPage::updateRows()
{
    if (m_disposed)
        return;
    ++m_stats.rowUpdates;
    m_entries = m_tree->rows();
    const int height = int(m_entries.size()) * DeviceTreeTile::kRowHeight;
    m_body->setMinimumHeight(height);
    // At once, so the scroll range is right for a jump that follows.
    const QSize size(m_scroll->viewport()->width(), std::max(height, m_scroll->viewport()->height()));
    // The body is at least as high as the viewport: 10 rows need 360 px, but in a 720 px view it
    // gets 720.
    if (m_body->size() != size)
        m_body->resize(size);
    // Needed even after a resize, because new entries may leave the size as it was and then no
    // resize event comes.
    placeTiles();
}

void QLXRealDevicesPage::placeTiles()
{
    if (m_disposed)
        return;
    // Before the first layout the view has no height yet: assume a screenful.
    constexpr int kMinView = 480;
    const int rowHeight = DeviceTreeTile::kRowHeight;
    const int n = int(m_entries.size());
    const int view = std::max(m_scroll->viewport()->height(), kMinView);
    const int top = m_scroll->verticalScrollBar()->value();
    const int margin = view / 2;
    // Half a view is added on each side. With a 720 px view scrolled to 3600, first is (3600 -
    // 360) / 36 = 90 and last is 4680 / 36 + 1 = 131, so rows 90 to 130 get tiles. At the top the
    // negative result is clamped to 0, and an empty tree gives 0 for both.
    const int first = std::clamp((top - margin) / rowHeight, 0, n);
    const int last = std::clamp((top + view + margin) / rowHeight + 1, first, n);
    const int width = m_body->width();

    auto *hub = QLXData::to();
    Observable<std::shared_ptr<QLXDeviceNode>> *selected = hub ? &hub->selectedNode : nullptr;
    QHash<QString, DeviceTreeTile *> kept;
    std::vector<DeviceTreeTile *> shown;
    shown.reserve(size_t(last - first));
    for (int i = first; i < last; ++i) {
        const QLXDeviceTreeEntry &e = m_entries[size_t(i)];
        // Taking the tile out of the map marks it as used; what is left after the loop has no row
        // any more. A key without a tile gives null.
        DeviceTreeTile *tile = m_tileByKey.take(e.key);
        if (tile && !tile->fits(e)) {
            dropTile(tile);
            tile = nullptr;
        }
        auto node = e.node;
        const bool expanded = e.expanded;
        auto open = [this, node] { onOpen(node); };
        // Holds the state this row was drawn with, so a tap reverses what the user saw. Reused
        // tiles get fresh callbacks on each pass.
        auto expand = [this, node, expanded] { onExpand(node, expanded); };
        if (tile) {
            tile->setEntry(e, std::move(open), std::move(expand));
        } else {
            tile = new DeviceTreeTile(e, std::move(open), std::move(expand), selected, m_body);
            ++m_stats.tilesCreated;
            // A child added to a parent that is already visible stays hidden until it is shown.
            tile->show();
        }
        const QRect geometry(0, i * rowHeight, width, rowHeight);
        if (tile->geometry() != geometry)
            tile->setGeometry(geometry);
        kept.insert(e.key, tile);
        shown.push_back(tile);
    }
    // Rows that left the tree or the view; one may be the row whose tap got us here.
    for (DeviceTreeTile *gone : std::as_const(m_tileByKey))
        dropTile(gone);
    m_tileByKey = std::move(kept);
    m_tiles = std::move(shown);
}

bool QLXRealDevicesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_body || watched == m_scroll->viewport()))
        placeTiles();
    // The event is passed on, as the filter only listens.
    return QWidget::eventFilter(watched, event);
}

void QLXRealDevicesPage::scrollToRow(const QLXDeviceNode *node)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].node.get() != node)
            continue;
        const int rowHeight = DeviceTreeTile::kRowHeight;
        // For row 10 the point is 10 * 36 + 18 = 378 with a margin of 36, so 342 to 414 comes into
        // view: the row and half a row on either side.
        m_scroll->ensureVisible(0, int(i) * rowHeight + rowHeight / 2, 0, rowHeight);
        placeTiles();
        return;
    }
}

void QLXRealDevicesPage::onExpand(const std::shared_ptr<QLXDeviceNode> &node, bool rowExpanded)
{
    if (!node)
        return;
    // The node's own flag has to change along with the controller's state, because rows() expands
    // any parent node whose flag is true and would undo a collapse.
    node->isExpanded.set(!rowExpanded);
    m_tree->toggle(node);
    repaintTree();
}

QCoro::Task<void> QLXRealDevicesPage::onOpen(std::shared_ptr<QLXDeviceNode> node)
{
    // Taps are dropped, not queued, while an open is running.
    if (m_tapBusy || !node || !opensOnTap(*node))
        co_return;
    m_tapBusy = true;
    const quint64 serial = ++m_tapSerial;
    QTimer::singleShot(timing().openGuardMs, this, [this, serial] {
        // The serial ties the guard to its own tap: a timer left from tap 1 must not release the
        // flag that tap 2 holds.
        if (m_tapBusy && m_tapSerial == serial) {
            qlxlog::info(QStringLiteral("device tree: open of a node did not finish, taps accepted again"));
            m_tapBusy = false;
        }
    });
    QPointer<QLXRealDevicesPage> self(this);
    bool ok = false;
    try {
        // The page may be destroyed during this wait, so from here on members are reached only
        // through self. An exception counts as a failed open.
        ok = co_await openNode(node);
    } catch (...) {
        ok = false;
    }
    // A later tap that started after this one timed out decides instead. An
    // open that failed or was stopped leaves what was shown, and selected.
    const bool stale = self && self->m_tapSerial != serial;
    // If tap 1 timed out and tap 2 has started, the serial is 2 and tap 1 is stale: it neither
    // selects its node nor clears the flag. If the page is gone, stale is false and a successful
    // open still sets the selection, which belongs to the hub.
    if (auto *hub = QLXData::to(); hub && !stale && ok)
        hub->selectedNode.set(node);
    if (!self || stale)
        co_return;
    m_tapBusy = false;
    update();
}

QCoro::Task<void> QLXRealDevicesPage::onJump(QLXDeviceNode *raw)
{
    if (m_jumpBusy)
        co_return;
    // Done before the first wait, while the bare pointer can still be checked against the hub;
    // afterwards only the shared node is used.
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
        for (auto up = node->parentNode(); up; up = up->parentNode()) {
            up->isExpanded.set(true);
            // Both records of the state are set: the flag lives on the node and outlasts the page,
            // the controller belongs to the page.
            if (self)
                self->m_tree->expand(up);
        }
        if (auto *hub = QLXData::to())
            hub->selectedNode.set(node);
        if (self && !self->m_disposed) {
            // Updated directly and not through the queued repaintTree, because scrollToRow looks
            // the node up in m_entries and needs the newly expanded rows there.
            self->updateRows();
            self->scrollToRow(node.get());
        }
    }
    // A jump that timed out and was overtaken leaves the flag to the later one.
    if (self && !stale)
        self->m_jumpBusy = false;
}
