/*
 * Claims a folder for one process through locks that the system gives up when the process ends: a
 * named mutex on Windows, flock elsewhere. FolderLock holds a single lock. FolderHold joins the
 * folder's own lock with an optional second lock file: it makes do with one when the other is
 * unavailable, but gives up when either is held elsewhere. isInPlace() tells whether what was
 * locked is still what the path names, and keepUp() takes a lost lock again. `state` must not be
 * null; `why` may be.
 */
#include "platform/folder_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
bool g_fileLocksOnly = false;
} // namespace

void FolderLock::setFileLocksOnly(bool on)
{
    g_fileLocksOnly = on;
}

// Processes that reach the folder by different spellings or through links must get the same key,
// hence the canonical path; a folder that does not exist yet has none and uses its cleaned
// absolute path. Hashing gives 39 characters whatever the path's length, with no separator in
// them.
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
    // An abandoned mutex belonged to a thread that ended without releasing it; the wait hands it
    // over all the same, so a crash does not leave the folder locked.
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) {
        std::unique_ptr<FolderLock> lock(new FolderLock);
        lock->m_handle = h;
        lock->m_path = folder;
        *state = State::taken;
        return lock;
    }
    CloseHandle(h);
    *state = State::heldByOther;
    return nullptr;
}

std::unique_ptr<FolderLock> FolderLock::tryTakeFile(const QString &, State *state, QString *why)
{
    // The mutex above lives outside the folder already.
    *state = State::unavailable;
    if (why)
        *why = QStringLiteral("not needed here");
    return nullptr;
}

bool FolderLock::isInPlace() const
{
    return true;
}

