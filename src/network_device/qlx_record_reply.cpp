#include "network_device/qlx_record_reply.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace {
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that end a plain run inside a string: the quote, the escape and the
// control characters JSON does not allow there.
constexpr bool endsRun(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20;
}

constexpr unsigned char kPlain = 0, kBackslash = 1, kEnds = 2;

struct RunTable
{
    bool ends[256] = {};
    unsigned char kind[256] = {}; // kPlain, kBackslash or kEnds (the quote, a control byte)
    char shortEscape[256] = {};   // what "\x" stands for, 0 for no one-letter escape
    constexpr RunTable()
    {
        for (int c = 0; c < 256; ++c) {
            ends[c] = endsRun(static_cast<unsigned char>(c));
            kind[c] = c == '\\' ? kBackslash : ends[c] ? kEnds : kPlain;
        }
        shortEscape[int('"')] = '"';
        shortEscape[int('\\')] = '\\';
        shortEscape[int('/')] = '/';
        shortEscape[int('b')] = '\b';
        shortEscape[int('f')] = '\f';
        shortEscape[int('n')] = '\n';
        shortEscape[int('r')] = '\r';
        shortEscape[int('t')] = '\t';
    }
};
constexpr RunTable kRun;

// Decodes [p, stop) while it holds plain bytes and one-letter escapes, into
// `o`; returns where it stopped: at `stop`, at the string's end, a "\u", a
// bad byte, or at a backslash whose letter lies past `stop`. Without a
// branch per byte: a meter's cell is a few bytes long, and a branch on each
// escape would miss on most.
const char *decodeScalar(const char *p, const char *stop, char *&out)
{
    char *o = out;
    unsigned esc = 0; // the byte before was an escape's backslash
    for (; p < stop; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const unsigned kind = kRun.kind[c];
        const char decoded = kRun.shortEscape[c];
        if (esc ? decoded == 0 : kind == kEnds)
            break;
        *o = esc ? decoded : char(c);
        o += esc | unsigned(kind != kBackslash);
        esc = unsigned(!esc) & unsigned(kind == kBackslash);
    }
    out = o;
    return esc ? p - 1 : p;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QLX_RECORD_SIMD 1
// For each 8-bit mask of bytes to drop, the indices of the bytes kept and
// how many they are.
struct DropTable
{
    unsigned char keep[256][8] = {};
    unsigned char kept[256] = {};
    constexpr DropTable()
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if (!(m & (1 << i)))
                    keep[m][n++] = static_cast<unsigned char>(i);
            kept[m] = static_cast<unsigned char>(n);
            for (; n < 8; ++n)
                keep[m][n] = 0x80;
        }
    }
};
constexpr DropTable kDrop;

