// Fuzzes the FFT record parser.

#include "data/fft/qlx_fft_history_data.h"
#include "fuzz_record_common.h"

// Turns the input into a file, loads it as an FFT record and, once it loads, traps if a spectrum's
// point count differs from its count of y values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzrecord::writeInput("fft", data, size);
    QLXFFTHistoryData record(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::fft);
    if (!fuzzrecord::loadAndQuery(record, path))
        return 0;
    for (const auto &s : record.curveList.spectra)
        if (s.curve.points.size() != s.curve.yValues.size())
            __builtin_trap(); // one point per bin
    return 0;
}
