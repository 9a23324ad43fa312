/*
 * Builds the body of a dialog that picks one of two chart kinds from picture cards and ends in a
 * cancel and a confirm button. The chosen kind lives in an observable owned by the caller. A tap
 * on a card just writes to it, and showSelection, run at the end of construction and again on a
 * change, turns the value into the two check marks. The confirm callback carries no argument, so
 * the caller reads the kind from that same observable.
 */
#include "pages/octave/qlx_oct_chart_type.h"

#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

QString QLXOctChartType::barPicture(QLXAppType appType)
{
    return appType == QLXAppType::oct1 ? QStringLiteral("images/chart_oct1.png")
                                       : QStringLiteral("images/chart_oct3.png");
}

QLXOctChartType::QLXOctChartType(double width, double height, std::function<void()> onClose,
                                 std::function<void()> onConfirm, QLXAppType appType,
                                 Observable<QLXChartType> *selectedType, QWidget *parent)
    : QWidget(parent), m_selected(selectedType)
{
    setObjectName(QStringLiteral("octChartType"));
    setFixedSize(int(width), int(height));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *upper = new QWidget(this);
    // 56 px of the height stay free for the footer row: a height of 372 leaves 316 for the cards.
    upper->setFixedHeight(int(height) - 56);
    auto *cards = new QHBoxLayout(upper);
    cards->setContentsMargins(30, 20, 10, 20);
    cards->setSpacing(10);
    auto choose = [this](QLXChartType t) {
        return [this, t](bool) {
            // A tap on the chosen card keeps it chosen.
            if (m_selected)
                m_selected->set(t);
        };
    };
    m_line = new QLXAtlasCardBox(QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), false,
                                 choose(QLXChartType::line), upper);
    m_bar = new QLXAtlasCardBox(QStringLiteral("倍频程图"), barPicture(appType), false,
                                choose(QLXChartType::bar), upper);
    cards->addWidget(m_line, 0, Qt::AlignTop);
    cards->addWidget(m_bar, 0, Qt::AlignTop);
    cards->addStretch(1);
    col->addWidget(upper);

    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), onClose));
    m_confirm =
        new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [onConfirm, onClose] {
            // The confirm action runs before the closing one, and either callback may be empty.
            if (onConfirm)
                onConfirm();
            if (onClose)
                onClose();
        }));
    col->addWidget(new QLXDialogFooter({m_cancel, m_confirm}, this));

    showSelection();
    if (m_selected)
        ever(*m_selected, this, [this] { showSelection(); });
}

void QLXOctChartType::showSelection()
{
    // Without an observable the level-time card shows as chosen and taps change nothing.
    const QLXChartType t = m_selected ? m_selected->value() : QLXChartType::line;
    m_line->setChecked(t == QLXChartType::line);
    m_bar->setChecked(t == QLXChartType::bar);
}

void QLXOctChartType::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, QRectF(rect()));
}
