/*
 * Draws a label whose text is looked up from a stored key. A new key or a change of the locale
 * observable repeats the lookup, while a new style, colour or application font rebuilds the font
 * and palette; both routes make the layout measure the label again. Without elision QLabel paints
 * as usual. With it, the text is cut to the current width at paint time, so the label's own text
 * stays whole and widening the control brings the rest back.
 */
#include "utils/widgets/qlx_text.h"

#include "platform/registry.h"
#include "utils/qlx_languages.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

QFont QLXTextStyle::font() const
{
    // Starting from the application font lets an empty family inherit whatever the theme has set
    // at this moment.
    QFont f = QApplication::font();
    if (!family.isEmpty())
        f.setFamily(family);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QLXText::QLXText(const QString &key, const QLXTextStyle &style, Qt::Alignment align, QWidget *parent)
    : QLabel(parent), m_key(key), m_style(style)
{
    // Keys pass through unchanged when untranslated: a file name or a meter's
    // text must never be read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(align);
    applyStyle();
    retranslate();
    ever(Registry::locale(), this, [this] { retranslate(); });
}

void QLXText::setKey(const QString &key)
{
    m_key = key;
    retranslate();
}

void QLXText::setStyle(const QLXTextStyle &style)
{
    m_style = style;
    applyStyle();
}

void QLXText::setTextColor(const QColor &c)
{
    m_style.color = c;
    applyStyle();
}

// Wrapping is switched off in both directions, so turning elision off does not bring back an
// earlier word wrap. The geometry update is needed because the minimum width depends on this flag.
void QLXText::setElide(bool on)
{
    m_elide = on;
    setWordWrap(false);
    updateGeometry();
    update();
}

void QLXText::retranslate()
{
    setText(trKey(m_key));
    updateGeometry();
}

void QLXText::applyStyle()
{
    setFont(m_style.font());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_style.color);
    pal.setColor(QPalette::Text, m_style.color);
    setPalette(pal);
    updateGeometry();
    update();
}

QString QLXText::shownText() const
{
    if (!m_elide)
        return text();
    const QFontMetrics fm = fontMetrics();
    const QString all = text();
    const int width = contentsRect().width();
    if (m_keptEnd <= 0 || m_keptEnd >= all.size() || fm.horizontalAdvance(all) <= width)
        return fm.elidedText(all, Qt::ElideRight, width);
    // The kept end is measured first and the head gets what is left. With "meter_0042.csv" and 4
    // kept characters, only "meter_0042" is shortened and ".csv" follows the ellipsis. If the end
    // alone exceeds the width, the head's share is clamped to 0.
    const QString end = all.right(m_keptEnd);
    const QString head = fm.elidedText(all.left(all.size() - m_keptEnd), Qt::ElideRight,
                                       std::max(0, width - fm.horizontalAdvance(end)));
    return head + end;
}

void QLXText::setElideKeepingEnd(int length)
{
    m_keptEnd = std::max(0, length);
    update();
}

QSize QLXText::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // A single line is at least as tall as its style asks: 14 pixels at 1.25 give 17.5, rounded up
    // to 18.
    if (!wordWrap())
        s.setHeight(std::max(s.height(), int(std::ceil(m_style.pixelSize * m_style.lineHeight))));
    return s;
}

QSize QLXText::minimumSizeHint() const
{
    if (!m_elide)
        return QLabel::minimumSizeHint();
    // Zero width lets a layout squeeze the label below its text, which is what makes the cut
    // happen.
    return QSize(0, sizeHint().height());
}

void QLXText::paintEvent(QPaintEvent *e)
{
    if (!m_elide) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_style.color);
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

bool QLXText::event(QEvent *e)
{
    // The theme switches the application family with the language.
    if (e->type() == QEvent::ApplicationFontChange)
        applyStyle();
    return QLabel::event(e);
}

QLXTextStyle QLXText::textStyle12w400()
{
    return {Qt::black, 12, 400, 1.25, {}};
}
QLXTextStyle QLXText::textStyle14w400(const QColor &c)
{
    return {c, 14, 400, 1.25, {}};
}
QLXTextStyle QLXText::textStyle14w800()
{
    return {Qt::black, 14, 800, 1.25, {}};
}
QLXTextStyle QLXText::textStyle16w400(const QColor &c)
{
    return {c, 16, 400, 1.25, {}};
}
QLXTextStyle QLXText::textStyle16h1()
{
    return {Qt::black, 16, 400, 1.0, {}};
}
QLXTextStyle QLXText::textStyle18w400(const QColor &c)
{
    return {c, 18, 400, 1.25, {}};
}
QLXTextStyle QLXText::textStyle20w400()
{
    return {Qt::black, 20, 400, 1.25, {}};
}
QLXTextStyle QLXText::textStyle24w400(const QColor &c)
{
    return {c, 24, 400, 1.25, {}};
}
QLXTextStyle QLXText::getChartAxisLabelStyle()
{
    // The family is copied in here, so a style kept across a language change still names the
    // earlier one.
    return {QColor::fromRgba(0xB2000000), 12, 400, 1.25, localeFontFamily()};
}
