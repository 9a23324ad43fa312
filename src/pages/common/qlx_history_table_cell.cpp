/*
 * Paints each table cell as a single widget and lays such cells side by side in a row. A row can
 * hand its cells back through an optional list, so the caller can later replace their texts in
 * place. A new text only schedules a repaint, since no size here depends on it.
 */
#include "pages/common/qlx_history_table_cell.h"

#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>

QLXHistoryTableCell::QLXHistoryTableCell(QString text, QColor fill, int height, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_fill(fill), m_textColor(qlxstyle::black80)
{
    setFont(QLXText::textStyle14w400(m_textColor).font());
    setFixedHeight(height);
    // The ignored width hint leaves the equal stretch in row() to set the width, so a long text
    // cannot widen its column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void QLXHistoryTableCell::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QWidget *QLXHistoryTableCell::row(const QStringList &texts, QColor fill, int height, QWidget *parent,
                                  QList<QLXHistoryTableCell *> *cells)
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(height);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (const QString &t : texts) {
        auto *c = new QLXHistoryTableCell(t, fill, height, w);
        h->addWidget(c, 1);
        if (cells)
            cells->append(c);
    }
    return w;
}

void QLXHistoryTableCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    p.setPen(QColor::fromRgba(0xFFE7E7E7));
    // Only two edges are drawn: with zero spacing, a neighbour's line serves as the other edge and
    // none is doubled.
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.setPen(m_textColor);
    p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignCenter,
               fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 4));
}
