#pragma once
// The data hub: device tree, selection, search, workspace view type and the
// event buses.

#include <QCoro/QCoroTask>

class QLXData
{
public:
    QCoro::Task<QLXData *> initConfig() { co_return this; }
    static QLXData *to();
};
