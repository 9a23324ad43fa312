/*
 * Draws a tab whose chosen state lives in the user config, not in the button. A tap writes its
 * index to mainViewIndex, and each tab watches that value and repaints, so the underline moves
 * from one tab to another without the tabs knowing each other.
 */
#include "card/qlx_main_menu_button.h"

#include "cfg/qlx_config.h"
#include "utils/widgets/qlx_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QLXUsrConfig *usrConfig()
{
    auto *config = QLXConfig::to();
    return config ? config->usrConfig.get() : nullptr;
}
constexpr int kUnderline = 2;
constexpr int kGap = 9;
} // namespace

QLXMainMenuButton::QLXMainMenuButton(const QString &text, int index, double width, QWidget *parent)
    : QWidget(parent), m_index(index)
{
    setFixedWidth(int(width));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_label = new QLXText(text, QLXText::textStyle16w400(Qt::black), Qt::AlignCenter, this);
    auto *col = new QVBoxLayout(this);
    // Reserves the bottom pixels for the underline that paintEvent draws there.
    col->setContentsMargins(0, 0, 0, kUnderline);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(m_label, 0, Qt::AlignHCenter);
    col->addSpacing(kGap);
    if (auto *usr = usrConfig())
        ever(usr->mainViewIndex, this, [this] { update(); });
}

bool QLXMainMenuButton::isChosen() const
{
    auto *usr = usrConfig();
    return usr && usr->mainViewIndex.value() == m_index;
}

void QLXMainMenuButton::choose(int index)
{
    auto *usr = usrConfig();
    if (!usr)
        return;
    // Indexes 0 and 1 also set the collapse state, even if that tab was already chosen; other
    // indexes leave it as it is.
    usr->mainViewIndex.set(index);
    if (index == 0)
        usr->menuCollapsed.set(0);
    else if (index == 1)
        usr->menuCollapsed.set(1);
}

void QLXMainMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(m_hover ? 0x19020D1F : 0x00020D1F));
    if (isChosen())
        p.fillRect(QRect(0, height() - kUnderline, 100, kUnderline), Qt::black);
}

void QLXMainMenuButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void QLXMainMenuButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void QLXMainMenuButton::mousePressEvent(QMouseEvent *e)
{
    // A press of another button while the left one is held clears the flag, which cancels the tap.
    m_pressed = e->button() == Qt::LeftButton;
    e->accept();
}

void QLXMainMenuButton::mouseReleaseEvent(QMouseEvent *e)
{
    const bool was = m_pressed;
    m_pressed = false;
    // Letting go outside the tab does nothing, so a press can be taken back by dragging away.
    if (was && rect().contains(e->position().toPoint()))
        choose(m_index);
}
