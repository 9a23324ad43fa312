/*
 * Stacks the title bar over the work page, which takes all the remaining height, and paints the
 * background and frame behind them.
 */
#include "pages/qlx_home_page.h"

#include "pages/qlx_main_frame.h"
#include "pages/qlx_work_page.h"

#include <QPainter>
#include <QVBoxLayout>

QLXHomePage::QLXHomePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homePage"));
    auto *col = new QVBoxLayout(this);
    // Keeps the children off the outermost pixel, where paintEvent() draws the border; with no
    // margin they would cover it.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    m_title = new QLXTitleBarArea(this);
    m_work = new QLXWorkPage(this);
    col->addWidget(m_title);
    col->addWidget(m_work, 1);
}

void QLXHomePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(0xFFEEEEEE));
    p.setPen(QColor::fromRgba(0xFF9E9E9E));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // cut by one to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
