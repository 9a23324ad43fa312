#pragma once
// One HTTP reply as the control client hands it on, and how its connection
// notices a meter that vanished.

#include <QByteArray>
#include <QString>

// Why a request got no usable reply.
enum class QLXHttpFailure {
    none,
    unreachable, // refused, no route, unknown host: the meter was never reached
    timedOut,    // a time-out: ours for the short queries, the system's while connecting
    dropped,     // the connection ended before the reply was complete
    stopped,     // the one who sent it stopped it
    other,       // anything else: its own text says what
};

// The system's keep-alive probes on a connection to a meter: after `idleS`
// seconds without traffic, one every `intervalS` seconds, and the connection
// ends as dropped after `count` unanswered ones. A meter that lost power says
// nothing; the system's own figures would wait for hours.
struct QLXKeepAlive
{
    int idleS = 10;
    int intervalS = 5;
    int count = 3;
};

// Status code (0 when the request itself failed) and body.
struct QLXHttpReply
{
    int status = 0;
    QByteArray body;
    QString error; // the failure's text when the request failed
    bool timedOut = false;
    QLXHttpFailure failure = QLXHttpFailure::none;
    // The body arrived to the end its framing gives (a length, the last
    // chunk), not merely up to a closed connection.
    bool framed = false;
    // The request went out on an open connection (it may have reached the meter).
    bool sent = false;

    // Sent, and no answer came in time or the connection ended before it:
    // the meter may have acted on the request.
    bool unanswered() const
    {
        return status == 0 && sent &&
               (failure == QLXHttpFailure::timedOut || failure == QLXHttpFailure::dropped);
    }
};
