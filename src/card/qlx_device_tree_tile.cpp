/*
 * Shows one tree entry as a row and keeps it current without rebuilding it. The constructor
 * creates the child widgets from the entry's node: a meter's root gets a status dot and plain
 * name, other nodes an optional icon and a text. Later the owner asks fits() whether a new entry
 * would need the same widgets, and only then may it call setEntry(), which swaps the data and
 * callbacks. Dot colour follows the device's observables, while the highlight is worked out from
 * the shared selected node at each paint.
 */
#include "card/qlx_device_tree_tile.h"

#include "card/qlx_tree_panel.h"

#include "data/qlx_device.h"
#include "platform/ui/qlx_assets.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
using qlxtreepanel::iconLabel;
// A meter's name and SN: shown as they are, cut with an ellipsis.
using PlainElidedText = qlxtreepanel::PlainElidedLabel;
constexpr int kLeftMargin = 8;
constexpr int kRightMargin = 12;
constexpr int kBoxPadding = 8;
constexpr int kRootTextWidth = 240;

} // namespace

const QColor &DeviceTreeTile::connectedColor()
{
    static const QColor c = QColor::fromRgba(0xFF2BC46D);
    return c;
}

const QColor &DeviceTreeTile::disconnectedColor()
{
    static const QColor c = QColor::fromRgba(0xFF9AA0A6);
    return c;
}

const QColor &DeviceTreeTile::staleColor()
{
    static const QColor c = QColor::fromRgba(0xFFF0A030);
    return c;
}

