#include "pages/octave/historyPage/qlx_oct_pdf_history_chart.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "utils/widgets/qlx_qcustomplot.h"

namespace {
constexpr double kBarWidth = 0.7;
constexpr double kMinHz = 20;
constexpr double kMaxHz = 20000;
constexpr double kMinDb = -20;
constexpr double kMaxDb = 120;
} // namespace

QLXOctPdfHistoryChart::QLXOctPdfHistoryChart(std::shared_ptr<QLXOctHistoryData> data,
                                             std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                                             QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent), data(std::move(data)),
      historyCfg(std::move(historyCfg))
{
    const auto cfg = this->historyCfg ? this->historyCfg->getChartCfg(index) : nullptr;
    const QStringList keys = cfg ? cfg->listContent : QStringList();
    if (cfg && cfg->chartType == QLXChartType::bar) {
        _barChartWidget(keys);
        return;
    }
    static const std::vector<QLXSlmHistCurveData> kNoCurves;
    setPlot(qlxpdfchart::levelTimeChart(keys, this->data ? this->data->curveList.timeCurves : kNoCurves,
                                        this->data ? this->data->rangeStartText.value() : QString(),
                                        this->data ? this->data->rangeStopText.value() : QString(),
                                        this->data ? this->data->startTime : QString()));
}

void QLXOctPdfHistoryChart::_barChartWidget(const QStringList &keys)
{
    QCustomPlot *p = qlxpdfchart::barePlot();
    setPlot(p);
    // The bands recorded at exactly the window's end; none inside a pause.
    const auto t = data ? QLXHistoryData::parseTime(data->rangeStopText.value()) : std::nullopt;
    for (int i = 0; t && i < keys.size(); ++i) {
        const QLXHistCurveData *serial = data->getOctSerial(keys[i], *t);
        if (!serial)
            continue;
        const QLXCurvePoints &pts = serial->curve.points;
        QVector<double> xs, ys;
        xs.reserve(pts.size());
        ys.reserve(pts.size());
        for (qsizetype k = 0; k < pts.size(); ++k) {
            xs.append(pts.at(k).x());
            ys.append(pts.at(k).y());
        }
        const QColor c = qlxchart::seriesColor(i);
        QCPBars *bars = qlxchart::addBarSeries(p, serial->name, c, xs, ys, kBarWidth);
        // No border; the legend reads the colour off the pen.
        bars->setPen(QPen(QBrush(c), 1, Qt::NoPen));
    }
    qlxchart::styleLog10Axis(p->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(p->yAxis, QStringLiteral("dB"), true);
    p->xAxis->setRange(kMinHz, kMaxHz);
    p->yAxis->setRange(kMinDb, kMaxDb);
    qlxchart::ownItemLegend(p);
}
