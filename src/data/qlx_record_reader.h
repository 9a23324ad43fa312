#pragma once
// Reading record files fast: the file is read in large chunks of bytes, lines
// and cells are views into them, times are parsed by hand into epoch
// milliseconds and numbers through QLXFunctions::parseNumber. Used by every
// history record parser and by QLXBaseData::loadAppType.

#include "data/qlx_page_allocator.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "data/qlx_time_axis.h"
#include "utils/qlx_message.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <functional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using QLXCells = std::vector<std::string_view>;

namespace qlxrecord {

// Calls fn(cell) for every non-empty cell of a line (TAB separated, "\r"
// already removed), in order, while fn returns true. Sixteen (or eight)
// bytes at a time: cells are too short for a library search per cell.
template <class Fn> inline void forEachCell(std::string_view line, Fn &&fn)
{
    const char *base = line.data();
    const size_t n = line.size();
    size_t start = 0, i = 0;
    // False once fn has had enough.
    auto cut = [&](size_t at) {
        const bool more = at <= start || fn(std::string_view(base + start, at - start));
        start = at + 1;
        return more;
    };
#ifdef __SSE2__
    const __m128i tabs = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + i));
        unsigned t = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tabs)));
        for (; t; t &= t - 1)
            if (!cut(i + size_t(__builtin_ctz(t))))
                return;
    }
#endif
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kTabs = 0x0909090909090909ULL;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, base + i, 8);
        const std::uint64_t x = w ^ kTabs;
        // High bit set exactly in the bytes of x that are zero (the TABs).
        for (std::uint64_t t = ~(((x & kLow7) + kLow7) | x | kLow7); t; t &= t - 1)
            if (!cut(i + size_t(__builtin_ctzll(t) >> 3)))
                return;
    }
    for (; i < n; ++i)
        if (base[i] == '\t' && !cut(i))
            return;
    if (n > start)
        fn(std::string_view(base + start, n - start));
}

// The non-empty cells of a line.
inline void splitCells(std::string_view line, QLXCells &cells)
{
    cells.clear();
    forEachCell(line, [&](std::string_view cell) {
        cells.push_back(cell);
        return true;
    });
}
// A text cell as QString (cells are UTF-8).
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
bool isValidUtf8(const char *p, size_t n);
// The slow path of parseNumber: QLXFunctions::parseNumber.
std::optional<double> parseNumberSlow(std::string_view cell);

// m / 10 for every m below 4096, divided once at compile time: most cells
// are levels with one decimal, and a division per cell would be the
// costliest step of a record load.
struct Tenths
{
    double v[4096];
    constexpr Tenths() : v()
    {
        for (int m = 0; m < 4096; ++m)
            v[m] = double(m) / 10.0;
    }
};
inline constexpr Tenths kTenths{};

// m / 10^frac for m of up to 15 digits: both are exact doubles, so one
// division gives the correctly rounded value, the same as the full parser's.
inline double scaleDecimal(std::uint64_t m, int frac)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (frac == 0)
        return double(m);
    if (frac == 1 && m < 4096)
        return kTenths.v[m];
    return double(m) / kPow10[frac];
}

// A cell read by the program's number grammar (QLXFunctions::parseNumber),
// with a fast exact path for plain decimals such as "45.3"; false when it is
// no number. (A flag and an out value: an optional returned through memory
// stalls the hottest loop of a load.)
inline bool readNumber(std::string_view cell, double *out)
{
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
        const double v = scaleDecimal(m, frac);
        *out = negative ? -v : v;
        return true;
    }
    const auto v = parseNumberSlow(cell);
    if (v)
        *out = *v;
    return v.has_value();
}

inline std::optional<double> parseNumber(std::string_view cell)
{
    double v;
    return readNumber(cell, &v) ? std::optional<double>(v) : std::nullopt;
}

