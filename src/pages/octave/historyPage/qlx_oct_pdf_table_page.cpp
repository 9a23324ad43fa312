#include "pages/octave/historyPage/qlx_oct_pdf_table_page.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pdf/common/qlx_pdf_table_cells.h"

#include <algorithm>
#include <cmath>

QLXOctPdfTablePage::QLXOctPdfTablePage(std::shared_ptr<QLXOctHistoryData> data,
                                       std::shared_ptr<QLXSLMChartCfg> chartCfg, int number, double rowHeight)
    : QLXPdfChartTablePage(std::move(chartCfg), number, rowHeight), data(std::move(data))
{
}

const QLXHistoryData *QLXOctPdfTablePage::record() const
{
    return data.get();
}

QLXPdfNode QLXOctPdfTablePage::_createTable() const
{
    // A frequency column, then one per key.
    const size_t keyCount = chartCfg ? size_t(chartCfg->listContent.size()) : 0;
    const int all = bands();
    const int first = std::clamp(firstBand, 0, all);
    const int end = bandCount < 0 ? all : std::min(all, first + bandCount);
    auto node = grid(keyCount + 1, _titleWidgetList(), _dataWidgetList(first, end));
    // A part of a table measures itself by every band, so all its parts
    // have the same columns and text size.
    if (first > 0 || end < all)
        std::static_pointer_cast<QLXPdfTable>(node)->sizingRows = _dataWidgetList(0, all);
    return node;
}

std::vector<QLXPdfNode> QLXOctPdfTablePage::_titleWidgetList() const
{
    std::vector<QLXPdfNode> row{qlxpdfcells::headCell(QStringLiteral("频率 (Hz)"), rowHeight)};
    if (chartCfg)
        for (const QString &key : chartCfg->listContent)
            row.push_back(qlxpdfcells::dataHeadCell(key + QStringLiteral(" (dB)"), rowHeight));
    return row;
}

int QLXOctPdfTablePage::bands() const
{
    if (!data || !chartCfg || chartCfg->listContent.isEmpty())
        return 0;
    const auto t = data->rowTime(data->rangeStopRow.value());
    const QLXHistCurveData *s =
        t ? data->getOctSerial(chartCfg->listContent.front(), t->time, t->pass) : nullptr;
    return s ? int(s->curve.xValues.size()) : 0;
}

std::vector<std::vector<QLXPdfNode>> QLXOctPdfTablePage::_dataWidgetList(int first, int end) const
{
    std::vector<std::vector<QLXPdfNode>> rows;
    if (!data || !chartCfg || chartCfg->listContent.isEmpty())
        return rows;
    // The spectra of the window end's row, where its time comes twice.
    const auto t = data->rowTime(data->rangeStopRow.value());
    if (!t)
        return rows;
    std::vector<const QLXHistCurveData *> spectra;
    for (const QString &key : chartCfg->listContent)
        spectra.push_back(data->getOctSerial(key, t->time, t->pass));
    if (!spectra.front())
        return rows;
    const QList<double> bands = spectra.front()->curve.xValues;
    for (qsizetype b = std::max(0, first); b < std::min<qsizetype>(end, bands.size()); ++b) {
        std::vector<QLXPdfNode> row{qlxpdfcells::valueCell(qlxpdfcells::frequencyLabel(bands[b]), rowHeight)};
        for (const auto *s : spectra) {
            // A spectrum with fewer bands than the first is read by position; a
            // band it lacks, like a key without a spectrum, stays empty.
            QString text;
            if (s && b < s->curve.yValues.size())
                text = qlxpdfcells::levelText(s->curve.yValues[b]);
            row.push_back(qlxpdfcells::valueCell(text, rowHeight));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
