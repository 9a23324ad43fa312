/*
 * Shows the local files as a scrolling column of row widgets and carries out what the user does on
 * them. The manager's shown copies go through the tree controller, which yields a flat list of
 * rows, and repaintTree matches that list by key to the widgets in m_tiles, leaving surplus new
 * rows in m_waiting for timed batches. Taps and drops come back through the callbacks bound in
 * tileFor, change the controller, the manager or the shared selection, and lead to another
 * repaint. The open flag is written to the node behind a copy too, so that it outlasts the copy.
 */
#include "pages/local/qlx_local_file_page.h"

#include "card/qlx_tree_panel.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "pages/local/qlx_local_add_file.h"
#include "pages/local/qlx_local_folder_dialogs.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
using qlxtreepanel::kPanelColor;
// Height in pixels of the strips at the top and bottom of the viewport where a drag makes the tree
// scroll.
constexpr int kEdgeZone = 24;
// New row widgets made in one turn of the event loop.
constexpr int kTilesAtOnce = 100;

// Null when there is no config or it holds no manager, so callers test the result. The pointer is
// borrowed from the config.
QLXLocalManage *manage()
{
    auto *config = QLXConfig::to();
    return config ? config->qlxLocalManage.get() : nullptr;
}

// Returns a reference, so the fallback for a missing manager is a static empty list that outlives
// the call.
const std::vector<std::shared_ptr<LocalNode>> &shownRoots()
{
    static const std::vector<std::shared_ptr<LocalNode>> none;
    auto *m = manage();
    return m ? m->searchLocalNodes : none;
}

// Hands both buttons back through the out parameters, since their taps need the page and are bound
// in its constructor.
QWidget *headerBar(QWidget *parent, QLXIconButton **addFolder, QLXIconButton **import)
{
    QHBoxLayout *row = nullptr;
    QWidget *bar =
        qlxtreepanel::titleBar(QStringLiteral("本地文件"), QStringLiteral("localFilesTitle"), parent, &row);
    QLXIconButton::Options a;
    a.image = QStringLiteral("images/local_folder_add.png");
    a.hoverImage = QStringLiteral("images/local_folder_add_in.png");
    a.width = 32;
    a.height = 32;
    *addFolder = new QLXIconButton(a, bar);
    (*addFolder)->setObjectName(QStringLiteral("addFolder"));
    row->addWidget(*addFolder);
    QLXIconButton::Options i;
    i.image = QStringLiteral("images/local_file_add.png");
    i.hoverImage = QStringLiteral("images/local_file_add_in.png");
    i.width = 32;
    i.height = 32;
    *import = new QLXIconButton(i, bar);
    (*import)->setObjectName(QStringLiteral("importFiles"));
    row->addWidget(*import);
    return bar;
}

QLXPanelOptions panelOptions()
{
    QLXPanelOptions o;
    o.animationMs = 200;
    return o;
}
} // namespace

QLXLocalFilePage::QLXLocalFilePage(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPanelColor);
    setPalette(pal);
    // The explicit reference return type matters: a plain lambda would return a copy of the list.
    // The roots are looked up anew at each call, so the controller is not tied to one state of the
    // manager.
    m_tree = std::make_unique<QLXLocalTreeController>([]() -> const auto & { return shownRoots(); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 30, 0, 0);
    col->setSpacing(0);
    col->addWidget(headerBar(this, &m_addFolder, &m_import));
    m_addFolder->setOnTap([this] { openAddFolder(); });
    m_import->setOnTap([this] { openImport(); });
    col->addSpacing(6);
    col->addWidget(qlxtreepanel::rule(this));
    col->addSpacing(6);

    const auto scroller =
        qlxtreepanel::scroller(this, pal, QStringLiteral("localTreeBody"), Qt::ScrollBarAlwaysOn);
    m_scroll = scroller.scroll;
    m_body = scroller.body;
    m_rows = scroller.rows;
    col->addWidget(m_scroll, 1);
    qlxtreepanel::scrollToTopOnSearch(m_scroll);

    // A tick of 30 ms with a step of 8 gives about 33 ticks a second, some 260 pixels. The scroll
    // bar clamps the value, so running on at either end does no more.
    m_autoScroll.setInterval(30);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] {
        if (auto *bar = m_scroll->verticalScrollBar())
            bar->setValue(bar->value() + m_scrollStep);
    });

    if (auto *m = manage())
        ever(m->treeChanged, this, [this] { rebuildTree(); });
    if (auto *hub = QLXData::to())
        ever(hub->selectedLocalNode, this, [this] { repaintTree(); });
    // The first rows are drawn here, without waiting for a change to be announced.
    rebuildTree();
}

