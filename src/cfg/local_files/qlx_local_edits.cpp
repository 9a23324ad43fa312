#include "cfg/local_files/qlx_local_edits.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "data/qlx_history_data.h"
#include "data/qlx_record_loader.h"
#include "data/qlx_record_memory.h"
#include "platform/file_io.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace fs = std::filesystem;
using namespace qlxlocalfs;

namespace {
QString fsMessage(const std::error_code &ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

// A name the user types for a new folder: also no reserved device name and
// nothing the file system would read differently.
bool isSafeUserName(const QString &name)
{
    return isSafeName(name) && safePathComponent(name) == name;
}

// Every name from the node up to its root is one safe component.
bool isSafeChain(LocalNode *node)
{
    for (LocalNodePtr keep; node; keep = node->parentNode(), node = keep.get())
        if (!isSafeName(node->name))
            return false;
    return true;
}

// The direct child of exactly this name.
LocalNodePtr childNamed(const LocalNode &group, const QString &name)
{
    for (const auto &c : group.children)
        if (c->name == name)
            return c;
    return nullptr;
}

// A link (or junction) where a group's folder should be: removed as a link,
// never followed.
bool isLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymbolicLink() || info.isJunction();
}

// Both paths reach the same folder (one name in other letter case, where
// the file system ignores it).
bool sameFolder(const QString &a, const QString &b)
{
    std::error_code ec;
    return fs::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}

// A rename lives in the folders it touched: synced, so that a power cut
// cannot undo it behind the back of the stored tree, which is saved next.
void syncFoldersOf(const QStringList &paths)
{
    QStringList folders;
    for (const QString &p : paths) {
        const QString folder = QFileInfo(p).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : folders)
        FileIo::syncFolder(folder);
}

// A file system that ignores letter case may take a rename onto the same
// name in other case for no change: the folder goes by a free name between.
bool renameCaseOnly(const QString &from, const QString &to, std::error_code &ec)
{
    QString between;
    for (int i = 0; between.isEmpty() || exists(between); ++i) {
        if (i == 100) {
            ec = std::make_error_code(std::errc::file_exists);
            return false;
        }
        between = from + QStringLiteral(".renaming-%1").arg(i);
    }
    fs::rename(fsPath(from), fsPath(between), ec);
    if (ec)
        return false;
    fs::rename(fsPath(between), fsPath(to), ec);
    if (ec) {
        std::error_code back;
        fs::rename(fsPath(between), fsPath(from), back);
        return false;
    }
    return true;
}
// Moves a record file: a rename never leaves two files or none; across
// drives it becomes a copy that takes the name only when whole, and is taken
// back when the original cannot go. An empty text, or why not.
QString moveRecordFile(const QString &from, const QString &to)
{
    std::error_code ec;
    fs::rename(fsPath(from), fsPath(to), ec);
    if (ec) {
        FileIo::SaveError copyError;
        if (!FileIo::copyFile(from, to, &copyError)) {
            qlxlog::info(QStringLiteral("local files: move %1: %2").arg(from, copyError.text));
            return QLXFunctions::saveFailureReason(copyError);
        }
        std::error_code removeEc;
        fs::remove(fsPath(from), removeEc);
        if (removeEc) {
            std::error_code ignore;
            fs::remove(fsPath(to), ignore);
            return fsMessage(removeEc);
        }
    }
    syncFoldersOf({to, from});
    return QString();
}
} // namespace

// ---- keeping the disk and the stored tree in step ----

QLXLocalEdit::QLXLocalEdit(QLXLocalManage &manage, Observable<QString> &error, QString notDone)
    : m_manage(manage), m_error(error), m_notDone(std::move(notDone))
{
}

QLXLocalEdit::~QLXLocalEdit()
{
    takeBack();
}

void QLXLocalEdit::undo(std::function<bool()> back)
{
    m_undo.push_back(std::move(back));
}

bool QLXLocalEdit::save()
{
    QString why;
    if (m_manage.saveForEdit(&why)) {
        m_undo.clear();
        return true;
    }
    takeBack();
    const QString notDone =
        m_notDone.isEmpty() ? QString() : QLXReportData::getTranslateStr(m_notDone) + QStringLiteral(": ");
    m_error.set(notDone + why);
    return false;
}

