#pragma once
// What a panel opened from a live view is for: one meter in the measuring
// app it ran when the panel opened. The panel goes when the meter leaves
// that app, loses its connection or is removed, and its confirmation acts
// only while the meter is still where the user saw it.

#include "utils/qlx_app_type.h"

#include <QPointer>
#include <functional>

class QLXDevice;
class QObject;
class QWidget;

class QLXMeterAppScope
{
public:
    QLXMeterAppScope() = default;
    // The meter and the app it runs now.
    explicit QLXMeterAppScope(QLXDevice *device);
    QLXMeterAppScope(QLXDevice *device, QLXAppType app);

    QLXDevice *device() const;
    QLXAppType app() const { return m_app; }
    bool isEmpty() const { return m_device.isNull(); }

    // The meter is still there and in the app (connected or not).
    bool inApp() const;
    // inApp(), and connected: what a request to the meter needs.
    bool holds() const;

    // `gone` runs once when the meter leaves the app, its connection drops
    // or it is removed, while `context` lives. Nothing is watched for an
    // empty scope.
    void watch(QObject *context, std::function<void()> gone) const;
    // A panel's content that closes with the scope: watches with `content`
    // as the context and closes through `close`; gives `content` back.
    QWidget *bind(QWidget *content, std::function<void()> close) const;

private:
    QPointer<QLXDevice> m_device;
    QLXAppType m_app = QLXAppType::slm;
};
