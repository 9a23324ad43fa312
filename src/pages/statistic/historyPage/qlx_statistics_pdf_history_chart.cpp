#include "pages/statistic/historyPage/qlx_statistics_pdf_history_chart.h"

#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <cmath>

namespace {
constexpr double kMaxLevel = 160;
}

QLXStatisticsPdfHistoryChart::QLXStatisticsPdfHistoryChart(
    std::shared_ptr<QLXStatisticsHistoryData> data, std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
    int index, QString captureKey, CaptureAction onCapture, QWidget *parent)
    : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent), data(std::move(data)),
      historyCfg(std::move(historyCfg))
{
    const auto cfg = this->historyCfg ? this->historyCfg->getChartCfg(index) : nullptr;
    const QStringList keys = cfg ? cfg->listContent : QStringList();
    if (cfg && cfg->chartType == QLXChartType::stepArea) {
        _stepAreaChartWidget(keys);
        return;
    }
    static const std::vector<QLXSlmHistCurveData> kNoCurves;
    setPlot(qlxpdfchart::levelTimeChart(keys, this->data ? this->data->curveList.timeCurves : kNoCurves,
                                        this->data ? this->data->rangeStartText.value() : QString(),
                                        this->data ? this->data->rangeStopText.value() : QString(),
                                        this->data ? this->data->startTime : QString()));
}

void QLXStatisticsPdfHistoryChart::_stepAreaChartWidget(const QStringList &keys)
{
    QCustomPlot *p = qlxpdfchart::barePlot();
    setPlot(p);
    const auto t = data ? QLXHistoryData::parseTime(data->rangeStopText.value()) : std::nullopt;
    double minX = std::nan("");
    for (int i = 0; i < keys.size(); ++i) {
        // Only the distribution recorded at exactly the window's end counts.
        const QLXHistCurveData *serial = t ? data->getLnSerial(keys[i], *t) : nullptr;
        if (!serial)
            continue;
        const QLXCurvePoints &pts = serial->curve.points;
        QVector<double> xs, ys;
        xs.reserve(pts.size());
        ys.reserve(pts.size());
        for (qsizetype k = 0; k < pts.size(); ++k) {
            const QPointF pt = pts.at(k);
            xs.append(pt.x());
            ys.append(pt.y());
            if (!std::isnan(pt.x()) && (std::isnan(minX) || pt.x() < minX))
                minX = pt.x();
        }
        const QColor c = qlxchart::seriesColor(i);
        qlxchart::addStepAreaSeries(p, serial->name, c, xs, ys, c);
    }
    qlxchart::styleNumericAxis(p->xAxis, QStringLiteral("dB"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(p->yAxis, QStringLiteral("%"), true);
    p->xAxis->setRange(std::isnan(minX) || minX >= kMaxLevel ? 0 : minX, kMaxLevel);
    p->yAxis->setRange(0, 100);
    qlxchart::ownItemLegend(p);
}
