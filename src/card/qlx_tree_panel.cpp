/*
 * Small factories assemble the title bar, rule, scroller and icons from Qt widgets that Qt's
 * parent tree owns, and paint helpers draw one row from coordinates the caller has worked out. A
 * caller builds the scroller once, inserts rows before its closing stretch and takes them out
 * again through dropTiles, which puts off their deletion. Taps run through QLXTreeRow: the press
 * is remembered, the release decides, and tapAction is asked for the action only then. Names go
 * through PlainElidedLabel, which keeps the full text and cuts it anew at each paint.
 */
#include "card/qlx_tree_panel.h"

#include "data/qlx_data.h"
#include "platform/ui/qlx_assets.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qlxtreepanel {

QWidget *titleBar(const QString &titleKey, const QString &titleName, QWidget *parent, QHBoxLayout **rowOut)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *mark = new QWidget(bar);
    mark->setFixedSize(3, 16);
    // A plain child widget paints no background by itself; this flag makes Qt fill it with the
    // palette's Window colour set below.
    mark->setAutoFillBackground(true);
    QPalette pal = mark->palette();
    pal.setColor(QPalette::Window, Qt::white);
    mark->setPalette(pal);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto *title =
        new QLXText(titleKey, QLXText::textStyle16w400(Qt::white), Qt::AlignLeft | Qt::AlignVCenter, bar);
    title->setObjectName(titleName);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The layout belongs to the bar. Whatever the caller adds lands after the stretch, so at the
    // right edge.
    if (rowOut)
        *rowOut = row;
    return bar;
}

QWidget *rule(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, QColor::fromRgba(0x33FFFFFF));
    line->setPalette(lp);
    return line;
}

void scrollToTopOnSearch(QScrollArea *scroll)
{
    auto *hub = QLXData::to();
    if (!hub || !scroll)
        return;
    // The single shot below has no context object and may fire after the scroller is deleted; the
    // guarded pointer then turns it into a no-op.
    QPointer<QScrollArea> guard(scroll);
    const auto toTop = [guard] {
        if (guard)
            guard->verticalScrollBar()->setValue(0);
    };
    // Now, and after the rows the search gives have been laid out.
    ever(hub->searchText, scroll, [toTop] {
        toTop();
        QTimer::singleShot(0, toTop);
    });
}

Scroller scroller(QWidget *parent, const QPalette &bodyPalette, const QString &bodyName,
                  Qt::ScrollBarPolicy vertical)
{
    Scroller s;
    s.scroll = new QScrollArea(parent);
    s.scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so rows are laid out to fit it and no horizontal bar
    // is needed.
    s.scroll->setWidgetResizable(true);
    s.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s.scroll->setVerticalScrollBarPolicy(vertical);
    s.scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,102); border-radius: 3px; min-height: "
        "24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    s.body = new QWidget();
    s.body->setObjectName(bodyName);
    s.body->setAutoFillBackground(true);
    s.body->setPalette(bodyPalette);
    s.rows = new QVBoxLayout(s.body);
    s.rows->setContentsMargins(0, 0, 0, 0);
    s.rows->setSpacing(0);
    // Takes the spare height, so a few rows stay at the top instead of spreading out. New rows
    // must go in before it.
    s.rows->addStretch(1);
    // The scroller takes ownership of the body here. Qt wants the body's layout in place before
    // this call, or the body may not show.
    s.scroll->setWidget(s.body);
    s.scroll->viewport()->setAutoFillBackground(false);
    return s;
}

void dropTiles(QVBoxLayout *rows, const std::vector<QWidget *> &tiles)
{
    for (QWidget *t : tiles) {
        rows->removeWidget(t);
        // Leaving the layout does not hide a widget: it stays a child of the body at its old place
        // until the deferred deletion runs.
        t->hide();
        t->deleteLater();
    }
}

