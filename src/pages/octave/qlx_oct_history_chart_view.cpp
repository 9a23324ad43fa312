/*
 * Draws one chart of a stored octave record, either as level curves over the selected time window
 * or as band bars with a table beside them. The chart configuration is looked up again whenever
 * the kind is needed, so a changed setting takes effect with the next build. collectSeries fills
 * the window and the series list that the plot builders and the CSV export read, so it has to run
 * before them. The table is built anew with the content, while its sideways position is kept in
 * this object.
 */
#include "pages/octave/qlx_oct_history_chart_view.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_oct_history_table_view.h"
#include "utils/qlx_functions.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The table starts 45 px below the top of its area and keeps 5 px free at the right and bottom.
constexpr int kTableTop = 45;
constexpr int kTableInset = 5;

// A thin always-shown horizontal scrollbar thumb in 0x33000000.
const char *kScrollSheet = "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
                           "QScrollBar::handle:horizontal { background: #33000000; border-radius: 4px;"
                           " min-width: 20px; }"
                           "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                           "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {"
                           " background: transparent; }";
} // namespace

// The base is initialised from both pointers before the members move them out, so the moves cannot
// empty what the base receives.
QLXOctHistoryChartView::QLXOctHistoryChartView(std::shared_ptr<QLXOctHistoryData> data,
                                               std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                                               QWidget *parent)
    : QLXHistoryChartView(data, historyCfg, index, parent), m_octData(std::move(data)),
      m_octCfg(std::move(historyCfg))
{
    setObjectName(QStringLiteral("octHistoryChartView"));
    start({m_octData ? m_octData->rangeStopRow.notifier() : nullptr});
    // The band kind follows the window's end only; the level-time kind its start too.
    if (m_octData)
        ever(m_octData->rangeStartRow, this, [this] {
            if (hasChartCfg() && !isBar())
                requestRebuild();
        });
}

std::shared_ptr<QLXOctChartCfg> QLXOctHistoryChartView::chartCfg() const
{
    return m_octCfg ? m_octCfg->getChartCfg(index()) : nullptr;
}

bool QLXOctHistoryChartView::isBar() const
{
    // A missing configuration also gives false, so a caller that must tell "no chart" from
    // "level-time chart" asks hasChartCfg as well, as shownContent does.
    const auto cfg = chartCfg();
    return cfg && cfg->chartType == QLXChartType::bar;
}

bool QLXOctHistoryChartView::hasChartCfg() const
{
    return m_octData && chartCfg();
}

std::optional<QLXRowTime> QLXOctHistoryChartView::windowEnd() const
{
    // The result carries the pass along with the instant, because the time alone does not name one
    // row when it occurs more than once; the spectrum lookup takes both.
    return m_octData ? m_octData->rowTime(m_octData->rangeStopRow.value()) : std::nullopt;
}

QLXHistSeriesList QLXOctHistoryChartView::_getBarSeries() const
{
    QLXHistSeriesList out;
    const auto cfg = chartCfg();
    const auto t = windowEnd();
    if (!cfg || !t)
        return out;
    for (int i = 0; i < cfg->listContent.size(); ++i) {
        // Only a value row at exactly T has band spectra; inside a pause there is none.
        const QLXHistCurveData *spectrum = m_octData->getOctSerial(cfg->listContent[i], t->time, t->pass);
        if (!spectrum)
            continue;
        // The colour follows the key's place in the configured list, not in the result: if the
        // second of three keys has no spectrum, the third still gets colour index 2.
        out.append(qlxhistchart::curveSeries(*spectrum, QLXHistSeries::Kind::bar, qlxchart::seriesColor(i)));
    }
    return out;
}

QLXHistSeriesList QLXOctHistoryChartView::_getLineSeries() const
{
    const auto cfg = chartCfg();
    if (!cfg || !m_octData)
        return {};
    return qlxhistchart::levelTimeSeries(cfg->listContent, m_octData, seriesWindow);
}

void QLXOctHistoryChartView::collectSeries()
{
    // The window is set first because _getLineSeries reads it. The record must not be null here;
    // hasChartCfg is the test for that.
    seriesWindow = qlxhistchart::rowWindow(*m_octData);
    seriesList = isBar() ? _getBarSeries() : _getLineSeries();
}

QCustomPlot *QLXOctHistoryChartView::_barChartWidget() const
{
    // The plot is made without a parent; for the band kind the row layout in shownContent gives it
    // one.
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("historyOctBandChart"));
    qlxchart::styleChartArea(plot);
    qlxchart::styleLog10Axis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    plot->xAxis->setRange(20, 20000);
    plot->yAxis->setRange(-20, 120);
    // The bars of one band stand side by side in its slot, together 0.7 of it.
    auto *group = seriesList.size() > 1 ? new QCPBarsGroup(plot) : nullptr;
    if (group)
        group->setSpacing(0);
    // Sharing a fixed 0.7 keeps the group equally wide for any number of series: two get 0.35
    // each, four get 0.175. The lower bound of 1 keeps an empty list from dividing by zero.
    const double width = kBarWidth / double(std::max<qsizetype>(1, seriesList.size()));
    for (const QLXHistSeries &s : seriesList) {
        QCPBars *bars = qlxchart::addBarSeries(plot, s.name, s.color, s.keys, s.values, width);
        // No border, but the legend and tooltip read the colour off the pen.
        bars->setPen(QPen(QBrush(s.color), 1, Qt::NoPen));
        if (group)
            bars->setBarsGroup(group);
    }
    qlxchart::ownItemLegend(plot);
    return plot;
}

