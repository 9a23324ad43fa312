#pragma once
// What the live views of every measuring app do alike: save the live view
// configurations, and open the "设置" level-curve chooser over a chart's or
// the value tiles' key list.

#include <QString>
#include <functional>
#include <memory>

class QLXChartStyle;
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
bool openChartDialog(const QWidget *from, const std::function<QWidget *(std::function<void()> close)> &build);

// Opens a chooser `body` makes in a 900 x 420 "设置" dialog; false without
// an overlay.
bool openSettingDialog(const QWidget *from,
                       const std::function<QWidget *(std::function<void()> close)> &body);

// Opens the chooser in a 900 x 420 "设置" dialog; `onChanged` runs after "确定"
// wrote the keys back.
void openChartSetting(const QWidget *from, std::shared_ptr<QLXSLMChartCfg> cfg,
                      std::function<void()> onChanged);

// The frame of a live chart in `view`: no save menu; its settings and
// delete buttons run `onSetting` and `onDelete` only while `view` lives.
QLXChartStyle *liveChartFrame(QWidget *view, QWidget *chart, std::function<QWidget *()> chartCopy,
                              std::function<void()> onSetting, std::function<void()> onDelete,
                              const QString &title, const QString &sn);

} // namespace qlxreal
