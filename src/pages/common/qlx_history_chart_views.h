#pragma once
// The chart view of one entry of a record's chart list, per record kind.
// Each view is drawn from `historyCfg`'s chart at `index` over `data`.

#include <QWidget>
#include <memory>

class QLXFFTHistoryCfg;
class QLXFFTHistoryData;
class QLXOctHistoryCfg;
class QLXOctHistoryData;
class QLXSLMHistoryCfg;
class QLXSLMHistoryData;
class QLXStatisticsHistoryCfg;
class QLXStatisticsHistoryData;

namespace qlxhistorycharts {
QWidget *slmChartView(std::shared_ptr<QLXSLMHistoryData> data, std::shared_ptr<QLXSLMHistoryCfg> historyCfg,
                      int index);
QWidget *statisticChartView(std::shared_ptr<QLXStatisticsHistoryData> data,
                            std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg, int index);
QWidget *fftChartView(std::shared_ptr<QLXFFTHistoryData> data, std::shared_ptr<QLXFFTHistoryCfg> historyCfg,
                      int index);
QWidget *octChartView(std::shared_ptr<QLXOctHistoryData> data, std::shared_ptr<QLXOctHistoryCfg> historyCfg,
                      int index);
} // namespace qlxhistorycharts
