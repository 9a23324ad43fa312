/*
 * Lays out a row of cards above a cancel and confirm footer and leaves the meaning of the cards to
 * the subclasses. A subclass calls `setCards` once at construction and again after each change of
 * choice, with the selection already worked out. The body holds no choice itself: it only runs the
 * tap, confirm and close callbacks it was given.
 */
#include "pages/statistic/qlx_statistics_chart_type_body.h"

#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kFooterH = 56;
}

QLXStatisticsChartTypeBody::QLXStatisticsChartTypeBody(double width, double height,
                                                       std::function<void()> onClose,
                                                       std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose)), m_onConfirm(std::move(onConfirm))
{
    setFixedSize(int(width), int(height));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *area = new QWidget;
    // The footer's share is taken off the given height: 372 leaves 316 for the cards. A height
    // below 56 gives 0 rather than a negative size.
    area->setFixedHeight(std::max(0, int(height) - kFooterH));
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(30, 20, 10, 20);
    col->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    // This stretch must stay the last item, as it keeps the cards to the left; `setCards`
    // therefore inserts before it by index instead of appending.
    m_row->addStretch(1);
    col->addLayout(m_row);
    col->addStretch(1);
    lay->addWidget(area);

    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] {
        if (m_onClose)
            m_onClose();
    }));
    m_confirm = new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] {
        // The confirm action may add a chart and rebuild the page beneath; keep the close action.
        auto onClose = m_onClose;
        if (m_onConfirm)
            m_onConfirm();
        // Only the local copy is used from here on, since the confirm action may have destroyed
        // this body.
        if (onClose)
            onClose();
    }));
    lay->addWidget(new QLXDialogFooter({m_cancel, m_confirm}));
}

void QLXStatisticsChartTypeBody::setCards(const QList<Card> &cards)
{
    // Old cards are hidden at once so they don't show beside the new ones, but deleted later
    // because one of them may still be running the tap that led here.
    for (QLXAtlasCardBox *c : std::as_const(m_cards)) {
        m_row->removeWidget(c);
        c->hide();
        c->deleteLater();
    }
    m_cards.clear();
    m_captions.clear();
    int at = 0;
    for (const Card &c : cards) {
        auto tap = c.onTap;
        auto *card = new QLXAtlasCardBox(c.caption, c.picture, c.selected, [tap](bool) {
            if (tap)
                tap();
        });
        m_row->insertWidget(at++, card);
        m_cards << card;
        m_captions << c.caption;
    }
}

void QLXStatisticsChartTypeBody::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
