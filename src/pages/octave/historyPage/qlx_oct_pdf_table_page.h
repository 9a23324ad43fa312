#pragma once
// Report block of an octave band chart: one row per band of the first key's
// spectrum at the end of the time window, one level column per key.

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>

class QLXOctHistoryData;
class QLXSLMChartCfg;

class QLXOctPdfTablePage : public QLXPdfComposite
{
public:
    QLXOctPdfTablePage(std::shared_ptr<QLXOctHistoryData> data, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                       int number, double rowHeight);

    std::shared_ptr<QLXOctHistoryData> data;
    std::shared_ptr<QLXSLMChartCfg> chartCfg;
    int number;
    double rowHeight;

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _createTable() const;
    std::vector<QLXPdfNode> _titleWidgetList() const;
    std::vector<std::vector<QLXPdfNode>> _dataWidgetList() const;
};
