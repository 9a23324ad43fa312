#pragma once
// What the live views of every measuring app do alike: save the live view
// configurations, and open the "设置" level-curve chooser over a chart's or
// the value tiles' key list.

#include <QString>
#include <functional>
#include <memory>

class QLXChartStyle;
class QLXMeterAppScope;
class QLXSLMChartCfg;
class QWidget;

namespace qlxreal {

// The overlay group of the chart dialogs (settings and chart types).
inline QString chartDialogKey()
{
    return QStringLiteral("chart_setting");
}

// Writes "realCfg.json" without waiting; nothing without a configuration service.
void saveRealCfg();

// Opens a chart dialog (group chartDialogKey(), 200 ms) whose content
// `build` makes with the panel's close function; false without an overlay.
// It is for the meter and app of `scope` and closes when the meter leaves
// them, so it never writes into the layout of an app no longer shown.
bool openChartDialog(const QWidget *from, const QLXMeterAppScope &scope,
                     const std::function<QWidget *(std::function<void()> close)> &build);

// Opens a chooser `body` makes in a 900 x 420 "设置" dialog, for `scope`;
// false without an overlay.
bool openSettingDialog(const QWidget *from, const QLXMeterAppScope &scope,
                       const std::function<QWidget *(std::function<void()> close)> &body);

// Opens the chooser in a 900 x 420 "设置" dialog, for `scope`; `onChanged`
// runs after "确定" wrote the keys back.
void openChartSetting(const QWidget *from, const QLXMeterAppScope &scope, std::shared_ptr<QLXSLMChartCfg> cfg,
                      std::function<void()> onChanged);

// The frame of a live chart in `view`: no save menu; its settings and
// delete buttons run `onSetting` and `onDelete` only while `view` lives.
QLXChartStyle *liveChartFrame(QWidget *view, QWidget *chart, std::function<QWidget *()> chartCopy,
                              std::function<void()> onSetting, std::function<void()> onDelete,
                              const QString &title, const QString &sn);

} // namespace qlxreal
