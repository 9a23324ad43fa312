/*
 * Lays items out from left to right at their preferred sizes and starts a new line when the next
 * one does not fit. doLayout() does the placing and, with apply false, only the measuring, so both
 * follow the same line breaks.
 */
#include "pages/device/qlx_flow_layout.h"

#include <QWidget>

// A negative line spacing means the same gap between lines as between items.
QLXFlowLayout::QLXFlowLayout(QWidget *parent, int spacing, int lineSpacing)
    : QLayout(parent), m_gap(spacing), m_lineGap(lineSpacing < 0 ? spacing : lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

QLXFlowLayout::~QLXFlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void QLXFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *QLXFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// Any item can stand on a line alone, so the largest single minimum is enough, not the sum.
QSize QLXFlowLayout::minimumSize() const
{
    QSize s;
    for (const QLayoutItem *item : m_items)
        s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize QLXFlowLayout::sizeHint() const
{
    // One line of everything.
    int w = 0, h = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        w += (w ? m_gap : 0) + item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void QLXFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int QLXFlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is one less than the real edge, hence the + 1: two items 200 wide with a
        // gap of 8 share a line at width 408 and wrap at 407. The first item of a line never
        // wraps, however wide it is.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_lineGap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}