// Sixteen bytes at a time: a block of plain bytes, "\t", "\r", "\n", "\""
// and "\/" escapes is decoded with a few vector steps; the first block that
// holds anything else is left to the scalar steps. Writes up to 16 bytes
// past what it decodes.
__attribute__((target("ssse3"))) const char *decodeBlocks(const char *p, const char *stop, char *&out)
{
    char *o = out;
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i t = _mm_set1_epi8('t'), n = _mm_set1_epi8('n'), r = _mm_set1_epi8('r');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    const __m128i eight = _mm_set1_epi8(8);
    while (stop - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i isBackslash = _mm_cmpeq_epi8(v, backslash);
        unsigned bs = unsigned(_mm_movemask_epi8(isBackslash));
        const __m128i isQuote = _mm_cmpeq_epi8(v, quote);
        unsigned quotes = unsigned(_mm_movemask_epi8(isQuote));
        unsigned controls = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, control), control)));
        if ((bs | quotes | controls) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
            o += 16;
            p += 16;
            continue;
        }
        // An escape cut by the block's end waits for the next block: this
        // one takes fifteen bytes.
        const unsigned taken = bs & 0x8000 ? 0x7FFFu : 0xFFFFu;
        bs &= taken;
        quotes &= taken;
        controls &= taken;
        // The bytes right after a backslash. A letter past the bytes taken,
        // "\\", a bare quote or a control byte: for the scalar steps.
        const unsigned letters = bs << 1;
        if ((letters & ~taken) || (bs & letters) || controls || (quotes & ~letters))
            break;
        const __m128i isT = _mm_cmpeq_epi8(v, t), isN = _mm_cmpeq_epi8(v, n), isR = _mm_cmpeq_epi8(v, r);
        const __m128i known = _mm_or_si128(
            _mm_or_si128(isT, isN), _mm_or_si128(isR, _mm_or_si128(isQuote, _mm_cmpeq_epi8(v, slash))));
        if (letters & ~unsigned(_mm_movemask_epi8(known)))
            break;
        const __m128i atLetter = _mm_slli_si128(isBackslash, 1);
        const auto put = [&atLetter](__m128i d, __m128i is, __m128i to) {
            const __m128i m = _mm_and_si128(atLetter, is);
            return _mm_or_si128(_mm_and_si128(m, to), _mm_andnot_si128(m, d));
        };
        const __m128i decoded = put(put(put(v, isT, tab), isN, lf), isR, cr);
        // Drop the backslashes (and a byte not taken), each half through its table.
        const unsigned drop = bs | (~taken & 0xFFFFu);
        const unsigned lo = drop & 0xFF, hi = drop >> 8;
        const __m128i keep = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kDrop.keep[lo])),
            _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(kDrop.keep[hi])), eight));
        const __m128i packed = _mm_shuffle_epi8(decoded, keep);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), packed);
        o += kDrop.kept[lo];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_srli_si128(packed, 8));
        o += kDrop.kept[hi];
        p += taken == 0xFFFFu ? 16 : 15;
    }
    out = o;
    return p;
}

bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

const char *decodeRecordRun(const char *p, const char *stop, char *&o)
{
#ifdef QLX_RECORD_SIMD
    if (!hasSsse3())
        return decodeScalar(p, stop, o);
    for (;;) {
        p = decodeBlocks(p, stop, o);
        if (stop - p < 16)
            return decodeScalar(p, stop, o);
        // The block the vector steps left: one escape cut by its end is
        // taken up by the next block; anything else ends the run.
        const char *blockEnd = p + 16;
        const char *at = decodeScalar(p, blockEnd, o);
        if (at == blockEnd || (at == blockEnd - 1 && *at == '\\'))
            p = at;
        else
            return at;
    }
#else
    return decodeScalar(p, stop, o);
#endif
}
} // namespace

QLXRecordReplyReader::QLXRecordReplyReader(Sink sink, Restart restart)
    : m_sink(std::move(sink)), m_restart(std::move(restart))
{
    // Room past the piece: the decoder writes whole blocks.
    m_out.resize(size_t(kSinkPiece) + 16);
}

void QLXRecordReplyReader::failWith(const char *why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
}

void QLXRecordReplyReader::keep(const char *data, qsizetype size)
{
    if (m_rest.size() + size > kMaxRestBytes) {
        failWith("reply is too large beside its record");
        return;
    }
    m_rest.append(data, size);
}

void QLXRecordReplyReader::append(const char *data, qsizetype size)
{
    if (m_target == Target::key) {
        // Only the short keys "data" and "tsv" matter: a long one just never matches.
        if (m_key.size() < 16)
            m_key.append(data, size_t(std::min<qsizetype>(size, 16)));
        return;
    }
    if (m_target == Target::dropped)
        return;
    while (size > 0 && !m_failed) {
        const qsizetype n = std::min(size, kSinkPiece - m_outSize);
        std::memcpy(m_out.data() + m_outSize, data, size_t(n));
        m_outSize += n;
        data += n;
        size -= n;
        if (m_outSize == kSinkPiece)
            flushRecord();
    }
}

const char *QLXRecordReplyReader::copyRecord(const char *p, const char *end)
{
    while (p < end && !m_failed) {
        if (m_outSize == kSinkPiece && !flushRecord())
            return end;
        // A decoded record is never longer than its escaped text.
        const char *stop = p + std::min<qsizetype>(end - p, kSinkPiece - m_outSize);
        char *o = m_out.data() + m_outSize;
        const char *at = decodeRecordRun(p, stop, o);
        m_outSize = o - m_out.data();
        if (at < stop)
            return at;
        p = at;
    }
    return p;
}

