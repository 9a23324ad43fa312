#pragma once
// One HTTP reply as the control client hands it on.

#include <QByteArray>
#include <QString>

// Status code (0 when the request itself failed) and body.
struct QLXHttpReply
{
    int status = 0;
    QByteArray body;
    QString error; // the failure's text when the request failed
    bool timedOut = false;
};