void QLXLocalEdit::takeBack()
{
    if (m_undo.empty())
        return;
    bool whole = true;
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        whole = (*it)() && whole;
    m_undo.clear();
    m_manage.updateSearchNode();
    if (!whole) {
        // The disk keeps what could not be taken back: the tree says so and
        // the store follows it as soon as it can be written.
        qlxlog::error(QStringLiteral("local files: a change could not be taken back on disk"));
        m_manage.syncToLocal();
    }
}


bool QLXLocalManage::addFolderNode(const QString &parentGroupPath, const LocalNodePtr &node,
                                   Observable<QString> &error)
{
    if (!node)
        return false;
    const QString createFailed = QStringLiteral("创建分组路径失败, 请检查名称是否有效");
    const QString groupPath =
        parentGroupPath.isEmpty() ? node->name : parentGroupPath + separator() + node->name;
    if (getNode(groupPath)) {
        error.set(QLXReportData::getTranslateStr(QStringLiteral("分组已存在")) + QStringLiteral(" : ") +
                  groupPath);
        return false;
    }
    if (node->isFile() || !isSafeUserName(node->name)) {
        error.set(createFailed);
        return false;
    }
    node->children.clear();
    std::error_code ec;
    if (!parentGroupPath.isEmpty()) {
        auto parent = getNode(parentGroupPath);
        if (!parent) {
            error.set(QStringLiteral("没有找到上一层分组"));
            return false;
        }
        const QString folder = getRootNode(parent.get())->rootLocalPath + separator() +
                               getNodeGroup(parent.get()) + separator() + node->name;
        if (fs::exists(fsPath(folder), ec)) {
            error.set(QStringLiteral("已存在相同分组名称"));
            return false;
        }
        const QString parentFolder = getLocalPath(parent.get());
        if (ec || !isSafeChain(parent.get()) || !isPathInside(parentFolder, folder) ||
            !fs::create_directory(fsPath(folder), ec) || !isDir(folder)) {
            error.set(createFailed);
            return false;
        }
        node->rootLocalPath.clear();
        parent->insertChild(int(parent->children.size()), node);
        updateSearchNode();
        return true;
    }
    const QString folder = node->rootLocalPath + separator() + node->name;
    if (node->rootLocalPath.isEmpty() || QDir::isRelativePath(node->rootLocalPath) ||
        !isDir(node->rootLocalPath) || !isPathInside(node->rootLocalPath, folder)) {
        error.set(createFailed);
        return false;
    }
    // Deleting either group would take the other's records with it.
    if (overlapsGroup(folder)) {
        error.set(QStringLiteral("其他分组已包含该路径"));
        return false;
    }
    fs::create_directory(fsPath(folder), ec); // an existing folder is taken over
    if (!isDir(folder)) {
        error.set(createFailed);
        return false;
    }
    node->parent.reset();
    localNodes.append(node);
    updateSearchNode();
    return true;
}

bool QLXLocalManage::changeNode(LocalNode *node, const QString &newName, Observable<QString> &error)
{
    LocalNode *group = node ? node->master() : nullptr;
    if (!group)
        return false;
    if (group->name == newName)
        return true;
    if (newName.isEmpty()) {
        error.set(QStringLiteral("分组名称不能为空"));
        return false;
    }
    if (!isSafeUserName(newName)) {
        error.set(QStringLiteral("分组名称不能包含特殊字符"));
        return false;
    }
    const QString oldFolder = getLocalPath(group);
    if (group->isFile() || !isSafeChain(group) || !isDir(oldFolder)) {
        error.set(QStringLiteral("系统找不到指定的文件"));
        return false;
    }
    const QString newFolder = oldFolder.left(oldFolder.size() - group->name.size()) + newName;
    const auto up = group->parentNode();
    const QString newGroupPath = up ? getNodeGroup(up.get()) + separator() + newName : newName;
    // Only the letter case changes, on a file system that ignores it: both
    // names are this very folder.
    const bool caseOnly = sameNoCase(group->name, newName) && sameFolder(oldFolder, newFolder);
    if ((!caseOnly && exists(newFolder)) || sharesGroup(group, newGroupPath, newFolder)) {
        error.set(QStringLiteral("分组名称已经存在"));
        return false;
    }
    QLXLocalEdit edit(*this, error);
    std::error_code ec;
    if (caseOnly)
        renameCaseOnly(oldFolder, newFolder, ec);
    else
        fs::rename(fsPath(oldFolder), fsPath(newFolder), ec);
    if (ec) {
        error.set(isDir(oldFolder) ? fsMessage(ec) : QStringLiteral("系统找不到指定的文件"));
        return false;
    }
    syncFoldersOf({newFolder});
    edit.undo([group, oldName = group->name, oldFolder, newFolder, caseOnly] {
        std::error_code back;
        if (caseOnly)
            renameCaseOnly(newFolder, oldFolder, back);
        else
            fs::rename(fsPath(newFolder), fsPath(oldFolder), back);
        if (back) // the group keeps the name its folder has
            return false;
        syncFoldersOf({oldFolder});
        group->name = oldName;
        return true;
    });
    group->name = newName;
    if (!edit.save())
        return false;
    updateSearchNode();
    return true;
}

