#pragma once
// Base of the report's table blocks of one chart: the chart's heading (its
// number, keys and the record's view name) over a grid table of its values.

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>
#include <vector>

class QLXHistoryData;
class QLXSLMChartCfg;

class QLXPdfChartTablePage : public QLXPdfComposite
{
public:
    std::shared_ptr<QLXSLMChartCfg> chartCfg;
    int number;
    double rowHeight;

protected:
    QLXPdfChartTablePage(std::shared_ptr<QLXSLMChartCfg> chartCfg, int number, double rowHeight);
    QLXPdfNode build() override;
    // The record the table is read from; null for none.
    virtual const QLXHistoryData *record() const = 0;
    virtual QLXPdfNode _createTable() const = 0;
    // A grid of `columns` columns, the title row over `rows`: each column as
    // wide as its content when the chart has more than six keys, else 100.
    QLXPdfNode grid(size_t columns, std::vector<QLXPdfNode> titleRow,
                    std::vector<std::vector<QLXPdfNode>> rows) const;
};
