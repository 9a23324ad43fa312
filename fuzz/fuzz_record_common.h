#pragma once
// Shared steps of the record-file fuzz targets: the input becomes a file
// (the parsers read paths), is loaded, and a loaded record is queried the
// way the views do.

#include "data/qlx_base_data.h"
#include "data/qlx_history_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzrecord {

inline QString writeInput(const char *name, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".tsv"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Loads the file into `record` and, when it loads, asks it what the views ask.
inline bool loadAndQuery(QLXHistoryData &record, const QString &path)
{
    (void)QLXBaseData::loadAppType(path);
    if (!record.loadFile(path))
        return false;
    QStringList keys = record.header;
    keys << QStringLiteral("LAF") << QString();
    (void)record.getLastValues(keys, record.rangeStopText.value());
    (void)record.getLastValues(keys, record.rangeStartText.value());
    (void)record.shortName();
    for (const auto &c : record.recordTimeCurves()) {
        if (c.values.size() != c.times.size())
            __builtin_trap(); // every point has its time
        if (!c.times.isEmpty())
            (void)c.times.last();
    }
    return true;
}

} // namespace fuzzrecord
