#pragma once
// The body of a continuation page of SLM and statistics reports: up to three
// chart blocks from `startIndex` on.

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>

class QLXHistoryCfg;

class QLXPdfChartContainer : public QLXPdfComposite
{
public:
    QLXPdfChartContainer(std::shared_ptr<QLXHistoryCfg> historyCfg, int startIndex)
        : historyCfg(std::move(historyCfg)), startIndex(startIndex)
    {
    }

    std::shared_ptr<QLXHistoryCfg> historyCfg;
    int startIndex;

    // The blocks, each followed by its gap.
    std::vector<QLXPdfNode> listCharts() const;
    // The chart blocks alone.
    std::vector<QLXPdfNode> chartBlocks() const;

protected:
    QLXPdfNode build() override;
};
