#pragma once
// Openers of the statistics dialogs, shared by the live statistics view and
// the statistics record charts: the quantity chooser, the distribution
// chooser and the chart-type dialog of a new live chart. Each opens a modal
// panel in the overlay group "chart_setting" (200 ms, backdrop 0x66000000)
// and gives the function that closes it (empty when there is no overlay).
// Opened from a live view, a dialog is for that view's meter and app
// (`live`) and closes when the meter leaves them; a record's has no scope.

#include "data/qlx_chart_type.h"
#include "pages/qlx_meter_app_scope.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLXStatisticsChartCfg;
class QWidget;

namespace qlxstatdialogs {

using Closer = std::function<void()>;

inline QString panelKey()
{
    return QStringLiteral("chart_setting");
}

// "设置" with the statistics quantity chooser, 900 wide, the body
// `bodyHeight` high under the 48 px title bar.
Closer openQuantityChooser(std::shared_ptr<QLXStatisticsChartCfg> chartCfg, int bodyHeight,
                           std::function<void()> onChanged, const QWidget *anchor = nullptr,
                           const QLXMeterAppScope &live = {});

// "设置" with the distribution chooser over `names` (empty: the nine
// time-weighted keys), 900 wide, the body `bodyHeight` high.
Closer openDistributionChooser(std::shared_ptr<QLXStatisticsChartCfg> chartCfg, const QStringList &names,
                               int bodyHeight, std::function<void()> onChanged,
                               const QWidget *anchor = nullptr, const QLXMeterAppScope &live = {});

// "图形类型" of a new live chart, 700 x 420 with a 372 body; `onConfirm`
// gets the chosen chart type and distribution kind.
Closer openRealChartType(std::function<void(QLXChartType, QLXLnType)> onConfirm,
                         const QWidget *anchor = nullptr, const QLXMeterAppScope &live = {});

} // namespace qlxstatdialogs
