#pragma once
// The one path of the commands that change a meter (run control, app switch,
// test mode, the deletes): it locks the meter's state-changing controls for
// the tap, sends, reads the reply, reads the meter back when the reply cannot
// be trusted, and says the outcome. A control is a few lines on it:
//
//     const auto hold = qlxcommand::begin(device, QLXCommand::runControl, {}, settleMs);
//     if (hold.isEmpty()) return;           // another command of the meter is out
//     const auto r = co_await qlxcommand::send(device, request);
//     qlxcommand::tell(r, texts);

#include "data/qlx_commands_out.h"
#include "network_device/qlx_http_reply.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QLXDeviceState;
class QLXHttpDevice;

enum class QLXCommandOutcome {
    done,    // the meter did it: its reply said so, or the meter read back shows it
    refused, // a readable reply said no; `refusal` holds the meter's "msg" when it gave one
    failed,  // nothing that reached the meter: never sent, never reached, or a 4xx
    unknown, // no reply to trust (none, a 5xx, an unreadable one) and no read-back shows it done
};

struct QLXCommandResult
{
    QLXCommandOutcome outcome = QLXCommandOutcome::failed;
    QString refusal; // the meter's own "msg", as it stands
    QString failure; // the client's text of a time-out
    // The reply could not be trusted and the meter was read again.
    bool readBack = false;
    bool done() const { return outcome == QLXCommandOutcome::done; }
};

struct QLXCommandRequest
{
    const char *operation = ""; // the request's name in the log
    // The request as it goes, on the meter's client.
    std::function<QCoro::Task<QLXHttpReply>(QLXHttpDevice &)> send;
    // Any 200 says it was done, whatever its body.
    bool statusSays = false;
    // Reads the meter again: true when it stands as the command asked.
    // Without one, an untrusted reply stays unknown.
    std::function<QCoro::Task<bool>(QLXHttpDevice &)> readBack;
    // Told before the read-back starts (the switch's page follows what it reads).
    QString unknownBeforeReadBack;
};

// What `tell` shows; an empty text shows nothing.
struct QLXCommandTexts
{
    QString done;
    QString unknown;
    // A refusal or a failure; the result tells which and why.
    std::function<QString(const QLXCommandResult &)> failed;
};

namespace qlxcommand {
// The meter's lock for one tap, `settleMs` past its end; empty when another
// command of the meter holds it (or ended less than its settle time ago).
QLXCommandsOut::Hold begin(QLXDeviceState *device, QLXCommand kind, const QString &target = {},
                           int settleMs = 0);
// One request of a command under a lock already taken.
QCoro::Task<QLXCommandResult> send(QLXDeviceState *device, QLXCommandRequest request);
void tell(const QLXCommandResult &result, const QLXCommandTexts &texts);
} // namespace qlxcommand
