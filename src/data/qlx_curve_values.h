#pragma once
// The values of a record's level-time curve, one per second from its first
// row on. The values of the rows are stored; the NaN points of a pause are
// one run each (QLXGapRuns). Reads like a constant QList<double>.

#include "data/qlx_gap_runs.h"

#include "data/qlx_index_iterator.h"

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
    QLXCurveValues(std::initializer_list<double> values) : m_stored(values) {}
    QLXCurveValues(const QList<double> &values) : m_stored(values.begin(), values.end()) {}

    qsizetype size() const { return qsizetype(m_stored.size()) + m_gaps.filled(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    double at(qsizetype i) const
    {
        if (m_gaps.empty())
            return m_stored[size_t(i)];
        const QLXGapRuns::Place p = m_gaps.locate(i);
        return p.inRun ? std::numeric_limits<double>::quiet_NaN() : m_stored[size_t(p.stored)];
    }
    double operator[](qsizetype i) const { return at(i); }
    double first() const { return at(0); }
    double last() const { return at(size() - 1); }

    void append(double v) { m_stored.push_back(v); }
    // `n` values taken `stride` apart from `from`.
    void appendStrided(const double *from, size_t stride, size_t n)
    {
        if (m_stored.capacity() - m_stored.size() < n)
            m_stored.reserve(std::max(m_stored.size() + n, 2 * m_stored.capacity()));
        for (size_t k = 0; k < n; ++k)
            m_stored.push_back(from[k * stride]);
    }
    // `n` NaN points, kept as one run.
    void appendGap(qsizetype n) { m_gaps.append(qsizetype(m_stored.size()), n); }
    // Room for `n` stored values.
    void reserve(qsizetype n) { m_stored.reserve(size_t(n)); }
    void clear()
    {
        m_stored.clear();
        m_gaps.clear();
    }

    // Walks the points [from, to): values(const double *p, n, index) for a
    // stretch of stored values, gap(n, index) for n NaN points of a pause.
    template <class Values, class Gap>
    void walk(qsizetype from, qsizetype to, Values &&values, Gap &&gap) const
    {
        m_gaps.walk(
            from, to, [&](qsizetype s, qsizetype n, qsizetype i) { values(m_stored.data() + s, n, i); },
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
    std::vector<double> m_stored;
    QLXGapRuns m_gaps;
};
