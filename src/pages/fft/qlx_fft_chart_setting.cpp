#include "pages/fft/qlx_fft_chart_setting.h"

#include "data/cfg/qlx_fft_chart_cfg.h"
#include "pages/qlx_item_selected.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kBodyW = 900;
constexpr int kFooterH = 56;
} // namespace

QStringList QLXFFTChartSetting::spectrumKeys()
{
    return {QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"), QStringLiteral("LMin")};
}

QLXFFTChartSetting::QLXFFTChartSetting(double width, double height, std::function<void()> onClose,
                                       std::function<void()> onChanged,
                                       std::shared_ptr<QLXFFTChartCfg> chartCfg, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_onChanged(std::move(onChanged)),
      m_cfg(std::move(chartCfg))
{
    Q_UNUSED(width);
    setFixedSize(kBodyW, int(height));
    if (m_cfg)
        selectedKeys.assign(std::vector<QString>(m_cfg->listContent.begin(), m_cfg->listContent.end()));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *area = new QWidget;
    area->setFixedSize(kBodyW, std::max(0, int(height) - kFooterH));
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(30, 20, 10, 20);
    col->setSpacing(0);
    m_row = new QLXItemSelected(QStringLiteral("FFT"), 80, 32, 780, spectrumKeys(), selectedKeys);
    col->addWidget(m_row);
    col->addSpacing(24);
    col->addStretch(1);
    lay->addWidget(area);

    m_reset = new QLXElevatedButton(
        QLXElevatedButton::secondary(QStringLiteral("重置"), [this] { selectedKeys.clear(); }));
    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] {
        if (m_onClose)
            m_onClose();
    }));
    m_confirm =
        new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] { confirm(); }));
    lay->addWidget(new QLXDialogFooter({m_reset, m_cancel, m_confirm}));
}

void QLXFFTChartSetting::confirm()
{
    if (m_cfg) {
        const auto &chosen = selectedKeys.items();
        m_cfg->listContent = QStringList(chosen.begin(), chosen.end());
    }
    // onChanged may rebuild the chart that opened this dialog: keep the close action.
    auto onClose = m_onClose;
    if (m_onChanged)
        m_onChanged();
    if (onClose)
        onClose();
}

void QLXFFTChartSetting::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
