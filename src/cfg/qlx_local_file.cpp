/*
 * Reads and replaces whole text files in the application data folder through one shared handle per
 * name. Neither coroutine awaits anything, so the disk work is over when the call returns.
 */
#include "cfg/qlx_local_file.h"

#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

QLXLocalFile &QLXLocalFile::get(const QString &fileName)
{
    // The map owns each handle through a pointer, so references handed out stay valid as names are
    // added.
    static std::map<QString, std::unique_ptr<QLXLocalFile>> cache;
    auto &slot = cache[fileName];
    if (!slot)
        slot.reset(new QLXLocalFile(fileName));
    return *slot;
}

QString QLXLocalFile::path() const { return QDir(AppPaths::appDataDir()).filePath(m_fileName); }

QCoro::Task<QString> QLXLocalFile::readAsString()
{
    const QString p = path();
    if (!QFileInfo::exists(p))
        co_return QString();
    QString err;
    auto bytes = FileIo::readFile(p, &err);
    if (!bytes) {
        qlxlog::error(QStringLiteral("read %1: %2").arg(p, err));
        co_return QString();
    }
    co_return QString::fromUtf8(*bytes);
}

QCoro::Task<bool> QLXLocalFile::write(QString text, FileIo::SaveError *error)
{
    co_return FileIo::saveToFile(path(), text.toUtf8(), error, FileIo::SaveMode::durable);
}
