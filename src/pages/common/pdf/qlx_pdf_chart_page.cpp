/*
 * Lays out one chart of the report as a numbered heading, a gap of 6 and the captured picture,
 * with an empty text span in the picture's place when there is none.
 */
#include "pages/common/pdf/qlx_pdf_chart_page.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "pdf/common/qlx_pdf_report_style.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "report/qlx_report_data.h"

#include <cmath>

QLXPdfNode QLXPdfChartPage::build()
{
    // A null chartCfg still yields a heading, just without content keys.
    const QStringList keys = chartCfg ? chartCfg->listContent : QStringList();
    auto heading = qlxpdfcells::blockHeading(number, keys, QLXReportData::getTranslateStr(title));
    auto block = qlxpdf::box(qlxpdf::column({heading, qlxpdf::gap(6), _chartWidget()}));
    block->width = kPdfInf;
    return block;
}

QLXPdfNode QLXPdfChartPage::_chartWidget() const
{
    // The picture is read now, when the page is laid out.
    if (!chartCfg || chartCfg->imageBytes.isEmpty())
        return std::make_shared<QLXPdfTextSpan>(QString(), QLXPdfStyle::getBaseInfoStyle());
    auto picture = qlxpdf::box(std::make_shared<QLXPdfImage>(chartCfg->imageBytes));
    picture->width = 650;
    picture->height = 200;
    return picture;
}

QSizeF QLXPdfChartPage::pictureRoom()
{
    return QSizeF(QLXPdfReportStyle::contentWidth(), 200);
}

QSize QLXPdfChartPage::printChartSize()
{
    const QSizeF room = pictureRoom();
    // Rounding down keeps the drawn chart inside the room: a content width of 515.3 would give
    // 515, not 516.
    return QSize(int(std::floor(room.width())), int(std::floor(room.height())));
}
