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
    // The bands of this part of the table: a table taller than a page is
    // printed in parts, each under its own head row.
    int firstBand = 0;
    int bandCount = -1; // -1: to the last band
    // How many bands the table has in all.
    int bands() const;

private:
    const QLXHistoryData *record() const override;
    QLXPdfNode _createTable() const override;
    std::vector<QLXPdfNode> _titleWidgetList() const;
    // The rows of bands `first` to `end` (not included).
    std::vector<std::vector<QLXPdfNode>> _dataWidgetList(int first, int end) const;
};
