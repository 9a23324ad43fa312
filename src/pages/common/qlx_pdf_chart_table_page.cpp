/*
 * Lays out the PDF block of one chart's table. build() sets a heading made of the number, the
 * chosen keys and the record's view name above the table from _createTable(), and grid() turns
 * ready-made cells into a table node.
 */
#include "pages/common/qlx_pdf_chart_table_page.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_history_data.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "report/qlx_report_data.h"

QLXPdfChartTablePage::QLXPdfChartTablePage(std::shared_ptr<QLXSLMChartCfg> chartCfg, int number,
                                           double rowHeight)
    : chartCfg(std::move(chartCfg)), number(number), rowHeight(rowHeight)
{
}

QLXPdfNode QLXPdfChartTablePage::build()
{
    // A missing configuration gives no keys and a missing record an empty title; the block is
    // built all the same.
    const QStringList keys = chartCfg ? chartCfg->listContent : QStringList();
    const QLXHistoryData *data = record();
    const QString title = data ? QLXReportData::getTranslateStr(qlxapp::viewName(data->appType)) : QString();
    return qlxpdfcells::headedBlock(qlxpdfcells::blockHeading(number, keys, title), _createTable());
}

QLXPdfNode QLXPdfChartTablePage::grid(size_t columns, std::vector<QLXPdfNode> titleRow,
                                      std::vector<std::vector<QLXPdfNode>> rows) const
{
    auto table = qlxpdfcells::gridTable();
    // Counts the chosen keys, not the columns: up to six keys give every column a fixed 100, and
    // from seven on the columns are sized by their content.
    const bool manyKeys = chartCfg && chartCfg->listContent.size() > 6;
    table->columns.assign(columns, manyKeys ? QLXPdfTable::Column{QLXPdfTable::Column::content, 0}
                                            : QLXPdfTable::Column{QLXPdfTable::Column::fixed, 100});
    // One size for every text of the table, the head row's and the bands' alike.
    table->oneTextSize = qlxpdfcells::kCellFontFloor;
    table->rows.push_back(std::move(titleRow));
    for (auto &row : rows)
        table->rows.push_back(std::move(row));
    return table;
}
