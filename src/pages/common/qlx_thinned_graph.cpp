/*
 * Holds a long series twice: in full, as two vectors or a shared QLXLevelRows, and thinned, in the
 * plot's own data container. setPoints and setRows swap the full series and refill the container
 * with a coarse thinning. Before drawing, thinForAxis replaces that with one fitted to the key
 * axis, unless the axis mapping is still the one last thinned for. The data queries (counts, keys,
 * values, index searches) answer from the full series, so their indices do not fit the container.
 * thinWalk and thinRows group points by the same rule, so a change to one belongs in the other.
 */
#include "pages/common/qlx_thinned_graph.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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
    // Over a span of 500 pixels this is 1002, so 1001 points go out untouched and thinning starts
    // at 1002.
    const double maxCount = 2 * span + 2;
    if (double(n) < maxCount)
        return all();

    // The plot's own grouping: a column starts at the pixel of its first
    // point, truncated, and takes every point less than one pixel beyond.
    double start = toKey(double(int(toPixel(firstKey))));
    // One pixel's worth of keys, measured once at the first column and reused for the rest. That
    // holds only for a linear mapping, which is why thinForAxis does not thin on other scales.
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
        // A column of several points without a single value still has to yield four entries, so
        // its first point stands in for both extremes.
        if (loAt < 0) {
            lo = hi = first;
            loAt = hiAt = 0;
        }
        out.append(first);
        // The earlier extreme goes first, since the container is told its data is sorted by key. A
        // column of 5, 9, 2, 6 has its high at 1 and its low at 2 and so goes out as 5, 9, 2, 6.
        out.append(loAt <= hiAt ? lo : hi);
        out.append(loAt <= hiAt ? hi : lo);
        out.append(last);
    };
    qsizetype i = 0;
    walk([&](double k, double v) {
        // The very first point must not close a column, as none is open yet; it joins the one
        // started from firstKey above.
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
        // NaN never becomes an extreme, but it may still be a column's first or last point, so a
        // gap at the column's edge is kept.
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
    // The walk closes a column only when the next one begins, so the last is still open here.
    close();
    // Fewer than the plot samples, or more than every point (the plot draws
    // as many of them as dataCount() says there are): every point.
    if (double(out.size()) < maxCount || out.size() > n)
        return all();
    return out;
}

// What thinWalk gives for the points of `rows`, each column's lowest and
// highest value taken from the curve's block extremes where the column
// covers whole blocks: a column of a long window reads some hundred values,
// not its thousands.
QVector<QCPGraphData> thinRows(const QLXLevelRows &rows, const std::function<double(double)> &toPixel,
                               const std::function<double(double)> &toKey)
{
    const qsizetype n = rows.size();
    const QLXCurveValues *values = rows.curve();
    auto all = [&] {
        QVector<QCPGraphData> out;
        out.reserve(n);
        rows.walk([&](double k, double v) { out.append(QCPGraphData(k, v)); });
        return out;
    };
    if (n < 2 || !values)
        return all();
    const double span = std::abs(toPixel(rows.key(0)) - toPixel(rows.key(n - 1)));
    const double maxCount = 2 * span + 2;
    if (double(n) < maxCount)
        return all();

    double start = toKey(double(int(toPixel(rows.key(0)))));
    const double width = std::abs(start - toKey(toPixel(start) + 1.0));
    const std::vector<QLXCurveValues::Extremes> &blocks = values->blockExtremes();
    constexpr qint64 kBlock = QLXCurveValues::kBlock;
    QVector<QCPGraphData> out;
    out.reserve(qsizetype(4 * span) + 8);
    double lo = 0, hi = 0;
    qint64 loRow = -1, hiRow = -1;
    // lower and higher keep the first of equal values only because rows are offered in ascending
    // order: leading rows, whole blocks, trailing rows.
    auto lower = [&](double v, qint64 row) {
        if (loRow < 0 || v < lo) {
            lo = v;
            loRow = row;
        }
    };
    auto higher = [&](double v, qint64 row) {
        if (hiRow < 0 || v > hi) {
            hi = v;
            hiRow = row;
        }
    };
    auto each = [&](qint64 from, qint64 to) {
        values->walk(
            from, to,
            [&](const double *p, qsizetype m, qsizetype at) {
                for (qsizetype j = 0; j < m; ++j)
                    if (!std::isnan(p[j])) {
                        lower(p[j], at + j);
                        higher(p[j], at + j);
                    }
            },
            [](qsizetype, qsizetype) {});
    };
    // p and q count points while a and b below count rows. The two differ where the record has
    // rows that are no points, so an index of one kind must not be used as the other.
    for (qsizetype p = 0; p < n;) {
        if (p > 0)
            start = toKey(double(int(toPixel(rows.key(p)))));
        // The points [p, q): the first one and those less than a pixel on.
        const qsizetype q = std::max(p + 1, rows.lowerBound(start + width));
        const QCPGraphData first(rows.key(p), rows.value(p));
        if (q - p == 1) {
            out.append(first);
            p = q;
            continue;
        }
        // Their rows, the NaN seconds inside a pause among them.
        const qint64 a = rows.rowOf(p), b = rows.rowOf(q - 1) + 1;
        loRow = hiRow = -1;
        // The first block boundary at or after a. Were kBlock 64, rows 100 to 299 would give 128:
        // rows 100 to 127 are read singly, blocks 2 and 3 come from their extremes, and rows 256
        // to 299 are read singly again.
        const qint64 whole = (a + kBlock - 1) / kBlock * kBlock;
        // The difference is negative when the column ends before that boundary; reading up to it
        // would then take in rows of the next column.
        if (b - whole < kBlock) {
            each(a, b);
        } else {
            each(a, whole);
            qint64 r = whole;
            for (; r + kBlock <= b; r += kBlock) {
                const QLXCurveValues::Extremes &e = blocks[size_t(r / kBlock)];
                if (e.loAt < 0)
                    continue;
                // A block's positions count from its own start, so r turns them into rows.
                lower(e.lo, r + e.loAt);
                higher(e.hi, r + e.hiAt);
            }
            each(r, b);
        }
        const QCPGraphData last(rows.key(q - 1), rows.value(q - 1));
        out.append(first);
        if (loRow < 0) {
            out.append(first);
            out.append(first);
        } else {
            const QCPGraphData l(rows.keyOfRow(loRow), lo), h(rows.keyOfRow(hiRow), hi);
            out.append(loRow <= hiRow ? l : h);
            out.append(loRow <= hiRow ? h : l);
        }
        out.append(last);
        p = q;
    }
    // Four entries a column can exceed the points there are: 250 points over 100 pixels pass the
    // first test, yet some 100 columns would give about 400 entries.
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
    // With vectors of unequal length, the surplus of the longer one is left out.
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
    return thinRows(*m_rows, toPixel, toKey);
}

void QLXThinnedGraph::setPoints(const QVector<double> &keys, const QVector<double> &values)
{
    // m_rows decides where every query reads from, so it has to be dropped for the vectors to
    // count.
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
    // The default mapping, with its width of -1, makes the next thinForAxis thin afresh even
    // though the axis has not moved.
    m_thinnedFor = Mapping();
    const int n = dataCount();
    const double lo = n > 0 ? keyAt(0) : 0;
    const double size = n > 0 ? keyAt(n - 1) - lo : 0;
    // A record's rows keep their ranges in a few columns just as well,
    // read from the block extremes of their curve.
    const double columns = m_rows ? 16 : 4096;
    // A size of 0 means no points, one point or equal keys, and would be divided by below. With 16
    // columns fewer than 34 points stay whole, with 4096 fewer than 8194.
    if (size > 0)
        data()->set(thinnedPoints([lo, size, columns](double k) { return (k - lo) / size * columns; },
                                  [lo, size, columns](double px) { return lo + px / columns * size; }),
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

std::optional<QLXThinnedGraph::Mapping> QLXThinnedGraph::mapping() const
{
    QCPAxis *axis = keyAxis();
    if (!axis || !axis->axisRect())
        return std::nullopt;
    return Mapping{axis->range().lower, axis->range().upper, axis->axisRect()->left(), axis->axisRect()->width()};
}

void QLXThinnedGraph::thinForAxis()
{
    const std::optional<Mapping> now = mapping();
    // The bounds are compared exactly, so any pan, zoom or resize thins again while a repaint of
    // an unchanged axis costs nothing.
    if (!now || *now == m_thinnedFor)
        return;
    m_thinnedFor = *now;
    QCPAxis *axis = keyAxis();
    // The grouping relies on pixels growing evenly with the key, which a logarithmic, reversed or
    // vertical axis does not give.
    if (axis->scaleType() != QCPAxis::stLinear || axis->rangeReversed() ||
        axis->orientation() != Qt::Horizontal) {
        data()->set(everyPoint(), true);
        return;
    }
    data()->set(thinnedPoints([axis](double k) { return axis->coordToPixel(k); },
                              [axis](double px) { return axis->pixelToCoord(px); }),
                true);
}

void QLXThinnedGraph::thinTogether(QCustomPlot *plot)
{
    // The mark on the plot keeps a second call from connecting the handler twice.
    if (!plot || plot->property("thinTogether").toBool())
        return;
    plot->setProperty("thinTogether", true);
    QObject::connect(plot, &QCustomPlot::afterLayout, plot, [plot] {
        std::vector<QLXThinnedGraph *> graphs;
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto *g = qobject_cast<QLXThinnedGraph *>(plot->plottable(i));
                g && g->m_rows && g->visible() && g->mapping() && *g->mapping() != g->m_thinnedFor) {
                // Made here, once, should two graphs read one curve.
                if (const QLXCurveValues *values = g->m_rows->curve())
                    values->blockExtremes();
                graphs.push_back(g);
            }
        // A single graph is left to its own draw. Each call touches only its own graph's container
        // and mapping, so the calls do not depend on one another.
        if (graphs.size() >= 2)
            qlxhistchart::sideBySide(graphs.size(), [&](size_t k) { graphs[k]->thinForAxis(); });
    });
}

void QLXThinnedGraph::draw(QCPPainter *painter)
{
    // Returns at once for graphs thinTogether has already handled; graphs on plain vectors are
    // fitted to the axis only here.
    thinForAxis();
    QCPGraph::draw(painter);
}

double QLXThinnedGraph::keyAt(int index) const
{
    // An index out of range gives 0, as QVector::value does in the other branch.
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

// The binary search needs ascending keys. For keys 0, 10, 20, 30 and a sortKey of 15 it finds
// index 2, and expanded 1, the point just outside the range.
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

// Returns one past the last index. With the same keys, 15 gives 2 and expanded 3, so the point at
// 20 is included; the result never exceeds dataCount().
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
