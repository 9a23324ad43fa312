#include "pages/fft/qlx_spectrum_bars.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
double smallestGap(const QVector<double> &keys, qsizetype n)
{
    double gap = -1;
    for (qsizetype i = 1; i < n; ++i) {
        const double d = std::abs(keys[i] - keys[i - 1]);
        if (d > 0 && (gap < 0 || d < gap))
            gap = d;
    }
    return gap;
}
} // namespace

QLXSpectrumBars::QLXSpectrumBars(QCPAxis *keyAxis, QCPAxis *valueAxis, double relativeWidth)
    : QCPBars(keyAxis, valueAxis), m_relativeWidth(std::clamp(relativeWidth, 0.0, 1.0))
{
    setWidthType(QCPBars::wtAbsolute);
}

void QLXSpectrumBars::setSpectrum(const QVector<double> &keys, const QVector<double> &values)
{
    const qsizetype n = std::min(keys.size(), values.size());
    // The frequencies of a meter's frames are one shared list; the copy held
    // here keeps it from being changed or freed, so the same data means the
    // same keys without comparing them.
    bool sameKeys = mDataContainer->size() == n;
    if (sameKeys && keys.constData() != m_keys.constData()) {
        auto it = mDataContainer->constBegin();
        for (qsizetype i = 0; sameKeys && i < n; ++i, ++it)
            sameKeys = it->key == keys[i];
    }
    m_keys = keys;
    if (sameKeys) {
        auto it = mDataContainer->begin();
        for (qsizetype i = 0; i < n; ++i, ++it)
            it->value = values[i];
        return;
    }
    // Bin frequencies come in ascending order.
    const QVector<double> k = keys.mid(0, n), v = values.mid(0, n);
    setData(k, v, true);
    m_minKeyGap = smallestGap(k, n);
    updateWidth();
}

void QLXSpectrumBars::updateWidth()
{
    QCPAxis *x = mKeyAxis.data();
    if (!x)
        return;
    double gap = -1;
    if (x->scaleType() == QCPAxis::stLinear) {
        // On a linear axis the narrowest pixel gap is that of the narrowest key gap.
        if (m_minKeyGap > 0)
            gap = std::abs(x->coordToPixel(m_minKeyGap) - x->coordToPixel(0));
    } else {
        for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it) {
            if (it + 1 == mDataContainer->constEnd())
                break;
            const double d = std::abs(x->coordToPixel((it + 1)->key) - x->coordToPixel(it->key));
            if (d > 0 && (gap < 0 || d < gap))
                gap = d;
        }
    }
    if (gap <= 0)
        gap = x->axisRect() ? x->axisRect()->width() : 1;
    setWidth(std::max(1.0, m_relativeWidth * gap));
}

bool QLXSpectrumBars::barGeometry(double *left, double *width) const
{
    QCPAxis *x = mKeyAxis.data();
    if (!x || !mValueAxis || x->orientation() != Qt::Horizontal || mWidthType != wtAbsolute || mBarBelow ||
        mDataContainer->isEmpty())
        return false;
    // Absolute widths and spacings give every bin the same width and group
    // shift; the kit's own per-bar lookup of the group costs far more than the bar.
    const double key = mDataContainer->constBegin()->key;
    const QRectF probe = getBarRect(key, 0);
    *left = probe.left() - x->coordToPixel(key);
    *width = probe.width();
    return true;
}

