#pragma once
// The five measuring apps of the meter and their names in each place they
// appear: the device (stream, HTTP, record files), "realCfg.json", the device
// record cache and the screen.

#include <QString>
#include <array>
#include <optional>

enum class QLXAppType { slm, statistic, oct1, oct3, fft };

inline constexpr std::array<QLXAppType, 5> kAllAppTypes = {
    QLXAppType::slm, QLXAppType::statistic, QLXAppType::oct1, QLXAppType::oct3, QLXAppType::fft};

namespace qlxapp {
// "SLM", "STATISTICS", "1/1 OCT", "1/3 OCT", "FFT"
QString deviceName(QLXAppType app);
// "slm", "statistics", "oct1", "oct3", "fft"
QString cfgKey(QLXAppType app);
// "SLM", "STATISTICS", "1OCT", "3OCT", "FFT"
QString cacheFolder(QLXAppType app);
// Translation key shown for the app: "声级计", "统计分析", ...
QString viewName(QLXAppType app);
// "QLXAppType.slm" ...
QString toString(QLXAppType app);
int index(QLXAppType app);
std::optional<QLXAppType> fromIndex(int i);
} // namespace qlxapp
