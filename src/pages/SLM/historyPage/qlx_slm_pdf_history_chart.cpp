/*
 * Draws the report chart by building a temporary history chart view and taking a copy of its plot.
 */
#include "pages/SLM/historyPage/qlx_slm_pdf_history_chart.h"

#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/slm/qlx_slm_history_data.h"
#include "pages/SLM/historyPage/qlx_slm_history_chart_view.h"

QLXSlmPdfHistoryChart::QLXSlmPdfHistoryChart(std::shared_ptr<QLXSLMHistoryData> data,
                                             std::shared_ptr<QLXSLMHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXRecordPdfHistoryChart(std::move(data), std::move(historyCfg), index, std::move(captureKey),
                               std::move(onCapture), parent)
{
    // The members are used because the parameters of the same names were moved from above.
    setPlot(QLXSlmHistoryChartView(this->data, this->historyCfg, index).buildChartCopy());
}
