#include "pages/fft/historyPage/qlx_fft_pdf_history_chart.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_history_chart_common.h"
#include "platform/registry.h"
#include "utils/widgets/qlx_qcustomplot.h"

namespace {
constexpr double kMaxHz = 24000;
constexpr double kMinDb = -20;
constexpr double kMaxDb = 100;
} // namespace

QLXFFTPdfHistoryChart::QLXFFTPdfHistoryChart(std::shared_ptr<QLXFFTHistoryData> data,
                                             std::shared_ptr<QLXFFTHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent), data(std::move(data)),
      historyCfg(std::move(historyCfg))
{
    const auto cfg = this->historyCfg ? this->historyCfg->getChartCfg(index) : nullptr;
    const QStringList keys = cfg ? cfg->listContent : QStringList();
    if (cfg && cfg->chartType == QLXChartType::fft) {
        _fftChartWidget(keys);
        return;
    }
    static const std::vector<QLXSlmHistCurveData> kNoCurves;
    setPlot(qlxpdfchart::levelTimeChart(keys, this->data ? this->data->curveList.timeCurves : kNoCurves,
                                        this->data ? this->data->rangeStartText.value() : QString(),
                                        this->data ? this->data->rangeStopText.value() : QString(),
                                        this->data ? this->data->startTime : QString()));
}

void QLXFFTPdfHistoryChart::_fftChartWidget(const QStringList &keys)
{
    QCustomPlot *p = qlxpdfchart::barePlot();
    setPlot(p);
    // The spectra are taken at the record's end: the window plays no part.
    QLXHistSeriesList series;
    for (int i = 0; data && i < keys.size(); ++i) {
        const auto &spectra = data->curveList.spectra;
        auto it = std::find_if(spectra.cbegin(), spectra.cend(),
                               [&](const QLXHistCurveData &s) { return s.name == keys[i]; });
        if (it == spectra.cend())
            continue;
        QString name = it->name;
        if (!data->displayContent.isEmpty())
            name += QStringLiteral(" (") + data->displayContent + QLatin1Char(')');
        QLXHistSeries s;
        s.kind = QLXHistSeries::Kind::bar;
        // The legend shows the name as the text control would, translated
        // where the table has it.
        s.name = trKey(name);
        s.color = qlxchart::seriesColor(i);
        const QLXCurvePoints &pts = it->curve.points;
        s.keys.reserve(pts.size());
        s.values.reserve(pts.size());
        for (const QPointF pt : pts) {
            s.keys.append(pt.x());
            s.values.append(pt.y());
        }
        series.append(std::move(s));
    }
    qlxhistchart::addSeries(p, series);
    qlxchart::styleNumericAxis(p->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(p->yAxis, QStringLiteral("dB"), true);
    p->xAxis->setRange(0, kMaxHz);
    p->yAxis->setRange(kMinDb, kMaxDb);
    qlxchart::ownItemLegend(p);
}
