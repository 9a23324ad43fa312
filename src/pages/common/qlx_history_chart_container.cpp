/*
 * Shows the charts of one history record in framed boxes of fixed height, up to two side by side,
 * and builds them anew when the configuration's chart list changes. The base class runs the cycle:
 * start() makes the first build and subscribes to the list, and rebuild() swaps the old content
 * for a placeholder or for what the subclass's _gridView returns. The subclasses wrap each chart
 * view in a box, addressed by its position in the list. create() picks the subclass from the
 * application type and checks that data and configuration match it.
 */
#include "pages/common/qlx_history_chart_container.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_history_chart_views.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

QLXHistoryChartBox::QLXHistoryChartBox(QWidget *chart, int height, QWidget *parent)
    : QWidget(parent), m_chart(chart)
{
    setObjectName(QStringLiteral("historyChartBox"));
    setFixedHeight(height);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 16, 1);
    l->setSpacing(0);
    // Without a chart the box stays an empty frame of the same height.
    if (m_chart) {
        m_chart->setParent(this);
        l->addWidget(m_chart);
    }
}

void QLXHistoryChartBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is ARGB: alpha 0x33 is 51 of 255, so the fill is about 20 % opaque.
    qlxstyle::paintFrame(p, rect(), QColor::fromRgba(0x33020D1F), Qt::transparent, 6);
}

QLXHistoryChartContainerBase::QLXHistoryChartContainerBase(std::shared_ptr<QLXHistoryCfg> historyCfg,
                                                           QWidget *parent)
    : QWidget(parent), m_cfg(std::move(historyCfg))
{
    setObjectName(QStringLiteral("historyChartContainer"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
}

// Called from the body of each subclass constructor, not from the base's: rebuild() calls the
// virtual _gridView, which reaches the subclass and its members only once the base part is
// complete.
void QLXHistoryChartContainerBase::start()
{
    rebuild();
    ever(m_cfg->list, this, [this] { rebuild(); });
}

int QLXHistoryChartContainerBase::count() const
{
    return int(m_cfg->list.size());
}

void QLXHistoryChartContainerBase::rebuild()
{
    // Counts every build, the first one from start() included.
    ++m_builds;
    // A chart view may delete its own entry from inside its handler: the old
    // grid goes away after the handler has returned.
    if (m_content) {
        // deleteLater leaves the old grid alive until control is back in the event loop, and
        // removeWidget does not hide it, so without this it could still show beside the new one.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    if (count() == 0) {
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("historyChartEmpty"));
        empty->setFixedHeight(200);
        auto *l = new QVBoxLayout(empty);
        l->addWidget(new QLXText(QStringLiteral("图形显示区域"), QLXText::textStyle14w400(qlxstyle::black40),
                                 Qt::AlignCenter, empty));
        m_content = empty;
    } else {
        m_content = _gridView(this);
    }
    // This also makes the container the parent of a single box, which singleChartView creates
    // without one.
    layout()->addWidget(m_content);
    m_content->show();
}

QList<QLXHistoryChartBox *> QLXHistoryChartContainerBase::boxes() const
{
    // With one chart the box itself is the content, and findChildren would miss it because it
    // searches only below the object it is called on. The placeholder holds no boxes and gives an
    // empty list.
    if (auto *single = qobject_cast<QLXHistoryChartBox *>(m_content))
        return {single};
    return m_content ? m_content->findChildren<QLXHistoryChartBox *>() : QList<QLXHistoryChartBox *>();
}

// The layout makes the row the parent of the boxes handed in. A single box takes the full width.
QWidget *QLXHistoryChartContainerBase::row(QWidget *parent, QList<QWidget *> boxes)
{
    auto *r = new QWidget(parent);
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(0, 0, 0, 0);
    // Two boxes of W/2 - 5 with a 10-px gap fill the width exactly.
    h->setSpacing(kGap);
    for (QWidget *b : boxes)
        h->addWidget(b, 1);
    return r;
}

// Pairs the charts in list order: 5 charts give the rows 0-1 and 2-3, then chart 4 alone over the
// full width. A lone chart is returned without a grid, so `parent` is not used for it. rebuild()
// handles the empty list before it gets here.
QWidget *
QLXHistoryChartContainerBase::_layoutCharts(QWidget *parent,
                                            const std::function<QWidget *(int index)> &singleChartView)
{
    const int n = count();
    if (n == 1)
        return singleChartView(0);
    auto *grid = new QWidget(parent);
    auto *col = new QVBoxLayout(grid);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int i = 0; i + 1 < n; i += 2) {
        col->addWidget(row(grid, {singleChartView(i), singleChartView(i + 1)}));
        // The gap follows each pair, so an even number of charts ends with a gap below the last
        // row.
        col->addSpacing(kGap);
    }
    if (n % 2 == 1)
        col->addWidget(singleChartView(n - 1));
    return grid;
}

