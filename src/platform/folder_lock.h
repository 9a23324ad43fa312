#pragma once
// Who holds a folder, as the operating system keeps it: the lock belongs to
// the process that took it and is dropped when that process ends, however it
// ends, so it is never stale and never needs taking over. Nothing is written
// for it where the folder itself can be locked (a full or read-only disk).

#include <QString>
#include <QtGlobal>
#include <memory>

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
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Where the folder itself cannot be locked, this file in it is.
    static QString fileName() { return QStringLiteral("instance.lock"); }
    // A short name for the folder, the same for every spelling of its path:
    // programs on different folders (tests with a HOME of their own) never meet.
    static QString key(const QString &folder);

private:
    FolderLock() = default;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool localPeerIsThisUser(qintptr socketDescriptor);
