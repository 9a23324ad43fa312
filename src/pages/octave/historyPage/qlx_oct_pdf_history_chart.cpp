#include "pages/octave/historyPage/qlx_oct_pdf_history_chart.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/octave/qlx_oct_history_chart_view.h"

QLXOctPdfHistoryChart::QLXOctPdfHistoryChart(std::shared_ptr<QLXOctHistoryData> data,
                                             std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent), data(std::move(data)),
      historyCfg(std::move(historyCfg))
{
    // The band bars at the window's end or the level-time chart over the
    // window; the bare chart has no band table, which the report prints itself.
    setPlot(QLXOctHistoryChartView(this->data, this->historyCfg, index).buildChartCopy());
}
