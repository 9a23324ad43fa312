/*
 * Listens on loopback with a backlog of 0 and never accepts, so the object's own first connection
 * fills the queue.
 */
#include "support/stuck_port.h"

#include <QHostAddress>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

StuckPort::StuckPort()
{
#ifdef Q_OS_LINUX
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return;
    // Port 0 from the zeroed struct lets the system choose; getsockname() then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_fd, 0) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return;
    m_first.connectToHost(QHostAddress::LocalHost, ntohs(a.sin_port));
    // Until this succeeds the port stays 0, so isOpen() is false.
    if (m_first.waitForConnected(2000))
        m_port = ntohs(a.sin_port);
#endif
}

StuckPort::~StuckPort()
{
    m_first.abort();
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}
