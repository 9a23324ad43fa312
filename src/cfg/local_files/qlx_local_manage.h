#pragma once
// The local files tree: root groups (folders in folders of the user's
// choice), their sub-groups and record files. Every change acts on the disk
// and on the master tree together; the panel shows visible copies rebuilt
// after every change and every search. Root groups are kept in
// "local_manage.json", the chart list of every record file in "nodes.json".

#include "cfg/local_files/qlx_local_node.h"
#include "cfg/qlx_json_utils.h"
#include "cfg/qlx_store_guard.h"
#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using LocalNodePtr = std::shared_ptr<LocalNode>;

class QLXRecordLoader;

// The search and the selection over the trees are kept by whoever shows
// them (the hub), which sets these while it runs; unset, there is no search
// and nothing is selected.
struct QLXLocalViewHooks
{
    std::function<QString()> searchText;
    // The record of this master node came in.
    std::function<void(LocalNode *master)> recordShown;
    // This master node's file did not parse: its row stays, greyed with
    // the reason (LocalNode::unreadable).
    std::function<void(LocalNode *master)> recordDropped;
};

class QLXLocalManage
{
public:
    QLXLocalManage();
    ~QLXLocalManage();

    ObservableList<LocalNodePtr> localNodes;    // the master roots, in the order added
    std::vector<LocalNodePtr> searchLocalNodes; // visible copies of the roots; one list for the run
    bool isWriting = false;
    Observable<bool> treeChanged{false}; // flipped after every rebuild of the copies, and when records came
    static QLXLocalViewHooks &viewHooks();

    // The folder separator of local paths: text joins, as the stored keys use them.
    static QString separator();
    // Whether folder and file names that differ only in letter case name the
    // same thing here (Windows and macOS by default; not Linux).
    static bool fileNamesIgnoreCase();

    // Shows the groups and record files at once; the records are parsed on
    // a thread pool and join their nodes as they come (isLoaded() then).
    QCoro::Task<void> load();
    QCoro::Task<void> syncToLocal();
    bool isLoaded() const { return m_loaded; }
    // The record of this file node (master or copy) is still being parsed.
    bool isParsing(LocalNode *node) const;
    // Parses this node's record before the others still waiting.
    void hurry(LocalNode *node);
    // Every change is written as it is made, also while records still
    // parse; at exit this writes a save still owed (one that failed) and
    // gives false when that failed too (see store()). Never writes a tree
    // that was not loaded.
    bool finishBeforeExit();
    // The periodic save: tries a failed save again.
    void retryFailedSave();
    const QLXStoreGuard &store() const { return m_store; }
    // Parses again the record of a file node whose data left memory
    // (QLXRecordMemory) or that could not be read; true while it is on its way.
    bool reparse(LocalNode *node);
    // Reads again the record of a file node whose file changed on disk
    // (size or modification time) since it was read, keeping its chart list;
    // true while it is on its way.
    bool rereadIfChanged(LocalNode *node);
    int writeCount() const { return m_writeCount; }

    // The longest the load of the root groups holds the window's thread at
    // a time, in ms (tests shorten it).
    static qint64 &loadSliceMs();

    static QCoro::Task<QString> getRootFileName();
    static QCoro::Task<QString> getCfgFileName();

    // Applies the search text and rebuilds the visible copies.
    void updateSearchNode();

    // Lookups (masters and copies alike). Below the root group, names match
    // with letter case counted where the file system counts it.
    static LocalNode *getRootNode(LocalNode *node);
    static QString getNodeGroup(LocalNode *node);
    static QString getLocalPath(LocalNode *node);
    LocalNodePtr getNode(const QString &groupPath) const;
    // Every group that can take files and sub-groups (an unavailable one cannot).
    QStringList getAllGroup() const;
    bool checkDirectoryNesting(const QString &path) const;
    // True when the folder is, lies inside or holds the folder of a group.
    bool overlapsGroup(const QString &folder) const;
    bool isRoot(const LocalNode *node) const;
    static LocalNodePtr getNextNode(LocalNode *node);
    LocalNodePtr getVisibleFileNode(const QString &groupPath, const QString &name) const;
    // The visible copy of this master node, or null when the search hides it.
    LocalNodePtr getVisibleNode(const LocalNode *master) const;

    // Changes; none of them saves (the caller does after success).
    bool addFolderNode(const QString &parentGroupPath, const LocalNodePtr &node, Observable<QString> &error);
    bool changeNode(LocalNode *node, const QString &newName, Observable<QString> &error);
    bool deleteNode(LocalNode *node, Observable<QString> &error);
    // A chosen file that parsed, with its record.
    struct Chosen
    {
        QString path;
        std::shared_ptr<QLXHistoryData> record;
    };
    struct Import
    {
        bool groupFound = false;
        std::vector<QLXErrorCode> errors; // the files left out, and why
        int imported = 0;                 // the files now in the group
        // Good files left out because the group holds a record of their
        // name that cannot be read: the user is asked before they replace it.
        std::vector<Chosen> replaceable;
    };
    // The files are parsed on the record loader, the window answering meanwhile.
    QCoro::Task<Import> addFileNodes(QString groupPath, QStringList filePaths);
    // The files take the place of the unreadable records of their names (or
    // are imported, when such a record has gone meanwhile).
    Import replaceFileNodes(const QString &groupPath, std::vector<Chosen> files);
    bool moveFileNode(LocalNode *dragged, LocalNode *target, Observable<QString> &error);

