#pragma once
// The program's folders: the per-user application data folder (settings,
// meter list, local files tree, device record cache) and the documents folder
// (logs). Tests point both at temporary folders.

#include <QString>

class AppPaths
{
public:
    static QString appDataDir();   // created when missing
    static QString documentsDir(); // not created
    static QString assetsDir();
    static QString asset(const QString &relative); // "images/x.png" -> full path

    static void setAppDataDir(const QString &dir);
    static void setDocumentsDir(const QString &dir);
    static void setAssetsDir(const QString &dir);
};
