// Fuzzes the statistics record parser and its distribution query.

#include "data/statistics/qlx_statistics_history_data.h"
#include "fuzz_record_common.h"

// Loads the input as a statistics record, then asks a loaded one for its Ln, SD and LeqA keys at
// the stop of its range, and for the distribution at its last spectrum's name and time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzrecord::writeInput("statistics", data, size);
    QLXStatisticsHistoryData record(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::statistic);
    if (!fuzzrecord::loadAndQuery(record, path))
        return 0;
    (void)record.getDataType();
    for (const QStringList &keys :
         {QLXStatisticsHistoryData::getHistoryLn(), QLXStatisticsHistoryData::getHistorySD(),
          QLXStatisticsHistoryData::getHistoryLeqA()})
        (void)record.getLastValues(keys, record.rangeStopText.value());
    // back() needs a non-empty container, so a record that loads without spectra skips the
    // distribution query.
    if (!record.curveList.spectra.empty()) {
        const auto &last = record.curveList.spectra.back();
        (void)record.getLnSerial(last.name, last.time);
        (void)last.curve.points.toList();
    }
    return 0;
}
