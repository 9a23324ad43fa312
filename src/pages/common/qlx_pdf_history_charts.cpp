/*
 * Sends chart requests through one process-wide factory that can be replaced.
 */
#include "pages/common/qlx_pdf_history_charts.h"
#include "pages/common/qlx_pdf_history_chart_kinds.h"

QLXPdfHistoryChartFactory &qlxPdfHistoryChartFactory()
{
    static QLXPdfHistoryChartFactory factory = qlxPrintHistoryChart;
    return factory;
}

QWidget *qlxCreatePdfHistoryChart(const QLXPdfHistoryChartArgs &args)
{
    const auto &factory = qlxPdfHistoryChartFactory();
    // Calling an empty std::function would throw, so it gives nullptr.
    return factory ? factory(args) : nullptr;
}