bool QLXLocalManage::sharesGroup(const LocalNode *group, const QString &groupPath,
                                 const QString &folder) const
{
    // Another group by that path would take this one's imports (groups are
    // found by path), and one on that folder would share its records.
    const QString key = folderKey(folder);
    bool found = false;
    forEachNode(localNodes.items(), [&](const LocalNodePtr &n) {
        if (found || n.get() == group || n->isFile())
            return;
        found = sameGroupPath(getNodeGroup(n.get()), groupPath) || folderKey(getLocalPath(n.get())) == key;
    });
    return found;
}

bool QLXLocalManage::deleteNode(LocalNode *node, Observable<QString> &error)
{
    LocalNode *m = node ? node->master() : nullptr;
    if (!m || !isRoot(m))
        return deleteNodeIn(node, error, false);
    // A root group leaves the stored list before its folder goes: a group
    // whose folder is gone never comes back at the next start.
    const auto &roots = localNodes.items();
    const int index = int(std::find_if(roots.begin(), roots.end(), [m](const auto &r) { return r.get() == m; }) -
                          roots.begin());
    const LocalNodePtr kept = sharedOf(m);
    {
        QLXLocalEdit edit(*this, error, QStringLiteral("删除失败"));
        localNodes.removeAt(index);
        edit.undo([this, kept, index] {
            localNodes.insert(index, kept);
            return true;
        });
        if (!edit.save())
            return false;
    }
    localNodes.insert(index, kept); // the delete on disk takes it out again
    if (deleteNodeIn(node, error, false))
        return true;
    // Not gone, or only in part: stored again as it is now.
    if (isRoot(kept.get()))
        syncToLocal();
    return false;
}

bool QLXLocalManage::deleteNodeIn(LocalNode *node, Observable<QString> &error, bool withGroup)
{
    LocalNode *m = node ? node->master() : nullptr;
    if (!m)
        return false;
    if (m->unavailable) {
        // Its folder was not there at the load: what it holds is unknown to
        // the tree and stays untouched, only the entry goes.
        if (!isRoot(m))
            return false;
        localNodes.removeIf([m](const LocalNodePtr &r) { return r.get() == m; });
        qlxlog::info(QStringLiteral("local files: removed unavailable group %1").arg(getLocalPath(m)));
        updateSearchNode();
        return true;
    }
    std::error_code ec;
    if (m->isFile()) {
        auto parent = m->parentNode();
        const QString path = getLocalPath(m);
        if (!parent || !isSafeChain(m))
            return false;
        if (fs::symlink_status(fsPath(path), ec).type() == fs::file_type::not_found) {
            // Gone from the disk already: on its own only its row is left to
            // go. In a group's delete it stops the delete: that folder is not
            // the one the tree knows.
            if (withGroup)
                return false;
            parent->removeChild(m);
            qlxlog::info(QStringLiteral("local files: removed %1, gone from the disk already").arg(path));
            updateSearchNode();
            return true;
        }
        if (!fs::is_regular_file(fsPath(path), ec))
            return false;
        if (!fs::remove(fsPath(path), ec) || ec) {
            error.set(ec ? fsMessage(ec) : QStringLiteral("系统找不到指定的文件"));
            return false;
        }
        parent->removeChild(m);
        qlxlog::info(QStringLiteral("local files: deleted %1").arg(path));
        updateSearchNode();
        return true;
    }
    const QString folder = getLocalPath(m);
    const bool root = isRoot(m);
    auto parent = m->parentNode();
    if (!isDir(folder) || !isSafeChain(m) || (!root && !parent)) {
        error.set(QStringLiteral("系统找不到指定的文件"));
        return false;
    }
    // What a link points to belongs to someone else: only the link goes.
    const bool link = isLink(folder);
    const auto shown = link ? std::vector<LocalNodePtr>() : node->children; // what the current search shows
    for (const auto &child : shown)
        if (!deleteNodeIn(child.get(), error, true))
            return false;
    if (!isDir(folder))
        return false;
    if (link)
        fs::remove(fsPath(folder), ec);
    else
        fs::remove_all(fsPath(folder), ec); // never follows the links inside
    if (ec) {
        qlxlog::error(QStringLiteral("local files: delete %1: %2").arg(folder, fsMessage(ec)));
        return false;
    }
    if (root)
        localNodes.removeIf([m](const LocalNodePtr &r) { return r.get() == m; });
    else
        parent->removeChild(m);
    qlxlog::info(QStringLiteral("local files: deleted group %1").arg(folder));
    updateSearchNode();
    return true;
}