DeviceTreeTile::DeviceTreeTile(QLXDeviceTreeEntry entry, std::function<void()> onOpen,
                               std::function<void()> onExpand,
                               Observable<std::shared_ptr<QLXDeviceNode>> *selectedNode, QWidget *parent)
    : QLXTreeRow(parent), m_entry(std::move(entry)), m_onOpen(std::move(onOpen)),
      m_onExpand(std::move(onExpand)), m_selected(selectedNode)
{
    setFixedHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
    // Read from m_entry because the parameter has been moved from. The node must not be null here;
    // the reference stays valid as m_entry shares ownership of it.
    const QLXDeviceNode &node = *m_entry.node;
    m_device = node.device;

    auto *row = new QHBoxLayout(this);
    // Must match boxRect(), which paints the box behind these widgets. At depth 2 the box starts
    // at 2 * 40 + 8 = 88 and the content at 96, with (36 - 32) / 2 = 2 px above and below.
    const int boxLeft = m_entry.depth * kIndent + kLeftMargin;
    const int vPad = (kRowHeight - kBoxHeight) / 2;
    row->setContentsMargins(boxLeft + kBoxPadding, vPad, kRightMargin + kBoxPadding, vPad);
    row->setSpacing(0);

    if (node.viewType == QLXRealViewType::none) {
        m_dot = iconLabel(QString(), QSize(8, 8), QColor(), this);
        row->addWidget(m_dot, 0, Qt::AlignVCenter);
        row->addSpacing(12);
        row->addWidget(iconLabel(QStringLiteral("images/device.png"), QSize(16, 16), Qt::white, this), 0,
                       Qt::AlignVCenter);
        row->addSpacing(8);
        auto *text = new PlainElidedText(node.text, Qt::white, kRootTextWidth, 0, this);
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The tooltip needs the pointer, so this label takes hover but passes clicks on.
        QLXTooltip::attach(text, [t = QLXFunctions::visibleText(node.text)] { return t; });
        m_text = text;
        row->addWidget(text, 0, Qt::AlignVCenter);
        // Sets the first colour; the subscription below only covers later changes. Without a
        // device there is nothing to watch and the dot keeps the disconnected colour.
        refreshDot();
        if (m_device)
            everAll({m_device->connectStatus.notifier(), m_device->realStale.notifier()}, this, [this] { refreshDot(); });
    } else {
        if (!node.image.isEmpty()) {
            row->addWidget(iconLabel(node.image, QSize(16, 16), Qt::white, this), 0, Qt::AlignVCenter);
            row->addSpacing(5);
        }
        // A record's name is the meter's: what it holds is shown, not hidden.
        const bool named = node.qlxLocalNodeType == QLXLocalNodeType::file;
        auto *text = new QLXText(named ? QLXFunctions::visibleText(node.text) : node.text,
                                 QLXText::textStyle14w400(Qt::white), Qt::AlignLeft | Qt::AlignVCenter, this);
        // Lets clicks on the text reach the row, whose tap opens the node.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text = text;
        row->addWidget(text, 0, Qt::AlignVCenter);
    }

    if (m_entry.hasChildren) {
        m_expand = qlxtreepanel::chevron(
            qlxtreepanel::chevronImage(m_entry.expanded),
            [this] {
                // Calls a copy, so the function stays alive while it runs even if setEntry
                // replaces m_onExpand meanwhile.
                if (auto fn = m_onExpand)
                    fn();
            },
            this);
        row->addSpacing(8);
        row->addWidget(m_expand, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    row->addStretch(1);

    if (m_selected)
        ever(*m_selected, this, [this] { update(); });
}

// Compares what the constructor built from: kind, text, icon, device, depth and whether there is a
// chevron. The expanded state and guide lines are left out because setEntry can change those. Rows
// without a node do not fit.
bool DeviceTreeTile::fits(const QLXDeviceTreeEntry &entry) const
{
    const QLXDeviceNode *now = m_entry.node.get();
    const QLXDeviceNode *next = entry.node.get();
    return now && next && now->viewType == next->viewType &&
           now->qlxLocalNodeType == next->qlxLocalNodeType && now->text == next->text &&
           now->image == next->image && now->device == next->device && m_entry.depth == entry.depth &&
           m_entry.hasChildren == entry.hasChildren;
}

void DeviceTreeTile::setEntry(QLXDeviceTreeEntry entry, std::function<void()> onOpen,
                              std::function<void()> onExpand)
{
    // Compared before m_entry is overwritten. The device needs no update, since an entry that fits
    // has the same one and the dot's subscriptions remain right.
    const bool expandedChanged = entry.expanded != m_entry.expanded;
    m_entry = std::move(entry);
    m_onOpen = std::move(onOpen);
    m_onExpand = std::move(onExpand);
    if (m_expand && expandedChanged) {
        const QString image = qlxtreepanel::chevronImage(m_entry.expanded);
        m_expand->setImages(image, image);
    }
    update();
}

bool DeviceTreeTile::isHighlighted() const
{
    // By identity: a rebuild (a search shows copies) makes new node objects.
    const auto selected = m_selected ? m_selected->value() : nullptr;
    return selected && m_entry.node && selected->isSameNode(*m_entry.node);
}

QRect DeviceTreeTile::boxRect() const
{
    const int left = m_entry.depth * kIndent + kLeftMargin;
    // In a 384 px wide row at depth 1 the box starts at 48 and is 384 - 48 - 12 = 324 wide. The
    // lower bound of 0 covers rows narrower than their indent.
    return QRect(left, (kRowHeight - kBoxHeight) / 2, std::max(0, width() - left - kRightMargin), kBoxHeight);
}

QString DeviceTreeTile::shownText() const
{
    if (auto *plain = dynamic_cast<PlainElidedText *>(m_text))
        return plain->shown();
    if (auto *text = qobject_cast<QLXText *>(m_text))
        return text->shownText();
    return QString();
}

void DeviceTreeTile::refreshDot()
{
    if (!m_dot)
        return;
    const bool on = m_device && m_device->connectStatus.value() == QLXDeviceConnectStatus::connected;
    // Staleness counts only while connected: a meter that is not connected shows the disconnected
    // colour whatever realStale says.
    m_dotColor = !on ? disconnectedColor() : m_device->realStale.value() ? staleColor() : connectedColor();
    m_dot->setPixmap(QLXAssets::pixmap(QStringLiteral("images/connected_icon.png"), QSize(8, 8), m_dotColor,
                                       devicePixelRatioF()));
}

void DeviceTreeTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    // The box covers y 2 to 33, whose integer centre is 17, so the horizontal guide runs at 17.5,
    // the middle of a pixel row.
    const qreal mid = box.center().y() + 0.5;

    // Guide lines from each parent down to its children.
    const int depth = m_entry.depth;
    qlxtreepanel::paintGuides(p, depth, m_entry.linesBelow, kIndent, mid, box.left(), height());
    if (m_entry.expanded) {
        // The stub starts in the middle of this node's indent step, x = 60 at depth 1, and fills
        // the gap from the box to the row's lower edge, where the first child's row begins. It
        // sets no pen, so it uses the one the painter holds after paintGuides.
        const qreal x = depth * kIndent + kIndent / 2.0;
        p.drawLine(QPointF(x, box.bottom() + 1), QPointF(x, height()));
    }

    qlxtreepanel::paintBox(p, box, isHighlighted());
}
