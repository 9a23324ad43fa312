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

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _titleWidget() const;
};
