#include "main/qlx_single_instance.h"

#include "utils/qlx_logger.h"

#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <chrono>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kShown = "shown\n";
const QByteArray kClosing = "closing\n";
// More than either line: whoever sends it is not a start of this program.
constexpr qint64 kMaxLine = 64;
constexpr std::chrono::milliseconds kPoll(50);
} // namespace

QLXSingleInstance::Timing &QLXSingleInstance::timing()
{
    static Timing t;
    return t;
}

QLXSingleInstance::QLXSingleInstance(QString dataFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(dataFolder))
{
}

QLXSingleInstance::~QLXSingleInstance() = default;

QString QLXSingleInstance::serverName(const QString &dataFolder)
{
    QString folder = QFileInfo(dataFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
#ifdef Q_OS_WIN
    folder = folder.toLower();
#endif
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Tarvik-") + QString::fromLatin1(hash.left(32));
}

QString QLXSingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(lockFileName());
}

QLXSingleInstance::Claim QLXSingleInstance::lock()
{
    QDir().mkpath(m_folder);
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Never stale by its age: a program may run for weeks. A lock of a
    // process of this host that is gone Qt takes over itself.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Claim::held;
    }
    return lock->error() == QLockFile::LockFailedError ? Claim::taken : Claim::unavailable;
}

bool QLXSingleInstance::lockIsHeldNow() const
{
#ifdef Q_OS_UNIX
    // A lock file is held by the process that has it open and locked; what
    // the file says (a number, a host) may be anything.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!held)
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
#else
    return false;
#endif
}

bool QLXSingleInstance::removeLeftLock()
{
    const QFileInfo info(lockPath());
    if (info.isDir() && !info.isSymLink())
        return false; // not ours to remove: the folder is served without a lock
    if (!QFile::remove(lockPath()))
        return false;
    qlxlog::warning(QStringLiteral("%1: nobody answers for its lock, taken over").arg(m_folder));
    return true;
}

void QLXSingleInstance::serve()
{
    if (m_server)
        return;
    const QString name = serverName(m_folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the name: what is left of it is a crashed holder's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qlxlog::warning(
            QStringLiteral("later starts cannot reach this one: %1").arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &QLXSingleInstance::answer);
}

QLXSingleInstance::Claim QLXSingleInstance::claim()
{
    const Claim c = lock();
    if (c == Claim::held)
        serve();
    else if (c == Claim::unavailable)
        qlxlog::warning(QStringLiteral("no lock in %1").arg(m_folder));
    return c;
}

QCoro::Task<QLXSingleInstance::Outcome> QLXSingleInstance::take()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Answer answer = co_await raiseRunning(m_folder, timing().replyMs);
        if (answer == Answer::shown)
            co_return Outcome::raised;
        if (answer == Answer::silent)
            co_return Outcome::unreachable;
        if (answer == Answer::closing) {
            // One that is closing gives the folder back in a moment.
            if (waited.elapsed() >= timing().closingWaitMs)
                co_return Outcome::unreachable;
            co_await QCoro::sleepFor(kPoll);
            continue;
        }
        Claim c = lock();
        if (c == Claim::taken && waited.elapsed() < timing().closingWaitMs) {
            // A start that has just made its lock serves in a moment.
            if (lockIsHeldNow() && waited.elapsed() < timing().liveLockGraceMs) {
                co_await QCoro::sleepFor(kPoll);
                continue;
            }
            if (removeLeftLock()) {
                c = lock();
                if (c == Claim::taken) // another start was quicker: ask it
                    continue;
            }
        }
        serve();
        if (!m_lock) {
            qlxlog::warning(QStringLiteral("%1: served without a lock until one can be made").arg(m_folder));
            m_lockRetry = new QTimer(this);
            connect(m_lockRetry, &QTimer::timeout, this, &QLXSingleInstance::retryLock);
            m_lockRetry->start(timing().lockRetryMs);
        }
        co_return Outcome::serving;
    }
}

void QLXSingleInstance::retryLock()
{
    Claim c = lock();
    // This program serves the folder: a lock file nobody holds is left over.
    if (c == Claim::taken && !lockIsHeldNow() && removeLeftLock())
        c = lock();
    if (c == Claim::held) {
        qlxlog::info(QStringLiteral("%1: lock made").arg(m_folder));
        m_lockRetry->stop();
    }
}

void QLXSingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            if (socket->readLine(kMaxLine + 1) == kRaise) {
                if (m_showsWindow && !m_showsWindow()) {
                    socket->write(kClosing);
                } else {
                    Q_EMIT raiseRequested();
                    socket->write(kShown);
                }
            }
            socket->disconnectFromServer();
        });
        // A peer that never says anything does not keep its socket.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
    }
}

QCoro::Task<QLXSingleInstance::Answer> QLXSingleInstance::raiseRunning(QString dataFolder, int timeoutMs)
{
    const std::chrono::milliseconds timeout(timeoutMs);
    QLocalSocket socket;
    if (!co_await qCoro(socket).connectToServer(serverName(dataFolder), QIODevice::ReadWrite, timeout))
        co_return Answer::none;
    socket.write(kRaise);
    QByteArray reply;
    QElapsedTimer waited;
    waited.start();
    while (!reply.contains('\n') && reply.size() <= kMaxLine && waited.elapsed() < timeoutMs) {
        const QByteArray part = co_await qCoro(socket).read(kMaxLine, timeout);
        if (part.isEmpty() && socket.state() != QLocalSocket::ConnectedState)
            break;
        reply += part;
    }
    if (reply == kShown)
        co_return Answer::shown;
    // Gone without a word (on its way out), or it said so.
    if (reply == kClosing || socket.state() != QLocalSocket::ConnectedState)
        co_return Answer::closing;
    co_return Answer::silent;
}
