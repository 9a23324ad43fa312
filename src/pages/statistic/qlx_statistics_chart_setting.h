#pragma once
// The distribution chooser: which distributions a statistics distribution
// chart shows, live (the nine time-weighted keys) or of a record (the names
// the record holds).

#include "pages/statistic/qlx_statistics_key_chooser.h"

class QLXStatisticsChartCfg;

class QLXStatisticsChartSetting : public QLXStatisticsKeyChooser
{
    Q_OBJECT
public:
    // `width` is 900 from every opener; the body is 900 wide in any case.
    // Empty `names` offer the nine time-weighted keys.
    QLXStatisticsChartSetting(double width, double height, std::function<void()> onClose,
                              std::function<void()> onChanged, const QStringList &names,
                              std::shared_ptr<QLXStatisticsChartCfg> chartCfg, QWidget *parent = nullptr);

    static QStringList defaultNames();
};
