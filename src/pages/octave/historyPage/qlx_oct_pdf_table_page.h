#pragma once
// Report block of an octave band chart: one row per band of the first key's
// spectrum at the end of the time window, one level column per key.

#include "pages/common/qlx_pdf_chart_table_page.h"

#include <memory>

class QLXOctHistoryData;

class QLXOctPdfTablePage : public QLXPdfChartTablePage
{
public:
    QLXOctPdfTablePage(std::shared_ptr<QLXOctHistoryData> data, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                       int number, double rowHeight);

    std::shared_ptr<QLXOctHistoryData> data;

private:
    const QLXHistoryData *record() const override;
    QLXPdfNode _createTable() const override;
    std::vector<QLXPdfNode> _titleWidgetList() const;
    std::vector<std::vector<QLXPdfNode>> _dataWidgetList() const;
};
