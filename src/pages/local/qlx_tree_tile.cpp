/*
 * Builds, refreshes and paints single rows of the local files tree, runs their more menu and turns
 * a held file row into a drag. A row keeps its entry and actions in m_entry and m_actions, and
 * callbacks read them when they run, so setEntry can swap in a newer node without rebuilding the
 * widgets; call fits first. The menu sits in the overlay, shares its hovered index with the row
 * and closes before an action runs. A drag goes from press through the hold timer to startDrag,
 * then reports pointer positions to the host until the release ends it.
 */
#include "pages/local/qlx_tree_tile.h"

#include "card/qlx_tree_panel.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "data/qlx_history_data.h"
#include "platform/ui/qlx_assets.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
const QColor kMenuColor = QColor::fromRgba(0xFF343E48);
// The top byte is alpha: 0x33 is 51 of 255, a fifth, so this is only a tint and needs the menu's
// own filled background below it.
const QColor kMenuHoverColor = QColor::fromRgba(0x33FFFFFF);
const QColor kDropColor = QColor(Qt::yellow);
const QColor kUnavailableColor = QColor::fromRgba(0x66FFFFFF);
// The layout margins and the box in paintEvent both use these two, which keeps the content inside
// the painted box.
constexpr int kStartSpace = 2;
constexpr int kEndSpace = 8;

// A user's name, shown as it is (never looked up as a translation).
class PlainName : public qlxtreepanel::PlainElidedLabel
{
public:
    PlainName(const QString &text, QColor color, QWidget *parent)
        : PlainElidedLabel(text, color, TreeTile::kLabelWidth, TreeTile::kLabelWidth, parent)
    {
        // Mouse events fall through to the label widget below, which carries the tooltip, and from
        // there to the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// One entry of a row's more menu. The menu lives in the overlay and may
// outlast its row by a moment: it reaches the row only through a guard.
class MenuEntry : public QWidget
{
public:
    MenuEntry(const QString &icon, const QString &label, int index, TreeTile *owner,
              std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_index(index), m_row(owner), m_onTap(std::move(onTap))
    {
        // menuEntries recognises entries by this height and openMenu multiplies it for the menu's
        // height, so the three places must change together.
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
        setObjectName(label);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(5, 4, 5, 4);
        row->setSpacing(5);
        auto *pic = new QLabel(this);
        pic->setFixedSize(32, 32);
        pic->setPixmap(QLXAssets::pixmap(icon, QSize(32, 32), Qt::white, devicePixelRatioF()));
        row->addWidget(pic);
        row->addWidget(
            new QLXText(label, QLXText::textStyle14w400(Qt::white), Qt::AlignLeft | Qt::AlignVCenter, this));
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_row && m_row->menuHovered.value() == m_index ? kMenuHoverColor : kMenuColor);
    }
    void enterEvent(QEnterEvent *) override { setHovered(m_index); }
    void leaveEvent(QEvent *) override
    {
        // Clears the shared index only while it is still this entry's, so another entry's
        // highlight is not wiped.
        if (m_row && m_row->menuHovered.value() == m_index)
            setHovered(-1);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) {
            // The call closes the menu, which can destroy this entry and m_onTap with it; the copy
            // keeps the running closure alive.
            auto fn = m_onTap;
            fn();
        }
    }

private:
    void setHovered(int i)
    {
        // The index lives in the row, -1 meaning none. Once the row is gone there is nothing to
        // write and the entry paints in its plain colour.
        if (m_row)
            m_row->menuHovered.set(i);
        update();
    }
    int m_index;
    QPointer<TreeTile> m_row;
    std::function<void()> m_onTap;
};
} // namespace

// The bands are uneven: 30% above, 30% inside, 40% below. In a row 32 high, y = 9 is above, 10 to
// 19 is inside and 20 is below; y = 32 is already outside and gives none.
QLXDropPosition mapDropPosition(double y, double rowHeight)
{
    if (rowHeight <= 0 || y < 0 || y >= rowHeight)
        return QLXDropPosition::none;
    if (y < 0.3 * rowHeight)
        return QLXDropPosition::above;
    if (y < 0.6 * rowHeight)
        return QLXDropPosition::inside;
    return QLXDropPosition::below;
}

