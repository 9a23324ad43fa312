/*
 * Gives each of the four record kinds its own chart view class behind a plain QWidget pointer, so
 * that callers can fill their boxes without including the view headers. Each function only creates
 * the view; drawing and redrawing are left to it.
 */
#include "pages/common/qlx_history_chart_views.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/SLM/historyPage/qlx_slm_history_chart_view.h"
#include "pages/fft/historyPage/qlx_fft_history_chart_view.h"
#include "pages/octave/qlx_oct_history_chart_view.h"
#include "pages/statistic/historyPage/qlx_statistic_history_chart_view.h"

// Until a kind's chart view stands, its box stays empty.
namespace qlxhistorycharts {
// No parent is passed, so the caller must put the view into a widget tree or delete it. This holds
// for the other three as well.
QWidget *slmChartView(std::shared_ptr<QLXSLMHistoryData> data, std::shared_ptr<QLXSLMHistoryCfg> historyCfg,
                      int index)
{
    return new QLXSlmHistoryChartView(std::move(data), std::move(historyCfg), index);
}

QWidget *statisticChartView(std::shared_ptr<QLXStatisticsHistoryData> data,
                            std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg, int index)
{
    return new QLXStatisticHistoryChartView(std::move(data), std::move(historyCfg), index);
}

// The index is copied in at creation, so the view does not learn through it when entries of the
// list move up after a delete.
QWidget *fftChartView(std::shared_ptr<QLXFFTHistoryData> data, std::shared_ptr<QLXFFTHistoryCfg> historyCfg,
                      int index)
{
    return new QLXFFTHistoryChartView(std::move(data), std::move(historyCfg), index);
}

QWidget *octChartView(std::shared_ptr<QLXOctHistoryData> data, std::shared_ptr<QLXOctHistoryCfg> historyCfg,
                      int index)
{
    return new QLXOctHistoryChartView(std::move(data), std::move(historyCfg), index);
}
} // namespace qlxhistorycharts
