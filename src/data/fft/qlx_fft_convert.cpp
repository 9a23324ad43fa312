#include "data/fft/qlx_fft_convert.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// The library log10 costs about 10 ns a bin; 96,000 bins arrive with every
// frame. The loop below is branch-free so it vectorises: the float's exponent
// gives log2 at once, and ln of the mantissa (reduced to [√½, √2)) comes from
// the atanh series, which reaches double precision in eleven terms.
// The clones' ifunc resolver runs before ThreadSanitizer's runtime is up and
// stops the binary at once, so a TSan build keeps the one default version.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QLX_FFT_NO_CLONES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QLX_FFT_NO_CLONES
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(QLX_FFT_NO_CLONES)
#define QLX_FFT_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QLX_FFT_CLONES
#endif

namespace qlxfft {

namespace {

inline std::uint32_t loadLe32(const char *p)
{
    std::uint32_t b;
    std::memcpy(&b, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        b = __builtin_bswap32(b);
    return b;
}

// Returns nonzero when some value needs the plain formula (subnormal,
// infinity, NaN).
QLX_FFT_CLONES std::uint32_t convertFast(const char *bytes, qsizetype count, double ref, double *out)
{
    constexpr double tenLog10Of2 = 3.0102999566398119521;
    constexpr double tenOverLn10 = 4.3429448190325182765;
    std::uint32_t special = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t b = loadLe32(bytes + 4 * i);
        const std::uint32_t mant = b & 0x7fffffu;
        const std::uint32_t ex = (b >> 23) & 0xffu;
        // Mantissas above √2 are halved so the series argument stays small.
        const std::uint32_t adj = std::uint32_t(mant > 0x3504f3u);
        const double m = double(std::bit_cast<float>(mant | (0x3f800000u - (adj << 23))));
        const double e = double(int(ex + adj)) - 126.0; // the factor 2 adds one
        const double s = (m - 1.0) / (m + 1.0);
        const double z = s * s;
        double p = 1.0 / 21;
        p = p * z + 1.0 / 19;
        p = p * z + 1.0 / 17;
        p = p * z + 1.0 / 15;
        p = p * z + 1.0 / 13;
        p = p * z + 1.0 / 11;
        p = p * z + 1.0 / 9;
        p = p * z + 1.0 / 7;
        p = p * z + 1.0 / 5;
        p = p * z + 1.0 / 3;
        p = p * z + 1.0;
        const double y = tenLog10Of2 * e + tenOverLn10 * (2.0 * s * p) - ref;

        const double v = double(std::bit_cast<float>(b));
        const std::uint64_t zeroMask = -std::uint64_t((b & 0x7fffffffu) == 0);
        const std::uint64_t negMask = -std::uint64_t(b >> 31) & ~zeroMask;
        std::uint64_t yb = std::bit_cast<std::uint64_t>(y);
        yb = (yb & ~zeroMask) | (std::bit_cast<std::uint64_t>(v) & zeroMask);
        yb = (yb & ~negMask) | (0x7ff8000000000000ull & negMask);
        out[i] = std::bit_cast<double>(yb);
        special |= std::uint32_t(ex == 0xffu) | (std::uint32_t(ex == 0) & std::uint32_t(mant != 0));
    }
    return special;
}

} // namespace

double convertBin(float v, double ref)
{
    if (v == 0)
        return double(v);
    return 10.0 * std::log10(2.0 * double(v)) - ref;
}

void convertSpectrum(const char *bytes, qsizetype count, double ref, double *out)
{
    if (!convertFast(bytes, count, ref, out))
        return;
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t b = loadLe32(bytes + 4 * i);
        const std::uint32_t ex = (b >> 23) & 0xffu;
        if (ex == 0xffu || (ex == 0 && (b & 0x7fffffu) != 0))
            out[i] = convertBin(std::bit_cast<float>(b), ref);
    }
}

} // namespace qlxfft
