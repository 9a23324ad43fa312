#pragma once
// The (x, y) pairs of an x-y curve, read straight from its two lists: a record
// holds hundreds of thousands of spectra, and a copy of every pair would
// double their memory. Reads like a constant QList<QPointF>.

#include "data/qlx_index_iterator.h"

#include <QDebug>
#include <QList>
#include <QPointF>
#include <algorithm>

class QLXCurvePoints
{
public:
    QLXCurvePoints() = default;
    // Shares the lists (no copy of their data).
    QLXCurvePoints(QList<double> xs, QList<double> ys) : m_x(std::move(xs)), m_y(std::move(ys)) {}

    qsizetype size() const { return std::min(m_x.size(), m_y.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    QPointF at(qsizetype i) const { return QPointF(m_x[i], m_y[i]); }
    QPointF operator[](qsizetype i) const { return at(i); }
    QPointF first() const { return at(0); }
    QPointF last() const { return at(size() - 1); }
    QList<QPointF> toList() const
    {
        const qsizetype n = size();
        QList<QPointF> out;
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            out.append(at(i));
        return out;
    }
    operator QList<QPointF>() const { return toList(); }

    using const_iterator = QLXIndexIterator<QLXCurvePoints, QPointF>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const QLXCurvePoints &a, const QList<QPointF> &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a.at(i) != b[i])
                return false;
        return true;
    }
    friend bool operator==(const QLXCurvePoints &a, const QLXCurvePoints &b) { return a == b.toList(); }
    friend QDebug operator<<(QDebug d, const QLXCurvePoints &p) { return d << p.toList(); }

private:
    QList<double> m_x;
    QList<double> m_y;
};
