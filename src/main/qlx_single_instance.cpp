#include "main/qlx_single_instance.h"

#include "utils/qlx_logger.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <optional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/un.h>
#endif

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kShown = "shown\n";
const QByteArray kClosing = "closing\n";
// More than either line: whoever sends it is not a start of this program.
constexpr qint64 kMaxLine = 64;
constexpr int kPollMs = 50;

using Answer = QLXSingleInstance::Answer;

// One call to the holder of a folder: the request, and what comes back.
class RaiseCall
{
public:
    explicit RaiseCall(const QString &channel)
    {
        if (!channel.isEmpty())
            m_socket.connectToServer(channel);
    }
    QLocalSocket *socket() { return &m_socket; }

    // The answer once there is one; nothing while the call goes on.
    std::optional<Answer> poll()
    {
        if (m_answer)
            return m_answer;
        if (m_socket.state() == QLocalSocket::ConnectedState && !m_asked) {
            // Only a program of this user is believed, or told anything.
            if (!localPeerIsThisUser(m_socket.socketDescriptor())) {
                qlxlog::warning(QStringLiteral("the raise channel is another user's: not asked"));
                m_socket.abort();
                return m_answer = Answer::none;
            }
            m_asked = true;
            m_socket.write(kRaise);
            m_socket.flush();
        }
        if (m_asked) {
            m_reply += m_socket.read(kMaxLine + 1 - m_reply.size());
            if (m_reply == kShown)
                return m_answer = Answer::shown;
            if (m_reply == kClosing)
                return m_answer = Answer::closing;
            if (m_reply.contains('\n') || m_reply.size() > kMaxLine)
                return m_answer = Answer::silent; // not an answer of ours
        }
        if (m_socket.state() == QLocalSocket::UnconnectedState)
            // Hung up after the request: on its way out. Never reached: nobody there.
            return m_answer = m_asked ? Answer::closing : Answer::none;
        return std::nullopt;
    }

private:
    QLocalSocket m_socket;
    QByteArray m_reply;
    bool m_asked = false;
    std::optional<Answer> m_answer;
};

// Sleeps up to `ms`, and less when the call has something to say.
QCoro::Task<void> nap(QLocalSocket *socket, int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    const auto wake = [&timer] { timer.start(0); };
    if (socket) {
        QObject::connect(socket, &QLocalSocket::readyRead, &timer, wake);
        QObject::connect(socket, &QLocalSocket::stateChanged, &timer, wake);
    }
    timer.start(ms);
    co_await timer;
}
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

QLXSingleInstance::~QLXSingleInstance()
{
    // The channel first: a start that comes now finds the folder held with
    // nobody to ask, and takes it a moment later, once the lock is gone too.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

QString QLXSingleInstance::channelName(const QString &dataFolder)
{
    // The runtime folder is this user's alone (mode 0700), and a cleaner of
    // the shared temporary folder does not go there.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QString name = QDir(runtime).filePath(FolderLock::key(dataFolder));
#ifdef Q_OS_UNIX
    if (QFile::encodeName(name).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return {};
#endif
    return name;
}

bool QLXSingleInstance::claim()
{
    if (m_lock)
        return true;
    QDir().mkpath(m_folder);
    FolderLock::State state;
    m_lock = FolderLock::tryTake(m_folder, &state);
    if (m_lock)
        serve();
    return m_lock != nullptr;
}

void QLXSingleInstance::serve()
{
    if (m_server)
        return;
    const QString name = channelName(m_folder);
    if (name.isEmpty()) {
        qlxlog::warning(QStringLiteral("no runtime folder: later starts cannot raise this window"));
        return;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &QLXSingleInstance::answer);
    // Made again when something takes it away (a cleaner, a user).
    m_channelCheck = new QTimer(this);
    connect(m_channelCheck, &QTimer::timeout, this, &QLXSingleInstance::checkChannel);
    m_channelCheck->start(timing().channelCheckMs);
    checkChannel();
}

void QLXSingleInstance::checkChannel()
{
#ifdef Q_OS_UNIX
    if (m_server->isListening()) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(m_server->fullServerName()).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_ino == m_channelInode)
            return;
        qlxlog::warning(QStringLiteral("the raise channel was removed: made again"));
        m_server->close();
    }
#else
    if (m_server->isListening())
        return;
#endif
    const QString wanted = channelName(m_folder);
    // The folder is this program's, so whatever bears its channel's name is
    // left from one that held it before.
    if (m_lock)
        QLocalServer::removeServer(wanted);
    if (!m_server->listen(wanted)) {
        // Tried again every check; told once (a runtime folder gone at a logout).
        if (!m_channelLost)
            qlxlog::warning(QStringLiteral("later starts cannot reach this one: %1").arg(m_server->errorString()));
        m_channelLost = true;
        return;
    }
    m_channelLost = false;
#ifdef Q_OS_UNIX
    struct stat st = {};
    m_channelInode = ::lstat(QFile::encodeName(wanted).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
#endif
}

QCoro::Task<QLXSingleInstance::Outcome> QLXSingleInstance::take()
{
    QDir().mkpath(m_folder);
    const QString channel = channelName(m_folder);
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<RaiseCall> call;
    qint64 askedAt = 0;
    qint64 closingSince = -1;
    for (;;) {
        FolderLock::State state;
        QString why;
        m_lock = FolderLock::tryTake(m_folder, &state, &why);
        if (m_lock) {
            serve();
            co_return Outcome::serving;
        }
        if (!call) {
            call = std::make_unique<RaiseCall>(channel);
            askedAt = waited.elapsed();
        }
        const std::optional<Answer> answer = call->poll();
        if (answer == Answer::shown)
            co_return Outcome::raised;
        if (state == FolderLock::State::unavailable) {
            // Nothing can say who holds the folder: it is served unless a
            // program answers for it.
            if (answer == Answer::none) {
                qlxlog::warning(QStringLiteral("%1: no lock can be had (%2); served without one").arg(m_folder, why));
                serve();
                co_return Outcome::serving;
            }
            if (answer == Answer::closing && waited.elapsed() < timing().closingWaitMs) {
                call.reset(); // asked again until it is gone
            } else if (answer || waited.elapsed() - askedAt >= timing().replyMs) {
                co_return Outcome::unreachable;
            }
            co_await nap(call ? call->socket() : nullptr, kPollMs);
            continue;
        }
        // Held: this start never runs beside the holder. It waits only for
        // what can still change: a holder's channel that is still to come, a
        // reply, a holder on its way out.
        if (answer == Answer::silent)
            co_return Outcome::unreachable;
        if (!answer && waited.elapsed() - askedAt >= timing().replyMs)
            co_return Outcome::unreachable;
        if (answer == Answer::none) {
            if (waited.elapsed() >= timing().channelWaitMs)
                co_return Outcome::unreachable;
            call.reset(); // asked again in a moment
        }
        if (answer == Answer::closing) {
            if (closingSince < 0)
                closingSince = waited.elapsed();
            if (waited.elapsed() - closingSince >= timing().closingWaitMs)
                co_return Outcome::unreachable;
        }
        co_await nap(call ? call->socket() : nullptr, kPollMs);
    }
}

void QLXSingleInstance::answer()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!localPeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
    RaiseCall call(channelName(dataFolder));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const std::optional<Answer> answer = call.poll())
            co_return *answer;
        if (waited.elapsed() >= timeoutMs)
            co_return Answer::silent;
        co_await nap(call.socket(), kPollMs);
    }
}
