#pragma once
// Conversion of the meter's linear FFT bins to levels:
// y = 10·log10(2·v) − ref, with 0 staying 0 and a negative v giving NaN.

#include <QtGlobal>

namespace qlxfft {
// `count` little-endian float32 values from `bytes` into `out`. Agrees with
// the plain formula in double precision to about 1e-12 dB, so every value
// shown with one or three decimals is the same.
void convertSpectrum(const char *bytes, qsizetype count, double ref, double *out);
// The plain formula for one value, the reference the fast path is held to.
double convertBin(float v, double ref);
} // namespace qlxfft
