#pragma once
// One file that failed during an import of record files: collected by the
// local files tree, shown by the import error list.

#include <QString>

struct QLXErrorCode
{
    QString name;
    QString message;
};
