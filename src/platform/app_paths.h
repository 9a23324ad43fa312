#pragma once
// The program's folders: the per-user application data folder (settings,
// meter list, local files tree, device record cache) and the documents folder
// (logs), and the assets (pictures, fonts). Tests point them at temporary
// folders.

#include <QLoggingCategory>
#include <QString>

// Where the pictures and fonts come from, and any that are missing: off but
// for warnings, "QT_LOGGING_RULES=tarvik.assets.info=true" shows the rest.
Q_DECLARE_LOGGING_CATEGORY(lcAssets)

class AppPaths
{
public:
    static QString appDataDir();   // created when missing
    static QString documentsDir(); // not created
    // Beside the binary (a build folder), else where an installation puts
    // them relative to the binary, else the build folder compiled in.
    static QString assetsDir();
    static QString asset(const QString &relative); // "images/x.png" -> full path

    static void setAppDataDir(const QString &dir);
    static void setDocumentsDir(const QString &dir);
    static void setAssetsDir(const QString &dir);
};
