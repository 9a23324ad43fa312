#pragma once
// The rows of the local files tree. `TreeTile` is a group's row and the face
// of a file's row: guide lines, the name (a file with its app icon), the
// chevron of a row with children and the more button with its menu.
// `DragAndDropTreeTile` is a file's row: held down it is dragged, and it
// shows where a dragged file would land on it.

#include "card/qlx_tree_panel.h"
#include "pages/local/qlx_local_tree_controller.h"
#include "platform/observable.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLXIconButton;
class QLabel;

// Where over a row a dragged file is, from the pointer's height in the row.
enum class QLXDropPosition { none, above, inside, below };
QLXDropPosition mapDropPosition(double y, double rowHeight);

struct QLXTreeTileActions
{
    std::function<void()> onSelect;
    std::function<void()> onToggle;
    std::function<void()> onDelete;
    std::function<void()> onEdit; // groups only
};

class TreeTile : public QLXTreeRow
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kIndent = 25;
    static constexpr int kLabelWidth = 160;

    TreeTile(QLXLocalTreeEntry entry, QLXTreeTileActions actions,
             Observable<std::shared_ptr<LocalNode>> *selected, QWidget *parent = nullptr);

    // Whether this row can show `entry` by taking it in place: the same kind,
    // name and depth, with or without children.
    bool fits(const QLXLocalTreeEntry &entry) const;
    // Takes an entry that fits: the node, the actions, the open state, the
    // guide lines, the record's icon and the greyed look change; an open
    // menu stays open.
    void setEntry(QLXLocalTreeEntry entry, QLXTreeTileActions actions);

    const QLXLocalTreeEntry &entry() const { return m_entry; }
    LocalNode *node() const { return m_entry.node.get(); }
    bool isSelected() const;
    QString shownName() const;
    QLXIconButton *chevron() const { return m_chevron; }
    QLXIconButton *moreButton() const { return m_more; }
    // The open more menu (entries in order), or null.
    QWidget *menu() const { return m_menu; }
    QList<QWidget *> menuEntries() const;
    void openMenu();

    void setDropHint(QLXDropPosition p);
    QLXDropPosition dropHint() const { return m_hint; }

    // The pointer over the more button and over a menu entry (-1: none).
    Observable<bool> moreHovered{false};
    Observable<int> menuHovered{-1};

protected:
    void paintEvent(QPaintEvent *) override;
    std::function<void()> tapAction() const override { return m_actions.onSelect; }
    bool eventFilter(QObject *watched, QEvent *e) override;

    QLXLocalTreeEntry m_entry;
    QLXTreeTileActions m_actions;

private:
    void refreshIcon();
    void refreshGrey();
    void refreshMoreColor();
    // Why the row is greyed (a translation key), empty when it is not.
    QString whyUnusable() const;

    Observable<std::shared_ptr<LocalNode>> *m_selected;
    QLabel *m_icon = nullptr; // a file's app icon
    QString m_iconImage;
    QLabel *m_name = nullptr;
    QLXIconButton *m_chevron = nullptr;
    QLXIconButton *m_more = nullptr;
    QPointer<QWidget> m_menu;
    std::function<void()> m_closeMenu;
    QLXDropPosition m_hint = QLXDropPosition::none;
};

// What a dragged row tells the panel.
struct QLXDragHost
{
    std::function<void(class DragAndDropTreeTile *tile, QPoint globalPos)> moved;
    std::function<void(class DragAndDropTreeTile *tile, QPoint globalPos)> dropped;
};

class DragAndDropTreeTile : public TreeTile
{
    Q_OBJECT
public:
    // How long a row is held down before it is dragged (tests shorten it).
    static int &longPressMs();

    DragAndDropTreeTile(QLXLocalTreeEntry entry, QLXTreeTileActions actions,
                        Observable<std::shared_ptr<LocalNode>> *selected, QLXDragHost host,
                        QWidget *parent = nullptr);
    ~DragAndDropTreeTile() override;

    bool isDragging() const { return m_dragging; }
    // The picture that follows the pointer while dragging.
    QWidget *dragFeedback() const { return m_feedback; }
    // A drop target accepts only files (groups are never dragged).
    bool acceptsDrop(const LocalNode *dragged) const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void startDrag();
    void endDrag();

    QLXDragHost m_host;
    QTimer m_hold;
    bool m_dragging = false;
    QPoint m_lastGlobal;
    QPointer<QWidget> m_feedback;
};
