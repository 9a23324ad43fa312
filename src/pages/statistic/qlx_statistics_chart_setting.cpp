/*
 * Supplies the single row of distribution keys that the shared chooser body shows; the base class
 * receives the callbacks and the chart configuration and does the rest.
 */
#include "pages/statistic/qlx_statistics_chart_setting.h"

#include "data/cfg/qlx_statistics_chart_cfg.h"

QStringList QLXStatisticsChartSetting::defaultNames()
{
    return {QStringLiteral("LAF"), QStringLiteral("LAS"), QStringLiteral("LAI"),
            QStringLiteral("LCF"), QStringLiteral("LCS"), QStringLiteral("LCI"),
            QStringLiteral("LZF"), QStringLiteral("LZS"), QStringLiteral("LZI")};
}

// An empty `names` is replaced by the nine defaults before the base sees it, so the row is never
// built empty.
QLXStatisticsChartSetting::QLXStatisticsChartSetting(
    double width, double height, std::function<void()> onClose, std::function<void()> onChanged,
    const QStringList &names, std::shared_ptr<QLXStatisticsChartCfg> chartCfg, QWidget *parent)
    : QLXStatisticsKeyChooser(height, std::move(onClose), std::move(onChanged), std::move(chartCfg),
                              {{QStringLiteral("声压级"), names.isEmpty() ? defaultNames() : names, 24}},
                              parent)
{
    // The base constructor takes only a height, so `width` has no effect here.
    Q_UNUSED(width);
}
