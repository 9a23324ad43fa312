/*
 * Builds the dialogs for a new group and for renaming one, both around the same form. The form
 * writes into observables that belong to the dialog, and confirm reads them back, so the form
 * itself is never asked for values. An empty parent group means a root group, and isRoot follows
 * it to show or hide the storage folder box. Confirming checks the input, changes the tree through
 * the manager, closes the dialog, then redraws the tree and saves; a refused input leaves the
 * dialog open with a toast.
 */
#include "pages/local/qlx_local_folder_dialogs.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_label_buttons.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_select_box.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Null without a config or a manager in it; both confirm methods then return without doing
// anything more.
QLXLocalManage *manage()
{
    auto *config = QLXConfig::to();
    return config ? config->qlxLocalManage.get() : nullptr;
}

// The dialog frame with the folder form in it, as both group dialogs show
// it; the frame's cancel runs `*onClose` as it is at that moment.
QLXLocalFolderForm *framedForm(QWidget *dialog, double width, double height,
                               const std::function<void()> *onClose, std::function<void()> onConfirm,
                               bool editable, const QStringList &groupList, Observable<QString> *groupName,
                               Observable<QString> *parentGroup, Observable<QString> *storagePath,
                               Observable<bool> *isRoot)
{
    QWidget *content = qlxlocal::buildFrame(
        dialog, width, height, QMargins(32, 20, 32, 20),
        [onClose] {
            // The function is copied before it is called, because closing may destroy the dialog
            // that owns the original while it still runs.
            if (auto fn = *onClose)
                fn();
        },
        std::move(onConfirm));
    auto *col = new QVBoxLayout(content);
    // The margins move from the widget to its layout. Left on both they would add up, 32 and 32
    // making 64 at the left edge.
    col->setContentsMargins(content->contentsMargins());
    content->setContentsMargins(0, 0, 0, 0);
    auto *form =
        new QLXLocalFolderForm(editable, groupList, groupName, parentGroup, storagePath, isRoot, content);
    col->addWidget(form);
    return form;
}
} // namespace

// With editable false the group box and the folder box are locked, while the name box is built the
// same way in both cases.
QLXLocalFolderForm::QLXLocalFolderForm(bool editable, const QStringList &groupList,
                                       Observable<QString> *groupName, Observable<QString> *parentGroup,
                                       Observable<QString> *storagePath, Observable<bool> *isRoot,
                                       QWidget *parent)
    : QWidget(parent), m_editable(editable), m_storagePath(storagePath), m_isRoot(isRoot)
{
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    m_name = new QLXColumnInputBox(
        groupName, [](const QString &) {}, this);
    top->addWidget(m_name, 0, Qt::AlignTop);
    top->addStretch(1);

    QLXSelectBoxOptions so;
    so.width = 300;
    so.height = 40;
    so.items = groupList;
    so.value = parentGroup->value();
    so.enabled = editable;
    so.showClear = editable;
    // An index outside the list, as -1, means no parent. With three groups, 2 picks the last one
    // and clears isRoot, while -1 or 3 stores an empty parent and sets it.
    so.onChanged = [groupList, parentGroup, isRoot](int index, const QString &) {
        parentGroup->set(index >= 0 && index < groupList.size() ? groupList[index] : QString());
        isRoot->set(parentGroup->value().isEmpty());
    };
    m_group = new QLXSelectBox(so);
    top->addWidget(new QLXColumnLabelButton(m_group, this), 0, Qt::AlignTop);
    m_col->addLayout(top);
    m_col->addStretch(1);

    ever(*isRoot, this, [this] { refreshStorage(); });
    // Brings the folder box in line with the value isRoot has now; the listener above takes care
    // of later changes.
    refreshStorage();
}

// Compares the wanted state with the present one and acts on a difference only, so being called
// twice with the same value adds no second box.
void QLXLocalFolderForm::refreshStorage()
{
    const bool show = m_isRoot->value();
    if (show == (m_storage != nullptr))
        return;
    if (!show) {
        // The box leaves the layout at once but is deleted later, from the event loop. The pointer
        // is cleared so that the next call can make a new box; the path itself stays in the
        // dialog's observable.
        m_col->removeWidget(m_storage);
        m_storage->deleteLater();
        m_storage = nullptr;
        return;
    }
    m_storage = new QLXColumnInputFolderBox(
        m_storagePath, m_editable, [](const QString &) {}, this);
    m_col->addWidget(m_storage);
}

// ---- new group ----

QLXLocalAddFolder::QLXLocalAddFolder(double width, double height, std::function<void()> onClose,
                                     QStringList groupList, QString parent, QLXLocalTreeHooks tree,
                                     Observable<std::shared_ptr<LocalNode>> *selectedNode,
                                     QWidget *parentWidget)
    : QWidget(parentWidget), m_onClose(std::move(onClose)), m_groupList(std::move(groupList)),
      m_tree(std::move(tree)), m_selected(selectedNode)
{
    // Parent and root flag are set before the form is built, because its constructor reads both
    // for its first state.
    parentGroup.set(parent);
    if (parent.isEmpty())
        isRoot.set(true);
    m_form = framedForm(
        this, width, height, &m_onClose, [this] { confirm(); }, true, m_groupList, &groupName, &parentGroup,
        &storagePath, &isRoot);
}

