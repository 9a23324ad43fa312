/*
 * Opens each statistics dialog through one helper that puts a body widget into a titled modal
 * window on the overlay. An opener supplies the size, the title and a factory for the body; the
 * factory receives the panel's close function and hands it on, so the body can dismiss its own
 * panel. Results come back through the callbacks, while the returned function only closes the
 * panel.
 */
#include "pages/statistic/qlx_statistics_dialogs.h"

#include "data/cfg/qlx_statistics_chart_cfg.h"
#include "pages/statistic/qlx_statistics_chart_setting.h"
#include "pages/statistic/qlx_statistics_real_chart_type.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"
#include "platform/observable.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"

namespace qlxstatdialogs {
namespace {
constexpr int kTitleBarH = 48;

// The panel builder copies everything it captures, including what came in by reference, so it
// doesn't depend on the caller's arguments staying alive. `bodyHeight` excludes the title bar: 532
// makes a window 580 high.
Closer open(const QWidget *anchor, const QLXMeterAppScope &live, int width, int bodyHeight,
            const QString &title, const std::function<QWidget *(Closer close)> &body)
{
    // Without an overlay the result is an empty function, which throws if called, so callers must
    // test it first.
    QLXOverlay *overlay = QLXOverlay::of(anchor);
    if (!overlay) {
        qlxlog::info(QStringLiteral("no overlay for the %1 dialog").arg(title));
        return {};
    }
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    return overlay->openPanel(
        panelKey(),
        [=](QLXOverlay::Closer close) -> QWidget * {
            // The window, the body and the meter scope all get the same `close`, so each of them
            // can end the panel.
            return live.bind(new QLXModalWinWidget(bodyHeight + kTitleBarH, width, close, title, body(close)),
                             close);
        },
        opt);
}
} // namespace

Closer openQuantityChooser(std::shared_ptr<QLXStatisticsChartCfg> chartCfg, int bodyHeight,
                           std::function<void()> onChanged, const QWidget *anchor,
                           const QLXMeterAppScope &live)
{
    return open(anchor, live, 900, bodyHeight, QStringLiteral("设置"), [=](Closer close) -> QWidget * {
        return new QLXStatisticsRealDigitalSetting(900, bodyHeight, close, onChanged, chartCfg);
    });
}

// `names` and `chartCfg` are captured by value; the shared pointer keeps the configuration alive
// while the dialog edits it.
Closer openDistributionChooser(std::shared_ptr<QLXStatisticsChartCfg> chartCfg, const QStringList &names,
                               int bodyHeight, std::function<void()> onChanged, const QWidget *anchor,
                               const QLXMeterAppScope &live)
{
    return open(anchor, live, 900, bodyHeight, QStringLiteral("设置"), [=](Closer close) -> QWidget * {
        return new QLXStatisticsChartSetting(900, bodyHeight, close, onChanged, names, chartCfg);
    });
}

Closer openRealChartType(std::function<void(QLXChartType, QLXLnType)> onConfirm, const QWidget *anchor,
                         const QLXMeterAppScope &live)
{
    return open(anchor, live, 700, 372, QStringLiteral("图形类型"), [onConfirm](Closer close) -> QWidget * {
        // The choice lives as long as the dialog body and its confirm action.
        auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
        // Both observables are created inside the factory, so each opened dialog starts from a
        // time chart with the LN kind, whatever was chosen before.
        auto lnType = std::make_shared<Observable<QLXLnType>>(QLXLnType::ln);
        return new QLXStatisticsRealChartType(
            700, 372, close,
            [onConfirm, type, lnType] {
                // The values are read at the moment of confirming, so the last tap counts. The
                // kind is passed even for a time chart, where it plays no part in the choice
                // shown.
                if (onConfirm)
                    onConfirm(type->value(), lnType->value());
            },
            type, lnType);
    });
}

} // namespace qlxstatdialogs