// The entry's node must not be null. `selected` may be null, and the row then never shows as
// selected; otherwise it must outlive the row, since painting reads it.
TreeTile::TreeTile(QLXLocalTreeEntry entry, QLXTreeTileActions actions,
                   Observable<std::shared_ptr<LocalNode>> *selected, QWidget *parent)
    : QLXTreeRow(parent), m_entry(std::move(entry)), m_actions(std::move(actions)), m_selected(selected)
{
    setFixedHeight(kRowHeight);
    const LocalNode &node = *m_entry.node;
    auto *row = new QHBoxLayout(this);
    // The indent is a layout margin: depth 2 starts at 2 * 25 + 2 = 52.
    row->setContentsMargins(m_entry.depth * kIndent + kStartSpace, 0, kEndSpace, 0);
    row->setSpacing(0);

    auto *label = new QWidget(this);
    label->setMaximumWidth(kLabelWidth);
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    if (node.isFile()) {
        // Made without a picture; refreshIcon chooses it here and again after setEntry. Groups
        // keep m_icon null, which refreshIcon checks for.
        m_icon = qlxtreepanel::iconLabel(QString(), QSize(16, 16), Qt::white, label);
        refreshIcon();
        labelRow->addWidget(m_icon);
        labelRow->addSpacing(5);
    }
    m_name = new PlainName(node.name, Qt::white, label);
    labelRow->addWidget(m_name, 1);
    // Read at every show: a file's record can fail while the row stays.
    QLXTooltip::attach(label, [this] {
        LocalNode *n = m_entry.node.get();
        const QString why = whyUnusable();
        if (!why.isEmpty()) {
            QString tip = QLXReportData::getTranslateStr(why) + QStringLiteral(": ") +
                          QLXFunctions::visibleText(QLXLocalManage::getLocalPath(n));
            if (!n->master()->unreadableWhy.isEmpty())
                tip += QLatin1Char('\n') + n->master()->unreadableWhy.shown();
            return tip;
        }
        // A usable file has no tooltip, while a usable group gives its full name, as the label may
        // show it shortened.
        return n->isFile() ? QString() : QLXFunctions::visibleText(n->name);
    });
    refreshGrey();
    row->addWidget(label, 0, Qt::AlignVCenter);

    if (m_entry.hasChildren) {
        // The chevron is made only here, so a row cannot gain or lose one later; fits therefore
        // compares hasChildren.
        m_chevron = qlxtreepanel::chevron(
            qlxtreepanel::chevronImage(m_entry.expanded),
            [this] {
                // Runs a copy, because a toggle that leads to setEntry would replace m_actions
                // during the call.
                if (auto fn = m_actions.onToggle)
                    fn();
            },
            this);
        m_chevron->setObjectName(QStringLiteral("chevron"));
        row->addSpacing(8);
        auto *box = new QVBoxLayout;
        box->setContentsMargins(0, 2, 0, 3);
        box->addWidget(m_chevron);
        row->addLayout(box);
        row->addSpacing(8);
    }
    row->addStretch(1);

    QLXIconButton::Options mo;
    mo.image = QStringLiteral("images/local_file_more.png");
    mo.hoverImage = QStringLiteral("images/local_file_more_in.png");
    mo.width = 32;
    mo.height = 32;
    mo.onTap = [this] { openMenu(); };
    m_more = new QLXIconButton(mo, this);
    m_more->setObjectName(QStringLiteral("more"));
    m_more->installEventFilter(this);
    // Must follow the creation of m_more, which refreshMoreColor uses without a check.
    refreshMoreColor();
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    if (m_selected)
        ever(*m_selected, this, [this] {
            refreshMoreColor();
            update();
        });
}

