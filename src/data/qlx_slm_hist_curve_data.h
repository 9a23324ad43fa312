#pragma once
// Level-time curve of one column of a record file, one point per second from
// its first row on: pauses are filled with NaN points. The times live in a
// QLXTimeAxis that all curves of one record share.

#include "data/qlx_time_axis.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cmath>
#include <limits>
#include <stdexcept>

class QLXSlmHistCurveData
{
public:
    // A gap longer than this is a broken time, not a pause: filling it would
    // take gigabytes.
    static constexpr qint64 kMaxPausePoints = 31LL * 24 * 3600;

    explicit QLXSlmHistCurveData(QString name) : name(std::move(name)) {}

    QString name;
    QList<double> values;
    QLXTimeAxis times;

    // Called with the next row's time before its point is appended: adds a
    // NaN point for every whole second missing after the last time. Throws
    // std::length_error for a gap beyond kMaxPausePoints.
    void checkPauseData(const QDateTime &time) { checkPauseData(time.toMSecsSinceEpoch()); }
    void checkPauseData(qint64 msecs)
    {
        if (times.isEmpty())
            return;
        const qint64 n = pausePoints(times.msecsAt(times.size() - 1), msecs);
        if (n == 0)
            return;
        if (n > kMaxPausePoints)
            throw std::length_error("pause gap too long");
        const qint64 last = times.msecsAt(times.size() - 1);
        values.reserve(values.size() + n + 1);
        times.reserve(times.size() + n + 1);
        for (qint64 k = 1; k <= n; ++k) {
            values.append(std::numeric_limits<double>::quiet_NaN());
            times.appendMSecs(last + k * 1000);
        }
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
