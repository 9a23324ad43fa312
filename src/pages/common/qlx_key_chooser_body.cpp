/*
 * Turns the given rows into toggle groups and wires the three buttons to them. The constructor
 * seeds selectedKeys from the chart configuration and hands that one list to every row, so rows
 * and buttons act on the same selection. Cancelling only runs the close action; confirming writes
 * the list to the configuration, then runs the change action, then the close action.
 */
#include "pages/common/qlx_key_chooser_body.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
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

QLXKeyChooserBody::QLXKeyChooserBody(double height, std::function<void()> onClose,
                                     std::function<void()> onChanged,
                                     std::shared_ptr<QLXSLMChartCfg> chartCfg, const QList<Row> &rows,
                                     int gapBelow, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_onChanged(std::move(onChanged)),
      m_cfg(std::move(chartCfg))
{
    setFixedSize(kBodyW, int(height));
    // Without a configuration the selection starts empty, and confirm() later writes nothing but
    // still runs both actions.
    if (m_cfg)
        selectedKeys.assign(std::vector<QString>(m_cfg->listContent.begin(), m_cfg->listContent.end()));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *area = new QWidget;
    // The footer's 56 come off the body height, so a height of 400 leaves 344 for the rows; a
    // height below 56 gives 0, not a negative size.
    area->setFixedHeight(std::max(0, int(height) - kFooterH));
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(30, 20, 10, 20);
    col->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            col->addSpacing(rows[i].gapAbove);
        auto *row = new QLXItemSelected(rows[i].label, 80, 32, 780, rows[i].keys, selectedKeys);
        col->addWidget(row);
        m_rows << row;
    }
    if (gapBelow > 0)
        col->addSpacing(gapBelow);
    col->addStretch(1);
    lay->addWidget(area);

    // Clears the working copy alone: the configuration keeps its keys until confirm() runs.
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

void QLXKeyChooserBody::confirm()
{
    // The write comes before m_onChanged so that the callback finds the new keys in the
    // configuration.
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

void QLXKeyChooserBody::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
