#pragma once
// A control that sends a command to a meter (a start, a switch, a delete):
// greyed, and deaf to taps, while any state-changing command of that meter
// is out or has just ended, at its own size, so nothing around it moves; from
// half a second into a command of its own kind it shows a spinner.

#include "data/qlx_commands_out.h"

#include <QString>

class QLXDeviceState;
class QWidget;

// Follows every command of the meter that goes out or ends, for as long as
// `control` lives; the meter may go first. The spinner is for a command of
// `kind` (for `target`).
void qlxBusyWhileOut(QWidget *control, QLXDeviceState *device, QLXCommand kind, const QString &target = {});

// How long after a tap, its reply or a change under the pointer a further
// tap still counts as the same double-click: the system's figure.
int qlxDoubleClickMs();

// How soon a command's control shows that it waits.
constexpr int kQlxBusySignAfterMs = 500;
