/*
 * Shows one live chart of a meter, either level curves or band bars with a table beside them. The
 * constructor settles the kind and builds the region, the frame and the handlers. New data, a
 * changed chart list and an edited setting then lead to rebuildChart, which refills the same plot
 * and brings the table up to date. fillPlot works on whatever plot it is handed, so buildCopy uses
 * it to make a separate copy of the chart.
 */
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_live_redraw.h"
#include "pages/octave/realPage/qlx_oct_real_table_page.h"
#include "pages/qlx_meter_app_scope.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr int kTableAreaMaxW = 500;

// Shared by the chart on screen and by buildCopy, so that both start with the same axes and style.
void setUpBandPlot(QCustomPlot *plot)
{
    qlxchart::styleChartArea(plot);
    qlxreal::setUpLivePainting(plot);
    qlxchart::styleLog10Axis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    plot->xAxis->setRange(20, 20000);
    plot->yAxis->setRange(-20, 120);
}

int tableWidth(int keyCount)
{
    // Two keys give 380, four give 580.
    return 100 * keyCount + 180;
}
} // namespace

// Anything but a meter on 1/1 bands, a null device included, gets the 1/3 configuration. The
// pointer is borrowed from the global setup, which keeps ownership.
QLXOctCfg *QLXOctRealChartView::octCfgFor(const QLXDevice *device)
{
    QLXConfig *config = QLXConfig::to();
    if (!config || !config->qlxRealGlobalSetup)
        return nullptr;
    QLXRealGlobalSetup *setup = config->qlxRealGlobalSetup.get();
    return device && device->appType.value() == QLXAppType::oct1 ? setup->oct1Cfg.get()
                                                                 : setup->oct3Cfg.get();
}

QLXOctRealChartView::QLXOctRealChartView(QLXDevice *device, int chartIndex, QWidget *parent)
    : QWidget(parent), m_device(device), m_chartIndex(chartIndex)
{
    setObjectName(QStringLiteral("octRealChartView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_octCfg = octCfgFor(device);
    const auto cfg = chartCfg();
    // Leaving here keeps the region, frame and table null and attaches no handlers, which is why
    // plot, rebuildChart, fitTable and buildCopy test for null.
    if (!cfg)
        return; // an empty area
    // The kind is read once, because the widgets built below depend on it; later refills go by
    // m_bar and not by the configuration.
    m_bar = cfg->chartType == QLXChartType::bar;

    m_region = new QLXRealChartRegion();
    if (m_bar) {
        setUpBandPlot(m_region->plot());
        m_region->row()->addSpacing(20);
        // The band table's area: at most 500 wide, 45 below the top, 5 from
        // the right and bottom; it scrolls sideways when the table is wider.
        m_tableBox = new QWidget(m_region);
        auto *box = new QVBoxLayout(m_tableBox);
        box->setContentsMargins(0, 45, 5, 5);
        box->setSpacing(0);
        m_tableArea = new QScrollArea(m_tableBox);
        m_tableArea->setObjectName(QStringLiteral("octTableArea"));
        m_tableArea->setFrameShape(QFrame::NoFrame);
        m_tableArea->setWidgetResizable(true);
        m_tableArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tableArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_tableArea->horizontalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:horizontal{background:transparent;height:8px;margin:0;}"
            "QScrollBar::handle:horizontal{background:rgba(0,0,0,51);border-radius:4px;min-width:20px;}"
            "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0;}"
            "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:transparent;}"));
        m_table = new QLXOctRealTableView(device, chartIndex, m_octCfg);
        m_tableArea->setWidget(m_table);
        box->addWidget(m_tableArea, 1);
        m_region->row()->addWidget(m_tableBox, 0);
        fitTable();
    } else {
        qlxreal::setUpLevelPlot(m_region->plot());
    }

    // The guarded pointer clears itself when the view is destroyed, so a copy asked for after that
    // yields null.
    QPointer<QLXOctRealChartView> self(this);
    m_frame = qlxreal::liveChartFrame(
        this, m_region, [self]() -> QWidget * { return self ? self->buildCopy() : nullptr; },
        [this] { openSetting(); }, [this] { deleteChart(); }, QStringLiteral("实时声压级"),
        device ? device->sn : QString());
    col->addWidget(m_frame);

    // The first fill is direct, so the chart does not wait for a data tick to show its content.
    rebuildChart();
    m_redraw = new QLXLiveRedraw(this, [this] { rebuildChart(); });
    // Data ticks only request a redraw through m_redraw, which therefore has to exist before this
    // handler; a changed chart list rebuilds at once.
    if (m_device)
        ever(m_device->realDataTick, this, [this] { m_redraw->request(); });
    if (m_octCfg)
        ever(m_octCfg->charts, this, [this] { rebuildChart(); });
}

QCustomPlot *QLXOctRealChartView::plot() const
{
    return m_region ? m_region->plot() : nullptr;
}

std::shared_ptr<QLXOctChartCfg> QLXOctRealChartView::chartCfg() const
{
    // Looked up on each call and not stored, so a change of the chart list is seen at the next
    // rebuild.
    return m_octCfg ? m_octCfg->getChartCfg(m_chartIndex) : nullptr;
}

