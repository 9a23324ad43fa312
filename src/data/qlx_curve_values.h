#pragma once
// The values of a record's level-time curve, one per second from its first
// row on. The values of the rows are stored, in two bytes each while every
// one of them is a level of at most two decimals (qlxlevel), else as
// doubles; the NaN points of a pause are one run each (QLXGapRuns). Reads
// like a constant QList<double>, every value the double that was appended.

#include "data/qlx_gap_runs.h"
#include "data/qlx_index_iterator.h"
#include "data/qlx_level_code.h"

#include <QDebug>
#include <QList>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class QLXCurveValues
{
public:
    QLXCurveValues() = default;
    QLXCurveValues(std::initializer_list<double> values)
    {
        for (double v : values)
            append(v);
    }
    QLXCurveValues(const QList<double> &values)
    {
        reserve(values.size());
        for (double v : values)
            append(v);
    }

    qsizetype size() const { return storedCount() + m_gaps.filled(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    double at(qsizetype i) const
    {
        if (m_gaps.empty())
            return stored(i);
        const QLXGapRuns::Place p = m_gaps.locate(i);
        return p.inRun ? std::numeric_limits<double>::quiet_NaN() : stored(p.stored);
    }
    double operator[](qsizetype i) const { return at(i); }
    double first() const { return at(0); }
    double last() const { return at(size() - 1); }

    void append(double v)
    {
        lastPart().append(v);
        ++m_stored;
    }
    // `n` values taken `stride` apart from `from`.
    void appendStrided(const double *from, size_t stride, size_t n)
    {
        lastPart().appendStrided(from, stride, n);
        m_stored += qsizetype(n);
    }
    // `n` two-byte level codes (qlxlevel) taken `stride` apart from `from`.
    void appendCodesStrided(const qint16 *from, size_t stride, size_t n)
    {
        lastPart().appendCodesStrided(from, stride, n);
        m_stored += qsizetype(n);
    }
    // The runs of `runs`, whose points follow `storedBase` stored values.
    void appendGapRuns(const QLXGapRuns &runs, qsizetype storedBase) { m_gaps.appendRuns(runs, storedBase); }
    qsizetype storedSize() const { return m_stored; }
    // The points of `other` after these, its pauses included. Its stored
    // values change hands rather than being copied.
    void appendValues(QLXCurveValues &&other)
    {
        const qsizetype base = storedCount();
        for (Part &part : other.m_parts)
            if (part.size() > 0) {
                if (!m_parts.empty() && m_parts.back().size() == 0)
                    m_parts.pop_back();
                m_parts.push_back(std::move(part));
            }
        m_gaps.appendRuns(other.m_gaps, base);
        m_stored += other.m_stored;
        other.clear();
    }
    // `n` NaN points, kept as one run.
    void appendGap(qsizetype n) { m_gaps.append(storedCount(), n); }
    // Room for `n` stored values in all.
    void reserve(qsizetype n)
    {
        Part &part = lastPart();
        part.reserve(size_t(std::max<qsizetype>(0, n - (storedCount() - part.size()))));
    }
    // Values that can be appended without moving the stored ones.
    qsizetype room() const
    {
        if (m_parts.empty())
            return 0;
        const Part &p = m_parts.back();
        return qsizetype(p.wide ? p.doubles.capacity() - p.doubles.size()
                                : p.codes.capacity() - p.codes.size());
    }
    // Gives back the room no value takes, where it is more than `firstSlack`
    // of the first part's values and `laterSlack` of a later part's (parts
    // handed over whole): giving it back copies them.
    void shrinkToFit(double firstSlack = 0.0, double laterSlack = 0.0)
    {
        double slack = firstSlack;
        const auto shrink = [&slack](auto &v) {
            if (double(v.capacity() - v.size()) > slack * double(v.size()))
                v.shrink_to_fit();
        };
        for (Part &p : m_parts) {
            shrink(p.codes);
            shrink(p.doubles);
            slack = laterSlack;
        }
    }
    void clear() { *this = QLXCurveValues(); }

    // Two bytes a stored value.
    bool isCompact() const
    {
        return std::none_of(m_parts.begin(), m_parts.end(), [](const Part &p) { return p.wide; });
    }
    // The memory the values take.
    size_t memoryBytes() const
    {
        size_t bytes = m_gaps.memoryBytes() + m_parts.capacity() * sizeof(Part);
        for (const Part &p : m_parts)
            bytes += p.codes.capacity() * sizeof(qint16) + p.doubles.capacity() * sizeof(double);
        if (m_extremes)
            bytes += m_extremes->capacity() * sizeof(Extremes);
        return bytes;
    }

    // Walks the points [from, to): values(const double *p, n, index) for a
    // stretch of stored values, gap(n, index) for n NaN points of a pause.
    template <class Values, class Gap>
    void walk(qsizetype from, qsizetype to, Values &&values, Gap &&gap) const
    {
        walkParts(
            from, to,
            [&](const Part &part, qsizetype in, qsizetype n, qsizetype index) {
                walkPart(part, in, n, index, values);
            },
            gap);
    }

    // Per block of kBlock points (block b holds the points from b * kBlock):
    // its lowest and highest value that is not NaN, each the first of its
    // equals, and their offsets in the block (-1 for a block of NaN alone).
    // What a chart needs of many points without reading each of them.
    struct Extremes
    {
        double lo = 0, hi = 0;
        qint8 loAt = -1, hiAt = -1;
    };
    static constexpr qsizetype kBlock = 64;
    // Made at the first call for the points there are then, again once
    // there are more. Not to be called for one curve on two threads at once.
    const std::vector<Extremes> &blockExtremes() const
    {
        if (!m_extremes || m_extremesFor != size()) {
            auto blocks = std::make_shared<std::vector<Extremes>>(size_t((size() + kBlock - 1) / kBlock));
            walkParts(
                0, size(),
                [&](const Part &part, qsizetype in, qsizetype n, qsizetype index) {
                    noteExtremes(part, in, n, index, *blocks);
                },
                [](qsizetype, qsizetype) {});
            m_extremes = std::move(blocks);
            m_extremesFor = size();
        }
        return *m_extremes;
    }

    // The pauses of [from, to) alone: gap(n, index) for each, in order.
    template <class Gap>
    void walkGaps(qsizetype from, qsizetype to, Gap &&gap) const
    {
        m_gaps.walk(
            from, to, [](qsizetype, qsizetype, qsizetype) {},
            [&](qsizetype, qsizetype, qsizetype n, qsizetype i) { gap(n, i); });
    }

    QList<double> toList() const
    {
        QList<double> out;
        out.reserve(size());
        walk(
            0, size(), [&](const double *p, qsizetype n, qsizetype) { out.append(QList<double>(p, p + n)); },
            [&](qsizetype n, qsizetype) {
                out.resize(out.size() + n, std::numeric_limits<double>::quiet_NaN());
            });
        return out;
    }

    using const_iterator = QLXIndexIterator<QLXCurveValues, double>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Element by element, as QList<double> compares (a NaN equals nothing).
    friend bool operator==(const QLXCurveValues &a, const QList<double> &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < b.size(); ++i)
            if (!(a.at(i) == b[i]))
                return false;
        return true;
    }
    friend bool operator==(const QLXCurveValues &a, const QLXCurveValues &b) { return a == b.toList(); }
    friend QDebug operator<<(QDebug d, const QLXCurveValues &v) { return d << v.toList(); }

private:
    // One run of stored values: two bytes each while every value fits, else
    // doubles. A curve read in one go has one; the pieces of a file read on
    // several threads bring one each.
    struct Part
    {
        std::vector<qint16> codes;   // while every value fits two bytes
        std::vector<double> doubles; // once one does not
        bool wide = false;

        qsizetype size() const { return qsizetype(wide ? doubles.size() : codes.size()); }
        double at(size_t i) const { return wide ? doubles[i] : qlxlevel::decode(codes[i]); }
        void append(double v)
        {
            qint16 code;
            if (!wide && qlxlevel::encode(v, &code)) {
                codes.push_back(code);
                return;
            }
            widen();
            doubles.push_back(v);
        }
        void appendStrided(const double *from, size_t stride, size_t n)
        {
            size_t k = 0;
            if (!wide) {
                grow(codes, n);
                for (; k < n; ++k) {
                    qint16 code;
                    if (!qlxlevel::encode(from[k * stride], &code))
                        break;
                    codes.push_back(code);
                }
                if (k == n)
                    return;
                widen();
            }
            grow(doubles, n - k);
            for (; k < n; ++k)
                doubles.push_back(from[k * stride]);
        }
        void appendCodesStrided(const qint16 *from, size_t stride, size_t n)
        {
            if (wide) {
                grow(doubles, n);
                for (size_t k = 0; k < n; ++k)
                    doubles.push_back(qlxlevel::decode(from[k * stride]));
                return;
            }
            grow(codes, n);
            for (size_t k = 0; k < n; ++k)
                codes.push_back(from[k * stride]);
        }
        void reserve(size_t n)
        {
            if (wide)
                doubles.reserve(n);
            else
                codes.reserve(n);
        }
        // From two bytes a value to doubles, for good.
        void widen()
        {
            if (wide)
                return;
            doubles.reserve(std::max(codes.capacity(), size_t(16)));
            for (qint16 c : codes)
                doubles.push_back(qlxlevel::decode(c));
            codes = std::vector<qint16>();
            wide = true;
        }
    };

    // Room for `n` more, growing by doubling.
    template <class T> static void grow(std::vector<T> &v, size_t n)
    {
        if (v.capacity() - v.size() < n)
            v.reserve(std::max(v.size() + n, 2 * v.capacity()));
    }

    Part &lastPart()
    {
        if (m_parts.empty())
            m_parts.emplace_back();
        return m_parts.back();
    }
    qsizetype storedCount() const { return m_stored; }
    double stored(qsizetype i) const
    {
        if (m_parts.size() == 1)
            return m_parts.front().at(size_t(i));
        for (const Part &p : m_parts) {
            if (i < p.size())
                return p.at(size_t(i));
            i -= p.size();
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    // As walk, but stored(part, in, n, index) for the stored values [in,
    // in + n) of a part, which are the points from index on.
    template <class Stored, class Gap>
    void walkParts(qsizetype from, qsizetype to, Stored &&stored, Gap &&gap) const
    {
        m_gaps.walk(
            from, to,
            [&](qsizetype s, qsizetype n, qsizetype i) {
                // The stored values [s, s + n), part by part.
                size_t k = 0;
                qsizetype partStart = 0;
                while (k < m_parts.size() && partStart + m_parts[k].size() <= s)
                    partStart += m_parts[k++].size();
                for (; n > 0 && k < m_parts.size(); partStart += m_parts[k++].size()) {
                    const qsizetype in = s - partStart;
                    const qsizetype m = std::min(n, m_parts[k].size() - in);
                    stored(m_parts[k], in, m, i);
                    s += m;
                    i += m;
                    n -= m;
                }
            },
            [&](qsizetype, qsizetype, qsizetype n, qsizetype i) { gap(n, i); });
    }
    // Takes the values [in, in + n) of `part`, the points from `index` on,
    // into the extremes of their blocks; two-byte levels compare as their
    // codes, which order as the levels do.
    static void noteExtremes(const Part &part, qsizetype in, qsizetype n, qsizetype index,
                             std::vector<Extremes> &blocks)
    {
        while (n > 0) {
            const qsizetype b = index / kBlock;
            const qsizetype m = std::min(n, (b + 1) * kBlock - index);
            qsizetype loJ = -1, hiJ = -1;
            // The first lowest and highest of m values read by at(j).
            auto scan = [&](auto at, auto missing) {
                auto lo = at(0), hi = at(0);
                for (qsizetype j = 0; j < m; ++j) {
                    const auto v = at(j);
                    if (missing(v))
                        continue;
                    if (loJ < 0 || v < lo) {
                        lo = v;
                        loJ = j;
                    }
                    if (hiJ < 0 || v > hi) {
                        hi = v;
                        hiJ = j;
                    }
                }
                return std::pair(lo, hi);
            };
            double lo = 0, hi = 0;
            if (part.wide) {
                std::tie(lo, hi) = scan([&](qsizetype j) { return part.doubles[size_t(in + j)]; },
                                        [](double v) { return v != v; });
            } else {
                const auto [loC, hiC] = scan([&](qsizetype j) { return part.codes[size_t(in + j)]; },
                                             [](qint16 c) { return c == qlxlevel::kNaNCode; });
                lo = qlxlevel::decode(loC);
                hi = qlxlevel::decode(hiC);
            }
            Extremes &e = blocks[size_t(b)];
            if (loJ >= 0 && (e.loAt < 0 || lo < e.lo)) {
                e.lo = lo;
                e.loAt = qint8((index + loJ) % kBlock);
            }
            if (hiJ >= 0 && (e.hiAt < 0 || hi > e.hi)) {
                e.hi = hi;
                e.hiAt = qint8((index + hiJ) % kBlock);
            }
            in += m;
            index += m;
            n -= m;
        }
    }
    template <class Values>
    static void walkPart(const Part &part, qsizetype from, qsizetype n, qsizetype index, Values &values)
    {
        if (part.wide) {
            values(part.doubles.data() + from, n, index);
            return;
        }
        // Two-byte values in stretches of doubles.
        constexpr qsizetype kStretch = 512;
        double buf[kStretch];
        for (qsizetype k = 0; k < n; k += kStretch) {
            const qsizetype m = std::min(kStretch, n - k);
            const qint16 *c = part.codes.data() + from + k;
            for (qsizetype j = 0; j < m; ++j)
                buf[j] = qlxlevel::decode(c[j]);
            values(static_cast<const double *>(buf), m, index + k);
        }
    }

    std::vector<Part> m_parts;
    qsizetype m_stored = 0;
    QLXGapRuns m_gaps;
    mutable std::shared_ptr<const std::vector<Extremes>> m_extremes;
    mutable qsizetype m_extremesFor = 0;
};
