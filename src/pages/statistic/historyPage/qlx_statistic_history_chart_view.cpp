/*
 * Draws one chart of a statistics record in one of two kinds, chosen by the chart entry's type:
 * level-time curves over the selected rows, or step areas of the distribution at the window's end.
 * collectSeries() has to run first, as it fills seriesWindow and seriesList; the chart builders
 * and csv() only read these, so plot and export rest on the same data. The title, the settings
 * body and its window height branch on the same test, isDistribution().
 */
#include "pages/statistic/historyPage/qlx_statistic_history_chart_view.h"

#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/statistic/qlx_statistics_chart_setting.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"
#include "report/qlx_report_data.h"

#include <cmath>

namespace {
constexpr int kTitleBar = 48;
}

// The base is initialised before the members, so it gets copies of both pointers before they are
// moved from. In the body the parameters are empty; use m_statData and m_statCfg there.
QLXStatisticHistoryChartView::QLXStatisticHistoryChartView(
    std::shared_ptr<QLXStatisticsHistoryData> data, std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
    int index, QWidget *parent)
    : QLXHistoryChartView(data, historyCfg, index, parent), m_statData(std::move(data)),
      m_statCfg(std::move(historyCfg))
{
    setObjectName(QStringLiteral("statisticHistoryChartView"));
    start({m_statData ? m_statData->rangeStopRow.notifier() : nullptr});
    // A distribution follows the window's end only; the level-time kind its start too.
    if (m_statData)
        ever(m_statData->rangeStartRow, this, [this] {
            // The kind is tested when the change arrives, so an entry whose type has changed since
            // construction is handled by its present type. A missing entry also counts as no
            // distribution, hence the hasChartCfg() test first.
            if (hasChartCfg() && !isDistribution())
                requestRebuild();
        });
}

std::shared_ptr<QLXStatisticsChartCfg> QLXStatisticHistoryChartView::chartCfg() const
{
    return m_statCfg ? m_statCfg->getChartCfg(index()) : nullptr;
}

bool QLXStatisticHistoryChartView::isDistribution() const
{
    // False for a missing entry too, which sends callers down the level-time branch.
    const auto cfg = chartCfg();
    return cfg && cfg->chartType == QLXChartType::stepArea;
}

bool QLXStatisticHistoryChartView::hasChartCfg() const
{
    return m_statData && chartCfg();
}

QLXHistSeriesList QLXStatisticHistoryChartView::_getLineSeries() const
{
    const auto cfg = chartCfg();
    if (!cfg || !m_statData)
        return {};
    return qlxhistchart::levelTimeSeries(cfg->listContent, m_statData, seriesWindow);
}

QLXHistSeriesList QLXStatisticHistoryChartView::_getStepAreaSeries() const
{
    QLXHistSeriesList out;
    const auto cfg = chartCfg();
    // Without a record, or when the stop row has no time, t is empty and so is the returned list.
    const auto t = m_statData ? m_statData->rowTime(m_statData->rangeStopRow.value()) : std::nullopt;
    if (!cfg || !t)
        return out;
    for (int i = 0; i < cfg->listContent.size(); ++i) {
        // Only a distribution recorded at exactly the window's end counts:
        // that of its row where the time comes twice.
        const QLXHistCurveData *d = m_statData->getLnSerial(cfg->listContent[i], t->time, t->pass);
        if (!d)
            continue;
        // The colour follows the place in listContent, not in the result: if entry 1 has no
        // distribution, entry 2 still gets colour 2.
        out.append(qlxhistchart::curveSeries(*d, QLXHistSeries::Kind::stepArea, qlxchart::seriesColor(i)));
    }
    return out;
}

void QLXStatisticHistoryChartView::collectSeries()
{
    // The window is set before the series because _getLineSeries() passes it on. The record is
    // read without a null test, so hasChartCfg() must hold before this runs.
    seriesWindow = qlxhistchart::rowWindow(*m_statData);
    seriesList = isDistribution() ? _getStepAreaSeries() : _getLineSeries();
}

QCustomPlot *QLXStatisticHistoryChartView::_lineChartWidget() const
{
    return qlxhistchart::levelTimeChart(seriesList, seriesWindow);
}

QCustomPlot *QLXStatisticHistoryChartView::_stepAreaChartWidget() const
{
    // Created without a parent, so the caller takes ownership.
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("historyDistributionChart"));
    qlxchart::styleChartArea(plot);
    qlxhistchart::addSeries(plot, seriesList);
    qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("dB"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("%"), true);
    // The dB axis ends at 160; its start follows the data (0 without data).
    bool found = false;
    // NaN keys are skipped, and found marks the first usable key, so the starting 0 is not
    // mistaken for data: keys NaN, 30, 25 give 25.
    double lowest = 0;
    for (const QLXHistSeries &s : seriesList)
        for (double k : s.keys)
            if (!std::isnan(k) && (!found || k < lowest)) {
                lowest = k;
                found = true;
            }
    // A lowest key of 25 gives an axis of 25 to 160. A lowest key of 160 or more would leave an
    // empty or reversed range, so the axis then starts at 0.
    plot->xAxis->setRange(found && lowest < kDbMax ? lowest : 0, kDbMax);
    plot->yAxis->setRange(0, 100);
    qlxchart::ownItemLegend(plot);
    return plot;
}

QCustomPlot *QLXStatisticHistoryChartView::buildChart(QLXChartTrackball *trackball) const
{
    Q_UNUSED(trackball); // the base hands its trackball the plot
    return isDistribution() ? _stepAreaChartWidget() : _lineChartWidget();
}

QString QLXStatisticHistoryChartView::title() const
{
    if (!isDistribution())
        return QStringLiteral("实时声压级");
    // A record without a distribution kind takes the title of sl.
    const QLXLnType kind = m_statData->lnType.value_or(QLXLnType::sl);
    return QLXReportData::getTranslateStr(qlxchart::distributionTitleKey(kind));
}

QWidget *QLXStatisticHistoryChartView::settingBody(std::function<void()> close,
                                                   std::function<void()> onChanged)
{
    if (isDistribution())
        // Only the record's own distribution is offered.
        return new QLXStatisticsChartSetting(qlxhistchart::kSettingWidth, qlxhistchart::kSettingBodyHeight,
                                             std::move(close), std::move(onChanged),
                                             m_statData->getDataType(), chartCfg());
    return new QLXStatisticsRealDigitalSetting(qlxhistchart::kSettingWidth, kLineSettingBody,
                                               std::move(close), std::move(onChanged), chartCfg());
}

int QLXStatisticHistoryChartView::settingWindowHeight() const
{
    // The level-time height is 572 + 48 = 620. It shares kLineSettingBody with settingBody(), so
    // body and window change together.
    return isDistribution() ? qlxhistchart::kSettingWindowHeight : kLineSettingBody + kTitleBar;
}

std::optional<QLXHistCsv> QLXStatisticHistoryChartView::csv() const
{
    if (!isDistribution())
        return qlxhistchart::levelTimeCsv(seriesList, seriesWindow);
    // Returning here also guards the first() calls below, which need a non-empty list.
    if (seriesList.isEmpty())
        return std::nullopt;
    QLXHistCsv csv;
    csv.firstTitle = QStringLiteral("dB");
    // Rows count the classes of the first distribution from 0.
    for (int i = 0; i < seriesList.first().values.size(); ++i)
        csv.rowLabels << QString::number(i);
    // The row labels come from the same first distribution as the keys passed here, so both
    // describe the same rows.
    qlxhistchart::appendSeriesColumns(csv, seriesList, seriesList.first().keys);
    return csv;
}