void QLXOctRealChartView::fitTable()
{
    if (!m_table)
        return;
    const auto cfg = chartCfg();
    // Worked out again at each rebuild, because the number of keys may have changed. The box adds
    // 5 for its right margin: one key gives a table of 280 in a box of 285, five keys a table of
    // 680 in a box of 505. Without a configuration the width is that of no keys, 180.
    const int w = tableWidth(cfg ? int(cfg->listContent.size()) : 0);
    m_table->setFixedWidth(w);
    m_tableBox->setFixedWidth(std::min(kTableAreaMaxW, w) + 5);
}

void QLXOctRealChartView::fillPlot(QCustomPlot *plot) const
{
    const auto cfg = chartCfg();
    const QStringList keys = cfg ? cfg->listContent : QStringList();
    if (!m_bar) {
        qlxreal::fillLevelPlot(plot, m_device ? m_device->slmData.get() : nullptr, keys,
                               qlxreal::LevelLegend::kit);
        return;
    }
    // The bars are thrown away and made anew on each refill, so the names of the hidden ones are
    // noted first and hidden again below. A plot that has no bars yet, such as a new copy, starts
    // with its series visible.
    QSet<QString> hidden;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (!plot->plottable(i)->visible())
            hidden.insert(plot->plottable(i)->name());
    plot->clearPlottables();
    const QLXOctData *data = nullptr;
    // The cast to the base class lets both arms of the conditional agree on one type. Without a
    // device the pointer stays null and no bars are drawn.
    if (m_device)
        data = m_device->appType.value() == QLXAppType::oct1
                   ? static_cast<const QLXOctData *>(m_device->oct1Data.get())
                   : m_device->oct3Data.get();
    // A key that has a curve, with its place in the key list. Colour and name come from that
    // place, so a key without data does not shift the colours of the others.
    struct Found
    {
        int position;
        const QLXSeriesCurve *curve;
    };
    QList<Found> found;
    for (int i = 0; i < keys.size(); ++i)
        if (const QLXSeriesCurve *c = data ? data->getSeries(keys[i]) : nullptr)
            found.append({i, c});
    if (!found.isEmpty()) {
        // Side by side at each band, no gap between the series.
        auto *group = new QCPBarsGroup(plot);
        group->setSpacingType(QCPBarsGroup::stAbsolute);
        group->setSpacing(0);
        // Only series that have a curve share the width: with three keys of which two have data,
        // each bar gets 0.35.
        const double each = kBandGroupWidth / found.size();
        for (const Found &f : found) {
            const QColor color = qlxchart::seriesColor(f.position);
            QVector<double> xs, ys;
            // The shorter list sets the count, so lists of different length are not read past
            // their end.
            const qsizetype n = std::min(f.curve->xValues.size(), f.curve->yValues.size());
            for (qsizetype i = 0; i < n; ++i) {
                xs << f.curve->xValues[i];
                ys << f.curve->yValues[i];
            }
            QCPBars *bars = qlxchart::addBarSeries(plot, keys[f.position], color, xs, ys, each);
            // No outline; the pen still carries the colour for the legend item.
            bars->setPen(QPen(QBrush(color), 0, Qt::NoPen));
            bars->setBarsGroup(group);
            if (hidden.contains(bars->name()))
                bars->setVisible(false);
        }
    }
    qlxchart::ownItemLegend(plot);
    qlxreal::rewrapLegend(plot);
    // Set again on each refill, so the axes keep their fixed ranges whatever the new bars hold.
    plot->xAxis->setRange(20, 20000);
    plot->yAxis->setRange(-20, 120);
    plot->replot();
}

void QLXOctRealChartView::rebuildChart()
{
    if (!m_region)
        return;
    fillPlot(plot());
    fitTable();
    if (m_table)
        m_table->rebuild();
}

QWidget *QLXOctRealChartView::buildCopy() const
{
    if (!m_region)
        return nullptr;
    auto *copy = new QCustomPlot();
    if (m_bar)
        setUpBandPlot(copy);
    else
        qlxreal::setUpLevelPlot(copy);
    // The copy sits in no layout that would size it, so it takes the size of the chart on screen
    // before fillPlot replots it.
    copy->resize(plot()->size());
    fillPlot(copy);
    return copy;
}

void QLXOctRealChartView::openSetting()
{
    QPointer<QLXOctRealChartView> self(this);
    // The callback may run after the view is gone; then only the rebuild is skipped and the
    // configuration is still saved.
    qlxreal::openChartSetting(this, QLXMeterAppScope(m_device), chartCfg(), [self] {
        if (self)
            self->rebuildChart();
        qlxreal::saveRealCfg();
    });
}

void QLXOctRealChartView::deleteChart()
{
    if (!m_octCfg)
        return;
    // The chart leaves the list first, so that the rebuild and the save both work from the changed
    // list.
    m_octCfg->deleteChart(m_chartIndex);
    rebuildChart();
    qlxreal::saveRealCfg();
}
