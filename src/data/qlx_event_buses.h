#pragma once
// The data hub's broadcast buses: every listener gets every event; listeners
// connect with a context object so a deleted screen part is dropped by Qt.

#include <QObject>

class QLXDeviceNode;

// Open (and select) a node of the device tree.
class QLXJumpEventBus : public QObject
{
    Q_OBJECT
public:
    void fire(QLXDeviceNode *node) { Q_EMIT fired(node); }
Q_SIGNALS:
    void fired(QLXDeviceNode *node);
};

// The device tree changed; carries the record node to show, or nothing.
class QLXTreeRefreshEventBus : public QObject
{
    Q_OBJECT
public:
    void fire(QLXDeviceNode *node = nullptr) { Q_EMIT fired(node); }
Q_SIGNALS:
    void fired(QLXDeviceNode *node);
};

// Live data arrived from a meter.
class QLXRealDataEventBus : public QObject
{
    Q_OBJECT
public:
    void fire(int value) { Q_EMIT fired(value); }
Q_SIGNALS:
    void fired(int value);
};
