#include "pages/fft/realPage/qlx_fft_real_data_view.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/SLM/realPage/qlx_slm_real_data_view.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/SLM/realPage/qlx_slm_real_table_view.h"
#include "pages/fft/qlx_fft_chart_type.h"
#include "pages/qlx_real_chart_container.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QVBoxLayout>
#include <memory>

namespace {
QLXFFTCfg *liveFftCfg()
{
    QLXConfig *config = QLXConfig::to();
    return config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->fftCfg.get() : nullptr;
}
} // namespace

QLXFFTRealDataView::QLXFFTRealDataView(QLXDevice *device, QWidget *parent)
    : QScrollArea(parent), m_device(device)
{
    setObjectName(QStringLiteral("fftRealDataView"));
    QWidget *content = qlxRealViewColumn(this);
    auto *col = static_cast<QVBoxLayout *>(content->layout());
    QLXFFTCfg *cfg = liveFftCfg();

    m_digital = new QLXSlmRealDigitalView(device, cfg ? cfg->qlxDigitalCfg : nullptr, content);
    col->addWidget(m_digital);
    col->addSpacing(36);
    m_chartHeader = new QLXRealSectionHeader(
        QStringLiteral("图谱"), QStringLiteral("images/add_chart_out.png"),
        QStringLiteral("images/add_chart_in.png"), [this] { openAddChart(); }, content);
    col->addWidget(m_chartHeader);
    col->addSpacing(16);
    col->addWidget(qlxRealRule(content));
    col->addSpacing(16);
    m_charts = new QLXRealChartContainer(device, cfg, content);
    col->addWidget(m_charts);
    col->addSpacing(36);
    m_table = new QLXSlmRealTableView(device, content);
    m_table->setFixedHeight(380);
    col->addWidget(m_table);
}

void QLXFFTRealDataView::openAddChart()
{
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!overlay)
        return;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    overlay->openPanel(
        qlxreal::chartDialogKey(),
        [](QLXOverlay::Closer close) -> QWidget * {
            // The chosen type lives as long as the dialog's confirm action.
            auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
            auto onConfirm = [type] {
                if (QLXFFTCfg *cfg = liveFftCfg())
                    cfg->addChart(type->value());
                qlxreal::saveRealCfg();
            };
            auto *body = new QLXFFTChartType(700, 372, close, onConfirm, type.get());
            return new QLXModalWinWidget(420, 700, close, QStringLiteral("图形类型"), body);
        },
        opt);
}
