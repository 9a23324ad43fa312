#include "network_device/qlx_http_exchange.h"

#include <charconv>

namespace {
// A status line and headers longer than this are no meter's.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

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
} // namespace

QLXHttpExchange::QLXHttpExchange(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_request.idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, &QLXHttpExchange::onIdle);
    connect(&m_socket, &QTcpSocket::connected, this, &QLXHttpExchange::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &QLXHttpExchange::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &QLXHttpExchange::onEnded);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &QLXHttpExchange::onEnded);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, [this] { m_idle.start(); });
}

void QLXHttpExchange::start()
{
    m_idle.start();
    const QUrl &url = m_request.url;
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        fail(QStringLiteral("invalid URL"));
        return;
    }
    m_socket.connectToHost(url.host(), quint16(url.port(80)));
}

void QLXHttpExchange::onConnected()
{
    m_idle.start();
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
    head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket.write(head + m_request.body);
}

void QLXHttpExchange::onReadyRead()
{
    if (m_done)
        return;
    m_idle.start();
    m_in += m_socket.readAll();
    if (m_in.size() > kMaxHeadBytes + m_request.maxReplyBytes + 1024) {
        fail(QStringLiteral("reply too large"));
        return;
    }
    readReply(false);
}

void QLXHttpExchange::onEnded()
{
    if (m_done)
        return;
    m_in += m_socket.readAll();
    if (readReply(true))
        return;
    if (m_socket.error() != QAbstractSocket::RemoteHostClosedError &&
        m_socket.error() != QAbstractSocket::UnknownSocketError)
        fail(m_socket.errorString());
    else
        fail(QStringLiteral("connection closed before the reply was complete"));
}

void QLXHttpExchange::onIdle()
{
    if (!m_done)
        fail(QStringLiteral("no answer within %1 ms").arg(m_request.idleTimeoutMs), true);
}

bool QLXHttpExchange::readHead()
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
                fail(QStringLiteral("reply head too long"));
            return false;
        }
        const QList<QByteArray> status = lines.value(0).split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
            fail(QStringLiteral("not an HTTP reply"));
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
                    fail(QStringLiteral("bad Content-Length"));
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
        if (m_contentLength > m_request.maxReplyBytes) {
            fail(QStringLiteral("reply too large"));
            return false;
        }
        m_headRead = true;
    }
    return true;
}

bool QLXHttpExchange::readChunked()
{
    while (true) {
        qsizetype next = 0;
        const qsizetype end = lineEnd(m_in, m_chunkPos, &next);
        if (end < 0)
            return false;
        QByteArray sizeText = m_in.mid(m_chunkPos, end - m_chunkPos);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        sizeText = sizeText.trimmed();
        unsigned long long size = 0;
        const auto [ptr, ec] = std::from_chars(sizeText.cbegin(), sizeText.cend(), size, 16);
        if (ec != std::errc() || ptr != sizeText.cend() || sizeText.isEmpty()) {
            fail(QStringLiteral("bad chunk size"));
            return true;
        }
        if (size > quint64(m_request.maxReplyBytes - m_chunkBody.size())) {
            fail(QStringLiteral("reply too large"));
            return true;
        }
        if (size == 0) {
            // Trailer lines up to an empty one.
            qsizetype pos = next;
            while (true) {
                const qsizetype e = lineEnd(m_in, pos, &next);
                if (e < 0)
                    return false;
                if (e == pos) {
                    succeed(m_chunkBody);
                    return true;
                }
                pos = next;
            }
        }
        if (m_in.size() < next + qsizetype(size) + 1)
            return false;
        qsizetype after = next + qsizetype(size);
        qsizetype afterLine = 0;
        if (lineEnd(m_in, after, &afterLine) != after) {
            if (m_in.size() < after + 2)
                return false;
            fail(QStringLiteral("bad chunk end"));
            return true;
        }
        m_chunkBody += m_in.mid(next, qsizetype(size));
        m_chunkPos = afterLine;
    }
}

bool QLXHttpExchange::readReply(bool connectionEnded)
{
    if (m_done)
        return true;
    if (!readHead())
        return m_done;
    if (m_chunked)
        return readChunked() || m_done;
    if (m_contentLength >= 0) {
        if (m_in.size() >= m_contentLength) {
            succeed(m_in.left(m_contentLength));
            return true;
        }
        return false;
    }
    // Without a length the reply ends with the connection.
    if (m_in.size() > m_request.maxReplyBytes) {
        fail(QStringLiteral("reply too large"));
        return true;
    }
    if (connectionEnded) {
        succeed(m_in);
        return true;
    }
    return false;
}

void QLXHttpExchange::fail(const QString &why, bool timedOut)
{
    QLXHttpReply failed;
    failed.error = why;
    failed.timedOut = timedOut;
    finish(std::move(failed));
}

void QLXHttpExchange::succeed(QByteArray body)
{
    QLXHttpReply answered;
    answered.status = m_status;
    answered.body = std::move(body);
    finish(std::move(answered));
}

void QLXHttpExchange::finish(QLXHttpReply reply)
{
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    m_reply = std::move(reply);
    m_socket.abort();
    Q_EMIT finished();
}
