#include "network_device/qlx_http_exchange.h"

#include "platform/observable.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <charconv>
#include <mutex>
#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {
// A status line and headers longer than this are no meter's.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk's size line or a trailer line.
constexpr qsizetype kMaxLineBytes = 4096;
// Read and handed on in pieces of this size, so the event loop keeps turning.
constexpr qint64 kReadPiece = 256 * 1024;

// The end of the first line of `bytes` from `from`: lines end with "\n",
// optionally after "\r". -1 while the line is incomplete.
qsizetype lineEnd(const QByteArray &bytes, qsizetype from, qsizetype *next)
{
    const qsizetype nl = bytes.indexOf('\n', from);
    if (nl < 0)
        return -1;
    *next = nl + 1;
    return nl > from && bytes[nl - 1] == '\r' ? nl - 1 : nl;
}

void setTcpOption(qintptr fd, int name, int value)
{
#ifdef Q_OS_WIN
    ::setsockopt(SOCKET(fd), IPPROTO_TCP, name, reinterpret_cast<const char *>(&value), int(sizeof value));
#else
    ::setsockopt(int(fd), IPPROTO_TCP, name, &value, socklen_t(sizeof value));
#endif
}

void keepAlive(QTcpSocket &socket, const QLXKeepAlive &k)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = socket.socketDescriptor();
    if (fd == -1)
        return;
#if defined(TCP_KEEPIDLE)
    setTcpOption(fd, TCP_KEEPIDLE, k.idleS);
#elif defined(TCP_KEEPALIVE) // macOS names the idle time so
    setTcpOption(fd, TCP_KEEPALIVE, k.idleS);
#endif
#if defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    setTcpOption(fd, TCP_KEEPINTVL, k.intervalS);
    setTcpOption(fd, TCP_KEEPCNT, k.count);
#endif
}
} // namespace

// What the exchange and its wire share across threads, behind one lock.
// The wake-ups are signals without data: what they announce is read here,
// where ThreadSanitizer sees the order that Qt's event queue gives.
struct QLXHttpExchange::Shared
{
    std::mutex mutex;
    bool stopAsked = false;
    QString stopWhy;
    bool ending = false; // past this a stop changes nothing
    bool done = false;
    QLXHttpReply reply;
    qint64 bodyBytes = 0;
    bool connected = false;
    bool wakePosted = false;
    // Both live on the exchange's thread, which deletes them after the
    // wire's thread has ended; a signal from either only wakes the other side.
    ObservableNotifier wake; // the wire: progress or the end
    ObservableNotifier poke; // the exchange: a stop
};

// The socket and the reading of the reply, on whichever thread the exchange
// put it.
class QLXHttpExchange::Wire : public QObject
{
public:
    Wire(Request request, std::shared_ptr<Shared> shared);
    ~Wire() override;

    void start();

private:
    void onConnected();
    void onReadyRead();
    // Reads what has arrived; true once the exchange is done.
    bool readAvailable();
    void onEnded();
    void onIdle();
    void onPoked();
    void touch();
    void noteProgress();
    void tellProgress();
    void wakeExchange(); // with the lock held
    // True once the reply is complete (or has failed).
    bool readReply(QByteArrayView bytes, bool connectionEnded);
    bool readHead();
    bool readChunked(QByteArrayView &bytes);
    bool deliver(QByteArrayView bytes);
    void fail(QLXHttpFailure failure, const QString &why);
    void succeed();
    void finish(QLXHttpReply reply);

    Request m_request;
    std::shared_ptr<Shared> m_shared;
    // Children, so that they move with the wire to its thread.
    QTcpSocket *m_socket;
    QTimer *m_idle;
    QTimer *m_connecting;
    QTimer *m_progress;
    QByteArray m_in; // bytes of the head, or of a chunk line, not read yet
    QByteArray m_body;
    QByteArray m_piece; // the buffer each piece is read into
    bool m_done = false;
    bool m_connected = false;
    bool m_headRead = false;
    bool m_framed = false;
    int m_status = 0;
    qint64 m_contentLength = -1;
    qint64 m_bodyRead = 0;
    qint64 m_told = 0; // body bytes the exchange was told of
    bool m_chunked = false;
    enum class Chunk { size, data, dataEnd, trailer };
    Chunk m_chunk = Chunk::size;
    qint64 m_chunkLeft = 0;
};

