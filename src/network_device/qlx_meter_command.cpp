/*
 * Carries one command to a meter from the tap to the toast. The caller takes the meter's lock with
 * begin, keeps that hold while it awaits send, then passes the result to tell. send has readReply
 * turn the HTTP reply into an outcome, and only an unknown one leads on to the request's readBack,
 * which can raise it to done. The device may go away during either wait, so send watches it
 * through a QPointer.
 */
#include "network_device/qlx_meter_command.h"

#include "cfg/qlx_json_utils.h"
#include "data/qlx_device_state.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QPointer>

namespace {

// Null when no controller is registered or it holds no client; send checks for that before each
// use.
QLXHttpDevice *client()
{
    auto *net = QLXNetworkController::to();
    return net ? net->httpDevice.get() : nullptr;
}

void logFailure(const char *operation, const QString &why)
{
    qlxlog::info(QStringLiteral("http %1 failed: %2").arg(QString::fromLatin1(operation), why));
}

// The outcome a reply tells by itself; unknown when it cannot be trusted.
QLXCommandResult readReply(const char *operation, const QLXHttpReply &reply, bool statusSays)
{
    QLXCommandResult r;
    if (reply.status == 0) {
        // The meter may have acted on a request that went out and got no answer.
        r.outcome = reply.unanswered() ? QLXCommandOutcome::unknown : QLXCommandOutcome::failed;
        if (reply.timedOut)
            r.failure = QLXHttpDevice::trimError(reply);
        return r;
    }
    if (reply.status >= 500) {
        // Its server failed, maybe after the meter acted.
        logFailure(operation, QStringLiteral("status %1").arg(reply.status));
        r.outcome = QLXCommandOutcome::unknown;
        return r;
    }
    // The outcome keeps its default, failed, so a 404 ends here and send starts no read-back.
    if (reply.status != 200) {
        logFailure(operation, QStringLiteral("status %1").arg(reply.status));
        return r;
    }
    if (statusSays) {
        r.outcome = QLXCommandOutcome::done;
        return r;
    }
    // With exceptions off, broken JSON comes back as a discarded value, which is_object rejects.
    // {"result":"0"} counts as unreadable too, since a string is no integer.
    const ojson obj = ojson::parse(reply.body.cbegin(), reply.body.cend(), nullptr, false);
    const auto result = obj.is_object() ? obj.find("result") : obj.end();
    if (!obj.is_object() || result == obj.end() || !result->is_number_integer()) {
        logFailure(operation, QStringLiteral("unreadable reply: ") + QString::fromUtf8(reply.body.left(200)));
        r.outcome = QLXCommandOutcome::unknown;
        return r;
    }
    if (result->get<long long>() == 0) {
        r.outcome = QLXCommandOutcome::done;
        return r;
    }
    logFailure(operation, QString::fromUtf8(reply.body));
    r.outcome = QLXCommandOutcome::refused;
    if (const auto msg = obj.find("msg"); msg != obj.end() && msg->is_string())
        r.refusal = QString::fromStdString(msg->get<std::string>());
    return r;
}

} // namespace

namespace qlxcommand {

QLXCommandsOut::Hold begin(QLXDeviceState *device, QLXCommand kind, const QString &target, int settleMs)
{
    // A null device gives the same empty hold as a locked one, so the caller's one isEmpty check
    // covers both.
    if (!device || device->commandsOut.locked())
        return {};
    return device->commandsOut.hold(kind, target, settleMs);
}

QCoro::Task<QLXCommandResult> send(QLXDeviceState *device, QLXCommandRequest request)
{
    QPointer<QLXDeviceState> guard(device);
    QLXHttpDevice *http = client();
    if (!guard || !http || !request.send)
        co_return QLXCommandResult{};
    const QLXHttpReply reply = co_await request.send(*http);
    // Without its device the result is the default, failed, whatever the reply held.
    if (!guard)
        co_return QLXCommandResult{};
    QLXCommandResult r = readReply(request.operation, reply, request.statusSays);
    if (r.outcome != QLXCommandOutcome::unknown || !request.readBack)
        co_return r;
    if (!request.unknownBeforeReadBack.isEmpty())
        QLXFunctions::showToast(request.unknownBeforeReadBack);
    r.readBack = true;
    // Fetched anew, as the client may have changed during the wait. A read-back that returns false
    // leaves the outcome unknown.
    http = client();
    if (guard && http && co_await request.readBack(*http) && guard)
        r.outcome = QLXCommandOutcome::done;
    co_return r;
}

void tell(const QLXCommandResult &result, const QLXCommandTexts &texts)
{
    QString text;
    switch (result.outcome) {
    case QLXCommandOutcome::done:
        text = texts.done;
        break;
    case QLXCommandOutcome::unknown:
        text = texts.unknown;
        break;
    case QLXCommandOutcome::refused:
    case QLXCommandOutcome::failed:
        // Calling an empty std::function throws, so without this text nothing is shown.
        if (texts.failed)
            text = texts.failed(result);
        break;
    }
    if (!text.isEmpty())
        QLXFunctions::showToast(text);
}

} // namespace qlxcommand