QString QLXLocalManage::importFolder(const QString &groupPath) const
{
    auto group = getNode(groupPath);
    const QString folder =
        group ? getRootNode(group.get())->rootLocalPath + separator() + getNodeGroup(group.get()) : QString();
    return group && isSafeChain(group.get()) && isDir(folder) ? folder : QString();
}

QCoro::Task<QLXLocalManage::Import> QLXLocalManage::addFileNodes(QString groupPath, QStringList filePaths)
{
    Import result;
    if (importFolder(groupPath).isEmpty()) {
        QLXFunctions::showToast(QStringLiteral("上级分组不存在"));
        co_return result;
    }
    result.groupFound = true;
    // Every file is read at once; each is then checked against the tree as it is by then.
    std::vector<QCoro::Task<std::shared_ptr<QLXHistoryData>>> parses;
    parses.reserve(size_t(filePaths.size()));
    for (const QString &path : filePaths) {
        const QString name = QFileInfo(path).completeBaseName();
        const LocalNodePtr same = childNamed(*getNode(groupPath), name);
        const bool wanted = isSafeName(name) && (!same || !same->unreadable.isEmpty());
        parses.push_back(loader().parsed(
            [wanted, name, path]() -> std::shared_ptr<QLXHistoryData> {
                return wanted ? LocalNode::parseRecord(name, path) : nullptr;
            },
            QLXRecordLoader::For::user));
    }
    for (qsizetype i = 0; i < filePaths.size(); ++i) {
        auto record = co_await std::move(parses[size_t(i)]);
        importOne(groupPath, {filePaths[i], std::move(record)}, false, result);
    }
    updateSearchNode();
    co_return result;
}

QLXLocalManage::Import QLXLocalManage::replaceFileNodes(const QString &groupPath, std::vector<Chosen> files)
{
    Import result;
    result.groupFound = !importFolder(groupPath).isEmpty();
    for (Chosen &file : files)
        importOne(groupPath, std::move(file), true, result);
    updateSearchNode();
    return result;
}

void QLXLocalManage::importOne(const QString &groupPath, Chosen file, bool replace, Import &result)
{
    const QString &path = file.path;
    auto &record = file.record;
    const QString name = QFileInfo(path).completeBaseName();
    const QString folder = importFolder(groupPath);
    auto group = getNode(groupPath);
    if (folder.isEmpty() || !group) {
        result.errors.push_back({name, QStringLiteral("上级分组不存在")});
        return;
    }
    if (const LocalNodePtr same = childNamed(*group, name)) {
        // A record that cannot be read gives its place to a good one of its
        // name, once the user has said so.
        const bool unusable =
            same->isFile() && !same->unreadable.isEmpty() && !m_parsing.contains(same.get());
        if (!unusable || !record)
            result.errors.push_back(
                {name, unusable ? QStringLiteral("文件加载失败") : QStringLiteral("文件已存在")});
        else if (!replace)
            result.replaceable.push_back(std::move(file));
        else if (const QString why = replaceRecordFile(same.get(), path, std::move(record)); !why.isEmpty())
            result.errors.push_back({name, why});
        else
            ++result.imported;
        return;
    }
    if (!record) {
        result.errors.push_back({name, QStringLiteral("文件加载失败")});
        return;
    }
    // The node's own record file; a file of that name not in the tree (put
    // there since the load) is never replaced.
    const QString target = folder + separator() + name + QLatin1Char('.') + kTsv;
    if (!isPathInside(folder, target)) {
        result.errors.push_back({name, QStringLiteral("文件加载失败")});
        return;
    }
    if (exists(target)) {
        result.errors.push_back({name, QStringLiteral("文件已存在")});
        return;
    }
    FileIo::SaveError copyError;
    if (!FileIo::copyFile(path, target, &copyError)) {
        qlxlog::info(QStringLiteral("local files: import %1: %2").arg(path, copyError.text));
        result.errors.push_back({name, QLXFunctions::saveFailureReason(copyError)});
        return;
    }
    auto node = std::make_shared<LocalNode>(name, QLXLocalNodeType::file);
    node->readStamp = LocalNode::stampOf(target);
    QLXRecordMemory::instance().loaded(record);
    node->data = std::move(record);
    group->insertChild(int(group->children.size()), node);
    ++result.imported;
}

