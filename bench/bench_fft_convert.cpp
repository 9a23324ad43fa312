// What a user waits for while a meter streams FFT frames: each frame's
// spectra on screen, 30 frames a second. This times the conversion part of
// it: one FFT frame's four spectra of 24,000 bins converted into the live
// object, against the plain per-bin log10.

#include "data/fft/qlx_fft_convert.h"
#include "data/fft/qlx_fft_data.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {
constexpr int kBins = 24000;
constexpr int kSpectrumBytes = kBins * 4;

// The layout is 8 leading bytes, four spectra of 96,000 bytes back to back, then a float at 8 +
// 384,000 = 384,008; the last four bytes stay zero. The fixed seed gives all three benchmarks
// identical bins.
QByteArray makeFrame()
{
    QByteArray frame(384016, '\0');
    std::mt19937 gen(42);
    std::uniform_real_distribution<float> exponent(-12.f, 2.f);
    for (int i = 0; i < 4 * kBins; ++i) {
        // Every 97th bin is exactly zero, where log10 has no finite result, so the timing includes
        // that case; the others spread evenly by exponent from 1e-12 to 100.
        const float v = (i % 97 == 0) ? 0.f : std::pow(10.f, exponent(gen));
        std::memcpy(frame.data() + 8 + 4 * i, &v, 4);
    }
    const float ref = 94.f;
    std::memcpy(frame.data() + 384008, &ref, 4);
    return frame;
}

const char *const kNames[4] = {"Lp", "Leq", "LMax", "LMin"};

void BM_FftFrameIntoLiveObject(benchmark::State &state)
{
    const QByteArray frame = makeFrame();
    // Built once outside the loop, so later iterations update an object that has already taken a
    // frame.
    QLXFFTData data(QStringLiteral("SN"));
    const QString names[4] = {QString::fromLatin1(kNames[0]), QString::fromLatin1(kNames[1]),
                              QString::fromLatin1(kNames[2]), QString::fromLatin1(kNames[3])};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            data.updateCurves(
                names[i], QByteArrayView(frame.constData() + 8 + kSpectrumBytes * i, kSpectrumBytes), 94.0);
        benchmark::DoNotOptimize(data.curves.back()->points.size());
    }
    // Items are bins, 96,000 per iteration in each benchmark, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * 4 * kBins);
    state.SetBytesProcessed(state.iterations() * 4 * kSpectrumBytes);
}
BENCHMARK(BM_FftFrameIntoLiveObject)->Unit(benchmark::kMicrosecond);

void BM_FftConvertOnly(benchmark::State &state)
{
    const QByteArray frame = makeFrame();
    std::vector<double> out(4 * kBins);
    for (auto _ : state) {
        // One call covers all four spectra, as they are contiguous; no curve object is involved.
        qlxfft::convertSpectrum(frame.constData() + 8, 4 * kBins, 94.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 4 * kBins);
}
BENCHMARK(BM_FftConvertOnly)->Unit(benchmark::kMicrosecond);

void BM_FftPlainLog10(benchmark::State &state)
{
    const QByteArray frame = makeFrame();
    std::vector<double> out(4 * kBins);
    for (auto _ : state) {
        const char *p = frame.constData() + 8;
        for (int i = 0; i < 4 * kBins; ++i) {
            float v;
            // memcpy reads the float without assuming the byte buffer is aligned for it.
            std::memcpy(&v, p + 4 * i, 4);
            out[size_t(i)] = qlxfft::convertBin(v, 94.0);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 4 * kBins);
}
BENCHMARK(BM_FftPlainLog10)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
