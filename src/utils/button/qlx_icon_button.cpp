/*
 * Draws one of two pictures, chosen by m_hover, and runs the handler when a press is released over
 * the button. Without a handler it takes no press, which then goes to the parent.
 */
#include "utils/button/qlx_icon_button.h"

#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QMouseEvent>
#include <QPainter>

QLXIconButton::QLXIconButton(Options options, QWidget *parent) : QWidget(parent), m_o(std::move(options))
{
    // Fractions are dropped just as in sizeHint, so both give the same size.
    setFixedSize(int(m_o.width), int(m_o.height));
    setAttribute(Qt::WA_Hover);
    if (m_o.onTap)
        setCursor(Qt::PointingHandCursor);
    // The closure keeps its own copy of the key and translates when asked, so the tooltip follows
    // the language.
    const QString key = m_o.tooltip;
    QLXTooltip::attach(
        this, [key] { return key.isEmpty() ? QString() : QLXSettingsLanguage::translate(trKey(key)); });
}

// There is no fallback between the two names: a button with a single look needs the same one in
// both.
void QLXIconButton::setImages(const QString &image, const QString &hoverImage)
{
    m_o.image = image;
    m_o.hoverImage = hoverImage;
    update();
}

void QLXIconButton::setColor(const QColor &color)
{
    if (m_o.color == color)
        return;
    m_o.color = color;
    update();
}

void QLXIconButton::setOnTap(std::function<void()> onTap)
{
    m_o.onTap = std::move(onTap);
    setCursor(m_o.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void QLXIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.4); // takes no tap for now
    const QPixmap pm = QLXAssets::pixmap(currentImage(), size(), m_o.color, devicePixelRatioF());
    if (!pm.isNull())
        p.drawPixmap(0, 0, pm);
}

void QLXIconButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void QLXIconButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void QLXIconButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_o.onTap) {
        m_pressed = true;
        e->accept();
        return;
    }
    e->ignore();
}

void QLXIconButton::mouseReleaseEvent(QMouseEvent *e)
{
    const bool was = m_pressed;
    // Reset first, so a release outside the button also ends the press.
    m_pressed = false;
    if (!was || !rect().contains(e->position().toPoint()))
        return;
    // The copy keeps the function alive if the tap destroys the button or sets another handler.
    if (auto tap = m_o.onTap)
        tap();
}
