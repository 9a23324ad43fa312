/*
 * Guards the writing of a store's files and gathers what the user is told about damaged or
 * vanished ones. A write passes the load check, the two program-wide checks, the search for lost
 * files, the comparison with the disk and the owed copies before it saves anything. Success clears
 * the owed and due marks; a failure mostly ends in fail(), where the owed mark decides between an
 * alarm and a log line. News of resets and losses sits in statics shared by the guards, so several
 * stores can appear in one message.
 */
#include "cfg/qlx_store_guard.h"

#include "cfg/qlx_stored_json.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <utility>

namespace {
// Shared by the guards: keepBadCopy() adds lines, tellResetNews() shows and empties them.
struct ResetNews
{
    bool holding = false;
    QStringList lines;
};

ResetNews &resetNews()
{
    static ResetNews news;
    return news;
}

// What one step of the event loop found of files gone, told together: the
// stores one check writes back come one after the other.
struct LostNews
{
    QStringList writtenBack;
    QStringList inTheWay; // could not be written: a file stands in their folder's place
    QString file;         // that file
};

LostNews &lostNews()
{
    static LostNews news;
    return news;
}

// The zero timer fires after the current event-loop step, so stores written back in that step
// share one toast; `scheduled` keeps a second timer from starting.
void tellLostNewsLater()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, [] {
        scheduled = false;
        // Emptied before the text is built, so a later loss starts a new message.
        LostNews news = std::exchange(lostNews(), {});
        QStringList text;
        if (!news.writtenBack.isEmpty())
            text << QLXReportData::getTranslateStr(
                        QStringLiteral("数据文件夹或其中的文件已被删除，已重新写入：%1"))
                        .arg(news.writtenBack.join(QStringLiteral(", ")));
        if (!news.inTheWay.isEmpty())
            text << QLXReportData::getTranslateStr(
                        QStringLiteral("数据文件夹已被删除，其位置上是一个文件（%1），%2 无法重新写入"))
                        .arg(QDir::toNativeSeparators(news.file), news.inTheWay.join(QStringLiteral(", ")));
        QLXFunctions::showToast(text.join(QLatin1Char('\n')), 8000);
    });
}

// The nearest folder above `path` that a file stands in the place of.
QString fileInPlaceOfFolder(const QString &path)
{
    // Climbs to the first entry that exists. For /a/b/c/x.json with a file at /a/b, /a/b/c does
    // not exist, /a/b does and is no folder, so /a/b is the answer.
    for (QFileInfo folder(QFileInfo(path).absolutePath()); !folder.isRoot();
         folder = QFileInfo(folder.absolutePath())) {
        if (folder.exists())
            return folder.isDir() ? QString() : folder.absoluteFilePath();
    }
    return {};
}

QString badName(const QString &path)
{
    return QFileInfo(path).fileName() + QStringLiteral(".bad");
}

// Whether the file at `path` says what `bytes` say, read as the stores read it.
bool saysTheSame(const QString &path, const QByteArray &bytes)
{
    if (!QFileInfo(path).isFile())
        return false;
    const std::optional<QByteArray> held = FileIo::readFile(path);
    if (!held)
        return false;
    if (*held == bytes)
        return true;
    // Parsing without exceptions gives a discarded value for text that is not JSON; such a file
    // counts as different unless its bytes match.
    const ojson now = ojson::parse(held->constBegin(), held->constEnd(), nullptr, false);
    const ojson wanted = ojson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return !now.is_discarded() && !wanted.is_discarded() && qlxjson::sameContent(now, wanted);
}
} // namespace

bool QLXStoreGuard::keepBadCopy(const QString &path, const QString &label)
{
    FileIo::SaveError error;
    QString copy;
    if (FileIo::keepBadCopy(path, &error, &copy)) {
        qlxlog::warning(QStringLiteral("%1: kept as %2").arg(m_name, copy));
        // An earlier attempt may have listed the path; left there, it would make the next changed
        // write copy the file again.
        m_copiesOwed.removeAll(path);
        const QString what = label.isEmpty() ? m_resetLabel : label;
        resetNews().lines << QLXReportData::getTranslateStr(what.isEmpty() ? m_name : what) +
                                 QStringLiteral(": ") + QDir::toNativeSeparators(copy);
        if (!resetNews().holding)
            tellResetNews();
        return true;
    }
    // Listed once however often the copy fails; makeOwedCopies() holds back the store's changed
    // files while it is there.
    if (!m_copiesOwed.contains(path))
        m_copiesOwed << path;
    qlxlog::error(QStringLiteral("%1: no copy %2 (%3): the original is not replaced until there is one")
                      .arg(m_name, badName(path), error.text));
    const QString text =
        QLXReportData::getTranslateStr(
            QStringLiteral("%1 未能完整读取，副本 %2 无法保存（%3），原文件不会被覆盖"))
            .arg(QFileInfo(path).fileName(), badName(path), QLXFunctions::saveFailureReason(error));
    QLXFunctions::showToast(text, 5000);
    return false;
}

