/*
 * Fits the shared real data view to FFT by giving it the FFT tiles, the FFT configuration and the
 * action for adding a chart. Confirming the dialog only changes the configuration and saves it; no
 * chart widget is made here.
 */
#include "pages/fft/realPage/qlx_fft_real_data_view.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/fft/qlx_fft_chart_type.h"
#include "pages/qlx_meter_app_scope.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <memory>

namespace {
QLXFFTCfg *liveFftCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->fftCfg.get() : nullptr;
}

// Shares ownership of the tile configuration with the caller, or gives null when there is no FFT
// configuration.
std::shared_ptr<QLXSLMChartCfg> tilesCfg(QLXFFTCfg *cfg)
{
    return cfg ? cfg->qlxDigitalCfg : nullptr;
}
} // namespace

// The add action captures `this` while the base class is still being built, so the base may store
// it but must not call it in its constructor.
QLXFFTRealDataView::QLXFFTRealDataView(QLXDevice *device, QWidget *parent)
    : QLXRealDataView(
          QStringLiteral("fftRealDataView"), device, tilesCfg(liveFftCfg()), liveFftCfg(),
          [this] { openAddChart(); }, parent)
{
}

void QLXFFTRealDataView::openAddChart()
{
    const QLXMeterAppScope scope(m_device);
    // The callbacks get `scope` by value because they run after this function has returned.
    qlxreal::openChartDialog(this, scope, [scope](QLXOverlay::Closer close) -> QWidget * {
        // The chosen type lives as long as the dialog's confirm action.
        auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
        auto onConfirm = [scope, type] {
            if (!scope.isEmpty() && !scope.inApp())
                return; // the meter left FFT: its charts are not on screen
            // The configuration is fetched again on confirm, not kept from when the dialog opened.
            // If no type was picked, the initial `line` is added.
            if (QLXFFTCfg *cfg = liveFftCfg())
                cfg->addChart(type->value());
            qlxreal::saveRealCfg();
        };
        auto *body = new QLXFFTChartType(700, 372, close, onConfirm, type.get());
        return new QLXModalWinWidget(420, 700, close, QStringLiteral("图形类型"), body);
    });
}
