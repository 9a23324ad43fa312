/*
 * Builds the chart column of a continuation page: build() stacks what listCharts() returns, which
 * is chartBlocks() with a gap of 10 after each block, the last one included.
 */
#include "pages/common/pdf/qlx_pdf_chart_container.h"

#include "data/cfg/qlx_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"

std::vector<QLXPdfNode> QLXPdfChartContainer::chartBlocks() const
{
    std::vector<QLXPdfNode> blocks;
    if (!historyCfg)
        return blocks;
    const auto *statistics = dynamic_cast<const QLXStatisticsHistoryCfg *>(historyCfg.get());
    const int count = historyCfg->list.size();
    for (int i = startIndex; i < startIndex + 3 && i < count; ++i) {
        const QString title = statistics ? statistics->getChartTitle(i) : QString();
        // Block numbers run on from the cover, where chart 0 is number 2. With startIndex 1 and
        // five charts, i goes from 1 to 3 and the blocks are numbered 3, 4 and 5.
        blocks.push_back(std::make_shared<QLXPdfChartPage>(i + 2, title, historyCfg->list.at(i)));
    }
    return blocks;
}

std::vector<QLXPdfNode> QLXPdfChartContainer::listCharts() const
{
    std::vector<QLXPdfNode> blocks;
    for (auto &b : chartBlocks()) {
        blocks.push_back(std::move(b));
        blocks.push_back(qlxpdf::gap(10));
    }
    return blocks;
}

QLXPdfNode QLXPdfChartContainer::build()
{
    auto column = qlxpdf::column(listCharts());
    column->fillMain = true;
    return column;
}
