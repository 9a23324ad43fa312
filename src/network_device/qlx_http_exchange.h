#pragma once
// One HTTP/1.1 request on a connection of its own, sent exactly once. Qt's
// network access manager sends a request again when its connection closes
// before the answer came; a command to a meter (start, delete, app switch)
// or a record download (a second full transfer) would then go out twice, so
// those go through this instead and a dropped connection is simply that
// request's failure. The socket's work can run on a thread of its own.

#include "network_device/qlx_http_reply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QThread;

class QLXHttpExchange : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method = "POST";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers; // besides Host, Content-Length and Connection
        QByteArray body;
        // No progress for this long fails the exchange; 0 waits as long as
        // the connection stands.
        int idleTimeoutMs = 15000;
        // A connect that has not succeeded in this long fails as a time-out;
        // left to the system it takes about two minutes. 0: the system's.
        int connectTimeoutMs = 10000;
        qsizetype maxReplyBytes = 1024 * 1024; // a command's answer is a few bytes of JSON
        QLXKeepAlive keepAlive;
        // With a body sink the reply's body is handed on as it arrives and
        // never kept (nor bounded) here. onHead gets the status and the
        // declared length (-1 when none); false from either stops the
        // exchange as stopped.
        std::function<bool(int status, qint64 contentLength)> onHead;
        std::function<bool(QByteArrayView bytes)> onBody;
        // Once the exchange has ended, before finished(), where onBody ran:
        // the sink completes what the body began (its last piece, its file).
        std::function<void(const QLXHttpReply &reply)> onEnd;
        // Read on a thread of its own, so that a big reply never holds up
        // the caller's event loop: onHead, onBody and onEnd then run there.
        bool ownThread = false;
        // On the caller's thread while the body comes: the body's bytes so
        // far, at most every kProgressMs, the last count included.
        std::function<void(qint64 bodyBytes)> onProgress;
        // On the caller's thread, once: the meter took the connection.
        std::function<void()> onConnected;
    };
    static constexpr int kProgressMs = 100;

    explicit QLXHttpExchange(Request request, QObject *parent = nullptr);
    ~QLXHttpExchange() override;

    // Connects and sends; finished() follows once the reply is in or the
    // exchange failed, never from inside this call.
    void start();
    // Ends it at once, closing the connection; finished() follows (not from
    // inside this call) with the failure `stopped`. Once the reply is
    // complete and being finished, it is too late: the reply stands.
    void stop(const QString &why);
    bool isDone() const { return m_done; }
    const QLXHttpReply &reply() const { return m_reply; }

Q_SIGNALS:
    void finished();

private:
    struct Shared;
    class Wire;
    // Reads what the wire announced: progress, or the end.
    void collect();

    std::shared_ptr<Shared> m_shared;
    Wire *m_wire = nullptr;
    std::unique_ptr<QThread> m_thread;
    std::function<void(qint64)> m_onProgress;
    std::function<void()> m_onConnected;
    QLXHttpReply m_reply;
    bool m_done = false;
};
