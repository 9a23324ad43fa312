// The clean-up of the log folder.
#include "support/test_env.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Runs the clean-up of the log folder on real files and checks by name which ones are left. The
// current moment is passed in, and a file's age follows from the date in its name: the files are
// all freshly written here, yet some count as old. The folder is filled once, so each call works
// on what the one before it left.
class TstLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanUpDeletesOnlyOldDatedLogs()
    {
        TestEnv env;
        const QString logs = QLXLoggerManager::createDirectory();
        QCOMPARE(logs, env.docsDir() + QStringLiteral("/logs"));
        QVERIFY(QDir(logs).exists());
        const QStringList names = {QStringLiteral("2024-05-01.log"),
                                   QStringLiteral("2024-05-02.log"),
                                   QStringLiteral("2024-05-01 10:00:00.log"),
                                   QStringLiteral("app.log"),
                                   QStringLiteral("2024-05-01.log.bak"),
                                   QStringLiteral("2024-05-01.txt"),
                                   QStringLiteral("20240401.log"),
                                   QStringLiteral(" 2020-01-08.log"),
                                   QStringLiteral("2020-01-09 .log"),
                                   QStringLiteral("2020-01-10\t.log")};
        for (const QString &n : names)
            QVERIFY(writeTestFile(logs + QLatin1Char('/') + n, "x"));
        QVERIFY(QDir(logs).mkdir(QStringLiteral("2020-01-01.log"))); // a folder is never touched

        // 30 days and 23:59 after 2024-05-01: nothing goes yet.
        QLXLoggerManager::deleteLogsOfBeforeDays(QDateTime(QDate(2024, 5, 31), QTime(23, 59)));
        QVERIFY(QFile::exists(logs + QStringLiteral("/2024-05-01.log")));
        // The date without dashes is read as well: 1 April is 60 whole days back, so this one goes
        // in the first call.
        QVERIFY(!QFile::exists(logs + QStringLiteral("/20240401.log")));

        // One minute later 1 May is 31 whole days back and goes, while 2 May, at 30, stays.
        QLXLoggerManager::deleteLogsOfBeforeDays(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        QVERIFY(!QFile::exists(logs + QStringLiteral("/2024-05-01.log")));
        QVERIFY(QFile::exists(logs + QStringLiteral("/2024-05-02.log")));
        QVERIFY(QFile::exists(logs + QStringLiteral("/2024-05-01 10:00:00.log"))); // 30 days 14 h
        // Blanks around the date make a name we never wrote.
        for (const char *kept : {"app.log", "2024-05-01.log.bak", "2024-05-01.txt", " 2020-01-08.log",
                                 "2020-01-09 .log", "2020-01-10\t.log"})
            QVERIFY2(QFile::exists(logs + QLatin1Char('/') + QString::fromUtf8(kept)), kept);
        QVERIFY(QDir(logs + QStringLiteral("/2020-01-01.log")).exists());

        // A date in the future is kept.
        QVERIFY(writeTestFile(logs + QStringLiteral("/2030-01-01.log"), "x"));
        // The same moment as before, so this file's age is negative.
        QLXLoggerManager::deleteLogsOfBeforeDays(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        QVERIFY(QFile::exists(logs + QStringLiteral("/2030-01-01.log")));
    }
};

// Sets up a core application without a GUI, which is enough for files but not for widgets.
QTEST_GUILESS_MAIN(TstLogger)
#include "tst_logger.moc"
