// Fuzzes the octave record parser (as a 1/3-octave record, the one with
// band pages) and its band queries.

#include "data/octave/qlx_oct_history_data.h"
#include "fuzz_record_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzrecord::writeInput("octave", data, size);
    QLXOctHistoryData record(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::oct3);
    if (!fuzzrecord::loadAndQuery(record, path))
        return 0;
    for (int page = -1; page < 4; ++page)
        (void)record.getOctFreq(page);
    if (!record.curveList.spectra.empty()) {
        const QLXHistCurveData &first = record.curveList.spectra.front();
        const QStringList keys{first.name, QStringLiteral("LAeq")};
        for (double hz : first.curve.xValues)
            (void)record.getOctValues(keys, first.time, hz);
        (void)record.getOctSerial(first.name, first.time);
        (void)first.curve.points.toList();
    }
    return 0;
}
