#pragma once
// A meter's data stream for tests: a QTcpServer on 127.0.0.1 on a port the
// system picks. Sends bytes to the newest client in chunks of any size, can
// keep a link alive with a repeated frame, stall (send nothing, stay open)
// and close. Corrupt frames and garbage come from framebuilder.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TestMeterStream : public QObject
{
    Q_OBJECT
public:
    explicit TestMeterStream(QObject *parent = nullptr);
    ~TestMeterStream() override;

    // Listens on 127.0.0.1; false when no port could be had.
    bool listen();
    // Listens on a loopback address (127.0.0.x); false for any other.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }

    int acceptedCount() const { return m_accepted; } // connections ever accepted
    int openCount() const;                           // connections open now
    QTcpSocket *client() const { return m_client; }  // the newest one, or none

    // Sends to the newest client: in pieces of `chunkSize` bytes (0: whole),
    // each written and flushed on its own, `gapMs` apart (0: as fast as the
    // event loop allows). Queued behind what is still being sent.
    void send(const QByteArray &bytes, qsizetype chunkSize = 0, int gapMs = 0);
    // Sends `frame` every `intervalMs` until stall() or close.
    void startStreaming(const QByteArray &frame, int intervalMs);
    // Sends nothing more (queue dropped, streaming stopped); stays connected.
    void stall();
    // Closes every client connection; the server keeps listening.
    void closeClients();
    // Stops listening (new attempts are refused); clients stay.
    void stopListening() { m_server.close(); }
    // True once everything queued has been handed to the socket.
    bool idle() const { return m_queue.isEmpty(); }

Q_SIGNALS:
    void clientConnected();
    void clientClosed();

private:
    void sendNext();

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QPointer<QTcpSocket> m_client;
    int m_accepted = 0;
    QList<QByteArray> m_queue;
    QTimer m_chunkTimer;
    QTimer m_streamTimer;
    QByteArray m_streamFrame;
};