// Compares what the constructor fixes for good: the type decides on the icon, the name fills the
// label, the depth sets the margin and hasChildren decides on the chevron. The open state and
// guide lines may differ, since setEntry and paintEvent handle those.
bool TreeTile::fits(const QLXLocalTreeEntry &entry) const
{
    const LocalNode *now = m_entry.node.get();
    const LocalNode *next = entry.node.get();
    return now && next && now->type == next->type && now->name == next->name &&
           m_entry.depth == entry.depth && m_entry.hasChildren == entry.hasChildren;
}

void TreeTile::setEntry(QLXLocalTreeEntry entry, QLXTreeTileActions actions)
{
    // Has to be worked out before the move below overwrites the old state.
    const bool expandedChanged = entry.expanded != m_entry.expanded;
    m_entry = std::move(entry);
    m_actions = std::move(actions);
    if (m_chevron && expandedChanged) {
        const QString image = qlxtreepanel::chevronImage(m_entry.expanded);
        m_chevron->setImages(image, image);
    }
    // The refresh calls read m_entry, so they come after the new entry is in place.
    refreshIcon();
    refreshGrey();
    refreshMoreColor();
    update();
}

// An unavailable folder takes precedence over the node's unreadable text. The empty result is what
// marks a row as usable, both for the colour and for the tooltip.
QString TreeTile::whyUnusable() const
{
    const LocalNode &n = *m_entry.node;
    return n.unavailable ? QStringLiteral("分组文件夹不可用") : n.unreadable;
}

// The cast holds because the constructor makes m_name a PlainName, though the field is typed
// QLabel; shownName relies on the same.
void TreeTile::refreshGrey()
{
    // A group whose folder was missing at the load, and a file whose record
    // could not be read, are greyed; the tooltip says why and where.
    static_cast<PlainName *>(m_name)->setColor(whyUnusable().isEmpty() ? QColor(Qt::white)
                                                                       : kUnavailableColor);
}

void TreeTile::refreshIcon()
{
    if (!m_icon)
        return;
    const auto *record = m_entry.node->historyData();
    const QString image = QLXFunctions::getAppImage(record ? std::optional(record->appType) : std::nullopt);
    // setEntry calls this for every new entry, so an unchanged picture is not loaded again.
    if (image == m_iconImage)
        return;
    m_iconImage = image;
    m_icon->setPixmap(QLXAssets::pixmap(image, QSize(16, 16), Qt::white, devicePixelRatioF()));
}

void TreeTile::refreshMoreColor()
{
    // Black on the light fill of the selected row, white on the panel.
    m_more->setColor(isSelected() ? QColor(Qt::black) : QColor(Qt::white));
}

bool TreeTile::isSelected() const
{
    const LocalNode *chosen = m_selected ? m_selected->value().get() : nullptr;
    LocalNode *mine = m_entry.node.get();
    // Folds two cases: no selection gives false, the very same node gives true.
    if (!chosen || chosen == mine)
        return chosen != nullptr;
    // The open record's row is made anew by every rebuild of the copies
    // (a search, a record that did not parse): the highlight goes with it.
    const auto masterOf = [](const LocalNode *n) { return n->source ? n->source.get() : n; };
    // Two copies of one source match, and so does a copy with the source itself. Groups are left
    // out and match only by being the same object.
    return chosen->isFile() && mine->isFile() && masterOf(chosen) == masterOf(mine);
}

QString TreeTile::shownName() const
{
    return static_cast<PlainName *>(m_name)->shown();
}

bool TreeTile::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_more) {
        if (e->type() == QEvent::Enter)
            moreHovered.set(true);
        else if (e->type() == QEvent::Leave)
            moreHovered.set(false);
    }
    // The event is only watched; passing it on lets the button do its own hover handling.
    return QWidget::eventFilter(watched, e);
}

