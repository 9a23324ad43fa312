#pragma once
// Live level-time curve of one quantity key: a sliding window of the last 61
// points. NaN marks a point without a value (drawn as a gap).

#include <QDateTime>
#include <QList>
#include <QString>

class QLXTimeSeriesCurve
{
public:
    static constexpr qsizetype kMaxPoints = 61;

    explicit QLXTimeSeriesCurve(QString name) : name(std::move(name)) {}

    QString name;           // the quantity key
    QList<double> values;   // dB
    QList<QDateTime> times; // parallel to values

    // Appends one point, dropping the oldest first when the window is full.
    void addData(const QDateTime &time, double value)
    {
        if (values.size() < kMaxPoints) {
            values.append(value);
        } else {
            values.removeFirst();
            values.append(value);
            if (!times.isEmpty())
                times.removeFirst();
        }
        times.append(time);
    }
};
