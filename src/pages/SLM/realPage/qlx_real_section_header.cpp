/*
 * Builds the heading row of a data view section and the thin rule drawn under it. Both rest on one
 * small painted widget: the constructor lays out bar, title, stretch and optional button from left
 * to right, while the rule is the same widget at full width with a fixed height.
 */
#include "pages/SLM/realPage/qlx_real_section_header.h"

#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
class Fill : public QWidget
{
public:
    Fill(QColor color, QWidget *parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};
} // namespace

QLXRealSectionHeader::QLXRealSectionHeader(const QString &titleKey, const QString &image,
                                           const QString &hoverImage, std::function<void()> onTap,
                                           const QColor &tint, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(24);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The alpha byte 0xCC is 204 of 255, so the bar is black at 80 %.
    auto *bar = new Fill(QColor::fromRgba(0xCC000000), this);
    bar->setFixedSize(2, 14);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    m_title =
        new QLXText(titleKey, QLXText::textStyle16w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter, this);
    row->addWidget(m_title);
    row->addStretch(1);
    // Without a handler m_button stays null, so callers of button() must be ready for a null
    // pointer.
    if (onTap) {
        QLXIconButton::Options o;
        o.image = image;
        o.hoverImage = hoverImage;
        o.onTap = std::move(onTap);
        o.color = tint;
        m_button = new QLXIconButton(o, this);
        m_button->setFixedSize(24, 24);
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
}

QWidget *qlxRealRule(QWidget *parent, int height)
{
    // The alpha byte 0x19 is 25 of 255, about 10 % black. Only the height is fixed; the width is
    // left to the parent's layout.
    auto *w = new Fill(QColor::fromRgba(0x19000000), parent);
    w->setFixedHeight(height);
    return w;
}
