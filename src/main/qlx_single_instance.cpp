#include "main/qlx_single_instance.h"

#include "utils/qlx_logger.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <future>
#include <optional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
const QByteArray kRaise = "raise\n";
const QByteArray kShown = "shown\n";
const QByteArray kClosing = "closing\n";
// More than either line: whoever sends it is not a start of this program.
constexpr qint64 kMaxLine = 64;
constexpr int kPollMs = 50;

using Answer = QLXSingleInstance::Answer;

// Set by a signal handler: lock-free, so the handler may store to it.
std::atomic<bool> g_closingBySignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// How many checks in a row find the locks held by another process before
// this program stops writing: a start that takes them only to ask this one
// gives them back at once.
constexpr int kTakenChecks = 2;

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

// The holder's side of the channel, on a thread of its own, so that a later
// start is answered whatever the program's own thread is busy with. It also
// looks after the folder's locks: one that something removed is made again.
class QLXRaiseListener : public QObject
{
public:
    QLXRaiseListener(QLXSingleInstance *owner, QString channel, FolderHold *hold,
                     const std::atomic<bool> *closing, int checkMs)
        : m_owner(owner), m_channel(std::move(channel)), m_hold(hold), m_closing(closing), m_checkMs(checkMs)
    {
    }

    // Set once the channel listens (or cannot): a start after that finds it.
    std::future<void> listening() { return m_listening.get_future(); }

    // On its thread, from here on.
    void start()
    {
        m_check = new QTimer(this);
        connect(m_check, &QTimer::timeout, this, &QLXRaiseListener::check);
        m_check->start(m_checkMs);
        if (m_channel.isEmpty()) {
            qlxlog::warning(QStringLiteral("no runtime folder: later starts cannot raise this window"));
        } else {
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            connect(m_server, &QLocalServer::newConnection, this, &QLXRaiseListener::answer);
            checkChannel();
        }
        m_listening.set_value();
    }
    // Closes the channel (its socket file goes with it).
    void stop()
    {
#ifdef Q_OS_UNIX
        if (m_taken && m_server && m_server->isListening())
            closeKeepingTheName();
#endif
        delete m_server;
        m_server = nullptr;
        delete m_check;
        m_check = nullptr;
        m_stopped.set_value();
    }
    // Back on the program's thread: whatever stop() did is seen from here on.
    void waitStopped()
    {
        m_stoppedSeen.wait();
    }

private:
#ifdef Q_OS_UNIX
    // Closing the channel removes what bears its name, which is the channel
    // of the program that holds the folder now: that one is kept under
    // another name meanwhile.
    void closeKeepingTheName()
    {
        const QByteArray name = QFile::encodeName(m_server->fullServerName());
        const QByteArray aside = name + ".kept";
        struct stat st = {};
        const bool another = ::lstat(name.constData(), &st) == 0 && st.st_ino != m_channelInode;
        const bool kept = another && ::link(name.constData(), aside.constData()) == 0;
        delete m_server;
        m_server = nullptr;
        if (kept)
            ::rename(aside.constData(), name.constData());
    }
#endif

    void check()
    {
        if (m_taken)
            return;
        if (m_hold) {
            bool heldByOther = false;
            const QString found = m_hold->keepUp(&heldByOther);
            // Told once for as long as it stays the same.
            if (!found.isEmpty() && found != m_lockNews)
                qlxlog::warning(found);
            m_lockNews = found;
            m_heldByOtherChecks = heldByOther ? m_heldByOtherChecks + 1 : 0;
            if (m_heldByOtherChecks >= kTakenChecks) {
                m_taken = true;
                qlxlog::error(
                    QStringLiteral("another program holds the data folder now: this one writes nothing"));
                m_owner->m_taken = true;
                QMetaObject::invokeMethod(m_owner, "folderTaken", Qt::QueuedConnection);
                return;
            }
            // The channel's name may be the other program's now: left alone.
            if (heldByOther)
                return;
        }
        if (m_server)
            checkChannel();
    }

