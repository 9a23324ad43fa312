#pragma once
// Level-time curve of one column of a record file, one point per second from
// its first row on: pauses are filled with NaN points, kept as one run per
// pause. The times live in a QLXTimeAxis that all curves of one record share.

#include "data/qlx_curve_values.h"
#include "data/qlx_time_axis.h"

#include <QDateTime>
#include <QString>

class QLXSlmHistCurveData
{
public:
    // A gap longer than this is a broken time or a clock jump, not a pause.
    static constexpr qint64 kMaxPausePoints = 31LL * 24 * 3600;

    explicit QLXSlmHistCurveData(QString name) : name(std::move(name)) {}

    QString name;
    QLXCurveValues values;
    QLXTimeAxis times;

    // Called with the next row's time before its point is appended: adds a
    // NaN point for every whole second missing after the last time. A gap
    // beyond kMaxPausePoints is a clock jump: it gets no points, and the
    // answer is false.
    bool checkPauseData(const QDateTime &time) { return checkPauseData(time.toMSecsSinceEpoch()); }
    bool checkPauseData(qint64 msecs)
    {
        if (times.isEmpty())
            return true;
        const qint64 n = pausePoints(times.msecsAt(times.size() - 1), msecs);
        if (n > kMaxPausePoints)
            return false;
        if (n > 0) {
            values.appendGap(n);
            times.appendGap(n);
        }
        return true;
    }

    // NaN points between a point at `last` and the next one at `next`: one per
    // whole second beyond the first; none for a step of 1 s or less.
    static qint64 pausePoints(qint64 last, qint64 next)
    {
        if (next <= last || next - last <= 1000)
            return 0;
        return (next - last) / 1000 - 1;
    }
};
