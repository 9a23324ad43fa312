#include "pages/common/qlx_pdf_history_chart.h"

#include "pages/common/qlx_chart_conventions.h"
#include "pdf/common/qlx_pdf_layout.h"
#include "pdf/common/qlx_pdf_style.h"
#include "utils/widgets/qlx_placed_replot.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace {
const QColor kBorderColor = QColor::fromRgba(0xFFE0E0E0);
constexpr int kRightSpace = 16;
constexpr double kLegendLine = 12; // length of a legend item's line sample
constexpr double kLegendGap = 4;

// Print fonts are sized in device units: the picture is recorded one unit a
// point and replayed on the writer at 72 dpi, so a pixel size is a point
// size on paper whatever the screen's resolution.
QFont printFont(int points)
{
    QFont f;
    const QString family = QLXPdfStyle::reportFontFamily();
    if (!family.isEmpty())
        f.setFamilies({family});
    f.setPixelSize(points);
    return f;
}

// A translucent text colour as the opaque colour it gives on white paper.
QColor onWhite(const QColor &c)
{
    const double a = c.alphaF();
    auto mix = [a](double v) { return v * a + (1 - a); };
    return QColor::fromRgbF(mix(c.redF()), mix(c.greenF()), mix(c.blueF()));
}

// A legend entry drawn as vectors: a short line in the series colour and
// its name, so nothing of the legend is a picture.
class PrintLegendItem : public QCPPlottableLegendItem
{
public:
    PrintLegendItem(QCPLegend *legend, QCPAbstractPlottable *plottable)
        : QCPPlottableLegendItem(legend, plottable)
    {
    }

protected:
    void draw(QCPPainter *painter) override
    {
        if (!mPlottable)
            return;
        const QRectF r = mRect;
        const QFontMetricsF fm(getFont());
        const double midY = r.top() + r.height() / 2;
        painter->setPen(QPen(mPlottable->pen().color(), 2));
        painter->drawLine(QPointF(r.left(), midY), QPointF(r.left() + kLegendLine, midY));
        painter->setFont(getFont());
        painter->setPen(getTextColor());
        painter->drawText(QRectF(r.left() + kLegendLine + kLegendGap, r.top(),
                                 r.width() - kLegendLine - kLegendGap, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mPlottable->name());
    }
    QSize minimumOuterSizeHint() const override
    {
        const QFontMetricsF fm(getFont());
        const double w =
            kLegendLine + kLegendGap + fm.horizontalAdvance(mPlottable ? mPlottable->name() : QString());
        return QSize(int(std::ceil(w)) + mMargins.left() + mMargins.right(),
                     int(std::ceil(fm.height())) + mMargins.top() + mMargins.bottom());
    }
};

void printStyle(QCustomPlot *plot)
{
    for (QCPAxisRect *rect : plot->axisRects())
        for (QCPAxis *axis : rect->axes()) {
            axis->setTickLabelFont(printFont(QLXPdfHistoryChart::kTickLabelPt));
            axis->setLabelFont(printFont(QLXPdfHistoryChart::kAxisTitlePt));
            axis->setTickLabelColor(onWhite(axis->tickLabelColor()));
            axis->setLabelColor(onWhite(axis->labelColor()));
        }
    QCPLegend *legend = plot->legend;
    legend->setFont(printFont(QLXPdfHistoryChart::kLegendPt));
    legend->setTextColor(onWhite(legend->textColor()));
    legend->setMargins(QMargins(6, 2, 6, 2));
    legend->setColumnSpacing(10);
    // The chart's own items draw a picture and a screen font: print items instead.
    QList<QCPAbstractPlottable *> shown;
    for (int i = legend->itemCount() - 1; i >= 0; --i)
        if (auto *item = qobject_cast<QCPPlottableLegendItem *>(legend->item(i))) {
            shown.prepend(item->plottable());
            legend->removeItem(i);
        }
    for (QCPAbstractPlottable *p : shown)
        legend->addItem(new PrintLegendItem(legend, p));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// As many legend items a row as the plot's width holds.
void wrapLegend(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    legend->setWrap(qlxchart::legendItemsPerRow(plot));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// Bars far denser than the axis's points (a spectrum of thousands of bins)
// keep, per point column, the bars reaching highest and lowest: what would
// show of them, at a fraction of the drawing.
void thinBars(QCPBars *bars, const QCPBarsDataContainer &all)
{
    QCPAxis *x = bars->keyAxis();
    std::map<int, std::pair<QCPBarsData, QCPBarsData>> columns; // column -> (highest, lowest)
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (std::isnan(it->value))
            continue;
        const int column = int(std::floor(x->coordToPixel(it->key)));
        auto found = columns.find(column);
        if (found == columns.end()) {
            columns.emplace(column, std::make_pair(*it, *it));
            continue;
        }
        if (it->value > found->second.first.value)
            found->second.first = *it;
        if (it->value < found->second.second.value)
            found->second.second = *it;
    }
    QVector<double> keys, values;
    for (const auto &[column, pair] : columns) {
        Q_UNUSED(column);
        keys << pair.first.key;
        values << pair.first.value;
        if (pair.second.value < 0 && pair.second.key != pair.first.key) {
            keys << pair.second.key;
            values << pair.second.value;
        }
    }
    const double width = bars->width();
    bars->setData(keys, values, false);
    bars->setWidth(width);
}

// Thins the dense bars once the plot is laid out, before anything of them is
// drawn, and again from all of them whenever the axis's width has changed.
void thinDenseBarsOnLayout(QCustomPlot *plot)
{
    struct Kept
    {
        QSharedPointer<QCPBarsDataContainer> all;
        int width = -1;
    };
    auto kept = std::make_shared<std::map<QCPBars *, Kept>>();
    QObject::connect(plot, &QCustomPlot::afterLayout, plot, [plot, kept] {
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto *bars = qobject_cast<QCPBars *>(plot->plottable(i));
            QCPAxis *x = bars ? bars->keyAxis() : nullptr;
            if (!x || !x->axisRect())
                continue;
            const int width = x->axisRect()->width();
            auto found = kept->find(bars);
            if (found == kept->end()) {
                if (bars->data()->size() <= 2 * std::max(1, width))
                    continue;
                found = kept->emplace(bars, Kept{QSharedPointer<QCPBarsDataContainer>::create(*bars->data())})
                            .first;
            }
            if (found->second.width == width)
                continue;
            found->second.width = width;
            thinBars(bars, *found->second.all);
        }
    });
}
} // namespace

