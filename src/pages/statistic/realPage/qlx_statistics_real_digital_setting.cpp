/*
 * Supplies the fixed rows of quantity keys for the statistics chooser and hands them, with the
 * callbacks and the chart configuration, to the base class.
 */
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"

#include "data/cfg/qlx_statistics_chart_cfg.h"

namespace {
// Gives nine keys, the first letter changing slowest: with "Max" the list runs LAFMax, LASMax,
// LAIMax, LCFMax and so on to LZIMax.
QStringList weighted(const QString &suffix)
{
    QStringList out;
    for (const char *w : {"A", "C", "Z"})
        for (const char *t : {"F", "S", "I"})
            out << QStringLiteral("L") + QLatin1String(w) + QLatin1String(t) + suffix;
    return out;
}
} // namespace

QList<QLXStatisticsKeyChooser::Row> QLXStatisticsRealDigitalSetting::groups()
{
    // The percentile keys contain a space, "LAF 5" and not "LAF5", the same spelling as the column
    // titles of the record table.
    return {
        {QStringLiteral("声压级"), weighted(QString()), 24},
        {QStringLiteral("最大值"), weighted(QStringLiteral("Max")), 24},
        {QStringLiteral("最小值"), weighted(QStringLiteral("Min")), 24},
        {QStringLiteral("等效声压级"),
         {QStringLiteral("LAeq"), QStringLiteral("LCeq"), QStringLiteral("LZeq")},
         24},
        {QStringLiteral("峰值声压级"),
         {QStringLiteral("LApeak"), QStringLiteral("LCpeak"), QStringLiteral("LZpeak")},
         24},
        {QStringLiteral("统计"), weighted(QStringLiteral("SD")), 24},
        // The percentile levels continue the statistics group, closer to it.
        {QString(),
         {QStringLiteral("LAF 5"), QStringLiteral("LAF 10"), QStringLiteral("LAF 50"),
          QStringLiteral("LAF 90"), QStringLiteral("LAF 95")},
         10},
        {QStringLiteral("声暴露"), {QStringLiteral("LAE"), QStringLiteral("EA")}, 24},
    };
}

QLXStatisticsRealDigitalSetting::QLXStatisticsRealDigitalSetting(
    double width, double height, std::function<void()> onClose, std::function<void()> onChanged,
    std::shared_ptr<QLXStatisticsChartCfg> chartCfg, QWidget *parent)
    : QLXStatisticsKeyChooser(height, std::move(onClose), std::move(onChanged), std::move(chartCfg), groups(),
                              parent)
{
    // The base constructor takes only a height, so the width has no effect here.
    Q_UNUSED(width);
}