    void checkChannel()
    {
#ifdef Q_OS_UNIX
        if (m_server->isListening()) {
            struct stat st = {};
            if (::lstat(QFile::encodeName(m_server->fullServerName()).constData(), &st) == 0 &&
                S_ISSOCK(st.st_mode) && st.st_ino == m_channelInode)
                return;
            qlxlog::warning(QStringLiteral("the raise channel was removed: made again"));
            m_server->close();
        }
#else
        if (m_server->isListening())
            return;
#endif
        // The folder is this program's, so whatever bears its channel's name
        // is left from one that held it before.
        if (m_hold)
            QLocalServer::removeServer(m_channel);
        if (!m_server->listen(m_channel)) {
            // Tried again every check; told once (a runtime folder gone at a logout).
            if (!m_channelLost)
                qlxlog::warning(
                    QStringLiteral("later starts cannot reach this one: %1").arg(m_server->errorString()));
            m_channelLost = true;
            return;
        }
        m_channelLost = false;
#ifdef Q_OS_UNIX
        struct stat st = {};
        m_channelInode = ::lstat(QFile::encodeName(m_channel).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
#endif
    }

    void answer()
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
                    if (m_closing->load() || g_closingBySignal.load()) {
                        socket->write(kClosing);
                    } else {
                        // A window still being built shows itself in front.
                        // By name: nothing made on this thread is read on the other.
                        QMetaObject::invokeMethod(m_owner, "raiseRequested", Qt::QueuedConnection);
                        socket->write(kShown);
                    }
                }
                socket->disconnectFromServer();
            });
            // A peer that never says anything does not keep its socket.
            QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        }
    }

    QLXSingleInstance *m_owner;
    QString m_channel;
    FolderHold *m_hold; // the program's, looked after here while it serves
    const std::atomic<bool> *m_closing;
    const int m_checkMs;
    std::promise<void> m_listening;
    std::promise<void> m_stopped;
    std::future<void> m_stoppedSeen = m_stopped.get_future();
    QLocalServer *m_server = nullptr;
    QTimer *m_check = nullptr;
    quint64 m_channelInode = 0; // the channel's socket file, as made
    bool m_channelLost = false;
    QString m_lockNews; // what the last look at the locks found
    int m_heldByOtherChecks = 0;
    bool m_taken = false; // another program holds the folder: nothing is looked after any more
};

QLXSingleInstance::Timing &QLXSingleInstance::timing()
{
    static Timing t;
    return t;
}

QLXSingleInstance::QLXSingleInstance(QString dataFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(dataFolder))
{
    g_closingBySignal = false;
}

void QLXSingleInstance::setClosing(bool closing)
{
    m_closing = closing;
    if (!closing)
        g_closingBySignal = false;
}

bool QLXSingleInstance::folderIsStillOurs()
{
    if (m_taken)
        return false;
    if (!m_hold || m_hold->isInPlace())
        return true;
    bool heldByOther = false;
    const QString found = m_hold->keepUp(&heldByOther);
    qlxlog::warning(found);
    return !heldByOther;
}

void QLXSingleInstance::setClosingBySignal()
{
    g_closingBySignal.store(true);
}

QLXSingleInstance::~QLXSingleInstance()
{
    // The channel first: a start that comes now finds the folder held with
    // nobody to ask, and takes it a moment later, once the locks are gone too.
    if (m_thread) {
        // The listener stops on its own thread as that ends (see serve()).
        m_thread->quit();
        m_thread->wait();
        m_listener->waitStopped();
        delete m_listener;
    }
    m_hold.reset();
}

namespace {
// This user's runtime folder (mode 0700), where a cleaner of the shared
// temporary folder does not go; empty when there is none.
QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}
} // namespace

