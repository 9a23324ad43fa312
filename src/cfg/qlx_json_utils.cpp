/*
 * Turns a decoded JSON value into text and text into numbers for the asT conversions. parseInteger
 * gives nothing unless the whole text is a number that fits 64 bits.
 */
#include "cfg/qlx_json_utils.h"

#include "utils/qlx_functions.h"

#include <charconv>
#include <cmath>

namespace qlxjson {

std::string textForm(const ojson &v)
{
    if (v.is_string())
        return v.get<std::string>();
    return v.dump();
}

std::optional<long long> parseInteger(const std::string &s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Empty text or a lone sign ends here; reading s[0] below relies on it.
    if (i == s.size())
        return std::nullopt;
    for (size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9')
            return std::nullopt;
    long long out = 0;
    // std::from_chars accepts a minus but no plus, so "+12" is parsed from the '1'.
    const char *begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), out);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return out;
}

std::optional<double> parseReal(const std::string &s) { return QLXFunctions::parseNumber(s); }

bool isInteger(const ojson &v)
{
    if (v.is_number_integer())
        return true;
    if (!v.is_number_float())
        return false;
    const double d = v.get<double>();
    // 3.0 stays a real, while a whole value from 2^63 on, such as 1e19, counts.
    return std::isfinite(d) && std::fabs(d) >= 9223372036854775808.0 && std::trunc(d) == d;
}

void logConversionError(const char *type, const std::string &what)
{
    qlxlog::error(QStringLiteral("asT<%1>: cannot convert %2").arg(QString::fromLatin1(type), toQString(what)));
}

} // namespace qlxjson
