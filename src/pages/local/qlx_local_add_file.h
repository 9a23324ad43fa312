#pragma once
// The "文件导入" dialog: a parent group, the record files chosen with the
// native file dialog (each listed once, removable), and the import into the
// group's folder behind a loading layer.

#include "pages/local/qlx_local_dialog_frame.h"
#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLXSelectBox;
class QVBoxLayout;

class QLXLocalAddFile : public QWidget
{
    Q_OBJECT
public:
    // The pause between the loading layer and the import (tests shorten it).
    static int &importDelayMs();

    QLXLocalAddFile(double width, double height, std::function<void()> onClose, QStringList groupList,
                    QString parentGroup, QLXLocalTreeHooks tree, QWidget *parent = nullptr);

    Observable<QString> parentGroup;
    ObservableList<QString> files;
    bool isPicking() const { return m_picking; }

    QLXSelectBox *groupBox() const { return m_group; }
    QWidget *pickLink() const { return m_pick; }
    // The list of chosen files; null while none is chosen.
    QWidget *filesWidget() const { return m_filesWidget; }

    QCoro::Task<void> pickFiles();
    void confirm();

private:
    void _openFileCallBack(const QString &path);
    void rebuildFiles();

    std::function<void()> m_onClose;
    QStringList m_groupList;
    QLXLocalTreeHooks m_tree;
    bool m_picking = false;
    QLXSelectBox *m_group = nullptr;
    QWidget *m_pick = nullptr;
    QWidget *m_filesWidget = nullptr;
    QVBoxLayout *m_col = nullptr;
};
