#pragma once
// The "本地文件" panel below the device tree: a header with the new-group
// and import buttons over the local files tree. It shows the tree's visible
// copies, selects record files, opens and closes groups, opens the group and
// import dialogs, deletes groups and files and moves a file into another
// group by drag and drop. It keeps no tree of its own.

#include "pages/local/qlx_local_tree_controller.h"
#include "pages/local/qlx_tree_tile.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QLXIconButton;
class QLXLocalManage;
struct QLXLocalTreeHooks;
class QScrollArea;
class QVBoxLayout;

class QLXLocalFilePage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXLocalFilePage(QWidget *parent = nullptr);
    ~QLXLocalFilePage() override;

    QLXLocalTreeController *treeController() const { return m_tree.get(); }
    const std::vector<TreeTile *> &tiles() const { return m_tiles; }
    TreeTile *tileOf(const LocalNode *node) const;
    // The first row showing a node of that name.
    TreeTile *tileNamed(const QString &name) const;
    QLXIconButton *addFolderButton() const { return m_addFolder; }
    QLXIconButton *importButton() const { return m_import; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The tree's copies changed: re-open the flagged ones and show the rows.
    void rebuildTree();
    // Shows the rows again (a new selection, a row opened or closed, a
    // record come in). A row whose place stays keeps its widget.
    void repaintTree();

    // The row actions.
    void onSelect(const std::shared_ptr<LocalNode> &node);
    void onToggle(const std::shared_ptr<LocalNode> &node);
    void openAddFolder();
    void openImport();
    void openEdit(const std::shared_ptr<LocalNode> &node);
    void askDelete(const std::shared_ptr<LocalNode> &node);
    // The delete after its confirmation; true on success.
    bool deleteConfirmed(const std::shared_ptr<LocalNode> &node);
    // A file dropped on a file row; true when it was moved (or already there).
    bool onNodeAccepted(LocalNode *dragged, const std::shared_ptr<LocalNode> &target,
                        QLXDropPosition position);

    // The group path of the selected node's group ("" when nothing is selected).
    static QString selectedGroupPath();

private:
    void dragMoved(DragAndDropTreeTile *tile, QPoint globalPos);
    void dragDropped(DragAndDropTreeTile *tile, QPoint globalPos);
    TreeTile *targetAt(QPoint globalPos) const;
    void clearDropHints();
    // Opens the group (its master) so that rebuilt copies show it open.
    void expandGroup(const std::shared_ptr<LocalNode> &group);
    // What a dialog may do to this tree, for as long as the tree lives.
    QLXLocalTreeHooks treeHooks();
    // The row's widget: `reused` given its entry and actions, or a new one.
    TreeTile *tileFor(const QLXLocalTreeEntry &e, TreeTile *reused);
    // The rows still without a widget get theirs, some at a time.
    void addWaitingTiles();
    void addTilesLater();
    // Puts the tiles at their places from `from` on, laid out once.
    void placeTiles(const std::vector<TreeTile *> &tiles, int from, const std::vector<TreeTile *> &laidOut);

    std::unique_ptr<QLXLocalTreeController> m_tree;
    std::vector<TreeTile *> m_tiles;
    QLXIconButton *m_addFolder = nullptr;
    QLXIconButton *m_import = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QTimer m_autoScroll;
    int m_scrollStep = 0;
    bool m_disposed = false;
    std::vector<QLXLocalTreeEntry> m_waiting; // rows of the last repaint without a widget yet
    quint64 m_repaints = 0;
};
