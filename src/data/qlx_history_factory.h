#pragma once
// A new, empty record object of the kind that parses the app's files.

#include "utils/qlx_app_type.h"

#include <QString>
#include <memory>

class QLXHistoryData;

std::shared_ptr<QLXHistoryData> qlxCreateHistoryData(QLXAppType app, const QString &name, const QString &sn,
                                                     const QString &path);
