#pragma once
// One row of the device tree: guide lines, the node's box (highlighted when
// the node is the selected one), its icon and text, and the expand button.
// A tap or double tap on the row opens the node; the button expands it.

#include "card/qlx_device_tree_controller.h"
#include "card/qlx_tree_panel.h"
#include "platform/observable.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLXDevice;
class QLXIconButton;

class DeviceTreeTile : public QLXTreeRow
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kBoxHeight = 32;
    static constexpr int kIndent = 40;
    static const QColor &connectedColor();
    static const QColor &disconnectedColor();
    // Connected, but no live values for a while.
    static const QColor &staleColor();

    DeviceTreeTile(QLXDeviceTreeEntry entry, std::function<void()> onOpen, std::function<void()> onExpand,
                   Observable<std::shared_ptr<QLXDeviceNode>> *selectedNode, QWidget *parent = nullptr);

    // Whether this row can show `entry` by taking it in place: the same
    // look (kind, text, icon, meter, depth, with or without children).
    bool fits(const QLXDeviceTreeEntry &entry) const;
    // Takes a new entry that fits: the node object, the expand state and the
    // guide lines change, nothing is built again.
    void setEntry(QLXDeviceTreeEntry entry, std::function<void()> onOpen, std::function<void()> onExpand);

    const QLXDeviceTreeEntry &entry() const { return m_entry; }
    QLXDeviceNode *node() const { return m_entry.node.get(); }
    bool isHighlighted() const;
    QRect boxRect() const;
    // Null for rows without children.
    QLXIconButton *expandButton() const { return m_expand; }
    // The status dot of a meter's root (null for other rows) and its colour.
    QLabel *statusDot() const { return m_dot; }
    QColor dotColor() const { return m_dotColor; }
    // The text on screen (translated, or the root's own text).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *) override;
    std::function<void()> tapAction() const override { return m_onOpen; }

private:
    void refreshDot();

    QLXDeviceTreeEntry m_entry;
    std::function<void()> m_onOpen;
    std::function<void()> m_onExpand;
    Observable<std::shared_ptr<QLXDeviceNode>> *m_selected;
    QPointer<QLXDevice> m_device;
    QLabel *m_dot = nullptr;
    QColor m_dotColor;
    QWidget *m_text = nullptr;
    QLXIconButton *m_expand = nullptr;
};