bool QLXRecordReplyReader::flushRecord()
{
    if (m_outSize == 0 || m_failed)
        return !m_failed;
    if (!m_sink(m_out.data(), m_outSize)) {
        m_sinkFailed = true;
        failWith("the record could not be written");
    }
    m_outSize = 0;
    return !m_failed;
}

bool QLXRecordReplyReader::atRecordValue() const
{
    if (m_stack.size() == 1)
        return m_keyAt1 == "tsv";
    return m_inData && m_stack.size() == 2 && m_keyAt2 == "tsv";
}

// At the opening quote of a record text: where its bytes go.
bool QLXRecordReplyReader::beginRecord()
{
    const bool top = m_stack.size() == 1;
    if (top ? m_topRecord : m_dataRecord) {
        failWith("reply holds more than one record");
        return false;
    }
    (top ? m_topRecord : m_dataRecord) = true;
    m_target = Target::record;
    if (!top && m_topRecord) {
        m_target = Target::dropped;
    } else if (top && m_dataRecord) {
        // What went to the sink was the copy inside "data".
        m_outSize = 0;
        if (!m_restart()) {
            m_sinkFailed = true;
            failWith("the record could not be written");
            return false;
        }
    }
    m_mode = Mode::decodedString;
    return true;
}

bool QLXRecordReplyReader::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end && !m_failed) {
        switch (m_mode) {
        case Mode::structure:
            p = structure(p, end);
            break;
        case Mode::rawString:
            p = rawString(p, end);
            break;
        case Mode::decodedString:
            p = decodedString(p, end);
            break;
        }
    }
    return flushRecord();
}

const char *QLXRecordReplyReader::structure(const char *p, const char *end)
{
    for (; p < end; ++p) {
        const char c = *p;
        if (isSpace(c)) {
            keep(p, 1);
            continue;
        }
        if (m_closed) {
            failWith("reply goes on after its object");
            return end;
        }
        if (!m_started && c != '{') {
            failWith("reply is not a JSON object");
            return end;
        }
        m_started = true;
        switch (c) {
        case '{':
        case '[':
            if (int(m_stack.size()) >= kMaxDepth) {
                failWith("reply is nested too deeply");
                return end;
            }
            m_stack.push_back(c);
            m_expectKey = c == '{';
            if (c == '{' && m_stack == "{{" && m_keyAt1 == "data")
                m_inData = true;
            keep(p, 1);
            break;
        case '}':
        case ']':
            if (m_stack.empty() || m_stack.back() != (c == '}' ? '{' : '[')) {
                failWith("reply is not a JSON object");
                return end;
            }
            m_stack.pop_back();
            m_expectKey = false;
            if (m_stack.size() < 2)
                m_inData = false;
            m_closed = m_stack.empty();
            keep(p, 1);
            break;
        case ',':
            m_expectKey = !m_stack.empty() && m_stack.back() == '{';
            keep(p, 1);
            break;
        case ':':
            m_expectKey = false;
            keep(p, 1);
            break;
        case '"': {
            const bool inObject = m_stack.back() == '{';
            keep(p, 1);
            if (inObject && m_expectKey) {
                if (m_stack.size() <= 2) {
                    m_key.clear();
                    m_target = Target::key;
                    m_mode = Mode::decodedString;
                } else {
                    m_mode = Mode::rawString;
                }
            } else if (inObject && atRecordValue()) {
                if (!beginRecord())
                    return end;
            } else {
                m_mode = Mode::rawString;
            }
            return p + 1;
        }
        default:
            // Numbers, true, false and null: checked when the rest is parsed.
            keep(p, 1);
            break;
        }
    }
    return p;
}

const char *QLXRecordReplyReader::rawString(const char *p, const char *end)
{
    const char *start = p;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (m_rawEscape) {
            m_rawEscape = false;
            continue;
        }
        if (c == '\\') {
            m_rawEscape = true;
        } else if (c == '"') {
            keep(start, p + 1 - start);
            m_mode = Mode::structure;
            return p + 1;
        } else if (c < 0x20) {
            failWith("reply is not a JSON object");
            return end;
        }
    }
    keep(start, p - start);
    return p;
}

