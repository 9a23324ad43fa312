/*
 * Shows two counter cards side by side, each handed the address of a counter in the meter manager
 * rather than its present value.
 */
#include "pages/device/qlx_device_statistic_page.h"

#include "cfg/qlx_config.h"
#include "pages/device/qlx_device_connected_card.h"

#include <QHBoxLayout>

QLXDeviceStatisticPage::QLXDeviceStatisticPage(QWidget *parent) : QWidget(parent)
{
    auto *config = QLXConfig::to();
    // Without a configuration or a manager both cards are still built, with a null counter.
    QLXDeviceManage *manage = config ? config->qlxDeviceManage.get() : nullptr;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_total = new QLXDeviceConnectedCard(QStringLiteral("images/device_total.png"),
                                         manage ? &manage->totalCount : nullptr, QStringLiteral("设备总数"),
                                         80, 240, this);
    m_total->setObjectName(QStringLiteral("totalCard"));
    m_connected = new QLXDeviceConnectedCard(QStringLiteral("images/device_connected.png"),
                                             manage ? &manage->connectedCount : nullptr,
                                             QStringLiteral("连接数"), 80, 240, this);
    m_connected->setObjectName(QStringLiteral("connectedCard"));
    row->addWidget(m_total, 0, Qt::AlignTop);
    row->addWidget(m_connected, 0, Qt::AlignTop);
    // The stretch takes the spare width, so the cards stay together on the left.
    row->addStretch(1);
}
