#pragma once
// Level-time curve of one column of a record file, one point per second from
// its first row on: pauses are filled with NaN points.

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
    QList<QDateTime> times;

    // Called with the next row's time before its point is appended: adds a
    // NaN point for every whole second missing after the last time. Throws
    // std::length_error for a gap beyond kMaxPausePoints.
    void checkPauseData(const QDateTime &time)
    {
        if (times.isEmpty())
            return;
        const QDateTime last = times.last();
        const qint64 gapUs = last.msecsTo(time) * 1000;
        if (gapUs <= 1000000)
            return;
        const qint64 n = gapUs / 1000000 - 1;
        if (n > kMaxPausePoints)
            throw std::length_error("pause gap too long");
        values.reserve(values.size() + n + 1);
        times.reserve(times.size() + n + 1);
        for (qint64 k = 1; k <= n; ++k) {
            values.append(std::numeric_limits<double>::quiet_NaN());
            times.append(last.addSecs(k));
        }
    }
};
