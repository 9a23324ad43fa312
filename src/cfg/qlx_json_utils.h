#pragma once
// Conversions from decoded JSON values, and the guard that lets one bad stored
// entry be skipped while the others load.

#include "utils/qlx_error_code.h"
#include "utils/qlx_logger.h"

#include <QString>
#include <climits>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using ojson = nlohmann::ordered_json;

namespace qlxjson {
// The value's text form: a text as it is, anything else as JSON.
std::string textForm(const ojson &v);
std::optional<long long> parseInteger(const std::string &s);
std::optional<double> parseReal(const std::string &s);
void logConversionError(const char *type, const std::string &what);
// An integer as written, of any size: digits beyond 64 bits are decoded as
// an integral real.
bool isInteger(const ojson &v);

inline QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace qlxjson

// The stored value as a T: unchanged when it already is one, nothing for
// null, else converted from its text form; a failed conversion is logged.
template <class T> std::optional<T> asT(const ojson &value);

template <> inline std::optional<QString> asT<QString>(const ojson &v)
{
    if (v.is_null())
        return std::nullopt;
    return qlxjson::toQString(qlxjson::textForm(v));
}
template <> inline std::optional<long long> asT<long long>(const ojson &v)
{
    // An integer above the signed range would wrap round to a negative one.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > (unsigned long long)LLONG_MAX) {
        qlxjson::logConversionError("int", v.dump());
        return std::nullopt;
    }
    if (v.is_number_integer())
        return v.get<long long>();
    if (v.is_null())
        return std::nullopt;
    auto r = qlxjson::parseInteger(qlxjson::textForm(v));
    if (!r)
        qlxjson::logConversionError("int", qlxjson::textForm(v));
    return r;
}
template <> inline std::optional<int> asT<int>(const ojson &v)
{
    auto r = asT<long long>(v);
    if (!r || *r < INT_MIN || *r > INT_MAX)
        return std::nullopt;
    return int(*r);
}
template <> inline std::optional<double> asT<double>(const ojson &v)
{
    if (v.is_number_float())
        return v.get<double>();
    if (v.is_null())
        return std::nullopt;
    auto r = qlxjson::parseReal(qlxjson::textForm(v));
    if (!r)
        qlxjson::logConversionError("double", qlxjson::textForm(v));
    return r;
}
template <> inline std::optional<bool> asT<bool>(const ojson &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_null())
        return std::nullopt;
    const std::string s = qlxjson::textForm(v);
    if (s == "0")
        return false;
    if (s == "1")
        return true;
    return s == "true";
}

// Runs one step; an exception is logged at error level and goes no further.
// False when the step threw.
inline bool tryCatch(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        qlxlog::error(QStringLiteral("%1").arg(QString::fromUtf8(e.what())));
        qlxlog::error(QStringLiteral("(no stack trace)"));
    } catch (...) {
        qlxlog::error(QStringLiteral("unknown error"));
    }
    return false;
}