QLXHttpExchange::Wire::Wire(Request request, std::shared_ptr<Shared> shared)
    : m_request(std::move(request)), m_shared(std::move(shared)), m_socket(new QTcpSocket(this)),
      m_idle(new QTimer(this)), m_connecting(new QTimer(this)), m_progress(new QTimer(this))
{
    connect(&m_shared->poke, &ObservableNotifier::changed, this, &Wire::onPoked, Qt::QueuedConnection);
    m_idle->setSingleShot(true);
    m_idle->setInterval(m_request.idleTimeoutMs);
    connect(m_idle, &QTimer::timeout, this, &Wire::onIdle);
    m_connecting->setSingleShot(true);
    m_connecting->setInterval(m_request.connectTimeoutMs);
    connect(m_connecting, &QTimer::timeout, this, [this] {
        fail(QLXHttpFailure::timedOut,
             QStringLiteral("no connection within %1 ms").arg(m_request.connectTimeoutMs));
    });
    m_progress->setSingleShot(true);
    m_progress->setInterval(kProgressMs);
    connect(m_progress, &QTimer::timeout, this, &Wire::tellProgress);
    connect(m_socket, &QTcpSocket::connected, this, &Wire::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &Wire::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Wire::onEnded);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &Wire::onEnded);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &Wire::touch);
    // A streamed reply waits in the system until it is read: the sender is
    // held back instead of filling memory.
    if (m_request.onBody)
        m_socket->setReadBufferSize(4 * kReadPiece);
}

QLXHttpExchange::Wire::~Wire()
{
    // What the two share goes with the exchange once this thread has ended.
    // Let go of it here, behind the lock, so that ThreadSanitizer sees the
    // order too: Qt's own wait for the thread is hidden from it.
    disconnect(&m_shared->poke, nullptr, this, nullptr);
    std::lock_guard lock(m_shared->mutex);
}

void QLXHttpExchange::Wire::touch()
{
    if (m_request.idleTimeoutMs > 0 && !m_done)
        m_idle->start();
}

void QLXHttpExchange::Wire::start()
{
    touch();
    const QUrl &url = m_request.url;
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        fail(QLXHttpFailure::other, QStringLiteral("invalid URL"));
        return;
    }
    if (m_request.connectTimeoutMs > 0)
        m_connecting->start();
    m_socket->connectToHost(url.host(), quint16(url.port(80)));
}

void QLXHttpExchange::Wire::onPoked()
{
    bool stop = false;
    {
        std::lock_guard lock(m_shared->mutex);
        stop = m_shared->stopAsked;
    }
    if (stop)
        finish({}); // told as stopped
}

void QLXHttpExchange::Wire::onConnected()
{
    m_connected = true;
    m_connecting->stop();
    touch();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->connected = true;
        wakeExchange();
    }
    // A meter that vanished without a word (power lost) is noticed by the
    // system's probes; a download, which has no time-out of its own, then
    // ends as dropped.
    keepAlive(*m_socket, m_request.keepAlive);
    const QUrl &url = m_request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() >= 0)
        head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    for (const auto &[name, value] : m_request.headers)
        head += name + ": " + value + "\r\n";
    if (!m_request.body.isEmpty() || m_request.method != "GET")
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head + m_request.body);
}

void QLXHttpExchange::Wire::onReadyRead()
{
    if (m_done)
        return;
    touch();
    if (!readAvailable())
        noteProgress();
}

void QLXHttpExchange::Wire::noteProgress()
{
    // Told at most every kProgressMs: a fast reply would flood the caller's
    // event loop with counts.
    if (m_request.onProgress && m_bodyRead != m_told && !m_progress->isActive())
        tellProgress();
}

