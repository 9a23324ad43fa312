/*
 * Pairs a guarded pointer to a meter with an app value fixed at construction, and compares the
 * meter's live observables with that pair at each query. watch() puts one shared callback behind
 * three subscriptions, and bind() ties them to a widget.
 */
#include "pages/qlx_meter_app_scope.h"

#include "data/qlx_device.h"

#include <QWidget>
#include <memory>
#include <utility>

QLXMeterAppScope::QLXMeterAppScope(QLXDevice *device)
    : m_device(device), m_app(device ? device->appType.value() : QLXAppType::slm)
{
}

QLXMeterAppScope::QLXMeterAppScope(QLXDevice *device, QLXAppType app) : m_device(device), m_app(app) {}

QLXDevice *QLXMeterAppScope::device() const
{
    return m_device.data();
}

bool QLXMeterAppScope::inApp() const
{
    return m_device && m_device->appType.value() == m_app;
}

bool QLXMeterAppScope::holds() const
{
    return inApp() && m_device->connectStatus.value() == QLXDeviceConnectStatus::connected;
}

void QLXMeterAppScope::watch(QObject *context, std::function<void()> gone) const
{
    QLXDevice *device = m_device.data();
    if (!device || !context || !gone)
        return;
    auto pending = std::make_shared<std::function<void()>>(std::move(gone));
    auto fire = [pending] {
        // The subscriptions share this function and it is emptied before it runs, so a removal
        // after a drop, or a change made by the callback itself, finds nothing left to call.
        if (auto fn = std::exchange(*pending, nullptr))
            fn();
    };
    QPointer<QLXDevice> guard(device);
    // The callbacks hold copies and not `this`, so a temporary scope may die before its watch.
    const QLXAppType app = m_app;
    ever(device->appType, context, [guard, app, fire] {
        if (!guard || guard->appType.value() != app)
            fire();
    });
    // A drop, not a state: a panel opened for a meter already offline stays.
    ever(device->connectStatus, context, [guard, fire] {
        if (!guard || guard->connectStatus.value() != QLXDeviceConnectStatus::connected)
            fire();
    });
    QObject::connect(device, &QObject::destroyed, context, fire);
}

QWidget *QLXMeterAppScope::bind(QWidget *content, std::function<void()> close) const
{
    watch(content, std::move(close));
    return content;
}
