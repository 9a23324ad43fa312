/*
 * Forwards its arguments and rows to the shared chooser body, adding only the fixed 24, so that
 * all statistics choosers pass the same value there.
 */
#include "pages/statistic/qlx_statistics_key_chooser.h"

QLXStatisticsKeyChooser::QLXStatisticsKeyChooser(double height, std::function<void()> onClose,
                                                 std::function<void()> onChanged,
                                                 std::shared_ptr<QLXSLMChartCfg> chartCfg,
                                                 const QList<Row> &rows, QWidget *parent)
    : QLXKeyChooserBody(height, std::move(onClose), std::move(onChanged), std::move(chartCfg), rows, 24,
                        parent)
{
}