QString QLXLocalManage::replaceRecordFile(LocalNode *node, const QString &from,
                                          std::shared_ptr<QLXHistoryData> record)
{
    const QString target = getLocalPath(node);
    if (!isSafeChain(node))
        return QStringLiteral("文件加载失败");
    // The copy takes the record's name only when whole: a copy that fails
    // leaves the old file as it was.
    QString part;
    for (int i = 0; part.isEmpty() || !FileIo::isMissing(part); ++i) {
        if (i == 100)
            return QStringLiteral("文件已存在");
        part = target + QStringLiteral(".import-%1").arg(i);
    }
    FileIo::SaveError copyError;
    if (!FileIo::copyFile(from, part, &copyError)) {
        qlxlog::info(QStringLiteral("local files: import %1: %2").arg(from, copyError.text));
        return QLXFunctions::saveFailureReason(copyError);
    }
    std::error_code ec;
    fs::rename(fsPath(part), fsPath(target), ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(fsPath(part), ignore);
        return fsMessage(ec);
    }
    syncFoldersOf({target});
    node->readStamp = LocalNode::stampOf(target);
    qlxlog::info(QStringLiteral("local files: %1 replaced by %2").arg(target, from));
    // A record read before keeps its chart list and window; one never read
    // takes the chart lists stored for it.
    auto *held = node->historyData();
    if (!held || !held->adoptData(*record)) {
        if (held)
            record->historyCfg = held->historyCfg;
        else
            applyStoredCfg(*record, node->storedCfg);
        node->data = std::move(record);
    }
    node->storedCfg.clear();
    node->unreadable.clear();
    node->unreadableWhy.clear();
    QLXRecordMemory::instance().loaded(std::dynamic_pointer_cast<QLXHistoryData>(node->data));
    showRecord(node);
    return QString();
}

bool QLXLocalManage::moveFileNode(LocalNode *dragged, LocalNode *target, Observable<QString> &error)
{
    LocalNode *f = dragged ? dragged->master() : nullptr;
    LocalNode *g = target ? target->master() : nullptr;
    if (!f || !g)
        return false;
    if (f->parentNode().get() == g)
        return true;
    if (g->isFile() || !f->isFile())
        return false;
    const QString oldPath = getLocalPath(f);
    if (!exists(oldPath)) {
        error.set(QStringLiteral("系统找不到指定的文件"));
        if (!f->unreadable.isEmpty() && f->unreadable != error.value()) {
            f->unreadable = error.value(); // its row tells the same from now on
            f->unreadableWhy.clear();
            refreshCopies(f);
        }
        return false;
    }
    const QString newPath = getLocalPath(g) + separator() + f->name + QLatin1Char('.') + kTsv;
    if (exists(newPath)) {
        error.set(QStringLiteral("目标组别下已经存在同名文件"));
        return false;
    }
    if (!isSafeChain(f) || !isSafeChain(g) || !f->parentNode() || !isDir(getLocalPath(g))) {
        error.set(QStringLiteral("系统找不到指定的文件"));
        return false;
    }
    QLXLocalEdit edit(*this, error, QStringLiteral("移动失败"));
    if (const QString why = moveRecordFile(oldPath, newPath); !why.isEmpty()) {
        error.set(why);
        return false;
    }
    const LocalNodePtr from = f->parentNode();
    const auto &kids = from->children;
    const int index =
        int(std::find_if(kids.begin(), kids.end(), [f](const auto &c) { return c.get() == f; }) - kids.begin());
    const LocalNodePtr moved = sharedOf(f);
    edit.undo([from, index, moved, oldPath, newPath] {
        if (!moveRecordFile(newPath, oldPath).isEmpty())
            return false; // the node stays where its file is
        from->insertChild(index, moved);
        return true;
    });
    g->insertChild(int(g->children.size()), moved);
    if (!edit.save())
        return false;
    updateSearchNode();
    return true;
}