// The container comes back without a parent, so the caller has to place or delete it. The result
// is null for a type without a case, and when data or configuration is null or of another class
// than the type needs.
QWidget *QLXHistoryChartContainerBase::create(QLXAppType app, const std::shared_ptr<QLXBaseData> &data,
                                              const std::shared_ptr<QLXHistoryCfg> &historyCfg)
{
    switch (app) {
    case QLXAppType::slm: {
        auto d = std::dynamic_pointer_cast<QLXSLMHistoryData>(data);
        auto c = std::dynamic_pointer_cast<QLXSLMHistoryCfg>(historyCfg);
        return d && c ? new QLXSlmHistoryChartContainer(d, c) : nullptr;
    }
    case QLXAppType::statistic: {
        auto d = std::dynamic_pointer_cast<QLXStatisticsHistoryData>(data);
        auto c = std::dynamic_pointer_cast<QLXStatisticsHistoryCfg>(historyCfg);
        return d && c ? new QLXStatisticHistoryChartContainer(d, c) : nullptr;
    }
    case QLXAppType::fft: {
        auto d = std::dynamic_pointer_cast<QLXFFTHistoryData>(data);
        auto c = std::dynamic_pointer_cast<QLXFFTHistoryCfg>(historyCfg);
        return d && c ? new QLXFFTHistoryChartContainer(d, c) : nullptr;
    }
    case QLXAppType::oct1:
    case QLXAppType::oct3: {
        auto d = std::dynamic_pointer_cast<QLXOctHistoryData>(data);
        auto c = std::dynamic_pointer_cast<QLXOctHistoryCfg>(historyCfg);
        return d && c ? new QLXOctHistoryChartContainer(d, c) : nullptr;
    }
    }
    return nullptr;
}

// SLM

QLXSlmHistoryChartContainer::QLXSlmHistoryChartContainer(std::shared_ptr<QLXSLMHistoryData> data,
                                                         std::shared_ptr<QLXSLMHistoryCfg> historyCfg,
                                                         QWidget *parent)
    : QLXHistoryChartContainerBase(historyCfg, parent), m_data(std::move(data)),
      m_historyCfg(std::move(historyCfg))
{
    // Both members are set by now. The base took its own copy of the configuration pointer before
    // the member's initializer moved from the parameter, since bases are initialized first.
    start();
}

QWidget *QLXSlmHistoryChartContainer::_gridView(QWidget *parent)
{
    return _layoutCharts(parent, [this](int i) { return singleChartView(i); });
}

// The index is the entry's present position in the list; the rebuild after a list change gives
// each view its new one.
QWidget *QLXSlmHistoryChartContainer::singleChartView(int index)
{
    return new QLXHistoryChartBox(qlxhistorycharts::slmChartView(m_data, m_historyCfg, index), kChartHeight);
}

// Statistics

