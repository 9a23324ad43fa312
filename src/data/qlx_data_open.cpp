#include "data/qlx_data.h"
QCoro::Task<bool> QLXData::hitTestRealViewSelectedData(QLXDeviceNodePtr node) { co_return bool(node); }