QString QLXSingleInstance::channelName(const QString &dataFolder)
{
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return {};
    const QString name = QDir(runtime).filePath(FolderLock::key(dataFolder));
#ifdef Q_OS_UNIX
    if (QFile::encodeName(name).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return {};
#endif
    return name;
}

QString QLXSingleInstance::outerLockName(const QString &dataFolder)
{
#ifdef Q_OS_UNIX
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(FolderLock::key(dataFolder) + QStringLiteral(".lock"));
#else
    // The folder's own lock lives outside it already.
    Q_UNUSED(dataFolder);
    return {};
#endif
}

std::unique_ptr<FolderHold> QLXSingleInstance::takeLocks(FolderLock::State *state, QString *why)
{
    const QString outer = outerLockName(m_folder);
    std::unique_ptr<FolderHold> hold = FolderHold::tryTake(m_folder, outer, state, why);
    if (hold && !hold->hasOwnLock())
        qlxlog::warning(
            QStringLiteral("%1: no lock can be had on the folder (%2); held by the one outside it alone")
                .arg(m_folder, why ? *why : QString()));
    if (hold && !outer.isEmpty() && !hold->hasOuterLock())
        qlxlog::warning(QStringLiteral("%1: no lock outside the folder; held by its own alone").arg(outer));
    return hold;
}

bool QLXSingleInstance::claim()
{
    if (m_hold)
        return true;
    QDir().mkpath(m_folder);
    FolderLock::State state;
    m_hold = takeLocks(&state, nullptr);
    if (m_hold)
        serve();
    return m_hold != nullptr;
}

void QLXSingleInstance::serve()
{
    if (m_thread)
        return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("raise channel"));
    m_listener =
        new QLXRaiseListener(this, channelName(m_folder), m_hold.get(), &m_closing, timing().channelCheckMs);
    m_listener->moveToThread(m_thread.get());
    // Started and stopped by the thread itself, with everything they read made
    // before it starts: no hand-over through the event queue is needed.
    connect(m_thread.get(), &QThread::started, m_listener, &QLXRaiseListener::start, Qt::DirectConnection);
    connect(m_thread.get(), &QThread::finished, m_listener, &QLXRaiseListener::stop, Qt::DirectConnection);
    std::future<void> listening = m_listener->listening();
    m_thread->start();
    // Listening before this start goes on: a start right after it finds the channel.
    listening.wait();
}

QCoro::Task<QLXSingleInstance::Outcome> QLXSingleInstance::take(std::function<void()> tell)
{
    QDir().mkpath(m_folder);
    const QString channel = channelName(m_folder);
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<RaiseCall> call;
    qint64 askedAt = 0;
    qint64 closingSince = -1;
    bool told = false;
    m_gaveUp = false;
    for (;;) {
        FolderLock::State state;
        QString why;
        m_hold = takeLocks(&state, &why);
        if (m_hold) {
            // Locks made anew where something removed the folder and the one
            // outside it together: a holder that still answers on its
            // channel holds the folder, and they go back to it.
            Answer holder = Answer::none;
            if (QFileInfo::exists(channel))
                holder = co_await raiseRunning(m_folder);
            if (holder == Answer::none) {
                serve();
                co_return Outcome::serving;
            }
            qlxlog::warning(
                QStringLiteral("%1: the locks were free but a holder answers: given back").arg(m_folder));
            m_hold.reset();
            if (holder == Answer::shown)
                co_return Outcome::raised;
            state = FolderLock::State::heldByOther;
        }
        if (!call) {
            call = std::make_unique<RaiseCall>(channel);
            askedAt = waited.elapsed();
        }
        const std::optional<Answer> answer = call->poll();
        if (answer == Answer::shown)
            co_return Outcome::raised;
        // Nothing can say who holds the folder: it is served unless a program
        // answers for it.
        if (state == FolderLock::State::unavailable && answer == Answer::none) {
            qlxlog::warning(
                QStringLiteral("%1: no lock can be had (%2); served without one").arg(m_folder, why));
            serve();
            co_return Outcome::serving;
        }
        // This start never runs beside the holder: it waits, trying the
        // folder all along, and tells the user once the holder has not shown
        // its window in the time it had for that.
        bool late = false;
        if (answer == Answer::none) {
            // No channel yet (a holder just started, or making it again).
            late = waited.elapsed() >= timing().channelWaitMs;
            call.reset();
        } else if (answer == Answer::closing) {
            if (closingSince < 0)
                closingSince = waited.elapsed();
            late = waited.elapsed() - closingSince >= timing().closingWaitMs;
            // A holder that stays after all (it asks about what it could not save) shows its window.
            if (waited.elapsed() - askedAt >= timing().askAgainMs)
                call.reset();
        } else if (answer == Answer::silent) {
            late = true; // an answer that is none of ours
        } else {
            late = waited.elapsed() - askedAt >= timing().replyMs;
        }
        if (late && !told) {
            if (!tell)
                co_return Outcome::unreachable;
            told = true;
            tell();
        }
        if (m_gaveUp)
            co_return Outcome::unreachable;
        co_await nap(call ? call->socket() : nullptr, kPollMs);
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
