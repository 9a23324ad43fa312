/*
 * Supplies the SLM parts of a history chart to the shared chart view. collectSeries() stores the
 * row window and the series read over it, and buildChart() and csv() both work from that stored
 * pair, so the plot and the exported table cover the same rows. It therefore has to run before
 * either of them.
 */
#include "pages/SLM/historyPage/qlx_slm_history_chart_view.h"

#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/slm/qlx_slm_history_data.h"
#include "pages/common/qlx_chart_setting.h"
#include "report/qlx_report_data.h"
#include "utils/widgets/qlx_qcustomplot.h"

// The base is initialised before the members, so it gets its copies of both pointers before they
// are moved away.
QLXSlmHistoryChartView::QLXSlmHistoryChartView(std::shared_ptr<QLXSLMHistoryData> data,
                                               std::shared_ptr<QLXSLMHistoryCfg> historyCfg, int index,
                                               QWidget *parent)
    : QLXHistoryChartView(data, historyCfg, index, parent), m_slmData(std::move(data)),
      m_slmCfg(std::move(historyCfg))
{
    setObjectName(QStringLiteral("slmHistoryChartView"));
    start({m_slmData ? m_slmData->rangeStartRow.notifier() : nullptr,
           m_slmData ? m_slmData->rangeStopRow.notifier() : nullptr});
}

std::shared_ptr<QLXSLMChartCfg> QLXSlmHistoryChartView::chartCfg() const
{
    // Looked up again on each call, so the result follows the configuration as it is now; null
    // without one.
    return m_slmCfg ? m_slmCfg->getChartCfg(index()) : nullptr;
}

bool QLXSlmHistoryChartView::hasChartCfg() const
{
    return m_slmData && chartCfg();
}

QLXHistSeriesList QLXSlmHistoryChartView::getSeries(const qlxhistchart::RowWindow &window) const
{
    const auto cfg = chartCfg();
    if (!cfg || !m_slmData)
        return {};
    return qlxhistchart::levelTimeSeries(cfg->listContent, m_slmData, window);
}

void QLXSlmHistoryChartView::collectSeries()
{
    // Needs m_slmData, which hasChartCfg() tests. The window comes first because the series are
    // read over it.
    seriesWindow = qlxhistchart::rowWindow(*m_slmData);
    seriesList = getSeries(seriesWindow);
}

QCustomPlot *QLXSlmHistoryChartView::_chartWidget(const qlxhistchart::RowWindow &window,
                                                  QLXChartTrackball *trackball) const
{
    Q_UNUSED(trackball); // the view hands its trackball the plot
    return qlxhistchart::levelTimeChart(seriesList, window);
}

QCustomPlot *QLXSlmHistoryChartView::buildChart(QLXChartTrackball *trackball) const
{
    // Without data an empty default window is used in place of the stored one.
    return _chartWidget(m_slmData ? seriesWindow : qlxhistchart::RowWindow(), trackball);
}

QString QLXSlmHistoryChartView::title() const
{
    return QLXReportData::getTranslateStr(QStringLiteral("实时声压级"));
}

QWidget *QLXSlmHistoryChartView::settingBody(std::function<void()> close, std::function<void()> onChanged)
{
    return new QLXChartSetting(qlxhistchart::kSettingWidth, qlxhistchart::kSettingBodyHeight,
                               std::move(close), std::move(onChanged), chartCfg());
}

std::optional<QLXHistCsv> QLXSlmHistoryChartView::csv() const
{
    return qlxhistchart::levelTimeCsv(seriesList, seriesWindow);
}