QLabel *iconLabel(const QString &image, QSize size, const QColor &tint, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(size);
    // The picture is asked for at the parent's pixel ratio as it is now, so parent must not be
    // null.
    l->setPixmap(QLXAssets::pixmap(image, size, tint, parent->devicePixelRatioF()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QString chevronImage(bool open)
{
    return open ? QStringLiteral("images/arrow_up.png") : QStringLiteral("images/arrow_down.png");
}

QLXIconButton *chevron(const QString &image, std::function<void()> onTap, QWidget *parent)
{
    QLXIconButton::Options io;
    io.image = image;
    io.hoverImage = image;
    io.color = Qt::white;
    io.width = 16;
    io.height = 16;
    io.onTap = std::move(onTap);
    return new QLXIconButton(io, parent);
}

// With depth 2, indent 20, mid 20, rowHeight 40 and linesBelow {true, false}, level 0 draws x = 10
// from 0 to 40, and level 1 draws x = 30 from 0 to 20, then turns right to boxLeft. Depth 0 draws
// nothing.
void paintGuides(QPainter &p, int depth, const std::vector<bool> &linesBelow, int indent, qreal mid,
                 int boxLeft, int rowHeight)
{
    p.setPen(QPen(kGuideColor, 2, Qt::SolidLine, Qt::FlatCap));
    for (int level = 0; level < depth; ++level) {
        const qreal x = level * indent + indent / 2.0;
        // A level that linesBelow does not reach counts as having no line below.
        const bool below = level < int(linesBelow.size()) && linesBelow[size_t(level)];
        if (level == depth - 1) {
            p.drawLine(QPointF(x, 0), QPointF(x, below ? rowHeight : mid));
            p.drawLine(QPointF(x, mid), QPointF(boxLeft, mid));
        } else if (below) {
            p.drawLine(QPointF(x, 0), QPointF(x, rowHeight));
        }
    }
}

void paintBox(QPainter &p, const QRect &box, bool selected)
{
    // The pen stays off afterwards, so a caller that draws text or lines next has to set one.
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? kSelectedColor : kPanelColor);
    p.drawRoundedRect(QRectF(box), 4, 4);
}

PlainElidedLabel::PlainElidedLabel(const QString &text, const QColor &color, int maxWidth, int unlaidWidth,
                                   QWidget *parent)
    : QLabel(parent), m_full(QLXFunctions::visibleText(text)), m_color(color), m_unlaidWidth(unlaidWidth)
{
    setTextFormat(Qt::PlainText);
    setFont(QLXText::textStyle14w400(Qt::white).font());
    setMaximumWidth(maxWidth);
    // QLabel gets the full text, so its size hint asks for the whole name; only the painting is
    // cut.
    setText(m_full);
}

QString PlainElidedLabel::shown() const
{
    const int w = std::max(0, contentsRect().width());
    return fontMetrics().elidedText(m_full, Qt::ElideRight, w > 0 ? w : m_unlaidWidth);
}

void PlainElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize PlainElidedLabel::minimumSizeHint() const
{
    // QLabel would ask for room for the whole text; a least width of 0 lets the layout squeeze the
    // name until the ellipsis appears.
    return QSize(0, QLabel::minimumSizeHint().height());
}

// Replaces QLabel's own painting, which would draw the uncut text.
void PlainElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
}

} // namespace qlxtreepanel

void QLXTreeRow::mousePressEvent(QMouseEvent *e)
{
    // A press of another button while the left one is held clears the flag, which cancels the tap.
    m_pressed = e->button() == Qt::LeftButton;
    e->accept();
}

void QLXTreeRow::mouseReleaseEvent(QMouseEvent *e)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, so the rect
    // check lets the user cancel by dragging off.
    const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (!tap)
        return;
    if (auto fn = tapAction()) // a copy: the tree may rebuild (and drop this row) inside
        fn();
}

void QLXTreeRow::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Qt sends press, release, double click, release. The first release has already run the action
    // and this runs it again; the cleared flag keeps the last release from running it a third
    // time.
    m_pressed = false;
    if (auto fn = tapAction())
        fn();
}