QLXPdfHistoryChart::QLXPdfHistoryChart(int index, QString captureKey, CaptureAction onCapture,
                                       QWidget *parent)
    : QWidget(parent), index(index), captureKey(std::move(captureKey)), onCapture(std::move(onCapture))
{
    auto *layout = new QVBoxLayout(this);
    // 1 px border all round, 16 px of space on the right inside it.
    layout->setContentsMargins(1, 1, 1 + kRightSpace, 1);
    layout->setSpacing(0);
}

void QLXPdfHistoryChart::setPlot(QCustomPlot *plot)
{
    m_plot = plot;
    if (!plot)
        return;
    // The plot paints opaquely, so Qt draws nothing of the box beneath it: a
    // white plot background keeps the picture white whatever the capture
    // starts from.
    plot->setBackground(QBrush(Qt::white));
    printStyle(plot);
    thinDenseBarsOnLayout(plot);
    qlxplot::replotWhenPlaced(plot);
    layout()->addWidget(plot);
}

QByteArray QLXPdfHistoryChart::vectorPicture()
{
    if (width() <= 0 || height() <= 0)
        return {};
    if (m_plot && (m_plot->width() <= 0 || m_plot->height() <= 0))
        return {};
    if (m_plot) {
        // Lay the plot out at its size for the legend rows and the bar columns.
        wrapLegend(m_plot);
        m_plot->replot(QCustomPlot::rpImmediateRefresh);
    }
    const QRect box = rect();
    const QPoint plotAt = m_plot ? m_plot->pos() : QPoint();
    QPointer<QCustomPlot> plot = m_plot;
    return qlxpdf::vectorPicture(QSizeF(box.size()), [box, plotAt, plot](QPaintDevice &device) {
        QCPPainter painter(&device);
        if (!painter.isActive())
            return false;
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.fillRect(box, Qt::white);
        painter.setPen(QPen(kBorderColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        if (plot) {
            painter.translate(plotAt);
            plot->toPainter(&painter, plot->width(), plot->height());
        }
        painter.end();
        return true;
    });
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
