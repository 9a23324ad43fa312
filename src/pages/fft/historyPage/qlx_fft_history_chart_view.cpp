/*
 * Draws one chart of a stored FFT record, as level-time lines or as spectrum bars depending on the
 * type in its chart configuration. collectSeries() fills seriesWindow and seriesList, and
 * buildChart() and csv() only read them, so collecting has to come first. The configuration is
 * looked up by chart index whenever it is needed, so the kind is decided afresh at each step.
 */
#include "pages/fft/historyPage/qlx_fft_history_chart_view.h"
#include "pages/fft/qlx_fft_chart_setting.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "utils/widgets/qlx_legend.h"

#include <algorithm>

// The base receives the pointers as plain arguments, and they are moved only into the members,
// which are initialised after it. Moving them in the base call would leave the members null.
QLXFFTHistoryChartView::QLXFFTHistoryChartView(std::shared_ptr<QLXFFTHistoryData> data,
                                               std::shared_ptr<QLXFFTHistoryCfg> historyCfg, int index,
                                               QWidget *parent)
    : QLXHistoryChartView(data, historyCfg, index, parent), m_fftData(std::move(data)),
      m_fftCfg(std::move(historyCfg))
{
    setObjectName(QStringLiteral("fftHistoryChartView"));
    start({m_fftData ? m_fftData->rangeStopRow.notifier() : nullptr});
    // The spectra do not depend on the window: only the level-time kind
    // follows its start.
    if (m_fftData)
        ever(m_fftData->rangeStartRow, this, [this] {
            // The kind is tested when the change arrives, not when subscribing, because the chart
            // configuration may differ by then.
            if (hasChartCfg() && !isSpectrum())
                requestRebuild();
        });
}

// Null when there is no record configuration; callers test the result before using it or pass it
// on as it is.
std::shared_ptr<QLXFFTChartCfg> QLXFFTHistoryChartView::chartCfg() const
{
    return m_fftCfg ? m_fftCfg->getChartCfg(index()) : nullptr;
}

// Also false when there is no chart configuration, so the callers then take the level-time branch.
bool QLXFFTHistoryChartView::isSpectrum() const
{
    const auto cfg = chartCfg();
    return cfg && cfg->chartType == QLXChartType::fft;
}

bool QLXFFTHistoryChartView::hasChartCfg() const
{
    return m_fftData && chartCfg();
}

QLXHistSeriesList QLXFFTHistoryChartView::_getLineSeries(const qlxhistchart::RowWindow &window) const
{
    const auto cfg = chartCfg();
    if (!cfg || !m_fftData)
        return {};
    return qlxhistchart::levelTimeSeries(cfg->listContent, m_fftData, window);
}

// Makes one bar series for each configured name that the record holds, in the configured order.
// Without a record or a chart configuration the list is empty.
QLXHistSeriesList QLXFFTHistoryChartView::_getFftSeries() const
{
    QLXHistSeriesList out;
    const auto cfg = chartCfg();
    if (!cfg || !m_fftData)
        return out;
    const auto &spectra = m_fftData->curveList.spectra;
    const QString &content = m_fftData->displayContent;
    for (int i = 0; i < cfg->listContent.size(); ++i) {
        const QString &k = cfg->listContent[i];
        const auto it = std::find_if(spectra.begin(), spectra.end(),
                                     [&](const QLXHistCurveData &c) { return c.name == k; });
        // A chosen name that the record has no spectrum for is left out rather than drawn as an
        // empty series.
        if (it == spectra.end())
            continue;
        // The colour follows the position in the configured list, not in the result: with Lp, Leq
        // and LMax chosen and no Leq in the record, LMax still takes colour index 2, so colours do
        // not shift between records.
        QLXHistSeries s = qlxhistchart::curveSeries(*it, QLXHistSeries::Kind::bar, qlxchart::seriesColor(i));
        s.barWidth = kBarWidth;
        // The suffix is added after the lookup, which needs the bare name: with display content
        // "A", "Leq" is found first and then shown as "Leq (A)".
        if (!content.isEmpty())
            s.name += QStringLiteral(" (") + content + QStringLiteral(")");
        out.append(std::move(s));
    }
    return out;
}

