#pragma once
// What every stored file of the program keeps to: it is written only once it
// was loaded (defaults never replace what was not read yet); an original that
// loaded only in part is never replaced while its ".bad" copy is missing; a
// change of the user's that failed to save stays owed until a save succeeds.
// A write that holds nothing the user changed (defaults never written, a
// repaired file) is only due: tried by every save, never told as a loss.

#include "platform/file_io.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One stored file that could not be written, and why.
struct QLXSaveFailure
{
    QString path;
    FileIo::SaveError error;
};

// Who asked for a save, which decides how a failure is told: a requested save
// shows every failure; the periodic save only the first of a run of them; the
// exit save none, its caller asks the user what to do.
enum class QLXSaveKind { requested, periodic, exit };

class QLXStoreGuard
{
public:
    struct File
    {
        QString path;
        QByteArray bytes;
    };

    explicit QLXStoreGuard(QString name) : m_name(std::move(name)) {}

    void setLoaded() { m_loaded = true; }
    bool isLoaded() const { return m_loaded; }

    // What a damaged file of this store costs the user (a translation key),
    // named when it is reset.
    void setResetLabel(QString label) { m_resetLabel = std::move(label); }
    // Keeps `path`, which did not load cleanly, as "<path>.bad" (or the next
    // free number) and tells the user what was reset (`label`, else the
    // store's) and where the copy is. When the copy cannot be made the user
    // is told so instead, and the store's saves are refused until a later
    // save manages the copy.
    bool keepBadCopy(const QString &path, const QString &label = {});
    // The same, put off until the user can be told (a store read before there
    // is a window): every write makes the copy first, and keepOwedCopies()
    // makes it, or tells why it cannot, once there is a window.
    void keepBadCopyLater(const QString &path);
    void keepOwedCopies();

    // From holdResetNews() on, every store reset from a damaged file is told
    // together, in one message, by tellResetNews(); outside of it at once.
    static void holdResetNews();
    static void tellResetNews();

    // Another program holds the data folder now: no store writes anything
    // from here on, and a write says it did without touching the disk.
    static void setWritesStopped(bool stopped);
    static bool writesStopped();
    // Whether the data folder is still this program's to write: while
    // another process holds it (both its locks removed and taken) nothing is
    // written, and the write stays as owed or due as it was. Null: always.
    static void setFolderCheck(std::function<bool()> holds);

    // A change of the user's waits to be written: lost if it cannot be.
    void markOwed() { m_owed = true; }
    bool isOwed() const { return m_owed; }
    // The file should be written, but nothing of the user's is lost if it
    // cannot be.
    void markDue() { m_due = true; }
    bool isDue() const { return m_due; }
    // A file the store read at the start or wrote in this run, and that is
    // gone now (its folder removed, say): the store is written back whole.
    bool needsWrite() const { return m_owed || m_due || hasLostFile(); }
    void noteRead(const QString &path);
    bool hasLostFile() const;
    // The last save of an owed change failed; it stays owed.
    bool hasFailed() const { return m_failure.has_value(); }
    const std::optional<QLXSaveFailure> &failure() const { return m_failure; }

    // Writes the store's files in order, but for those that already say what
    // they would be written with (the same bytes, or the same JSON with its
    // keys in another order); true when all say it afterwards. Refused
    // (false, nothing told) before the load. A failure with a change owed
    // is logged, told as `kind` says, and kept in failure(); without one it
    // is only logged and the write stays due.
    bool write(const std::vector<File> &files, QLXSaveKind kind);
    // The same with the files put together by `build`, which may throw: the
    // failure then names `path`.
    bool write(const QString &path, const std::function<std::vector<File>()> &build, QLXSaveKind kind);

private:
    void fail(const QString &path, const FileIo::SaveError &error, QLXSaveKind kind);
    // A file stands where the folder of `path` should be: told once, true.
    bool tellInTheWay(const QString &path, const QStringList &lost);
    bool makeOwedCopies(FileIo::SaveError *error, QString *path);
    QStringList lostFiles() const;

    QString m_name;
    QString m_resetLabel;
    bool m_loaded = false;
    bool m_owed = false;
    bool m_due = false;
    bool m_dueFailed = false; // told in the log once a run
    QStringList m_copiesOwed;
    QStringList m_onDisk; // read at the start or written since
    bool m_toldInTheWay = false;
    std::optional<QLXSaveFailure> m_failure;
};
