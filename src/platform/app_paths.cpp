/*
 * Answers where the program's data, documents and assets are. A folder given to a setter wins; an
 * empty one falls back to the platform's place or, for assets, to a search around the binary. The
 * overrides are shared globals without a lock, and the paths are worked out afresh at every call,
 * so a setter counts from the next call on.
 */
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAssets, "tarvik.assets", QtWarningMsg)

namespace {
QString g_appData;
QString g_documents;
QString g_assets;
} // namespace

QString AppPaths::appDataDir()
{
    QString dir = g_appData;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Done at every call, so a folder deleted while the program runs is made again.
    QDir().mkpath(dir);
    return dir;
}

QString AppPaths::documentsDir()
{
    if (!g_documents.isEmpty())
        return g_documents;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::assetsDir()
{
    if (!g_assets.isEmpty())
        return g_assets;
    // Found by the binary's own place first, so a copy or an installation
    // under any prefix uses its own assets, never those of a build folder.
    const QString appDir = QCoreApplication::applicationDirPath();
    // The fonts folder is the probe: with the binary in /opt/x/bin, /opt/x/bin/assets is taken
    // only when /opt/x/bin/assets/fonts exists.
    for (const QString &dir : {appDir + QStringLiteral("/assets"),
                               QDir::cleanPath(appDir + QStringLiteral("/" TARVIK_INSTALLED_ASSETS))}) {
        if (QFileInfo::exists(dir + QStringLiteral("/fonts")))
            return dir;
    }
    return QStringLiteral(TARVIK_ASSETS_DIR);
}

QString AppPaths::asset(const QString &relative)
{
    return QDir(assetsDir()).filePath(relative);
}

void AppPaths::setAppDataDir(const QString &dir)
{
    g_appData = dir;
}
void AppPaths::setDocumentsDir(const QString &dir)
{
    g_documents = dir;
}
void AppPaths::setAssetsDir(const QString &dir)
{
    g_assets = dir;
}
