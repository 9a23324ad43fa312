/*
 * Keeps the names of each app as one table row and finds them by the enum value as row number. The
 * public name functions differ only in the column they pass to nameOf.
 */
#include "utils/qlx_app_type.h"

namespace qlxapp {

namespace {
struct AppNames
{
    // The rows are filled by position, so the order of these fields is the order of the texts in
    // each row.
    QString device, cfg, cache, view, string;
};

// `which` picks the column: oct1 with &AppNames::cache reads row 2 and gives "1OCT". A new app
// needs its row at its enum position; a row left out at the end compiles and gives empty texts.
QString nameOf(QLXAppType app, QString AppNames::*which)
{
    // In the order of QLXAppType.
    static const std::array<AppNames, kAllAppTypes.size()> names = {{
        {QStringLiteral("SLM"), QStringLiteral("slm"), QStringLiteral("SLM"), QStringLiteral("声级计"),
         QStringLiteral("QLXAppType.slm")},
        {QStringLiteral("STATISTICS"), QStringLiteral("statistics"), QStringLiteral("STATISTICS"),
         QStringLiteral("统计分析"), QStringLiteral("QLXAppType.statistic")},
        {QStringLiteral("1/1 OCT"), QStringLiteral("oct1"), QStringLiteral("1OCT"),
         QStringLiteral("1/1 倍频程"), QStringLiteral("QLXAppType.oct1")},
        {QStringLiteral("1/3 OCT"), QStringLiteral("oct3"), QStringLiteral("3OCT"),
         QStringLiteral("1/3 倍频程"), QStringLiteral("QLXAppType.oct3")},
        {QStringLiteral("FFT"), QStringLiteral("fft"), QStringLiteral("FFT"), QStringLiteral("频谱分析"),
         QStringLiteral("QLXAppType.fft")},
    }};
    const auto i = size_t(app);
    return i < names.size() ? names[i].*which : QString();
}
} // namespace

QString deviceName(QLXAppType app)
{
    return nameOf(app, &AppNames::device);
}

QString cfgKey(QLXAppType app)
{
    return nameOf(app, &AppNames::cfg);
}

QString cacheFolder(QLXAppType app)
{
    return nameOf(app, &AppNames::cache);
}

QString viewName(QLXAppType app)
{
    return nameOf(app, &AppNames::view);
}

QString toString(QLXAppType app)
{
    return nameOf(app, &AppNames::string);
}

int index(QLXAppType app)
{
    return int(app);
}

std::optional<QLXAppType> fromIndex(int i)
{
    // Tested as an int, before the cast would turn -1 into a huge index. 4 gives fft, 5 gives
    // nothing.
    if (i < 0 || i >= int(kAllAppTypes.size()))
        return std::nullopt;
    return kAllAppTypes[size_t(i)];
}

} // namespace qlxapp
