/*
 * Fits the shared live data view to octave bands by giving the base the tile and chart
 * configurations that match the meter's band kind, and an action for adding a chart. That action
 * opens a dialog for the chart type; on confirmation it looks up the configuration again, adds the
 * chart there and saves.
 */
#include "pages/octave/realPage/qlx_oct_real_data_view.h"

#include "data/cfg/qlx_oct_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/octave/qlx_oct_chart_type.h"
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"
#include "pages/qlx_meter_app_scope.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/widgets/qlx_modal_win_widget.h"

namespace {
std::shared_ptr<QLXSLMChartCfg> tilesCfg(QLXOctCfg *cfg)
{
    return cfg ? cfg->qlxOctDigitalCfg : nullptr;
}
} // namespace

// The lambda captures this while the base is still being built, so it may run only once
// construction is finished.
QLXOctRealDataView::QLXOctRealDataView(QLXDevice *device, QWidget *parent)
    : QLXRealDataView(
          QStringLiteral("octRealDataView"), device, tilesCfg(QLXOctRealChartView::octCfgFor(device)),
          QLXOctRealChartView::octCfgFor(device), [this] { openChartType(); }, parent)
{
}

void QLXOctRealDataView::openChartType()
{
    const QLXMeterAppScope scope(m_device);
    // An empty scope falls back to 1/1 bands, which gives the band card a picture to show.
    const QLXAppType app = scope.isEmpty() ? QLXAppType::oct1 : scope.app();
    qlxreal::openChartDialog(this, scope, [scope, app](QLXOverlay::Closer close) -> QWidget * {
        // The chosen type lives as long as the confirm action that reads it.
        auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
        auto onConfirm = [scope, type] {
            // The types offered were those of the bands shown.
            if (!scope.inApp())
                return;
            if (QLXOctCfg *cfg = QLXOctRealChartView::octCfgFor(scope.device())) {
                cfg->addChart(type->value());
                qlxreal::saveRealCfg();
            }
        };
        auto *body = new QLXOctChartType(600, 372, close, onConfirm, app, type.get());
        return new QLXModalWinWidget(420, 600, close, QStringLiteral("图形类型"), body);
    });
}
