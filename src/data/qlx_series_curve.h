#pragma once
// An x-y curve: an octave band spectrum, an FFT spectrum or a statistics
// distribution. `points` are the pairs the charts draw.

#include "data/qlx_curve_points.h"

#include <QList>
#include <QPointF>
#include <QString>

class QLXSeriesCurve
{
public:
    QLXSeriesCurve() = default;
    explicit QLXSeriesCurve(QString name) : name(std::move(name)) {}

    QString name;
    QList<double> xValues;
    QList<double> yValues;
    QLXCurvePoints points;

    // Takes the lists as they are (shared, not copied); a pair is made for
    // every index both lists have.
    void setData(QList<double> xs, QList<double> ys)
    {
        xValues = std::move(xs);
        yValues = std::move(ys);
        points = QLXCurvePoints(xValues, yValues);
    }
};
