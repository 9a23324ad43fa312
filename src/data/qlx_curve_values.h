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
            return stored(size_t(i));
        const QLXGapRuns::Place p = m_gaps.locate(i);
        return p.inRun ? std::numeric_limits<double>::quiet_NaN() : stored(size_t(p.stored));
    }
    double operator[](qsizetype i) const { return at(i); }
    double first() const { return at(0); }
    double last() const { return at(size() - 1); }

    void append(double v)
    {
        qint16 code;
        if (!m_wide && qlxlevel::encode(v, &code)) {
            m_codes.push_back(code);
            return;
        }
        widen();
        m_doubles.push_back(v);
    }
    // `n` values taken `stride` apart from `from`.
    void appendStrided(const double *from, size_t stride, size_t n)
    {
        size_t k = 0;
        if (!m_wide) {
            grow(m_codes, n);
            for (; k < n; ++k) {
                qint16 code;
                if (!qlxlevel::encode(from[k * stride], &code))
                    break;
                m_codes.push_back(code);
            }
            if (k == n)
                return;
            widen();
        }
        grow(m_doubles, n - k);
        for (; k < n; ++k)
            m_doubles.push_back(from[k * stride]);
    }
    // The points of `other` after these, its pauses included.
    void appendValues(const QLXCurveValues &other)
    {
        const qsizetype base = storedCount();
        if (!m_wide && !other.m_wide) {
            m_codes.insert(m_codes.end(), other.m_codes.begin(), other.m_codes.end());
        } else {
            widen();
            grow(m_doubles, size_t(other.storedCount()));
            for (qsizetype i = 0; i < other.storedCount(); ++i)
                m_doubles.push_back(other.stored(size_t(i)));
        }
        m_gaps.appendRuns(other.m_gaps, base);
    }
    // `n` NaN points, kept as one run.
    void appendGap(qsizetype n) { m_gaps.append(storedCount(), n); }
    // Room for `n` stored values.
    void reserve(qsizetype n)
    {
        if (m_wide)
            m_doubles.reserve(size_t(n));
        else
            m_codes.reserve(size_t(n));
    }
    void clear() { *this = QLXCurveValues(); }

    // Two bytes a stored value.
    bool isCompact() const { return !m_wide; }
    // The memory the values take.
    size_t memoryBytes() const
    {
        return m_codes.capacity() * sizeof(qint16) + m_doubles.capacity() * sizeof(double) +
               m_gaps.memoryBytes();
    }

    // Walks the points [from, to): values(const double *p, n, index) for a
    // stretch of stored values, gap(n, index) for n NaN points of a pause.
    template <class Values, class Gap>
    void walk(qsizetype from, qsizetype to, Values &&values, Gap &&gap) const
    {
        m_gaps.walk(
            from, to,
            [&](qsizetype s, qsizetype n, qsizetype i) {
                if (m_wide) {
                    values(m_doubles.data() + s, n, i);
                    return;
                }
                // Two-byte values in stretches of doubles.
                constexpr qsizetype kStretch = 512;
                double buf[kStretch];
                for (qsizetype k = 0; k < n; k += kStretch) {
                    const qsizetype m = std::min(kStretch, n - k);
                    const qint16 *c = m_codes.data() + s + k;
                    for (qsizetype j = 0; j < m; ++j)
                        buf[j] = qlxlevel::decode(c[j]);
                    values(static_cast<const double *>(buf), m, i + k);
                }
            },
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
    qsizetype storedCount() const { return qsizetype(m_wide ? m_doubles.size() : m_codes.size()); }
    double stored(size_t i) const { return m_wide ? m_doubles[i] : qlxlevel::decode(m_codes[i]); }
    // Room for `n` more, growing by doubling.
    template <class T> static void grow(std::vector<T> &v, size_t n)
    {
        if (v.capacity() - v.size() < n)
            v.reserve(std::max(v.size() + n, 2 * v.capacity()));
    }
    // From two bytes a value to doubles, for good.
    void widen()
    {
        if (m_wide)
            return;
        m_doubles.reserve(std::max(m_codes.capacity(), size_t(16)));
        for (qint16 c : m_codes)
            m_doubles.push_back(qlxlevel::decode(c));
        m_codes = std::vector<qint16>();
        m_wide = true;
    }

    std::vector<qint16> m_codes;   // while every value fits two bytes
    std::vector<double> m_doubles; // once one does not
    bool m_wide = false;
    QLXGapRuns m_gaps;
};
