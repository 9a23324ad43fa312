/*
 * Carries the actions that live views have in common: saving their configuration, opening dialogs
 * over them and framing their charts. The dialog functions build on each other: the settings
 * chooser fills the titled dialog, which in turn is the content of the general chart dialog bound
 * to a meter and app. A view's callbacks may fire long after they were handed over, so they
 * capture copies or guarded pointers and no references.
 */
#include "pages/SLM/realPage/qlx_real_view_actions.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_slm_chart_cfg.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/qlx_meter_app_scope.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"

namespace qlxreal {

void saveRealCfg()
{
    QLXConfig *config = QLXConfig::to();
    if (!config || !config->qlxRealGlobalSetup)
        return;
    // Started, not awaited: the writer logs its own errors.
    auto task = config->qlxRealGlobalSetup->syncToLocal();
    // Dropping the task object does not wait for the write, so a caller may return before the file
    // is written.
    Q_UNUSED(task);
}

bool openChartDialog(const QWidget *from, const QLXMeterAppScope &scope,
                     const std::function<QWidget *(std::function<void()> close)> &build)
{
    QLXOverlay *overlay = QLXOverlay::of(from);
    if (!overlay || !build)
        return false;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    overlay->openPanel(
        chartDialogKey(),
        [scope, build](QLXOverlay::Closer close) -> QWidget * {
            // The scope and the builder are captured by value, so this does not depend on the
            // caller's arguments still existing. A builder that gives null leaves the panel
            // without content, and nothing is bound.
            QWidget *content = build(close);
            return content ? scope.bind(content, close) : nullptr;
        },
        opt);
    return true;
}

bool openSettingDialog(const QWidget *from, const QLXMeterAppScope &scope,
                       const std::function<QWidget *(std::function<void()> close)> &body)
{
    // The same close function goes to the window frame and to the body, so either of them can end
    // the dialog.
    return openChartDialog(from, scope, [body](QLXOverlay::Closer close) -> QWidget * {
        return new QLXModalWinWidget(420, 900, close, QStringLiteral("设置"), body(close));
    });
}

void openChartSetting(const QWidget *from, const QLXMeterAppScope &scope, std::shared_ptr<QLXSLMChartCfg> cfg,
                      std::function<void()> onChanged)
{
    // A null configuration stops before any overlay is looked up and ends in the same log line as
    // a missing overlay. The lambda shares ownership of the configuration, so the chooser can
    // still be built from it if the view has gone by then.
    const bool opened = cfg && openSettingDialog(from, scope, [cfg, onChanged](std::function<void()> close) {
                            return new QLXChartSetting(900, 372, close, onChanged, cfg);
                        });
    if (!opened)
        qlxlog::info(QStringLiteral("chart settings not available"));
}

QLXChartStyle *liveChartFrame(QWidget *view, QWidget *chart, std::function<QWidget *()> chartCopy,
                              std::function<void()> onSetting, std::function<void()> onDelete,
                              const QString &title, const QString &sn)
{
    QPointer<QWidget> guard(view);
    return new QLXChartStyle(
        chart, std::move(chartCopy),
        [guard, fn = std::move(onSetting)] {
            if (guard && fn)
                fn();
        },
        [guard, fn = std::move(onDelete)] {
            if (guard && fn)
                fn();
        },
        {}, title, sn, QString(), false, view);
}

} // namespace qlxreal
