#include "pages/common/qlx_pdf_history_chart.h"

#include "data/qlx_history_data.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kBorderColor = QColor::fromRgba(0xFFE0E0E0);
constexpr int kRightSpace = 16;
} // namespace

QLXPdfHistoryChart::QLXPdfHistoryChart(int index, QString captureKey, CaptureAction onCapture,
                                       QWidget *parent)
    : QWidget(parent), index(index), captureKey(std::move(captureKey)), onCapture(std::move(onCapture))
{
    auto *layout = new QVBoxLayout(this);
    // 1 px border all round, 16 px of space on the right inside it.
    layout->setContentsMargins(1, 1, 1 + kRightSpace, 1);
    layout->setSpacing(0);
    m_plot = new QCustomPlot(this);
    qlxchart::styleChartArea(m_plot);
    layout->addWidget(m_plot);
}

void QLXPdfHistoryChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White under the plot and in the space beside it, whatever the palette.
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(kBorderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_asked)
        return;
    m_asked = true;
    // Called once the frame being drawn is finished, so the capture sees the
    // complete chart.
    QPointer<QLXPdfHistoryChart> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->onCapture)
            self->onCapture(self->index, self->captureKey);
    });
}

namespace qlxpdfchart {

void levelTimeChart(QCustomPlot *plot, const QStringList &keys,
                    const std::vector<QLXSlmHistCurveData> &curves, const QString &startText,
                    const QString &stopText, const QString &originText)
{
    const auto start = QLXHistoryData::parseTime(startText);
    const auto stop = QLXHistoryData::parseTime(stopText);
    const auto origin = QLXHistoryData::parseTime(originText);

    qlxchart::SeriesLookup lookup = [&](const QString &key) -> std::optional<qlxchart::SeriesPoints> {
        auto it = std::find_if(curves.cbegin(), curves.cend(),
                               [&](const QLXSlmHistCurveData &c) { return c.name == key; });
        if (it == curves.cend())
            return std::nullopt;
        qlxchart::SeriesPoints pts;
        if (!start || !stop || !origin)
            return pts;
        // One value per second from the origin: the window is a slice of
        // positions, and point j stands at S + j seconds.
        const qint64 b = (start->toMSecsSinceEpoch() - origin->toMSecsSinceEpoch()) / 1000;
        const qint64 a = (stop->toMSecsSinceEpoch() - origin->toMSecsSinceEpoch()) / 1000 + 1;
        const qint64 n = it->values.size();
        const qint64 end = std::min(a, n);
        if (b < 0 || b >= end)
            return pts;
        const double s = QCPAxisTickerDateTime::dateTimeToKey(*start);
        pts.keys.reserve(end - b);
        pts.values.reserve(end - b);
        for (qint64 k = b; k < end; ++k) {
            pts.keys.append(s + double(k - b));
            pts.values.append(it->values.at(k));
        }
        return pts;
    };
    qlxchart::addLineSeriesForKeys(plot, keys, lookup);

    qlxchart::styleDateTimeAxis(plot->xAxis);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    if (start && stop) {
        const double lo = QCPAxisTickerDateTime::dateTimeToKey(*start);
        const double hi = QCPAxisTickerDateTime::dateTimeToKey(*stop);
        // A window of one second still gets an axis around its point.
        if (hi > lo)
            plot->xAxis->setRange(lo, hi);
        else
            plot->xAxis->setRange(lo - 1, lo + 1);
    }
    if (plot->plottableCount() > 0)
        plot->yAxis->rescale(true);
    qlxchart::kitLegend(plot);
}

} // namespace qlxpdfchart