const char *QLXRecordReplyReader::decodedString(const char *p, const char *end)
{
    const char *start = p;
    while (p < end && !m_failed) {
        if (m_escape != 0) {
            if (!decodeEscape(*p))
                failWith("reply is not a JSON object");
            ++p;
            continue;
        }
        if (m_target == Target::record) {
            p = copyRecord(p, end);
            if (p == end || m_failed)
                break;
        }
        const char *run = p;
        while (p < end && !kRun.ends[static_cast<unsigned char>(*p)])
            ++p;
        if (p > run)
            append(run, p - run);
        if (p == end)
            break;
        if (*p == '\\') {
            m_escape = 1;
            ++p;
            continue;
        }
        if (*p != '"') {
            failWith("reply is not a JSON object");
            break;
        }
        // The string's end.
        ++p;
        m_mode = Mode::structure;
        if (m_target == Target::key) {
            keep(start, p - start);
            if (m_stack.size() == 1)
                m_keyAt1 = m_key;
            else if (m_inData)
                m_keyAt2 = m_key;
            else
                m_keyAt2.clear();
        } else {
            keep("\"", 1); // the record stands as "" in the rest
            flushRecord();
        }
        return p;
    }
    if (m_target == Target::key && !m_failed)
        keep(start, p - start);
    return end;
}

bool QLXRecordReplyReader::decodeEscape(char c)
{
    switch (m_escape) {
    case 1: {
        if (c == 'u') {
            m_escape = 2;
            m_hexDigits = 0;
            m_hex = 0;
            return true;
        }
        const char out = kRun.shortEscape[static_cast<unsigned char>(c)];
        if (out == 0)
            return false;
        if (m_high != 0)
            return false; // a high surrogate must be followed by a low one
        append(&out, 1);
        m_escape = 0;
        return true;
    }
    case 2: {
        const int v = hexValue(c);
        if (v < 0)
            return false;
        m_hex = m_hex * 16 + char32_t(v);
        if (++m_hexDigits < 4)
            return true;
        m_escape = 0;
        if (m_high != 0) {
            if (m_hex < 0xDC00 || m_hex > 0xDFFF)
                return false;
            emitCodePoint(0x10000 + ((m_high - 0xD800) << 10) + (m_hex - 0xDC00));
            m_high = 0;
        } else if (m_hex >= 0xD800 && m_hex <= 0xDBFF) {
            m_high = m_hex;
            m_escape = 3;
        } else if (m_hex >= 0xDC00 && m_hex <= 0xDFFF) {
            return false;
        } else {
            emitCodePoint(m_hex);
        }
        return true;
    }
    case 3:
        if (c != '\\')
            return false;
        m_escape = 4;
        return true;
    case 4:
        if (c != 'u')
            return false;
        m_escape = 2;
        m_hexDigits = 0;
        m_hex = 0;
        return true;
    }
    return false;
}

void QLXRecordReplyReader::emitCodePoint(char32_t cp)
{
    char buf[4];
    qsizetype n = 0;
    if (cp < 0x80) {
        buf[n++] = char(cp);
    } else if (cp < 0x800) {
        buf[n++] = char(0xC0 | (cp >> 6));
        buf[n++] = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        buf[n++] = char(0xE0 | (cp >> 12));
        buf[n++] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[n++] = char(0x80 | (cp & 0x3F));
    } else {
        buf[n++] = char(0xF0 | (cp >> 18));
        buf[n++] = char(0x80 | ((cp >> 12) & 0x3F));
        buf[n++] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[n++] = char(0x80 | (cp & 0x3F));
    }
    append(buf, n);
}

bool QLXRecordReplyReader::finish()
{
    if (!flushRecord())
        return false;
    if (!m_closed) {
        m_endedEarly = m_started;
        failWith("reply is not a JSON object");
        return false;
    }
    ojson j = ojson::parse(m_rest.cbegin(), m_rest.cend(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        failWith("reply is not a JSON object");
        return false;
    }
    m_object = std::move(j);
    m_rest.clear();
    return true;
}
