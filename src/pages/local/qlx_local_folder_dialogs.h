#pragma once
// The two group dialogs of the local files panel: "新建分组" makes a root
// group (in a folder of the user's choice) or a sub-group, "修改分组" gives
// a group a new name in place. Each checks the name, calls the tree and, on
// success, saves it.

#include "pages/local/qlx_local_dialog_frame.h"
#include "platform/observable.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLXColumnInputBox;
class QLXColumnInputFolderBox;
class QLXSelectBox;
class QVBoxLayout;

// The shared content: the name box and the parent group box on top, the
// storage path box below while the group is a root group.
class QLXLocalFolderForm : public QWidget
{
    Q_OBJECT
public:
    QLXLocalFolderForm(bool editable, const QStringList &groupList, Observable<QString> *groupName,
                       Observable<QString> *parentGroup, Observable<QString> *storagePath,
                       Observable<bool> *isRoot, QWidget *parent);
    QLXColumnInputBox *nameBox() const { return m_name; }
    QLXSelectBox *groupBox() const { return m_group; }
    // Null while the group is not a root group.
    QLXColumnInputFolderBox *storageBox() const { return m_storage; }

private:
    void refreshStorage();

    bool m_editable;
    Observable<QString> *m_storagePath;
    Observable<bool> *m_isRoot;
    QVBoxLayout *m_col = nullptr;
    QLXColumnInputBox *m_name = nullptr;
    QLXSelectBox *m_group = nullptr;
    QLXColumnInputFolderBox *m_storage = nullptr;
};

class QLXLocalAddFolder : public QWidget
{
    Q_OBJECT
public:
    QLXLocalAddFolder(double width, double height, std::function<void()> onClose, QStringList groupList,
                      QString parentGroup, QLXLocalTreeHooks tree,
                      Observable<std::shared_ptr<LocalNode>> *selectedNode, QWidget *parent = nullptr);

    Observable<QString> groupName;
    Observable<QString> parentGroup;
    Observable<bool> isRoot{false};
    Observable<QString> storagePath;

    QLXLocalFolderForm *form() const { return m_form; }
    void confirm();

private:
    std::function<void()> m_onClose;
    QStringList m_groupList;
    QLXLocalTreeHooks m_tree;
    Observable<std::shared_ptr<LocalNode>> *m_selected;
    QLXLocalFolderForm *m_form = nullptr;
};

class QLXLocalEditFolder : public QWidget
{
    Q_OBJECT
public:
    QLXLocalEditFolder(double width, double height, std::function<void()> onClose, QStringList groupList,
                       std::shared_ptr<LocalNode> node, QLXLocalTreeHooks tree, QWidget *parent = nullptr);

    Observable<bool> isRoot{false};
    Observable<QString> storagePath;
    Observable<QString> parentGroup;
    Observable<QString> groupName;

    QLXLocalFolderForm *form() const { return m_form; }
    void confirm();

private:
    std::function<void()> m_onClose;
    std::shared_ptr<LocalNode> m_node;
    QLXLocalTreeHooks m_tree;
    QLXLocalFolderForm *m_form = nullptr;
};
