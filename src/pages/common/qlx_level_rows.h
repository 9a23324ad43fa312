#pragma once
// The points of a record's level-time curve over a chart's window, read
// where the record keeps them, and the work of many curves side by side.

#include "data/qlx_curve_values.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QLXHistoryData;

// The points of one level-time curve over a window, read where the record
// keeps them: row startRow + j at key startKey + j, a pause drawn by its
// first and last second alone, as qlxhistchart::calData gives them; nothing
// of the window is copied. The curve is looked up by name at each read, so
// a record whose data left memory reads no values, and reads them afresh
// once they are back.
class QLXLevelRows
{
public:
    QLXLevelRows(std::shared_ptr<const QLXHistoryData> record, QString curve, qint64 startRow, qint64 stopRow,
                 double startKey);

    qsizetype size() const { return m_size; }
    double key(qsizetype i) const { return keyOfRow(rowOf(i)); }
    // The key the window gives the curve's row `row`.
    double keyOfRow(qint64 row) const { return m_startKey + double(row - m_startRow); }
    // The curve's row of point `i`.
    qint64 rowOf(qsizetype i) const;
    double value(qsizetype i) const;
    // The first point whose key is not below (above, for upperBound) `key`.
    qsizetype lowerBound(double key) const;
    qsizetype upperBound(double key) const;
    // The record's curve; null while the record holds none of that name.
    const QLXCurveValues *curve() const;

    // fn(key, value) for every point, in order.
    template <class Fn>
    void walk(Fn &&fn) const
    {
        const QLXCurveValues *values = curve();
        if (!values)
            return;
        const qint64 rows = values->size();
        for (size_t k = 0; k < m_pieces.size(); ++k) {
            const qint64 from = m_pieces[k].row;
            const qsizetype end = k + 1 < m_pieces.size() ? m_pieces[k + 1].point : m_size;
            const qint64 to = std::min<qint64>(from + (end - m_pieces[k].point), rows);
            if (to <= from)
                break;
            values->walk(
                from, to,
                [&](const double *p, qsizetype n, qsizetype at) {
                    for (qsizetype j = 0; j < n; ++j)
                        fn(keyOfRow(at + j), p[j]);
                },
                [&](qsizetype n, qsizetype at) {
                    for (qsizetype j = 0; j < n; ++j)
                        fn(keyOfRow(at + j), std::numeric_limits<double>::quiet_NaN());
                });
        }
    }

private:
    // From `point` on, the points are the rows from `row` on, one each.
    struct Piece
    {
        qsizetype point;
        qint64 row;
    };
    std::shared_ptr<const QLXHistoryData> m_record;
    QString m_curve;
    qint64 m_startRow;
    double m_startKey;
    qsizetype m_size = 0;
    std::vector<Piece> m_pieces;
};

namespace qlxhistchart {
// work(k) for k from 0 to count - 1, on up to four threads, the calling one
// among them; returns once all are done.
void sideBySide(size_t count, const std::function<void(size_t)> &work);
} // namespace qlxhistchart
