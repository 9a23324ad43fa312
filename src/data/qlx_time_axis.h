#pragma once
// The times of a record's level-time curve as epoch milliseconds. All curves
// of one record share one axis; appending to a shared axis copies it first,
// so a curve changed later never changes its siblings. The seconds of a
// pause are one run each (QLXGapRuns): the point k of a run lies k + 1
// seconds after the stored time before it.

#include "data/qlx_gap_runs.h"

#include <QDateTime>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

// Where a row of a record's curves stands among its spectra and
// distributions, which carry times, not rows: its instant, and its pass, the
// number of rows before it at that instant (a clock set back writes a time
// again; the n-th row of a time goes with the n-th entry of that time).
struct QLXRowTime
{
    QDateTime time;
    int pass = 0;
};

class QLXTimeAxis
{
public:
    struct Storage
    {
        std::vector<qint64> stored;
        QLXGapRuns gaps;
    };

    QLXTimeAxis() = default;
    explicit QLXTimeAxis(std::shared_ptr<Storage> storage) : m_ms(std::move(storage)) {}

    qsizetype size() const { return m_ms ? qsizetype(m_ms->stored.size()) + m_ms->gaps.filled() : 0; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    qint64 msecsAt(qsizetype i) const
    {
        const Storage &s = *m_ms;
        if (s.gaps.empty())
            return s.stored[size_t(i)];
        const QLXGapRuns::Place p = s.gaps.locate(i);
        if (p.inRun)
            return s.stored[size_t(p.stored) - 1] + (p.offset + 1) * 1000;
        return s.stored[size_t(p.stored)];
    }
    // Local time, like every time of a record.
    QDateTime at(qsizetype i) const { return QDateTime::fromMSecsSinceEpoch(msecsAt(i)); }
    QDateTime operator[](qsizetype i) const { return at(i); }
    QDateTime first() const { return at(0); }
    QDateTime last() const { return at(size() - 1); }

    // Index of the first time equal to `msecs`, or -1.
    qsizetype indexOf(qint64 msecs) const
    {
        if (!m_ms)
            return -1;
        const Storage &s = *m_ms;
        qsizetype found = -1;
        s.gaps.walk(
            0, size(),
            [&](qsizetype from, qsizetype n, qsizetype index) {
                if (found >= 0)
                    return;
                const qint64 *p = s.stored.data() + from;
                for (qsizetype k = 0; k < n; ++k)
                    if (p[k] == msecs) {
                        found = index + k;
                        return;
                    }
            },
            [&](qsizetype run, qsizetype offset, qsizetype n, qsizetype index) {
                if (found >= 0)
                    return;
                const QLXGapRuns::Run &r = s.gaps.runs()[size_t(run)];
                const qint64 step = msecs - s.stored[size_t(r.stored) - 1];
                const qint64 k = step / 1000 - 1 - offset; // position inside this stretch
                if (step > 0 && step % 1000 == 0 && k >= 0 && k < n)
                    found = index + k;
            });
        return found;
    }

    // How many points before point `i` stand at its time: a clock set back
    // writes a time again, and which pass a point is tells its row apart.
    qsizetype repeatsBefore(qsizetype i) const
    {
        if (!m_ms || i <= 0 || i >= size())
            return 0;
        const Storage &s = *m_ms;
        const qint64 msecs = msecsAt(i);
        qsizetype n = 0;
        s.gaps.walk(
            0, i,
            [&](qsizetype from, qsizetype count, qsizetype) {
                const qint64 *p = s.stored.data() + from;
                n += qsizetype(std::count(p, p + count, msecs));
            },
            [&](qsizetype run, qsizetype offset, qsizetype count, qsizetype) {
                const QLXGapRuns::Run &r = s.gaps.runs()[size_t(run)];
                const qint64 step = msecs - s.stored[size_t(r.stored) - 1];
                const qint64 k = step / 1000 - 1 - offset;
                if (step > 0 && step % 1000 == 0 && k >= 0 && k < count)
                    ++n;
            });
        return n;
    }

    void append(const QDateTime &time) { appendMSecs(time.toMSecsSinceEpoch()); }
    void appendMSecs(qint64 msecs) { detach().stored.push_back(msecs); }
    // `n` seconds after the last time, kept as one run.
    void appendGap(qsizetype n)
    {
        Storage &s = detach();
        s.gaps.append(qsizetype(s.stored.size()), n);
    }
    void reserve(qsizetype n) { detach().stored.reserve(size_t(n)); }

    // The storage itself, to hand one axis to every curve of a record.
    std::shared_ptr<const Storage> storage() const { return m_ms; }
    bool sharesStorageWith(const QLXTimeAxis &other) const { return m_ms && m_ms == other.m_ms; }

    friend bool operator==(const QLXTimeAxis &a, const QLXTimeAxis &b)
    {
        if (a.m_ms == b.m_ms)
            return true;
        if (a.size() != b.size())
            return false;
        if (a.isEmpty() || (a.m_ms->stored == b.m_ms->stored && a.m_ms->gaps == b.m_ms->gaps))
            return true;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.msecsAt(i) != b.msecsAt(i))
                return false;
        return true;
    }

private:
    Storage &detach()
    {
        if (!m_ms)
            m_ms = std::make_shared<Storage>();
        else if (m_ms.use_count() > 1)
            m_ms = std::make_shared<Storage>(*m_ms);
        return *m_ms;
    }

    std::shared_ptr<Storage> m_ms;
};
