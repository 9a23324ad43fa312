/*
 * Turns a row window of a curve into pieces, each a run of points lying on consecutive rows, so
 * that a shortened pause costs one more entry and no copied values. The constructor finds the
 * pieces once; rowOf() searches them, and keys, values and both bound searches go through it.
 * Apart from that, sideBySide() shares numbered jobs among threads.
 */
#include "pages/common/qlx_level_rows.h"

#include "data/qlx_history_data.h"

#include <atomic>
#include <thread>

QLXLevelRows::QLXLevelRows(std::shared_ptr<const QLXHistoryData> record, QString curve, qint64 startRow,
                           qint64 stopRow, double startKey)
    : m_record(std::move(record)), m_curve(std::move(curve)), m_startRow(startRow), m_startKey(startKey)
{
    const QLXCurveValues *values = this->curve();
    // The size and pieces are set only in this constructor, so an object made while the curve is
    // absent stays empty.
    if (!values)
        return;
    // The rows calData draws: those of the window on the curve, less the
    // inner seconds of each pause.
    const qint64 first = std::max<qint64>(startRow, 0);
    // stopRow belongs to the window, hence the + 1; the end is then cut to the rows the curve has.
    const qint64 last = std::min<qint64>(stopRow + 1, values->size());
    if (last <= first)
        return;
    m_pieces.push_back({0, first});
    qint64 skipped = 0;
    values->walkGaps(first, last, [&](qsizetype n, qsizetype at) {
        // A pause of one or two rows has no inner seconds, so the current piece runs on through
        // it.
        if (n <= 2)
            return;
        skipped += n - 2;
        // The new piece starts at the pause's last row. With first 0 and a pause of 5 rows at row
        // 10, skipped becomes 3 and the piece is point 11 at row 14, right after point 10 at row
        // 10.
        m_pieces.push_back({qsizetype(at + n - 1 - first - skipped), qint64(at + n - 1)});
    });
    m_size = qsizetype(last - first - skipped);
}

const QLXCurveValues *QLXLevelRows::curve() const
{
    if (!m_record)
        return nullptr;
    for (const QLXSlmHistCurveData &c : m_record->recordTimeCurves())
        if (c.name == m_curve)
            return &c.values;
    return nullptr;
}

qint64 QLXLevelRows::rowOf(qsizetype i) const
{
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), i,
                               [](qsizetype p, const Piece &piece) { return p < piece.point; });
    // Reached with no pieces or a negative i; the result is then a plain offset, which value()
    // turns down by its range check.
    if (it == m_pieces.begin())
        return m_startRow + i;
    --it;
    return it->row + (i - it->point);
}

double QLXLevelRows::value(qsizetype i) const
{
    const QLXCurveValues *values = curve();
    const qint64 row = rowOf(i);
    // The row is checked against the present curve too, as its length may differ from the one the
    // pieces were made for.
    if (!values || i < 0 || i >= m_size || row >= values->size())
        return std::numeric_limits<double>::quiet_NaN();
    return values->at(row);
}

qsizetype QLXLevelRows::lowerBound(double k) const
{
    // Halving works because keys rise with the point index; the result is m_size when every key is
    // below k.
    qsizetype lo = 0, hi = m_size;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (key(mid) < k)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype QLXLevelRows::upperBound(double k) const
{
    qsizetype lo = 0, hi = m_size;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        // A key equal to k also moves lo on, so upperBound(b) - lowerBound(a) counts the points
        // from a to b, both ends included.
        if (!(k < key(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace qlxhistchart {

void sideBySide(size_t count, const std::function<void(size_t)> &work)
{
    constexpr size_t kMostThreads = 4;
    std::atomic<size_t> next = 0;
    auto run = [&] {
        // The atomic counter gives each k to one thread only, in no fixed order of completion;
        // work must therefore bear being run for different k at the same time.
        for (size_t k = next++; k < count; k = next++)
            work(k);
    };
    std::vector<std::thread> others;
    // Starts at 1 because the calling thread takes part: a count of 0 or 1 starts no thread, 3
    // starts two, and 4 or more start three.
    for (size_t t = 1; t < std::min(count, kMostThreads); ++t)
        others.emplace_back(run);
    run();
    for (std::thread &t : others)
        t.join();
}

} // namespace qlxhistchart
