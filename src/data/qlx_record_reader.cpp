#include "data/qlx_record_reader.h"

#include "data/qlx_read_stop.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "utils/qlx_functions.h"

#include <QDateTime>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>

namespace qlxrecord {

std::optional<double> parseNumberSlow(std::string_view cell)
{
    return QLXFunctions::parseNumber(cell);
}

bool isValidUtf8(const char *s, size_t n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *e = p + n;
    while (p < e) {
        // Whole words of ASCII at a time: record files are almost all ASCII.
#ifdef __SSE2__
        while (e - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
            p += 16;
#endif
        while (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= e)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (e - p < len)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        p += len;
    }
    return true;
}

QDateTime recordDateTime(qint64 msecs, std::optional<qint64> clock)
{
    return clock ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, int(*clock / 1000))
                 : QDateTime::fromMSecsSinceEpoch(msecs);
}

QString formatTime(qint64 msecs, std::optional<qint64> clock)
{
    return recordDateTime(msecs, clock).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace qlxrecord

namespace {
// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

inline int digit(char c)
{
    return unsigned(c - '0') <= 9 ? c - '0' : -1;
}

// The zone's offset at an instant: a lookup that keeps no state between calls.
qint64 offsetAt(qint64 epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc() * 1000LL;
}

// Wall-clock ms minus epoch ms for a local wall time: `first` the offset
// from before the nearest DST change, `second` the one after it, the two the
// same unless the autumn change repeats the time. A time the spring change
// skips stays at the offset it had. Converting the other way round (mktime,
// a local QDateTime) guesses from the last conversion, so the answer would
// depend on the rows read before and, the guess being process-wide, on the
// other loads running.
struct WallOffsets
{
    qint64 first;
    qint64 second;
    bool operator==(const WallOffsets &) const = default;
};

WallOffsets wallOffsets(qint64 wallMs)
{
    constexpr qint64 day = 86400000LL; // wider than any offset or change
    const qint64 before = offsetAt(wallMs - day);
    const qint64 after = offsetAt(wallMs + day);
    const bool beforeFits = offsetAt(wallMs - before) == before;
    const bool afterFits = before != after && offsetAt(wallMs - after) == after;
    if (beforeFits)
        return {before, afterFits ? after : before};
    return afterFits ? WallOffsets{after, after} : WallOffsets{before, before};
}
} // namespace

namespace qlxrecord {

bool isRepeatedLocalTime(qint64 msecs, std::optional<qint64> clock)
{
    if (clock)
        return false;
    const WallOffsets o = wallOffsets(msecs + offsetAt(msecs));
    return o.first != o.second;
}

QString utcOffsetText(qint64 msecs)
{
    const qint64 minutes = offsetAt(msecs) / 60000;
    const qint64 a = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qlxrecord

std::optional<qint64> QLXRecordTimeParser::take(std::string_view t, bool alongside)
{
    const std::optional<qint64> ms = read(t, alongside);
    if (ms) {
        if (m_last)
            noteStep(*ms - *m_last);
        if (!m_first)
            m_first = ms;
        m_last = ms;
    }
    return ms;
}

std::optional<qint64> QLXRecordTimeParser::read(std::string_view t, bool alongside)
{
    // Exactly "yyyy-MM-dd HH:mm:ss".
    if (t.size() != 19)
        return std::nullopt;
    // Rows a second apart: most times only differ from the last one in their seconds.
    if (m_minuteMs && std::memcmp(t.data(), m_minute, 17) == 0) {
        const int s1 = digit(t[17]), s0 = digit(t[18]);
        if (s1 >= 0 && s0 >= 0 && s1 * 10 + s0 <= 59)
            return *m_minuteMs + (s1 * 10 + s0) * 1000LL;
    }
    qint64 first, second, wall;
    if (!candidates(t, &first, &second, &wall))
        return std::nullopt;
    if (first == second)
        return onOwnClock(wall, first);
    m_metRepeated = true;
    // The time just read, by the row this one goes with: its instant (an
    // instant has one wall-clock time, so that was this very text). The
    // rule below would take one step of an hourly record to the other pass.
    if (alongside && m_last && (*m_last == first || *m_last == second))
        return *m_last;
    return onOwnClock(wall, secondPass(first, second) ? second : first);
}

qint64 QLXRecordTimeParser::onOwnClock(qint64 wallMs, qint64 ms)
{
    const qint64 offset = wallMs - ms;
    if (m_last && offset != m_lastOffset) {
        // The written step kept across a change of the zone's offset: the
        // meter's clock ignores the change (a meter kept on standard time).
        // The record is read on that clock from here on.
        const qint64 shift = offset > m_lastOffset ? offset - m_lastOffset : m_lastOffset - offset;
        m_offsetChanged = true;
        if (!m_clock && m_step > 0 && m_step < shift && wallMs - (*m_last + m_lastOffset) == m_step) {
            setClock(m_lastOffset);
            return wallMs - m_lastOffset;
        }
    }
    m_lastOffset = offset;
    if (!m_firstOffset)
        m_firstOffset = offset;
    return ms;
}

bool QLXRecordTimeParser::agreesAfter(const QLXRecordTimeParser &before) const
{
    if (m_metRepeated || m_offsetChanged)
        return false;
    return !before.m_last || !m_firstOffset || *m_firstOffset == before.m_lastOffset;
}

bool QLXRecordTimeParser::candidates(std::string_view t, qint64 *first, qint64 *second, qint64 *wall)
{
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    static constexpr int pos[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    int v[14];
    for (int i = 0; i < 14; ++i) {
        v[i] = digit(t[size_t(pos[i])]);
        if (v[i] < 0)
            return false;
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int mo = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    const int h = v[8] * 10 + v[9];
    const int mi = v[10] * 10 + v[11];
    const int s = v[12] * 10 + v[13];
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;

    const qint64 hourKey = daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h;
    const qint64 wallMs = hourKey * 3600000LL + (mi * 60 + s) * 1000LL;
    if (wall)
        *wall = wallMs;
    if (hourKey != m_hourKey && m_clock) {
        m_hourKey = hourKey;
        m_hourOffset = *m_clock;
        m_hourUniform = true;
    } else if (hourKey != m_hourKey) {
        // The offsets at both ends of the hour; one and the same means none changes inside.
        const qint64 hourMs = hourKey * 3600000LL;
        const WallOffsets start = wallOffsets(hourMs);
        m_hourKey = hourKey;
        m_hourOffset = start.first;
        m_hourUniform = start.first == start.second && wallOffsets(hourMs + 3599000LL) == start;
    }
    if (m_hourUniform) {
        std::memcpy(m_minute, t.data(), 17);
        m_minuteMs = wallMs - s * 1000LL - m_hourOffset;
        *first = *second = wallMs - m_hourOffset;
        return true;
    }
    // The hour of a DST change: ask the zone for this very time.
    m_minuteMs.reset();
    const WallOffsets o = wallOffsets(wallMs);
    *first = wallMs - o.first;
    *second = wallMs - o.second;
    return true;
}

QLXRecordTimeParser::Pass QLXRecordTimeParser::passAfter(qint64 first, qint64 second,
                                                         std::optional<qint64> last, qint64 step)
{
    constexpr qint64 kMinute = 60000;
    if (!last)
        return Pass::open;
    // Rows further apart than the change: the pass that keeps the record's
    // step is the row's, when only one of them does.
    if (first - *last == step)
        return Pass::first;
    if (second - *last == step)
        return Pass::second;
    if (first <= *last) {
        // Well past the first pass, the clock went back; a step back of a few
        // seconds, or a row written twice, stays in its pass, unless one step
        // of the record reaches the next pass (hourly rows).
        return *last - first > std::max(kMinute, step) || second - *last <= step ? Pass::second : Pass::first;
    }
    return first - *last <= step ? Pass::first : Pass::open;
}

bool QLXRecordTimeParser::secondPass(qint64 first, qint64 second)
{
    // Rows are a second apart unless the record showed another step.
    const qint64 step = m_step > 0 ? m_step : m_aheadStep > 0 ? m_aheadStep : 1000;
    switch (passAfter(first, second, m_last, step)) {
    case Pass::first:
        return false;
    case Pass::second:
        return true;
    case Pass::open:
        break;
    }
    return runIsSecondPass(first, second);
}

bool QLXRecordTimeParser::runIsSecondPass(qint64 first, qint64 second)
{
    if (!m_ahead)
        return false;
    if (m_ahead->position() < m_aheadUntil)
        return m_aheadSecond; // the rows ahead were read for a run before this one
    // The repeated times ahead, up to the first ordinary one and the one after
    // it (for the step of a record that showed none yet). Far more rows than
    // an hour holds end the look: the run is then read as the first pass.
    constexpr size_t kMaxRows = 20000;
    struct Repeated
    {
        qint64 first, second, at;
    };
    std::vector<Repeated> run;
    std::optional<qint64> ordinary, after;
    qint64 ordinaryAt = -1;
    qint64 before = first; // of the row before, in the first pass
    QLXRecordTimeParser probe;
    m_ahead->forEachTimeAfter([&](std::string_view cell, qint64 at, bool alongside) {
        qint64 f, s;
        if (!probe.candidates(cell, &f, &s, nullptr))
            return true;
        // A row that goes with the one before, at its time, is no row of its own.
        const bool same = f == before;
        before = f;
        if (alongside && same)
            return true;
        if (ordinary) {
            // The step is that to a row of another time.
            if (f == *ordinary)
                return true;
            after = f;
            return false;
        }
        if (f == s) {
            ordinary = f;
            ordinaryAt = at;
            return true;
        }
        run.push_back({f, s, at});
        return run.size() < kMaxRows;
    });
    // The run read as the first pass, as far as that holds.
    QLXRecordTimeParser sim;
    sim.m_last = first;
    sim.m_step = m_step;
    if (sim.m_step == 0 && ordinary && after)
        sim.noteStep(*after - *ordinary);
    if (sim.m_step == 0 && m_last)
        sim.noteStep(first - *m_last);
    const auto step = [&sim] { return sim.m_step > 0 ? sim.m_step : 1000; };
    qint64 shift = second - first;
    qint64 until = ordinaryAt;
    bool answer = false;
    bool ended = false;
    for (const Repeated &r : run) {
        if (passAfter(r.first, r.second, sim.m_last, step()) == Pass::second) {
            // The clock goes back later on: the run is the first pass.
            until = r.at;
            ended = true;
            break;
        }
        sim.noteStep(r.first - *sim.m_last);
        sim.m_last = r.first;
        shift = r.second - r.first;
    }
    if (!ended && ordinary) {
        // Read as the second pass, the run ends a step before the ordinary row.
        const qint64 gap = *ordinary - *sim.m_last - shift;
        answer = gap > 0 && gap <= step();
    }
    if (!ended && !ordinary)
        until = run.empty() ? -1 : run.back().at;
    m_aheadUntil = until;
    m_aheadSecond = answer;
    if (m_step == 0)
        m_aheadStep = sim.m_step;
    return answer;
}

std::optional<qint64> QLXRecordTimeParser::parse(const QString &text)
{
    const QByteArray b = text.toUtf8();
    return parse(std::string_view(b.constData(), size_t(b.size())));
}

namespace {
thread_local const QLXReadStop *t_readStop = nullptr;
constexpr qint64 kStopLookBytes = qint64(128) << 10;
} // namespace

QLXReadStop::QLXReadStop(Flag flag) : m_flag(std::move(flag)), m_outer(t_readStop)
{
    t_readStop = this;
}

QLXReadStop::~QLXReadStop()
{
    t_readStop = m_outer;
}

bool QLXReadStop::asked()
{
    const QLXReadStop *stop = t_readStop;
    return stop && stop->m_flag && stop->m_flag->load(std::memory_order_relaxed);
}

QLXReadStop::Flag QLXReadStop::current()
{
    return t_readStop ? t_readStop->m_flag : nullptr;
}

bool QLXRecordLines::open(qint64 from)
{
    m_error.clear();
    m_eof = false;
    if (!m_file.isOpen()) {
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return fail({QStringLiteral("无法打开 %1：%2"), {m_path, m_file.errorString()}});
        m_size = m_file.size();
    }
    if (!m_file.seek(from))
        return fail({QStringLiteral("无法读取 %1"), {m_path}});
    m_base = from;
    if (m_buf.empty()) {
        // Small files get a buffer of their size; big ones are read a chunk at a time.
        m_buf.resize(kPad + size_t(qBound<qint64>(4096, m_size - from + 1, qint64(m_chunk))));
    }
    return true;
}

bool QLXRecordLines::refill(size_t &begin, size_t &end, qint64 limit)
{
    if (m_eof)
        return false;
    if (QLXReadStop::asked()) // the program quits: what was read is dropped
        return fail({QStringLiteral("%1 的读取已停止"), {m_path}});
    const size_t rest = end - begin;
    if (rest > 0 && begin > 0)
        std::memmove(data(), data() + begin, rest);
    m_base += qint64(begin);
    begin = 0;
    end = rest;
    if (end == capacity()) // one line longer than the buffer, up to the bound
        m_buf.resize(kPad + std::min(capacity() * 2, m_maxLine + 1));
    // A read at a time takes a few thousand rows at most, so that a stop is
    // seen soon after it is asked.
    qint64 want = std::min(qint64(capacity() - end), kStopLookBytes);
    if (limit != std::numeric_limits<qint64>::max())
        want = std::min(want, std::max<qint64>(limit - (m_base + qint64(end)), 0));
    const qint64 n = want > 0 ? m_file.read(data() + end, want) : 0;
    if (n < 0) {
        fail({QStringLiteral("无法读取 %1：%2"), {m_path, m_file.errorString()}});
        return false;
    }
    if (n == 0) {
        m_eof = true;
        return false;
    }
    end += size_t(n);
    return true;
}

void QLXTimeCurveBuilder::begin(const QLXCells &header, size_t first, bool strict)
{
    std::vector<size_t> columns;
    for (size_t j = first; j + 1 < header.size(); ++j)
        columns.push_back(j);
    begin(header, std::move(columns), strict);
}

void QLXTimeCurveBuilder::begin(const QLXCells &header, std::vector<size_t> columns, bool strict)
{
    const qint64 rows = m_reserve;
    reset();
    m_strict = strict;
    m_index = std::make_shared<const std::vector<size_t>>(std::move(columns));
    for (size_t j : index())
        m_names.push_back(qlxrecord::toQString(header[j]));
    m_columns.resize(m_names.size());
    reserve(rows);
}

void QLXTimeCurveBuilder::reserve(qint64 rows)
{
    m_reserve = rows;
    if (rows <= 0 || m_checkOnly)
        return;
    if (!m_axis)
        m_axis = std::make_shared<QLXTimeAxis::Storage>();
    if (m_rowMajor) {
        m_rowTimes.reserve(size_t(rows));
        m_rowCodes.reserve(size_t(rows) * columnCount());
    } else {
        m_axis->stored.reserve(size_t(rows));
    }
    for (auto &col : m_columns)
        col.reserve(rows);
}

bool QLXTimeCurveBuilder::addRow(const QLXCells &cells, qint64 msecs, std::string_view timeText,
                                 qint64 lineNo, QLXMessage *error)
{
    // The cells are read before anything is appended, so a bad cell leaves
    // the curves as they were.
    const size_t columns = columnCount();
    m_cellValues.resize(columns);
    for (size_t c = 0; c < columns; ++c) {
        const std::string_view cell = cells[index()[c]];
        if (!qlxrecord::readLineCell(cell, &m_cellValues[c])) {
            if (m_strict) {
                *error = {QStringLiteral("第 %1 行：%2 不是数字：\"%3\""),
                          {QString::number(lineNo), m_names[c], qlxrecord::toQString(cell)}};
                return false;
            }
            m_cellValues[c] = 0.0;
        }
    }
    return addValues(m_cellValues.data(), msecs, timeText, lineNo, error);
}

qint64 QLXTimeCurveBuilder::pauseBefore(qint64 msecs, qint64 lineNo, qint64 filled, bool note)
{
    const qint64 last = m_checkOnly ? m_lastMs : m_rowMajor ? m_rowTimes.back() : m_axis->stored.back();
    const qint64 fill = QLXSlmHistCurveData::pausePoints(last, msecs);
    if (fill == 0)
        return 0;
    if (fill > kMaxPausePoints || fill > kMaxFilledPoints - filled) {
        if (note)
            m_jumps.push_back({lineNo, last, msecs});
        return 0;
    }
    return fill;
}

bool QLXTimeCurveBuilder::addValues(const double *values, qint64 msecs, std::string_view timeText,
                                    qint64 lineNo, QLXMessage *)
{
    if (m_checkOnly) {
        if (m_checkedRows > 0)
            m_filled += pauseBefore(msecs, lineNo, m_filled, true);
        else {
            m_firstTime.assign(timeText);
            m_firstMs = msecs;
        }
        m_lastTime.assign(timeText);
        m_lastMs = msecs;
        ++m_checkedRows;
        return true;
    }
    if (!m_axis)
        m_axis = std::make_shared<QLXTimeAxis::Storage>();
    QLXTimeAxis::Storage &axis = *m_axis;
    if (const size_t rows = m_rowMajor ? m_rowTimes.size() : axis.stored.size(); rows > 0) {
        if (const qint64 fill = pauseBefore(msecs, lineNo, m_filled, true)) {
            flush();
            m_filled += fill;
            axis.gaps.append(qsizetype(rows), fill);
            for (auto &col : m_columns)
                col.appendGap(fill);
        }
    } else {
        m_firstTime.assign(timeText);
        m_firstLine = lineNo;
    }
    m_lastTime.assign(timeText);
    if (m_rowMajor)
        m_rowTimes.push_back(msecs);
    else
        axis.stored.push_back(msecs);
    const size_t columns = columnCount();
    if (columns == 0)
        return true;
    if (m_rowMajor) {
        appendRow(values, columns);
        return true;
    }
    if (m_blockCap == 0)
        m_blockCap = std::clamp<size_t>(kBlockValues / columns, 1, kBlockRows);
    if (m_blockCap == 1) { // a row as wide as the block: straight into the columns
        for (size_t c = 0; c < columns; ++c)
            m_columns[c].append(values[c]);
        return true;
    }
    if (m_block.empty())
        m_block.resize(m_blockCap * columns);
    std::copy(values, values + columns, m_block.data() + m_blockRows * columns);
    if (++m_blockRows == m_blockCap)
        flush();
    return true;
}

void QLXTimeCurveBuilder::appendRow(const double *values, size_t columns)
{
    if (!m_rowsWide) {
        const size_t at = m_rowCodes.size();
        m_rowCodes.resize(at + columns);
        size_t k = 0;
        while (k < columns && qlxlevel::encode(values[k], &m_rowCodes[at + k]))
            ++k;
        if (k == columns)
            return;
        // A value two bytes cannot hold: the piece's rows become doubles.
        m_rowCodes.resize(at);
        m_rowDoubles.reserve(std::max(m_rowCodes.capacity(), at + columns));
        for (qint16 code : m_rowCodes)
            m_rowDoubles.push_back(qlxlevel::decode(code));
        m_rowCodes = QLXPageVector<qint16>();
        m_rowsWide = true;
    }
    m_rowDoubles.insert(m_rowDoubles.end(), values, values + columns);
}

void QLXTimeCurveBuilder::beginLike(const QLXTimeCurveBuilder &other, qint64 rows)
{
    reset();
    // No names: a piece reads no row that could fail, and its rows go
    // into the columns that have them.
    m_index = other.m_index;
    m_strict = other.m_strict;
    // Many rows: columns of its own, which the join hands over whole, so
    // that no value is copied on the joining thread. Few (a very wide
    // file): no columns, the rows go into them at the join.
    m_rowMajor = rows < kColumnPieceRows;
    if (!m_rowMajor)
        m_columns.resize(index().size());
}

void QLXTimeCurveBuilder::pieceDone()
{
    if (m_rowMajor)
        return;
    // On the piece's thread, not in the join: the room its guess left, where
    // that is much (giving it back copies the values).
    flush();
    if (m_axis && double(m_axis->stored.capacity() - m_axis->stored.size()) >
                      kPieceSlack * double(m_axis->stored.size()))
        m_axis->stored.shrink_to_fit();
    for (auto &col : m_columns)
        col.shrinkToFit(kPieceSlack, kPieceSlack);
}

void QLXTimeCurveBuilder::reservePieces(qint64 rows)
{
    if (!m_axis)
        m_axis = std::make_shared<QLXTimeAxis::Storage>();
    m_piecesAhead = std::max<qint64>(rows, 0);
    m_fromPieces = true;
    // The rows to come are a guess: a little more, so that a guess a little
    // short does not move the axis at every piece. take() gives back the rest.
    auto &stored = m_axis->stored;
    const size_t more = size_t(m_piecesAhead);
    if (stored.capacity() - stored.size() < more)
        stored.reserve(std::max(stored.size() + more + more / 8, stored.capacity() + stored.capacity() / 4));
}

QLXTimeAxis::Storage &QLXTimeCurveBuilder::startJoin(QLXTimeCurveBuilder &piece, qint64 firstTime,
                                                     qint64 firstLine, bool joined, qint64 fill)
{
    piece.flush();
    flush();
    if (!m_axis)
        m_axis = std::make_shared<QLXTimeAxis::Storage>();
    QLXTimeAxis::Storage &axis = *m_axis;
    if (joined) {
        pauseBefore(firstTime, firstLine, m_filled, true); // notes a jump
    } else {
        m_firstTime = piece.m_firstTime;
        m_firstLine = firstLine;
    }
    if (fill > 0) {
        axis.gaps.append(qsizetype(axis.stored.size()), fill);
        for (auto &col : m_columns)
            col.appendGap(fill);
    }
    return axis;
}

bool QLXTimeCurveBuilder::endJoin(QLXTimeCurveBuilder &piece, qint64 fill, qint64 lineOffset)
{
    m_filled += fill + piece.m_filled;
    m_lastTime = piece.m_lastTime;
    for (QLXClockJump j : piece.m_jumps) {
        j.line += lineOffset;
        m_jumps.push_back(j);
    }
    piece.reset();
    return true;
}

bool QLXTimeCurveBuilder::appendPiece(QLXTimeCurveBuilder &piece, qint64 lineOffset)
{
    if (!piece.m_rowMajor)
        return appendColumnPiece(piece, lineOffset);
    if (!piece.m_axis || piece.m_rowTimes.empty())
        return true;
    const QLXTimeAxis::Storage &more = *piece.m_axis;
    const QLXPageVector<qint64> &times = piece.m_rowTimes;
    const qint64 firstLine = piece.m_firstLine + lineOffset;
    const bool joined = m_axis && !m_axis->stored.empty();
    // The pause before the piece's first row is taken here, where the
    // points before it are known. Within the piece, its pauses were taken on
    // its own count; that is the count here too as long as the whole stays
    // within the bound.
    const qint64 fill = joined ? pauseBefore(times.front(), firstLine, m_filled, false) : 0;
    if (m_filled + fill + piece.m_filled > kMaxFilledPoints)
        return false;
    QLXTimeAxis::Storage &axis = startJoin(piece, times.front(), firstLine, joined, fill);
    const qsizetype base = qsizetype(axis.stored.size());
    const size_t rows = times.size();
    axis.stored.insert(axis.stored.end(), times.begin(), times.end());
    axis.gaps.appendRuns(more.gaps, base);
    const size_t columns = m_columns.size();
    m_piecesAhead = std::max<qint64>(m_piecesAhead, qint64(rows));
    for (size_t c = 0; c < columns; ++c) {
        QLXCurveValues &col = m_columns[c];
        // The room grows by more than the piece brings, so that columns move
        // a few times in all; take() gives back what is left.
        if (col.room() < qsizetype(rows)) {
            const qsizetype stored = col.storedSize();
            const qsizetype ahead = stored + qsizetype(m_piecesAhead);
            col.reserve(2 * ahead >= kAheadBytes
                            ? ahead + qsizetype(m_piecesAhead) / 8
                            : std::max(stored + qsizetype(rows), std::min(stored + stored / 2, ahead)));
        }
        if (piece.m_rowsWide)
            col.appendStrided(piece.m_rowDoubles.data() + c, columns, rows);
        else
            col.appendCodesStrided(piece.m_rowCodes.data() + c, columns, rows);
        col.appendGapRuns(more.gaps, base);
    }
    m_piecesAhead -= qint64(rows);
    return endJoin(piece, fill, lineOffset);
}

bool QLXTimeCurveBuilder::appendColumnPiece(QLXTimeCurveBuilder &piece, qint64 lineOffset)
{
    if (!piece.m_axis || piece.m_axis->stored.empty())
        return true;
    QLXTimeAxis::Storage &more = *piece.m_axis;
    const qint64 firstLine = piece.m_firstLine + lineOffset;
    const bool joined = m_axis && !m_axis->stored.empty();
    // As for a piece of rows (below).
    const qint64 fill = joined ? pauseBefore(more.stored.front(), firstLine, m_filled, false) : 0;
    if (m_filled + fill + piece.m_filled > kMaxFilledPoints)
        return false;
    QLXTimeAxis::Storage &axis = startJoin(piece, more.stored.front(), firstLine, joined, fill);
    const qsizetype base = qsizetype(axis.stored.size());
    axis.stored.insert(axis.stored.end(), more.stored.begin(), more.stored.end());
    axis.gaps.appendRuns(more.gaps, base);
    // Each column takes the piece's values as they are; its pauses come with them.
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].appendValues(std::move(piece.m_columns[c]));
    m_piecesAhead = std::max<qint64>(0, m_piecesAhead - qint64(more.stored.size()));
    return endJoin(piece, fill, lineOffset);
}

void QLXTimeCurveBuilder::flush()
{
    // Nothing buffered: the block may not even exist yet.
    if (m_blockRows == 0)
        return;
    const size_t columns = columnCount();
    for (size_t c = 0; c < columns; ++c)
        m_columns[c].appendStrided(m_block.data() + c, columns, m_blockRows);
    m_blockRows = 0;
}

void QLXTimeCurveBuilder::reset()
{
    m_names.clear();
    m_index.reset();
    m_columns.clear();
    m_block = std::vector<double>();
    m_blockRows = 0;
    m_blockCap = 0;
    m_rowMajor = false;
    m_rowsWide = false;
    m_rowCodes = QLXPageVector<qint16>();
    m_rowDoubles = QLXPageVector<double>();
    m_rowTimes = QLXPageVector<qint64>();
    m_piecesAhead = 0;
    m_fromPieces = false;
    m_axis.reset();
    m_firstTime.clear();
    m_lastTime.clear();
    m_reserve = 0;
    m_filled = 0;
    m_firstLine = 0;
    m_jumps.clear();
    m_checkedRows = 0;
    m_firstMs = 0;
    m_lastMs = 0;
}

std::vector<QLXSlmHistCurveData> QLXTimeCurveBuilder::take(QString *firstTime, QString *lastTime)
{
    flush();
    std::vector<QLXSlmHistCurveData> curves;
    if (m_checkOnly && m_checkedRows > 0) {
        // The curves as they would be, without a point.
        for (const QString &name : m_names)
            curves.emplace_back(name);
        if (firstTime)
            *firstTime = QString::fromLatin1(m_firstTime.data(), qsizetype(m_firstTime.size()));
        if (lastTime)
            *lastTime = QString::fromLatin1(m_lastTime.data(), qsizetype(m_lastTime.size()));
    } else if (m_axis && !m_axis->stored.empty()) {
        if (m_fromPieces) { // the room the pieces' rows were guessed to need
            m_axis->stored.shrink_to_fit();
            for (auto &col : m_columns)
                col.shrinkToFit(0.0, kPieceSlack);
        } else {
            // Read in one go, the rows were guessed from the file's size,
            // which lines of other kinds make many times too high: the room
            // they left is given back where it is more than a little.
            auto &stored = m_axis->stored;
            if (double(stored.capacity() - stored.size()) > kPieceSlack * double(stored.size()))
                stored.shrink_to_fit();
            for (auto &col : m_columns)
                col.shrinkToFit(kPieceSlack, kPieceSlack);
        }
        curves.reserve(m_names.size());
        for (size_t c = 0; c < m_names.size(); ++c) {
            curves.emplace_back(m_names[c]);
            curves.back().values = std::move(m_columns[c]);
            curves.back().times = QLXTimeAxis(m_axis);
        }
        if (firstTime)
            *firstTime = QString::fromLatin1(m_firstTime.data(), qsizetype(m_firstTime.size()));
        if (lastTime)
            *lastTime = QString::fromLatin1(m_lastTime.data(), qsizetype(m_lastTime.size()));
    }
    reset();
    return curves;
}

// The record-file statics of QLXBaseData live here, beside the reader.
#include "data/qlx_base_data.h"

QStringList QLXBaseData::parseLine(const QString &line)
{
    QString text = line;
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

std::optional<QLXAppType> QLXBaseData::loadAppType(const QString &path, QLXMessage *why)
{
    // Only up to the line that names the app (the first line of a meter's
    // file): the parse that follows reads, and checks, the rest.
    QLXRecordLines lines(path);
    QLXCells cells;
    std::optional<QLXAppType> found;
    const bool read = lines.forEach([&](std::string_view line, qint64) {
        qlxrecord::splitCells(line, cells);
        if (cells.size() != 2 || cells[0] != "AppName")
            return true;
        static constexpr std::pair<std::string_view, QLXAppType> names[] = {
            {"SLM", QLXAppType::slm},
            {"1/1 OCT", QLXAppType::oct1},
            {"1/3 OCT", QLXAppType::oct3},
            {"STATISTICS", QLXAppType::statistic},
            {"FFT", QLXAppType::fft}};
        for (const auto &[text, app] : names)
            if (cells[1] == text)
                found = app;
        return !found;
    });
    if (why && !found)
        *why = !read && !lines.error().isEmpty() ? lines.error()
                                                 : QLXMessage(QStringLiteral("没有 AppName 行指明测量 APP"));
    return read ? found : std::nullopt;
}

namespace qlxrecord {

bool findLafColumn(const QLXCells &header, size_t *column, QLXMessage *error)
{
    size_t laf = 0;
    while (laf < header.size() && header[laf] != "LAF")
        ++laf;
    if (laf == header.size()) {
        *error = QLXMessage(QStringLiteral("表头没有 LAF 列"));
        return false;
    }
    *column = laf;
    return true;
}

std::optional<qint64> parseRowTime(QLXRecordTimeParser &times, std::string_view cell, qint64 lineNo,
                                   QLXMessage *error)
{
    const auto ms = times.parse(cell);
    if (!ms)
        *error = {QStringLiteral("第 %1 行：不是时间：\"%2\""), {QString::number(lineNo), toQString(cell)}};
    return ms;
}

} // namespace qlxrecord
