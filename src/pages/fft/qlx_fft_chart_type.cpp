/*
 * Shows two cards for picking a chart type above a cancel and confirm footer. The opener's
 * observable holds the choice: a tap on a card sets it, and syncCards() checks the cards from it,
 * also when it is changed elsewhere. Confirming runs the opener's action before closing;
 * cancelling only closes and does not restore the earlier type.
 */
#include "pages/fft/qlx_fft_chart_type.h"

#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kFooterH = 56;
} // namespace

QLXFFTChartType::QLXFFTChartType(double width, double height, std::function<void()> onClose,
                                 std::function<void()> onConfirm, Observable<QLXChartType> *selectedType,
                                 QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_onConfirm(std::move(onConfirm)), m_type(selectedType)
{
    setFixedSize(int(width), int(height));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *area = new QWidget;
    // The cards get the height the footer leaves, never less than zero: a body 300 high leaves
    // 244, one 40 high leaves 0.
    area->setFixedSize(int(width), std::max(0, int(height) - kFooterH));
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(30, 20, 10, 20);
    row->setSpacing(10);
    // A tap always picks its card: tapping the chosen one keeps it chosen.
    auto pick = [this](QLXChartType t) {
        // The checked flag the card reports is ignored, because the observable alone decides which
        // card is on.
        return [this, t](bool) {
            if (m_type)
                m_type->set(t);
            // Called directly so that the checks are put right even if setting an unchanged value
            // notifies nobody.
            syncCards();
        };
    };
    // Without an observable the level-time card starts out checked.
    const bool isFft = m_type && m_type->value() == QLXChartType::fft;
    m_line = new QLXAtlasCardBox(QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), !isFft,
                                 pick(QLXChartType::line));
    m_fft = new QLXAtlasCardBox(QStringLiteral("FFT"), QStringLiteral("images/chart_fft.png"), isFft,
                                pick(QLXChartType::fft));
    row->addWidget(m_line, 0, Qt::AlignTop);
    row->addWidget(m_fft, 0, Qt::AlignTop);
    row->addStretch(1);
    lay->addWidget(area);

    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] {
        if (m_onClose)
            m_onClose();
    }));
    m_confirm = new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] {
        // Closing deletes this body; take both actions first.
        auto onConfirm = m_onConfirm;
        auto onClose = m_onClose;
        if (onConfirm)
            onConfirm();
        if (onClose)
            onClose();
    }));
    lay->addWidget(new QLXDialogFooter({m_cancel, m_confirm}));

    if (m_type)
        ever(*m_type, this, [this] { syncCards(); });
}

// Derives both checks from one test, so exactly one card is on: any type other than fft checks the
// level-time card.
void QLXFFTChartType::syncCards()
{
    const bool isFft = m_type && m_type->value() == QLXChartType::fft;
    m_line->setChecked(!isFft);
    m_fft->setChecked(isFft);
}

void QLXFFTChartType::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
