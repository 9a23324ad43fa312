#pragma once
// The report's text styles. Every style uses the report font and sets no
// weight: headings differ from values by colour only.

#include "pdf/common/qlx_pdf_layout.h"

class QLXPdfStyle
{
public:
    static QLXPdfTextStyle getTitleStyle();
    static QLXPdfTextStyle getTitleBoldStyle();
    static QLXPdfTextStyle getBaseInfoStyle();
    static QLXPdfTextStyle getContentCellStyle();
    static QLXPdfTextStyle getHeaderS10Style();
    static QLXPdfTextStyle getFooterStyle();

    // The family of the report font (registered once from its bytes); empty
    // when the font could not be loaded.
    static QString reportFontFamily();
};
