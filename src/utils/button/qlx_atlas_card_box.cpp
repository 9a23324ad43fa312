/*
 * Paints a picture card of fixed size and turns a left click into a call with the opposite of the
 * current state. The click leaves m_checked alone: the card looks different only after the owner
 * calls setChecked.
 */
#include "utils/button/qlx_atlas_card_box.h"

#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QMouseEvent>
#include <QPainter>

QLXAtlasCardBox::QLXAtlasCardBox(const QString &title, const QString &image, bool checked,
                                 std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), m_title(title), m_image(image), m_checked(checked), m_onChanged(std::move(onChanged))
{
    // 120 rows of picture and 40 of caption make the 160; paintEvent repeats these numbers, so
    // they change together.
    setFixedSize(210, 160);
    setCursor(Qt::PointingHandCursor);
    ever(Registry::locale(), this, [this] { update(); });
}

void QLXAtlasCardBox::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

void QLXAtlasCardBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.fillRect(rect(), qlxstyle::black10);
    const qreal dpr = devicePixelRatioF();
    const QPixmap pic = QLXAssets::pixmap(m_image, QSize(210, 120), QColor(), dpr);
    if (!pic.isNull())
        p.drawPixmap(0, 0, pic);
    const QLXTextStyle st = QLXText::textStyle14w400(qlxstyle::black80);
    p.setFont(st.font());
    p.setPen(st.color);
    p.drawText(QRect(0, 120, 210, 40), Qt::AlignCenter | Qt::TextSingleLine, trKey(m_title));
    const QString mark =
        m_checked ? QStringLiteral("images/checkedBox.png") : QStringLiteral("images/uncheckedBox.png");
    const QPixmap mp = QLXAssets::pixmap(mark, QSize(20, 20), QColor(), dpr);
    if (!mp.isNull())
        p.drawPixmap(width() - 10 - 20, 10, mp);
    // Painted last, so that it lies over the picture, the caption and the mark.
    if (m_checked)
        p.fillRect(rect(), qlxstyle::black40);
}

void QLXAtlasCardBox::mousePressEvent(QMouseEvent *e)
{
    // An ignored press would go on to the parent, and the release with it.
    e->accept();
}

void QLXAtlasCardBox::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the card gives up the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onChanged)
        m_onChanged(!m_checked);
}
