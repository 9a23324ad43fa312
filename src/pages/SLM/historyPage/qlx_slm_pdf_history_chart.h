#pragma once
// Print chart of an SLM record for the report: the level-time chart of the
// chart at `index`, over the window as it stands when the chart is made.

#include "pages/common/qlx_pdf_history_chart.h"

#include <memory>

class QLXSLMHistoryCfg;
class QLXSLMHistoryData;

class QLXSlmPdfHistoryChart : public QLXRecordPdfHistoryChart<QLXSLMHistoryData, QLXSLMHistoryCfg>
{
    Q_OBJECT
public:
    QLXSlmPdfHistoryChart(std::shared_ptr<QLXSLMHistoryData> data,
                          std::shared_ptr<QLXSLMHistoryCfg> historyCfg, int index, QString captureKey,
                          CaptureAction onCapture, QWidget *parent = nullptr);
};
