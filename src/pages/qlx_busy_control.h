#pragma once
// A control that sends a command to a meter (a start, a switch, a delete):
// greyed, and deaf to taps, while a command of its kind is out to that
// meter, at its own size, so nothing around it moves.

#include "data/qlx_commands_out.h"

#include <QString>

class QLXDeviceState;
class QWidget;

// Follows every command of `kind` (for `target`) that goes out or ends, for
// as long as `control` lives; the meter may go first.
void qlxBusyWhileOut(QWidget *control, QLXDeviceState *device, QLXCommand kind, const QString &target = {});
