/*
 * Turns a text label into a link: a left press arms it, and a left release inside the label runs
 * the stored action. The underline lives in the font, so it is put back after an application font
 * change.
 */
#include "pages/device/qlx_link_text.h"

#include <QEvent>
#include <QMouseEvent>

QLXLinkText::QLXLinkText(const QString &key, const QColor &color, std::function<void()> onTap,
                         QWidget *parent)
    : QLXText(key, QLXText::textStyle14w400(color), Qt::AlignCenter, parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    underline();
}

void QLXLinkText::underline()
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

bool QLXLinkText::event(QEvent *e)
{
    // The base goes first, so the underline is applied to the font it leaves behind.
    const bool r = QLXText::event(e);
    // The base resets the font when the theme changes the family.
    if (e->type() == QEvent::ApplicationFontChange)
        underline();
    return r;
}

void QLXLinkText::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        e->accept();
    }
}

void QLXLinkText::mouseReleaseEvent(QMouseEvent *e)
{
    // Releasing outside the label cancels the click, and a release without an earlier left press
    // does nothing.
    const bool hit = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (hit && m_onTap) {
        auto tap = m_onTap; // the action may rebuild the table holding this link
        tap();
    }
}
