#pragma once
// Levels in two bytes. Meters write levels with one or two decimals; such a
// level is kept as its hundredths n, and n / 100.0 is the very double that
// its text parsed to (the parse and the division both round the same exact
// fraction correctly). Anything else (more decimals, beyond +-327.67, -0.0,
// a NaN other than the plain one) does not fit and stays eight bytes.

#include <QtGlobal>
#include <bit>
#include <cstdint>
#include <limits>

namespace qlxlevel {

// The code of the plain quiet NaN that a "NaN" cell reads as.
inline constexpr qint16 kNaNCode = std::numeric_limits<qint16>::min();

inline double decode(qint16 code)
{
    if (code == kNaNCode)
        return std::numeric_limits<double>::quiet_NaN();
    return double(code) / 100.0;
}

// The code that gives back exactly `v`; false when there is none.
inline bool encode(double v, qint16 *code)
{
    const double scaled = v * 100.0;
    if (!(scaled > -32767.5 && scaled < 32767.5)) {
        if (std::bit_cast<quint64>(v) != std::bit_cast<quint64>(std::numeric_limits<double>::quiet_NaN()))
            return false;
        *code = kNaNCode;
        return true;
    }
    // Rounded half away from zero by a cast (no library call); the check
    // below turns away anything that does not come back exactly.
    const int k = int(scaled + (scaled < 0 ? -0.5 : 0.5));
    if (std::bit_cast<quint64>(double(k) / 100.0) != std::bit_cast<quint64>(v))
        return false;
    *code = qint16(k);
    return true;
}

// Encodes n values; false (with `codes` undefined) at the first that does not fit.
inline bool encodeAll(const double *values, size_t n, qint16 *codes)
{
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i)
        fits = encode(values[i], codes + i);
    return fits;
}

} // namespace qlxlevel
