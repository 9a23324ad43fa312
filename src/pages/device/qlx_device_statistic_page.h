#pragma once
// The two counter cards over the device management page: all managed meters
// and the connected ones.

#include <QWidget>

class QLXDeviceConnectedCard;

class QLXDeviceStatisticPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXDeviceStatisticPage(QWidget *parent = nullptr);
    QLXDeviceConnectedCard *totalCard() const { return m_total; }
    QLXDeviceConnectedCard *connectedCard() const { return m_connected; }

private:
    QLXDeviceConnectedCard *m_total = nullptr;
    QLXDeviceConnectedCard *m_connected = nullptr;
};