QCustomPlot *QLXOctHistoryChartView::_lineChartWidget() const
{
    return qlxhistchart::levelTimeChart(seriesList, seriesWindow);
}

QCustomPlot *QLXOctHistoryChartView::buildChart(QLXChartTrackball *trackball) const
{
    Q_UNUSED(trackball); // the base hands its trackball the plot
    return isBar() ? _barChartWidget() : _lineChartWidget();
}

QWidget *QLXOctHistoryChartView::shownContent(QCustomPlot *chart)
{
    // From here the former scroller no longer counts as the one on screen, so late signals from it
    // cannot change the kept position. For the level-time kind the pointer stays null.
    m_tableScroll = nullptr;
    if (!hasChartCfg() || !isBar())
        return chart;
    auto *row = new QWidget();
    row->setObjectName(QStringLiteral("octBandRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // The chart has the stretch and takes the width that the fixed-width table area leaves over.
    h->addWidget(chart, 1);
    h->addSpacing(kTableGap);
    h->addWidget(_tableContainer(row));
    return row;
}

QWidget *QLXOctHistoryChartView::_tableContainer(QWidget *parent)
{
    const auto cfg = chartCfg();
    // Two keys make the content 380 wide and the area 385; four keys make it 580, so the area
    // stops at 500 and the table scrolls inside it. The configuration must exist, which
    // shownContent checks before it calls this.
    const int contentWidth = tableContentWidth(int(cfg->listContent.size()));
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("octTableArea"));
    area->setFixedWidth(std::min(kTableAreaMax, contentWidth + kTableInset));
    auto *l = new QVBoxLayout(area);
    l->setContentsMargins(0, kTableTop, kTableInset, kTableInset);
    l->setSpacing(0);

    auto *scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("octTableScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the table at its own size, so a table wider than the viewport scrolls
    // sideways.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollSheet));
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);

    auto *table =
        new QLXOctHistoryTableView(m_octData->appType, cfg, m_octData, m_octData->rangeStopRow.value());
    table->setFixedWidth(contentWidth);
    scroll->setWidget(table);
    l->addWidget(scroll, 1);

    QPointer<QLXOctHistoryChartView> self(this);
    QScrollBar *bar = scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [self, scroll](int v) {
        // Only the table on screen writes the position.
        if (self && self->m_tableScroll == scroll)
            self->tableScrollController = v;
    });
    // The range is known once the table is laid out; the kept position goes back then.
    connect(bar, &QScrollBar::rangeChanged, scroll, [self, scroll, bar] {
        // setValue clamps to the new range, and the clamped value is kept in turn through
        // valueChanged: on a fresh bar a kept 200 with a maximum of 80 becomes 80.
        if (self && self->m_tableScroll == scroll)
            bar->setValue(self->tableScrollController);
    });
    // Set last, because until then both handlers above ignore this bar: a value it takes while the
    // table is being put in cannot overwrite the kept position.
    m_tableScroll = scroll;
    return area;
}

QString QLXOctHistoryChartView::title() const
{
    return isBar() ? qlxapp::viewName(m_octData->appType) : QStringLiteral("实时声压级");
}

QWidget *QLXOctHistoryChartView::settingBody(std::function<void()> close, std::function<void()> onChanged)
{
    // Both kinds choose their quantities from the level keys; for the band
    // kind they are the band spectra drawn.
    return new QLXChartSetting(qlxhistchart::kSettingWidth, qlxhistchart::kSettingBodyHeight,
                               std::move(close), std::move(onChanged), chartCfg());
}

std::optional<QLXHistCsv> QLXOctHistoryChartView::csv() const
{
    // The export takes the series and window already collected for the chart instead of reading
    // the record again.
    if (!isBar())
        return qlxhistchart::levelTimeCsv(seriesList, seriesWindow);
    // No spectrum at the window's end means no export. The test also protects first() below, which
    // needs a list that is not empty.
    if (seriesList.isEmpty())
        return std::nullopt;
    QLXHistCsv csv;
    csv.firstTitle = QStringLiteral("Frequency(Hz)");
    // Rows follow the bands of the first series, labelled with their centre frequency.
    for (double hz : seriesList.first().keys)
        csv.rowLabels << QLXFunctions::formatFixed1(hz);
    // A series with fewer bands leaves "NaN" in the rows it has no band for.
    qlxhistchart::appendSeriesColumns(csv, seriesList, seriesList.first().keys);
    return csv;
}