FolderLock::~FolderLock()
{
    // Windows ties a mutex to the thread that took it, so the release has to happen on that
    // thread.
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
        // Does not wait: a lock held elsewhere comes back at once as EWOULDBLOCK. flock belongs to
        // the opened file, so a second open within this process is refused as well.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// Device and inode together identify a file. A path deleted and made again has another inode while
// the old file is held open, so the comparison fails.
bool sameFile(int fd, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
} // namespace

std::unique_ptr<FolderLock> FolderLock::tryTake(const QString &folder, State *state, QString *why)
{
    const QByteArray dir = QFile::encodeName(folder);
    // Not inherited by what the program starts: a child that outlives it
    // would hold the folder on.
    int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With file locks forced, EINVAL stands for a folder that cannot be locked and leads into the
    // fallback below.
    int err = fd < 0 ? errno : g_fileLocksOnly ? EINVAL : lockNow(fd);
    QByteArray locked = dir;
    // EWOULDBLOCK must not reach the fallback: the folder is held, and locking the file inside it
    // would give it a second holder.
    if (err != 0 && err != EWOULDBLOCK) {
        // Some file systems lock only files (NFS maps these locks onto record
        // locks, which want a file open for writing).
        if (fd >= 0)
            ::close(fd);
        locked = dir + '/' + QFile::encodeName(fileName());
        // O_NOFOLLOW refuses a link under this name, so no file elsewhere is made or locked. If
        // opening for writing fails, a file that is already there may still be opened for reading
        // and locked that way.
        fd = ::open(locked.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0)
            fd = ::open(locked.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        err = fd < 0 ? errno : lockNow(fd);
    }
    if (err == 0) {
        std::unique_ptr<FolderLock> lock(new FolderLock);
        lock->m_fd = fd;
        // Either the folder or the file in it, whichever took the lock; isInPlace() compares
        // against this name.
        lock->m_path = QFile::decodeName(locked);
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

std::unique_ptr<FolderLock> FolderLock::tryTakeFile(const QString &path, State *state, QString *why)
{
    const QByteArray file = QFile::encodeName(path);
    // A holder that lets go removes the file: the one this start locked may
    // be that one, and the name another file by now.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        const int err = fd < 0 ? errno : lockNow(fd);
        // Compared after locking, since until then the former holder could still remove the name.
        // A mismatch means the lock is on a file that nobody else can find, so it is dropped and
        // the name opened again.
        if (err == 0 && !sameFile(fd, file)) {
            ::close(fd);
            continue;
        }
        if (err == 0) {
            std::unique_ptr<FolderLock> lock(new FolderLock);
            lock->m_fd = fd;
            lock->m_path = path;
            lock->m_removeAtEnd = true;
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
    // Another process is taking and leaving it as we look: asked again later.
    *state = State::heldByOther;
    if (why)
        *why = QStringLiteral("changing hands");
    return nullptr;
}

bool FolderLock::isInPlace() const
{
    return sameFile(m_fd, QFile::encodeName(m_path));
}

// The name is removed while the lock is still held. Closed first, the file could be locked by
// another process in between and then lose its name.
FolderLock::~FolderLock()
{
    // Only while the name is still this lock's own file: never one that
    // another process may hold.
    if (m_removeAtEnd && isInPlace())
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd); // the lock goes with its last descriptor
}

// The peer's user id comes from the kernel, not from anything the peer sends, and a query that
// fails counts as another user.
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

std::unique_ptr<FolderHold> FolderHold::tryTake(const QString &folder, const QString &outerLock,
                                                FolderLock::State *state, QString *why)
{
    std::unique_ptr<FolderLock> own = FolderLock::tryTake(folder, state, why);
    // Only a lock held elsewhere ends it here; an unavailable one leaves `own` null, and the
    // second lock may still do.
    if (*state == FolderLock::State::heldByOther)
        return nullptr;
    std::unique_ptr<FolderLock> outer;
    if (!outerLock.isEmpty()) {
        FolderLock::State outerState;
        QString outerWhy;
        outer = FolderLock::tryTakeFile(outerLock, &outerState, &outerWhy);
        if (outerState == FolderLock::State::heldByOther) {
            // The folder's own lock goes back with `own`: the holder of the
            // second one holds the folder.
            *state = outerState;
            if (why)
                *why = outerWhy;
            return nullptr;
        }
        // Neither lock could be had, so both reasons are told, the folder's first.
        if (!own && !outer && why)
            *why += QStringLiteral("; %1: %2").arg(outerLock, outerWhy);
    }
    if (!own && !outer)
        return nullptr;
    std::unique_ptr<FolderHold> hold(new FolderHold);
    hold->m_folder = folder;
    hold->m_outerPath = outerLock;
    hold->m_own = std::move(own);
    // Set again because a folder that could not be locked left `unavailable` here, although the
    // second lock was taken.
    hold->m_outer = std::move(outer);
    *state = FolderLock::State::taken;
    return hold;
}

FolderHold::~FolderHold()
{
    // In the opposite order of taking.
    m_outer.reset();
    m_own.reset();
}

bool FolderHold::isInPlace() const
{
    // keepUp() may replace a lock on another thread; the mutex keeps it from going while it is
    // being looked at.
    const std::lock_guard<std::mutex> lock(m_mutex);
    return (!m_own || m_own->isInPlace()) && (!m_outer || m_outer->isInPlace());
}

// Takes again each lock whose file or folder has gone, and returns what happened in words, empty
// when both are in place. A lock that cannot be had again leaves the old object where it is, so
// the next call finds it out of place and tries once more.
QString FolderHold::keepUp(bool *heldByOther)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    QStringList told;
    if (heldByOther)
        *heldByOther = false;
    if (m_own && !m_own->isInPlace()) {
        // A removed folder has to exist again before it can be opened and locked.
        QDir().mkpath(m_folder);
        FolderLock::State state;
        QString why;
        if (auto again = FolderLock::tryTake(m_folder, &state, &why)) {
            m_own = std::move(again);
            told << QStringLiteral("the data folder was removed or replaced: locked again");
        } else {
            if (heldByOther && state == FolderLock::State::heldByOther)
                *heldByOther = true;
            told << QStringLiteral("the data folder was removed or replaced and cannot be locked again (%1)")
                        .arg(state == FolderLock::State::heldByOther
                                 ? QStringLiteral("another process holds it")
                                 : why);
        }
    }
    if (m_outer && !m_outer->isInPlace()) {
        FolderLock::State state;
        QString why;
        if (auto again = FolderLock::tryTakeFile(m_outerPath, &state, &why)) {
            // The old lock is destroyed here, after the new file has taken the name. Its
            // destructor finds another file there and leaves it, so the new lock keeps its name.
            m_outer = std::move(again);
            told << QStringLiteral("%1 was removed: made again").arg(m_outerPath);
        } else {
            if (heldByOther && state == FolderLock::State::heldByOther)
                *heldByOther = true;
            told << QStringLiteral("%1 was removed and cannot be made again (%2)")
                        .arg(m_outerPath, state == FolderLock::State::heldByOther
                                              ? QStringLiteral("another process holds it")
                                              : why);
        }
    }
    return told.join(QStringLiteral("; "));
}
