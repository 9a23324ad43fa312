#pragma once
// A port on 127.0.0.1 whose connects are never answered, as with a meter
// switched off: its one place in the queue of connects is taken, and the
// system lets further connects go unanswered (Linux only; elsewhere
// `isOpen()` is false and the test skips).

#include <QTcpSocket>
#include <QtGlobal>

class StuckPort
{
public:
    StuckPort();
    ~StuckPort();
    StuckPort(const StuckPort &) = delete;
    StuckPort &operator=(const StuckPort &) = delete;

    bool isOpen() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_first; // holds the one place
};
