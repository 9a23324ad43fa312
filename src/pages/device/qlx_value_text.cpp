/*
 * Paints one line of raw text, cut to the width at hand. The stored string stays whole:
 * shownText() works out the cut from the current font and contents width at each paint, so a
 * resize needs no bookkeeping, and the tooltip callback returns the full string.
 */
#include "pages/device/qlx_value_text.h"

#include "utils/widgets/qlx_tooltip.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

QLXValueText::QLXValueText(const QString &text, const QLXTextStyle &style, Qt::Alignment align,
                           QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style), m_align(align)
{
    setFont(m_style.font());
    // The ignored width lets a layout make the cell narrower or wider than its text; the ellipsis
    // absorbs the difference.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The whole text, not a translation of it.
    QLXTooltip::attach(this, [this] { return m_text; });
}

void QLXValueText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The width hint depends on the text, so the layout has to hear of the change as well as the
    // painter.
    updateGeometry();
    update();
}

QString QLXValueText::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width());
}

QSize QLXValueText::sizeHint() const
{
    // The height is the larger of the font's own and the style's line height, rounded up: 14
    // pixels at a factor of 1.5 give at least 21.
    return QSize(fontMetrics().horizontalAdvance(m_text),
                 std::max(fontMetrics().height(), int(std::ceil(m_style.pixelSize * m_style.lineHeight))));
}

QSize QLXValueText::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void QLXValueText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_style.color);
    p.drawText(contentsRect(), int(m_align) | Qt::TextSingleLine, shownText());
}

bool QLXValueText::event(QEvent *e)
{
    // The theme switches the application family with the language.
    if (e->type() == QEvent::ApplicationFontChange)
        setFont(m_style.font());
    return QWidget::event(e);
}
