/*
 * Parses stored JSON text after swapping out numbers too large to hold, and compares parsed
 * values. parseStored walks the bytes once, keeping track of whether it is inside a string, and
 * asks beyondAnyReal about number tokens outside strings. A replacement text is built only when
 * such a token turns up. sameContent works on values already parsed and recurses through objects
 * and arrays.
 */
#include "cfg/qlx_stored_json.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {
// A number token beyond the largest real: the reader would refuse the whole
// text for it. Smaller than the smallest one is read as 0, and kept.
bool beyondAnyReal(const char *first, const char *last)
{
    double value = 0;
    if (std::from_chars(first, last, value).ec != std::errc::result_out_of_range)
        return false;
    // Out of range one way or the other: the order of magnitude says which.
    const char *p = first + (*first == '-' ? 1 : 0);
    // Decimal place of the first nonzero digit, later shifted by the exponent: 0.05e400 gives -2 +
    // 400 = 398, too large; 1234e-400 gives 3 - 400 = -397, too small. Only the sign matters, as a
    // token gets here far out on one side or the other.
    long long order = 0;
    bool leading = true;
    int beforePoint = 0;
    for (; p < last && *p >= '0' && *p <= '9'; ++p)
        if (!(leading && *p == '0')) {
            leading = false;
            ++beforePoint;
        }
    if (beforePoint > 0) {
        order = beforePoint - 1;
    } else if (p < last && *p == '.') {
        for (++p; p < last && *p == '0'; ++p)
            --order;
        --order;
    }
    while (p < last && *p != 'e' && *p != 'E')
        ++p;
    if (p < last) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+'))
            ++p;
        long long exponent = 0;
        // Stops taking digits at 100000 or more, so exponent never exceeds 999999 and a long run
        // of digits cannot overflow it.
        for (; p < last && *p >= '0' && *p <= '9' && exponent < 100000; ++p)
            exponent = exponent * 10 + (*p - '0');
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}
} // namespace

namespace qlxjson {

ojson parseStored(const QByteArray &bytes)
{
    QByteArray text; // made only when a number has to go
    qsizetype copied = 0;
    bool inString = false;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and expose the
            // digits after it as numbers.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        qsizetype end = i + 1;
        // strchr also finds the zero that ends its set, so a zero byte in the text has to be ruled
        // out separately.
        while (end < size && std::strchr("0123456789+-.eE", bytes[end]) && bytes[end] != '\0')
            ++end;
        if (beyondAnyReal(bytes.constData() + i, bytes.constData() + end)) {
            text += QByteArrayView(bytes).sliced(copied, i - copied);
            text += c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308";
            copied = end;
        }
        i = end - 1;
    }
    // A replaced token ends at 1 or later, so 0 means nothing was replaced and the original bytes
    // can be parsed uncopied.
    if (copied > 0) {
        text += QByteArrayView(bytes).sliced(copied);
        return ojson::parse(text.constBegin(), text.constEnd(), nullptr, false);
    }
    return ojson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

bool sameContent(const ojson &a, const ojson &b)
{
    // The type check keeps 1 and 1.0 apart, which == on its own would call equal. Equal sizes let
    // the object branch look up a's keys alone: b has no room for an extra one.
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameContent(*it, *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameContent(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

} // namespace qlxjson
