#pragma once
// The print chart of each record kind, as the report's capture step asks for
// it: SLM, statistics, FFT and 1/1 or 1/3 octave records.

#include "pages/common/qlx_pdf_history_charts.h"

// The print chart for `args`; nullptr when the page's app has no print chart
// or the record or chart list is not of that app's kind.
QWidget *qlxPrintHistoryChart(const QLXPdfHistoryChartArgs &args);
