#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    // Beside the binary first (build tree), then the configured build folder.
    const QString besideApp = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    if (QFileInfo::exists(besideApp + QStringLiteral("/fonts")))
        return besideApp;
    return QStringLiteral(TARVIK_ASSETS_DIR);
}

QString AppPaths::asset(const QString &relative) { return QDir(assetsDir()).filePath(relative); }

void AppPaths::setAppDataDir(const QString &dir) { g_appData = dir; }
void AppPaths::setDocumentsDir(const QString &dir) { g_documents = dir; }
void AppPaths::setAssetsDir(const QString &dir) { g_assets = dir; }
