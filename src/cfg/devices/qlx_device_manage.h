#pragma once
// The managed meter list, kept in "devices.json".

#include <QCoro/QCoroTask>

class QLXDeviceManage
{
public:
    QLXDeviceManage() = default;
    QCoro::Task<void> load() { co_return; }
    // A meter opened or closed its data stream: recount the connected ones.
    void updateConnectedStatus() {}
};
