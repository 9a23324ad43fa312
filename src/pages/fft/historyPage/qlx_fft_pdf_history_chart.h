#pragma once
// Print chart of an FFT record for the report: the spectrum bars of an `fft`
// chart on a fixed -20 to 100 dB axis, the level-time chart over the window
// for any other.

#include "pages/common/qlx_pdf_history_chart.h"

#include <memory>

class QLXFFTHistoryCfg;
class QLXFFTHistoryData;

class QLXFFTPdfHistoryChart : public QLXRecordPdfHistoryChart<QLXFFTHistoryData, QLXFFTHistoryCfg>
{
    Q_OBJECT
public:
    QLXFFTPdfHistoryChart(std::shared_ptr<QLXFFTHistoryData> data,
                          std::shared_ptr<QLXFFTHistoryCfg> historyCfg, int index, QString captureKey,
                          CaptureAction onCapture, QWidget *parent = nullptr);
};
