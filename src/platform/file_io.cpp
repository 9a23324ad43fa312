/*
 * Writes, copies and reads files, sorts system errors into a few kinds of failure, and turns
 * outside names into path components. Saves go through a SaveStream: open() prepares the folder
 * and a QSaveFile, write() fills it, and commit() flushes, syncs if asked, renames and then syncs
 * the folder. The system's error value is cleared before a step that may fail and read right after
 * it, so an old error is not blamed on a new step. A failed write or commit drops the stream,
 * which must be opened again before more is written.
 */
#include "platform/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcFileIo, "tarvik.fileio", QtWarningMsg)

namespace FileIo {

namespace {
// Returns a reference, so the setter and syncFolder() work on the same object. There is no lock
// around it: it has to be set before another thread saves.
std::function<void(const QString &, bool)> &folderSyncObserver()
{
    static std::function<void(const QString &, bool)> observer;
    return observer;
}

std::error_code lastSystemError()
{
#ifdef Q_OS_WIN
    return std::error_code(int(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

void clearSystemError()
{
#ifdef Q_OS_WIN
    SetLastError(0);
#else
    errno = 0;
#endif
}

// The system's code decides first, and `otherwise` counts only when the code is zero or matches no
// kind below. So a folder that cannot be made because the disk is full is told as noSpace,
// although the caller passed noFolder.
SaveFailure classify(const std::error_code &code, SaveFailure otherwise)
{
    if (!code)
        return otherwise;
#ifdef Q_OS_WIN
    if (code.category() == std::system_category() && code.value() == ERROR_WRITE_PROTECT)
        return SaveFailure::readOnly;
#endif
#ifdef EDQUOT
    // A used-up quota has no std::errc value of its own, so the raw number is compared; to the
    // user it is a full disk.
    if (code.category() == std::generic_category() && code.value() == EDQUOT)
        return SaveFailure::noSpace;
#endif
    const std::error_condition c = code.default_error_condition();
    if (c == std::errc::no_space_on_device)
        return SaveFailure::noSpace;
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
        return SaveFailure::permissionDenied;
    if (c == std::errc::read_only_file_system)
        return SaveFailure::readOnly;
    if (c == std::errc::no_such_file_or_directory || c == std::errc::not_a_directory)
        return SaveFailure::noFolder;
    if (c == std::errc::filename_too_long)
        return SaveFailure::nameTooLong;
    return otherwise;
}

// Fills `error` when there is one and returns false in any case, so a caller can report and leave
// in one statement. An empty `text` is replaced by the system's message, provided there is a code.
bool fail(SaveError *error, const std::error_code &code, const QString &text,
          SaveFailure otherwise = SaveFailure::other)
{
    if (error) {
        error->code = code;
        error->reason = classify(code, otherwise);
        error->text = text.isEmpty() && code ? QString::fromLocal8Bit(code.message().c_str()) : text;
    }
    return false;
}

bool danglingLinkError(SaveError *error, const QString &path)
{
    // The empty code makes classify() fall through to danglingLink.
    return fail(error, {},
                QStringLiteral("%1 is a link to the missing %2").arg(path, QFileInfo(path).symLinkTarget()),
                SaveFailure::danglingLink);
}

// Pushes what the system still holds in its caches onto the disk, where a
// full disk can show up for the first time.
bool syncToDisk(int fd)
{
#ifdef Q_OS_WIN
    return fd >= 0 && _commit(fd) == 0;
#else
    return fd >= 0 && ::fsync(fd) == 0;
#endif
}
} // namespace

bool saveToFile(const QString &path, const QByteArray &data, SaveError *error, SaveMode mode,
                MissingFolder folder)
{
    SaveStream file(path, folder);
    // Stops at the first step that fails; the stream's destructor then discards whatever was
    // written.
    return file.open(error) && file.write(data.constData(), data.size(), error) && file.commit(error, mode);
}

SaveStream::SaveStream(QString path, MissingFolder folder) : m_path(std::move(path)), m_folder(folder) {}

SaveStream::~SaveStream()
{
    cancel();
}

bool SaveStream::open(SaveError *error)
{
    // A stream opened a second time drops the file it had not committed.
    cancel();
    if (isDanglingLink(m_path))
        return danglingLinkError(error, m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    std::error_code ec;
    // The folder is looked at before QSaveFile is, so that a missing one is told as noFolder and
    // not as a general failure to open.
    if (m_folder == MissingFolder::refuse) {
        if (!QFileInfo(folder).isDir())
            return fail(error, std::make_error_code(std::errc::no_such_file_or_directory), QString(),
                        SaveFailure::noFolder);
    } else {
        std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), ec);
    }
    if (ec) // whatever else stops it, there is no folder to write into
        return fail(error, ec, QString(), SaveFailure::noFolder);
    auto file = std::make_unique<QSaveFile>(m_path);
    clearSystemError();
    if (!file->open(QIODevice::WriteOnly))
        return fail(error, lastSystemError(), file->errorString());
    // Taken over only once it is open: m_file being set means there is a file to write to, which
    // is what write(), commit() and isOpen() go by.
    m_file = std::move(file);
    m_written = 0;
    m_writtenBack = 0;
    return true;
}

bool SaveStream::write(const char *data, qsizetype size, SaveError *error)
{
    if (!m_file)
        return fail(error, {}, QStringLiteral("file not open"));
    clearSystemError();
    // A short write counts as a failure, and so does an error the file holds although the size was
    // right.
    if (m_file->write(data, size) == size && m_file->error() == QFileDevice::NoError) {
        m_written += size;
        startWriteBack();
        return true;
    }
    // Code and text are taken before cancel(), which closes the file and may overwrite both.
    const std::error_code code = lastSystemError();
    const QString text = m_file->error() == QFileDevice::NoError ? QString() : m_file->errorString();
    cancel();
    return fail(error, code, text);
}

bool SaveStream::commit(SaveError *error, SaveMode mode)
{
    if (!m_file)
        return fail(error, {}, QStringLiteral("file not open"));
    // Qt 6.4 can report a commit as done after the last buffered write failed
    // (a full disk) and rename a cut-off file over the old one: every step is
    // checked before the commit.
    clearSystemError();
    // Moves Qt's buffer to the system first: a sync reaches only what the system has already been
    // given.
    bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
    if (ok && mode == SaveMode::durable)
        ok = syncToDisk(m_file->handle());
    if (!ok) {
        const std::error_code code = lastSystemError();
        const QString text = m_file->error() == QFileDevice::NoError ? QString() : m_file->errorString();
        cancel();
        return fail(error, code, text);
    }
    clearSystemError();
    const bool committed = m_file->commit();
    // Read straight after the commit, before destroying the file can change it.
    const std::error_code code = lastSystemError();
    const QString text = m_file->errorString();
    m_file.reset();
    if (!committed)
        return fail(error, code, text);
    // The rename lives in the folder: without its sync a power cut can
    // bring the old file back. The new one went where a link pointed.
    const QFileInfo written(m_path);
    // If m_path is a link, the rename happened in the target's folder: for /home/a/x.cfg pointing
    // to /srv/x.cfg it is /srv that needs the sync. The canonical path is empty when the file is
    // already gone again; the folder of the given path is used then.
    const QString canonical = written.canonicalFilePath();
    syncFolder(canonical.isEmpty() ? written.absolutePath() : QFileInfo(canonical).absolutePath());
    return true;
}

void SaveStream::startWriteBack()
{
#ifdef Q_OS_LINUX
    // A big file goes to the disk while the rest comes, instead of all at
    // the commit's sync: the caller then waits for the last piece only.
    constexpr qint64 kWriteBackPiece = 8 * 1024 * 1024;
    // With writes of 3 MiB, the first two (6 MiB) pass by here; the third makes 9 MiB, which are
    // flushed and started on their way, and counting goes on from 9. The flush is needed because
    // the kernel cannot write out what still sits in Qt's buffer.
    if (m_written - m_writtenBack < kWriteBackPiece || !m_file->flush())
        return;
    const int fd = m_file->handle();
    if (fd >= 0)
        ::sync_file_range(fd, m_writtenBack, m_written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    // Only the start of the disk write was asked for, without waiting for its end, so a durable
    // commit still needs its own sync.
    m_writtenBack = m_written;
#endif
}

// Does nothing without an open file, so the destructor can call it after a commit too. The byte
// count is left alone, and written() still answers afterwards.
void SaveStream::cancel()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

bool copyFile(const QString &from, const QString &to, SaveError *error)
{
    QFile source(from);
    clearSystemError();
    if (!source.open(QIODevice::ReadOnly)) {
        fail(error, lastSystemError(), source.errorString());
        // "No such file" names a missing folder only when the folder is gone.
        if (error && error->reason == SaveFailure::noFolder && QFileInfo(from).absoluteDir().exists())
            error->reason = SaveFailure::noFile;
        return false;
    }
    // Checked before any data is read, to spare a long copy that would be refused. A link to a
    // missing file does not count as existing here; copy.open() refuses it.
    if (QFileInfo::exists(to))
        return fail(error, std::make_error_code(std::errc::file_exists), QString());
    SaveStream copy(to);
    if (!copy.open(error))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk;
    // Reads 1 MiB at a time, so a big file never sits in memory whole: 2.5 MiB go over in three
    // pieces. Leaving the loop early by a return lets the stream's destructor remove the partial
    // copy.
    while (!source.atEnd()) {
        clearSystemError();
        chunk = source.read(kChunk);
        // An empty piece is either the end of the file or a read error; only the file's error
        // state tells them apart.
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                return fail(error, lastSystemError(), source.errorString());
            break;
        }
        if (!copy.write(chunk.constData(), chunk.size(), error))
            return false;
    }
    // A file that came meanwhile is kept: the copy goes instead.
    if (QFileInfo::exists(to))
        return fail(error, std::make_error_code(std::errc::file_exists), QString());
    return copy.commit(error, SaveMode::durable);
}

bool isDanglingLink(const QString &path)
{
    // isSymbolicLink() looks at the link itself while exists() follows it, so the two together
    // find a link that leads nowhere.
    const QFileInfo info(path);
    return info.isSymbolicLink() && !info.exists();
}

bool isMissing(const QString &path)
{
    return !QFileInfo::exists(path) && !isDanglingLink(path);
}

std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = isDanglingLink(path)
                         ? QStringLiteral("a link to the missing %1").arg(QFileInfo(path).symLinkTarget())
                         : QStringLiteral("no such file");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

bool syncFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    // NTFS keeps its renames in its own journal; a folder cannot be flushed.
    return true;
#else
    clearSystemError();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened and one that cannot be synced end the same way: a warning,
    // and false for the observer and the caller.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        qCWarning(lcFileIo, "folder %s not synced: %s", qPrintable(folder),
                  lastSystemError().message().c_str());
    if (fd >= 0)
        ::close(fd);
    if (auto &observer = folderSyncObserver())
        observer(folder, synced);
    return synced;
#endif
}

void setFolderSyncObserver(std::function<void(const QString &, bool)> observer)
{
    folderSyncObserver() = std::move(observer);
}

bool keepBadCopy(const QString &path, SaveError *error, QString *copy)
{
    if (isDanglingLink(path))
        return danglingLinkError(error, path);
    QString readError;
    clearSystemError();
    const auto bytes = readFile(path, &readError);
    if (!bytes)
        return fail(error, lastSystemError(), readError);
    for (int i = 0;; ++i) {
        const QString name = path + QStringLiteral(".bad") + (i ? QStringLiteral(".%1").arg(i) : QString());
        // A copy that holds this damage already is enough; any other is kept
        // as it is. Whatever else has the name (a folder) makes the copy fail.
        if (QFileInfo(name).isFile()) {
            // A copy that cannot be read gives no bytes and so never matches: it is passed over
            // and kept.
            if (readFile(name) == bytes) {
                if (copy)
                    *copy = name;
                return true;
            }
            continue;
        }
        if (!saveToFile(name, *bytes, error, SaveMode::durable))
            return false;
        if (copy)
            *copy = name;
        return true;
    }
}

} // namespace FileIo

