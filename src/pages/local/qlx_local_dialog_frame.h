#pragma once
// What the local files dialogs share: the white body with its content area
// over the footer of "取消" and "确定", the check of group names, and the
// hooks through which they open a group and redraw the tree view.

#include "cfg/local_files/qlx_local_node.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLXElevatedButton;

struct QLXLocalTreeHooks
{
    std::function<void(const std::shared_ptr<LocalNode> &group)> expand;
    std::function<void()> redraw;
};

namespace qlxlocal {
// The characters a group name may not hold, a backslash and a slash included.
bool hasSpecialChar(const QString &name);
// Lays out `body` as a dialog body: content (margins given) above the footer.
// Returns the content widget to fill.
QWidget *buildFrame(QWidget *body, double width, double height, const QMargins &contentMargins,
                    std::function<void()> onCancel, std::function<void()> onConfirm,
                    QLXElevatedButton **confirmButton = nullptr);
} // namespace qlxlocal
