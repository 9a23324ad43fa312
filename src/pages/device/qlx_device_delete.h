#pragma once
// The delete confirmation of the device management page, shared by the row's
// delete link and the batch delete: "删除设备" with the meters' SNs; on
// "确认删除" the meters leave the managed list (timers stopped, streams closed),
// the tree is rebuilt, "devices.json" rewritten and "删除成功" shown.

#include <QString>
#include <memory>
#include <vector>

class QLXDevice;

namespace QLXDeviceDelete {
// The confirmation text: "设备 <subject> 将从列表中删除，请确认！", translated.
QString confirmText(const QString &subject);
// Opens the confirmation for `devices`; `subject` is what the text names.
// Only weak references are kept while the dialog is open, so a dialog never
// keeps a meter alive, and a meter gone meanwhile is skipped.
void confirmDelete(const std::vector<std::shared_ptr<QLXDevice>> &devices, const QString &subject);
} // namespace QLXDeviceDelete
