/*
 * Builds a dialog card from a 48-pixel title bar stacked over a body, and the white footer that
 * such a body can end with. The constructor fills the panel it hands to the draggable base class,
 * and each resize event sets the card's offset anew. The corners are rounded piece by piece: the
 * title bar rounds only its top ones, the footer only its bottom ones.
 */
#include "utils/widgets/qlx_modal_win_widget.h"

#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_shadow.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_white_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Runs clockwise from the bottom left. Qt counts angles anticlockwise from three o'clock, so a
// sweep of -90 turns clockwise: 180 to 90 at the left corner, 90 to 0 at the right.
QPainterPath topRounded(const QRectF &r, qreal radius)
{
    QPainterPath p;
    p.moveTo(r.left(), r.bottom());
    p.lineTo(r.left(), r.top() + radius);
    p.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    p.lineTo(r.right() - radius, r.top());
    p.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    p.lineTo(r.right(), r.bottom());
    p.closeSubpath();
    return p;
}

class TitleBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(topRounded(rect(), qlxstyle::panelRadius), qlxstyle::lightFill);
    }
};
} // namespace

QLXModalWinWidget::QLXModalWinWidget(double height, double width, std::function<void()> onClose,
                                     const QString &title, QWidget *child, QWidget *parent)
    : BouncingDraggableDialog(new QLXWhitePanel(), width, height, QPoint(0, 0), parent), m_width(width),
      m_height(height)
{
    QWidget *card = m_child;
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new TitleBar(card);
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 0);
    m_title = new QLXText(title, QLXText::textStyle16w400(qlxstyle::black80),
                          Qt::AlignLeft | Qt::AlignVCenter, bar);
    m_title->setElide(true);
    row->addWidget(m_title, 1);
    QLXIconButton::Options io;
    // The callback is moved into the options, so onClose must not be used below this line.
    io.onTap = std::move(onClose);
    io.image = QStringLiteral("images/close_out.png");
    io.hoverImage = QStringLiteral("images/close_in.png");
    io.tooltip = QStringLiteral("关闭");
    io.color = Qt::black;
    m_close = new QLXIconButton(io, bar);
    QLXOverlay::markEscape(m_close, QLXOverlay::EscapeRole::close);
    row->addWidget(m_close);
    col->addWidget(bar);
    m_body = child ? child : new QWidget();
    // The body gets what the title bar leaves: a height of 400 gives 352, and one below 48 gives 0
    // instead of a negative height.
    m_body->setFixedHeight(std::max(0, int(height) - 48));
    col->addWidget(m_body, 1);
}

// The base class goes first, so the offset set here is the one that stays. A card 600 wide in a
// window 1000 wide starts at 200.
void QLXModalWinWidget::resizeEvent(QResizeEvent *e)
{
    BouncingDraggableDialog::resizeEvent(e);
    // Centred anew whenever the window changes size; a dragged position is dropped.
    m_card->setOffset(QPoint(int((width() - m_width) / 2), int((height() - m_height) / 2)));
}

QLXDialogFooter::QLXDialogFooter(const QList<QWidget *> &buttons, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b, 0, Qt::AlignTop);
    QLXShadow::Style shadow;
    shadow.color = qlxstyle::black10;
    shadow.blurRadius = 10;
    shadow.offset = QPoint(0, -2);
    shadow.dialogBody = true;
    // The pointer is not kept: the shadow becomes a sibling of the footer and deletes itself after
    // it. While the footer has no parent, the shadow stays hidden.
    new QLXShadow(this, shadow);
}

void QLXDialogFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
