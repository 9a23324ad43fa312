/*
 * Keeps one framed cell per configured chart and sets the cells' geometry by hand, without a Qt
 * layout for the grid. A change of the chart list or of the meter's app runs rebuild(), which
 * replaces the cells and then calls place(); a resize runs place() alone. layoutFor() does the
 * arithmetic for both and moves no widget. It relies on m_app, which rebuild() refreshes first.
 */
#include "pages/qlx_real_chart_container.h"

#include "cfg/qlx_real_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/qlx_device.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 10;
constexpr int kEmptyHeight = 200;
constexpr int kLineHeight = 318;

bool isOctave(QLXAppType app)
{
    return app == QLXAppType::oct1 || app == QLXAppType::oct3;
}

// The frame of one cell: a rounded 1 px border with the chart view inside,
// 16 px kept free at its right edge.
class QLXRealChartCell : public QWidget
{
public:
    QLXRealChartCell(QWidget *view, QWidget *parent) : QWidget(parent), view(view)
    {
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(1, 1, 1 + 16, 1);
        lay->setSpacing(0);
        // Without a view the cell still draws its frame and keeps its place in the grid.
        if (view)
            lay->addWidget(view);
    }
    QWidget *view;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        qlxstyle::paintFrame(p, rect(), QColor::fromRgba(0x33020D1F), Qt::transparent, 6);
    }
};
} // namespace

QLXRealChartContainer::ChartViews &QLXRealChartContainer::chartViews()
{
    // One set serves every container; a factory set later reaches an existing grid only at its
    // next rebuild().
    static ChartViews views;
    return views;
}

int QLXRealChartContainer::chartHeight(QLXAppType app, bool barChart)
{
    if (barChart && app == QLXAppType::oct1)
        return 438;
    if (barChart && app == QLXAppType::oct3)
        return 468;
    return kLineHeight;
}

// The configuration is held by a plain pointer, so it must outlive the grid; the meter may go
// earlier, and rebuild() then falls back to slm with empty cells.
QLXRealChartContainer::QLXRealChartContainer(QLXDevice *device, QLXRealCfg *realCfg, QWidget *parent)
    : QWidget(parent), m_device(device), m_cfg(realCfg)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_placeholder = new QLXText(QStringLiteral("图形显示区域"), QLXText::textStyle14w400(qlxstyle::black40),
                                Qt::AlignCenter, this);
    if (m_cfg)
        ever(m_cfg->charts, this, [this] { rebuild(); });
    if (m_device)
        ever(m_device->appType, this, [this] { rebuild(); });
    rebuild();
}

// False for an index out of range and for every chart outside the octave apps, whatever type its
// configuration holds.
bool QLXRealChartContainer::isBar(int chartIndex) const
{
    if (!isOctave(m_app) || !m_cfg || chartIndex < 0 || chartIndex >= m_cfg->charts.size())
        return false;
    auto *oct = dynamic_cast<QLXOctChartCfg *>(m_cfg->charts.at(chartIndex).get());
    return oct && oct->chartType == QLXChartType::bar;
}

QList<QLXRealChartContainer::Cell> QLXRealChartContainer::layoutFor(int width, int *height) const
{
    QList<Cell> out;
    const int n = m_cfg ? m_cfg->charts.size() : 0;
    int y = 0;
    if (n == 0) {
        if (height)
            *height = kEmptyHeight;
        return out;
    }
    if (n == 1) {
        const int h = chartHeight(m_app, isBar(0));
        out.append({0, QRect(0, 0, width, h)});
        if (height)
            *height = h;
        return out;
    }
    // Two halves and the gap fill the width: 1000 gives 495 px cells at x 0 and 505. An odd width
    // leaves 1 px free at the right, and below 10 px the halves stop at zero.
    const int half = std::max(0, int(width / 2.0 - 5));
    auto pair = [&](int i) {
        out.append({i, QRect(0, y, half, kLineHeight)});
        out.append({i + 1, QRect(half + kGap, y, half, kLineHeight)});
        y += kLineHeight + kGap;
    };
    if (!isOctave(m_app)) {
        int i = 0;
        for (; i + 1 < n; i += 2)
            pair(i);
        // Every pair row is followed by its gap; an odd last chart has none.
        if (i < n) {
            out.append({i, QRect(0, y, width, kLineHeight)});
            y += kLineHeight;
        }
    } else {
        // A bar chart, or a line chart next to one, takes a row alone.
        for (int i = 0; i < n;) {
            // The test for the last chart comes first, so i + 1 stays in range. For oct3 with
            // line, line, bar: the pair takes y 0 to 318, the bar starts at 328 with height 468,
            // and the grid ends at 806, the last gap included.
            if (i == n - 1 || isBar(i) || isBar(i + 1)) {
                const int h = chartHeight(m_app, isBar(i));
                out.append({i, QRect(0, y, width, h)});
                y += h + kGap;
                ++i;
            } else {
                pair(i);
                i += 2;
            }
        }
    }
    if (height)
        *height = y;
    return out;
}

QWidget *QLXRealChartContainer::chartViewAt(int chartIndex) const
{
    if (chartIndex < 0 || chartIndex >= m_cells.size())
        return nullptr;
    // The cast holds because rebuild() alone fills m_cells, and only with this cell type.
    return static_cast<QLXRealChartCell *>(m_cells[chartIndex])->view;
}

void QLXRealChartContainer::rebuild()
{
    m_app = m_device ? m_device->appType.value() : QLXAppType::slm;
    // The chart views are made anew for the new list or app: each reads its
    // own configuration at its position.
    for (QWidget *c : std::as_const(m_cells)) {
        // Deletion waits for the event loop, so the old cells are hidden now to keep them from
        // showing among the new ones.
        c->hide();
        c->deleteLater();
    }
    m_cells.clear();
    const int n = m_cfg ? m_cfg->charts.size() : 0;
    const ChartViews &views = chartViews();
    std::function<QWidget *(QLXDevice *, int)> make;
    switch (m_app) {
    case QLXAppType::slm:
        make = views.slm;
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        make = views.oct;
        break;
    case QLXAppType::statistic:
        make = views.statistic;
        break;
    case QLXAppType::fft:
        make = views.fft;
        break;
    }
    for (int i = 0; i < n; ++i) {
        QWidget *view = make && m_device ? make(m_device, i) : nullptr;
        auto *cell = new QLXRealChartCell(view, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
        m_cells.append(cell);
    }
    m_placeholder->setVisible(n == 0);
    place();
}

void QLXRealChartContainer::place()
{
    int h = 0;
    const QList<Cell> cells = layoutFor(width(), &h);
    // Positions come from the configuration's current list but m_cells from the last rebuild(), so
    // a position without a cell is skipped.
    for (const Cell &c : cells)
        if (c.chartIndex < m_cells.size())
            m_cells[c.chartIndex]->setGeometry(c.rect);
    m_placeholder->setGeometry(0, 0, width(), kEmptyHeight);
    // This may cause another resize and so another place(); the height depends on the width and
    // not on the old height, so the second pass sets the same value and it ends there.
    setFixedHeight(h);
}

void QLXRealChartContainer::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
}
