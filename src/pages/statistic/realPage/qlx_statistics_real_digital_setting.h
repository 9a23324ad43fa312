#pragma once
// The statistics quantity chooser: the "设置" body of the statistics value
// tiles and of statistics level-time charts, live and of records. Seven
// groups: levels, maxima, minima, equivalent and peak levels, statistics
// values (two rows) and exposure.

#include "pages/statistic/qlx_statistics_key_chooser.h"

class QLXStatisticsChartCfg;

class QLXStatisticsRealDigitalSetting : public QLXStatisticsKeyChooser
{
    Q_OBJECT
public:
    // `width` is 900 from every opener; the body is 900 wide in any case.
    QLXStatisticsRealDigitalSetting(double width, double height, std::function<void()> onClose,
                                    std::function<void()> onChanged,
                                    std::shared_ptr<QLXStatisticsChartCfg> chartCfg,
                                    QWidget *parent = nullptr);

    static QList<Row> groups();
};
