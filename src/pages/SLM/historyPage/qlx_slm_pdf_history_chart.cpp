#include "pages/SLM/historyPage/qlx_slm_pdf_history_chart.h"

#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/slm/qlx_slm_history_data.h"

QLXSlmPdfHistoryChart::QLXSlmPdfHistoryChart(std::shared_ptr<QLXSLMHistoryData> data,
                                             std::shared_ptr<QLXSLMHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent), data(std::move(data)),
      historyCfg(std::move(historyCfg))
{
    const auto cfg = this->historyCfg ? this->historyCfg->getChartCfg(index) : nullptr;
    static const std::vector<QLXSlmHistCurveData> kNoCurves;
    setPlot(qlxpdfchart::levelTimeChart(cfg ? cfg->listContent : QStringList(),
                                        this->data ? this->data->curves : kNoCurves,
                                        this->data ? this->data->rangeStartText.value() : QString(),
                                        this->data ? this->data->rangeStopText.value() : QString(),
                                        this->data ? this->data->startTime : QString()));
}
