#pragma once
// The local files tree: groups of record files on disk.

#include <QCoro/QCoroTask>

class QLXLocalManage
{
public:
    QLXLocalManage() = default;
    QCoro::Task<void> load() { co_return; }
    QCoro::Task<void> syncToLocal() { co_return; }
    void updateSearchNode() {}
};
