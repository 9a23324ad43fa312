#pragma once
// Who holds a folder, as the operating system keeps it: the lock belongs to
// the process that took it and is dropped when that process ends, however it
// ends, so it is never stale and never needs taking over. Nothing is written
// for it where the folder itself can be locked (a full or read-only disk).

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>

class FolderLock
{
public:
    enum class State {
        taken,       // this process holds it now
        heldByOther, // another process holds it
        unavailable  // no lock can be had there (no such folder, a file system without locks)
    };

    // Tries once, without waiting.
    static std::unique_ptr<FolderLock> tryTake(const QString &folder, State *state, QString *why = nullptr);
    // A lock file of its own at `path`, made when missing (only this user may
    // open it). Its holder removes it when it lets go: a start that opened
    // the file just before then sees, once it has the lock, that the name is
    // no longer its file, and takes the new one.
    static std::unique_ptr<FolderLock> tryTakeFile(const QString &path, State *state, QString *why = nullptr);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Whether what is locked is still what its path names: false once the
    // folder or the file was removed, or another put in its place.
    bool isInPlace() const;

    // Where the folder itself cannot be locked, this file in it is.
    static QString fileName() { return QStringLiteral("instance.lock"); }
    // A short name for the folder, the same for every spelling of its path:
    // programs on different folders (tests with a HOME of their own) never meet.
    static QString key(const QString &folder);
    // Tests: folders are locked as on a file system that locks only files.
    static void setFileLocksOnly(bool on);

private:
    FolderLock() = default;
    QString m_path; // the folder, or the file, that is locked
    bool m_removeAtEnd = false;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// A data folder held by two locks: its own (FolderLock::tryTake) and a lock
// file outside it, in the user's runtime folder, named after the folder's
// path. A folder removed or replaced while it is held, or its lock file
// removed, does not take the second one with it, so a start that goes on only
// with both never runs beside the holder. Both are taken in that order, and a
// start that gets the first but not the second gives the first back.
class FolderHold
{
public:
    // `outerLock` empty: the folder's own lock alone. Taken where either can
    // be had and none is held by another process.
    static std::unique_ptr<FolderHold> tryTake(const QString &folder, const QString &outerLock,
                                               FolderLock::State *state, QString *why = nullptr);
    ~FolderHold();
    FolderHold(const FolderHold &) = delete;
    FolderHold &operator=(const FolderHold &) = delete;

    // Takes again a lock whose folder or file was removed or replaced, the
    // folder made again where it is gone; the old lock is kept until the new
    // one is had. Says what it found, empty when both were in place;
    // `heldByOther` tells whether another process holds one of them now.
    QString keepUp(bool *heldByOther = nullptr);
    // Whether every lock it has is still what its path names (any thread).
    bool isInPlace() const;
    bool hasOwnLock() const { return m_own != nullptr; }
    bool hasOuterLock() const { return m_outer != nullptr; }

private:
    FolderHold() = default;
    QString m_folder;
    QString m_outerPath;
    std::unique_ptr<FolderLock> m_own;
    std::unique_ptr<FolderLock> m_outer;
    mutable std::mutex m_mutex; // keepUp() runs on a thread of its own
};

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool localPeerIsThisUser(qintptr socketDescriptor);
