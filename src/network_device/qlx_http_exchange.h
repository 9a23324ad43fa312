#pragma once
// One HTTP/1.1 request on a connection of its own, sent exactly once. Qt's
// network access manager sends a request again when its connection closes
// before the answer came; a command to a meter (start, delete, app switch)
// or a record download (a second full transfer) would then go out twice, so
// those go through this instead and a dropped connection is simply that
// request's failure.

#include "network_device/qlx_http_reply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>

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
        qsizetype maxReplyBytes = 1024 * 1024; // a command's answer is a few bytes of JSON
        QLXKeepAlive keepAlive;
        // With a body sink the reply's body is handed on as it arrives and
        // never kept (nor bounded) here. onHead gets the status and the
        // declared length (-1 when none); false from either stops the
        // exchange as stopped.
        std::function<bool(int status, qint64 contentLength)> onHead;
        std::function<bool(QByteArrayView bytes)> onBody;
    };

    explicit QLXHttpExchange(Request request, QObject *parent = nullptr);

    // Connects and sends; finished() follows once the reply is in or the
    // exchange failed.
    void start();
    // Ends it at once, closing the connection; finished() follows (not from
    // inside this call) with the failure `stopped`.
    void stop(const QString &why);
    bool isDone() const { return m_done; }
    const QLXHttpReply &reply() const { return m_reply; }

Q_SIGNALS:
    void finished();

private:
    void onConnected();
    void onReadyRead();
    // Reads what has arrived; true once the exchange is done.
    bool readAvailable();
    void onEnded();
    void onIdle();
    void touch();
    // True once the reply is complete (or has failed).
    bool readReply(QByteArrayView bytes, bool connectionEnded);
    bool readHead();
    bool readChunked(QByteArrayView &bytes);
    bool deliver(QByteArrayView bytes);
    void fail(QLXHttpFailure failure, const QString &why);
    void succeed();
    void finish(QLXHttpReply reply);

    Request m_request;
    QTcpSocket m_socket;
    QTimer m_idle;
    QByteArray m_in; // bytes of the head, or of a chunk line, not read yet
    QByteArray m_body;
    QByteArray m_piece; // the buffer each piece is read into
    QLXHttpReply m_reply;
    bool m_done = false;
    bool m_connected = false;
    bool m_headRead = false;
    int m_status = 0;
    qint64 m_contentLength = -1;
    qint64 m_bodyRead = 0;
    bool m_chunked = false;
    enum class Chunk { size, data, dataEnd, trailer };
    Chunk m_chunk = Chunk::size;
    qint64 m_chunkLeft = 0;
};