void QLXStoreGuard::holdResetNews()
{
    // Needs a tellResetNews() afterwards: until then lines only gather and no reset is shown.
    resetNews().holding = true;
}

void QLXStoreGuard::tellResetNews()
{
    ResetNews &news = resetNews();
    // Cleared before the check for lines, so a hold during which nothing was reset ends too.
    news.holding = false;
    if (news.lines.isEmpty())
        return;
    QStringList text{
        QLXReportData::getTranslateStr(QStringLiteral("以下数据未能读取，已重置；损坏的文件已另存："))};
    text += news.lines;
    news.lines.clear();
    QLXFunctions::showToast(text.join(QLatin1Char('\n')), 8000);
}

void QLXStoreGuard::keepBadCopyLater(const QString &path)
{
    if (!m_copiesOwed.contains(path))
        m_copiesOwed << path;
}

void QLXStoreGuard::keepOwedCopies()
{
    // Loops over a copy of the list, because keepBadCopy() removes entries from m_copiesOwed on
    // success.
    const QStringList owed = m_copiesOwed;
    for (const QString &path : owed)
        keepBadCopy(path);
}

bool QLXStoreGuard::makeOwedCopies(FileIo::SaveError *error, QString *path)
{
    // Each copy made leaves the list at once. After a failure the original stays first, and the
    // next attempt starts with it, not repeating the copies already made.
    while (!m_copiesOwed.isEmpty()) {
        const QString original = m_copiesOwed.first();
        FileIo::SaveError copyError;
        if (!FileIo::keepBadCopy(original, &copyError)) {
            *path = original;
            error->reason = FileIo::SaveFailure::other;
            error->code = {}; // the text below is ours, the system's reason inside it
            error->text = QLXReportData::getTranslateStr(QStringLiteral("副本 %1 无法保存（%2）"))
                              .arg(badName(original), QLXFunctions::saveFailureReason(copyError));
            return false;
        }
        qlxlog::warning(QStringLiteral("%1: kept as %2 at last").arg(m_name, badName(original)));
        m_copiesOwed.removeFirst();
    }
    return true;
}

void QLXStoreGuard::noteRead(const QString &path)
{
    // A file that was not there at the read is not noted, so a first run without files does not
    // count as a loss.
    if (!FileIo::isMissing(path) && !m_onDisk.contains(path))
        m_onDisk << path;
}

QStringList QLXStoreGuard::lostFiles() const
{
    QStringList lost;
    for (const QString &path : m_onDisk)
        if (FileIo::isMissing(path))
            lost << path;
    return lost;
}

namespace {
// Both apply to every guard in the process. The flag is atomic, the check is a plain
// std::function: set it only while no other thread writes.
std::atomic<bool> g_writesStopped{false};
std::function<bool()> g_folderCheck;
} // namespace

void QLXStoreGuard::setFolderCheck(std::function<bool()> holds)
{
    g_folderCheck = std::move(holds);
}

void QLXStoreGuard::setWritesStopped(bool stopped)
{
    g_writesStopped = stopped;
}

bool QLXStoreGuard::writesStopped()
{
    return g_writesStopped;
}

bool QLXStoreGuard::hasLostFile() const
{
    return !lostFiles().isEmpty();
}

