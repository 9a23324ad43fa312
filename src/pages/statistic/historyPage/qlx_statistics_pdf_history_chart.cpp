#include "pages/statistic/historyPage/qlx_statistics_pdf_history_chart.h"

#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/statistic/historyPage/qlx_statistic_history_chart_view.h"

QLXStatisticsPdfHistoryChart::QLXStatisticsPdfHistoryChart(
    std::shared_ptr<QLXStatisticsHistoryData> data, std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
    int index, QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXRecordPdfHistoryChart(std::move(data), std::move(historyCfg), index, std::move(captureKey),
                               std::move(onCapture), parent)
{
    // A distribution chart at the window's end or the level-time chart over
    // the window, by the entry's chart type, as on the history page.
    setPlot(QLXStatisticHistoryChartView(this->data, this->historyCfg, index).buildChartCopy());
}
