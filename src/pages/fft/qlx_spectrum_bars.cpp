#include "pages/fft/qlx_spectrum_bars.h"

#include "utils/widgets/qlx_qcustomplot.h"

#include <algorithm>
#include <cmath>

namespace {
class QLXSpectrumBars : public QCPBars
{
public:
    using QCPBars::QCPBars;

protected:
    void draw(QCPPainter *painter) override
    {
        if (!mKeyAxis || !mValueAxis || mDataContainer->isEmpty())
            return;
        QCPBarsDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end);
        if (begin == end)
            return;
        applyDefaultAntialiasingHint(painter);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        // One rectangle per pixel column: the union of the bars starting in it.
        bool open = false;
        int column = 0;
        QRectF run;
        auto flush = [&] {
            if (open)
                painter->drawRect(run);
            open = false;
        };
        for (auto it = begin; it != end; ++it) {
            if (std::isnan(it->value))
                continue;
            const QRectF r = getBarRect(it->key, it->value).normalized();
            const int c = int(std::floor(r.left()));
            if (open && c == column) {
                run.setTop(std::min(run.top(), r.top()));
                run.setBottom(std::max(run.bottom(), r.bottom()));
                run.setRight(std::max(run.right(), r.right()));
                continue;
            }
            flush();
            open = true;
            column = c;
            run = r;
        }
        flush();
    }
};
} // namespace

namespace qlxspectrum {
QCPBars *addSpectrumBars(QCustomPlot *plot, const QString &name, const QColor &color,
                         const QVector<double> &keys, const QVector<double> &values, double relativeWidth)
{
    auto *bars = new QLXSpectrumBars(plot->xAxis, plot->yAxis);
    bars->setName(name);
    // No border; the pen still carries the colour, which the legend tints its picture with.
    bars->setPen(QPen(QBrush(color), 1, Qt::NoPen));
    bars->setBrush(color);
    bars->setBaseValue(0);
    bars->setWidthType(QCPBars::wtAbsolute);
    bars->setData(keys, values, true);
    const double rel = std::clamp(relativeWidth, 0.0, 1.0);
    // The pixel spacing of the keys changes with the axis range and the
    // widget size, so the width is worked out before every replot.
    auto update = [bars, rel, plot] {
        QCPAxis *x = bars->keyAxis();
        if (!x)
            return;
        const auto data = bars->data();
        double minGap = -1;
        for (auto it = data->constBegin(); it != data->constEnd() && it + 1 != data->constEnd(); ++it) {
            const double gap = std::abs(x->coordToPixel((it + 1)->key) - x->coordToPixel(it->key));
            if (gap > 0 && (minGap < 0 || gap < minGap))
                minGap = gap;
        }
        if (minGap < 0)
            minGap = x->axisRect() ? x->axisRect()->width() : plot->width();
        bars->setWidth(std::max(1.0, rel * minGap));
    };
    update();
    QObject::connect(plot, &QCustomPlot::afterLayout, bars, update);
    return bars;
}
} // namespace qlxspectrum
