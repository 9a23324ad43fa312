/*
 * Lays out a report table of spectrum levels at a fixed list of frequencies. _createTable() joins
 * a heading row with ten data rows; the data rows use the spectrum named first in the chart's key
 * list, and addFFTData() turns a list position into a frequency cell and a level cell. Frequencies
 * run down each column pair before moving on to the next pair.
 */
#include "pages/fft/historyPage/qlx_fft_pdf_table_page.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "pdf/common/qlx_pdf_table_cells.h"

QLXFFTPdfTablePage::QLXFFTPdfTablePage(std::shared_ptr<QLXFFTHistoryData> data,
                                       std::shared_ptr<QLXSLMChartCfg> chartCfg, int number, double rowHeight)
    : QLXPdfChartTablePage(std::move(chartCfg), number, rowHeight), data(std::move(data))
{
}

const QList<double> &QLXFFTPdfTablePage::reportFrequencies()
{
    static const QList<double> hz = {10,   20,   30,   40,   50,   60,   70,   80,    90,   100,
                                     200,  300,  400,  500,  600,  700,  800,  900,   1000, 2000,
                                     3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
    return hz;
}

QString QLXFFTPdfTablePage::findFFTValue(const QLXSeriesCurve *spectrum, double hz)
{
    // No spectrum, or no bin at exactly that frequency: the record does not
    // hold the level, so the cell stays empty; a NaN level gets the mark.
    if (!spectrum)
        return QString();
    const auto &points = spectrum->points;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF p = points.at(i);
        // The comparison is exact, with no search for the nearest bin: a curve with points at
        // 999.5 and 1000.5 gives an empty cell for 1000. The first match wins.
        if (p.x() == hz)
            return qlxpdfcells::levelText(p.y());
    }
    return QString();
}

const QLXHistoryData *QLXFFTPdfTablePage::record() const
{
    return data.get();
}

QLXPdfNode QLXFFTPdfTablePage::_createTable() const
{
    // The column count has to agree with the cells pushed for each row, three pairs of two.
    return grid(6, _titleWidgetList(), _dataWidgetList());
}

std::vector<QLXPdfNode> QLXFFTPdfTablePage::_titleWidgetList() const
{
    std::vector<QLXPdfNode> row;
    for (int i = 0; i < 3; ++i) {
        row.push_back(qlxpdfcells::headCell(QStringLiteral("频率 (Hz)"), rowHeight));
        row.push_back(qlxpdfcells::headCell(QStringLiteral("声压级 (dB)"), rowHeight));
    }
    return row;
}

std::vector<std::vector<QLXPdfNode>> QLXFFTPdfTablePage::_dataWidgetList() const
{
    std::vector<std::vector<QLXPdfNode>> rows;
    // With no key chosen the table has no data rows at all. A key that the record lacks is
    // different: the frequencies still appear, with empty levels.
    if (!chartCfg || chartCfg->listContent.isEmpty())
        return rows;
    const QString first = chartCfg->listContent.first();
    const QLXSeriesCurve *spectrum = nullptr;
    if (data)
        for (const auto &s : data->curveList.spectra)
            if (s.name == first) {
                // This points into the record, which the page's shared pointer keeps alive while
                // the rows are built.
                spectrum = &s.curve;
                break;
            }
    for (int r = 0; r < 10; ++r) {
        // Row 0 shows 10, 200 and 3000 Hz; row 9 shows 100 and 2000 Hz and then an empty pair.
        std::vector<QLXPdfNode> row;
        addFFTData(row, spectrum, r);
        addFFTData(row, spectrum, r + 10);
        addFFTData(row, spectrum, r + 20);
        rows.push_back(std::move(row));
    }
    return rows;
}

void QLXFFTPdfTablePage::addFFTData(std::vector<QLXPdfNode> &row, const QLXSeriesCurve *spectrum,
                                    int position) const
{
    const auto &hz = reportFrequencies();
    // The 30 slots hold 29 frequencies, so position 29 gets two blank cells, which keeps the last
    // row at six columns.
    if (position >= hz.size()) {
        row.push_back(qlxpdfcells::valueCell(QString(), rowHeight));
        row.push_back(qlxpdfcells::valueCell(QString(), rowHeight));
        return;
    }
    row.push_back(qlxpdfcells::valueCell(qlxpdfcells::frequencyLabel(hz[position]), rowHeight));
    row.push_back(qlxpdfcells::valueCell(findFFTValue(spectrum, hz[position]), rowHeight));
}
