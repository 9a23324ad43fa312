#pragma once
// The one place that writes files: through QSaveFile, so an old file survives
// any failure, into a folder created when missing (unless told not to).

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

class QSaveFile;

namespace FileIo {
// What stopped a save, in the few kinds the user is told about in words;
// `noFile`: the file to be copied is not there (its folder is).
enum class SaveFailure {
    noSpace,
    permissionDenied,
    readOnly,
    noFolder,
    noFile,
    nameTooLong,
    danglingLink,
    other
};

struct SaveError
{
    SaveFailure reason = SaveFailure::other;
    std::error_code code; // the system's error, when it gave one
    QString text;         // the system's own words
};

// `durable` also forces the data onto the disk before the new file replaces
// the old one: for the program's own settings, lists and layouts.
enum class SaveMode { plain, durable };

// A missing folder is made for the program's own files; a file the user
// named fails instead, so no folder appears that the user did not make.
enum class MissingFolder { make, refuse };

// Writes atomically: every write, the flush and (when durable) the sync are
// checked before the rename, so on failure the old file is untouched and
// `error` says why. A link to a missing file is refused, not followed: it
// would make a file wherever the link points.
bool saveToFile(const QString &path, const QByteArray &data, SaveError *error = nullptr,
                SaveMode mode = SaveMode::plain, MissingFolder folder = MissingFolder::make);

// A file written piece by piece, for content too large to hold whole: the
// old file stays until commit() succeeds, and a stream dropped (or failed)
// before that leaves nothing behind.
class SaveStream
{
public:
    explicit SaveStream(QString path, MissingFolder folder = MissingFolder::make);
    ~SaveStream(); // cancels what was not committed
    SaveStream(const SaveStream &) = delete;
    SaveStream &operator=(const SaveStream &) = delete;

    bool open(SaveError *error = nullptr);
    bool write(const char *data, qsizetype size, SaveError *error = nullptr);
    bool commit(SaveError *error = nullptr, SaveMode mode = SaveMode::plain);
    void cancel();
    bool isOpen() const { return m_file != nullptr; }
    qint64 written() const { return m_written; }

private:
    void startWriteBack();

    QString m_path;
    MissingFolder m_folder;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
    qint64 m_writtenBack = 0; // bytes handed to the disk so far
};
// Copies a file whole or not at all: the copy goes to a temporary name
// beside `to`, is synced, and takes its name only when complete; on failure
// nothing is left at `to` nor beside it. Never replaces a file at `to`.
bool copyFile(const QString &from, const QString &to, SaveError *error = nullptr);
// A symbolic link whose target is missing (or a loop of links).
bool isDanglingLink(const QString &path);
// Nothing at all is at `path`. A link to a missing file is something: a
// store that cannot be read, not one that was never written.
bool isMissing(const QString &path);
// Whole file, or nothing when it is missing or unreadable.
std::optional<QByteArray> readFile(const QString &path, QString *error = nullptr);
// Pushes a folder's entries onto the disk, so that a file renamed into it is
// there after a power cut, not the old one. Every safe save does it after
// its rename; a failure is logged, the file is in place all the same.
bool syncFolder(const QString &folder);
// Told of every folder sync and whether the system took it (tests watch
// what cannot be seen from outside); null for none.
void setFolderSyncObserver(std::function<void(const QString &folder, bool synced)> observer);
// Keeps a stored file that did not load cleanly as "<path>.bad", before any
// save can replace it; the original stays in place. An older copy is never
// replaced: the next name of "<path>.bad.1", "<path>.bad.2" ... that holds no
// file is taken, and none where a copy already holds the same bytes. `copy`
// gets the copy's path.
// False with `error` when the original cannot be read or the copy not written.
bool keepBadCopy(const QString &path, SaveError *error = nullptr, QString *copy = nullptr);
} // namespace FileIo

// Turns a name from a meter or a user into one path component: ordinary names
// stay as they are; separators, "..", control and reserved characters and
// reserved device names are escaped, so the result can never leave its folder.
QString safePathComponent(const QString &name);
// True when `path` (made absolute and clean) lies inside `folder`.
bool isPathInside(const QString &folder, const QString &path);
