#include "utils/widgets/qlx_white_panel.h"

#include "utils/widgets/qlx_shadow.h"

#include <QPainter>

QLXWhitePanel::QLXWhitePanel(Shadow shadow, qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    // A picture made once per size, not a blur effect: the effect would blur
    // again under every repaint of a live view beneath the pop-up.
    if (shadow == Shadow::soft)
        new QLXShadow(this, QLXShadow::Style{qlxstyle::black20, 8, QPoint(0, 0), radius});
}

void QLXWhitePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::paintWhitePanel(p, rect(), m_radius);
}