// The checks run from the name to the path to the manager's own, and nothing is added to the tree
// until all have passed.
void QLXLocalAddFolder::confirm()
{
    // The trimmed name is stored back, so the checks and the new node use the same text: two
    // spaces around "a" leave "a", and spaces alone count as empty.
    groupName.set(groupName.value().trimmed());
    const QString name = groupName.value();
    if (name.isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("分组名称不能为空"));
        return;
    }
    if (qlxlocal::hasSpecialChar(name)) {
        QLXFunctions::showToast(QStringLiteral("分组名称不能包含特殊字符"));
        return;
    }
    auto *m = manage();
    if (!m)
        return;
    auto node = std::make_shared<LocalNode>(name, QLXLocalNodeType::folder);
    // Only a root group has a storage path of its own to check; under a parent, whatever stands in
    // storagePath is ignored.
    const QString parent = parentGroup.value();
    if (parent.isEmpty()) {
        const QString path = storagePath.value();
        // A relative folder would mean another place each time the program starts.
        if (path.isEmpty() || QDir::isRelativePath(path) || !QFileInfo(path).isDir()) {
            QLXFunctions::showToast(QStringLiteral("无效的存储路径"));
            return;
        }
        node->rootLocalPath = path;
    }
    // Comes before the node is added, so a refused folder leaves the tree untouched.
    if (m->checkDirectoryNesting(node->rootLocalPath)) {
        QLXFunctions::showToast(QStringLiteral("其他分组已包含该路径"));
        return;
    }
    Observable<QString> error;
    if (!m->addFolderNode(parent, node, error)) {
        QLXFunctions::showToast(error.value());
        return;
    }
    // The new group becomes the selection, which makes it the preselected parent the next time a
    // group or file is added.
    if (m_selected)
        m_selected->set(node);
    // The parent is opened so that the new row can be seen. A root group has no parent to open.
    if (!parent.isEmpty() && m_tree.expand)
        m_tree.expand(m->getNode(parent));
    // Both functions are copied to locals, since closing may destroy this dialog and its members.
    // After that just the locals and the manager, which belongs to the config, are used.
    auto close = m_onClose;
    auto redraw = m_tree.redraw;
    if (close)
        close(); // this body may be gone from here on
    m->syncToLocal();
    if (redraw)
        redraw();
}

// ---- edit group ----

QLXLocalEditFolder::QLXLocalEditFolder(double width, double height, std::function<void()> onClose,
                                       QStringList groupList, std::shared_ptr<LocalNode> node,
                                       QLXLocalTreeHooks tree, QWidget *parentWidget)
    : QWidget(parentWidget), m_onClose(std::move(onClose)), m_node(std::move(node)), m_tree(std::move(tree))
{
    // The fields are filled from the master, as the given node may be a shown copy.
    LocalNode *master = m_node ? m_node->master() : nullptr;
    if (master) {
        auto up = master->parentNode();
        parentGroup.set(up ? QLXLocalManage::getNodeGroup(up.get()) : QString());
        // A group without a parent is a root group, so its folder is shown as well. For a group
        // inside another the path stays unset and the box hidden.
        if (parentGroup.value().isEmpty()) {
            isRoot.set(true);
            storagePath.set(master->rootLocalPath);
        }
        groupName.set(master->name);
    }
    // Passing false locks the parent and the folder, so this dialog changes nothing but the name.
    m_form = framedForm(
        this, width, height, &m_onClose, [this] { confirm(); }, false, groupList, &groupName, &parentGroup,
        &storagePath, &isRoot);
}

void QLXLocalEditFolder::confirm()
{
    groupName.set(groupName.value().trimmed());
    const QString name = groupName.value();
    if (name.isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("分组名称不能为空"));
        return;
    }
    auto close = m_onClose;
    LocalNode *master = m_node ? m_node->master() : nullptr;
    // An unchanged name closes the dialog without touching the tree or saving. This comes before
    // the check for special characters, so a group that already has such a name can still be
    // confirmed as it is. The comparison heeds letter case: "abc" to "ABC" goes on as a real
    // change.
    if (master && name == master->name) {
        if (close)
            close();
        return;
    }
    if (qlxlocal::hasSpecialChar(name)) {
        QLXFunctions::showToast(QStringLiteral("分组名称不能包含特殊字符"));
        return;
    }
    auto *m = manage();
    if (!m || !m_node)
        return;
    Observable<QString> error;
    // On failure the dialog stays open with the typed name, so another can be tried.
    if (!m->changeNode(m_node.get(), name, error)) {
        QLXFunctions::showToast(QLXReportData::getTranslateStr(QStringLiteral("修改失败")) +
                                QStringLiteral(":") + QLXReportData::getTranslateStr(error.value()));
        return;
    }
    // Copied before closing for the same reason as close above: m_tree may be gone afterwards.
    auto redraw = m_tree.redraw;
    if (close)
        close();
    if (redraw)
        redraw();
    QLXFunctions::showToast(QStringLiteral("修改成功"));
    m->syncToLocal();
}