void QLXSpectrumBars::draw(QCPPainter *painter)
{
    double left = 0, width = 0;
    if (!barGeometry(&left, &width)) {
        QCPBars::draw(painter);
        return;
    }
    QCPBarsDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end);
    if (begin == end)
        return;
    QCPAxis *keyAxis = mKeyAxis.data();
    QCPAxis *valueAxis = mValueAxis.data();
    const QRect area = keyAxis->axisRect()->rect();
    // A plot smaller than its margins (a new chart before its first layout
    // pass) has no columns to fill.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // Columns from one left of the plot area to one right of it; a bar
    // beyond them lands on an edge column, which the clip cuts away.
    const int first = area.left() - 1;
    const int last = area.width() + 1;
    m_low.assign(last + 1, std::numeric_limits<double>::infinity());
    m_high.assign(last + 1, -std::numeric_limits<double>::infinity());

    // Bounded before the conversion: a wild (or NaN) pixel must not overflow it.
    auto column = [last](double px) { return px >= 0 ? (px < last ? int(px) : last) : 0; };
    auto widen = [this](int c, double low, double high) {
        m_low[c] = std::min(m_low[c], low);
        m_high[c] = std::max(m_high[c], high);
    };
    // One pass over the bins: the lowest and highest bar end per column. A
    // NaN level loses every comparison and changes nothing.
    const double shift = left - first;
    const bool linear = keyAxis->scaleType() == QCPAxis::stLinear;
    const double b0 = keyAxis->coordToPixel(0), a = keyAxis->coordToPixel(1) - b0;
    auto leftPixel = [&](double key) { return (linear ? a * key + b0 : keyAxis->coordToPixel(key)) + shift; };
    if (width > 1 || !linear || a == 0) {
        // Bars wider than a column (a narrow frequency range) cover the
        // columns whose centres they cover; a narrow bar goes to the column
        // under its centre.
        for (auto it = begin; it != end; ++it) {
            const double l = leftPixel(it->key), top = mBaseValue + it->value;
            const int c1 = width > 1 ? column(l + width - 0.5) : column(l + width / 2);
            for (int c = width > 1 ? std::min(column(l + 0.5), c1) : c1; c <= c1; ++c)
                widen(c, top, top);
        }
    } else {
        // Narrow bars on a linear axis: the bins of one column are a run
        // between two keys, found by a search; only their levels are read.
        const double centre = b0 + shift + width / 2; // pixel of key 0
        for (auto it = begin; it != end;) {
            const int c = column(a * it->key + centre);
            const bool toEnd = a > 0 ? c == last : c == 0;
            const double bound = ((a > 0 ? c + 1 : c) - centre) / a;
            auto next = toEnd ? end : std::partition_point(it, end, [a, bound](const QCPBarsData &d) {
                return a > 0 ? d.key < bound : d.key <= bound;
            });
            if (next == it)
                ++next; // a key on the bound itself
            double low = std::numeric_limits<double>::infinity(), high = -low;
            for (; it != next; ++it) {
                low = std::min(low, it->value);
                high = std::max(high, it->value);
            }
            widen(c, mBaseValue + low, mBaseValue + high);
        }
    }
    int from = 0, to = last;
    while (from <= last && !(m_low[from] <= m_high[from]))
        ++from;
    while (to >= from && !(m_low[to] <= m_high[to]))
        --to;
    if (from > to)
        return;

    // The outline: along the upper ends left to right, back along the lower
    // ends; a column without a bar collapses onto the base line.
    const double lowPx = area.top() - 2.0, highPx = area.bottom() + 2.0;
    auto pixel = [&](double value) {
        return std::round(std::clamp(valueAxis->coordToPixel(value), lowPx, highPx));
    };
    const double base = pixel(mBaseValue);
    std::vector<double> &upper = m_low, &lower = m_high; // reused in place, column by column
    for (int c = from; c <= to; ++c) {
        if (!(m_low[c] <= m_high[c])) {
            upper[c] = lower[c] = base;
            continue;
        }
        const double p = pixel(std::min(m_low[c], mBaseValue)), q = pixel(std::max(m_high[c], mBaseValue));
        upper[c] = std::min(p, q);
        lower[c] = std::max(p, q);
    }
    QPolygonF outline;
    outline.reserve(4 * (to - from + 2));
    double y = upper[from];
    outline << QPointF(first + from, y);
    for (int c = from + 1; c <= to; ++c)
        if (upper[c] != y) {
            outline << QPointF(first + c, y) << QPointF(first + c, upper[c]);
            y = upper[c];
        }
    outline << QPointF(first + to + 1, y);
    y = lower[to];
    outline << QPointF(first + to + 1, y);
    for (int c = to - 1; c >= from; --c)
        if (lower[c] != y) {
            outline << QPointF(first + c + 1, y) << QPointF(first + c + 1, lower[c]);
            y = lower[c];
        }
    outline << QPointF(first + from, y);

    // Whole pixel columns: smoothing would only blur the edges of the columns.
    painter->setAntialiasing(false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(mBrush);
    painter->drawPolygon(outline);
}

double QLXSpectrumBars::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    double left = 0, width = 0;
    if (!barGeometry(&left, &width))
        return QCPBars::selectTest(pos, onlySelectable, details);
    if (onlySelectable && mSelectable == QCP::stNone)
        return -1;
    QCPAxis *keyAxis = mKeyAxis.data();
    if (!keyAxis->axisRect()->rect().contains(pos.toPoint()) &&
        !mParentPlot->interactions().testFlag(QCP::iSelectPlottablesBeyondAxisRect))
        return -1;
    // Only the few bins whose bars can reach the point, not every bin.
    const double reach = std::abs(left) + width + 1;
    double lo = keyAxis->pixelToCoord(pos.x() - reach), hi = keyAxis->pixelToCoord(pos.x() + reach);
    if (lo > hi)
        std::swap(lo, hi);
    const auto end = mDataContainer->findEnd(hi, true);
    for (auto it = mDataContainer->findBegin(lo, true); it != end; ++it)
        if (getBarRect(it->key, it->value).contains(pos)) {
            if (details) {
                const int index = int(it - mDataContainer->constBegin());
                details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
            }
            return mParentPlot->selectionTolerance() * 0.99;
        }
    return -1;
}

namespace qlxspectrum {
QLXSpectrumBars *addSpectrumBars(QCustomPlot *plot, const QString &name, const QColor &color,
                                 const QVector<double> &keys, const QVector<double> &values,
                                 double relativeWidth)
{
    auto *bars = new QLXSpectrumBars(plot->xAxis, plot->yAxis, relativeWidth);
    bars->setName(name);
    // No border; the pen still carries the colour, which the legend tints its picture with.
    bars->setPen(QPen(QBrush(color), 1, Qt::NoPen));
    bars->setBrush(color);
    bars->setBaseValue(0);
    bars->setSpectrum(keys, values);
    // The pixel spacing of the keys changes with the axis range and the
    // widget size, so the width is worked out before every replot.
    QObject::connect(plot, &QCustomPlot::afterLayout, bars, [bars] { bars->updateWidth(); });
    return bars;
}
} // namespace qlxspectrum
