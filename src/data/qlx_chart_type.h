#pragma once
// The kind of one chart and the kind of a statistics distribution; chart
// configurations store both by index.

#include <QString>
#include <array>
#include <optional>

enum class QLXChartType { line, bar, stepArea, fft };
enum class QLXLnType { ln, sl };

inline constexpr std::array<QLXChartType, 4> kAllChartTypes = {QLXChartType::line, QLXChartType::bar,
                                                               QLXChartType::stepArea, QLXChartType::fft};
inline constexpr std::array<QLXLnType, 2> kAllLnTypes = {QLXLnType::ln, QLXLnType::sl};

namespace qlxchart {
// "QLXChartType.line" ...
QString toString(QLXChartType type);
// "QLXLnType.ln", "QLXLnType.sl"
QString toString(QLXLnType type);
inline int index(QLXChartType type)
{
    return int(type);
}
inline int index(QLXLnType type)
{
    return int(type);
}
std::optional<QLXChartType> chartTypeFromIndex(long long i);
std::optional<QLXLnType> lnTypeFromIndex(long long i);
// Translation key of a distribution chart's title: "LN分布" or "声压级分布".
QString distributionTitleKey(QLXLnType type);
} // namespace qlxchart
