/*
 * Wraps the caller's widget in a white box, the box in a draggable card, and the card in a
 * transparent layer. A left press that reaches the card starts a drag, each move shifts the card
 * by the pointer's travel since the last step, and the release ends it. The card is not kept
 * inside its parent's bounds.
 */
#include "utils/widgets/qlx_draggable_dialog.h"

#include "utils/widgets/qlx_shadow.h"
#include "utils/widgets/qlx_white_panel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kBoxRadius = 5;

// White that Qt knows to be opaque: what repaints beneath the box (a live
// chart under a dialog) then leaves the dialog alone, but for its corners.
class OpaqueWhite : public QWidget
{
public:
    explicit OpaqueWhite(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *e) override { QPainter(this).fillRect(e->rect(), Qt::white); }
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
        // An ignored press travels on to the parent widget.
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
    // Advancing by the rounded step, not to the pointer, keeps the fraction for later. From 10.0
    // to 10.4 the step is 0 and m_last stays; at 10.6 the step is 1.
    m_last += QPointF(delta);
    move(pos() + delta);
}

void DraggableCard::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

BouncingDraggableDialog::BouncingDraggableDialog(QWidget *child, double width, double height, QPoint offset,
                                                 QWidget *parent)
    : QWidget(parent), m_child(child)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_box = new QLXWhitePanel(QLXWhitePanel::Shadow::none, kBoxRadius);
    m_box->setFixedSize(int(width), int(height));
    auto *l = new QVBoxLayout(m_box);
    l->setContentsMargins(0, 0, 0, 0);
    if (child)
        l->addWidget(child);
    // Beneath the child, the box less its rounded corners.
    for (const QMargins &m :
         {QMargins(0, kBoxRadius, 0, kBoxRadius), QMargins(kBoxRadius, 0, kBoxRadius, 0)}) {
        auto *core = new OpaqueWhite(m_box);
        // A 400 x 300 box gets strips of 400 x 290 and 390 x 300, missing only the 5 x 5 corners.
        core->setGeometry(m_box->rect() - m);
        // Created after the child, the strips would otherwise cover it.
        core->lower();
    }
    m_card = new DraggableCard(m_box, offset, this);
    m_card->adjustSize();
    QLXShadow::Style shadow;
    shadow.color = QColor(0x9E, 0x9E, 0x9E, 178);
    shadow.blurRadius = 30;
    shadow.radius = kBoxRadius;
    new QLXShadow(m_card, shadow);
}
