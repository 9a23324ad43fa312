#include "pages/common/qlx_thinned_graph.h"

#include <algorithm>
#include <cmath>

QLXThinnedGraph::QLXThinnedGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

QVector<QCPGraphData> QLXThinnedGraph::thinned(const QVector<double> &keys, const QVector<double> &values,
                                               const std::function<double(double)> &toPixel,
                                               const std::function<double(double)> &toKey)
{
    const qsizetype n = std::min(keys.size(), values.size());
    auto all = [&] {
        QVector<QCPGraphData> out;
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            out.append(QCPGraphData(keys[i], values[i]));
        return out;
    };
    if (n < 2)
        return all();
    // The plot samples a line only with at least two points a pixel.
    const double span = std::abs(toPixel(keys[0]) - toPixel(keys[n - 1]));
    const double maxCount = 2 * span + 2;
    if (double(n) < maxCount)
        return all();

    // The plot's own grouping: a column starts at the pixel of its first
    // point, truncated, and takes every point less than one pixel beyond.
    double start = toKey(double(int(toPixel(keys[0]))));
    const double width = std::abs(start - toKey(toPixel(start) + 1.0));
    QVector<QCPGraphData> out;
    out.reserve(qsizetype(4 * span) + 8);
    qsizetype first = 0;
    auto close = [&](qsizetype end) {
        // [first, end): its first and last point, and its lowest and highest
        // stored value, which the plot's sampling keeps of it.
        if (end - first == 1) {
            out.append(QCPGraphData(keys[first], values[first]));
            return;
        }
        qsizetype lo = -1, hi = -1;
        for (qsizetype i = first; i < end; ++i) {
            const double v = values[i];
            if (std::isnan(v))
                continue;
            if (lo < 0 || v < values[lo])
                lo = i;
            if (hi < 0 || v > values[hi])
                hi = i;
        }
        if (lo < 0)
            lo = hi = first;
        const qsizetype a = std::min(lo, hi), b = std::max(lo, hi);
        for (const qsizetype i : {first, a, b, end - 1})
            out.append(QCPGraphData(keys[i], values[i]));
    };
    for (qsizetype i = 1; i < n; ++i) {
        if (keys[i] < start + width)
            continue;
        close(i);
        first = i;
        start = toKey(double(int(toPixel(keys[i]))));
    }
    close(n);
    // Fewer than the plot samples, or more than every point (the plot draws
    // as many of them as dataCount() says there are): every point.
    if (double(out.size()) < maxCount || out.size() > n)
        return all();
    return out;
}

void QLXThinnedGraph::setPoints(const QVector<double> &keys, const QVector<double> &values)
{
    m_keys = keys;
    m_values = values;
    m_thinnedFor = Mapping();
    // Until it is drawn: thinned for a key axis of 4096 pixels, which keeps
    // the key and value range as over every point.
    const double lo = keys.isEmpty() ? 0 : keys.first();
    const double size = keys.isEmpty() ? 0 : keys.last() - lo;
    constexpr double kColumns = 4096;
    if (size > 0)
        data()->set(thinned(
                        keys, values, [lo, size](double k) { return (k - lo) / size * kColumns; },
                        [lo, size](double px) { return lo + px / kColumns * size; }),
                    true);
    else
        setData(keys, values, true);
}

void QLXThinnedGraph::thinForAxis()
{
    QCPAxis *axis = keyAxis();
    if (!axis || !axis->axisRect())
        return;
    const Mapping now{axis->range().lower, axis->range().upper, axis->axisRect()->left(),
                      axis->axisRect()->width()};
    if (now == m_thinnedFor)
        return;
    m_thinnedFor = now;
    if (axis->scaleType() != QCPAxis::stLinear || axis->rangeReversed() ||
        axis->orientation() != Qt::Horizontal) {
        setData(m_keys, m_values, true);
        return;
    }
    data()->set(thinned(
                    m_keys, m_values, [axis](double k) { return axis->coordToPixel(k); },
                    [axis](double px) { return axis->pixelToCoord(px); }),
                true);
}

void QLXThinnedGraph::draw(QCPPainter *painter)
{
    thinForAxis();
    QCPGraph::draw(painter);
}

QCPRange QLXThinnedGraph::dataValueRange(int index) const
{
    const double v = m_values.value(index);
    return QCPRange(v, v);
}

QPointF QLXThinnedGraph::dataPixelPosition(int index) const
{
    if (index < 0 || index >= m_keys.size())
        return QPointF();
    return coordsToPixels(m_keys[index], m_values.value(index));
}

int QLXThinnedGraph::findBegin(double sortKey, bool expandedRange) const
{
    auto it = std::lower_bound(m_keys.cbegin(), m_keys.cend(), sortKey);
    if (expandedRange && it != m_keys.cbegin())
        --it;
    return int(it - m_keys.cbegin());
}

int QLXThinnedGraph::findEnd(double sortKey, bool expandedRange) const
{
    auto it = std::upper_bound(m_keys.cbegin(), m_keys.cend(), sortKey);
    if (expandedRange && it != m_keys.cend())
        ++it;
    return int(it - m_keys.cbegin());
}