QList<QWidget *> TreeTile::menuEntries() const
{
    QList<QWidget *> out;
    if (!m_menu)
        return out;
    // Direct children come in the order they were added, so index 0 is the delete entry, and the
    // widgets inside an entry are not searched.
    for (auto *c : m_menu->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (c->height() == 48 || c->minimumHeight() == 48)
            out << c;
    return out;
}

void TreeTile::openMenu()
{
    auto *overlay = QLXOverlay::of(this);
    // A set m_closeMenu means the menu is open, so a second tap does not open another.
    if (!overlay || m_closeMenu)
        return;
    struct Item
    {
        QString icon, label;
        // Names a slot in the actions rather than holding its present callback, so the tap can
        // look it up in the row's current m_actions.
        std::function<void()> QLXTreeTileActions::*action;
    };
    std::vector<Item> items{{QStringLiteral("images/delete_selected.png"), QStringLiteral("删除"),
                             &QLXTreeTileActions::onDelete}};
    if (!m_entry.node->isFile())
        items.push_back(
            {QStringLiteral("images/edit.png"), QStringLiteral("编辑"), &QLXTreeTileActions::onEdit});

    auto *menu = new QWidget;
    menu->setObjectName(QStringLiteral("localTreeMenu"));
    menu->setAutoFillBackground(true);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, kMenuColor);
    menu->setPalette(pal);
    menu->setFixedWidth(120);
    auto *col = new QVBoxLayout(menu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPointer<TreeTile> self(this);
    for (size_t i = 0; i < items.size(); ++i) {
        // The row's action at the time of the tap: the row may have taken a
        // newer copy of its node while the menu was open.
        auto member = items[i].action;
        col->addWidget(new MenuEntry(
            items[i].icon, items[i].label, int(i), this,
            [self, member] {
                if (!self)
                    return;
                // Copied out first, since the row may be gone after closing. The close function is
                // likewise moved into a local: the overlay's callback below clears m_closeMenu,
                // which would otherwise destroy the function while it runs.
                const auto action = self->m_actions.*member;
                // Close first: the action may rebuild the tree and drop this row.
                if (auto close = std::exchange(self->m_closeMenu, nullptr))
                    close();
                if (action)
                    action();
            },
            menu));
    }
    // 48 for a file with delete alone, 96 for a group with delete and edit.
    menu->setFixedHeight(int(items.size()) * 48);
    m_menu = menu;
    m_closeMenu = overlay->showPopup(
        m_more, menu,
        [self] {
            if (!self)
                return;
            // Lets the menu be opened again. The hover index is reset too, as an entry that closes
            // under the pointer may get no leave event.
            self->m_closeMenu = nullptr;
            self->menuHovered.set(-1);
        },
        8);
}

void TreeTile::setDropHint(QLXDropPosition p)
{
    // Skips the repaint when a moving pointer stays within the same band.
    if (m_hint == p)
        return;
    m_hint = p;
    update();
}

void TreeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int left = m_entry.depth * kIndent + kStartSpace;
    // At depth 1 in a row 300 wide, left is 27 and the box is 300 - 27 - 8 = 265 wide; a row too
    // narrow for its indent gets width 0 instead of a negative one.
    const QRect box(left, 0, std::max(0, width() - left - kEndSpace), height());
    const qreal mid = height() / 2.0;

    qlxtreepanel::paintGuides(p, m_entry.depth, m_entry.linesBelow, kIndent, mid, left, height());

    // Painted before the drop hint, so that the hint's lines stay visible on a selected row.
    qlxtreepanel::paintBox(p, box, isSelected());

    if (m_hint != QLXDropPosition::none) {
        p.setPen(QPen(kDropColor, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its line; moving in by 1 keeps its outer half from being cut
        // off at the row's edge.
        const QRectF r = QRectF(box).adjusted(1, 1, -1, -1);
        if (m_hint == QLXDropPosition::above)
            p.drawLine(r.topLeft(), r.topRight());
        else if (m_hint == QLXDropPosition::below)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        else
            p.drawRect(r);
    }
}

// ---- the dragged file row ----

int &DragAndDropTreeTile::longPressMs()
{
    // One value shared by all file rows and returned by reference; a change counts from the next
    // press.
    static int ms = 500;
    return ms;
}

DragAndDropTreeTile::DragAndDropTreeTile(QLXLocalTreeEntry entry, QLXTreeTileActions actions,
                                         Observable<std::shared_ptr<LocalNode>> *selected, QLXDragHost host,
                                         QWidget *parent)
    : TreeTile(std::move(entry), std::move(actions), selected, parent), m_host(std::move(host))
{
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, [this] { startDrag(); });
}

DragAndDropTreeTile::~DragAndDropTreeTile()
{
    // The picture is a child of the window, not of the row, so it would stay on screen if the row
    // went away during a drag.
    if (m_feedback) {
        m_feedback->hide();
        m_feedback->deleteLater();
    }
}

bool DragAndDropTreeTile::acceptsDrop(const LocalNode *dragged) const
{
    // Refuses null, the row's own node and groups.
    return dragged && dragged != node() && dragged->isFile();
}

void DragAndDropTreeTile::mousePressEvent(QMouseEvent *e)
{
    TreeTile::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        // startDrag places the picture here, so a press that never moves needs its position stored
        // now.
        m_lastGlobal = e->globalPosition().toPoint();
        m_hold.start(longPressMs());
    }
}

