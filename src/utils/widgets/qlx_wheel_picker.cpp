/*
 * Shows numbers around a current value and funnels wheel, drag and click into setValue, which
 * clamps, repaints and reports. A press stores the start position and value; moves work from
 * those, and the release acts as a click only if no drag began.
 */
#include "utils/widgets/qlx_wheel_picker.h"

#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

QLXWheelPicker::QLXWheelPicker(int min, int max, int value, QWidget *parent)
    : QWidget(parent), m_min(min), m_max(max), m_value(std::clamp(value, min, max))
{
    setFixedSize(44, rowHeight * visibleRows);
    setCursor(Qt::PointingHandCursor);
}

void QLXWheelPicker::setValue(int v)
{
    v = std::clamp(v, m_min, m_max);
    // Turning past an end clamps back to the same value, so it neither repaints nor reports.
    if (v == m_value)
        return;
    m_value = v;
    update();
    if (onChanged)
        onChanged(v);
}

void QLXWheelPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int mid = visibleRows / 2;
    const QRect band(0, mid * rowHeight, width(), rowHeight);
    for (int r = 0; r < visibleRows; ++r) {
        // With value 10 the rows show 8 to 12; beyond min or max a row stays blank, as the wheel
        // does not wrap.
        const int v = m_value + r - mid;
        if (v < m_min || v > m_max)
            continue;
        const bool chosen = r == mid;
        const int dist = std::abs(r - mid);
        QLXTextStyle st = chosen ? QLXText::textStyle18w400(qlxstyle::accent)
                                 : QLXText::textStyle16w400(QColor(0, 0, 0, dist == 1 ? 110 : 60));
        p.setFont(st.font());
        p.setPen(st.color);
        p.drawText(QRect(0, r * rowHeight, width(), rowHeight), Qt::AlignCenter,
                   QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')));
    }
    p.setPen(QPen(qlxstyle::black10, 1));
    p.drawLine(band.topLeft() + QPointF(0, 0.5), band.topRight() + QPointF(0, 0.5));
    p.drawLine(band.bottomLeft() + QPointF(0, 0.5), band.bottomRight() + QPointF(0, 0.5));
}

void QLXWheelPicker::wheelEvent(QWheelEvent *e)
{
    m_wheelAccum += e->angleDelta().y();
    // Small deltas add up to a notch of 120 and the rest is kept: 300 lowers the value by two and
    // leaves 60.
    while (std::abs(m_wheelAccum) >= 120) {
        setValue(m_value + (m_wheelAccum > 0 ? -1 : 1));
        m_wheelAccum += m_wheelAccum > 0 ? -120 : 120;
    }
    e->accept();
}

void QLXWheelPicker::mousePressEvent(QMouseEvent *e)
{
    m_pressY = e->position().y();
    m_pressValue = m_value;
    m_moved = false;
    e->accept();
}

void QLXWheelPicker::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const double dy = e->position().y() - m_pressY;
    if (std::abs(dy) > 4)
        m_moved = true;
    // Counting from the pressed value keeps rounding from adding up: from 10, a drag 80 px down is
    // 2.2 rows, giving 8.
    if (m_moved)
        setValue(m_pressValue - int(std::lround(dy / rowHeight)));
}

void QLXWheelPicker::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_moved)
        return;
    // A click on a row turns the wheel to it.
    const int row = int(e->position().y()) / rowHeight;
    // A click at y 150 is row 4, two below the middle, so it adds 2.
    setValue(m_value + row - visibleRows / 2);
}
