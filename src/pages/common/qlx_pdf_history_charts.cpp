#include "pages/common/qlx_pdf_history_charts.h"

QLXPdfHistoryChartFactory &qlxPdfHistoryChartFactory()
{
    static QLXPdfHistoryChartFactory factory;
    return factory;
}

QWidget *qlxCreatePdfHistoryChart(const QLXPdfHistoryChartArgs &args)
{
    const auto &factory = qlxPdfHistoryChartFactory();
    return factory ? factory(args) : nullptr;
}