void QLXHttpExchange::Wire::tellProgress()
{
    if (m_done || m_bodyRead == m_told)
        return;
    m_told = m_bodyRead;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->bodyBytes = m_told;
        wakeExchange();
    }
    m_progress->start();
}

void QLXHttpExchange::Wire::wakeExchange()
{
    if (!m_shared->wakePosted) {
        m_shared->wakePosted = true;
        m_shared->wake.notify();
    }
}

bool QLXHttpExchange::Wire::readAvailable()
{
    // One buffer for every piece: a big reply is read without an allocation per piece.
    if (m_piece.size() < kReadPiece)
        m_piece.resize(kReadPiece);
    while (!m_done && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_piece.data(), kReadPiece);
        if (n <= 0)
            break;
        if (readReply(QByteArrayView(m_piece.constData(), n), false))
            return true;
    }
    return m_done;
}

void QLXHttpExchange::Wire::onEnded()
{
    if (m_done)
        return;
    if (readAvailable() || readReply({}, true))
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (!m_connected) {
        // Never reached: refused, no route, no such host; or the system gave
        // up connecting.
        fail(error == QAbstractSocket::SocketTimeoutError ? QLXHttpFailure::timedOut
                                                          : QLXHttpFailure::unreachable,
             m_socket->errorString());
    } else if (error != QAbstractSocket::RemoteHostClosedError &&
               error != QAbstractSocket::UnknownSocketError) {
        fail(QLXHttpFailure::dropped, m_socket->errorString());
    } else {
        fail(QLXHttpFailure::dropped, QStringLiteral("connection closed before the reply was complete"));
    }
}

void QLXHttpExchange::Wire::onIdle()
{
    if (!m_done)
        fail(QLXHttpFailure::timedOut, QStringLiteral("no answer within %1 ms").arg(m_request.idleTimeoutMs));
}

bool QLXHttpExchange::Wire::readHead()
{
    while (!m_headRead) {
        // The head ends at the first empty line.
        qsizetype pos = 0;
        qsizetype next = 0;
        QList<QByteArray> lines;
        bool complete = false;
        while (true) {
            const qsizetype end = lineEnd(m_in, pos, &next);
            if (end < 0)
                break;
            if (end == pos) {
                complete = true;
                break;
            }
            lines << m_in.mid(pos, end - pos);
            pos = next;
        }
        if (!complete) {
            if (m_in.size() > kMaxHeadBytes)
                fail(QLXHttpFailure::other, QStringLiteral("reply head too long"));
            return false;
        }
        const QList<QByteArray> status = lines.value(0).split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
            fail(QLXHttpFailure::other, QStringLiteral("not an HTTP reply"));
            return false;
        }
        m_in.remove(0, next);
        if (code < 200)
            continue; // an interim reply; the real one follows
        m_status = code;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0) {
                    fail(QLXHttpFailure::other, QStringLiteral("bad Content-Length"));
                    return false;
                }
                m_contentLength = n;
            } else if (name == "transfer-encoding") {
                m_chunked = value.toLower().contains("chunked");
            }
        }
        if (m_chunked)
            m_contentLength = -1;
        if (m_status == 204 || m_status == 304)
            m_contentLength = 0;
        if (!m_request.onBody && m_contentLength > m_request.maxReplyBytes) {
            fail(QLXHttpFailure::other, QStringLiteral("reply too large"));
            return false;
        }
        m_headRead = true;
        if (m_request.onHead && !m_request.onHead(m_status, m_contentLength)) {
            fail(QLXHttpFailure::stopped, QStringLiteral("stopped at the reply's head"));
            return false;
        }
    }
    return true;
}