bool QLXStoreGuard::write(const std::vector<File> &files, QLXSaveKind kind)
{
    if (!m_loaded) {
        // Whatever is in memory now was not read from the file: writing it
        // would replace the user's file with defaults.
        qlxlog::info(QStringLiteral("%1: not loaded yet, not written").arg(m_name));
        return false;
    }
    // Leaves before the marks are cleared, so an owed or due write stays marked although the
    // result is true.
    if (g_writesStopped)
        return true; // another program writes these files now, not this one
    // This refusal bypasses fail(): failure() keeps what it held before, so a false result does
    // not always come with a new failure there.
    if (g_folderCheck && !g_folderCheck()) {
        qlxlog::warning(QStringLiteral("%1: another process holds the data folder, not written").arg(m_name));
        return false;
    }
    // Taken before anything is saved, since the files exist again afterwards and the list is still
    // needed for the messages below.
    const QStringList lost = lostFiles();
    if (!lost.isEmpty()) {
        // What the user had there is in memory alone now.
        if (!m_owed)
            qlxlog::warning(
                QStringLiteral("%1: %2 gone, written back").arg(m_name, lost.join(QStringLiteral(", "))));
        // The owed mark turns a failure below into an alarm. It lasts until a write succeeds, so
        // retries do not log the loss again.
        m_owed = true;
    }
    // A file that already says this (as loaded, or as last written) is left
    // alone: a full disk then costs nothing that was not changed, also where
    // the file was written by hand or by another version, its keys in
    // another order.
    std::vector<const File *> changed;
    for (const File &f : files)
        if (!saysTheSame(f.path, f.bytes))
            changed.push_back(&f);
    FileIo::SaveError error;
    QString path;
    // The copies come before the first save, which would replace the very content they are to
    // keep. With nothing changed, no original is at stake and none is required.
    if (!changed.empty() && !makeOwedCopies(&error, &path)) {
        fail(path, error, kind);
        return false;
    }
    // Stops at the first failure with the marks still set. If the second of three files fails, the
    // first is already on disk; the next write finds it saying the same and goes on with the
    // second.
    for (const File *f : changed) {
        if (!FileIo::saveToFile(f->path, f->bytes, &error, FileIo::SaveMode::durable)) {
            // A file in the folder's place is told by the gathered toast instead of fail(),
            // whatever the kind; the failure is still kept and the change still owed.
            if (lost.contains(f->path) && tellInTheWay(f->path, lost)) {
                m_failure = QLXSaveFailure{f->path, error};
                qlxlog::error(QStringLiteral("save %1 failed: %2").arg(f->path, error.text));
                return false;
            }
            fail(f->path, error, kind);
            return false;
        }
    }
    // Files skipped as unchanged are noted too: they were just read from disk, so their later
    // disappearance counts as a loss.
    for (const File &f : files)
        if (!m_onDisk.contains(f.path))
            m_onDisk << f.path;
    // At the close nobody would read it.
    if (!lost.isEmpty() && kind != QLXSaveKind::exit) {
        for (const QString &path : lost)
            lostNews().writtenBack << QFileInfo(path).fileName();
        tellLostNewsLater();
    }
    // Ends the run of failures, so the next one is told afresh.
    m_toldInTheWay = false;
    m_owed = false;
    m_due = false;
    m_dueFailed = false;
    m_failure.reset();
    return true;
}

bool QLXStoreGuard::write(const QString &path, const std::function<std::vector<File>()> &build,
                          QLXSaveKind kind)
{
    std::vector<File> files;
    try {
        // Runs even before the load. It may call markOwed() on this guard, as the live view store
        // does, and the mark then counts for this same write. Only a std::exception is turned into
        // a failure.
        files = build();
    } catch (const std::exception &e) {
        FileIo::SaveError error;
        error.text = QString::fromUtf8(e.what());
        fail(path, error, kind);
        return false;
    }
    return write(files, kind);
}

// False, when no file blocks the folder, sends the caller on to fail(). The first time, every lost
// file is named; later attempts stay silent until a write succeeds.
bool QLXStoreGuard::tellInTheWay(const QString &path, const QStringList &lost)
{
    const QString file = fileInPlaceOfFolder(path);
    if (file.isEmpty())
        return false;
    if (!m_toldInTheWay) {
        for (const QString &each : lost)
            lostNews().inTheWay << QFileInfo(each).fileName();
        lostNews().file = file;
        tellLostNewsLater();
    }
    m_toldInTheWay = true;
    return true;
}

void QLXStoreGuard::fail(const QString &path, const FileIo::SaveError &error, QLXSaveKind kind)
{
    // Without an owed change the kind does not matter: the write becomes due, and m_dueFailed
    // limits the warning to one until a write succeeds.
    if (!m_owed) {
        // Nothing the user changed is at stake: no question, no alarm.
        m_due = true;
        if (!m_dueFailed)
            qlxlog::warning(QStringLiteral("%1: %2 not written yet (%3); nothing of the user's is lost")
                                .arg(m_name, path, error.text));
        m_dueFailed = true;
        return;
    }
    // Read before m_failure is set, which would make it false. Of three periodic failures in a
    // row, the first shows the error and the other two are only logged.
    const bool firstOfRun = !m_failure;
    m_failure = QLXSaveFailure{path, error};
    if (kind == QLXSaveKind::requested || (kind == QLXSaveKind::periodic && firstOfRun))
        QLXFunctions::showSaveError(path, error);
    else
        qlxlog::error(QStringLiteral("save %1 failed: %2").arg(path, error.text));
}
