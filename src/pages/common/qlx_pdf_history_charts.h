#pragma once
// Where the print charts of the report plug in: the capture step asks this
// for the print chart of one chart of a record view. Until a record kind has
// its print chart, nothing comes back and that chart is reported without a
// picture.

#include "utils/qlx_app_type.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLXHistoryCfg;
class QLXHistoryData;

struct QLXPdfHistoryChartArgs
{
    QLXAppType appType = QLXAppType::slm; // of the history page: picks the print chart kind
    std::shared_ptr<QLXHistoryData> data;
    std::shared_ptr<QLXHistoryCfg> historyCfg;
    int index = 0;
    QString captureKey;
    // To be called with (index, captureKey) once after the chart's first frame.
    std::function<void(int, const QString &)> onCapture;
};

using QLXPdfHistoryChartFactory = std::function<QWidget *(const QLXPdfHistoryChartArgs &args)>;

// Which print chart a record kind gets (tests swap it for a fake).
QLXPdfHistoryChartFactory &qlxPdfHistoryChartFactory();
// The print chart for `args`, or nullptr when there is none for that kind.
QWidget *qlxCreatePdfHistoryChart(const QLXPdfHistoryChartArgs &args);
