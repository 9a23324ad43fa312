#pragma once
// Logging service: four levels, written to the console and to dated files in
// "logs" under the documents folder. Release builds write nothing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>

enum class QLXLogLevel { debug, info, warning, error };

// Writes lines to "<logs>/<yyyy-MM-dd>.log", the name the clean-up reads.
class FileOutput
{
public:
    void write(const QString &line);

private:
    QFile m_file;
    QString m_day;
};

class QLXLoggerManager
{
public:
    QLXLoggerManager();

    QCoro::Task<QLXLoggerManager *> initLogger();
    void onInit();

    void debug(const QString &message) { log(QLXLogLevel::debug, message); }
    void info(const QString &message) { log(QLXLogLevel::info, message); }
    void warning(const QString &message) { log(QLXLogLevel::warning, message); }
    void error(const QString &message) { log(QLXLogLevel::error, message); }
    void log(QLXLogLevel level, const QString &message);

    // The registered service; nullptr before registration.
    static QLXLoggerManager *to();

    // The log folder "<documents>/logs", created when missing.
    static QString createDirectory();
    // Deletes log files named by a date 31 or more days before `now`.
    static QCoro::Task<void> deleteLogsOfBeforeDays(QDateTime now = QDateTime::currentDateTime());

    // The development filter; tests may switch it.
    static bool enabled();
    static void setEnabled(bool on);
    // Tests can watch every line that passes the filter.
    static void setSink(std::function<void(QLXLogLevel, const QString &)> sink);

private:
    bool m_ready = false;
    FileOutput m_file;
};

// Logging that works before and without the registered service.
namespace qlxlog {
void debug(const QString &m);
void info(const QString &m);
void warning(const QString &m);
void error(const QString &m);
} // namespace qlxlog
