#include "cfg/local_files/qlx_local_manage.h"

#include "cfg/local_files/qlx_local_edits.h"

#include "cfg/qlx_local_file.h"
#include "cfg/qlx_stored_json.h"
#include "data/qlx_history_data.h"
#include "data/qlx_record_loader.h"
#include "data/qlx_record_memory.h"
#include "platform/file_io.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qlxlocalfs {
const QString kTsv = QStringLiteral("tsv");

fs::path fsPath(const QString &s)
{
    return fs::path(s.toStdU16String());
}

bool isDir(const QString &path)
{
    std::error_code ec;
    return !path.isEmpty() && fs::is_directory(fsPath(path), ec);
}

bool exists(const QString &path)
{
    std::error_code ec;
    return !path.isEmpty() && fs::exists(fsPath(path), ec);
}

// A group or file name must stay one path component inside its folder.
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Text lower-cased for the comparisons that ignore letter case.
bool sameNoCase(const QString &a, const QString &b)
{
    return QLXFunctions::compareNoCase(a, b);
}

// Two names in one folder name the same entry: letter case counts where the
// file system tells it apart, so twins such as "X" and "x" stay two.
bool sameName(const QString &a, const QString &b)
{
    return QLXLocalManage::fileNamesIgnoreCase() ? sameNoCase(a, b) : a == b;
}

// A path as the file system tells paths apart: letter case folded where it
// does not count.
QString caseKey(const QString &path)
{
    return QLXLocalManage::fileNamesIgnoreCase() ? path.toLower() : path;
}

// Two group paths name the same group. Root names are never twins (the
// load keeps one of such a pair), so they match in any letter case; the
// folders below them as the file system tells them apart.
bool sameGroupPath(const QString &a, const QString &b)
{
    const QString sep = QLXLocalManage::separator();
    const qsizetype ia = a.indexOf(sep), ib = b.indexOf(sep);
    if ((ia < 0) != (ib < 0))
        return false;
    if (ia < 0)
        return sameNoCase(a, b);
    return sameNoCase(a.left(ia), b.left(ib)) && sameName(a.mid(ia), b.mid(ib));
}

void forEachNode(const std::vector<LocalNodePtr> &list, const std::function<void(const LocalNodePtr &)> &fn)
{
    for (const auto &n : list) {
        fn(n);
        forEachNode(n->children, fn);
    }
}

// A folder as the file system names it, for telling whether two groups share
// or nest folders: links resolved, letter case folded where it does not count.
QString folderKey(const QString &path)
{
    const QFileInfo info(path);
    QString key = info.canonicalFilePath();
    if (key.isEmpty()) { // not made yet: its parent as named, then its own name
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        key = parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                               : parent + QLatin1Char('/') + info.fileName();
    }
    return caseKey(key);
}
} // namespace qlxlocalfs

using namespace qlxlocalfs;

namespace {
// A short list of root groups loads in one go, also on a slow machine.
constexpr int kLoadSliceGroups = 64;

LocalNodePtr findChildNode(const LocalNodePtr &node, const QString &groupPath)
{
    for (const auto &c : node->children) {
        if (c->isFile())
            continue;
        if (sameGroupPath(QLXLocalManage::getNodeGroup(c.get()), groupPath))
            return c;
        if (auto found = findChildNode(c, groupPath))
            return found;
    }
    return nullptr;
}

LocalNodePtr findGroup(const std::vector<LocalNodePtr> &roots, const QString &groupPath)
{
    for (const auto &root : roots) {
        if (sameGroupPath(root->name, groupPath))
            return root;
        if (auto found = findChildNode(root, groupPath))
            return found;
    }
    return nullptr;
}

bool hasChildNode(const LocalNode &node, const QString &text)
{
    if (node.name.contains(text))
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const auto &c) { return hasChildNode(*c, text); });
}

void setChildVisible(LocalNode &node, bool visible)
{
    node.visible = visible;
    for (const auto &c : node.children)
        setChildVisible(*c, visible);
}

void updateNodeVisible(LocalNode &node, const QString &text)
{
    if (!hasChildNode(node, text)) {
        setChildVisible(node, false);
        return;
    }
    node.visible = true;
    if (node.name.contains(text)) {
        for (const auto &c : node.children)
            setChildVisible(*c, true);
        return;
    }
    for (const auto &c : node.children)
        updateNodeVisible(*c, text);
}

void removeInvisibleNode(std::vector<LocalNodePtr> &list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &n) { return !n->visible; }),
               list.end());
    for (const auto &n : list)
        removeInvisibleNode(n->children);
}

