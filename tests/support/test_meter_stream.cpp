/*
 * Plays the sending side of a TCP stream on loopback, with two independent sources: a queue of
 * pieces sent one per gap, and one frame repeated at an interval. Both write to the client that
 * connected last, while earlier clients are still counted and closed with the rest. The timers
 * need a running event loop.
 */
#include "support/test_meter_stream.h"

#include "support/frame_builder.h"

#include <QHostAddress>

TestMeterStream::TestMeterStream(QObject *parent) : QObject(parent)
{
    m_chunkTimer.setSingleShot(true);
    connect(&m_chunkTimer, &QTimer::timeout, this, &TestMeterStream::sendNext);
    connect(&m_streamTimer, &QTimer::timeout, this, [this] {
        if (m_client)
            m_client->write(m_streamFrame);
    });
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            ++m_accepted;
            m_clients.append(s);
            m_client = s;
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                s->deleteLater();
                Q_EMIT clientClosed();
            });
            s->readAll();
            Q_EMIT clientConnected();
        }
    });
}

TestMeterStream::~TestMeterStream()
{
    // Sockets are destroyed with m_server after this body, and a late disconnected signal must not
    // reach this half-destroyed object.
    for (const auto &c : m_clients)
        if (c)
            QObject::disconnect(c, nullptr, this, nullptr);
}

bool TestMeterStream::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool TestMeterStream::listen(const QHostAddress &address, quint16 port)
{
    if (!address.isLoopback())
        return false;
    return m_server.listen(address, port);
}

int TestMeterStream::openCount() const
{
    int n = 0;
    for (const auto &c : m_clients)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

// Bytes sent while pieces are still queued go behind them, and the new gap then holds for the old
// pieces too.
void TestMeterStream::send(const QByteArray &bytes, qsizetype chunkSize, int gapMs)
{
    m_chunkTimer.setInterval(gapMs);
    m_queue.append(framebuilder::chunks(bytes, chunkSize));
    if (!m_chunkTimer.isActive())
        m_chunkTimer.start();
}

void TestMeterStream::sendNext()
{
    if (m_queue.isEmpty())
        return;
    // Without a client the piece is dropped, not kept for the next one.
    const QByteArray piece = m_queue.takeFirst();
    if (m_client) {
        m_client->write(piece);
        m_client->flush();
    }
    if (!m_queue.isEmpty())
        m_chunkTimer.start();
}

void TestMeterStream::startStreaming(const QByteArray &frame, int intervalMs)
{
    m_streamFrame = frame;
    m_streamTimer.start(intervalMs);
}

void TestMeterStream::stall()
{
    m_queue.clear();
    m_chunkTimer.stop();
    m_streamTimer.stop();
}

void TestMeterStream::closeClients()
{
    // Stops both sources first, so that they write nothing more to a closing connection.
    stall();
    for (const auto &c : m_clients)
        if (c)
            c->disconnectFromHost();
}
