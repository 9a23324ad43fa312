#include "utils/qlx_logger.h"

#include "platform/app_paths.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {
#ifdef NDEBUG
bool g_enabled = false;
#else
bool g_enabled = true;
#endif
std::function<void(QLXLogLevel, const QString &)> g_sink;

const char *levelName(QLXLogLevel l)
{
    switch (l) {
    case QLXLogLevel::debug:
        return "DEBUG";
    case QLXLogLevel::info:
        return "INFO";
    case QLXLogLevel::warning:
        return "WARNING";
    case QLXLogLevel::error:
        return "ERROR";
    }
    return "";
}

QString formatLine(QLXLogLevel level, const QString &message)
{
    return QStringLiteral("%1 [%2] %3")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             QString::fromLatin1(levelName(level)), message);
}

void emitLine(QLXLogLevel level, const QString &message, FileOutput *file)
{
    if (!g_enabled)
        return;
    if (g_sink)
        g_sink(level, message);
    const QString line = formatLine(level, message);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    if (file)
        file->write(line);
}

// A log file's name before ".log", read as a date or a date and time,
// exactly as it stands: " 2020-01-08" is not a name we ever wrote.
std::optional<QDateTime> dateOfName(const QString &stem)
{
    QString s = stem;
    if (s.isEmpty())
        return std::nullopt;
    if (s.size() > 10 && s[10] == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}
} // namespace

void FileOutput::write(const QString &line)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (day != m_day || !m_file.isOpen()) {
        m_file.close();
        m_day = day;
        m_file.setFileName(QDir(QLXLoggerManager::createDirectory()).filePath(day + QStringLiteral(".log")));
        if (!m_file.open(QIODevice::Append | QIODevice::Text))
            return;
    }
    m_file.write(line.toUtf8());
    m_file.write("\n");
    m_file.flush();
}

QLXLoggerManager::QLXLoggerManager() = default;

QCoro::Task<QLXLoggerManager *> QLXLoggerManager::initLogger()
{
    m_ready = true;
    co_return this;
}

void QLXLoggerManager::onInit()
{
    info(QStringLiteral("logger ready"));
    // Runs beside the rest of the start-up.
    QTimer::singleShot(0, [] { deleteLogsOfBeforeDays(); });
}

void QLXLoggerManager::log(QLXLogLevel level, const QString &message)
{
    emitLine(level, message, &m_file);
}

QLXLoggerManager *QLXLoggerManager::to()
{
    return Registry::find<QLXLoggerManager>();
}

bool QLXLoggerManager::enabled()
{
    return g_enabled;
}
void QLXLoggerManager::setEnabled(bool on)
{
    g_enabled = on;
}
void QLXLoggerManager::setSink(std::function<void(QLXLogLevel, const QString &)> sink)
{
    g_sink = std::move(sink);
}

QString QLXLoggerManager::createDirectory()
{
    const QString path = AppPaths::documentsDir() + QStringLiteral("/logs");
    if (!QDir().mkpath(path))
        qlxlog::error(QStringLiteral("cannot create log folder %1").arg(path));
    return path;
}

QCoro::Task<void> QLXLoggerManager::deleteLogsOfBeforeDays(QDateTime now)
{
    if (g_enabled)
        std::fprintf(stderr, "deleteLogsOfBeforeDays\n");
    const QString folder = createDirectory();
    const QDir dir(folder);
    if (!dir.exists())
        co_return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Only regular files named "<date>.log"; anything else is not ours.
        if (!entry.isFile() || entry.isSymLink() || !name.endsWith(QStringLiteral(".log")))
            continue;
        QString stem = name;
        stem.remove(QStringLiteral(".log"));
        const auto date = dateOfName(stem);
        if (!date)
            continue;
        const qint64 days = date->msecsTo(now) / 86'400'000; // truncated toward zero
        qlxlog::info(QStringLiteral("log %1, now %2, age %3 days")
                         .arg(date->toString(Qt::ISODate), now.toString(Qt::ISODate))
                         .arg(days));
        if (days >= 31)
            QFile::remove(entry.absoluteFilePath());
    }
    co_return;
}

namespace {
// Lines logged on a loader thread wait here for the UI thread, which alone
// writes the log. The queue's lock orders the hand-over in our code, where
// ThreadSanitizer sees it, and the wake-up names a method instead of posting
// a lambda, so nothing of ours crosses through Qt's event queue.
class PendingLines : public QObject
{
    Q_OBJECT
public:
    // Made with the application, on its thread (see makeWithTheApplication):
    // an object made on a loader thread would be read by the UI thread with
    // nothing of ours ordering the two.
    static PendingLines &instance(QCoreApplication *app)
    {
        static PendingLines *lines = [app] {
            auto *l = new PendingLines;
            l->moveToThread(app->thread());
            return l;
        }();
        return *lines;
    }

    void add(QLXLogLevel level, const QString &m)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            wake = m_lines.empty();
            m_lines.emplace_back(level, m);
        }
        if (wake)
            QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain();

private:
    std::mutex m_mutex;
    std::vector<std::pair<QLXLogLevel, QString>> m_lines;
};

void makeWithTheApplication()
{
    PendingLines::instance(QCoreApplication::instance());
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(makeWithTheApplication)

namespace qlxlog {
static void route(QLXLogLevel level, const QString &m)
{
    // A line from a loader thread is written by the UI thread: the log file
    // and the registry have one user.
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        PendingLines::instance(app).add(level, m);
        return;
    }
    if (auto *logger = QLXLoggerManager::to())
        logger->log(level, m);
    else
        emitLine(level, m, nullptr);
}
void debug(const QString &m)
{
    route(QLXLogLevel::debug, m);
}
void info(const QString &m)
{
    route(QLXLogLevel::info, m);
}
void warning(const QString &m)
{
    route(QLXLogLevel::warning, m);
}
void error(const QString &m)
{
    route(QLXLogLevel::error, m);
}
} // namespace qlxlog

void PendingLines::drain()
{
    std::vector<std::pair<QLXLogLevel, QString>> lines;
    {
        std::lock_guard lock(m_mutex);
        lines.swap(m_lines);
    }
    for (const auto &[level, m] : lines)
        qlxlog::route(level, m);
}

#include "qlx_logger.moc"