QLXLocalFilePage::~QLXLocalFilePage()
{
    // A repaint or a batch that still comes in while the members are being torn down sees the flag
    // and returns at once.
    m_disposed = true;
}

// Compares node pointers, so it finds the very copy a row shows and not another copy of the same
// master. Null also for a row still in m_waiting, which has no widget yet.
TreeTile *QLXLocalFilePage::tileOf(const LocalNode *node) const
{
    for (auto *t : m_tiles)
        if (t->node() == node)
            return t;
    return nullptr;
}

// The match is exact, letter case included.
TreeTile *QLXLocalFilePage::tileNamed(const QString &name) const
{
    for (auto *t : m_tiles)
        if (t->node()->name == name)
            return t;
    return nullptr;
}

// The controller must hear of the new roots before repaintTree asks it for rows.
void QLXLocalFilePage::rebuildTree()
{
    m_tree->rootsChanged();
    repaintTree();
}

// Brings the widgets in line with the controller's rows in one pass: it reuses by key, makes at
// most kTilesAtOnce new ones, drops the leftovers and puts the result in order. With 250 rows, all
// new, the loop stops at i = 100 and the other 150 wait for two more batches, of 100 and 50.
void QLXLocalFilePage::repaintTree()
{
    if (m_disposed)
        return;
    // Makes the timers of earlier repaints stale: one that was started at count 7 finds 8 and does
    // nothing, so two chains of batches never feed the same list.
    ++m_repaints;
    m_waiting.clear();
    // A row keeps its widget while its place stays, so an open menu, the
    // pointer's hover and a drag under way survive records coming in.
    QHash<QString, TreeTile *> old;
    for (TreeTile *t : m_tiles)
        old.insert(t->entry().key, t);
    std::vector<TreeTile *> dropped;
    std::vector<TreeTile *> shown;
    const std::vector<QLXLocalTreeEntry> rows = m_tree->rows();
    int made = 0;
    size_t i = 0;
    for (; i < rows.size(); ++i) {
        const QLXLocalTreeEntry &e = rows[i];
        // Taking the tile out of the map leaves in it just the tiles that this pass did not use.
        TreeTile *tile = old.take(e.key);
        // The key is the same but the widget cannot show this entry, so it is dropped and a new
        // one takes its place.
        if (tile && !tile->fits(e)) {
            dropped.push_back(tile);
            tile = nullptr;
        }
        // Thousands of new rows (many groups) come a few hundred a turn,
        // so the window answers meanwhile.
        if (!tile && made == kTilesAtOnce)
            break;
        // Reused tiles cost nothing here: 300 kept rows and 5 new ones are all done in this one
        // turn.
        made += tile ? 0 : 1;
        shown.push_back(tileFor(e, tile));
    }
    // The loop stops before row i has a tile, so the waiting part starts with i itself. It is
    // empty when the loop ran to its end.
    m_waiting.assign(rows.begin() + qsizetype(i), rows.end());
    for (TreeTile *gone : std::as_const(old))
        dropped.push_back(gone);
    // One may be the row whose tap got us here: it goes once that tap is over.
    qlxtreepanel::dropTiles(m_rows, dropped);
    // The former tiles are kept under another name because placeTiles must know which widgets
    // already have a place in the layout.
    const std::vector<TreeTile *> laidOut = std::move(m_tiles);
    placeTiles(shown, 0, laidOut);
    m_tiles = std::move(shown);
    if (!m_waiting.empty())
        addTilesLater();
}

void QLXLocalFilePage::addTilesLater()
{
    // After a whole turn of the event loop, its input and paints included:
    // a timer of no delay would run the next batch at once.
    QTimer::singleShot(1, this, [this, repaint = m_repaints] {
        if (repaint == m_repaints)
            addWaitingTiles();
    });
}

