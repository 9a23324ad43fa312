/*
 * Builds the scrolling body of a history record page as one column: record details, a header row
 * with the add button, a rule, the chart grid and the table. Everything is put together once in
 * the constructor. The chart grid and the table are made by the caller and re-parented here, so
 * they are destroyed with the page; either may be null.
 */
#include "pages/common/qlx_history_data_view.h"

#include "data/qlx_history_data.h"
#include "pages/common/qlx_history_info_view.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// A block of one flat colour, painted directly and so independent of style sheets and palettes. It
// serves as the page background, the rule and the accent bar.
class Fill : public QWidget
{
public:
    Fill(QColor color, QWidget *parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The table's area plus the free space at the end of the body: the table
// starts at the top of its area and, when taller, runs on over the space.
class TableArea : public QWidget
{
public:
    TableArea(QWidget *table, int height, int freeSpace, QWidget *parent) : QWidget(parent), m_table(table)
    {
        setObjectName(QStringLiteral("historyTableArea"));
        // The height is fixed once: a table height of 300 with 100 of free space gives an area of
        // 400.
        setFixedHeight(height + freeSpace);
        if (m_table)
            m_table->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!m_table)
            return;
        // In an area 400 high, a table that wants 350 gets 350, and one that wants 600 is held to
        // 400. The minimum height steps in where the size hint is smaller, as for a widget without
        // a layout, whose hint is -1.
        const int h = std::min(height(), std::max(m_table->sizeHint().height(), m_table->minimumHeight()));
        m_table->setGeometry(0, 0, width(), h);
    }

private:
    QWidget *m_table;
};
} // namespace

QLXHistoryDataView::QLXHistoryDataView(std::shared_ptr<QLXHistoryData> data, QWidget *chartContainer,
                                       std::function<void()> onAddChart, QWidget *table, int tableHeight,
                                       QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("historyDataView"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why no horizontal scroll bar is
    // needed, and it scrolls once its minimum height exceeds the view.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new Fill(Qt::white, nullptr);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(0);

    m_info = new QLXHistoryInfoView(std::move(data), content);
    m_info->setFixedHeight(180);
    col->addWidget(m_info);
    col->addWidget(_setupWidget(std::move(onAddChart), content));

    auto *rule = new Fill(QColor::fromRgba(0xFFEEEEEE), content);
    rule->setObjectName(QStringLiteral("historyChartRule"));
    rule->setFixedHeight(2);
    col->addWidget(rule);
    col->addSpacing(10);

    // Without a chart grid both gaps remain, which leaves 20 px between the rule and the table
    // area.
    if (chartContainer) {
        chartContainer->setParent(content);
        col->addWidget(chartContainer);
    }
    col->addSpacing(10);
    // 100 px of free space closes the body.
    col->addWidget(new TableArea(table, tableHeight, 100, content));
    // Takes up spare height in a tall window, so the blocks above stay together at the top instead
    // of being spread out.
    col->addStretch(1);
    // Comes last because a scroll area needs the content's layout in place before it takes the
    // widget. From here on it owns the content, which was created without a parent.
    setWidget(content);
}

QWidget *QLXHistoryDataView::_setupWidget(std::function<void()> onAddChart, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("historyChartHeader"));
    w->setFixedHeight(48);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *bar = new Fill(qlxstyle::accent, w);
    bar->setFixedSize(4, 16);
    row->addWidget(bar);
    row->addWidget(new QLXText(QStringLiteral("图谱"), QLXText::textStyle16w400(qlxstyle::accent),
                               Qt::AlignLeft | Qt::AlignVCenter, w));
    // Pushes the add button to the right edge, while the bar and the title stay on the left.
    row->addStretch(1);
    QLXIconButton::Options o;
    o.image = QStringLiteral("images/add_chart_out.png");
    o.hoverImage = QStringLiteral("images/add_chart_in.png");
    // The button keeps its own copy of the callback, as the parameter is gone once this method
    // returns. With an empty callback a tap does nothing.
    o.onTap = [onAddChart = std::move(onAddChart)] {
        if (onAddChart)
            onAddChart();
    };
    auto *add = new QLXIconButton(o, w);
    add->setObjectName(QStringLiteral("addChartButton"));
    row->addWidget(add);
    return w;
}
