/*
 * Stacks the counter cards, the toolbar and the meter table in one white column inside a scroll
 * area, the table taking whatever height is left.
 */
#include "pages/device/qlx_device_page.h"

#include "pages/device/qlx_device_list_page.h"
#include "pages/device/qlx_device_statistic_page.h"
#include "pages/device/qlx_device_tool_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

QLXDevicePage::QLXDevicePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("devicePage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size, so a narrower window gives the toolbar less width
    // to wrap in; scroll bars come in only once the content's minimum size no longer fits.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("devicePageContent"));
    content->setAutoFillBackground(true);
    content->setPalette(pal);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(0);
    m_statistic = new QLXDeviceStatisticPage(content);
    m_statistic->setFixedHeight(100);
    col->addWidget(m_statistic);
    col->addSpacing(24);
    m_tool = new QLXDeviceToolPage(content);
    // 80 high in one line; a narrow window wraps the controls and the box grows.
    m_tool->setMinimumHeight(80);
    // The alignment keeps the toolbar on the left at no more than its preferred width, instead of
    // stretching it across the column.
    col->addWidget(m_tool, 0, Qt::AlignLeft | Qt::AlignTop);
    col->addSpacing(24);
    m_list = new QLXDeviceListPage(content);
    m_list->setMinimumHeight(240);
    col->addWidget(m_list, 1);
    // The scroll area takes ownership of the content, which was created without a parent.
    m_scroll->setWidget(content);
}