void QLXLocalFilePage::addWaitingTiles()
{
    // The list may be empty by now, and a disposed page must not make widgets.
    if (m_disposed || m_waiting.empty())
        return;
    // The last batch is smaller: with 150 waiting, 100 are made now and 50 next time.
    const size_t n = std::min(m_waiting.size(), size_t(kTilesAtOnce));
    std::vector<TreeTile *> more;
    for (size_t i = 0; i < n; ++i)
        more.push_back(tileFor(m_waiting[i], nullptr));
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(n));
    // Must run before m_tiles grows, since its size is the first free place: with 100 tiles shown,
    // the batch starts at index 100. All of these tiles are new, so the list of those already laid
    // out is empty.
    placeTiles(more, int(m_tiles.size()), {});
    m_tiles.insert(m_tiles.end(), more.begin(), more.end());
    if (!m_waiting.empty())
        addTilesLater();
}

void QLXLocalFilePage::placeTiles(const std::vector<TreeTile *> &tiles, int from,
                                  const std::vector<TreeTile *> &laidOut)
{
    // Laid out once for all the rows: every row shown into a live layout
    // would lay out all the others again, for thousands of groups a freeze.
    m_rows->setEnabled(false);
    // A set, because the lookup is made for many rows and a search through the vector would grow
    // with the square of their number.
    const QSet<TreeTile *> inLayout(laidOut.begin(), laidOut.end());
    for (int i = 0; i < int(tiles.size()); ++i) {
        TreeTile *tile = tiles[size_t(i)];
        // A tile already in its place is left alone. If N is to come before A, B and C, N goes in
        // at 0 and pushes the others on, so that A, B and C are then found where they belong and
        // only N is touched.
        const QLayoutItem *item = m_rows->itemAt(from + i);
        if (item && item->widget() == tile)
            continue;
        // A moved tile leaves its old place first, or the layout would hold it twice. New tiles
        // skip this, as the search for them would find nothing.
        if (inLayout.contains(tile))
            m_rows->removeWidget(tile);
        m_rows->insertWidget(from + i, tile);
        tile->show();
    }
    // Enabling alone does not lay anything out; the invalidation after it asks for the single pass
    // that covers all the changes.
    m_rows->setEnabled(true);
    m_rows->invalidate();
}

// The callbacks hold the node by shared pointer, so it lives on while its row can still be tapped
// even if the tree has let go of it. They hold the page by QPointer and do nothing once it is
// gone.
TreeTile *QLXLocalFilePage::tileFor(const QLXLocalTreeEntry &e, TreeTile *reused)
{
    auto node = e.node;
    QPointer<QLXLocalFilePage> self(this);
    QLXTreeTileActions actions;
    actions.onSelect = [self, node] {
        if (self)
            self->onSelect(node);
    };
    actions.onToggle = [self, node] {
        if (self)
            self->onToggle(node);
    };
    actions.onDelete = [self, node] {
        if (self)
            self->askDelete(node);
    };
    // Files get no edit action; their rows leave onEdit unset.
    if (!node->isFile())
        actions.onEdit = [self, node] {
            if (self)
                self->openEdit(node);
        };
    // The actions are replaced along with the entry, because the old ones are bound to the node
    // the row showed before.
    if (reused) {
        reused->setEntry(e, actions);
        return reused;
    }
    auto *hub = QLXData::to();
    auto *selected = hub ? &hub->selectedLocalNode : nullptr;
    // Groups get a plain tile that cannot be dragged. New file rows become DragAndDropTreeTile,
    // which the casts in the drag code rely on.
    if (!node->isFile())
        return new TreeTile(e, actions, selected, m_body);
    QLXDragHost host;
    host.moved = [self](DragAndDropTreeTile *t, QPoint p) {
        if (self)
            self->dragMoved(t, p);
    };
    host.dropped = [self](DragAndDropTreeTile *t, QPoint p) {
        if (self)
            self->dragDropped(t, p);
    };
    return new DragAndDropTreeTile(e, actions, selected, host, m_body);
}

