// Fuzzes the SLM record parser.

#include "data/slm/qlx_slm_history_data.h"
#include "fuzz_record_common.h"

// Loads the input as an SLM record through the shared steps; a rejected file and a loaded one both
// return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzrecord::writeInput("slm", data, size);
    QLXSLMHistoryData record(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::slm);
    fuzzrecord::loadAndQuery(record, path);
    return 0;
}