QLXStatisticHistoryChartContainer::QLXStatisticHistoryChartContainer(
    std::shared_ptr<QLXStatisticsHistoryData> data, std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
    QWidget *parent)
    : QLXHistoryChartContainerBase(historyCfg, parent), m_data(std::move(data)),
      m_historyCfg(std::move(historyCfg))
{
    start();
}

QWidget *QLXStatisticHistoryChartContainer::_gridView(QWidget *parent)
{
    return _layoutCharts(parent, [this](int i) { return singleChartView(i); });
}

QWidget *QLXStatisticHistoryChartContainer::singleChartView(int index)
{
    return new QLXHistoryChartBox(qlxhistorycharts::statisticChartView(m_data, m_historyCfg, index),
                                  kChartHeight);
}

// FFT

QLXFFTHistoryChartContainer::QLXFFTHistoryChartContainer(std::shared_ptr<QLXFFTHistoryData> data,
                                                         std::shared_ptr<QLXFFTHistoryCfg> historyCfg,
                                                         QWidget *parent)
    : QLXHistoryChartContainerBase(historyCfg, parent), m_data(std::move(data)),
      m_historyCfg(std::move(historyCfg))
{
    start();
}

QWidget *QLXFFTHistoryChartContainer::_gridView(QWidget *parent)
{
    return _layoutCharts(parent, [this](int i) { return singleChartView(i); });
}

QWidget *QLXFFTHistoryChartContainer::singleChartView(int index)
{
    return new QLXHistoryChartBox(qlxhistorycharts::fftChartView(m_data, m_historyCfg, index), kChartHeight);
}

// Octave

QLXOctHistoryChartContainer::QLXOctHistoryChartContainer(std::shared_ptr<QLXOctHistoryData> data,
                                                         std::shared_ptr<QLXOctHistoryCfg> historyCfg,
                                                         QWidget *parent)
    : QLXHistoryChartContainerBase(historyCfg, parent), m_data(std::move(data)),
      m_historyCfg(std::move(historyCfg))
{
    start();
}

// An entry without a configuration counts as not a bar chart.
bool QLXOctHistoryChartContainer::isBar(int index) const
{
    const auto cfg = m_historyCfg->getChartCfg(index);
    return cfg && cfg->chartType == QLXChartType::bar;
}

// Bar charts have their own height, 468 for third-octave data and 438 otherwise; the type is read
// from the data, not from the configuration.
int QLXOctHistoryChartContainer::boxHeight(int index) const
{
    if (!isBar(index))
        return kChartHeight;
    return m_data->appType == QLXAppType::oct3 ? 468 : 438;
}

QWidget *QLXOctHistoryChartContainer::_gridView(QWidget *parent)
{
    if (count() == 1)
        return _childChart(0);
    return _charts(parent);
}

// Walks the list once and pairs two neighbours only if neither is a bar chart. With 5 entries and
// a bar at 2 the rows are 0-1, 2 and 3-4; with the bar at 1 they are 0, 1, 2-3 and 4.
QWidget *QLXOctHistoryChartContainer::_charts(QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *col = new QVBoxLayout(grid);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const int n = count();
    for (int i = 0; i < n;) {
        // A band chart, the entry before one and the last entry each take a row.
        if (i == n - 1 || isBar(i) || isBar(i + 1)) {
            col->addWidget(row(grid, {_childChart(i)}));
            i += 1;
        } else {
            col->addWidget(row(grid, {_childChart(i), _childChart(i + 1)}));
            i += 2;
        }
        col->addSpacing(kGap);
    }
    return grid;
}

// An entry without a configuration gets a plain widget that keeps its place in the row; as it is
// no box, boxes() leaves it out.
QWidget *QLXOctHistoryChartContainer::_childChart(int index)
{
    if (!m_historyCfg->getChartCfg(index))
        return new QWidget();
    return new QLXHistoryChartBox(qlxhistorycharts::octChartView(m_data, m_historyCfg, index),
                                  boxHeight(index));
}
