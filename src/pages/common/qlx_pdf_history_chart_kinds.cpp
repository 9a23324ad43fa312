/*
 * Turns a chart request into a print chart widget: the page's app type picks a chart, record and
 * settings type, and one shared template checks the request's base pointers against them before
 * constructing the chart.
 */
#include "pages/common/qlx_pdf_history_chart_kinds.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/SLM/historyPage/qlx_slm_pdf_history_chart.h"
#include "pages/fft/historyPage/qlx_fft_pdf_history_chart.h"
#include "pages/octave/historyPage/qlx_oct_pdf_history_chart.h"
#include "pages/statistic/historyPage/qlx_statistics_pdf_history_chart.h"

namespace {
template <class Chart, class Data, class Cfg> QWidget *make(const QLXPdfHistoryChartArgs &args)
{
    auto data = std::dynamic_pointer_cast<Data>(args.data);
    auto cfg = std::dynamic_pointer_cast<Cfg>(args.historyCfg);
    // A null pointer casts to null, so a request without a record or settings ends here just like
    // one of another kind.
    if (!data || !cfg)
        return nullptr;
    return new Chart(std::move(data), std::move(cfg), args.index, args.captureKey, args.onCapture);
}
} // namespace

QWidget *qlxPrintHistoryChart(const QLXPdfHistoryChartArgs &args)
{
    switch (args.appType) {
    case QLXAppType::slm:
        return make<QLXSlmPdfHistoryChart, QLXSLMHistoryData, QLXSLMHistoryCfg>(args);
    case QLXAppType::statistic:
        return make<QLXStatisticsPdfHistoryChart, QLXStatisticsHistoryData, QLXStatisticsHistoryCfg>(args);
    // Both octave app types share one record type, so one chart serves them.
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return make<QLXOctPdfHistoryChart, QLXOctHistoryData, QLXOctHistoryCfg>(args);
    case QLXAppType::fft:
        return make<QLXFFTPdfHistoryChart, QLXFFTHistoryData, QLXFFTHistoryCfg>(args);
    }
    // Reached by app types without a case; the capture step then marks that chart done without a
    // picture.
    return nullptr;
}
