/*
 * Composes the report cover as one centred column: title, information table, noise data and the
 * first chart. build() reads withNoiseData, withChart and infoBlock, so they have to be set before
 * it runs. noiseDataBlock() and chartBlock() are built apart from the column, so a block left off
 * the cover can be made the same way for another page.
 */
#include "pages/common/pdf/qlx_pdf_home.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/pdf/qlx_pdf_info_page.h"
#include "pages/common/pdf/qlx_pdf_noise_data_page.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_text.h"

QLXPdfHome::QLXPdfHome(std::shared_ptr<QLXHistoryData> data, std::shared_ptr<QLXHistoryCfg> historyCfg,
                       QString chartTitle)
    : data(std::move(data)), historyCfg(std::move(historyCfg)), chartTitle(std::move(chartTitle))
{
}

QLXPdfNode QLXPdfHome::noiseDataBlock() const
{
    return std::make_shared<QLXPdfNoiseDataPage>(data, 19);
}

QLXPdfNode QLXPdfHome::chartBlock() const
{
    if (!historyCfg || historyCfg->list.size() == 0)
        return nullptr;
    // Number 2 follows the noise data block, whose heading is numbered 1.
    return std::make_shared<QLXPdfChartPage>(2, chartTitle, historyCfg->list.at(0));
}

QLXPdfNode QLXPdfHome::build()
{
    QLXPdfNode chart = withChart ? chartBlock() : nullptr;
    // The chart is pushed below without a check, so a null one, switched off or absent, becomes an
    // empty text span here.
    if (!chart)
        chart = std::make_shared<QLXPdfTextSpan>(QString(), QLXPdfStyle::getBaseInfoStyle());
    // A preset infoBlock, such as one piece of a split table, takes the place of the full table.
    QLXPdfNode info = infoBlock ? infoBlock : std::make_shared<QLXPdfInfoPage>(data, 19);
    std::vector<QLXPdfNode> blocks{_titleWidget(), qlxpdf::gap(6), info, qlxpdf::gap(16)};
    if (withNoiseData) {
        blocks.push_back(noiseDataBlock());
        blocks.push_back(qlxpdf::gap(16));
    }
    blocks.push_back(chart);
    auto inner = qlxpdf::column(std::move(blocks), QLXPdfFlexLine::Cross::center);
    inner->fillCross = true;
    auto outer = qlxpdf::column({inner});
    outer->fillMain = true;
    return outer;
}

QLXPdfNode QLXPdfHome::_titleWidget() const
{
    auto *config = QLXConfig::to();
    // Without a configuration the language falls back to index 0.
    const int index = config && config->usrConfig ? config->usrConfig->language.value() : 0;
    const QLXLanguageType language = qlxLanguageFromIndex(index);
    auto title = std::make_shared<QLXPdfText>(QStringLiteral("噪声监测报告"), QLXPdfStyle::getTitleStyle());
    auto block = qlxpdf::box();
    block->width = kPdfInf;
    // Chinese gets a second, English line under the title and a block 55 high; other languages get
    // the title alone, centred in 40.
    if (qlxLanguageCode(language) == QLatin1String("zh")) {
        auto lines = qlxpdf::column({title, qlxpdf::gap(2),
                                     std::make_shared<QLXPdfText>(QStringLiteral("MONITORING REPORT"),
                                                                  QLXPdfStyle::getBaseInfoStyle())},
                                    QLXPdfFlexLine::Cross::center);
        lines->fillMain = true;
        lines->fillCross = true;
        block->child = lines;
        block->height = 55;
    } else {
        block->child = title;
        block->height = 40;
        block->align = Qt::AlignCenter;
    }
    return block;
}