QString safePathComponent(const QString &name)
{
    // The percent sign is escaped as well, so a name that already contains "%2F" becomes "%252F"
    // and does not look like an escaped slash.
    static const QString reserved = QStringLiteral("<>:\"/\\|?*%");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // Two hexadecimal digits in capitals: "a/b" becomes "a%2Fb", and a tab becomes "%09".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || reserved.contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    // Names made only of dots, and trailing dots or spaces, mean something else
    // to the file system.
    if (out.isEmpty())
        return QStringLiteral("%00");
    // Turns ".." into "%2E%2E", which no longer leads to the parent folder.
    bool onlyDots = true;
    for (QChar c : out)
        onlyDots = onlyDots && c == QLatin1Char('.');
    if (onlyDots)
        out.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    // One pass is enough, as the name then ends in a digit or a letter: "log." becomes "log%2E"
    // and "a. " becomes "a.%20".
    while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('.'))) {
        const QChar last = out.back();
        out.chop(1);
        out += last == QLatin1Char(' ') ? QStringLiteral("%20") : QStringLiteral("%2E");
    }
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    // Windows takes a device name for the device even with an extension, so only the part before
    // the first dot counts: "con.txt" becomes "_con.txt" and "com1" becomes "_com1", while
    // "console" stays.
    const QString stem = out.section(QLatin1Char('.'), 0, 0).toUpper();
    const bool numbered =
        stem.size() == 4 &&
        (stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT"))) &&
        stem[3].isDigit();
    if (devices.contains(stem) || numbered)
        out.prepend(QLatin1Char('_'));
    return out;
}

// Compares the cleaned paths as text, so neither has to exist. In /data, "a/../../x" cleans to /x
// and is outside; the slash added to the base keeps /data2/x from passing as inside, and the
// length test leaves out the folder itself.
bool isPathInside(const QString &folder, const QString &path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    return full.startsWith(base + QLatin1Char('/')) && full.size() > base.size() + 1;
}
