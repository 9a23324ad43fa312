/*
 * Sizes and paints a one-line text button and runs its handler on a left click. sizeHint measures
 * the translated label and adds the margins, applySize turns that into size limits, and paintEvent
 * draws inside what the margins leave. A change of locale or of the application font goes through
 * applySize again. A press arms the button and the release decides whether it counts as a tap.
 */
#include "utils/button/qlx_elevated_button.h"

#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/widgets/qlx_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// The dialog buttons: accent-framed, one line of 16-point text.
QLXElevatedButton::Options dialogButton(const QString &text, std::function<void()> onTap, QColor color,
                                        QColor hoverColor, QColor textColor)
{
    QLXElevatedButton::Options o;
    o.text = text;
    // The margins are part of the widget: the default 100 by 40 box gives a widget of 112 by 68.
    o.margin = QMargins(0, 12, 12, 16);
    o.onTap = std::move(onTap);
    o.color = color;
    o.hoverColor = hoverColor;
    o.borderColor = qlxstyle::accent;
    o.textStyle = QLXText::textStyle16w400(textColor);
    return o;
}
} // namespace

QLXElevatedButton::Options QLXElevatedButton::primary(const QString &text, std::function<void()> onTap)
{
    return dialogButton(text, std::move(onTap), qlxstyle::accent, qlxstyle::accentHover, Qt::white);
}

QLXElevatedButton::Options QLXElevatedButton::secondary(const QString &text, std::function<void()> onTap)
{
    return dialogButton(text, std::move(onTap), Qt::white, qlxstyle::black10, qlxstyle::accent);
}

QLXElevatedButton::QLXElevatedButton(Options options, QWidget *parent)
    : QWidget(parent), m_o(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    // As contents margins they make contentsRect() the visible box, which painting and the press
    // and release tests share, so a click on the margin is no tap.
    setContentsMargins(m_o.margin);
    setFont(m_o.textStyle.font());
    setCursor(Qt::PointingHandCursor);
    applySize();
    // A "Cancel" is what Escape presses in the pop-up or dialog that holds it.
    if (m_o.text == QStringLiteral("取消"))
        QLXOverlay::markEscape(this, QLXOverlay::EscapeRole::cancel);
    // The new label may need the same size as the old one, and then only update() brings it to the
    // screen.
    ever(Registry::locale(), this, [this] {
        applySize();
        update();
    });
}

QString QLXElevatedButton::labelText() const
{
    // Translated at each call and not stored, so no text of the former language is left over.
    return trKey(m_o.text);
}

QRect QLXElevatedButton::labelRect() const
{
    return contentsRect().marginsRemoved(m_o.inset);
}

QString QLXElevatedButton::shownText() const
{
    const QFontMetrics fm(m_o.textStyle.font());
    const QString label = labelText();
    // Measured the way the size was: a label that was given its width is never cut.
    if (fm.horizontalAdvance(label) <= labelRect().width())
        return label;
    // In a box 100 wide with insets of 16 on both sides, a label wider than 68 is cut.
    return fm.elidedText(label, Qt::ElideRight, labelRect().width());
}

QSize QLXElevatedButton::sizeHint() const
{
    const QFontMetrics fm(m_o.textStyle.font());
    const int textW = fm.horizontalAdvance(labelText());
    // The taller of the font's own height and the style's line height counts, rounded up so that
    // no part of a pixel is lost.
    const int textH =
        std::max(fm.height(), int(std::ceil(m_o.textStyle.pixelSize * m_o.textStyle.lineHeight)));
    // With a set width the insets don't widen the box; they only narrow the room for the label.
    const int w = m_o.autoWidth ? textW + m_o.inset.left() + m_o.inset.right() : int(m_o.width);
    const int h = m_o.autoHeight ? textH + m_o.inset.top() + m_o.inset.bottom() : int(m_o.height);
    return QSize(w + m_o.margin.left() + m_o.margin.right(), h + m_o.margin.top() + m_o.margin.bottom());
}

void QLXElevatedButton::applySize()
{
    const QSize s = sizeHint();
    setFixedHeight(s.height());
    if (m_o.shrinkWrap) {
        setFixedWidth(s.width());
    } else {
        // Here the hint is only the least width, and the layout may stretch the button beyond it.
        setMinimumWidth(s.width());
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    updateGeometry();
}

void QLXElevatedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.4); // takes no tap for now
    qlxstyle::paintFrame(p, contentsRect(), m_o.borderColor, currentFill(), qlxstyle::smallRadius);
    p.setFont(m_o.textStyle.font());
    p.setPen(m_o.textStyle.color);
    p.drawText(labelRect(), int(m_o.alignment) | Qt::TextSingleLine, shownText());
}

void QLXElevatedButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void QLXElevatedButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void QLXElevatedButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && contentsRect().contains(e->position().toPoint())) {
        m_pressed = true;
        e->accept();
        return;
    }
    // Left to the parent, as a press that isn't for this button.
    e->ignore();
}

// The handler is called last and from a local copy: the tap may destroy the button or replace
// m_o.onTap, and the running function must outlive both.
void QLXElevatedButton::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    // Cleared before the tests below, so a press dragged off the button doesn't leave it armed for
    // a later release.
    m_pressed = false;
    if (!wasPressed || e->button() != Qt::LeftButton || !contentsRect().contains(e->position().toPoint()))
        return;
    e->accept();
    // The handler may close the panel that holds this button.
    if (auto tap = m_o.onTap)
        tap();
}

bool QLXElevatedButton::event(QEvent *e)
{
    if (e->type() == QEvent::ApplicationFontChange) {
        applySize();
        update();
    }
    return QWidget::event(e);
}
