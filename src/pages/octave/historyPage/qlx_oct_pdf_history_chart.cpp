#include "pages/octave/historyPage/qlx_oct_pdf_history_chart.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/octave/qlx_oct_history_chart_view.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <algorithm>
#include <cmath>

QLXOctPdfHistoryChart::QLXOctPdfHistoryChart(std::shared_ptr<QLXOctHistoryData> data,
                                             std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXRecordPdfHistoryChart(std::move(data), std::move(historyCfg), index, std::move(captureKey),
                               std::move(onCapture), parent)
{
    // The band bars at the window's end or the level-time chart over the
    // window; the bare chart has no band table, which the report prints itself.
    QCustomPlot *chart = QLXOctHistoryChartView(this->data, this->historyCfg, index).buildChartCopy();
    setPlot(chart);
    const auto cfg = this->historyCfg ? this->historyCfg->getChartCfg(index) : nullptr;
    if (chart && cfg && cfg->chartType == QLXChartType::bar)
        labelBands(chart, recordBands());
}

QList<double> QLXOctPdfHistoryChart::recordBands() const
{
    if (!data)
        return {};
    QList<double> bands = data->getOctFreq(0);
    if (data->appType == QLXAppType::oct3)
        bands << data->getOctFreq(1) << data->getOctFreq(2);
    return bands;
}

QCPRange QLXOctPdfHistoryChart::bandRange(const QList<double> &bands, QLXAppType app)
{
    if (bands.isEmpty())
        return QCPRange(20, 20000);
    const auto [lo, hi] = std::minmax_element(bands.cbegin(), bands.cend());
    if (*lo <= 0)
        return QCPRange(20, 20000);
    // Half a band beyond the outer centres, so the outer bars stand whole.
    const double half = std::pow(2.0, 1.0 / (app == QLXAppType::oct3 ? 6.0 : 2.0));
    return QCPRange(*lo / half, *hi * half);
}

void QLXOctPdfHistoryChart::labelBands(QCustomPlot *chart, const QList<double> &bands) const
{
    if (bands.isEmpty())
        return;
    // Every band the record holds is on the axis, each labelled with its
    // centre frequency; a third-octave's labels stand upright to fit.
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (double hz : bands)
        ticker->addTick(hz, qlxpdfcells::frequencyLabel(hz));
    chart->xAxis->setTicker(ticker);
    chart->xAxis->setRange(bandRange(bands, data->appType));
    if (data->appType == QLXAppType::oct3)
        chart->xAxis->setTickLabelRotation(-90);
}
