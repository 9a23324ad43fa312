// What a user waits for on a live view: a meter's frame to reach the screen.
// This times the data stream's hot path on the way: cutting and checking
// back-to-back FFT frames, one whole FFT frame dispatched with its spectra
// converted, and small live-values frames cut, checked and dispatched into a
// meter.

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_frame_splitter.h"
#include "platform/registry.h"
#include "support/frame_builder.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace fb = framebuilder;

namespace {
QByteArray randomFftFrame(quint32 seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> bin(0.f, 1.f);
    std::array<fb::Spectrum, 4> spectra;
    for (auto &s : spectra) {
        s.resize(fb::kFftBins);
        for (float &v : s)
            v = bin(gen) * 1e-3f;
    }
    return fb::fftFrame(spectra, 94.f);
}

std::unique_ptr<QLXDevice> makeMeter()
{
    Registry::reset();
    Registry::put(std::make_unique<QLXData>());
    return std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN"),
                                       QLXDeviceConnectMethod::newWork, false, QStringLiteral("127.0.0.1"));
}

// Cutting and checking only: the stream arrives in 64 KiB reads.
void BM_SplitFftFrames(benchmark::State &state)
{
    constexpr int kFrames = 8;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i)
        stream += randomFftFrame(quint32(i));
    const qsizetype chunk = state.range(0);
    QLXFrameSplitter splitter;
    qint64 frames = 0;
    for (auto _ : state) {
        for (qsizetype off = 0; off < stream.size(); off += chunk) {
            splitter.append(QByteArrayView(stream).sliced(off, std::min(chunk, stream.size() - off)));
            for (;;) {
                const auto r = splitter.next();
                if (r.step == QLXFrameSplitter::Step::frame) {
                    benchmark::DoNotOptimize(r.frame.data());
                    ++frames;
                } else if (r.step != QLXFrameSplitter::Step::badLength) {
                    break;
                }
            }
        }
    }
    if (frames != qint64(state.iterations()) * kFrames)
        state.SkipWithError("frames lost");
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_SplitFftFrames)->Arg(64 * 1024)->Arg(fb::kFftFrameSize)->Unit(benchmark::kMicrosecond);

// The CRC alone over one FFT payload.
void BM_Crc16(benchmark::State &state)
{
    const QByteArray frame = randomFftFrame(1);
    const QByteArrayView payload = QByteArrayView(frame).sliced(8, frame.size() - 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(QLXDevice::calculateCRC(payload));
    state.SetBytesProcessed(qint64(state.iterations()) * payload.size());
}
BENCHMARK(BM_Crc16)->Unit(benchmark::kMicrosecond);

// One whole FFT frame through the meter: cut, checked, dispatched, and its
// four spectra converted into the live object.
void BM_DispatchFftFrame(benchmark::State &state)
{
    auto meter = makeMeter();
    const QByteArray frame = randomFftFrame(2);
    for (auto _ : state) {
        meter->onBytesReceived(frame);
        benchmark::DoNotOptimize(meter->fftData->curves.back()->points.size());
    }
    if (meter->fftData->curves.size() != 4)
        state.SkipWithError("spectra missing");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(qint64(state.iterations()) * frame.size());
}
BENCHMARK(BM_DispatchFftFrame)->Unit(benchmark::kMicrosecond);

// Small live-values frames (eight levels each) through the meter; the arg is
// how many frames come in one read.
void BM_SmallLiveValuesFrames(benchmark::State &state)
{
    auto meter = makeMeter();
    meter->deviceStatus.set(QLXDeviceStatus::running);
    const int perRead = int(state.range(0));
    QByteArray reads;
    for (int i = 0; i < perRead; ++i)
        reads += fb::liveValues(QStringLiteral("SLM"), fb::json{{"LAF", 45.2 + i % 10},
                                                                {"LAS", 44.1},
                                                                {"LAI", 47.3},
                                                                {"LCF", 51.0},
                                                                {"LZF", 55.5},
                                                                {"LAeq", 46.8},
                                                                {"LAFmax", 60.2},
                                                                {"LCpeak", 80.9}});
    for (auto _ : state)
        meter->onBytesReceived(reads);
    const auto *laf = meter->slmData->getSeries(QStringLiteral("LAF"));
    if (!laf || laf->values.isEmpty())
        state.SkipWithError("frames not dispatched");
    state.SetItemsProcessed(qint64(state.iterations()) * perRead);
    state.SetBytesProcessed(qint64(state.iterations()) * reads.size());
}
BENCHMARK(BM_SmallLiveValuesFrames)->Arg(1)->Arg(100);
} // namespace

BENCHMARK_MAIN();
