#pragma once
// Print chart of a 1/1 or 1/3 octave record for the report: the band bars at
// the window's end for a `bar` chart (without the band table, which the
// report prints itself), the level-time chart over the window for any other.
// The band axis spans every band the record holds, each labelled.

#include "pages/common/qlx_pdf_history_chart.h"
#include "utils/qlx_app_type.h"

#include <QList>
#include <memory>

class QCPRange;
class QLXOctHistoryCfg;
class QLXOctHistoryData;

class QLXOctPdfHistoryChart : public QLXRecordPdfHistoryChart<QLXOctHistoryData, QLXOctHistoryCfg>
{
    Q_OBJECT
public:
    QLXOctPdfHistoryChart(std::shared_ptr<QLXOctHistoryData> data,
                          std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index, QString captureKey,
                          CaptureAction onCapture, QWidget *parent = nullptr);

    // The band centres of the record, lowest first.
    QList<double> recordBands() const;
    // The axis range that holds `bands` whole: half a band beyond the outer
    // centres; 20 Hz to 20 kHz without bands.
    static QCPRange bandRange(const QList<double> &bands, QLXAppType app);

private:
    void labelBands(QCustomPlot *chart, const QList<double> &bands) const;
};
