#include "utils/widgets/qlx_white_panel.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

QLXWhitePanel::QLXWhitePanel(Shadow shadow, qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    if (shadow == Shadow::soft) {
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(qlxstyle::black20);
        effect->setBlurRadius(8);
        effect->setOffset(0, 0);
        setGraphicsEffect(effect);
    }
}

void QLXWhitePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::paintWhitePanel(p, rect(), m_radius);
}
