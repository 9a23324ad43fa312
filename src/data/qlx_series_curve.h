#pragma once
// An x-y curve: an octave band spectrum, an FFT spectrum or a statistics
// distribution. `points` are the pairs the charts draw.

#include <QList>
#include <QPointF>
#include <QString>
#include <algorithm>

class QLXSeriesCurve
{
public:
    QLXSeriesCurve() = default;
    explicit QLXSeriesCurve(QString name) : name(std::move(name)) {}

    QString name;
    QList<double> xValues;
    QList<double> yValues;
    QList<QPointF> points;

    // Takes the lists as they are (shared, not copied); a pair is made for
    // every index both lists have.
    void setData(QList<double> xs, QList<double> ys)
    {
        xValues = std::move(xs);
        yValues = std::move(ys);
        const qsizetype n = std::min(xValues.size(), yValues.size());
        points.resize(n); // keeps the old buffer when nobody else holds it
        QPointF *p = points.data();
        const double *x = xValues.constData();
        const double *y = yValues.constData();
        for (qsizetype i = 0; i < n; ++i)
            p[i] = QPointF(x[i], y[i]);
    }
};
