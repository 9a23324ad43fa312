#pragma once
// Report block of an FFT spectrum chart: the levels of the chart's first
// spectrum at 29 fixed frequencies, three frequency/level pairs a row.

#include "pages/common/qlx_pdf_chart_table_page.h"

#include <QList>
#include <QStringList>
#include <memory>

class QLXFFTHistoryData;
class QLXSeriesCurve;

class QLXFFTPdfTablePage : public QLXPdfChartTablePage
{
public:
    QLXFFTPdfTablePage(std::shared_ptr<QLXFFTHistoryData> data, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                       int number, double rowHeight);

    static const QList<double> &reportFrequencies();
    // The level at exactly `hz` with one decimal, the missing mark for a NaN;
    // empty for no bin at that frequency and for no spectrum.
    static QString findFFTValue(const QLXSeriesCurve *spectrum, double hz);

    std::shared_ptr<QLXFFTHistoryData> data;

private:
    const QLXHistoryData *record() const override;
    QLXPdfNode _createTable() const override;
    std::vector<QLXPdfNode> _titleWidgetList() const;
    std::vector<std::vector<QLXPdfNode>> _dataWidgetList() const;
    void addFFTData(std::vector<QLXPdfNode> &row, const QLXSeriesCurve *spectrum, int position) const;
};
