#include "network_device/qlx_record_reply.h"

#include <cstring>

namespace {
// Decoded record bytes are handed on in pieces of about this size.
constexpr qsizetype kSinkPiece = 256 * 1024;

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
bool endsRun(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20;
}
} // namespace

QLXRecordReplyReader::QLXRecordReplyReader(Sink sink, Restart restart)
    : m_sink(std::move(sink)), m_restart(std::move(restart))
{
    m_out.reserve(size_t(kSinkPiece) + 8);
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
    m_out.append(data, size_t(size));
    if (qsizetype(m_out.size()) >= kSinkPiece)
        flushRecord();
}

bool QLXRecordReplyReader::flushRecord()
{
    if (m_out.empty() || m_failed)
        return !m_failed;
    if (!m_sink(m_out.data(), qsizetype(m_out.size()))) {
        m_sinkFailed = true;
        failWith("the record could not be written");
    }
    m_out.clear();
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
        m_out.clear();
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
        const char *run = p;
        while (p < end && !endsRun(static_cast<unsigned char>(*p)))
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
        char out = 0;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out = c;
            break;
        case 'b':
            out = '\b';
            break;
        case 'f':
            out = '\f';
            break;
        case 'n':
            out = '\n';
            break;
        case 'r':
            out = '\r';
            break;
        case 't':
            out = '\t';
            break;
        case 'u':
            m_escape = 2;
            m_hexDigits = 0;
            m_hex = 0;
            return true;
        default:
            return false;
        }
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
