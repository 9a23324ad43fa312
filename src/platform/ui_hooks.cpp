/*
 * Keeps the process-wide hooks object and file-dialog implementation, and stores the last folder
 * per kind in QSettings. Dialog calls go through FileDialogs::instance(), which creates a fallback
 * if none is installed.
 */
#include "platform/ui_hooks.h"

#include <QSettings>

UiHooks &UiHooks::instance()
{
    static UiHooks hooks;
    return hooks;
}

namespace {
// Used until the UI installs the real dialogs: everything counts as cancelled.
class NoDialogs : public FileDialogs
{
public:
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};
std::unique_ptr<FileDialogs> g_dialogs;
} // namespace

QCoro::Task<FileDialogs::Replace> FileDialogs::askReplace(QString)
{
    co_return Replace::cancel;
}

QCoro::Task<void> FileDialogs::tell(QString text)
{
    // With no toast hook set, the text is dropped silently.
    if (auto &toast = UiHooks::instance().toast)
        toast(text, 5000);
    co_return;
}

FileDialogs *FileDialogs::instance()
{
    if (!g_dialogs)
        g_dialogs = std::make_unique<NoDialogs>();
    return g_dialogs.get();
}

void FileDialogs::install(std::unique_ptr<FileDialogs> dialogs)
{
    // Destroys the previous implementation, so pointers earlier obtained from instance() dangle;
    // installing null brings the fallback back.
    g_dialogs = std::move(dialogs);
}

namespace {
QSettings folderSettings()
{
    // QSettings can't be copied; returning the temporary constructs it directly in the caller.
    return QSettings(QStringLiteral("MORVANE"), QStringLiteral("Tarvik"));
}
QString folderKey(const QString &kind)
{
    // "PNG" and "png" share one entry; an empty kind uses ".../any".
    return QStringLiteral("fileDialogs/lastFolder/") +
           (kind.isEmpty() ? QStringLiteral("any") : kind.toLower());
}
} // namespace

QString FileDialogs::lastFolder(const QString &kind)
{
    return folderSettings().value(folderKey(kind)).toString();
}

void FileDialogs::rememberFolder(const QString &kind, const QString &folder)
{
    // An empty path, as from a cancelled chooser, keeps the remembered folder.
    if (folder.isEmpty())
        return;
    QSettings settings = folderSettings();
    settings.setValue(folderKey(kind), folder);
}
