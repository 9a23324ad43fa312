#pragma once
// A small file system of a test's own (a tmpfs), so that a disk can really be
// full or read-only. Mounting needs the right to (root on Linux); where it is
// missing, `isMounted()` is false and the test skips.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes = 64 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const;

    // Writes a filler file until not one more byte fits.
    bool fill();
    // Frees the space the filler took.
    bool release();
    // Mounts it again read-only; what it holds stays readable.
    bool makeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Skips the test where no small file system can be mounted.
#define REQUIRE_SMALL_FS(fs)                                                                                 \
    do {                                                                                                     \
        if (!(fs).isMounted())                                                                               \
            QSKIP("mounting a small file system is not permitted here");                                     \
    } while (false)
