/*
 * Prepares an FFT record's chart for the printed report by borrowing the page's chart view. The
 * constructor creates a temporary view, takes a plot from it, adjusts that plot if it shows
 * spectra and hands it to setPlot(). The view itself ends with the constructor.
 */
#include "pages/fft/historyPage/qlx_fft_pdf_history_chart.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/fft/historyPage/qlx_fft_history_chart_view.h"
#include "utils/widgets/qlx_qcustomplot.h"

namespace {
constexpr double kMinDb = -20;
constexpr double kMaxDb = 100;
} // namespace

QLXFFTPdfHistoryChart::QLXFFTPdfHistoryChart(std::shared_ptr<QLXFFTHistoryData> data,
                                             std::shared_ptr<QLXFFTHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXRecordPdfHistoryChart(std::move(data), std::move(historyCfg), index, std::move(captureKey),
                               std::move(onCapture), parent)
{
    // The parameters were passed to the base with std::move, so the record and its configuration
    // are read from the members through this->.
    QLXFFTHistoryChartView view(this->data, this->historyCfg, index);
    // The result may be null; the spectrum adjustments are then skipped and setPlot() receives the
    // null.
    QCustomPlot *chart = view.buildChartCopy();
    if (chart && view.isSpectrum()) {
        // Unlike the page's spectrum chart, whose level axis follows the data,
        // the report's spectra share one fixed level range.
        chart->yAxis->setRange(kMinDb, kMaxDb);
        qlxchart::ownItemLegend(chart);
    }
    setPlot(chart);
}
