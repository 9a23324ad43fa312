#pragma once
// The frame of every report page: background picture, header, the page's
// content and the footer, over the whole A4 page and clipped to it.

#include "pdf/common/qlx_pdf_layout.h"

class QLXPdfReportStyle : public QLXPdfComposite
{
public:
    explicit QLXPdfReportStyle(QLXPdfNode content) : content(std::move(content)) {}

    QLXPdfNode content;

    static constexpr double kHeaderHeight = 80;
    static constexpr double kFooterHeight = 28;
    static constexpr double kSideMargin = 28;
    // What the content gets: 539.2756 x 733.8898 points.
    static constexpr double contentWidth() { return kPdfPageWidth - 2 * kSideMargin; }
    static constexpr double contentHeight() { return kPdfPageHeight - kHeaderHeight - kFooterHeight; }

protected:
    QLXPdfNode build() override;
};
