#pragma once
// Print chart of a statistics record for the report: the distribution chart
// at the window's end for a `stepArea` chart, the level-time chart over the
// window for any other.

#include "pages/common/qlx_pdf_history_chart.h"

#include <memory>

class QLXStatisticsHistoryCfg;
class QLXStatisticsHistoryData;

class QLXStatisticsPdfHistoryChart
    : public QLXRecordPdfHistoryChart<QLXStatisticsHistoryData, QLXStatisticsHistoryCfg>
{
    Q_OBJECT
public:
    QLXStatisticsPdfHistoryChart(std::shared_ptr<QLXStatisticsHistoryData> data,
                                 std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg, int index,
                                 QString captureKey, CaptureAction onCapture, QWidget *parent = nullptr);
};
