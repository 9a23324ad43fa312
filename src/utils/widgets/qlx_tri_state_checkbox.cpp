/*
 * Paints a small box in one of three states and turns clicks into a plain yes or no. The state is
 * read again at each paint and click, so a change of the observable needs only a repaint.
 */
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QString triStateName(TriState s)
{
    switch (s) {
    case TriState::nullState:
        return QStringLiteral("TriState.nullState");
    case TriState::trueState:
        return QStringLiteral("TriState.trueState");
    case TriState::falseState:
        break;
    }
    return QStringLiteral("TriState.falseState");
}

TriStateCheckbox::TriStateCheckbox(Observable<TriState> *value, std::function<void(bool)> onChanged,
                                   QWidget *parent)
    : QWidget(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    if (m_value)
        ever(*m_value, this, [this] { update(); });
}

void TriStateCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In the 20 pixel control this leaves a square from 2 to 18.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    const TriState s = shown();
    if (s == TriState::falseState) {
        p.setPen(QPen(QColor::fromRgba(0x8A000000), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so the extra inset of 1 makes the outline's
        // outer edge match the filled box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF448AFF));
    p.drawRoundedRect(box, 2, 2);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    if (s == TriState::nullState) {
        // The mixed state is a dash from x 5.5 to 14.5 at mid height.
        p.drawLine(QPointF(box.left() + 3.5, box.center().y()), QPointF(box.right() - 3.5, box.center().y()));
    } else {
        QPainterPath tick;
        // The tick runs through (5, 10), (8.5, 14) and (15, 6).
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 6.5, box.bottom() - 4);
        tick.lineTo(box.right() - 3, box.top() + 4);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void TriStateCheckbox::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void TriStateCheckbox::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // Both the mixed and the unchecked state go to checked, and checked goes to unchecked, so a
    // click never produces the mixed state.
    const bool toChecked = shown() != TriState::trueState;
    // The value is set before the callback runs, so the callback already finds the new state
    // there. Without an observable, the callback alone learns of the click.
    if (m_value)
        m_value->set(toChecked ? TriState::trueState : TriState::falseState);
    if (m_onChanged)
        m_onChanged(toChecked);
}
