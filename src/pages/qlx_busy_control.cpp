#include "pages/qlx_busy_control.h"

#include "data/qlx_device_state.h"

#include <QPointer>
#include <QWidget>

void qlxBusyWhileOut(QWidget *control, QLXDeviceState *device, QLXCommand kind, const QString &target)
{
    if (!control || !device)
        return;
    QPointer<QLXDeviceState> guard(device);
    const auto show = [control, guard, kind, target] {
        control->setEnabled(!guard || !guard->commandsOut.busy(kind, target));
    };
    ever(device->commandsOut, control, show);
    show();
}