// A selected group gives its own path, a selected file that of the group it lies in. The dialogs
// for a new group and for an import start with it as the chosen parent.
QString QLXLocalFilePage::selectedGroupPath()
{
    auto *hub = QLXData::to();
    const auto node = hub ? hub->selectedLocalNode.value() : nullptr;
    if (!node)
        return QString();
    // The selection may be a shown copy, so the path is worked out from its master.
    LocalNode *m = node->master();
    if (!m->isFile())
        return QLXLocalManage::getNodeGroup(m);
    auto up = m->parentNode();
    return up ? QLXLocalManage::getNodeGroup(up.get()) : QString();
}

// Groups are not selected by this path: anything but a file is ignored.
void QLXLocalFilePage::onSelect(const std::shared_ptr<LocalNode> &node)
{
    if (!node || !node->isFile())
        return;
    auto *hub = QLXData::to();
    if (!hub)
        return;
    if (hub->selectedLocalNode.value() == node)
        hub->selectedLocalNode.refresh(); // a second tap selects it once more
    else
        hub->selectedLocalNode.set(node);
    // Runs after both branches, when the selection already holds the tapped node.
    hub->hitTestLocalFileSelectedData();
}

// The controller decides the new state, and the flag is then copied to the node and to its source.
// Without the source, copies made later would not know that the row was opened or closed.
void QLXLocalFilePage::onToggle(const std::shared_ptr<LocalNode> &node)
{
    if (!node)
        return;
    m_tree->toggle(node.get());
    const bool open = m_tree->isExpanded(node.get());
    node->expanded = open;
    if (node->source)
        node->source->expanded = open;
    // After the chevron's own click handling: the row may be rebuilt.
    QPointer<QLXLocalFilePage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->repaintTree();
    });
}

// Sets the flag on the given node, on its master and on the shown copies of that master, and tells
// the controller of each copy. It does not redraw; the caller does that afterwards.
void QLXLocalFilePage::expandGroup(const std::shared_ptr<LocalNode> &group)
{
    if (!group)
        return;
    LocalNode *master = group->master();
    group->expanded = true;
    master->expanded = true;
    m_tree->expand(group.get());
    // The copies shown now may have been made before the flag was set.
    std::function<void(const std::vector<std::shared_ptr<LocalNode>> &)> walk = [&](const auto &list) {
        // The given group may come straight from the manager and not be a shown copy, so copies
        // are matched by their common master. The walk goes on below a match as well.
        for (const auto &n : list) {
            if (n->master() == master) {
                n->expanded = true;
                m_tree->expand(n.get());
            }
            walk(n->children);
        }
    };
    walk(shownRoots());
}

// The dialogs live in the overlay and not in this page, so both hooks check that the page still
// exists and otherwise do nothing.
QLXLocalTreeHooks QLXLocalFilePage::treeHooks()
{
    QPointer<QLXLocalFilePage> self(this);
    QLXLocalTreeHooks hooks;
    hooks.expand = [self](const std::shared_ptr<LocalNode> &g) {
        if (self)
            self->expandGroup(g);
    };
    hooks.redraw = [self] {
        if (self)
            self->rebuildTree();
    };
    return hooks;
}

void QLXLocalFilePage::openAddFolder()
{
    auto *overlay = QLXOverlay::of(this);
    auto *m = manage();
    auto *hub = QLXData::to();
    if (!overlay || !m)
        return;
    // Groups, parent path and hooks are gathered now and captured by value, so the panel's builder
    // needs nothing from this page.
    const QStringList groups = m->getAllGroup();
    const QString parent = selectedGroupPath();
    const QLXLocalTreeHooks hooks = treeHooks();
    auto *selected = hub ? &hub->selectedLocalNode : nullptr;
    overlay->openPanel(
        QStringLiteral("localAddFolder"),
        [groups, parent, hooks, selected](QLXOverlay::Closer close) -> QWidget * {
            // The closer goes to the window as well as to the body, so either can close the panel.
            // The body is 252 high, 48 less than the 300 given to the window; the import panel
            // keeps the same gap with 552 and 600.
            return new QLXModalWinWidget(
                300, 700, close, QStringLiteral("新建分组"),
                new QLXLocalAddFolder(700, 252, close, groups, parent, hooks, selected));
        },
        panelOptions());
}

