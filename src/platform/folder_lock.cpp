#include "platform/folder_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

QString FolderLock::key(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(folder).absolutePath());
#ifdef Q_OS_WIN
    path = path.toLower();
#endif
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Tarvik-") + QString::fromLatin1(hash.left(32));
}

#ifdef Q_OS_WIN

std::unique_ptr<FolderLock> FolderLock::tryTake(const QString &folder, State *state, QString *why)
{
    // A named mutex is given up by the system when its owner ends.
    const std::wstring name = (QStringLiteral("Local\\") + key(folder)).toStdWString();
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!h) {
        *state = State::unavailable;
        if (why)
            *why = QStringLiteral("system error %1").arg(GetLastError());
        return nullptr;
    }
    const DWORD w = WaitForSingleObject(h, 0);
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) {
        std::unique_ptr<FolderLock> lock(new FolderLock);
        lock->m_handle = h;
        *state = State::taken;
        return lock;
    }
    CloseHandle(h);
    *state = State::heldByOther;
    return nullptr;
}

FolderLock::~FolderLock()
{
    ReleaseMutex(m_handle);
    CloseHandle(m_handle);
}

bool localPeerIsThisUser(qintptr)
{
    // The pipe's server is made for this user only (QLocalServer::UserAccessOption).
    return true;
}

#else

namespace {
// 0, or why the lock could not be had.
int lockNow(int fd)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}
} // namespace

std::unique_ptr<FolderLock> FolderLock::tryTake(const QString &folder, State *state, QString *why)
{
    const QByteArray dir = QFile::encodeName(folder);
    // Not inherited by what the program starts: a child that outlives it
    // would hold the folder on.
    int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : lockNow(fd);
    if (err != 0 && err != EWOULDBLOCK) {
        // Some file systems lock only files (NFS maps these locks onto record
        // locks, which want a file open for writing).
        if (fd >= 0)
            ::close(fd);
        const QByteArray file = dir + '/' + QFile::encodeName(fileName());
        fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0)
            fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        err = fd < 0 ? errno : lockNow(fd);
    }
    if (err == 0) {
        std::unique_ptr<FolderLock> lock(new FolderLock);
        lock->m_fd = fd;
        *state = State::taken;
        return lock;
    }
    if (fd >= 0)
        ::close(fd);
    *state = err == EWOULDBLOCK ? State::heldByOther : State::unavailable;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(err));
    return nullptr;
}

FolderLock::~FolderLock()
{
    ::close(m_fd); // the lock goes with its last descriptor
}

bool localPeerIsThisUser(qintptr socketDescriptor)
{
#ifdef SO_PEERCRED
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socketDescriptor), &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

#endif
