#include "main/qlx_single_instance.h"

#include "utils/qlx_logger.h"

#include <QCoro/QCoroLocalSocket>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <chrono>

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kShown = "shown\n";
const QByteArray kClosing = "closing\n";
// More than either line: whoever sends it is not a start of this program.
constexpr qint64 kMaxLine = 64;
} // namespace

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

QLXSingleInstance::Claim QLXSingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(lockFileName()));
    // Never stale by its age: a program may run for weeks. A lock whose
    // process is gone (a crash, a kill) is taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError)
            return Claim::taken;
        qlxlog::warning(QStringLiteral("no lock in %1 (error %2)").arg(m_folder).arg(int(error)));
        return Claim::unavailable;
    }
    listen();
    return Claim::held;
}

void QLXSingleInstance::listen()
{
    const QString name = serverName(m_folder);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the lock listens: a name left by a holder that
    // crashed is ours to clear.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qlxlog::warning(
            QStringLiteral("later starts cannot reach this one: %1").arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &QLXSingleInstance::answer);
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

QCoro::Task<QLXSingleInstance::Claim> QLXSingleInstance::claimOnceFree(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    Claim c = claim();
    while (c == Claim::taken && waited.elapsed() < waitMs) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        c = claim();
    }
    co_return c;
}

QCoro::Task<QLXSingleInstance::Answer> QLXSingleInstance::raiseRunning(QString dataFolder, int timeoutMs)
{
    const std::chrono::milliseconds timeout(timeoutMs);
    QLocalSocket socket;
    if (!co_await qCoro(socket).connectToServer(serverName(dataFolder), QIODevice::ReadWrite, timeout))
        co_return Answer::none;
    socket.write(kRaise);
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= kMaxLine) {
        const QByteArray part = co_await qCoro(socket).read(kMaxLine, timeout);
        if (part.isEmpty())
            break;
        reply += part;
    }
    co_return reply == kShown ? Answer::shown : reply == kClosing ? Answer::closing : Answer::none;
}
