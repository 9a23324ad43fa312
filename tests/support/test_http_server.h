#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that plays a meter's control
// interface: it answers from a table (or a handler) and records every request
// line, header and body it receives.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <functional>
#include <optional>

class QTcpSocket;

struct TestHttpRequest
{
    QByteArray method;                            // "GET"
    QByteArray target;                            // as sent: path and query, still percent-encoded
    QByteArray path;                              // target up to "?", without the leading "/"
    QByteArray query;                             // after "?", still encoded ("" when none)
    QByteArray version;                           // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;

    QByteArray requestLine() const { return method + ' ' + target + ' ' + version; }
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The query's values, percent-decoded, in the order sent.
    QList<QPair<QString, QString>> queryItems() const;
};

struct TestHttpResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool neverAnswer = false;    // keep the connection open and say nothing
    bool dropConnection = false; // close the connection without a word
    QByteArray raw;              // written as it is instead of a built reply, then closed
    bool holdOpen = false;       // after `raw`: keep the connection open
    int delayMs = 0;

    static TestHttpResponse json(QByteArray body, int status = 200) { return {status, std::move(body)}; }
    // The built reply as it goes on the wire: status line, headers, body.
    QByteArray wire(bool keepAlive = false) const;
    // The same JSON reply as a meter that carries its fields inside "data"
    // writes it: every key but "result" and "msg" moves into a "data" object;
    // a reply that already has "data", or is no JSON object, stays as it is.
    static QByteArray fieldsInData(const QByteArray &topLevel);
    static TestHttpResponse silent()
    {
        TestHttpResponse r;
        r.neverAnswer = true;
        return r;
    }
    static TestHttpResponse dropped()
    {
        TestHttpResponse r;
        r.dropConnection = true;
        return r;
    }
    static TestHttpResponse rawBytes(QByteArray bytes, bool holdOpen = false)
    {
        TestHttpResponse r;
        r.raw = std::move(bytes);
        r.holdOpen = holdOpen;
        return r;
    }
};

// No moc: the handler sees every request, so it needs no signals.
class TestHttpServer : public QObject
{
public:
    using Handler = std::function<std::optional<TestHttpResponse>(const TestHttpRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    // Listens on a loopback address (127.0.0.x); false for any other.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    void close();

    // The answer for a method and path (without "/" and query); routes set
    // later replace earlier ones. Unknown routes get 404.
    void setRoute(const QByteArray &method, const QByteArray &path, TestHttpResponse response);
    // Asked first for every request; nullopt falls back to the routes.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void clearRoutes();

    const QList<TestHttpRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Waits (running the event loop) until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Answers keep the connection open for the next request, as a meter's
    // server may; by default each answer closes it.
    void setKeepAlive(bool on) { m_keepAlive = on; }
    // While held, requests are read and recorded but answered only when the
    // hold ends, in the order they came: a meter that froze, then woke.
    void holdReplies(bool on);
    // Connections accepted so far.
    int connections() const { return m_connections; }
    // Connections still open (the client has not closed them).
    int openConnections() const { return int(m_buffers.size()); }

    // Requests larger than this are cut off with a 413.
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024 * 1024;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const TestHttpResponse &response);

    QTcpServer m_server;
    QHash<QByteArray, TestHttpResponse> m_routes;
    Handler m_handler;
    QList<TestHttpRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    bool m_keepAlive = false;
    int m_connections = 0;
    bool m_holding = false;
    QList<QPair<QPointer<QTcpSocket>, TestHttpResponse>> m_held;
};
