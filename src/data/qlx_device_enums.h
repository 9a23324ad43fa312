#pragma once
// The meter's measurement status and test modes, shared by the live data
// objects, the test parameters and the meter itself.

#include <QString>
#include <array>
#include <optional>

// The index is what the meter sends ("status") and receives ("state").
enum class QLXDeviceStatus { idle, running, pause, resume };

// `auto` is a keyword, hence the trailing underscore.
enum class QLXTestMode { manual, auto_, timing, trigger };

inline constexpr std::array<QLXDeviceStatus, 4> kAllDeviceStatuses = {
    QLXDeviceStatus::idle, QLXDeviceStatus::running, QLXDeviceStatus::pause, QLXDeviceStatus::resume};
inline constexpr std::array<QLXTestMode, 4> kAllTestModes = {QLXTestMode::manual, QLXTestMode::auto_,
                                                             QLXTestMode::timing, QLXTestMode::trigger};

namespace qlxdevice {
// "QLXDeviceStatus.idle" ...
QString toString(QLXDeviceStatus status);
// Translation keys: "未测试", "测试中", "暂停", "恢复"
QString viewName(QLXDeviceStatus status);
std::optional<QLXDeviceStatus> statusFromIndex(int i);

// "QLXTestMode.manual", "QLXTestMode.auto" ...
QString toString(QLXTestMode mode);
// Translation keys: "手动测试", "自动测试", "定时测试", "触发测试"
QString viewName(QLXTestMode mode);
std::optional<QLXTestMode> testModeFromIndex(int i);
} // namespace qlxdevice