bool QLXHttpExchange::Wire::deliver(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    m_bodyRead += bytes.size();
    if (m_request.onBody) {
        if (!m_request.onBody(bytes)) {
            fail(QLXHttpFailure::stopped, QStringLiteral("stopped by the reader"));
            return false;
        }
        return !m_done;
    }
    if (m_body.size() + bytes.size() > m_request.maxReplyBytes) {
        fail(QLXHttpFailure::other, QStringLiteral("reply too large"));
        return false;
    }
    m_body.append(bytes);
    return true;
}

bool QLXHttpExchange::Wire::readChunked(QByteArrayView &bytes)
{
    while (!m_done) {
        if (m_chunk == Chunk::data) {
            if (bytes.isEmpty())
                return false;
            const qsizetype n = qsizetype(std::min<qint64>(m_chunkLeft, bytes.size()));
            if (!deliver(bytes.first(n)))
                return true;
            bytes = bytes.sliced(n);
            m_chunkLeft -= n;
            if (m_chunkLeft == 0)
                m_chunk = Chunk::dataEnd;
            continue;
        }
        // A line: a chunk's size, the end of its data, or a trailer.
        const qsizetype nl = bytes.indexOf('\n');
        if (nl < 0) {
            m_in.append(bytes);
            bytes = {};
            if (m_in.size() > kMaxLineBytes) {
                fail(QLXHttpFailure::other, QStringLiteral("bad chunk size"));
                return true;
            }
            return false;
        }
        m_in.append(bytes.first(nl + 1));
        bytes = bytes.sliced(nl + 1);
        qsizetype next = 0;
        QByteArray line = m_in.left(lineEnd(m_in, 0, &next));
        m_in.clear();
        switch (m_chunk) {
        case Chunk::size: {
            if (const qsizetype semi = line.indexOf(';'); semi >= 0)
                line.truncate(semi);
            line = line.trimmed();
            unsigned long long size = 0;
            const auto [ptr, ec] = std::from_chars(line.cbegin(), line.cend(), size, 16);
            if (ec != std::errc() || ptr != line.cend() || line.isEmpty() || size > quint64(INT64_MAX)) {
                fail(QLXHttpFailure::other, QStringLiteral("bad chunk size"));
                return true;
            }
            if (!m_request.onBody && size > quint64(m_request.maxReplyBytes - m_body.size())) {
                fail(QLXHttpFailure::other, QStringLiteral("reply too large"));
                return true;
            }
            m_chunkLeft = qint64(size);
            m_chunk = size == 0 ? Chunk::trailer : Chunk::data;
            break;
        }
        case Chunk::dataEnd:
            if (!line.isEmpty()) {
                fail(QLXHttpFailure::other, QStringLiteral("bad chunk end"));
                return true;
            }
            m_chunk = Chunk::size;
            break;
        case Chunk::trailer:
            // Trailer lines up to an empty one.
            if (line.isEmpty()) {
                m_framed = true;
                succeed();
                return true;
            }
            break;
        case Chunk::data:
            break;
        }
    }
    return true;
}

bool QLXHttpExchange::Wire::readReply(QByteArrayView bytes, bool connectionEnded)
{
    if (m_done)
        return true;
    QByteArray rest;
    if (!m_headRead) {
        m_in.append(bytes);
        if (!readHead())
            return m_done;
        rest = std::exchange(m_in, QByteArray());
        bytes = rest;
    }
    if (m_chunked) {
        if (readChunked(bytes) || m_done)
            return true;
    } else if (m_contentLength >= 0) {
        const qint64 left = m_contentLength - m_bodyRead;
        if (!deliver(bytes.first(qsizetype(std::min<qint64>(left, bytes.size())))))
            return true;
        if (m_bodyRead >= m_contentLength) {
            m_framed = true;
            succeed();
            return true;
        }
    } else {
        // Without a length the reply ends with the connection.
        if (!deliver(bytes))
            return true;
        if (connectionEnded) {
            succeed();
            return true;
        }
    }
    return false;
}

void QLXHttpExchange::Wire::fail(QLXHttpFailure failure, const QString &why)
{
    QLXHttpReply failed;
    failed.error = why;
    failed.failure = failure;
    failed.timedOut = failure == QLXHttpFailure::timedOut;
    failed.sent = m_connected;
    finish(std::move(failed));
}

