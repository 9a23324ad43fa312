#pragma once
// The changes of the local files tree on disk (new group, rename, move,
// delete, import) and what keeps each in step with the stored tree: a change
// that the stored files must follow is saved at once, and taken back on disk
// and in the tree when that save fails, so that a crash afterwards finds the
// disk and "local_manage.json"/"nodes.json" telling the same.

#include "platform/observable.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class LocalNode;
class QLXLocalManage;

// The file system helpers the tree's edits and its load share.
namespace qlxlocalfs {
extern const QString kTsv;
std::filesystem::path fsPath(const QString &s);
bool isDir(const QString &path);
bool exists(const QString &path);
// A group or file name must stay one path component inside its folder.
bool isSafeName(const QString &name);
bool sameNoCase(const QString &a, const QString &b);
// Two names in one folder name the same entry, as the file system tells them apart.
bool sameName(const QString &a, const QString &b);
// A path with letter case folded where the file system does not count it.
QString caseKey(const QString &path);
// Two group paths name the same group (see the manager's lookups).
bool sameGroupPath(const QString &a, const QString &b);
// A folder as the file system names it, for telling whether two groups share
// or nest folders: links resolved, letter case folded where it does not count.
QString folderKey(const QString &path);
void forEachNode(const std::vector<std::shared_ptr<LocalNode>> &list,
                 const std::function<void(const std::shared_ptr<LocalNode> &)> &fn);
} // namespace qlxlocalfs

// One change of the tree: each step done on disk or in the tree gives the
// step that takes it back. save() writes the stored tree as it is now; when
// that fails every step is taken back, newest first, and `error` says why. An
// edit left without a successful save is taken back too, so no change can
// stay on disk that the stored tree does not know.
class QLXLocalEdit
{
public:
    QLXLocalEdit(QLXLocalManage &manage, Observable<QString> &error, QString notDone = QString());
    ~QLXLocalEdit();
    QLXLocalEdit(const QLXLocalEdit &) = delete;
    QLXLocalEdit &operator=(const QLXLocalEdit &) = delete;

    // `back` takes the step just done back; false when it could not.
    void undo(std::function<bool()> back);
    bool save();

private:
    void takeBack();

    QLXLocalManage &m_manage;
    Observable<QString> &m_error;
    QString m_notDone; // the translation key put before the reason
    std::vector<std::function<bool()>> m_undo;
};
