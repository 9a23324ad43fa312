#include "pages/common/qlx_chart_setting.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"
#include "pages/qlx_item_selected.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"

#include <QPainter>
#include <QVBoxLayout>
#include <typeinfo>

namespace {
constexpr int kBodyW = 900;
constexpr int kFooterH = 56;
constexpr int kRowGap = 24;

QStringList keys(const QString &prefix, const QString &suffix, bool withI)
{
    // Weightings A, C, Z, each with time weightings F, S and (when offered) I.
    QStringList out;
    for (const char *w : {"A", "C", "Z"})
        for (const char *t : {"F", "S", "I"}) {
            if (!withI && QLatin1String(t) == QLatin1String("I"))
                continue;
            out << prefix + QLatin1String(w) + QLatin1String(t) + suffix;
        }
    return out;
}
} // namespace

QList<QLXChartSetting::Group> QLXChartSetting::groupsFor(const QLXSLMChartCfg &cfg)
{
    // The exact class decides, not inheritance: octave and FFT charts derive
    // from the SLM class but their meters send no I-weighted levels.
    const bool withI = typeid(cfg) == typeid(QLXSLMChartCfg) || typeid(cfg) == typeid(QLXStatisticsChartCfg);
    const QString L = QStringLiteral("L");
    return {
        {QStringLiteral("声压级"), keys(L, QString(), withI)},
        {QStringLiteral("最大值"), keys(L, QStringLiteral("Max"), withI)},
        {QStringLiteral("最小值"), keys(L, QStringLiteral("Min"), withI)},
        {QStringLiteral("等效声压级"),
         {QStringLiteral("LAeq"), QStringLiteral("LCeq"), QStringLiteral("LZeq")}},
        {QStringLiteral("峰值声压级"),
         {QStringLiteral("LApeak"), QStringLiteral("LCpeak"), QStringLiteral("LZpeak")}},
    };
}

QLXChartSetting::QLXChartSetting(double width, double height, std::function<void()> onClose,
                                 std::function<void()> onChanged, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                                 QWidget *parent)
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

    auto *groups = new QWidget;
    groups->setFixedHeight(int(height) - kFooterH);
    auto *col = new QVBoxLayout(groups);
    col->setContentsMargins(30, 20, 10, 20);
    col->setSpacing(kRowGap);
    if (m_cfg) {
        for (const Group &g : groupsFor(*m_cfg)) {
            auto *row = new QLXItemSelected(g.label, 80, 32, 780, g.keys, selectedKeys);
            col->addWidget(row);
            m_rows << row;
        }
    }
    col->addStretch(1);
    lay->addWidget(groups);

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

void QLXChartSetting::confirm()
{
    if (m_cfg) {
        const auto &chosen = selectedKeys.items();
        m_cfg->listContent = QStringList(chosen.begin(), chosen.end());
    }
    // onChanged may rebuild the chart that owns this dialog: keep the close action.
    auto onClose = m_onClose;
    if (m_onChanged)
        m_onChanged();
    if (onClose)
        onClose();
}

void QLXChartSetting::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