void QLXFFTHistoryChartView::collectSeries()
{
    // A record must be present here, which hasChartCfg() tests. The window is set before the
    // series because the level-time curves are cut to it.
    seriesWindow = qlxhistchart::rowWindow(*m_fftData);
    seriesList = isSpectrum() ? _getFftSeries() : _getLineSeries(seriesWindow);
}

QCustomPlot *QLXFFTHistoryChartView::_lineChartWidget(const qlxhistchart::RowWindow &window) const
{
    return qlxhistchart::levelTimeChart(seriesList, window);
}

// Builds the bar plot from the collected seriesList. The plot has no parent, so whoever receives
// it has to take ownership.
QCustomPlot *QLXFFTHistoryChartView::_fftChartWidget() const
{
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("historyFftChart"));
    qlxchart::styleChartArea(plot);
    qlxhistchart::addSeries(plot, seriesList);
    qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    plot->xAxis->setRange(0, kMaxHz);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    // The level axis follows the data; no end is fixed.
    bool any = false;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        bool ok = false;
        plot->plottable(i)->getValueRange(ok);
        any = any || ok;
    }
    // If no plottable reports a value range, for instance because no series was collected, the
    // level axis keeps the range it already had.
    if (any) {
        plot->yAxis->rescale();
        if (plot->yAxis->range().size() <= 0)
            plot->yAxis->setRange(plot->yAxis->range().lower - 1, plot->yAxis->range().upper + 1);
    }
    QLXLegend::qlxLegend(plot);
    return plot;
}

QCustomPlot *QLXFFTHistoryChartView::buildChart(QLXChartTrackball *trackball) const
{
    Q_UNUSED(trackball); // the view hands its trackball the plot
    if (isSpectrum())
        return _fftChartWidget();
    // Uses the window stored by collectSeries(), so the axis and the curves describe the same rows
    // even if the selection has moved since.
    return _lineChartWidget(m_fftData ? seriesWindow : qlxhistchart::RowWindow());
}

QString QLXFFTHistoryChartView::title() const
{
    return isSpectrum() ? QStringLiteral("FFT") : QStringLiteral("实时声压级");
}

// Picks the chooser that fits the chart kind; both get the same chart configuration. Only one
// branch runs, so each may move the callbacks.
QWidget *QLXFFTHistoryChartView::settingBody(std::function<void()> close, std::function<void()> onChanged)
{
    if (isSpectrum())
        return new QLXFFTChartSetting(qlxhistchart::kSettingWidth, qlxhistchart::kSettingBodyHeight,
                                      std::move(close), std::move(onChanged), chartCfg());
    return new QLXChartSetting(qlxhistchart::kSettingWidth, qlxhistchart::kSettingBodyHeight,
                               std::move(close), std::move(onChanged), chartCfg());
}

// Exports the series already collected for the chart instead of reading the record again, so the
// file matches what was drawn.
std::optional<QLXHistCsv> QLXFFTHistoryChartView::csv() const
{
    if (!isSpectrum())
        return qlxhistchart::levelTimeCsv(seriesList, seriesWindow);
    // The row labels come from the first series, so at least one is needed; no value tells the
    // caller there is nothing to export.
    if (seriesList.isEmpty())
        return std::nullopt;
    QLXHistCsv csv;
    // The labels count from 1, so a first spectrum of three values gives the rows 1, 2 and 3.
    csv.firstTitle = QStringLiteral("Frequency(Hz)");
    // Rows follow the first spectrum; bin i is i Hz.
    for (int i = 0; i < seriesList.first().values.size(); ++i)
        csv.rowLabels << QString::number(i + 1);
    // A shorter spectrum leaves "NaN" in the rows it has no bin for.
    qlxhistchart::appendSeriesColumns(csv, seriesList, seriesList.first().keys);
    return csv;
}