// readNumber for a cell of a line of QLXRecordLines: a cell of up to eight
// digits and a point is read eight bytes at a time, without a branch per
// character. It reads the eight bytes that end where the cell ends, which
// such lines keep readable.
inline bool readLineCell(std::string_view cell, double *out)
{
    const char *p = cell.data();
    size_t n = cell.size();
    const bool negative = n > 0 && *p == '-';
    const bool sign = negative || (n > 0 && *p == '+');
    p += sign;
    n -= sign;
    if (n == 0 || n > 8)
        return readNumber(cell, out);
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::uint64_t w;
    std::memcpy(&w, p + n - 8, 8); // the cell in the high bytes
    const std::uint64_t keep = ~std::uint64_t(0) << (8 * (8 - n));
    w = (w & keep) | (0x30 * kOnes & ~keep); // '0' in front of the cell
    // The point, if any: at most one.
    const std::uint64_t x = w ^ (0x2E * kOnes);
    const std::uint64_t dots = (x - kOnes) & ~x & (0x80 * kOnes);
    int frac = 0;
    if (dots) {
        if (dots & (dots - 1))
            return readNumber(cell, out);
        const int at = __builtin_ctzll(dots) >> 3; // byte of the point
        frac = 7 - at;
        if (at == 8 - int(n) || frac == 0)
            return readNumber(cell, out); // ".5" or "5.": the full grammar decides
        const std::uint64_t below = at ? w & (~std::uint64_t(0) >> (8 * (8 - at))) : 0;
        const std::uint64_t above = w & (~std::uint64_t(0) << (8 * (at + 1)));
        w = above | (below << 8) | 0x30;
    }
    // Eight digits, each byte '0' to '9'.
    if (((w + 0x46 * kOnes) | (w - 0x30 * kOnes)) & (0x80 * kOnes))
        return readNumber(cell, out);
    std::uint64_t v = w - 0x30 * kOnes;
    v = (v * 10) + (v >> 8);
    v = ((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    const double d = scaleDecimal(v, frac);
    *out = negative ? -d : d;
    return true;
}

// An instant as a record shows it: in local time, or on the record's own
// clock (wall-clock ms minus epoch ms, QLXHistoryData::ownClock) when it has one.
QDateTime recordDateTime(qint64 msecs, std::optional<qint64> clock = std::nullopt);
// "yyyy-MM-dd HH:mm:ss" of that time.
QString formatTime(qint64 msecs, std::optional<qint64> clock = std::nullopt);

// Whether the local time of an instant is one the autumn change repeats,
// and the zone's offset then ("+01:00"), which tells its two passes apart.
// A record on its own clock repeats none.
bool isRepeatedLocalTime(qint64 msecs, std::optional<qint64> clock = std::nullopt);
QString utcOffsetText(qint64 msecs);

} // namespace qlxrecord

// The rows after the one a time parser reads, for a repeated time that opens
// a run of rows: the rows that end the run tell which pass it is.
class QLXRecordAhead
{
public:
    virtual ~QLXRecordAhead() = default;
    // Where the row being read starts in the file.
    virtual qint64 position() const = 0;
    // Calls fn(cell, position, alongside) with the time cell of each row
    // after it, where that row starts and whether it goes with the row before
    // (a marker row, not a "Value" row), in file order, while fn returns true.
    virtual void forEachTimeAfter(const std::function<bool(std::string_view, qint64, bool)> &fn) const = 0;
};

// Turns "yyyy-MM-dd HH:mm:ss" local times into epoch milliseconds. The local
// offset is computed once per hour of wall-clock time and reused, so DST
// days come out right without asking the time zone for every row.
// A time the autumn change repeats is read from the rows around it, in file
// order. It is the pass that lies exactly one step of the record after the
// time before, when only one does (rows further apart than the change).
// Else it is the second pass when the time before lies well past its first
// (the clock went back), or when one step of the record reaches the second
// (hourly rows); a small step back stays in its pass. A time that opens a run
// of repeated times (the record starts or resumes there) is the second pass
// when the ordinary row that ends the run lies the change's shift (an hour)
// and at most a step after the run's first pass; else the first pass. A row
// that goes with the one before it (a distribution after its value row)
// and repeats its time is at its instant, and the step is learned from rows
// of different times only. Rows whose written step, shorter than the change,
// stays the same where the zone's offset changes come from a meter that
// ignores the change: from there on every time is read on the offset the
// record had before (ownClock), so its rows keep the times written.
class QLXRecordTimeParser
{
public:
    std::optional<qint64> parse(std::string_view text) { return take(text, false); }
    std::optional<qint64> parse(const QString &text);
    // The time of a row that goes with the row just read: the same text is
    // the same instant, another is read as parse() reads it.
    std::optional<qint64> parseAlongside(std::string_view text) { return take(text, true); }

    // Where to look at the rows ahead; none: a run is read as the first pass.
    void setAhead(const QLXRecordAhead *ahead) { m_ahead = ahead; }

    // The rows before were read by another parser (an earlier stretch of
    // the file): false when this one, knowing nothing of them, met a time
    // that they could make it read otherwise.
    // A change of the zone's offset inside, or at the start after `before`,
    // could be one that the meter's clock ignores: false too.
    bool agreesAfter(const QLXRecordTimeParser &before) const;
    // Goes on after `other` read the rows up to here.
    void continueFrom(const QLXRecordTimeParser &other)
    {
        if (other.m_first && m_last)
            noteStep(*other.m_first - *m_last);
        noteStep(other.m_step);
        if (other.m_last) {
            m_last = other.m_last;
            m_lastOffset = other.m_lastOffset;
        }
        if (!m_first)
            m_first = other.m_first;
    }

    // The meter's own clock (wall-clock ms minus epoch ms), once the record
    // showed that it ignores the zone's change; none while it follows the zone.
    std::optional<qint64> ownClock() const { return m_clock; }
    // Reads every time on that clock (a record's own texts after its load).
    void setClock(std::optional<qint64> clock)
    {
        m_clock = clock;
        m_hourKey = -1;
        m_minuteMs.reset();
    }

private:
    enum class Pass { first, second, open };
    std::optional<qint64> take(std::string_view text, bool alongside);
    std::optional<qint64> read(std::string_view text, bool alongside);
    // The instants a time text stands for, the same two unless the autumn
    // change repeats it; false when it is no time.
    bool candidates(std::string_view text, qint64 *first, qint64 *second, qint64 *wall);
    // The instant `ms` read for wall-clock `wallMs`, or the one on the
    // meter's own clock once the rows show it ignores the zone's change.
    qint64 onOwnClock(qint64 wallMs, qint64 ms);
    // A repeated time at `first` or `second`, after `last` in a record of `step`.
    static Pass passAfter(qint64 first, qint64 second, std::optional<qint64> last, qint64 step);
    bool secondPass(qint64 first, qint64 second);
    bool runIsSecondPass(qint64 first, qint64 second);
    // The record's own step: the shortest step forward so far.
    void noteStep(qint64 d)
    {
        if (d > 0 && (m_step == 0 || d < m_step))
            m_step = d;
    }

    qint64 m_hourKey = -1;            // wall-clock hours since the epoch of the cached hour
    qint64 m_hourOffset = 0;          // wall-clock ms minus epoch ms within it
    bool m_hourUniform = true;        // one offset for every time of the hour
    char m_minute[17] = {};           // "yyyy-MM-dd HH:mm:" of the last time of a uniform hour
    std::optional<qint64> m_minuteMs; // epoch ms of its second 0
    std::optional<qint64> m_last;     // the time read last
    std::optional<qint64> m_first;    // the time read first
    qint64 m_step = 0;                // 0 until two times a step apart were read
    bool m_metRepeated = false;
    qint64 m_lastOffset = 0;             // wall-clock ms minus epoch ms of the time read last
    std::optional<qint64> m_firstOffset; // and of the time read first
    bool m_offsetChanged = false;        // between two times read
    std::optional<qint64> m_clock;       // the meter's own clock, see ownClock()
    const QLXRecordAhead *m_ahead = nullptr;
    // What the rows ahead told, up to the row at this position.
    qint64 m_aheadUntil = -1;
    bool m_aheadSecond = false;
    qint64 m_aheadStep = 0; // the step they showed, while the record had none
};

// The lines of a record file with every "\r" removed, read in chunks. A file
// that is not UTF-8 fails, like one that cannot be read, and so does one
// with a line longer than kMaxLine: no record has such a line, and reading
// on would hold all of it in memory.
class QLXRecordLines
{
public:
    explicit QLXRecordLines(QString path) : m_path(std::move(path)) {}

    // Calls fn(line, lineNumber) for every line; fn returns false to stop.
    // Returns false, with error(), when the file cannot be read, is not
    // UTF-8 or has a line beyond the bound; true otherwise (also when fn
    // stopped). Can be run again. The kPad bytes before every line are
    // readable, for readLineCell.
    template <class Fn> bool forEach(Fn &&fn) { return forEachIn(0, -1, 1, fn); }
    // The same for the lines that start in [from, to) (`to` -1: to the end),
    // numbered from `firstLine`; `from` is the start of a line.
    template <class Fn> bool forEachIn(qint64 from, qint64 to, qint64 firstLine, Fn &&fn);
    static constexpr size_t kPad = 8;
    // Far beyond any real row (an FFT row of 24,000 bins is under 300 KB).
    static constexpr size_t kMaxLine = size_t(16) << 20;

    // Stop at a line that is not UTF-8 or longer than `maxLine`, as if fn had
    // stopped there, instead of failing: the caller reads it another way.
    void stopAtBadLines(size_t maxLine)
    {
        m_stopAtBad = true;
        m_maxLine = maxLine;
    }
    // While fn runs: the file offset of its line's start and of the next line's.
    qint64 lineStart() const { return m_lineStart; }
    qint64 nextLineStart() const { return m_nextLine; }
    // After forEachIn: the start of the line it stopped at (fn gave false or
    // a bad line), or where it ended.
    qint64 stoppedAt() const { return m_stoppedAt; }
    // The size the file had when it was opened.
    qint64 fileSize() const { return m_size; }
    // Smaller reads, for files read in pieces at once.
    void setChunk(size_t bytes) { m_chunk = bytes; }

    const QLXMessage &error() const { return m_error; }

private:
    bool open(qint64 from);
    // Moves the unread tail to the front and reads more; false at the end.
    bool refill(size_t &begin, size_t &end, qint64 limit);
    bool fail(QLXMessage error)
    {
        m_error = std::move(error);
        return false;
    }

    QString m_path;
    QLXMessage m_error;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_base = 0; // file offset of data()[0]
    qint64 m_lineStart = 0;
    qint64 m_nextLine = 0;
    qint64 m_stoppedAt = 0;
    size_t m_chunk = size_t(1) << 20;
    size_t m_maxLine = kMaxLine;
    bool m_stopAtBad = false;
    bool m_eof = false;
    // kPad bytes, then the bytes read; mapped only where lines are long.
    QLXPageVector<char, (size_t(128) << 10) + kPad + 1> m_buf;
    std::vector<char> m_scratch; // kPad bytes, then a line without its "\r"
    char *data() { return m_buf.data() + kPad; }
    size_t capacity() const { return m_buf.size() - kPad; }
};

template <class Fn> bool QLXRecordLines::forEachIn(qint64 from, qint64 to, qint64 firstLine, Fn &&fn)
{
    if (!open(from))
        return false;
    m_stoppedAt = from;
    size_t begin = 0, end = 0;
    qint64 lineNo = firstLine - 1;
    // 1: go on; 0: stopped here; -1: failed.
    auto handle = [&](const char *p, size_t n) -> int {
        ++lineNo;
        m_lineStart = m_base + qint64(p - data());
        m_nextLine = m_lineStart + qint64(n) + 1;
        if (m_lineStart == 0 && n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3, n -= 3;
        if (!qlxrecord::isValidUtf8(p, n)) {
            if (m_stopAtBad)
                return 0;
            fail({QStringLiteral("第 %1 行不是 UTF-8 文本"), {QString::number(lineNo)}});
            return -1;
        }
        if (n > 0 && p[n - 1] == '\r')
            --n;
        std::string_view line(p, n);
        if (n > 0 && std::memchr(p, '\r', n)) {
            m_scratch.assign(kPad, '\0');
            for (char c : line)
                if (c != '\r')
                    m_scratch.push_back(c);
            line = std::string_view(m_scratch.data() + kPad, m_scratch.size() - kPad);
        }
        return fn(line, lineNo) ? 1 : 0;
    };
    const qint64 limit = to < 0 ? std::numeric_limits<qint64>::max() : to;
    for (;;) {
        const char *base = data();
        while (begin < end) {
            if (m_base + qint64(begin) >= limit) {
                m_stoppedAt = m_base + qint64(begin);
                return true;
            }
            const void *nl = std::memchr(base + begin, '\n', end - begin);
            if (!nl)
                break;
            const size_t at = size_t(static_cast<const char *>(nl) - base);
            const int r = handle(base + begin, at - begin);
            if (r <= 0) {
                m_stoppedAt = m_lineStart;
                return r == 0;
            }
            begin = at + 1;
        }
        if (end - begin > m_maxLine) {
            m_stoppedAt = m_base + qint64(begin);
            if (m_stopAtBad)
                return true;
            return fail({QStringLiteral("第 %1 行超过 %2 MB：不是记录文件"),
                         {QString::number(lineNo + 1), QString::number(m_maxLine >> 20)}});
        }
        if (!refill(begin, end, limit)) {
            if (!m_error.isEmpty())
                return false;
            if (begin < end && m_base + qint64(begin) < limit) {
                const int r = handle(data() + begin, end - begin);
                if (r <= 0) {
                    m_stoppedAt = m_lineStart;
                    return r == 0;
                }
                begin = end;
            }
            m_stoppedAt = m_base + qint64(begin);
            return true;
        }
    }
}

// A row dated more than a pause after the one before it (a meter clock set
// wrong, or reset): kept as it comes, without the empty seconds between.
struct QLXClockJump
{
    qint64 line;   // of the later row
    qint64 fromMs; // the time of the row before
    qint64 toMs;   // its own
    bool operator==(const QLXClockJump &) const = default;
};

// What a check (QLXTimeCurveBuilder::setCheckOnly) tells of the curves it
// does not keep: the instants of their first and last rows, and their points
// (rows and the seconds of pauses).
struct QLXCheckedSpan
{
    qint64 first;
    qint64 second;
    qint64 points;
};

// Builds the level-time curves of a run of header columns on one shared time
// axis, with the NaN points of every pause kept as one run. A pause longer
// than kMaxPausePoints seconds is a clock jump and gets no points; so does
// one that would take the record past kMaxFilledPoints in all, which bounds
// what a file of many long pauses can cost the views that show every second.
// Rows gather in a small block and go into the columns a block at a time,
// which keeps the writes of many columns close together. A builder for a
// piece of the file keeps its rows in one buffer, row by row, and they go
// into the columns at the join: a piece of a few rows of a very wide file
// then costs what its rows take, not an object per column.
class QLXTimeCurveBuilder
{
public:
    // 31 days of seconds, far beyond any real pause.
    static constexpr qint64 kMaxPausePoints = QLXSlmHistCurveData::kMaxPausePoints;
    static constexpr qint64 kMaxFilledPoints = 3 * kMaxPausePoints;
    // A piece of at least this many rows keeps columns of its own, which
    // its join hands over whole; a smaller one's values are copied there.
    static constexpr qint64 kColumnPieceRows = 4096;

    // Columns `first` to the header's second to last. `strict`: a cell that
    // is not a number fails the row; otherwise it reads as 0.
    void begin(const QLXCells &header, size_t first, bool strict);
    // The given header columns, in that order.
    void begin(const QLXCells &header, std::vector<size_t> columns, bool strict);
    // The same columns as `other`, with no rows, for a piece of the file
    // of about `rows` rows.
    void beginLike(const QLXTimeCurveBuilder &other, qint64 rows = 0);
    // On a piece's thread, once it has read all its rows.
    void pieceDone();
    // Room for about `rows` rows.
    void reserve(qint64 rows);
    size_t columnCount() const { return m_index ? m_index->size() : 0; }
    // One row of the header's width at `msecs`; `timeText` is its time cell.
    // The cells are those of a QLXRecordLines line (see readLineCell).
    bool addRow(const QLXCells &cells, qint64 msecs, std::string_view timeText, qint64 lineNo,
                QLXMessage *error);
    // A row already read: one value per column, in column order.
    bool addValues(const double *values, qint64 msecs, std::string_view timeText, qint64 lineNo,
                   QLXMessage *error);

    // The rows of `piece` (a builder of beginLike, its lines numbered from 1)
    // after these, as if they had been added here, its line k being line
    // `lineOffset` + k. False, with nothing changed, when that would not
    // give the same: when its pauses take the record past kMaxFilledPoints.
    bool appendPiece(QLXTimeCurveBuilder &piece, qint64 lineOffset);
    qint64 rowCount() const
    {
        return m_checkOnly  ? m_checkedRows
               : m_rowMajor ? qint64(m_rowTimes.size())
               : m_axis     ? qint64(m_axis->stored.size())
                            : 0;
    }
    // Room for about `rows` more rows of pieces (whose values come as they
    // are); called again before each piece with what is left.
    void reservePieces(qint64 rows);
    // Whether rows of pieces came (reservePieces).
    bool fromPieces() const { return m_fromPieces; }
    // The clock jumps met so far, in file order.
    const std::vector<QLXClockJump> &jumps() const { return m_jumps; }

    // From now on rows are checked, not kept: a row fails as it would, the
    // pauses and jumps are counted, and take() gives no curves, only the
    // first and last time cells. For a parse that only tells whether a file
    // parses; reset() keeps it.
    void setCheckOnly() { m_checkOnly = true; }
    // The instants of the first and last row checked, and the points the
    // curves would hold; none before a row.
    std::optional<QLXCheckedSpan> checkedSpan() const
    {
        if (!m_checkOnly || m_checkedRows == 0)
            return std::nullopt;
        return QLXCheckedSpan{m_firstMs, m_lastMs, m_checkedRows + m_filled};
    }

    void reset();
    // The curves, sharing one axis; none when no row was added. `firstTime`
    // and `lastTime` get the time cells of the first and last row as the file
    // wrote them.
    std::vector<QLXSlmHistCurveData> take(QString *firstTime = nullptr, QString *lastTime = nullptr);

private:
    static constexpr size_t kBlockRows = 256;
    // The room a piece's guess may leave in its columns: a little more than
    // it reserves beyond the guess.
    static constexpr double kPieceSlack = 0.1;
    bool appendColumnPiece(QLXTimeCurveBuilder &piece, qint64 lineOffset);
    // What joining either kind of piece begins and ends with: the pause
    // before it, its first time or its jump, and its count, times and jumps.
    QLXTimeAxis::Storage &startJoin(QLXTimeCurveBuilder &piece, qint64 firstTime, qint64 firstLine,
                                    bool joined, qint64 fill);
    bool endJoin(QLXTimeCurveBuilder &piece, qint64 fill, qint64 lineOffset);
    // At most this many values wait in the block: a wide row fills it alone.
    static constexpr size_t kBlockValues = size_t(1) << 14;
    // A column that the pieces still to come make at least this big
    // reserves all of it at once: room that big costs no memory until it is
    // written. A smaller one grows by exactly what each piece brings.
    static constexpr qsizetype kAheadBytes = qsizetype(64) << 10;
    void flush();
    void appendRow(const double *values, size_t columns);
    // The NaN points between the last row and one at `msecs` (0 for a clock
    // jump, which it notes), given `filled` points so far.
    qint64 pauseBefore(qint64 msecs, qint64 lineNo, qint64 filled, bool note);

    std::vector<QString> m_names;
    // The header column of each curve; a piece shares its record's.
    std::shared_ptr<const std::vector<size_t>> m_index;
    const std::vector<size_t> &index() const { return *m_index; }
    std::vector<QLXCurveValues> m_columns;
    std::vector<double> m_block; // up to m_blockCap rows not yet in the columns
    size_t m_blockRows = 0;
    size_t m_blockCap = 0;
    // A piece's rows (beginLike), two bytes a value while every value fits.
    bool m_rowMajor = false;
    bool m_rowsWide = false;
    QLXPageVector<qint16> m_rowCodes;
    QLXPageVector<double> m_rowDoubles;
    QLXPageVector<qint64> m_rowTimes; // a piece's, in place of its axis's
    qint64 m_piecesAhead = 0;         // rows the pieces still bring (reservePieces)
    bool m_fromPieces = false;
    std::vector<double> m_cellValues;
    std::shared_ptr<QLXTimeAxis::Storage> m_axis;
    std::string m_firstTime;
    std::string m_lastTime;
    qint64 m_firstLine = 0; // of the first row
    qint64 m_reserve = 0;
    bool m_strict = false;
    qint64 m_filled = 0;
    std::vector<QLXClockJump> m_jumps;
    bool m_checkOnly = false;
    qint64 m_checkedRows = 0;
    qint64 m_firstMs = 0; // of the first row checked
    qint64 m_lastMs = 0;  // of the last row checked
};

namespace qlxrecord {
// The position of the header's "LAF" cell; false with `error` when it has none.
bool findLafColumn(const QLXCells &header, size_t *column, QLXMessage *error);
// The time of a "Value" row; nothing (with `error`) when the cell is no time.
std::optional<qint64> parseRowTime(QLXRecordTimeParser &times, std::string_view cell, qint64 lineNo,
                                   QLXMessage *error);
} // namespace qlxrecord
