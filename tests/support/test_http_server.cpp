/*
 * Collects the bytes of each connection in a buffer, cuts complete requests out of it, records
 * them and picks a reply. The reply comes from the handler, then the route table, then a 404, and
 * may be withheld, held back, delayed or replaced by a dropped connection before it is written. An
 * entry in m_buffers also marks a connection as live, so code that ends one removes its entry.
 * Everything runs on the event loop of the server's thread, which must keep turning for requests
 * to be read.
 */
#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The method is upper-cased but the path is kept as it is, so "get" and "GET" share a route while
// paths stay case-sensitive and percent-encoded.
QByteArray routeKey(const QByteArray &method, const QByteArray &path)
{
    return method.toUpper() + ' ' + path;
}

} // namespace

QByteArray TestHttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool TestHttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Splits at the first "=" before decoding, so an encoded "&" or "=" stays inside its value:
// "a=1%262&b" gives ("a", "1&2") and ("b", ""). A "+" stays a plus sign.
QList<QPair<QString, QString>> TestHttpRequest::queryItems() const
{
    QList<QPair<QString, QString>> out;
    if (query.isEmpty())
        return out;
    for (const QByteArray &part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return out;
}

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer()
{
    close();
}

bool TestHttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

bool TestHttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Loopback only: a test meter never answers on a real network.
    if (!address.isLoopback())
        return false;
    return m_server.listen(address, port);
}

void TestHttpServer::close()
{
    m_server.close();
    // The keys are copied and the map emptied first; each socket is then cut off from this object,
    // so that abort() does not run the disconnected handler and schedule a second deletion.
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void TestHttpServer::setRoute(const QByteArray &method, const QByteArray &path, TestHttpResponse response)
{
    m_routes.insert(routeKey(method, path), std::move(response));
}

void TestHttpServer::holdReplies(bool on)
{
    m_holding = on;
    if (on)
        return;
    // The list is taken out whole, so the loop does not depend on m_held while replies are sent.
    // Held replies go out at once, without their delayMs.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, response] : held) {
        // The pointer is null once the socket is deleted; a socket that has disconnected but still
        // awaits deletion is known by its missing buffer.
        if (!socket || !m_buffers.contains(socket))
            continue; // the client gave up meanwhile
        if (response.dropConnection) {
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
        } else {
            respond(socket, response);
        }
    }
}

void TestHttpServer::clearRoutes()
{
    m_routes.clear();
}

bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    // The server shares this thread, so sleeping here would keep requests from arriving. The count
    // covers those recorded since the last clearRequests(), not just new ones.
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_requests.size() >= count;
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// May be called with part of a request, or with several: what is incomplete stays in the buffer,
// and its head is parsed afresh when more bytes arrive.
void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray &buffer = *it;
    buffer += socket->readAll();
    if (buffer.size() > kMaxRequestBytes) {
        TestHttpResponse tooLarge;
        tooLarge.status = 413;
        respond(socket, tooLarge);
        return;
    }
    // One request at a time per connection; the client sends the next after
    // our answer.
    while (true) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        TestHttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.version = first.value(2);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            // A value that is no number reads as 0, so the request is taken to have no body.
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        if (contentLength < 0 || contentLength > kMaxRequestBytes) {
            TestHttpResponse bad;
            bad.status = 400;
            respond(socket, bad);
            return;
        }
        // The 4 is the blank line's "\r\n\r\n": with a head of 50 bytes and a body of 10, the
        // request is complete at 64 bytes.
        if (buffer.size() < headEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headEnd + 4, contentLength);
        // Whatever follows this request now starts at index 0, ready for the next round of the
        // loop.
        buffer.remove(0, headEnd + 4 + contentLength);

        QByteArray target = request.target;
        if (target.startsWith('/'))
            target.remove(0, 1);
        const qsizetype q = target.indexOf('?');
        request.path = q < 0 ? target : target.left(q);
        request.query = q < 0 ? QByteArray() : target.mid(q + 1);

        m_requests.append(request);

        std::optional<TestHttpResponse> response;
        if (m_handler)
            response = m_handler(request);
        if (!response) {
            const auto route = m_routes.constFind(routeKey(request.method, request.path));
            if (route != m_routes.constEnd())
                response = *route;
        }
        if (!response) {
            TestHttpResponse notFound;
            notFound.status = 404;
            notFound.body = "{}";
            response = notFound;
        }
        // Tested before the hold, so a request that is to get no answer is recorded but does not
        // join the held replies.
        if (response->neverAnswer)
            return;
        if (m_holding) {
            m_held.append({QPointer<QTcpSocket>(socket), *response});
            return;
        }
        if (response->dropConnection) {
            // This ends the life of what `buffer` refers to, so the function must return without
            // touching it again.
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (response->delayMs > 0) {
            // The client may leave during the delay; the guard turns null when the socket is
            // deleted.
            QPointer<QTcpSocket> guard(socket);
            const TestHttpResponse later = *response;
            QTimer::singleShot(response->delayMs, this, [this, guard, later] {
                if (guard)
                    respond(guard, later);
            });
            return;
        }
        respond(socket, *response);
        // Sending may close the socket, and its disconnected handler then removes the buffer; the
        // reference may be used again only if the entry is still there.
        if (!m_keepAlive || !m_buffers.contains(socket))
            return;
    }
}

void TestHttpServer::respond(QTcpSocket *socket, const TestHttpResponse &response)
{
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        // disconnectFromHost() lets pending bytes go out before it closes, unlike abort().
        if (!response.holdOpen)
            socket->disconnectFromHost();
        return;
    }
    socket->write(response.wire(m_keepAlive));
    if (!m_keepAlive)
        socket->disconnectFromHost();
}

QByteArray TestHttpResponse::wire(bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out + body;
}

// Example: {"result":1,"spl":5} becomes {"result":1,"msg":"","data":{"spl":5}}. The ordered JSON
// type keeps the keys in the order they came, and a missing "msg" is added empty.
QByteArray TestHttpResponse::fieldsInData(const QByteArray &topLevel)
{
    using json = nlohmann::ordered_json;
    // With exceptions off, text that does not parse gives a discarded value, which is no object
    // and so returns unchanged below.
    const json in = json::parse(topLevel.cbegin(), topLevel.cend(), nullptr, false);
    if (!in.is_object() || in.contains("data"))
        return topLevel;
    json out = json::object();
    json data = json::object();
    for (auto it = in.begin(); it != in.end(); ++it) {
        if (it.key() == "result" || it.key() == "msg")
            out[it.key()] = it.value();
        else
            data[it.key()] = it.value();
    }
    if (!out.contains("msg"))
        out["msg"] = "";
    out["data"] = std::move(data);
    const std::string text = out.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}
