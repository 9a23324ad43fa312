#pragma once
// The cover body of every report: title, record information, noise data and
// the block of the first chart.

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>

class QLXHistoryData;
class QLXHistoryCfg;

class QLXPdfHome : public QLXPdfComposite
{
public:
    QLXPdfHome(std::shared_ptr<QLXHistoryData> data, std::shared_ptr<QLXHistoryCfg> historyCfg,
               QString chartTitle);

    std::shared_ptr<QLXHistoryData> data;
    std::shared_ptr<QLXHistoryCfg> historyCfg;
    QString chartTitle;
    // Blocks that stay on the cover; one that does not fit there goes whole
    // to the next page, under the same number.
    bool withNoiseData = true;
    bool withChart = true;
    // What the cover shows of the information table; null: all of it.
    QLXPdfNode infoBlock;
    QLXPdfNode noiseDataBlock() const;
    // The block of chart 0; null without charts.
    QLXPdfNode chartBlock() const;

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _titleWidget() const;
};
