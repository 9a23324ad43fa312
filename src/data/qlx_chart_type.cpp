/*
 * Turns chart and distribution kinds into text and stored indexes back into kinds; the kAll arrays
 * must keep the enumerators' order for an index to survive the round trip.
 */
#include "data/qlx_chart_type.h"

namespace qlxchart {

QString toString(QLXChartType type)
{
    switch (type) {
    case QLXChartType::line:
        return QStringLiteral("QLXChartType.line");
    case QLXChartType::bar:
        return QStringLiteral("QLXChartType.bar");
    case QLXChartType::stepArea:
        return QStringLiteral("QLXChartType.stepArea");
    case QLXChartType::fft:
        return QStringLiteral("QLXChartType.fft");
    }
    // Reached only by a value outside the enumerators; the result is a null string.
    return QString();
}

QString toString(QLXLnType type)
{
    return type == QLXLnType::ln ? QStringLiteral("QLXLnType.ln") : QStringLiteral("QLXLnType.sl");
}

std::optional<QLXChartType> chartTypeFromIndex(long long i)
{
    // Tested before the cast to size_t: 3 gives fft, 4 and -1 give nothing.
    if (i < 0 || i >= (long long)kAllChartTypes.size())
        return std::nullopt;
    return kAllChartTypes[size_t(i)];
}

std::optional<QLXLnType> lnTypeFromIndex(long long i)
{
    if (i < 0 || i >= (long long)kAllLnTypes.size())
        return std::nullopt;
    return kAllLnTypes[size_t(i)];
}

QString distributionTitleKey(QLXLnType type)
{
    // Every kind but ln takes the second title, so a new enumerator would too.
    return type == QLXLnType::ln ? QStringLiteral("LN分布") : QStringLiteral("声压级分布");
}

} // namespace qlxchart
