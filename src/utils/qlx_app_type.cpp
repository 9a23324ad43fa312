#include "utils/qlx_app_type.h"

namespace qlxapp {

QString deviceName(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return QStringLiteral("SLM");
    case QLXAppType::statistic:
        return QStringLiteral("STATISTICS");
    case QLXAppType::oct1:
        return QStringLiteral("1/1 OCT");
    case QLXAppType::oct3:
        return QStringLiteral("1/3 OCT");
    case QLXAppType::fft:
        return QStringLiteral("FFT");
    }
    return QString();
}

QString cfgKey(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return QStringLiteral("slm");
    case QLXAppType::statistic:
        return QStringLiteral("statistics");
    case QLXAppType::oct1:
        return QStringLiteral("oct1");
    case QLXAppType::oct3:
        return QStringLiteral("oct3");
    case QLXAppType::fft:
        return QStringLiteral("fft");
    }
    return QString();
}

QString cacheFolder(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return QStringLiteral("SLM");
    case QLXAppType::statistic:
        return QStringLiteral("STATISTICS");
    case QLXAppType::oct1:
        return QStringLiteral("1OCT");
    case QLXAppType::oct3:
        return QStringLiteral("3OCT");
    case QLXAppType::fft:
        return QStringLiteral("FFT");
    }
    return QString();
}

QString viewName(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return QStringLiteral("声级计");
    case QLXAppType::statistic:
        return QStringLiteral("统计分析");
    case QLXAppType::oct1:
        return QStringLiteral("1/1 倍频程");
    case QLXAppType::oct3:
        return QStringLiteral("1/3 倍频程");
    case QLXAppType::fft:
        return QStringLiteral("频谱分析");
    }
    return QString();
}

QString toString(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return QStringLiteral("QLXAppType.slm");
    case QLXAppType::statistic:
        return QStringLiteral("QLXAppType.statistic");
    case QLXAppType::oct1:
        return QStringLiteral("QLXAppType.oct1");
    case QLXAppType::oct3:
        return QStringLiteral("QLXAppType.oct3");
    case QLXAppType::fft:
        return QStringLiteral("QLXAppType.fft");
    }
    return QString();
}

int index(QLXAppType app)
{
    return int(app);
}

std::optional<QLXAppType> fromIndex(int i)
{
    if (i < 0 || i >= int(kAllAppTypes.size()))
        return std::nullopt;
    return kAllAppTypes[size_t(i)];
}

} // namespace qlxapp
