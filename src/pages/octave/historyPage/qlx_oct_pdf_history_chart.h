#pragma once
// Print chart of a 1/1 or 1/3 octave record for the report: the band bars at
// the window's end for a `bar` chart (without the band table, which the
// report prints itself), the level-time chart over the window for any other.

#include "pages/common/qlx_pdf_history_chart.h"

#include <memory>

class QLXOctHistoryCfg;
class QLXOctHistoryData;

class QLXOctPdfHistoryChart : public QLXPdfHistoryChart
{
    Q_OBJECT
public:
    QLXOctPdfHistoryChart(std::shared_ptr<QLXOctHistoryData> data,
                          std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index, QString captureKey,
                          CaptureAction onCapture, QWidget *parent = nullptr);

    std::shared_ptr<QLXOctHistoryData> data;
    std::shared_ptr<QLXOctHistoryCfg> historyCfg;
};