// Files need a group to go into, so with no groups there is a toast and no dialog.
void QLXLocalFilePage::openImport()
{
    auto *m = manage();
    if (!m || m->localNodes.isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("请先添加分组"));
        return;
    }
    auto *overlay = QLXOverlay::of(this);
    if (!overlay)
        return;
    const QStringList groups = m->getAllGroup();
    const QString parent = selectedGroupPath();
    const QLXLocalTreeHooks hooks = treeHooks();
    overlay->openPanel(
        QStringLiteral("localAddFile"),
        [groups, parent, hooks](QLXOverlay::Closer close) -> QWidget * {
            return new QLXModalWinWidget(600, 700, close, QStringLiteral("文件导入"),
                                         new QLXLocalAddFile(700, 552, close, groups, parent, hooks));
        },
        panelOptions());
}

void QLXLocalFilePage::openEdit(const std::shared_ptr<LocalNode> &node)
{
    auto *overlay = QLXOverlay::of(this);
    auto *m = manage();
    if (!overlay || !m || !node)
        return;
    const QStringList groups = m->getAllGroup();
    const QLXLocalTreeHooks hooks = treeHooks();
    overlay->openPanel(
        QStringLiteral("localModifiedFolder"),
        [groups, node, hooks](QLXOverlay::Closer close) -> QWidget * {
            // The node is captured by shared pointer and stays valid while the dialog is open,
            // even if the tree is rebuilt meanwhile.
            return new QLXModalWinWidget(300, 700, close, QStringLiteral("修改分组"),
                                         new QLXLocalEditFolder(700, 252, close, groups, node, hooks));
        },
        panelOptions());
}

// Only asks; the deletion itself is in deleteConfirmed. For a group the text also warns that the
// files in it go too.
void QLXLocalFilePage::askDelete(const std::shared_ptr<LocalNode> &node)
{
    if (!node)
        return;
    const bool file = node->isFile();
    const QString text =
        file ? QLXReportData::getTranslateStr(QStringLiteral("文件")) + QLatin1Char(' ') +
                   QLXFunctions::visibleText(node->name) + QLatin1Char(' ') +
                   QLXReportData::getTranslateStr(QStringLiteral("即将被删除, 删除后无法恢复, 请谨慎操作!"))
             : QLXReportData::getTranslateStr(QStringLiteral("分组")) + QLatin1Char(' ') +
                   QLXFunctions::visibleText(node->name) + QLatin1Char(' ') +
                   QLXReportData::getTranslateStr(
                       QStringLiteral("即将被删除，删除后分组下的文件也将被删除，请谨慎操作！"));
    auto *content = new QLabel;
    content->setObjectName(QStringLiteral("deleteQuestion"));
    content->setTextFormat(Qt::PlainText); // the name is the user's, shown as it is
    content->setWordWrap(true);
    content->setFixedWidth(450);
    content->setFont(QLXText::textStyle14w400(Qt::black).font());
    content->setText(text);
    // The page may be gone by the time the question is answered. The question closes in any case,
    // whether or not the deletion succeeded.
    QPointer<QLXLocalFilePage> self(this);
    QLXToastUtil::smallConfirmCancelWidget(
        [](QLXToastUtil::Close close) { close(); }, content,
        [self, node](QLXToastUtil::Close close) {
            if (self)
                self->deleteConfirmed(node);
            close();
        },
        QStringLiteral("确认删除"), file ? QStringLiteral("删除文件") : QStringLiteral("删除分组"), 400);
}

// The order counts: find the neighbour, delete, select the neighbour, repaint, then save. A failed
// deletion returns before the last three, so selection and saved data stay as they were.
bool QLXLocalFilePage::deleteConfirmed(const std::shared_ptr<LocalNode> &node)
{
    auto *m = manage();
    if (!m || !node)
        return false;
    // The neighbour in the tree's own order, kept as the node itself: a name
    // could match its twin in other letter case.
    const auto next = QLXLocalManage::getNextNode(node.get());
    // The master is held by shared pointer across the deletion, since the shown copy may be
    // replaced by it.
    const LocalNodePtr nextMaster = next ? next->master()->shared_from_this() : nullptr;
    Observable<QString> error;
    if (!m->deleteNode(node.get(), error)) {
        QLXFunctions::showToast(error.value().isEmpty() ? QStringLiteral("删除失败") : error.value());
        return false;
    }
    QLXFunctions::showToast(QStringLiteral("删除成功"));
    // The copy to select is asked for after the deletion, so it belongs to the tree as it is now.
    if (auto *hub = QLXData::to())
        hub->selectedLocalNode.set(m->getVisibleNode(nextMaster.get()));
    repaintTree();
    m->syncToLocal();
    return true;
}