    // The stored forms.
    ojson toJson() const;
    QString getConfig() const;

private:
    friend class QLXLocalEdit;
    // Writes the stored tree at once for a change on disk; false with the
    // reason when it cannot be written (told by the change, not here).
    bool saveForEdit(QString *why);
    // Reads the stored root groups and scans their folders, giving the
    // window's thread back between slices of many groups.
    QCoro::Task<void> loadRoot(QString path);
    struct NextTurn;
    // The root group whose name or folder a stored group would share.
    LocalNodePtr overlappingRoot(const QString &name, const QString &folder) const;
    // Entries of the folder that Qt cannot name, for one message.
    void noteUnnamedEntries(const LocalNodePtr &group, const QString &folder);
    void showLoadNotes();
    void loadNodesConfig(const QString &path);
    void enumChildNode(const LocalNodePtr &group, const QString &holdingFolder);
    bool deleteNodeIn(LocalNode *node, Observable<QString> &error, bool withGroup);
    void importOne(const QString &groupPath, Chosen file, bool replace, Import &result);
    // The unreadable record file of `node` replaced by the file at `from`,
    // whose parsed record it takes; an empty text, or why not.
    QString replaceRecordFile(LocalNode *node, const QString &from, std::shared_ptr<QLXHistoryData> record);
    // The records the start-up parse could not read, in one message.
    void showStartFailures();
    void startParse(const LocalNodePtr &node, const QString &path, const QString &cfgKey, bool again = false);
    // The folder of the group that files are imported into, or empty.
    QString importFolder(const QString &groupPath) const;
    QLXRecordLoader &loader();
    void recordParsed(LocalNode *master, std::shared_ptr<QLXHistoryData> record, const QLXMessage &why,
                      const LocalNode::FileStamp &stamp);
    // The file node's place among the tree's files, top to bottom.
    int treeRank(const LocalNode *master) const;
    // The stored entries of a file node: its own, kept while it has not
    // read, else those of the load under `cfgKey`.
    const std::vector<std::string> &storedCfgOf(const LocalNode &node, const QString &cfgKey) const;
    static void applyStoredCfg(QLXHistoryData &record, const std::vector<std::string> &texts);
    void showRecord(LocalNode *master);
    // The shown copies take the master's record and reason, and the rows
    // are shown again, once for a burst.
    void refreshCopies(LocalNode *master);
    void finishLoadWhenParsed();
    static QString rootFilePath();
    static QString cfgFilePath();
    bool writeToFile(const QString &rootFile, const QString &cfgFile, QLXSaveKind kind);
    LocalNodePtr sharedOf(LocalNode *master) const;
    bool sharesGroup(const LocalNode *group, const QString &groupPath, const QString &folder) const;

    struct Parsing
    {
        LocalNodePtr node; // kept alive while its parse runs, even when deleted from the tree
        quint64 ticket = 0;
        QString path;         // the file the parse reads
        QString cfgKey;       // its local path at the load, the key of its stored chart lists
        bool again = false;   // parsed again after its data left memory
        bool forUser = false; // opened while it was on its way
    };

    QLXStoreGuard m_store;
    bool m_loadStarted = false;
    std::coroutine_handle<> m_loadTurn; // the load, waiting for its next slice
    bool m_quitting = false;            // gone before the load ended: it stops
    bool m_rowsRefreshQueued = false;
    bool m_loaded = false;
    bool m_treeRead = false; // both files were read: from now on every save writes
    bool m_saveHeld = false; // asked for before that
    bool m_rerun = false;
    bool m_keepBadRootFile = false;
    bool m_keepBadCfgFile = false;
    // A record of the start-up parse found no room in the memory budget:
    // those after it are only checked.
    bool m_budgetFull = false;
    int m_writeCount = 0;
    QHash<LocalNode *, Parsing> m_parsing;                // masters whose record is on its way
    QHash<QString, std::vector<std::string>> m_storedCfg; // "nodes.json" until every record is in
    // The stored entries below unavailable groups, in their order: written
    // on, so their records find them when the folder is back.
    std::vector<std::pair<QString, std::string>> m_keptCfg;
    QStringList m_leftOut;                              // stored groups not loaded, for one message
    QStringList m_unreadable;                           // entries the scan could not name, for one message
    QList<std::pair<QString, QString>> m_failedAtStart; // (reason, group path and name), for one message
    std::unique_ptr<QLXRecordLoader> m_loader;          // last: gone first, with its workers
};
