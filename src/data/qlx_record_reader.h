#pragma once
// Reading record files fast: the file is read in large chunks of bytes, lines
// and cells are views into them, times are parsed by hand into epoch
// milliseconds and numbers through QLXFunctions::parseNumber. Used by every
// history record parser and by QLXBaseData::loadAppType.

#include "data/qlx_slm_hist_curve_data.h"
#include "data/qlx_time_axis.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using QLXCells = std::vector<std::string_view>;

namespace qlxrecord {

// The non-empty cells of a line (TAB separated, "\r" already removed).
void splitCells(std::string_view line, QLXCells &cells);
// A text cell as QString (cells are UTF-8).
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
bool isValidUtf8(const char *p, size_t n);
// The slow path of parseNumber: QLXFunctions::parseNumber.
std::optional<double> parseNumberSlow(std::string_view cell);
// A cell read by the program's number grammar (QLXFunctions::parseNumber),
// with a fast exact path for plain decimals such as "45.3": up to 15 digits
// and a point make exact doubles, so one division gives the correctly
// rounded value, the same as the full parser's.
inline std::optional<double> parseNumber(std::string_view cell)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *p = cell.data();
    const char *e = p + cell.size();
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t m = 0;
    int digits = 0, frac = 0;
    for (; p < e && unsigned(*p - '0') <= 9; ++p, ++digits)
        m = m * 10 + unsigned(*p - '0');
    if (p < e && *p == '.')
        for (++p; p < e && unsigned(*p - '0') <= 9; ++p, ++digits, ++frac)
            m = m * 10 + unsigned(*p - '0');
    if (p == e && digits > 0 && digits <= 15) {
        const double v = double(m) / kPow10[frac];
        return negative ? -v : v;
    }
    return parseNumberSlow(cell);
}
// "yyyy-MM-dd HH:mm:ss" of a local time.
QString formatTime(qint64 msecs);

} // namespace qlxrecord

// Turns "yyyy-MM-dd HH:mm:ss" local times into epoch milliseconds. The local
// offset is computed once per hour of wall-clock time and reused, so DST
// days come out right without asking the time zone for every row.
class QLXRecordTimeParser
{
public:
    std::optional<qint64> parse(std::string_view text);
    std::optional<qint64> parse(const QString &text);

private:
    qint64 m_hourKey = -1;     // wall-clock hours since the epoch of the cached hour
    qint64 m_hourOffset = 0;   // wall-clock ms minus epoch ms within it
    bool m_hourUniform = true; // no offset change inside the hour
};

// The lines of a record file with every "\r" removed, read in chunks. A file
// that is not UTF-8 fails, like one that cannot be read.
class QLXRecordLines
{
public:
    explicit QLXRecordLines(QString path) : m_path(std::move(path)) {}

    // Calls fn(line, lineNumber) for every line; fn returns false to stop.
    // Returns false, with error(), when the file cannot be read or is not
    // UTF-8; true otherwise (also when fn stopped). Can be run again.
    template <class Fn> bool forEach(Fn &&fn);

    const QString &error() const { return m_error; }
    qint64 fileSize() const { return m_size; }

private:
    bool open();
    // Moves the unread tail to the front and reads more; false at the end.
    bool refill(size_t &begin, size_t &end);
    bool fail(QString error)
    {
        m_error = std::move(error);
        return false;
    }

    QString m_path;
    QString m_error;
    QFile m_file;
    qint64 m_size = 0;
    bool m_eof = false;
    std::vector<char> m_buf;
    std::string m_scratch;
};

template <class Fn> bool QLXRecordLines::forEach(Fn &&fn)
{
    if (!open())
        return false;
    size_t begin = 0, end = 0;
    qint64 lineNo = 0;
    bool firstLine = true;
    auto handle = [&](const char *p, size_t n) -> int {
        ++lineNo;
        if (firstLine) {
            firstLine = false;
            if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
                p += 3, n -= 3;
        }
        if (!qlxrecord::isValidUtf8(p, n)) {
            fail(QStringLiteral("line %1 is not UTF-8 text").arg(lineNo));
            return -1;
        }
        if (n > 0 && p[n - 1] == '\r')
            --n;
        std::string_view line(p, n);
        if (n > 0 && std::memchr(p, '\r', n)) {
            m_scratch.clear();
            for (char c : line)
                if (c != '\r')
                    m_scratch.push_back(c);
            line = m_scratch;
        }
        return fn(line, lineNo) ? 1 : 0;
    };
    for (;;) {
        const char *base = m_buf.data();
        while (begin < end) {
            const void *nl = std::memchr(base + begin, '\n', end - begin);
            if (!nl)
                break;
            const size_t at = size_t(static_cast<const char *>(nl) - base);
            const int r = handle(base + begin, at - begin);
            begin = at + 1;
            if (r <= 0)
                return r == 0;
        }
        if (!refill(begin, end)) {
            if (!m_error.isEmpty())
                return false;
            if (begin < end) {
                const int r = handle(m_buf.data() + begin, end - begin);
                if (r < 0)
                    return false;
            }
            return true;
        }
    }
}

// Builds the level-time curves of a run of header columns on one shared time
// axis, with the NaN points of every pause kept as one run. The NaN points a
// record may add are bounded: a broken date or a clock jump fails the load.
class QLXTimeCurveBuilder
{
public:
    // 31 days of seconds in all, far beyond any real pause.
    static constexpr qint64 kMaxPausePoints = QLXSlmHistCurveData::kMaxPausePoints;

    // Columns `first` to the header's second to last. `strict`: a cell that
    // is not a number fails the row; otherwise it reads as 0.
    void begin(const QLXCells &header, size_t first, bool strict);
    // The given header columns, in that order.
    void begin(const QLXCells &header, std::vector<size_t> columns, bool strict);
    // Room for about `rows` rows.
    void reserve(qint64 rows);
    // One row of the header's width at `msecs`; `timeText` is its time cell.
    bool addRow(const QLXCells &cells, qint64 msecs, std::string_view timeText, qint64 lineNo,
                QString *error);
    void reset();
    // The curves, sharing one axis; none when no row was added. `firstTime`
    // and `lastTime` get the time cells of the first and last row as the file
    // wrote them.
    std::vector<QLXSlmHistCurveData> take(QString *firstTime = nullptr, QString *lastTime = nullptr);

private:
    std::vector<QString> m_names;
    std::vector<size_t> m_index;
    std::vector<QLXCurveValues> m_columns;
    std::shared_ptr<QLXTimeAxis::Storage> m_axis;
    std::string m_firstTime;
    std::string m_lastTime;
    qint64 m_reserve = 0;
    bool m_strict = false;
    qint64 m_filled = 0;
};

namespace qlxrecord {
// The position of the header's "LAF" cell; false with `error` when it has none.
bool findLafColumn(const QLXCells &header, size_t *column, QString *error);
// The time of a "Value" row; nothing (with `error`) when the cell is no time.
std::optional<qint64> parseRowTime(QLXRecordTimeParser &times, std::string_view cell, qint64 lineNo,
                                   QString *error);
} // namespace qlxrecord
