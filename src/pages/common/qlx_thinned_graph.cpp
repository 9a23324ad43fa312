#include "pages/common/qlx_thinned_graph.h"

#include <algorithm>
#include <cmath>

namespace {
// Thins `n` points from `firstKey` to `lastKey` that `walk(fn)` hands to
// fn(key, value) in order (see QLXThinnedGraph::thinned). One pass, so
// points read from where they are kept are never gathered first.
template <class Walk>
QVector<QCPGraphData> thinWalk(qsizetype n, double firstKey, double lastKey, const Walk &walk,
                               const std::function<double(double)> &toPixel,
                               const std::function<double(double)> &toKey)
{
    auto all = [&] {
        QVector<QCPGraphData> out;
        out.reserve(n);
        walk([&](double k, double v) { out.append(QCPGraphData(k, v)); });
        return out;
    };
    if (n < 2)
        return all();
    // The plot samples a line only with at least two points a pixel.
    const double span = std::abs(toPixel(firstKey) - toPixel(lastKey));
    const double maxCount = 2 * span + 2;
    if (double(n) < maxCount)
        return all();

    // The plot's own grouping: a column starts at the pixel of its first
    // point, truncated, and takes every point less than one pixel beyond.
    double start = toKey(double(int(toPixel(firstKey))));
    const double width = std::abs(start - toKey(toPixel(start) + 1.0));
    QVector<QCPGraphData> out;
    out.reserve(qsizetype(4 * span) + 8);
    // The column so far: its first and last point, and its lowest and
    // highest stored value (the first of equals), which the plot's sampling
    // keeps of it.
    qsizetype count = 0, loAt = -1, hiAt = -1;
    QCPGraphData first, lo, hi, last;
    auto close = [&] {
        if (count == 1) {
            out.append(first);
            return;
        }
        if (loAt < 0) {
            lo = hi = first;
            loAt = hiAt = 0;
        }
        out.append(first);
        out.append(loAt <= hiAt ? lo : hi);
        out.append(loAt <= hiAt ? hi : lo);
        out.append(last);
    };
    qsizetype i = 0;
    walk([&](double k, double v) {
        if (i > 0 && !(k < start + width)) {
            close();
            count = 0;
            loAt = hiAt = -1;
            start = toKey(double(int(toPixel(k))));
        }
        const QCPGraphData p(k, v);
        if (count == 0)
            first = p;
        last = p;
        if (!std::isnan(v)) {
            if (loAt < 0 || v < lo.value) {
                lo = p;
                loAt = count;
            }
            if (hiAt < 0 || v > hi.value) {
                hi = p;
                hiAt = count;
            }
        }
        ++count;
        ++i;
    });
    close();
    // Fewer than the plot samples, or more than every point (the plot draws
    // as many of them as dataCount() says there are): every point.
    if (double(out.size()) < maxCount || out.size() > n)
        return all();
    return out;
}
} // namespace

QLXThinnedGraph::QLXThinnedGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

QVector<QCPGraphData> QLXThinnedGraph::thinned(const QVector<double> &keys, const QVector<double> &values,
                                               const std::function<double(double)> &toPixel,
                                               const std::function<double(double)> &toKey)
{
    const qsizetype n = std::min(keys.size(), values.size());
    return thinWalk(
        n, n > 0 ? keys[0] : 0, n > 0 ? keys[n - 1] : 0,
        [&](auto &&fn) {
            for (qsizetype i = 0; i < n; ++i)
                fn(keys[i], values[i]);
        },
        toPixel, toKey);
}

QVector<QCPGraphData> QLXThinnedGraph::thinnedPoints(const std::function<double(double)> &toPixel,
                                                     const std::function<double(double)> &toKey) const
{
    if (!m_rows)
        return thinned(m_keys, m_values, toPixel, toKey);
    const qsizetype n = m_rows->size();
    return thinWalk(
        n, n > 0 ? m_rows->key(0) : 0, n > 0 ? m_rows->key(n - 1) : 0,
        [this](auto &&fn) { m_rows->walk(fn); }, toPixel, toKey);
}

void QLXThinnedGraph::setPoints(const QVector<double> &keys, const QVector<double> &values)
{
    m_rows.reset();
    m_keys = keys;
    m_values = values;
    thinForWhole();
}

void QLXThinnedGraph::setRows(std::shared_ptr<const QLXLevelRows> rows)
{
    m_rows = std::move(rows);
    m_keys.clear();
    m_values.clear();
    thinForWhole();
}

void QLXThinnedGraph::thinForWhole()
{
    m_thinnedFor = Mapping();
    const int n = dataCount();
    const double lo = n > 0 ? keyAt(0) : 0;
    const double size = n > 0 ? keyAt(n - 1) - lo : 0;
    constexpr double kColumns = 4096;
    if (size > 0)
        data()->set(thinnedPoints([lo, size](double k) { return (k - lo) / size * kColumns; },
                                  [lo, size](double px) { return lo + px / kColumns * size; }),
                    true);
    else
        data()->set(everyPoint(), true);
}

QVector<QCPGraphData> QLXThinnedGraph::everyPoint() const
{
    QVector<QCPGraphData> out;
    out.reserve(dataCount());
    if (m_rows)
        m_rows->walk([&](double k, double v) { out.append(QCPGraphData(k, v)); });
    else
        for (qsizetype i = 0; i < std::min(m_keys.size(), m_values.size()); ++i)
            out.append(QCPGraphData(m_keys[i], m_values[i]));
    return out;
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
        data()->set(everyPoint(), true);
        return;
    }
    data()->set(thinnedPoints([axis](double k) { return axis->coordToPixel(k); },
                              [axis](double px) { return axis->pixelToCoord(px); }),
                true);
}

void QLXThinnedGraph::draw(QCPPainter *painter)
{
    thinForAxis();
    QCPGraph::draw(painter);
}

double QLXThinnedGraph::keyAt(int index) const
{
    if (m_rows)
        return index >= 0 && index < m_rows->size() ? m_rows->key(index) : 0.0;
    return m_keys.value(index);
}

double QLXThinnedGraph::valueAt(int index) const
{
    if (m_rows)
        return index >= 0 && index < m_rows->size() ? m_rows->value(index) : 0.0;
    return m_values.value(index);
}

QCPRange QLXThinnedGraph::dataValueRange(int index) const
{
    const double v = valueAt(index);
    return QCPRange(v, v);
}

QPointF QLXThinnedGraph::dataPixelPosition(int index) const
{
    if (index < 0 || index >= dataCount())
        return QPointF();
    return coordsToPixels(keyAt(index), valueAt(index));
}

int QLXThinnedGraph::findBegin(double sortKey, bool expandedRange) const
{
    qsizetype i;
    if (m_rows)
        i = m_rows->lowerBound(sortKey);
    else
        i = std::lower_bound(m_keys.cbegin(), m_keys.cend(), sortKey) - m_keys.cbegin();
    if (expandedRange && i > 0)
        --i;
    return int(i);
}

int QLXThinnedGraph::findEnd(double sortKey, bool expandedRange) const
{
    qsizetype i;
    if (m_rows)
        i = m_rows->upperBound(sortKey);
    else
        i = std::upper_bound(m_keys.cbegin(), m_keys.cend(), sortKey) - m_keys.cbegin();
    if (expandedRange && i < dataCount())
        ++i;
    return int(i);
}
