#pragma once
// One chart block of the report: a numbered heading over the chart's
// captured picture (the heading alone when nothing was captured).

#include "pdf/common/qlx_pdf_layout.h"

#include <memory>

class QLXSLMChartCfg;

class QLXPdfChartPage : public QLXPdfComposite
{
public:
    QLXPdfChartPage(int number, QString title, std::shared_ptr<QLXSLMChartCfg> chartCfg)
        : number(number), title(std::move(title)), chartCfg(std::move(chartCfg))
    {
    }

    int number;
    QString title; // a key or a translated text; may be empty
    std::shared_ptr<QLXSLMChartCfg> chartCfg;

    // The room of a chart's picture on the page, in points: the whole
    // content width and 200 high. Print charts are laid out at this size.
    static QSizeF pictureRoom();
    // The same in whole points, the size print charts are drawn at.
    static QSize printChartSize();

protected:
    QLXPdfNode build() override;

private:
    QLXPdfNode _chartWidget() const;
};
