/*
 * Turns the status and test mode enums into text and turns raw integers back into enum values. The
 * two directions don't mirror each other: text comes from a switch per enum, while integers index
 * the kAll arrays, whose order must therefore match the enum order. Nothing here parses the text
 * back.
 */
#include "data/qlx_device_enums.h"

namespace qlxdevice {

QString toString(QLXDeviceStatus status)
{
    switch (status) {
    case QLXDeviceStatus::idle:
        return QStringLiteral("QLXDeviceStatus.idle");
    case QLXDeviceStatus::running:
        return QStringLiteral("QLXDeviceStatus.running");
    case QLXDeviceStatus::pause:
        return QStringLiteral("QLXDeviceStatus.pause");
    case QLXDeviceStatus::resume:
        return QStringLiteral("QLXDeviceStatus.resume");
    }
    // Reached only by a value cast from outside the enumerators; the caller gets a null string.
    return QString();
}

QString viewName(QLXDeviceStatus status)
{
    switch (status) {
    case QLXDeviceStatus::idle:
        return QStringLiteral("未测试");
    case QLXDeviceStatus::running:
        return QStringLiteral("测试中");
    case QLXDeviceStatus::pause:
        return QStringLiteral("暂停");
    case QLXDeviceStatus::resume:
        return QStringLiteral("恢复");
    }
    return QString();
}

std::optional<QLXDeviceStatus> statusFromIndex(int i)
{
    // Checked while still signed, since -1 cast to size_t would become a huge index. With four
    // statuses, 3 gives resume and 4 gives nullopt.
    if (i < 0 || i >= int(kAllDeviceStatuses.size()))
        return std::nullopt;
    return kAllDeviceStatuses[size_t(i)];
}

QString toString(QLXTestMode mode)
{
    switch (mode) {
    case QLXTestMode::manual:
        return QStringLiteral("QLXTestMode.manual");
    case QLXTestMode::auto_:
        // The text drops the underscore that the enumerator needs.
        return QStringLiteral("QLXTestMode.auto");
    case QLXTestMode::timing:
        return QStringLiteral("QLXTestMode.timing");
    case QLXTestMode::trigger:
        return QStringLiteral("QLXTestMode.trigger");
    }
    return QString();
}

QString viewName(QLXTestMode mode)
{
    switch (mode) {
    case QLXTestMode::manual:
        return QStringLiteral("手动测试");
    case QLXTestMode::auto_:
        return QStringLiteral("自动测试");
    case QLXTestMode::timing:
        return QStringLiteral("定时测试");
    case QLXTestMode::trigger:
        return QStringLiteral("触发测试");
    }
    return QString();
}

std::optional<QLXTestMode> testModeFromIndex(int i)
{
    if (i < 0 || i >= int(kAllTestModes.size()))
        return std::nullopt;
    return kAllTestModes[size_t(i)];
}

} // namespace qlxdevice
