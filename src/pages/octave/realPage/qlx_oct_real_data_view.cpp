#include "pages/octave/realPage/qlx_oct_real_data_view.h"

#include "data/cfg/qlx_oct_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/SLM/realPage/qlx_slm_real_data_view.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/SLM/realPage/qlx_slm_real_table_view.h"
#include "pages/octave/qlx_oct_chart_type.h"
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"
#include "pages/qlx_real_chart_container.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QVBoxLayout>

QLXOctRealDataView::QLXOctRealDataView(QLXDevice *device, QWidget *parent)
    : QScrollArea(parent), m_device(device)
{
    setObjectName(QStringLiteral("octRealDataView"));
    QWidget *content = qlxRealViewColumn(this);
    auto *col = static_cast<QVBoxLayout *>(content->layout());
    QLXOctCfg *cfg = QLXOctRealChartView::octCfgFor(device);

    m_digital = new QLXSlmRealDigitalView(device, cfg ? cfg->qlxOctDigitalCfg : nullptr, content);
    col->addWidget(m_digital);
    col->addSpacing(36);
    m_chartHeader = new QLXRealSectionHeader(
        QStringLiteral("图谱"), QStringLiteral("images/add_chart_out.png"),
        QStringLiteral("images/add_chart_in.png"), [this] { openChartType(); }, content);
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

void QLXOctRealDataView::openChartType()
{
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!overlay)
        return;
    QPointer<QLXDevice> device = m_device;
    const QLXAppType app = device ? device->appType.value() : QLXAppType::oct1;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    overlay->openPanel(
        qlxreal::chartDialogKey(),
        [device, app](QLXOverlay::Closer close) -> QWidget * {
            // The chosen type lives as long as the confirm action that reads it.
            auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
            auto onConfirm = [device, type] {
                // The meter may have changed between 1/1 and 1/3 bands meanwhile.
                if (!device)
                    return;
                if (QLXOctCfg *cfg = QLXOctRealChartView::octCfgFor(device)) {
                    cfg->addChart(type->value());
                    qlxreal::saveRealCfg();
                }
            };
            auto *body = new QLXOctChartType(600, 372, close, onConfirm, app, type.get());
            return new QLXModalWinWidget(420, 600, close, QStringLiteral("图形类型"), body);
        },
        opt);
}
