#pragma once
// One HTTP/1.1 request on a connection of its own, sent exactly once. Qt's
// network access manager sends a request again when its connection closes
// before the answer came; a command to a meter (start, delete, app switch)
// would then be carried out twice, so commands go through this instead and a
// dropped connection is simply that command's failure.

#include "network_device/qlx_http_reply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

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
        int idleTimeoutMs = 15000;             // no progress for this long fails the exchange
        qsizetype maxReplyBytes = 1024 * 1024; // a command's answer is a few bytes of JSON
    };

    explicit QLXHttpExchange(Request request, QObject *parent = nullptr);

    // Connects and sends; finished() follows once the reply is in or the
    // exchange failed.
    void start();
    bool isDone() const { return m_done; }
    const QLXHttpReply &reply() const { return m_reply; }

Q_SIGNALS:
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void onEnded();
    void onIdle();
    // True once the reply is complete (or has failed) and finished() was sent.
    bool readReply(bool connectionEnded);
    bool readHead();
    bool readChunked();
    void fail(const QString &why, bool timedOut = false);
    void succeed(QByteArray body);
    void finish(QLXHttpReply reply);

    Request m_request;
    QTcpSocket m_socket;
    QTimer m_idle;
    QByteArray m_in;
    QLXHttpReply m_reply;
    bool m_done = false;
    bool m_headRead = false;
    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    qsizetype m_chunkPos = 0; // where the next chunk's size line starts in m_in
    QByteArray m_chunkBody;
};
