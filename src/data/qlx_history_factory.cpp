/*
 * Picks the record class for an app and passes name, sn, path and app on to its constructor
 * unchanged.
 */
#include "data/qlx_history_factory.h"

#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"

std::shared_ptr<QLXHistoryData> qlxCreateHistoryData(QLXAppType app, const QString &name, const QString &sn,
                                                     const QString &path)
{
    switch (app) {
    case QLXAppType::statistic:
        return std::make_shared<QLXStatisticsHistoryData>(name, sn, path, app);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return std::make_shared<QLXOctHistoryData>(name, sn, path, app);
    case QLXAppType::fft:
        return std::make_shared<QLXFFTHistoryData>(name, sn, path, app);
    // Leaves the switch for the return below, which also takes a value that matches no case, so
    // the result is never null.
    case QLXAppType::slm:
        break;
    }
    return std::make_shared<QLXSLMHistoryData>(name, sn, path, app);
}