void DragAndDropTreeTile::startDrag()
{
    if (m_dragging || !m_pressed)
        return;
    m_dragging = true;
    m_pressed = false; // a drag is no tap
    QWidget *top = window();
    auto *feedback = new QLabel(top);
    feedback->setObjectName(QStringLiteral("dragFeedback"));
    // The size hint leaves out the stretch before the more button, so a wide row gives a narrower
    // picture. The lower bound of 1 avoids an empty pixmap.
    const int contentWidth =
        std::max(1, std::min(width(), layout() ? layout()->sizeHint().width() : width()));
    // The row on nothing: the window's background would follow the pointer as a grey band.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: 250 by 32 at a ratio of 2 becomes 500 by 64, and the ratio set next
    // makes it show at 250 by 32 again.
    QPixmap picture(QSize(contentWidth, height()) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    render(&picture, QPoint(), QRegion(0, 0, contentWidth, height()), QWidget::DrawChildren);
    feedback->setPixmap(picture);
    auto *shadow = new QGraphicsDropShadowEffect(feedback);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 4);
    feedback->setGraphicsEffect(shadow);
    // The picture follows right at the pointer and would otherwise catch mouse events meant for
    // the rows under it.
    feedback->setAttribute(Qt::WA_TransparentForMouseEvents);
    feedback->adjustSize();
    feedback->move(top->mapFromGlobal(m_lastGlobal));
    feedback->show();
    feedback->raise();
    m_feedback = feedback;
    // Applied after the picture is rendered, so only the row left in place is faded to half, not
    // the picture.
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.5);
    setGraphicsEffect(fade);
}

void DragAndDropTreeTile::mouseMoveEvent(QMouseEvent *e)
{
    // Tracked before the drag begins as well, since moving does not cancel the hold and the
    // picture must appear where the pointer is by then.
    m_lastGlobal = e->globalPosition().toPoint();
    if (!m_dragging)
        return;
    if (m_feedback)
        m_feedback->move(m_feedback->parentWidget()->mapFromGlobal(m_lastGlobal));
    if (m_host.moved)
        m_host.moved(this, m_lastGlobal);
}

void DragAndDropTreeTile::mouseReleaseEvent(QMouseEvent *e)
{
    // Stopped before anything else, so a short press cannot turn into a drag after the release.
    m_hold.stop();
    if (!m_dragging) {
        TreeTile::mouseReleaseEvent(e);
        return;
    }
    m_lastGlobal = e->globalPosition().toPoint();
    // The drag state is cleared before the host is told, and the callback is copied, because
    // handling the drop may remove this row.
    endDrag();
    if (auto fn = m_host.dropped)
        fn(this, m_lastGlobal);
}

void DragAndDropTreeTile::endDrag()
{
    m_dragging = false;
    // Hidden at once: the drop may keep the event loop busy (a move across drives copies).
    if (m_feedback) {
        m_feedback->hide();
        m_feedback->deleteLater();
    }
    // deleteLater leaves the object alive until the event loop runs, so the guard would not be
    // null yet and dragFeedback would still return it.
    m_feedback = nullptr;
    // Qt deletes the fade effect here, which brings the row back to full opacity.
    setGraphicsEffect(nullptr);
}