// ---- drag and drop ----

TreeTile *QLXLocalFilePage::targetAt(QPoint globalPos) const
{
    // Group rows are passed over, so a file is dropped into a group by way of a file row in it.
    // The point is mapped into each tile's own coordinates, which takes the scroll position into
    // account.
    for (auto *t : m_tiles) {
        if (!t->isVisible() || !t->node()->isFile())
            continue;
        if (t->rect().contains(t->mapFromGlobal(globalPos)))
            return t;
    }
    return nullptr;
}

void QLXLocalFilePage::clearDropHints()
{
    for (auto *t : m_tiles)
        t->setDropHint(QLXDropPosition::none);
}

void QLXLocalFilePage::dragMoved(DragAndDropTreeTile *tile, QPoint globalPos)
{
    // Old hints go first, so at most one row shows a hint, and none does when the pointer is over
    // no fitting row.
    clearDropHints();
    if (auto *target = targetAt(globalPos); target && target != tile) {
        auto *dnd = static_cast<DragAndDropTreeTile *>(target);
        if (dnd->acceptsDrop(tile->node()))
            target->setDropHint(mapDropPosition(target->mapFromGlobal(globalPos).y(), target->height()));
    }
    // Near the top or bottom edge the tree scrolls by itself.
    const QPoint inView = m_scroll->viewport()->mapFromGlobal(globalPos);
    const int h = m_scroll->viewport()->height();
    // In a viewport 400 high, y below 24 gives -8 and y above 376 gives 8; 24 and 376 themselves
    // give 0. A pointer outside the viewport, such as y = -5, scrolls too.
    m_scrollStep = inView.y() < kEdgeZone ? -8 : inView.y() > h - kEdgeZone ? 8 : 0;
    // A running timer is not started again: that would begin its 30 ms anew, and a pointer moving
    // faster than that would hold the scrolling back.
    if (m_scrollStep != 0 && !m_autoScroll.isActive())
        m_autoScroll.start();
    else if (m_scrollStep == 0)
        m_autoScroll.stop();
}

void QLXLocalFilePage::dragDropped(DragAndDropTreeTile *tile, QPoint globalPos)
{
    // Comes before the checks, so the scrolling and the hints end even when the drop is refused.
    m_autoScroll.stop();
    clearDropHints();
    auto *target = targetAt(globalPos);
    if (!target || target == tile || !static_cast<DragAndDropTreeTile *>(target)->acceptsDrop(tile->node()))
        return;
    // Worked out just as in dragMoved, so the drop takes the position that the hint showed.
    const auto position = mapDropPosition(target->mapFromGlobal(globalPos).y(), target->height());
    // Keep the rows' nodes: the move rebuilds the rows.
    auto dragged = tile->entry().node;
    auto onto = target->entry().node;
    onNodeAccepted(dragged.get(), onto, position);
}

// Turns the drop position into a group and moves the file there; the place among its siblings is
// not passed on.
bool QLXLocalFilePage::onNodeAccepted(LocalNode *dragged, const std::shared_ptr<LocalNode> &target,
                                      QLXDropPosition position)
{
    auto *m = manage();
    if (!m || !dragged || !target || position == QLXDropPosition::none)
        return false;
    std::shared_ptr<LocalNode> group = target;
    // Before or after a row means the group around it, and so does inside when the target is a
    // file. A file dropped on file Y of group G thus goes to G in all three cases; only inside on
    // a group means that group itself.
    if (position != QLXDropPosition::inside || target->isFile())
        group = target->parentNode();
    // A target without a parent gives no group to move into.
    if (!group)
        return false;
    // Done before the move, so that the flag is already set on the master if the move leads to new
    // copies.
    if (position == QLXDropPosition::inside)
        expandGroup(group);
    Observable<QString> error;
    if (!m->moveFileNode(dragged, group.get(), error)) {
        QLXFunctions::showToast(error.value());
        return false;
    }
    repaintTree();
    m->syncToLocal();
    return true;
}
