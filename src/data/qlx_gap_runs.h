#pragma once
// Where the NaN points that fill the pauses of a record's level-time curve
// stand. Each pause is kept as one run of points instead of one point per
// second, so a pause of weeks costs as little as one of two seconds; readers
// still find a point at every second of it. A curve's values and its time
// axis each keep their runs beside the points they store.

#include <QtGlobal>
#include <algorithm>
#include <vector>

class QLXGapRuns
{
public:
    struct Run
    {
        qsizetype at;     // index of its first point among all points
        qsizetype count;  // its points
        qsizetype stored; // stored points before it
    };

    // Point `i` is either the `offset`-th point of run `run`, or the stored
    // point `stored`.
    struct Place
    {
        bool inRun;
        qsizetype run;
        qsizetype offset;
        qsizetype stored;
    };

    bool empty() const { return m_runs.empty(); }
    // All points of all runs.
    qsizetype filled() const { return m_filled; }
    const std::vector<Run> &runs() const { return m_runs; }

    // A run of `count` points after the `stored` points stored so far (so at
    // index stored + filled()); joins a run that ends right there.
    void append(qsizetype stored, qsizetype count)
    {
        if (count <= 0)
            return;
        const qsizetype at = stored + m_filled;
        if (!m_runs.empty() && m_runs.back().at + m_runs.back().count == at)
            m_runs.back().count += count;
        else
            m_runs.push_back({at, count, stored});
        m_filled += count;
    }

    // The runs of `other`, whose points follow `storedBase` stored points
    // (and the runs) of this one.
    void appendRuns(const QLXGapRuns &other, qsizetype storedBase)
    {
        for (const Run &r : other.m_runs)
            append(storedBase + r.stored, r.count);
    }

    void clear()
    {
        m_runs.clear();
        m_filled = 0;
    }

    size_t memoryBytes() const { return m_runs.capacity() * sizeof(Run); }

    Place locate(qsizetype i) const
    {
        const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                         [](qsizetype v, const Run &r) { return v < r.at; });
        if (it == m_runs.begin())
            return {false, -1, 0, i};
        const Run &r = *(it - 1);
        const qsizetype run = qsizetype(it - m_runs.begin()) - 1;
        if (i < r.at + r.count)
            return {true, run, i - r.at, r.stored};
        return {false, run, 0, r.stored + (i - r.at - r.count)};
    }

    // Walks the points [from, to): stored(storedIndex, n, index) for a stretch
    // of n stored points, gap(run, offset, n, index) for n points of a run;
    // `index` is the first point's index among all points.
    template <class Stored, class Gap>
    void walk(qsizetype from, qsizetype to, Stored &&stored, Gap &&gap) const
    {
        if (from >= to)
            return;
        Place p = locate(from);
        qsizetype i = from;
        size_t next = size_t(p.run + 1); // the first run after point i
        if (p.inRun) {
            const Run &r = m_runs[size_t(p.run)];
            const qsizetype n = std::min(to, r.at + r.count) - i;
            gap(p.run, p.offset, n, i);
            i += n;
            p.stored = r.stored;
        }
        while (i < to) {
            const qsizetype runAt = next < m_runs.size() ? m_runs[next].at : to;
            const qsizetype n = std::min(to, runAt) - i;
            if (n > 0) {
                stored(p.stored, n, i);
                p.stored += n;
                i += n;
            }
            if (i >= to)
                break;
            const Run &r = m_runs[next];
            const qsizetype m = std::min(to, r.at + r.count) - i;
            gap(qsizetype(next), 0, m, i);
            i += m;
            ++next;
        }
    }

    friend bool operator==(const QLXGapRuns &a, const QLXGapRuns &b)
    {
        return a.m_filled == b.m_filled && a.m_runs.size() == b.m_runs.size() &&
               std::equal(a.m_runs.begin(), a.m_runs.end(), b.m_runs.begin(),
                          [](const Run &x, const Run &y) { return x.at == y.at && x.count == y.count; });
    }

private:
    std::vector<Run> m_runs; // in order of `at`, never touching each other
    qsizetype m_filled = 0;
};