QString dumpCompact(const ojson &j)
{
    return qlxjson::toQString(j.dump(-1, ' ', false, ojson::error_handler_t::replace));
}

// Keeps a stored file that did not load cleanly beside it, before the first
// save replaces it, so nothing the user had is silently overwritten; without
// the copy the store writes nothing.
void keepBadFile(QLXStoreGuard &store, const QString &path)
{
    if (!FileIo::isMissing(path))
        store.keepBadCopy(path, QFileInfo(path).fileName() == QStringLiteral("nodes.json")
                                    ? QStringLiteral("本地记录的图表设置")
                                    : QStringLiteral("本地文件分组"));
}

bool sameOrInside(const QString &key, const QString &folder)
{
    return key == folder || key.startsWith(folder + QLatin1Char('/'));
}

// A name with every byte that is no part of valid UTF-8 written as \xNN,
// so the user can find the file.
QString readableName(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype len = 0;
        for (qsizetype n = 1; n <= 4 && i + n <= bytes.size() && len == 0; ++n)
            if (QString::fromUtf8(bytes.mid(i, n)).toUtf8() == bytes.mid(i, n))
                len = n;
        if (len > 0) {
            out += QString::fromUtf8(bytes.mid(i, len));
            i += len;
        } else {
            out += QStringLiteral("\\x") +
                   QString::number(uchar(bytes[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return out;
}

// The names in a folder that Qt cannot give (bytes that are not UTF-8, from
// an older file system: Qt leaves them out of its listings), as readable as
// they go. Elsewhere names are UTF-16, as Qt takes them.
QStringList undecodableNames(const QString &folder)
{
    QStringList out;
#ifdef Q_OS_UNIX
    std::error_code ec;
    for (fs::directory_iterator it(fsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const QByteArray raw = QByteArray::fromStdString(it->path().filename().native());
        if (QFile::encodeName(QFile::decodeName(raw)) != raw)
            out << readableName(raw);
    }
    out.sort();
#else
    Q_UNUSED(folder)
#endif
    return out;
}

// The root groups' folders met by the load, each resolved once: whether a
// stored group shares, holds or lies inside another's folder is then a few
// lookups, however many groups there are.
class RootFolders
{
public:
    // The root a group of this name and folder key would overlap, or null.
    LocalNode *overlap(const QString &name, const QString &key) const
    {
        if (const auto it = m_names.constFind(name.toLower()); it != m_names.constEnd())
            return *it;
        // The folder itself, or one that holds it.
        for (qsizetype at = key.indexOf(QLatin1Char('/'), 1);; at = key.indexOf(QLatin1Char('/'), at + 1)) {
            if (const auto it = m_folders.find(at < 0 ? key : key.left(at)); it != m_folders.end())
                return it->second;
            if (at < 0)
                break;
        }
        // One inside it: those sort right after it.
        const QString below = key + QLatin1Char('/');
        const auto it = m_folders.lower_bound(below);
        return it != m_folders.end() && it->first.startsWith(below) ? it->second : nullptr;
    }
    void add(const QString &name, const QString &key, LocalNode *root)
    {
        m_names.insert(name.toLower(), root);
        m_folders.emplace(key, root);
    }

private:
    QHash<QString, LocalNode *> m_names;
    std::map<QString, LocalNode *> m_folders;
};

// A few names of a list for a message, the rest counted.
QString someOf(const QStringList &names)
{
    constexpr int kShown = 3;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" (+%1)").arg(names.size() - kShown);
    return text;
}

} // namespace

QLXLocalManage::QLXLocalManage() : m_store(QStringLiteral("local files")) {}

QLXLocalManage::~QLXLocalManage()
{
    m_quitting = true;
    if (auto load = std::exchange(m_loadTurn, {}))
        load.resume(); // it sees the quit and ends
}

// Resumes the load on a later turn of the event loop, or at once in the
// destructor when the program ends first.
struct QLXLocalManage::NextTurn
{
    QLXLocalManage *manage;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> load) const
    {
        manage->m_loadTurn = load;
        QTimer::singleShot(0, manage->treeChanged.notifier(), [m = manage] {
            if (auto waiting = std::exchange(m->m_loadTurn, {}))
                waiting.resume();
        });
    }
    void await_resume() const noexcept {}
};

qint64 &QLXLocalManage::loadSliceMs()
{
    static qint64 ms = 20;
    return ms;
}

QString QLXLocalManage::separator()
{
    return QString(QDir::separator());
}

bool QLXLocalManage::fileNamesIgnoreCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

QString QLXLocalManage::rootFilePath()
{
    return QLXLocalFile::get(QStringLiteral("local_manage.json")).path();
}

QString QLXLocalManage::cfgFilePath()
{
    return QLXLocalFile::get(QStringLiteral("nodes.json")).path();
}

QCoro::Task<QString> QLXLocalManage::getRootFileName()
{
    co_return rootFilePath();
}

QCoro::Task<QString> QLXLocalManage::getCfgFileName()
{
    co_return cfgFilePath();
}

// ---- lookups ----

LocalNode *QLXLocalManage::getRootNode(LocalNode *node)
{
    while (node) {
        auto up = node->parentNode();
        if (!up)
            return node;
        node = up.get(); // owned by the tree (or the copy) above
    }
    return nullptr;
}

QString QLXLocalManage::getNodeGroup(LocalNode *node)
{
    if (!node)
        return QString();
    auto up = node->parentNode();
    if (!up)
        return node->name;
    if (node->isFile())
        return getNodeGroup(up.get());
    return getNodeGroup(up.get()) + separator() + node->name;
}

QString QLXLocalManage::getLocalPath(LocalNode *node)
{
    if (!node)
        return QString();
    const QString root = getRootNode(node)->rootLocalPath;
    const QString sep = separator();
    if (node->isFile())
        return root + sep + getNodeGroup(node) + sep + node->name + QLatin1Char('.') + kTsv;
    return root + sep + getNodeGroup(node);
}

LocalNodePtr QLXLocalManage::getNode(const QString &groupPath) const
{
    return findGroup(localNodes.items(), groupPath);
}

QStringList QLXLocalManage::getAllGroup() const
{
    QStringList out;
    forEachNode(localNodes.items(), [&](const LocalNodePtr &n) {
        if (!n->isFile() && !n->unavailable)
            out << getNodeGroup(n.get());
    });
    return out;
}

bool QLXLocalManage::checkDirectoryNesting(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString wanted = caseKey(path);
    bool found = false;
    forEachNode(localNodes.items(), [&](const LocalNodePtr &n) {
        const QString own = caseKey(getLocalPath(n.get()));
        // Also a folder inside a group: a group deleted later would take the
        // other group's files with it.
        found = found || own == wanted || (!n->isFile() && isPathInside(own, wanted));
    });
    return found;
}

bool QLXLocalManage::overlapsGroup(const QString &folder) const
{
    return overlappingRoot(QString(), folder) != nullptr;
}

LocalNodePtr QLXLocalManage::overlappingRoot(const QString &name, const QString &folder) const
{
    // Every group lies inside its root's folder, so the roots tell it all.
    const QString key = folderKey(folder);
    for (const LocalNodePtr &root : localNodes) {
        const QString other = folderKey(getLocalPath(root.get()));
        if (sameOrInside(key, other) || sameOrInside(other, key) ||
            (!name.isEmpty() && sameNoCase(root->name, name)))
            return root;
    }
    return nullptr;
}

bool QLXLocalManage::isRoot(const LocalNode *node) const
{
    return std::any_of(localNodes.begin(), localNodes.end(),
                       [node](const auto &r) { return r.get() == node; });
}

LocalNodePtr QLXLocalManage::getNextNode(LocalNode *node)
{
    if (!node)
        return nullptr;
    auto up = node->parentNode();
    if (!up)
        return nullptr;
    auto &kids = up->children;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == node)
            return i + 1 < kids.size() ? kids[i + 1] : nullptr;
    return nullptr;
}

LocalNodePtr QLXLocalManage::getVisibleFileNode(const QString &groupPath, const QString &name) const
{
    auto group = findGroup(searchLocalNodes, groupPath);
    if (!group)
        return nullptr;
    for (const auto &c : group->children)
        if (sameName(c->name, name))
            return c;
    return nullptr;
}

LocalNodePtr QLXLocalManage::getVisibleNode(const LocalNode *master) const
{
    LocalNodePtr found;
    forEachNode(searchLocalNodes, [&](const LocalNodePtr &c) {
        if (!found && master && c->source.get() == master)
            found = c;
    });
    return found;
}

LocalNodePtr QLXLocalManage::sharedOf(LocalNode *master) const
{
    return master ? master->shared_from_this() : nullptr;
}

// ---- search ----

QLXLocalViewHooks &QLXLocalManage::viewHooks()
{
    static QLXLocalViewHooks hooks;
    return hooks;
}

void QLXLocalManage::updateSearchNode()
{
    const QString text = viewHooks().searchText ? viewHooks().searchText() : QString();
    if (!text.isEmpty()) {
        for (const auto &root : localNodes)
            updateNodeVisible(*root, text);
    } else {
        for (const auto &root : localNodes)
            setChildVisible(*root, true);
    }
    searchLocalNodes.clear();
    for (const auto &root : localNodes)
        searchLocalNodes.push_back(root->copy());
    if (!text.isEmpty())
        removeInvisibleNode(searchLocalNodes);
    treeChanged.set(!treeChanged.value());
}

// ---- stored forms ----

ojson QLXLocalManage::toJson() const
{
    ojson list = ojson::array();
    for (const auto &root : localNodes)
        list.push_back(root->toJson());
    ojson j = ojson::object();
    j["list"] = std::move(list);
    return j;
}

QString QLXLocalManage::getConfig() const
{
    QStringList entries;
    const auto add = [&](const QString &key, const std::string &text) {
        ojson entry = ojson::object();
        entry[qlxjson::toStd(key)] = text;
        entries << dumpCompact(entry);
    };
    forEachNode(localNodes.items(), [&](const LocalNodePtr &n) {
        const QString key = getLocalPath(n.get());
        const auto parsing = m_parsing.constFind(n.get());
        if (parsing != m_parsing.constEnd() && !parsing->again) {
            // Not read yet: its chart lists go on as they were stored, under
            // the path it has now. A record parsed again holds its own.
            for (const std::string &text : storedCfgOf(*n, parsing->cfgKey))
                add(key, text);
            return;
        }
        // A record that has not read keeps what was stored for it, as it
        // was; one that never had an entry gets none made up.
        if (n->isFile() && !n->historyData()) {
            for (const std::string &text : n->storedCfg)
                add(key, text);
            return;
        }
        add(key, qlxjson::toStd(n->getConfig()));
        if (n->unavailable) {
            const QString below = key + separator();
            for (const auto &[storedKey, text] : m_keptCfg)
                if (storedKey.startsWith(below))
                    add(storedKey, text);
        }
    });
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ---- load and save ----

QCoro::Task<void> QLXLocalManage::load()
{
    if (m_loadStarted)
        co_return;
    m_loadStarted = true;
    const QString rootFile = co_await getRootFileName();
    const QString cfgFile = co_await getCfgFileName();
    m_store.noteRead(rootFile);
    m_store.noteRead(cfgFile);
    co_await loadRoot(rootFile);
    if (m_quitting)
        co_return;
    loadNodesConfig(cfgFile);
    m_treeRead = true;
    m_store.setLoaded();
    updateSearchNode();
    showLoadNotes();
    if (m_saveHeld) {
        m_saveHeld = false;
        syncToLocal();
    }
    finishLoadWhenParsed();
}

void QLXLocalManage::finishLoadWhenParsed()
{
    if (m_loaded || !m_parsing.isEmpty())
        return;
    m_storedCfg.clear();
    m_loaded = true;
    qlxlog::info(QStringLiteral("local files: every record is in"));
    showStartFailures();
}

void QLXLocalManage::showStartFailures()
{
    // Groups start closed: without this, a record that could not be read
    // would be a grey row nobody opens.
    QStringList reasons;
    for (const auto &failure : std::as_const(m_failedAtStart))
        if (!reasons.contains(failure.first))
            reasons << failure.first;
    QStringList notes;
    for (const QString &reason : reasons) {
        QStringList names;
        for (const auto &failure : std::as_const(m_failedAtStart))
            if (failure.first == reason)
                names << failure.second;
        notes << QLXReportData::getTranslateStr(reason) + QStringLiteral(": ") + someOf(names);
    }
    m_failedAtStart.clear();
    if (!notes.isEmpty())
        QLXFunctions::showToast(notes.join(QLatin1Char('\n')), 5000);
}

void QLXLocalManage::showLoadNotes()
{
    QStringList notes;
    if (!m_leftOut.isEmpty())
        notes << QLXReportData::getTranslateStr(QStringLiteral("分组与其他分组重叠, 未加载")) +
                     QStringLiteral(": ") + someOf(m_leftOut);
    if (!m_unreadable.isEmpty())
        notes << QLXReportData::getTranslateStr(QStringLiteral("有文件无法读取")) + QStringLiteral(": ") +
                     someOf(m_unreadable);
    if (!notes.isEmpty())
        QLXFunctions::showToast(notes.join(QLatin1Char('\n')), 5000);
}

QLXRecordLoader &QLXLocalManage::loader()
{
    if (!m_loader)
        m_loader = std::make_unique<QLXRecordLoader>();
    return *m_loader;
}

void QLXLocalManage::startParse(const LocalNodePtr &node, const QString &path, const QString &cfgKey,
                                bool again)
{
    LocalNode *master = node.get();
    const QString name = node->name;
    Parsing parsing;
    parsing.node = node;
    parsing.path = path;
    parsing.cfgKey = cfgKey;
    parsing.again = again;
    // The start-up parse keeps within the memory budget, the tree's first
    // records first: admitted in the tree's order, one is parsed whole when
    // it fits beside the records in memory and the parses in flight and
    // every one before it fitted too; past that, it is only checked. A
    // record read again, or one the user waits for, is parsed whole.
    struct Budget
    {
        QLXRecordMemory::Room room;
        bool whole = false;
    };
    auto budget = std::make_shared<Budget>();
    // Written by the parse, read by its done step after it.
    auto why = std::make_shared<QLXMessage>();
    auto stamp = std::make_shared<LocalNode::FileStamp>();
    QLXRecordLoader::Admit admit;
    if (!again)
        admit = [this, budget, path] {
            if (!m_budgetFull)
                budget->room =
                    QLXRecordMemory::instance().reserve(QLXHistoryData::loadBytes(QFileInfo(path).size()));
            budget->whole = bool(budget->room);
            m_budgetFull = !budget->whole;
        };
    parsing.ticket = loader().start(
        [name, path, budget, again, why, stamp] {
            // Before the read: a file changed while it is read is read again at its next open.
            *stamp = LocalNode::stampOf(path);
            return again || budget->whole || QLXRecordLoader::forUser()
                       ? LocalNode::parseRecord(name, path, why.get())
                       : LocalNode::checkRecord(name, path, why.get());
        },
        [this, master, budget, why, stamp](std::shared_ptr<QLXHistoryData> record) {
            recordParsed(master, std::move(record), *why, *stamp);
            budget->room.release(); // counted in memory by now, or it failed
        },
        again ? QLXRecordLoader::For::user : QLXRecordLoader::For::background, std::move(admit));
    m_parsing.insert(master, parsing);
}

void QLXLocalManage::recordParsed(LocalNode *master, std::shared_ptr<QLXHistoryData> record,
                                  const QLXMessage &why, const LocalNode::FileStamp &stamp)
{
    const auto it = m_parsing.find(master);
    if (it == m_parsing.end())
        return;
    const Parsing parsing = it.value();
    m_parsing.erase(it);
    if (m_parsing.isEmpty())
        m_budgetFull = false; // the records parsed next try the budget afresh
    if (!isRoot(getRootNode(master))) {
        finishLoadWhenParsed(); // deleted meanwhile
        return;
    }
    if (record) {
        // Parsed again: the record the tree holds takes the data, its chart
        // list and window as the user left them; a file that changed since
        // it was read opens on its whole record.
        auto *held = parsing.again ? master->historyData() : nullptr;
        const bool changed = held && master->readStamp != stamp;
        master->readStamp = stamp;
        if (!held || !held->adoptData(*record, !changed)) {
            // A record of another kind in its place starts on its own chart list.
            if (held && !changed)
                record->historyCfg = held->historyCfg;
            else if (!held)
                applyStoredCfg(*record, storedCfgOf(*master, parsing.cfgKey));
            master->data = std::move(record);
        }
        master->storedCfg.clear(); // the record holds them now
        const auto kept = std::dynamic_pointer_cast<QLXHistoryData>(master->data);
        if (parsing.again || parsing.forUser)
            QLXRecordMemory::instance().loaded(kept);
        else
            QLXRecordMemory::instance().loadedAtStart(kept, treeRank(master));
        const bool wasUnreadable = !master->unreadable.isEmpty();
        master->unreadable.clear();
        master->unreadableWhy.clear();
        showRecord(master);
        if (wasUnreadable)
            updateSearchNode(); // the row loses its grey
    } else {
        const QString now = getLocalPath(master);
        if (now != parsing.path && exists(now)) {
            startParse(parsing.node, now, parsing.cfgKey, parsing.again); // moved while it was read
            return;
        }
        // The row stays, greyed with the reason, and so does the file: the
        // user sees what is wrong and can delete the record or import a good
        // one in its place. A record read before keeps its chart list (an
        // unplugged drive, a file taken away for a while); the next open
        // tries again.
        const bool there = exists(now);
        master->unreadable = there ? QStringLiteral("文件加载失败") : QStringLiteral("系统找不到指定的文件");
        master->unreadableWhy = there ? why : QLXMessage();
        // Never read: its stored chart lists stay with the row, for the
        // saves to come and for the day it reads.
        if (!master->historyData() && master->storedCfg.empty())
            master->storedCfg = storedCfgOf(*master, parsing.cfgKey);
        qlxlog::warning(QStringLiteral("local files: %1 could not be read%2: %3 %4")
                            .arg(now, parsing.again ? QStringLiteral(" again") : QString(),
                                 master->unreadable, master->unreadableWhy.english()));
        if (!m_loaded && !parsing.forUser) // one the user opened is told on its own
            m_failedAtStart.append({master->unreadable, getNodeGroup(master) + separator() + master->name});
        if (viewHooks().recordDropped)
            viewHooks().recordDropped(master);
        refreshCopies(master);
    }
    finishLoadWhenParsed();
}

int QLXLocalManage::treeRank(const LocalNode *master) const
{
    int rank = 0;
    bool found = false;
    forEachNode(localNodes.items(), [&](const LocalNodePtr &n) {
        if (found || !n->isFile())
            return;
        if (n.get() == master)
            found = true;
        else
            ++rank;
    });
    return rank;
}

// The shown copies and the selection take the record that came after them,
// and the rows show its kind, once for a burst of records.
void QLXLocalManage::showRecord(LocalNode *master)
{
    if (viewHooks().recordShown)
        viewHooks().recordShown(master);
    refreshCopies(master);
}

void QLXLocalManage::refreshCopies(LocalNode *master)
{
    // In place: the rows, and a selection that holds a copy, stay what they are.
    forEachNode(searchLocalNodes, [&](const LocalNodePtr &c) {
        if (c->source.get() == master) {
            c->data = master->data;
            c->unreadable = master->unreadable;
            c->unreadableWhy = master->unreadableWhy;
        }
    });
    if (m_rowsRefreshQueued)
        return;
    m_rowsRefreshQueued = true;
    QTimer::singleShot(0, treeChanged.notifier(), [this] {
        m_rowsRefreshQueued = false;
        treeChanged.set(!treeChanged.value());
    });
}

bool QLXLocalManage::isParsing(LocalNode *node) const
{
    return node && m_parsing.contains(node->master());
}

void QLXLocalManage::hurry(LocalNode *node)
{
    if (!node || !m_loader)
        return;
    const auto it = m_parsing.find(node->master());
    if (it == m_parsing.end())
        return;
    it->forUser = true; // the user opened it: kept like a record shown
    m_loader->hurry(it->ticket);
}

bool QLXLocalManage::reparse(LocalNode *node)
{
    LocalNode *m = node ? node->master() : nullptr;
    if (!m || !m->isFile())
        return false;
    if (m_parsing.contains(m))
        return true;
    const auto *record = m->historyData();
    if (m->unreadable.isEmpty() && (!record || !record->isReleased()))
        return false;
    const LocalNodePtr shared = sharedOf(m);
    if (!shared)
        return false;
    // A record never read has no data to take back: it is read as new.
    startParse(shared, getLocalPath(m), getLocalPath(m), record != nullptr);
    hurry(m);
    return true;
}

bool QLXLocalManage::rereadIfChanged(LocalNode *node)
{
    LocalNode *m = node ? node->master() : nullptr;
    if (!m || !m->isFile() || m_parsing.contains(m) || !m->historyData() || !m->unreadable.isEmpty())
        return false;
    const QString path = getLocalPath(m);
    if (LocalNode::stampOf(path) == m->readStamp)
        return false;
    const LocalNodePtr shared = sharedOf(m);
    if (!shared)
        return false;
    // Gone or no longer a record: the parse greys the row with the reason.
    qlxlog::info(QStringLiteral("local files: %1 changed on disk, read again").arg(path));
    startParse(shared, path, path, true);
    hurry(m);
    return true;
}

bool QLXLocalManage::finishBeforeExit()
{
    if (!m_store.isLoaded() || !m_store.needsWrite() || isWriting)
        return true;
    return writeToFile(rootFilePath(), cfgFilePath(), QLXSaveKind::exit);
}

void QLXLocalManage::retryFailedSave()
{
    if (m_store.needsWrite() && !isWriting)
        writeToFile(rootFilePath(), cfgFilePath(), QLXSaveKind::periodic);
}

QCoro::Task<void> QLXLocalManage::loadRoot(QString path)
{
    if (FileIo::isMissing(path))
        co_return;
    QString err;
    const auto bytes = FileIo::readFile(path, &err);
    const ojson j = bytes ? qlxjson::parseStored(*bytes) : ojson();
    if (!j.is_object() || !j.contains("list") || !j["list"].is_array()) {
        qlxlog::error(QStringLiteral("local files: %1 unreadable %2").arg(path, err));
        m_keepBadRootFile = true;
        keepBadFile(m_store, path);
        co_return;
    }
    RootFolders known;
    QElapsedTimer slice;
    slice.start();
    int inSlice = 0;
    for (const ojson &element : j["list"]) {
        if (++inSlice > kLoadSliceGroups && slice.hasExpired(loadSliceMs())) {
            co_await NextTurn{this};
            if (m_quitting)
                co_return;
            slice.restart();
            inSlice = 0;
        }
        if (element.is_null())
            continue;
        tryCatch([&] {
            if (!element.is_object() || !element.contains("name") || !element["name"].is_string() ||
                !element.contains("rootLocalPath") || !element["rootLocalPath"].is_string()) {
                m_keepBadRootFile = true;
                throw std::invalid_argument("local_manage.json: an entry without name or rootLocalPath");
            }
            const QString name = qlxjson::toQString(element["name"].get<std::string>());
            const QString holding = qlxjson::toQString(element["rootLocalPath"].get<std::string>());
            if (!isSafeName(name)) {
                m_keepBadRootFile = true;
                throw std::invalid_argument("local_manage.json: a group name that is no folder name");
            }
            // A relative folder would depend on where the program was started.
            if (QDir::isRelativePath(holding) && !holding.isEmpty()) {
                m_keepBadRootFile = true;
                throw std::invalid_argument("local_manage.json: a relative rootLocalPath");
            }
            if (holding.isEmpty())
                return;
            const QString folder = holding + separator() + name;
            // Made by earlier versions: imports would go to the first of the
            // two, and a delete of either could take the other's records.
            const QString key = folderKey(folder);
            if (LocalNode *first = known.overlap(name, key)) {
                m_keepBadRootFile = true;
                m_leftOut << QStringLiteral("%1 (%2)").arg(name, folder);
                qlxlog::warning(
                    QStringLiteral("local files: group %1 (%2) left out: it overlaps group %3 (%4)")
                        .arg(name, folder, first->name, getLocalPath(first)));
                return;
            }
            auto node = std::make_shared<LocalNode>(name, QLXLocalNodeType::folder);
            node->rootLocalPath = holding;
            localNodes.append(node);
            known.add(name, key, node.get());
            if (!isDir(folder)) {
                // An unplugged drive or share: the group waits for it.
                node->unavailable = true;
                qlxlog::warning(
                    QStringLiteral("local files: folder of group %1 missing: %2").arg(name, folder));
                return;
            }
            enumChildNode(node, holding);
        });
    }
    if (m_keepBadRootFile)
        keepBadFile(m_store, path);
}

void QLXLocalManage::enumChildNode(const LocalNodePtr &group, const QString &holdingFolder)
{
    const QString folder = holdingFolder + separator() + group->name;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    std::vector<QString> dirs, files;
    for (const QFileInfo &e : entries) {
        if (e.isSymLink())
            continue; // links are no part of the tree (and could loop)
        if (e.isDir())
            dirs.push_back(e.fileName());
        else if (e.isFile())
            files.push_back(e.fileName());
    }
    noteUnnamedEntries(group, folder);
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    for (const QString &d : dirs) {
        auto child = std::make_shared<LocalNode>(d, QLXLocalNodeType::folder);
        group->insertChild(int(group->children.size()), child);
        enumChildNode(child, folder);
    }
    // Only a name with its record file ("a.tsv", also found through "a.txt")
    // becomes a row: a row never shows up only to go once its parse fails.
    QSet<QString> present;
    for (const QString &f : files)
        present.insert(caseKey(f));
    for (const QString &f : files) {
        const QString name = QFileInfo(f).completeBaseName();
        // "a.tsv" and "a.txt" both name the record "a": one node for it.
        if (name.isEmpty() || group->contains(name) ||
            !present.contains(caseKey(name + QLatin1Char('.') + kTsv)))
            continue;
        auto node = std::make_shared<LocalNode>(name, QLXLocalNodeType::file);
        group->insertChild(int(group->children.size()), node);
        const QString path = getLocalPath(node.get());
        startParse(node, path, path);
    }
}

void QLXLocalManage::noteUnnamedEntries(const LocalNodePtr &group, const QString &folder)
{
    for (const QString &name : undecodableNames(folder)) {
        const QString shown = getNodeGroup(group.get()) + separator() + name;
        qlxlog::warning(QStringLiteral("local files: cannot read %1 in %2: its name is not valid UTF-8")
                            .arg(name, folder));
        m_unreadable << shown;
    }
}

void QLXLocalManage::loadNodesConfig(const QString &path)
{
    if (FileIo::isMissing(path))
        return;
    // With groups left unread, their chart lists would be gone at the next save.
    m_keepBadCfgFile = m_keepBadRootFile;
    QString err;
    const auto bytes = FileIo::readFile(path, &err);
    const ojson j = bytes ? qlxjson::parseStored(*bytes) : ojson();
    if (!j.is_array()) {
        qlxlog::error(QStringLiteral("local files: %1 unreadable %2").arg(path, err));
        keepBadFile(m_store, path);
        return;
    }
    QStringList waiting; // the folders of unavailable groups, as keys begin
    for (const auto &root : localNodes)
        if (root->unavailable)
            waiting << getLocalPath(root.get()) + separator();
    // Kept until every record is in: each takes its lists when it arrives.
    for (const ojson &element : j) {
        if (!element.is_object()) {
            m_keepBadCfgFile = true;
            continue;
        }
        for (auto it = element.begin(); it != element.end(); ++it) {
            if (!it.value().is_string())
                continue;
            const QString key = qlxjson::toQString(it.key());
            m_storedCfg[key].push_back(it.value().get<std::string>());
            if (std::any_of(waiting.begin(), waiting.end(),
                            [&](const QString &w) { return key.startsWith(w); }))
                m_keptCfg.emplace_back(key, it.value().get<std::string>());
        }
    }
    if (m_keepBadCfgFile)
        keepBadFile(m_store, path);
}

const std::vector<std::string> &QLXLocalManage::storedCfgOf(const LocalNode &node,
                                                            const QString &cfgKey) const
{
    static const std::vector<std::string> none;
    if (!node.storedCfg.empty())
        return node.storedCfg;
    const auto found = m_storedCfg.constFind(cfgKey);
    return found == m_storedCfg.constEnd() ? none : *found;
}

void QLXLocalManage::applyStoredCfg(QLXHistoryData &record, const std::vector<std::string> &texts)
{
    for (const std::string &text : texts) {
        tryCatch([&] {
            const ojson cfg = ojson::parse(text, nullptr, false);
            if (cfg.is_object() && cfg.contains("data") && cfg["data"].is_string())
                record.load(qlxjson::toQString(cfg["data"].get<std::string>()));
        });
    }
}

QCoro::Task<void> QLXLocalManage::syncToLocal()
{
    m_store.markOwed();
    if (!m_treeRead) {
        // Before the files are read the tree is empty: writing it would wipe them.
        m_saveHeld = true;
        co_return;
    }
    if (isWriting) {
        m_rerun = true; // the running save writes once more with the newest tree
        co_return;
    }
    isWriting = true;
    qlxlog::info(QStringLiteral("local files: save"));
    const QString rootFile = co_await getRootFileName();
    const QString cfgFile = co_await getCfgFileName();
    do {
        m_rerun = false;
        writeToFile(rootFile, cfgFile, QLXSaveKind::requested);
    } while (m_rerun);
    isWriting = false;
}

bool QLXLocalManage::saveForEdit(QString *why)
{
    if (!m_treeRead)
        return true; // nothing stored that the change could disagree with
    m_store.markOwed();
    if (writeToFile(rootFilePath(), cfgFilePath(), QLXSaveKind::exit))
        return true;
    const auto &failure = m_store.failure();
    *why = failure ? QLXFunctions::saveErrorText(failure->path, failure->error) : QString();
    return false;
}

bool QLXLocalManage::writeToFile(const QString &rootFile, const QString &cfgFile, QLXSaveKind kind)
{
    const bool ok = m_store.write(
        rootFile,
        [&] {
            return std::vector<QLXStoreGuard::File>{{rootFile, dumpCompact(toJson()).toUtf8()},
                                                    {cfgFile, getConfig().toUtf8()}};
        },
        kind);
    if (ok)
        ++m_writeCount;
    return ok;
}