void QLXHttpExchange::Wire::succeed()
{
    QLXHttpReply answered;
    answered.status = m_status;
    answered.body = std::move(m_body);
    answered.framed = m_framed;
    finish(std::move(answered));
}

void QLXHttpExchange::Wire::finish(QLXHttpReply reply)
{
    if (m_done)
        return;
    m_done = true;
    {
        std::lock_guard lock(m_shared->mutex);
        // A stop asked for before the end wins: whatever came is not taken.
        if (m_shared->stopAsked) {
            reply = QLXHttpReply();
            reply.error = m_shared->stopWhy;
            reply.failure = QLXHttpFailure::stopped;
        }
        m_shared->ending = true;
    }
    m_idle->stop();
    m_connecting->stop();
    m_progress->stop();
    m_socket->abort();
    if (m_request.onEnd)
        m_request.onEnd(reply);
    std::lock_guard lock(m_shared->mutex);
    m_shared->reply = std::move(reply);
    m_shared->done = true;
    wakeExchange();
}

QLXHttpExchange::QLXHttpExchange(Request request, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    // Always queued: whoever started or stopped it is still inside its own step.
    connect(&m_shared->wake, &ObservableNotifier::changed, this, &QLXHttpExchange::collect,
            Qt::QueuedConnection);
    const bool ownThread = request.ownThread;
    m_onProgress = std::move(request.onProgress);
    m_onConnected = std::move(request.onConnected);
    // The listener runs on this thread; the wire only learns that there is one.
    if (m_onProgress)
        request.onProgress = [](qint64) {};
    m_wire = new Wire(std::move(request), m_shared);
    if (!ownThread) {
        m_wire->setParent(this);
        return;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("http exchange"));
    m_wire->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_wire, &Wire::start);
    // Its socket belongs to that thread: it is closed and deleted there.
    connect(m_thread.get(), &QThread::finished, m_wire, &QObject::deleteLater);
}

QLXHttpExchange::~QLXHttpExchange()
{
    if (!m_thread)
        return;
    if (m_thread->isRunning() || m_thread->isFinished()) {
        // The wire uses what this object shares until its thread has ended.
        m_thread->quit();
        m_thread->wait();
        std::lock_guard lock(m_shared->mutex); // after the wire's last use
    } else {
        delete m_wire; // never started: nothing of it ran there
    }
}

void QLXHttpExchange::start()
{
    if (m_thread)
        m_thread->start();
    else
        m_wire->start();
}

void QLXHttpExchange::stop(const QString &why)
{
    if (m_done)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->ending || m_shared->stopAsked)
            return;
        m_shared->stopAsked = true;
        m_shared->stopWhy = why;
    }
    if (m_thread && !m_thread->isRunning() && !m_thread->isFinished()) {
        // Never started: it ends here.
        std::lock_guard lock(m_shared->mutex);
        m_shared->reply.error = why;
        m_shared->reply.failure = QLXHttpFailure::stopped;
        m_shared->done = true;
        m_shared->wakePosted = true;
        m_shared->wake.notify();
        return;
    }
    m_shared->poke.notify();
}

void QLXHttpExchange::collect()
{
    qint64 bodyBytes = 0;
    bool connected = false;
    bool done = false;
    QLXHttpReply reply;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wakePosted = false;
        bodyBytes = m_shared->bodyBytes;
        connected = m_shared->connected;
        done = m_shared->done;
        if (done)
            reply = std::move(m_shared->reply);
    }
    if (m_done)
        return;
    if (connected && m_onConnected)
        std::exchange(m_onConnected, nullptr)();
    if (!done) {
        if (m_onProgress)
            m_onProgress(bodyBytes);
        return;
    }
    m_done = true;
    m_reply = std::move(reply);
    if (m_thread)
        m_thread->quit();
    Q_EMIT finished();
}
