#include "utils/widgets/qlx_draggable_dialog.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
class WhiteBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(rect(), 5, 5);
    }
};
} // namespace

DraggableCard::DraggableCard(QWidget *child, QPoint offset, QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (child)
        l->addWidget(child);
    move(offset);
}

void DraggableCard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_dragging = true;
    m_last = e->globalPosition();
    e->accept();
}

void DraggableCard::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    const QPointF now = e->globalPosition();
    const QPoint delta = (now - m_last).toPoint();
    m_last += QPointF(delta);
    move(pos() + delta);
}

void DraggableCard::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

BouncingDraggableDialog::BouncingDraggableDialog(QWidget *child, double width, double height, QPoint offset,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_box = new WhiteBox();
    m_box->setFixedSize(int(width), int(height));
    auto *l = new QVBoxLayout(m_box);
    l->setContentsMargins(0, 0, 0, 0);
    if (child)
        l->addWidget(child);
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setColor(QColor(0x9E, 0x9E, 0x9E, 178));
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 0);
    m_box->setGraphicsEffect(shadow);
    m_card = new DraggableCard(m_box, offset, this);
    m_card->adjustSize();
}
