/*
 * Mounts a size-limited tmpfs over a temporary folder on Linux, so that writes under it meet real
 * file system errors. Filling and releasing work through one file named "filler", and the
 * destructor detaches the mount. On other systems nothing is mounted, and filling or remounting
 * reports false.
 */
#include "support/small_fs.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
#ifdef Q_OS_LINUX
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                                           options.constData()) == 0;
#else
    Q_UNUSED(bytes)
#endif
}

SmallFileSystem::~SmallFileSystem()
{
#ifdef Q_OS_LINUX
    // Detaching lazily works even while a file in it is open, and it comes before m_dir, destroyed
    // after this body, removes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

QString SmallFileSystem::filePath(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

bool SmallFileSystem::fill()
{
#ifdef Q_OS_LINUX
    const QByteArray filler = QFile::encodeName(filePath(QStringLiteral("filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    // Whole pages first, then single bytes into the last one.
    for (qsizetype size : {chunk.size(), qsizetype(1)})
        while (::write(fd, chunk.constData(), size_t(size)) == size) {
        }
    // Read before close(), which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
#else
    return false;
#endif
}

bool SmallFileSystem::release()
{
    return QFile::remove(filePath(QStringLiteral("filler")));
}

bool SmallFileSystem::makeReadOnly()
{
#ifdef Q_OS_LINUX
    // The remount fails while a file there is open for writing.
    return m_mounted && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                                MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
    return false;
#endif
}
