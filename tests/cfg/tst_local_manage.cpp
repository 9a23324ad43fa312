// The local files tree: search, lookups, changes on disk, load and save.
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "platform/app_paths.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_history_data.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/record_generator.h"
#include "support/small_fs.h"
#include "support/test_env.h"

#include "utils/qlx_logger.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>

#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <set>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
// Expected paths are built with the separator the tree itself reports, so group paths and local
// paths in the checks are spelled exactly as the lookups and the stored keys spell them, whatever
// that character is.
QString sep()
{
    return QLXLocalManage::separator();
}
// Serves two kinds of path. join({"Site A", "Day 1"}) is a group path as getNode takes it, while
// join({store, "Site A", "a.tsv"}) is a local path as getLocalPath returns it and as "nodes.json"
// uses it for a key.
QString join(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(sep());
}

// Flattens the tree by recursion into a set, so order, depth and repeated names are lost: two
// files called "a" in different groups would count once. Where order or place matters, the checks
// use childNames instead.
std::set<QString> shownNames(const std::vector<LocalNodePtr> &list)
{
    std::set<QString> out;
    for (const auto &n : list) {
        out.insert(n->name);
        const auto below = shownNames(n->children);
        out.insert(below.begin(), below.end());
    }
    return out;
}

// The texts stored under `key` in a "nodes.json" text, in order.
QStringList storedEntries(const QByteArray &nodesText, const QString &key)
{
    QStringList out;
    // Parsing with exceptions off gives a discarded value for broken text. That is no array, so
    // the loop below runs over an empty one and the result is an empty list rather than a throw.
    const ojson nodes = ojson::parse(nodesText.toStdString(), nullptr, false);
    // The conditional makes a temporary, and the range-for keeps it alive to the end of the loop.
    // Each element is looked at separately, so a key stored twice shows up as two entries, and a
    // check against a list of one also proves there is no duplicate.
    for (const auto &element : nodes.is_array() ? nodes : ojson::array())
        if (element.contains(qlxjson::toStd(key)))
            out << qlxjson::toQString(element[qlxjson::toStd(key)].get<std::string>());
    return out;
}

// Direct children only, in the order the tree holds them. The checks lean on that order: a load
// sorts the rows, while a move or a new group appends.
QStringList childNames(const LocalNodePtr &n)
{
    QStringList out;
    for (const auto &c : n->children)
        out << c->name;
    return out;
}
// The change that the crash test makes between its last save and the simulated kill. Each data row
// of that test picks one, and the switch there needs a case for each value.
enum class Edit { renameRoot, renameSubGroup, moveFile, deleteRoot, deleteFile };

// Every group folder and record file below `folder`, as relative paths.
std::set<QString> onDisk(const QString &folder)
{
    // The paths are relative to `folder` and keep the ".tsv" ending, for example "T/D/b.tsv".
    // Other files, such as text notes, are left out, and the iterator is not told to follow links,
    // so a linked folder is listed but not entered.
    std::set<QString> out;
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir() || path.endsWith(QStringLiteral(".tsv")))
            out.insert(QDir(folder).relativeFilePath(path));
    }
    return out;
}
} // namespace
// QTest::addColumn and QFETCH carry the value through a QVariant, which needs the metatype. The
// macro specialises a Qt template and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Edit)

class TstLocalManage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the files or the tree of another. The environment has to exist first, as its folders are
    // asked for below.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startTranslations();
        env->startConfig();
        // The registry takes the object over and `hub` is only a plain pointer to it. It is set
        // anew for each run and must not be deleted by a test.
        hub = Registry::put(std::make_unique<QLXData>());
        store = QDir(env->docsDir()).filePath(QStringLiteral("store"));
        QDir().mkpath(store);
    }
    void cleanup() { env.reset(); }

    void searchFilter_data();
    void searchFilter();
    void lookups();
    void loadScansFolders();
    void loadKeepsBadFilesAndDropsUnsafeNames();
    void saveFormatsAndChartLists();
    void saveBeforeLoadWaitsForIt();
    void treeShowsBeforeRecordsInSameOrderAndFailures();
    void changesWhileParsingAreOnDiskAtOnceWithEveryChartList();
    void groupOnAMissingFolderWaitsForIt();
    void storedGroupsThatOverlapLeaveTheSecondOut_data();
    void storedGroupsThatOverlapLeaveTheSecondOut();
    void manyStoredGroupsLeaveOutOnlyTheOverlapping();
    void loadOfManyGroupsLetsTheWindowAnswerAndEndsAtTheQuit();
    void pathCheckFollowsTheFileSystemsLetterCase_data();
    void pathCheckFollowsTheFileSystemsLetterCase();
    void fileNameThatIsNotUtf8IsToldOnce();
    void addFolder();
    void renameGroup();
    void deleteNodes();
    void moveFile();
    void importFiles();
    void unreadableRecordGoesWithItsDelete_data();
    void unreadableRecordGoesWithItsDelete();
    void unreadableRecordIsReplacedOnlyWhenAsked();
    void unreadableRecordKeepsItsChartListUntilItReads();
    void groupDeletedWhileImportIsReadGetsNothing();
    void copyOnAFullDiskLeavesNothingAndIsRetried_data();
    void copyOnAFullDiskLeavesNothingAndIsRetried();
    void unreadableRootFileKeepsTheChartListsAtLoad();
    void relativeRootPathIsSkippedAtLoad();
    void storedChartListNumberThatCannotBeUsedCostsOnlyItsKey();
    void newGroupNeverSharesOrHoldsAnothersFolder_data();
    void newGroupNeverSharesOrHoldsAnothersFolder();
    void renameOntoAnotherGroupIsRefused_data();
    void renameOntoAnotherGroupIsRefused();
    void deleteNeverFollowsALink_data();
    void deleteNeverFollowsALink();
    void changeOnDiskAndStoredTreeAgreeAfterACrash_data();
    void changeOnDiskAndStoredTreeAgreeAfterACrash();

private:
    // The last part is the file's name without its ending, the parts before it are folders:
    // record({"Site A", "Day 1", "a"}) writes "Site A/Day 1/a.tsv" below the store. The default
    // seed gives records the same specification; pass another one where two files must differ.
    QString record(const QStringList &parts, quint32 seed = 1)
    {
        const QString path = QDir(store).filePath(parts.join(QLatin1Char('/')) + QStringLiteral(".tsv"));
        RecordSpec spec;
        spec.seed = seed;
        spec.rows = 3;
        RecordGenerator::write(path, spec);
        return path;
    }
    // 'Site A' > 'Day 1' > 'a', 'b' and 'Site B' > 'c', loaded from disk.
    std::unique_ptr<QLXLocalManage> sampleTree()
    {
        record({"Site A", "Day 1", "a"});
        record({"Site A", "Day 1", "b"});
        record({"Site B", "c"});
        // Only the root groups are listed in the stored file. 'Day 1' and the three records are
        // found by the scan of the folders, so they have to be on disk before the load.
        writeRoots({"Site A", "Site B"});
        return loaded();
    }
    // Root groups by name, each in `store` or in the holding folder paired with it.
    QByteArray writeRoots(const QStringList &names, const QStringList &holdings = {})
    {
        ojson list = ojson::array();
        // A name without a paired holding folder falls back to the store, so writeRoots({"Site
        // A"}) needs no second argument. The stored path is the folder that holds the group: the
        // group's own folder is that path plus its name.
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString holding = i < holdings.size() ? holdings[i] : store;
            list.push_back({{"name", qlxjson::toStd(names[i])}, {"rootLocalPath", qlxjson::toStd(holding)}});
        }
        // The exact bytes are returned as well, so that a test can later prove that the file was
        // left alone, or that its ".bad" copy is the text as it was.
        const QByteArray text = QByteArray::fromStdString(ojson{{"list", list}}.dump());
        writeTestFile(env->dataFile(QStringLiteral("local_manage.json")), text);
        return text;
    }
    // The record must already be in, since its history data is used without a check. A record
    // without a stored list starts with one chart, so one call makes two, and a later count of two
    // proves that the saved list came back rather than a default.
    static void addChart(LocalNode *file)
    {
        static_cast<QLXSLMHistoryCfg *>(file->historyData()->historyCfg.get())->add();
    }
    // Gives -1 for a null node or for a file without a record, which cannot be mistaken for an
    // empty chart list, whose count would be 0.
    static int chartCount(const LocalNodePtr &file)
    {
        return file && file->historyData() ? int(file->historyData()->historyCfg->list.size()) : -1;
    }
    QStringList rootNames(const QLXLocalManage &m) const
    {
        QStringList out;
        for (const auto &r : m.localNodes)
            out << r->name;
        return out;
    }
    // Reads the file on disk and not the tree in memory, so it shows what the next start would
    // see. It expects a well-formed file with a "list", as written by a save.
    QStringList storedRootNames() const
    {
        const ojson j =
            ojson::parse(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))).toStdString());
        QStringList out;
        for (const auto &e : j["list"])
            out << qlxjson::toQString(e["name"].get<std::string>());
        return out;
    }
    // Loaded with every record in.
    std::unique_ptr<QLXLocalManage> loaded()
    {
        auto m = std::make_unique<QLXLocalManage>();
        m->load();
        // The wait runs the event loop, on which the records arrive. On a timeout it only warns
        // and returns the tree half loaded, so it is the caller's own comparisons that then fail.
        if (!QTest::qWaitFor([&] { return m->isLoaded(); }, 20000))
            qWarning("the tree did not load in 20 s");
        return m;
    }
    // With a name, this is the visible copy of that child of `group`. Without one, a root is
    // looked for by its exact name, letter case included, among the visible roots, and the first
    // lookup's answer stands only if none matches.
    LocalNodePtr shown(QLXLocalManage &m, const QString &group, const QString &name = QString())
    {
        auto g = m.getVisibleFileNode(group, name);
        if (name.isEmpty()) {
            for (const auto &r : m.searchLocalNodes)
                if (r->name == group)
                    return r;
        }
        return g;
    }
    // The visible copy of a group, a root or deeper.
    LocalNodePtr shownGroup(QLXLocalManage &m, const QString &groupPath)
    {
        // The visible lookup wants the parent's group path and the child's name, so both are taken
        // from the master. "Day 1" in "Site A" becomes getVisibleFileNode("Site A", "Day 1"),
        // while a root has no parent and goes through shown().
        auto master = m.getNode(groupPath);
        auto up = master ? master->parentNode() : nullptr;
        return up ? m.getVisibleFileNode(QLXLocalManage::getNodeGroup(up.get()), master->name)
                  : shown(m, groupPath);
    }

    // Walks the masters and not the visible copies, so a search text has no influence on which
    // files are visited. Parents come before their children, and groups themselves are passed
    // over.
    static void forEachFile(QLXLocalManage &m, const std::function<void(const LocalNodePtr &)> &fn)
    {
        // Held in a std::function because the lambda calls itself, which a lambda stored in an
        // auto variable could not do through its own name.
        std::function<void(const std::vector<LocalNodePtr> &)> walk = [&](const std::vector<LocalNodePtr> &list) {
            for (const auto &n : list) {
                if (n->isFile())
                    fn(n);
                walk(n->children);
            }
        };
        walk(m.localNodes.items());
    }

    std::unique_ptr<TestEnv> env;
    QLXData *hub = nullptr;
    // The folder that holds the groups unless a test names another. It is never a group itself,
    // which is why several checks expect it to be still there after a delete and to be refused as
    // a group of its own.
    QString store;
};

// A hit brings along its ancestors and everything below it. "Day" hits only 'Day 1', yet 'Site A'
// is shown to reach it and 'a' and 'b' are shown as its content; "c" hits one file and brings its
// group.
void TstLocalManage::searchFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"Site A", "Day 1", "a", "b", "Site B", "c"};
    QTest::newRow("child matches") << "Day" << QStringList{"Site A", "Day 1", "a", "b"};
    QTest::newRow("ancestor matches") << "A" << QStringList{"Site A", "Day 1", "a", "b"};
    QTest::newRow("letter case counts") << "day" << QStringList{};
    QTest::newRow("file name") << "c" << QStringList{"Site B", "c"};
    QTest::newRow("empty shows all") << "" << all;
}

void TstLocalManage::searchFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    auto m = sampleTree();
    // The flag carries no meaning by its value: an update flips it, and observers react to the
    // change. The test therefore compares it with the value from before and not with true or
    // false.
    const bool before = m->treeChanged.value();
    hub->searchText.set(text);
    m->updateSearchNode();
    QCOMPARE(m->treeChanged.value(), !before);
    const auto got = shownNames(m->searchLocalNodes);
    QCOMPARE(got, std::set<QString>(names.begin(), names.end()));
    // Copies, never the masters, and the masters are all still there.
    for (const auto &r : m->searchLocalNodes)
        QVERIFY(r->source && m->isRoot(r->source.get()));
    // The filter works on the visible list alone. If it removed masters, clearing the text below
    // could not bring all six names back, and a save would lose the groups that were hidden.
    QCOMPARE(m->localNodes.size(), 2);
    hub->searchText.set(QString());
    m->updateSearchNode();
    QCOMPARE(shownNames(m->searchLocalNodes).size(), size_t(6));
}

void TstLocalManage::lookups()
{
    auto m = sampleTree();
    const auto day = m->getNode(QStringLiteral("Site A") + sep() + QStringLiteral("Day 1"));
    QVERIFY(day);
    // Other letter case finds the group only where the file system ignores it.
    const bool ignoreCase = QLXLocalManage::fileNamesIgnoreCase();
    QCOMPARE(m->getNode(QStringLiteral("site a") + sep() + QStringLiteral("DAY 1")),
             ignoreCase ? day : nullptr);
    // The same rule holds for the lookup among visible nodes and also for the file's name: "B"
    // finds 'b' only where the file system ignores letter case.
    QCOMPARE(bool(m->getVisibleFileNode(join({"site a", "day 1"}), QStringLiteral("B"))), ignoreCase);
    QCOMPARE(day->name, QStringLiteral("Day 1"));
    // The group of a node is the path of what holds it, without the node's own name. The local
    // path includes the name and, for a file, the ".tsv" ending that the tree's name leaves out.
    QCOMPARE(QLXLocalManage::getNodeGroup(day->children[0].get()), join({"Site A", "Day 1"}));
    QCOMPARE(QLXLocalManage::getLocalPath(day->children[0].get()), join({store, "Site A", "Day 1", "a.tsv"}));
    // A group is followed by its sub-groups before the next root comes, and files are not listed.
    QCOMPARE(m->getAllGroup(), (QStringList{"Site A", join({"Site A", "Day 1"}), "Site B"}));
    // The check is true for a group's folder and for a path inside one. The store lies above the
    // groups and inside none, so it passes this check; that it would hold other groups' folders is
    // caught when the group is added.
    QVERIFY(m->checkDirectoryNesting(join({store, "Site B"})));
    QVERIFY(m->checkDirectoryNesting(join({store, "Site A", "Day 1", "a.tsv"})));
    QVERIFY(!m->checkDirectoryNesting(store));

    const auto b = m->getVisibleFileNode(join({"Site A", "Day 1"}), QStringLiteral("b"));
    QVERIFY(b && b->source);
    QCOMPARE(b->name, QStringLiteral("b"));
    QCOMPARE(b->source.get(), day->children[1].get());
    // The next node is the following sibling. There is none after the last child, and none for a
    // root either, although 'Site B' comes right after 'Site A'.
    QCOMPARE(QLXLocalManage::getNextNode(day->children[0].get()), day->children[1]);
    QVERIFY(!QLXLocalManage::getNextNode(day->children[1].get()));
    QVERIFY(!QLXLocalManage::getNextNode(m->localNodes.at(0).get()));
    // A group that does not exist gives null, and so does a null node in getVisibleNode below, so
    // callers can pass on the result of a failed lookup.
    QVERIFY(!m->getVisibleFileNode(QStringLiteral("Site C"), QStringLiteral("a")));
    QCOMPARE(m->getVisibleNode(day->children[1].get()), b);
    QVERIFY(!m->getVisibleNode(nullptr));
}

void TstLocalManage::loadScansFolders()
{
    // The names are chosen for the order expected below: folders come first, then files by
    // character code. So 'x.y' leads although it sorts late, and 'B' stands before 'a' because
    // capitals have the lower codes. The dot in 'x.y' also shows that a folder's name is not cut
    // at a dot.
    record({"Site A", "B"});
    record({"Site A", "a"});
    record({"Site A", "x.y", "inner"});
    record({"Site A", "z"});
    writeTestFile(QDir(store).filePath(QStringLiteral("Site A/damaged.tsv")), "AppName\tSLM\nnot a record\n");
    writeTestFile(QDir(store).filePath(QStringLiteral("Site A/notes.txt")), "hello");
    writeRoots({"Site A", "Gone"});
    auto m = loaded();
    QCOMPARE(rootNames(*m), (QStringList{"Site A", "Gone"})); // 'Gone' has no folder, and waits for it
    QVERIFY(m->localNodes.at(1)->unavailable && m->localNodes.at(1)->children.empty());
    const auto root = m->localNodes.at(0);
    // The damaged record stays, without a record and with the reason; the
    // notes are no record at all.
    QCOMPARE(childNames(root), (QStringList{"x.y", "B", "a", "damaged", "z"}));
    QCOMPARE(root->children[3]->unreadable, QStringLiteral("文件加载失败"));
    QVERIFY(!root->children[3]->historyData());
    QVERIFY(root->children[2]->unreadable.isEmpty());
    QCOMPARE(childNames(root->children[0]), QStringList{"inner"});
    QVERIFY(root->children[1]->historyData());
    QCOMPARE(root->children[1]->parentNode(), root);
    // The group without a folder is visible too. The user can see that it is waiting and can
    // delete it.
    QCOMPARE(m->searchLocalNodes.size(), size_t(2));
    QVERIFY(!root->unavailable);
}

void TstLocalManage::loadKeepsBadFilesAndDropsUnsafeNames()
{
    record({"Site A", "a"});
    QDir().mkpath(QDir(store).filePath(QStringLiteral("Site A")));
    // Four entries of which only the last can be used: a name that would climb out of the holding
    // folder, a name that is a number and has no path, a null, and 'Site A'. A bad entry must cost
    // only itself, so the good one after the three still loads.
    const QByteArray list = QByteArray::fromStdString(ojson{
        {"list",
         {{{"name", ".."}, {"rootLocalPath", qlxjson::toStd(store)}},
          {{"name", 7}},
          nullptr,
          {{"name", "Site A"},
           {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump());
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    const QString cfgFile = env->dataFile(QStringLiteral("nodes.json"));
    writeTestFile(rootFile, list);
    writeTestFile(cfgFile, "{broken");
    auto m = loaded();
    QCOMPARE(m->localNodes.size(), 1);
    QCOMPARE(m->localNodes.at(0)->name, QStringLiteral("Site A"));
    QCOMPARE(readTestFile(rootFile), list); // the load writes nothing
    QCOMPARE(readTestFile(cfgFile), QByteArray("{broken"));

    // The first save keeps what it could not read beside the new files.
    m->syncToLocal();
    QCOMPARE(readTestFile(rootFile + QStringLiteral(".bad")), list);
    QCOMPARE(readTestFile(cfgFile + QStringLiteral(".bad")), QByteArray("{broken"));
    QVERIFY(readTestFile(rootFile).startsWith("{\"list\":[{\"name\":\"Site A\""));
}

void TstLocalManage::saveFormatsAndChartLists()
{
    {
        // An empty tree still writes both files, with the exact text compared here. It runs in its
        // own scope so that this manager is gone before the same two files are set up again below.
        auto empty = loaded();
        empty->syncToLocal();
        QCOMPARE(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))),
                 QByteArray("{\"list\":[]}"));
        QCOMPARE(readTestFile(env->dataFile(QStringLiteral("nodes.json"))), QByteArray("[]"));
    }
    record({"站点", "a"});
    writeRoots({"站点"});
    auto m = loaded();
    auto *rec = m->localNodes.at(0)->children.at(0)->historyData();
    QVERIFY(rec);
    static_cast<QLXSLMHistoryCfg *>(rec->historyCfg.get())->add();
    // One chart came with the record and one was added, so the list that is saved differs from the
    // default that a record without an entry would get.
    QCOMPARE(rec->historyCfg->list.size(), 2);
    m->syncToLocal();

    const QByteArray rootText = readTestFile(env->dataFile(QStringLiteral("local_manage.json")));
    QVERIFY(rootText.contains("\"name\":\"站点\"")); // not escaped
    const QByteArray nodesText = readTestFile(env->dataFile(QStringLiteral("nodes.json")));
    // The array is written with a comma and a space between its elements, unlike the compact text
    // inside them. The comparison is on the raw text because parsing would hide the difference.
    QVERIFY(nodesText.startsWith("[{") && nodesText.contains("}, {"));
    const ojson nodes = ojson::parse(nodesText.toStdString());
    // One object with a single key per node, the group before its file. The key is the local path
    // and the value is a string that holds JSON text, so it has to be parsed a second time, and
    // the "data" inside it a third time.
    QCOMPARE(nodes.size(), size_t(2));
    const std::string groupKey = qlxjson::toStd(join({store, "站点"}));
    const std::string fileKey = qlxjson::toStd(join({store, "站点", "a.tsv"}));
    const ojson groupCfg = ojson::parse(nodes[0][groupKey].get<std::string>());
    QCOMPARE(groupCfg.dump(), std::string(R"({"cfg":"cfg","data":"null"})"));
    const ojson fileCfg = ojson::parse(nodes[1][fileKey].get<std::string>());
    QCOMPARE(ojson::parse(fileCfg["data"].get<std::string>())["list"].size(), size_t(2));

    // The next start takes the chart list back; a key in other letter case is no match.
    auto again = loaded();
    QCOMPARE(again->localNodes.at(0)->children.at(0)->historyData()->historyCfg->list.size(), 2);
    // Only the key's letter case is changed and the list stays valid. The record then opens with
    // one chart, the default, which shows that the key was not matched.
    QString upper = QString::fromUtf8(nodesText);
    upper.replace(QStringLiteral("a.tsv"), QStringLiteral("A.tsv"));
    writeTestFile(env->dataFile(QStringLiteral("nodes.json")), upper.toUtf8());
    auto third = loaded();
    QCOMPARE(third->localNodes.at(0)->children.at(0)->historyData()->historyCfg->list.size(), 1);
}

void TstLocalManage::saveBeforeLoadWaitsForIt()
{
    record({"Site A", "a"});
    writeRoots({"Site A"});
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    const QByteArray stored = readTestFile(rootFile);
    QLXLocalManage m;
    m.syncToLocal(); // e.g. a chart change before the first frame
    QCOMPARE(readTestFile(rootFile), stored);
    QCOMPARE(m.writeCount(), 0);
    m.load();
    // The save asked for before the load is remembered and done once the tree is in. Writing
    // earlier would have stored an empty tree over the user's groups, which is why the file and
    // the write count are compared before load() is called.
    QTRY_COMPARE(m.writeCount(), 1);
    QVERIFY(readTestFile(rootFile).contains("Site A"));
}

void TstLocalManage::treeShowsBeforeRecordsInSameOrderAndFailures()
{
    // Written out of order on purpose: the order of the rows must come from their names and not
    // from the order in which the files were made or parsed.
    for (const char *name : {"f", "c", "a", "e"})
        record({"Site A", name});
    writeTestFile(QDir(store).filePath(QStringLiteral("Site A/d.tsv")), "AppName\tSLM\nnot a record\n");
    writeTestFile(QDir(store).filePath(QStringLiteral("Site A/notes.txt")), "hello");
    record({"Site A", "Day 1", "b"});
    writeRoots({"Site A"});
    // Kept from an earlier run in which "d" was a good record.
    const QString dKey = join({store, "Site A", "d.tsv"});
    writeTestFile(env->dataFile(QStringLiteral("nodes.json")),
                  QByteArray::fromStdString(
                      ojson::array({{{qlxjson::toStd(dKey), R"({"cfg":"cfg","data":"null"})"}}}).dump()));
    QStringList toasts;
    const auto toastWas = UiHooks::instance().toast;
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
    const bool wasOn = QLXLoggerManager::enabled();
    QLXLoggerManager::setEnabled(true);
    QStringList lines;
    // The sink notes whether a line ever arrives on another thread. The check itself waits until
    // the end, since it belongs to the test function and not to a callback.
    bool offThread = false;
    QLXLoggerManager::setSink([&](QLXLogLevel, const QString &line) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        lines << line;
    });
    // Also when a check fails half-way: the hooks hold this test's locals.
    const auto restore = qScopeGuard([&] {
        QLXLoggerManager::setSink(nullptr);
        QLXLoggerManager::setEnabled(wasOn);
        UiHooks::instance().toast = toastWas;
    });

    QLXLocalManage m;
    // load() returns with the rows in place but without a record in them. The records come through
    // the event loop, so nothing can change between here and the first wait below, and the checks
    // in between see a fixed state.
    m.load();
    // Before any record is in, the tree shows every record file; the notes
    // are none, so no row comes and goes for them.
    const QStringList candidates{"Day 1", "a", "c", "d", "e", "f"};
    QCOMPARE(childNames(m.localNodes.at(0)), candidates);
    QCOMPARE(childNames(m.searchLocalNodes.at(0)), candidates);
    QVERIFY(!m.isLoaded());
    const auto shownA = m.getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("a"));
    QVERIFY(shownA && !shownA->data && m.isParsing(shownA.get()));

    QTRY_VERIFY_WITH_TIMEOUT(m.isLoaded(), 20000);
    // The sink is taken out before `lines` is read, so nothing adds to it during the checks. The
    // guard does the same again at the end, which changes nothing then.
    QLXLoggerManager::setSink(nullptr);
    QLXLoggerManager::setEnabled(wasOn);
    // Every row keeps its place: the broken file's greyed with the reason,
    // told once, and with its stored entry as it was; the others with their
    // records.
    QCOMPARE(childNames(m.localNodes.at(0)), candidates);
    for (const auto &child : m.localNodes.at(0)->children) {
        // The group row 'Day 1' holds one file, and that file stands in for it here. So the record
        // inside the sub-group is checked in the same loop as the files beside it.
        const auto &n = child->isFile() ? child : child->children.at(0);
        const bool broken = n->name == QStringLiteral("d");
        QCOMPARE(n->unreadable, broken ? QStringLiteral("文件加载失败") : QString());
        QCOMPARE(n->historyData() == nullptr, broken);
    }
    QVERIFY(shownA->historyData()); // a copy shown before its record came has it too
    QVERIFY(!m.isParsing(shownA.get()));
    QCOMPARE(childNames(m.searchLocalNodes.at(0)), candidates);
    const auto shownD = m.getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("d"));
    QVERIFY(shownD);
    QCOMPARE(shownD->unreadable, QStringLiteral("文件加载失败"));
    QCOMPARE(toasts, QStringList{QStringLiteral("文件加载失败: ") + join({"Site A", "d"})});
    // getConfig gives the text that a save would write. The entry of "d" must come out character
    // for character, since without a record there is no chart list to build a new one from.
    QCOMPARE(storedEntries(m.getConfig().toUtf8(), dKey), QStringList{R"({"cfg":"cfg","data":"null"})"});
    QVERIFY(m.getConfig().contains(QStringLiteral("a.tsv")));
    // The parser's word on the broken file reached the log, on the UI thread.
    QVERIFY(!offThread);
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [](const QString &l) { return l.startsWith(QStringLiteral("load ")); }),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// What a kill -9 leaves while records still parse: every change made so far,
// and the chart lists of the records not read yet.
void TstLocalManage::changesWhileParsingAreOnDiskAtOnceWithEveryChartList()
{
    {
        // The first run gives 'a' and 'c' two charts each and saves them; 'b' keeps its default. A
        // count of two further down can therefore only come from the stored lists.
        auto first = sampleTree();
        addChart(first->getNode(join({"Site A", "Day 1"}))->children.at(0).get());
        addChart(first->getNode(QStringLiteral("Site B"))->children.at(0).get());
        first->syncToLocal();
    }
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    const QString cfgFile = env->dataFile(QStringLiteral("nodes.json"));
    const QString other = QDir(env->docsDir()).filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    QByteArray roots, nodes;
    {
        QLXLocalManage m;
        m.load();
        // No record has come back yet: they come on the event loop.
        auto a = m.getVisibleFileNode(join({"Site A", "Day 1"}), QStringLiteral("a"));
        auto b = m.getVisibleFileNode(join({"Site A", "Day 1"}), QStringLiteral("b"));
        QVERIFY(a && b && !a->data && m.isParsing(a.get()));
        // An empty parent path in the call below asks for a root group. The three changes are a
        // new root, a move and a delete, each followed by its own save, so that each of those
        // saves happens while records are still missing.
        Observable<QString> error;
        auto fresh = std::make_shared<LocalNode>(QStringLiteral("Site N"), QLXLocalNodeType::folder);
        fresh->rootLocalPath = other;
        QVERIFY(m.addFolderNode(QString(), fresh, error));
        m.syncToLocal(); // as the dialogs and the panel save after each change
        QVERIFY(m.moveFileNode(a.get(), shown(m, QStringLiteral("Site B")).get(), error));
        m.syncToLocal();
        QVERIFY(m.deleteNode(b.get(), error));
        m.syncToLocal();
        QVERIFY(!m.isLoaded());
        // Both files are read before the event loop runs again, so this is what a kill at this
        // moment would leave. They are put back once `m` is gone, so whatever it writes after
        // loading, or at its end, has no part in the restart.
        roots = readTestFile(rootFile);
        nodes = readTestFile(cfgFile);

        // The records still come, with their chart lists, also the moved one.
        QTRY_VERIFY_WITH_TIMEOUT(m.isLoaded(), 20000);
        // In memory the moved 'a' was appended after 'c', hence index 1. After the restart the
        // scan sorts the names and 'a' comes first, which is why the same record is looked for at
        // index 0 there.
        QCOMPARE(chartCount(m.localNodes.at(1)->children.at(1)), 2);
        QVERIFY(m.getNode(join({"Site A", "Day 1"}))->children.empty());
    }
    // The next start from those files.
    writeTestFile(rootFile, roots);
    writeTestFile(cfgFile, nodes);
    auto next = loaded();
    QCOMPARE(rootNames(*next), (QStringList{"Site A", "Site B", "Site N"}));
    QCOMPARE(QLXLocalManage::getLocalPath(next->localNodes.at(2).get()), join({other, "Site N"}));
    QVERIFY(next->getNode(join({"Site A", "Day 1"}))->children.empty());
    QCOMPARE(childNames(next->localNodes.at(1)), (QStringList{"a", "c"}));
    QCOMPARE(chartCount(next->localNodes.at(1)->children.at(0)), 2); // 'a', moved before it was read
    QCOMPARE(chartCount(next->localNodes.at(1)->children.at(1)), 2); // 'c', untouched
}

void TstLocalManage::groupOnAMissingFolderWaitsForIt()
{
    // A folder that is renamed away and back plays the removable drive. The group 'USB' is stored
    // with this folder as its holder, so its own folder is "drive/USB".
    const QString drive = QDir(env->docsDir()).filePath(QStringLiteral("drive"));
    const QString away = drive + QStringLiteral("-away");
    record({"Site A", "a"});
    RecordSpec spec;
    spec.rows = 3;
    const QString u = drive + QStringLiteral("/USB/Day/u.tsv");
    RecordGenerator::write(u, spec);
    const QByteArray list = writeRoots({"Site A", "USB"}, {store, drive});
    {
        auto first = loaded();
        addChart(first->getNode(join({"USB", "Day"}))->children.at(0).get());
        first->syncToLocal();
    }
    const QString cfgFile = env->dataFile(QStringLiteral("nodes.json"));
    const std::string uKey = qlxjson::toStd(join({drive, "USB", "Day", "u.tsv"}));
    // From here on the stored path leads nowhere. The loads and saves that follow must treat the
    // group as absent for now and not as deleted.
    QVERIFY(QDir().rename(drive, away)); // unplugged

    {
        auto m = loaded();
        QCOMPARE(rootNames(*m), (QStringList{"Site A", "USB"}));
        const auto usb = shown(*m, QStringLiteral("USB"));
        QVERIFY(usb && usb->unavailable && usb->children.empty());
        QVERIFY(!m->localNodes.at(0)->unavailable);
        // Nothing can go into it meanwhile.
        QCOMPARE(m->getAllGroup(), QStringList{"Site A"});
        // A group that waits for its folder is not offered as a target, and an import into it
        // reports that no group was found. Going on would create the folder anew where the drive
        // is expected.
        QVERIFY(
            !QCoro::waitFor(m->addFileNodes(QStringLiteral("USB"), {QDir(store).filePath("Site A/a.tsv")}))
                 .groupFound);
        Observable<QString> error;
        QVERIFY(!m->changeNode(usb.get(), QStringLiteral("Stick"), error));
        m->syncToLocal();
        // Saving while the drive is away must lose nothing: the root list is the same byte for
        // byte, and the chart list of 'u', a file this run never saw, is still under its key.
        QCOMPARE(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))), list);
        QVERIFY(readTestFile(cfgFile).contains(QByteArray::fromStdString(uKey)));
    }

    QVERIFY(QDir().rename(away, drive)); // back
    {
        auto m = loaded();
        QVERIFY(!m->localNodes.at(1)->unavailable);
        const auto day = m->getNode(join({"USB", "Day"}));
        QVERIFY(day);
        QCOMPARE(childNames(day), QStringList{"u"});
        QCOMPARE(chartCount(day->children.at(0)), 2);
    }

    // Deleting it while it is unavailable takes its entry only, also when
    // the folder is back by then.
    QVERIFY(QDir().rename(drive, away));
    // Loaded while the folder is away, so the group is marked unavailable, and only then does the
    // folder return. The mark decides: the tree never listed what is in that folder, so the delete
    // may not touch it.
    auto m = loaded();
    QVERIFY(QDir().rename(away, drive));
    Observable<QString> error;
    QVERIFY(m->deleteNode(shown(*m, QStringLiteral("USB")).get(), error));
    QCOMPARE(rootNames(*m), QStringList{"Site A"});
    QVERIFY(QFileInfo::exists(u));
    m->syncToLocal();
    QCOMPARE(storedRootNames(), QStringList{"Site A"});
}

void TstLocalManage::storedGroupsThatOverlapLeaveTheSecondOut_data()
{
    // A group stored between 'Site A' and 'Site B', both in the store; its
    // holding folder below the documents folder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("holding");
    QTest::newRow("the same folder twice") << "Site A"
                                           << "store";
    // Groups are found by name, so a second root of the same name could not be told from the
    // first, even though the two folders have nothing to do with each other.
    QTest::newRow("the same name in another folder") << "Site A"
                                                     << "other";
    QTest::newRow("a name that differs only in case") << "site a"
                                                      << "store";
    QTest::newRow("inside another group's folder") << "Day 1"
                                                   << "store/Site A";
    // The holding folder is the documents folder itself. With the name "store" the group's folder
    // becomes the store, which holds both 'Site A' and 'Site B'.
    QTest::newRow("holding other groups' folders") << "store"
                                                   << "";
}

void TstLocalManage::storedGroupsThatOverlapLeaveTheSecondOut()
{
    QFETCH(QString, name);
    QFETCH(QString, holding);
    record({"Site A", "Day 1", "a"});
    record({"Site B", "c"});
    const QString holdingFolder = QDir(env->docsDir()).filePath(holding);
    // The second group's folder is made as well. A group without a folder would be kept as
    // unavailable, and the test would then not be about overlapping at all.
    QDir().mkpath(QDir(holdingFolder).filePath(name));
    const QByteArray list = writeRoots({"Site A", name, "Site B"}, {store, holdingFolder, store});
    QStringList toasts;
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
    const bool wasOn = QLXLoggerManager::enabled();
    QLXLoggerManager::setEnabled(true);
    QStringList warnings;
    QLXLoggerManager::setSink([&](QLXLogLevel level, const QString &line) {
        if (level == QLXLogLevel::warning)
            warnings << line;
    });
    auto m = loaded();
    QLXLoggerManager::setSink(nullptr);
    QLXLoggerManager::setEnabled(wasOn);

    QCOMPARE(rootNames(*m), (QStringList{"Site A", "Site B"}));
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    QCOMPARE(readTestFile(rootFile + QStringLiteral(".bad")), list);
    // What was left out, and where the file as it was is kept.
    QCOMPARE(toasts.size(), 2);
    QVERIFY2(toasts[1].contains(name), qPrintable(toasts[1]));
    QVERIFY2(toasts[0].endsWith(QStringLiteral("本地文件分组: ") + QDir::toNativeSeparators(rootFile) +
                                QStringLiteral(".bad")),
             qPrintable(toasts[0]));
    QVERIFY2(
        std::any_of(warnings.begin(), warnings.end(), [&](const QString &l) { return l.contains(name); }),
        qPrintable(warnings.join(QLatin1Char('\n'))));
    m->syncToLocal();
    // The save writes the two groups that are in the tree, and the third is now only in the ".bad"
    // copy. That copy is compared again because a second backup at the save would replace it with
    // the shortened list.
    QCOMPARE(storedRootNames(), (QStringList{"Site A", "Site B"}));
    QCOMPARE(readTestFile(rootFile + QStringLiteral(".bad")), list);
}

// Among many groups, each found against all before it, also those that come
// earlier or later in the order of their folders' names.
void TstLocalManage::manyStoredGroupsLeaveOutOnlyTheOverlapping()
{
    QStringList names, holdings, expected;
    // The names give many near matches: 'G1' is the beginning of 'G10' to 'G19' and of 'G100' to
    // 'G199'. A comparison that did not stop at the end of a folder's name would throw most of
    // those out.
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("G%1").arg(i);
        QDir().mkpath(QDir(store).filePath(name));
        names << name;
        holdings << store;
        expected << name;
    }
    const QString docs = env->docsDir();
    const QString links = QDir(docs).filePath(QStringLiteral("links"));
    QVERIFY(QDir().mkpath(links));
    // The link has another name and lies in another folder, so comparing the path's text finds
    // nothing. Only following it shows that it is the folder of 'G7'.
    QVERIFY(QFile::link(QDir(store).filePath(QStringLiteral("G7")), QDir(links).filePath(QStringLiteral("L"))));
    QVERIFY(QDir().mkpath(QDir(store).filePath(QStringLiteral("G150/inner"))));
    QVERIFY(QDir().mkpath(QDir(store).filePath(QStringLiteral("G1x"))));
    const struct
    {
        const char *name;
        QString holding;
        bool kept;
    } extra[] = {
        {"inner", QDir(store).filePath(QStringLiteral("G150")), false}, // inside a group
        {"G1x", store, true},                                            // beside 'G1', 'G10', 'G100'
        {"L", links, false},                                             // a link to a group's folder
        {"g42", store, false},                                           // a name in other letter case
        {"store", docs, false},                                          // holding every group
    };
    // These come after the 200, so each is compared with all of them. No folder is made for 'g42':
    // where letter case counts its path is free, and it is its name alone that leaves it out.
    for (const auto &e : extra) {
        names << QString::fromLatin1(e.name);
        holdings << e.holding;
        if (e.kept)
            expected << QString::fromLatin1(e.name);
    }
    writeRoots(names, holdings);
    auto m = loaded();
    // The kept groups stay in the order in which they were stored, with 'G1x' last, even though
    // the overlap check concerns folders from anywhere in the list.
    QCOMPARE(rootNames(*m), expected);
}

void TstLocalManage::loadOfManyGroupsLetsTheWindowAnswerAndEndsAtTheQuit()
{
    // A slice at a time of as few groups as there may be.
    const qint64 sliceMs = QLXLocalManage::loadSliceMs();
    QLXLocalManage::loadSliceMs() = 0;
    const auto restore = qScopeGuard([sliceMs] { QLXLocalManage::loadSliceMs() = sliceMs; });
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        names << QStringLiteral("G%1").arg(i);
        QVERIFY(QDir().mkpath(QDir(store).filePath(names.last())));
    }
    const QByteArray stored = writeRoots(names);
    auto m = std::make_unique<QLXLocalManage>();
    bool answered = false;
    // Queued before the load starts, so it fires as soon as the event loop gets a turn. It reports
    // true only if the load was still going on then, which is the proof that the window can answer
    // in between. The null check covers a firing after the manager is gone.
    QTimer::singleShot(0, [&] { answered = m && !m->isLoaded(); });
    m->load();
    QTRY_VERIFY(answered);
    // Closed during the load: it ends there, and what was not read is never written.
    m->syncToLocal();
    // Destroyed half-way through the load with a save still asked for. If that save were carried
    // out here, the file would keep only the groups read so far instead of all 300.
    m.reset();
    QCOMPARE(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))), stored);
    // A fresh start with the same small slices reads the whole list, so the interrupted load left
    // nothing behind that cuts the next one short.
    QCOMPARE(loaded()->localNodes.size(), 300);
}

void TstLocalManage::pathCheckFollowsTheFileSystemsLetterCase_data()
{
    // The new-group dialog's check of a storage path, with a group on "b/Data".
    QTest::addColumn<QString>("path"); // below the documents folder
    QTest::addColumn<bool>("refused");
    const bool folded = QLXLocalManage::fileNamesIgnoreCase();
    QTest::newRow("the group's folder") << "b/Data" << true;
    QTest::newRow("inside it") << "b/Data/site" << true;
    QTest::newRow("its folder in other case") << "b/data" << folded;
    QTest::newRow("another folder that differs in case") << "b/data/site" << folded;
    // "Data" is the beginning of "Database", but the folder is a neighbour and not inside the
    // group. The comparison has to end at a separator, or this path would be refused.
    QTest::newRow("beside it") << "b/Database" << false;
}

void TstLocalManage::pathCheckFollowsTheFileSystemsLetterCase()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    const QString b = QDir(env->docsDir()).filePath(QStringLiteral("b"));
    QDir().mkpath(QDir(b).filePath(QStringLiteral("Data")));
    writeRoots({"Data"}, {b});
    auto m = loaded();
    QCOMPARE(m->checkDirectoryNesting(QDir(env->docsDir()).filePath(path)), refused);
}

void TstLocalManage::fileNameThatIsNotUtf8IsToldOnce()
{
#ifndef Q_OS_UNIX
    QSKIP("file names are UTF-16 here");
#else
    record({"Site A", "a"});
    writeRoots({"Site A"});
    // From here on the test works with raw bytes and system calls. The two names are not valid
    // UTF-8, so a QString could not carry them back to the file system unchanged.
    const QByteArray folder = QFile::encodeName(QDir(store).filePath(QStringLiteral("Site A")));
    const QByteArray content = readTestFile(QDir(store).filePath(QStringLiteral("Site A/a.tsv")));
    // Latin-1 names, as an older file system kept them; Qt cannot remove them either.
    const QByteArrayList names{folder + "/caf\xE9.tsv", folder + "/\xFC\xBE.tsv"};
    // Runs on each way out, also when the test is skipped because the second name was refused
    // after the first had been created. Unlinking a name that does not exist merely fails.
    const auto removeThem = qScopeGuard([&] {
        for (const QByteArray &path : names)
            ::unlink(path.constData());
    });
    for (const QByteArray &path : names) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        // Some file systems accept only valid Unicode names. There the case cannot come up, so the
        // test is skipped and does not fail.
        if (fd < 0)
            QSKIP("this file system takes no such names");
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    }
    QStringList toasts;
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
    auto m = loaded();
    QCOMPARE(childNames(m->localNodes.at(0)), QStringList{"a"});
    // One message covers both files, and the bytes that cannot be shown are spelled out, so 0xE9
    // becomes the four characters \xE9. Each file is a complete copy of a good record, so it is
    // its name and not its content that keeps it out of the tree.
    QCOMPARE(toasts.size(), 1);
    const QString told = toasts[0];
    QVERIFY2(told.contains(join({"Site A", "caf\\xE9.tsv"})) &&
                 told.contains(QStringLiteral("\\xFC\\xBE.tsv")),
             qPrintable(told));
    QVERIFY(::access(names[0].constData(), F_OK) == 0); // left as it was
#endif
}

void TstLocalManage::addFolder()
{
    auto m = sampleTree();
    Observable<QString> error;
    const QString other = QDir(env->docsDir()).filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    // Root names must differ in more than letter case, whatever the file system does, since groups
    // are found by name. The other holding folder makes no difference, and the refusal comes
    // before a folder is created.
    auto dup = std::make_shared<LocalNode>(QStringLiteral("site a"), QLXLocalNodeType::folder);
    dup->rootLocalPath = other;
    QVERIFY(!m->addFolderNode(QString(), dup, error));
    QCOMPARE(error.value(), QStringLiteral("分组已存在 : site a"));
    QVERIFY(!QFileInfo::exists(QDir(other).filePath(QStringLiteral("site a"))));

    // A sub-group whose folder exists outside the tree is refused.
    QDir().mkpath(QDir(store).filePath(QStringLiteral("Site B/old")));
    // The text is cleared before each attempt, here and below. Otherwise a message left by the
    // previous refusal could satisfy the next comparison.
    error.set(QString());
    QVERIFY(!m->addFolderNode(QStringLiteral("Site B"),
                              std::make_shared<LocalNode>(QStringLiteral("old"), QLXLocalNodeType::folder),
                              error));
    QCOMPARE(error.value(), QStringLiteral("已存在相同分组名称"));

    error.set(QString());
    QVERIFY(!m->addFolderNode(QStringLiteral("Nowhere"),
                              std::make_shared<LocalNode>(QStringLiteral("x"), QLXLocalNodeType::folder),
                              error));
    QCOMPARE(error.value(), QStringLiteral("没有找到上一层分组"));

    // A name that would leave the parent's folder never reaches the disk.
    error.set(QString());
    QVERIFY(!m->addFolderNode(QStringLiteral("Site B"),
                              std::make_shared<LocalNode>(QStringLiteral(".."), QLXLocalNodeType::folder),
                              error));
    QCOMPARE(error.value(), QStringLiteral("创建分组路径失败, 请检查名称是否有效"));
    // Refused on each platform, so that a tree can be moved between them: a path separator of
    // either kind, a device name reserved by Windows, and a trailing dot, which Windows drops from
    // names.
    for (const char *bad : {"a/b", "CON", "x.", "a\\b"}) {
        error.set(QString());
        QVERIFY2(!m->addFolderNode(
                     QStringLiteral("Site B"),
                     std::make_shared<LocalNode>(QString::fromUtf8(bad), QLXLocalNodeType::folder), error),
                 bad);
    }
    QCOMPARE(childNames(m->localNodes.at(1)), QStringList{"c"});

    auto sub = std::make_shared<LocalNode>(QStringLiteral("Day 2"), QLXLocalNodeType::folder);
    sub->rootLocalPath = other; // not used for a sub-group
    QVERIFY(m->addFolderNode(QStringLiteral("Site B"), sub, error));
    QVERIFY(QFileInfo(QDir(store).filePath(QStringLiteral("Site B/Day 2"))).isDir());
    // A group added at run time goes to the end of the list, after the file 'c'. A later load
    // would place it first, as the scan puts folders before files.
    QCOMPARE(childNames(m->localNodes.at(1)), (QStringList{"c", "Day 2"}));
    // Only a root carries the path of its holding folder. It is cleared for a sub-group, whose
    // folder follows from its parent, so that a later save or lookup cannot take it for a root's
    // path.
    QVERIFY(sub->rootLocalPath.isEmpty());

    auto root = std::make_shared<LocalNode>(QStringLiteral("Site C"), QLXLocalNodeType::folder);
    root->rootLocalPath = other;
    QVERIFY(m->addFolderNode(QString(), root, error));
    QCOMPARE(m->localNodes.size(), 3);
    QVERIFY(QFileInfo(QDir(other).filePath(QStringLiteral("Site C"))).isDir());
    QCOMPARE(m->searchLocalNodes.size(), size_t(3));
}

void TstLocalManage::renameGroup()
{
    auto m = sampleTree();
    Observable<QString> error;
    auto siteA = shown(*m, QStringLiteral("Site A"));
    // Letter case alone is a new name too, on disk and in the tree.
    QVERIFY(m->changeNode(siteA.get(), QStringLiteral("SITE A"), error));
    QCOMPARE(m->localNodes.at(0)->name, QStringLiteral("SITE A"));
    // The folder is listed rather than asked for by name: where letter case is ignored, a question
    // for "SITE A" would be answered with yes even if the rename had not reached the disk.
    QCOMPARE(QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"SITE A", "Site B"}));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("SITE A/Day 1/a.tsv"))));
    // Where letter case is ignored the two spellings are one folder, and this situation cannot be
    // set up. The folder made here is removed again at the end so that the checks after it start
    // from the same disk.
    if (!QLXLocalManage::fileNamesIgnoreCase()) {
        // Here "Site A" is another folder, outside the tree: never taken over.
        QVERIFY(QDir(store).mkdir(QStringLiteral("Site A")));
        QVERIFY(!m->changeNode(siteA.get(), QStringLiteral("Site A"), error));
        QCOMPARE(error.value(), QStringLiteral("分组名称已经存在"));
        QVERIFY(QDir(store).rmdir(QStringLiteral("Site A")));
    }

    QVERIFY(!m->changeNode(siteA.get(), QStringLiteral("Site B"), error));
    QCOMPARE(error.value(), QStringLiteral("分组名称已经存在"));
    QVERIFY(!m->changeNode(siteA.get(), QStringLiteral("x/y"), error));
    QVERIFY(!m->changeNode(siteA.get(), QString(), error));
    QCOMPARE(error.value(), QStringLiteral("分组名称不能为空"));

    // The root is now called 'SITE A' and is still found here under its earlier spelling, also by
    // the getNode call further down.
    auto day = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("Day 1"));
    QVERIFY(m->changeNode(day.get(), QStringLiteral("Day 9"), error));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("SITE A/Day 9/a.tsv"))));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("SITE A/Day 1"))));
    const auto a = m->getNode(join({"Site A", "Day 9"}))->children.at(0);
    // The path shows both renames, the root's and the sub-group's, although the file node itself
    // was not touched: it follows the names of the groups above it.
    QCOMPARE(QLXLocalManage::getLocalPath(a.get()), join({store, "SITE A", "Day 9", "a.tsv"}));
}

void TstLocalManage::deleteNodes()
{
    auto m = sampleTree();
    Observable<QString> error;
    // A file missing on disk stops the group's delete, with no reason.
    QFile::remove(QDir(store).filePath(QStringLiteral("Site A/Day 1/a.tsv")));
    auto day = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("Day 1"));
    QVERIFY(!m->deleteNode(day.get(), error));
    QVERIFY(error.value().isEmpty());
    // The delete is all or nothing. It notices the missing 'a.tsv' before it removes anything, so
    // 'b.tsv' is still on disk and both rows stay in the tree.
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/Day 1/b.tsv"))));
    QCOMPARE(childNames(m->getNode(join({"Site A", "Day 1"}))), (QStringList{"a", "b"}));

    auto c = m->getVisibleFileNode(QStringLiteral("Site B"), QStringLiteral("c"));
    QVERIFY(m->deleteNode(c.get(), error));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/c.tsv"))));
    QVERIFY(m->localNodes.at(1)->children.empty());

    // A group goes with everything in its folder, also what the search hid.
    writeTestFile(QDir(store).filePath(QStringLiteral("Site B/extra.txt")), "x");
    auto siteB = shown(*m, QStringLiteral("Site B"));
    QVERIFY(m->deleteNode(siteB.get(), error));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B"))));
    QCOMPARE(m->localNodes.size(), 1);
    // Deleting the last group in a holding folder leaves that folder alone. It was chosen by the
    // user and may contain things that are not the tree's.
    QVERIFY(QFileInfo::exists(store));
}

void TstLocalManage::moveFile()
{
    auto m = sampleTree();
    Observable<QString> error;
    auto a = m->getVisibleFileNode(join({"Site A", "Day 1"}), QStringLiteral("a"));
    auto day = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("Day 1"));
    // Moving a file into the group it is already in succeeds and changes nothing. It must not be
    // refused because of a file of the same name, which is the file itself.
    QVERIFY(m->moveFileNode(a.get(), day.get(), error));
    QCOMPARE(childNames(m->getNode(join({"Site A", "Day 1"}))), (QStringList{"a", "b"}));

    auto siteB = shown(*m, QStringLiteral("Site B"));
    // The address is kept so that the check after the move can tell that the record object went
    // along with its node and was not parsed again from the new place.
    auto *recordObj = a->source->data.get();
    QVERIFY(m->moveFileNode(a.get(), siteB.get(), error));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/a.tsv"))));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/Day 1/a.tsv"))));
    QCOMPARE(childNames(m->localNodes.at(1)), (QStringList{"c", "a"}));
    QCOMPARE(m->localNodes.at(1)->children.at(1)->data.get(), recordObj);

    // Onto a group that has a file of that name: refused, both files kept.
    record({"Site A", "Day 1", "c"}, 7);
    // The file 'c' in 'Day 1' was written after the load, so the tree does not know it. The
    // refusal must therefore come from a look at the disk; going by the rows alone, the move would
    // replace that file.
    Observable<QString> error2;
    auto c = m->getVisibleFileNode(QStringLiteral("Site B"), QStringLiteral("c"));
    day = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("Day 1"));
    QVERIFY(!m->moveFileNode(c.get(), day.get(), error2));
    QCOMPARE(error2.value(), QStringLiteral("目标组别下已经存在同名文件"));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/c.tsv"))));
    // Onto a file: refused without a reason.
    auto b = m->getVisibleFileNode(join({"Site A", "Day 1"}), QStringLiteral("b"));
    Observable<QString> error3;
    QVERIFY(!m->moveFileNode(c.get(), b.get(), error3));
    QVERIFY(error3.value().isEmpty());
    // Its file gone from the disk: the move says so, and the row stays.
    QVERIFY(QFile::remove(QDir(store).filePath(QStringLiteral("Site B/c.tsv"))));
    Observable<QString> error4;
    QVERIFY(!m->moveFileNode(c.get(), shown(*m, QStringLiteral("Site A")).get(), error4));
    QCOMPARE(error4.value(), QStringLiteral("系统找不到指定的文件"));
    QCOMPARE(childNames(m->localNodes.at(1)), (QStringList{"c", "a"}));
}

void TstLocalManage::importFiles()
{
    auto m = sampleTree();
    const QString outside = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    RecordSpec spec;
    spec.rows = 3;
    // Collides with the sub-group 'Day 1' and not with a file. On disk the folder and "Day 1.tsv"
    // could exist side by side, but in the tree two rows under one parent would then have the same
    // name.
    RecordGenerator::write(outside + QStringLiteral("/Day 1.tsv"), spec);
    RecordGenerator::write(outside + QStringLiteral("/fresh.tsv"), spec);
    RecordGenerator::write(outside + QStringLiteral("/stray.tsv"), spec);
    writeTestFile(outside + QStringLiteral("/junk.tsv"), "nothing");
    // A file in the folder that is not in the tree is never replaced.
    writeTestFile(QDir(store).filePath(QStringLiteral("Site A/stray.tsv")), "kept");

    const QStringList files{outside + "/Day 1.tsv", outside + "/fresh.tsv", outside + "/junk.tsv",
                            outside + "/stray.tsv"};
    // Each file is judged by itself. Of the four, one name is taken in the tree, one file does not
    // parse and one name is taken on disk, so 'fresh' goes in and three errors come back in the
    // order in which the files were given.
    auto import = QCoro::waitFor(m->addFileNodes(QStringLiteral("Site A"), files));
    QVERIFY(import.groupFound);
    const auto &errors = import.errors;
    QCOMPARE(int(errors.size()), 3);
    QCOMPARE(errors[0].name, QStringLiteral("Day 1"));
    QCOMPARE(errors[0].message, QStringLiteral("文件已存在"));
    QCOMPARE(errors[1].message, QStringLiteral("文件加载失败"));
    QCOMPARE(errors[2].message, QStringLiteral("文件已存在"));
    QCOMPARE(readTestFile(QDir(store).filePath(QStringLiteral("Site A/stray.tsv"))), QByteArray("kept"));
    QCOMPARE(childNames(m->localNodes.at(0)), (QStringList{"Day 1", "fresh"}));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/fresh.tsv"))));
    // An import copies: the file the user picked stays where it was.
    QVERIFY(QFileInfo::exists(outside + "/fresh.tsv"));
    // What the import read is what the group's copy holds: an open reads nothing again.
    QVERIFY(!m->rereadIfChanged(m->localNodes.at(0)->children.at(1).get()));

    import = QCoro::waitFor(m->addFileNodes(QStringLiteral("Site B"), {outside + "/junk.tsv"}));
    QVERIFY(import.groupFound);
    QCOMPARE(int(import.errors.size()), 1);
    import = QCoro::waitFor(m->addFileNodes(QStringLiteral("Site Z"), {outside + "/fresh.tsv"}));
    // An unknown group is reported by groupFound alone, with an empty error list. A caller that
    // only looks for errors would take this for a success.
    QVERIFY(!import.groupFound);
    QVERIFY(import.errors.empty());
}

void TstLocalManage::unreadableRecordGoesWithItsDelete_data()
{
    QTest::addColumn<bool>("gone"); // the file left the disk after the load
    QTest::newRow("a file that does not parse") << false;
    QTest::newRow("a file gone from the disk") << true;
}

void TstLocalManage::unreadableRecordGoesWithItsDelete()
{
    QFETCH(bool, gone);
    record({"Site A", "a"});
    const QString bad = QDir(store).filePath(QStringLiteral("Site A/bad.tsv"));
    writeTestFile(bad, "AppName\tSLM\nnot a record\n");
    writeRoots({"Site A"});
    auto m = loaded();
    auto row = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("bad"));
    QVERIFY(row);
    if (gone)
        QVERIFY(QFile::remove(bad));
    Observable<QString> error;
    // With the file gone from the disk, the row of an unreadable record can still be deleted,
    // unlike a readable file in a group's delete, whose absence stops it. Refusing here would
    // leave the user with a dead row that cannot be removed.
    QVERIFY(m->deleteNode(row.get(), error));
    QVERIFY(error.value().isEmpty());
    QCOMPARE(childNames(m->localNodes.at(0)), QStringList{"a"});
    QVERIFY(!QFileInfo::exists(bad));
}

// A good file imported under the name of a record that cannot be read is
// held back until the user says it may take that record's place.
void TstLocalManage::unreadableRecordIsReplacedOnlyWhenAsked()
{
    record({"Site A", "a"});
    const QByteArray broken("AppName\tSLM\nnot a record\n");
    const QString bad = QDir(store).filePath(QStringLiteral("Site A/bad.tsv"));
    writeTestFile(bad, broken);
    writeRoots({"Site A"});
    // The charts it had before it broke.
    const std::string charts = R"({"list":[{"list":["LAS","LCF"]},{"list":["LAeq"]}]})";
    writeTestFile(
        env->dataFile(QStringLiteral("nodes.json")),
        QByteArray::fromStdString(ojson::array({{{qlxjson::toStd(join({store, "Site A", "bad.tsv"})),
                                                  ojson({{"cfg", "cfg"}, {"data", charts}}).dump()}}})
                                      .dump()));
    auto m = loaded();
    const QString outside = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    const QString good = outside + QStringLiteral("/bad.tsv");
    RecordSpec spec;
    spec.rows = 3;
    RecordGenerator::write(good, spec);
    RecordGenerator::write(outside + QStringLiteral("/a.tsv"), spec);
    // Has the same name as the unreadable record but does not parse either. It must come back as a
    // plain error and not as an offer, or one broken file would take the place of another.
    writeTestFile(outside + QStringLiteral("/broken/bad.tsv"), "nothing");

    auto import = QCoro::waitFor(
        m->addFileNodes(QStringLiteral("Site A"), {outside + "/broken/bad.tsv", good, outside + "/a.tsv"}));
    QCOMPARE(int(import.errors.size()), 2);
    QCOMPARE(import.errors[0].message, QStringLiteral("文件加载失败"));
    QCOMPARE(import.errors[1].message, QStringLiteral("文件已存在")); // "a" reads: never replaced
    // Only the good file that meets an unreadable record is held back as an offer. Until it is
    // confirmed the broken file keeps its bytes, so a user who says no has lost nothing.
    QCOMPARE(int(import.replaceable.size()), 1);
    QCOMPARE(import.replaceable[0].path, good);
    QCOMPARE(readTestFile(bad), broken);

    // The held-back entries are handed over by move and the import result is spent afterwards.
    // They go back in as they came out of addFileNodes, which is why its error list is checked
    // before this call.
    const auto replaced = m->replaceFileNodes(QStringLiteral("Site A"), std::move(import.replaceable));
    QVERIFY(replaced.errors.empty());
    QCOMPARE(readTestFile(bad), readTestFile(good));
    QCOMPARE(QDir(QDir(store).filePath(QStringLiteral("Site A")))
                 .entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"a.tsv", "bad.tsv"})); // nothing left beside them
    QCOMPARE(childNames(m->localNodes.at(0)), (QStringList{"a", "bad"}));
    const auto row = m->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("bad"));
    // The same row is now readable: the reason is gone and the record is there. Its chart list
    // comes from the entry that was stored for the broken file, as both have the same path and
    // therefore the same key.
    QVERIFY(row->unreadable.isEmpty() && row->historyData());
    QCOMPARE(chartCount(row), 2); // the good file opens with those charts
    QVERIFY(m->getConfig().contains(QStringLiteral("bad.tsv")));
}

// A record that does not parse keeps its "nodes.json" entry as it was
// through every save of other changes and a restart, also when moved; once
// its file is mended, a click opens it with the charts the user had.
void TstLocalManage::unreadableRecordKeepsItsChartListUntilItReads()
{
    record({"Site A", "a"});
    QVERIFY(QDir(store).mkpath(QStringLiteral("Site A/Day")));
    const QString bad = QDir(store).filePath(QStringLiteral("Site A/bad.tsv"));
    writeTestFile(bad, "AppName\tSLM\nnot a record\n");
    writeRoots({"Site A"});
    const std::string charts = R"({"list":[{"list":["LAS","LCF"]},{"list":["LAeq"]}]})";
    const QString entry = qlxjson::toQString(ojson({{"cfg", "cfg"}, {"data", charts}}).dump());
    const QString key = join({store, "Site A", "bad.tsv"});
    const QString cfgFile = env->dataFile(QStringLiteral("nodes.json"));
    writeTestFile(cfgFile, QByteArray::fromStdString(
                               ojson::array({{{qlxjson::toStd(key), qlxjson::toStd(entry)}}}).dump()));
    // The tree is put into the global configuration, unlike in the other tests, because the click
    // further down goes through the hub, which is handed no tree by the test.
    auto &tree = QLXConfig::to()->qlxLocalManage;
    // Plays one start of the program: a new tree replaces the old one and the files are read
    // again. It returns whether 'bad' is there, greyed with its reason and without a record, so
    // each call is also a check.
    const auto start = [&] {
        tree = loaded();
        const auto row = tree->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("bad"));
        return row && row->unreadable == QStringLiteral("文件加载失败") && !row->historyData();
    };
    QVERIFY(start());
    // The rows are 'Day', 'a' and 'bad', so index 1 is the good record. Changing its charts gives
    // the save something new to write, while the entry of 'bad' has to pass through untouched.
    addChart(tree->getNode(QStringLiteral("Site A"))->children.at(1).get()); // "a"
    tree->syncToLocal();
    QCOMPARE(storedEntries(readTestFile(cfgFile), key), QStringList{entry});
    Observable<QString> error;
    auto fresh = std::make_shared<LocalNode>(QStringLiteral("Site N"), QLXLocalNodeType::folder);
    fresh->rootLocalPath = store;
    QVERIFY(tree->addFolderNode(QString(), fresh, error));
    tree->syncToLocal();
    QCOMPARE(storedEntries(readTestFile(cfgFile), key), QStringList{entry});

    QVERIFY(start()); // the next run
    tree->syncToLocal();
    QCOMPARE(storedEntries(readTestFile(cfgFile), key), QStringList{entry});
    // Moved, it keeps its entry under the path it has now.
    const QString movedKey = join({store, "Site A", "Day", "bad.tsv"});
    QVERIFY(tree->moveFileNode(
        tree->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("bad")).get(),
        tree->getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("Day")).get(), error));
    tree->syncToLocal();
    // The entry has moved and was not copied. Left under the old path as well, it would be picked
    // up by a file of that name that appears there later.
    QCOMPARE(storedEntries(readTestFile(cfgFile), key), QStringList{});
    QCOMPARE(storedEntries(readTestFile(cfgFile), movedKey), QStringList{entry});

    // Mended, and clicked.
    RecordSpec spec;
    spec.rows = 3;
    QVERIFY(RecordGenerator::write(QDir(store).filePath(QStringLiteral("Site A/Day/bad.tsv")), spec));
    const auto row = tree->getVisibleFileNode(join({"Site A", "Day"}), QStringLiteral("bad"));
    QVERIFY(row);
    // The selection is set first and the hub then acts on it, in the order of a click. The file is
    // read again in the background, so the result is waited for, and both the end of the parsing
    // and the record are asked for.
    hub->selectedLocalNode.set(row);
    hub->hitTestLocalFileSelectedData();
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isParsing(row.get()) && row->historyData(), 20000);
    QVERIFY(row->master()->unreadable.isEmpty());
    QStringList shown;
    for (const auto &chart : row->historyData()->historyCfg->list)
        shown << chart->listContent.join(QLatin1Char('+'));
    QCOMPARE(shown, (QStringList{"LAS+LCF", "LAeq"}));
    // From now on the record's own chart list is written.
    tree->syncToLocal();
    const QStringList stored = storedEntries(readTestFile(cfgFile), movedKey);
    QCOMPARE(stored.size(), 1);
    // The entry may now differ from the text stored at first, as it is built from the record in
    // memory. It is compared with what the master would write and not with the old string.
    QCOMPARE(stored.at(0), qlxjson::toQString(row->master()->cfgJson().dump()));
    // The configuration would keep this tree after the test function ends. It is dropped here,
    // while the folders and the hub it was used with still exist.
    tree.reset();
}

void TstLocalManage::groupDeletedWhileImportIsReadGetsNothing()
{
    auto m = sampleTree();
    const QString outside = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    RecordSpec spec;
    spec.rows = 3;
    RecordGenerator::write(outside + QStringLiteral("/late.tsv"), spec);
    // The coroutine has started and found its group, and is now waiting for the files to be read.
    // The delete below runs before it can go on, as this thread does not return to the event loop
    // in between.
    auto task = m->addFileNodes(QStringLiteral("Site B"), {outside + "/late.tsv"});
    // The files are read off the UI thread: the tree can change meanwhile.
    Observable<QString> error;
    QVERIFY(m->deleteNode(m->getNode(QStringLiteral("Site B")).get(), error));
    const auto import = QCoro::waitFor(std::move(task));
    // The group was there when the import began, so it counts as found, and the loss is told per
    // file. Copying regardless would bring the deleted group's folder back to the disk without a
    // row in the tree.
    QVERIFY(import.groupFound);
    QCOMPARE(int(import.errors.size()), 1);
    QCOMPARE(import.errors[0].message, QStringLiteral("上级分组不存在"));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/late.tsv"))));
    QVERIFY(!m->getNode(QStringLiteral("Site B")));
}

void TstLocalManage::copyOnAFullDiskLeavesNothingAndIsRetried_data()
{
    QTest::addColumn<bool>("move");   // else an import
    QTest::addColumn<qint64>("room"); // bytes left free: none, or a part of the copy
    QTest::newRow("import, disk full") << false << qint64(0);
    QTest::newRow("import, cut half-way") << false << qint64(64 * 1024);
    QTest::newRow("move across drives, disk full") << true << qint64(0);
    QTest::newRow("move across drives, cut half-way") << true << qint64(64 * 1024);
}

void TstLocalManage::copyOnAFullDiskLeavesNothingAndIsRetried()
{
    QFETCH(bool, move);
    QFETCH(qint64, room);
    SmallFileSystem fs(1024 * 1024);
    REQUIRE_SMALL_FS(fs);
    // "Site A" > "Day 1" > "a" on this disk, "USB" > "Day" on the small one.
    RecordSpec spec;
    // Many rows make the file large compared with the free space. The check below asks for more
    // than twice the room, so with 65536 bytes free the file has over 131072, and the copy breaks
    // off in the middle.
    spec.rows = 2000;
    const QString source =
        move ? record({"Site A", "Day 1", "a"}) : QDir(env->docsDir()).filePath("in/a.tsv");
    QVERIFY(RecordGenerator::write(source, spec));
    const QByteArray bytes = readTestFile(source);
    QVERIFY(bytes.size() > 2 * room);
    const QString day = fs.filePath(QStringLiteral("USB/Day"));
    QVERIFY(QDir().mkpath(day));
    writeRoots({"Site A", "USB"}, {store, fs.path()});
    auto m = loaded();
    QVERIFY(fs.fill());
    // The disk is filled to the end first and the filler is then shortened by `room` bytes. This
    // leaves a known amount free, where leaving a gap while filling would depend on the file
    // system's own use.
    QVERIFY(QFile::resize(fs.filePath(QStringLiteral("filler")),
                          QFileInfo(fs.filePath(QStringLiteral("filler"))).size() - room));

    // Does the same operation on each call and fetches the nodes anew, so the second call is a
    // true retry on the same manager. `why` is empty after a success and holds the message
    // otherwise.
    const auto attempt = [&](QString &why) {
        if (!move) {
            const auto import = QCoro::waitFor(m->addFileNodes(join({"USB", "Day"}), {source}));
            why = import.errors.empty() ? QString() : import.errors.at(0).message;
            return import.groupFound && import.errors.empty();
        }
        Observable<QString> error;
        const bool moved = m->moveFileNode(shownGroup(*m, join({"Site A", "Day 1"}))->children.at(0).get(),
                                           shownGroup(*m, join({"USB", "Day"})).get(), error);
        why = error.value();
        return moved;
    };
    QString why;
    QVERIFY(!attempt(why));
    QCOMPARE(why, QStringLiteral("磁盘空间不足"));
    // Nothing cut off is left in the folder, seen or unseen, and the record is where it was.
    QCOMPARE(QDir(day).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(m->getNode(join({"USB", "Day"}))->children.empty());
    QCOMPARE(readTestFile(source), bytes);
    if (move)
        QCOMPARE(childNames(m->getNode(join({"Site A", "Day 1"}))), QStringList{"a"});

    QVERIFY(fs.release());
    QVERIFY2(attempt(why), qPrintable(why));
    QCOMPARE(readTestFile(QDir(day).filePath(QStringLiteral("a.tsv"))), bytes);
    // Hidden entries are listed too, because a copy written under a temporary name would not show
    // up in a plain listing. After the retry the finished record must be alone in the folder.
    QCOMPARE(QDir(day).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"a.tsv"});
    QCOMPARE(childNames(m->getNode(join({"USB", "Day"}))), QStringList{"a"});
    // The one difference between the two ways: an import leaves the source and a move removes it,
    // and that only after the copy is complete, as the failed attempt above showed.
    QCOMPARE(QFileInfo::exists(source), !move);
}

void TstLocalManage::unreadableRootFileKeepsTheChartListsAtLoad()
{
    auto m = sampleTree();
    static_cast<QLXSLMHistoryCfg *>(
        m->getNode(join({"Site A", "Day 1"}))->children.at(0)->historyData()->historyCfg.get())
        ->add();
    m->syncToLocal();
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    const QString cfgFile = env->dataFile(QStringLiteral("nodes.json"));
    const QByteArray nodes = readTestFile(cfgFile);
    QVERIFY(nodes.contains("a.tsv"));
    // The text breaks off in the middle, so no group can be read from it, while "nodes.json" is
    // still a good file.
    writeTestFile(rootFile, "{\"list\":[{\"name\"");

    auto again = loaded();
    QCOMPARE(again->localNodes.size(), 0);
    // Right at the load, before any save can reach them.
    QCOMPARE(readTestFile(rootFile + QStringLiteral(".bad")), QByteArray("{\"list\":[{\"name\""));
    // The chart lists are copied aside although their own file is well formed. With no groups in
    // the tree the next save writes an empty array over them, as the check after syncToLocal
    // shows, and this copy is then the only one left.
    QCOMPARE(readTestFile(cfgFile + QStringLiteral(".bad")), nodes);
    again->syncToLocal();
    QCOMPARE(readTestFile(cfgFile), QByteArray("[]"));
    QCOMPARE(readTestFile(cfgFile + QStringLiteral(".bad")), nodes);
}

void TstLocalManage::storedChartListNumberThatCannotBeUsedCostsOnlyItsKey()
{
    const QString path = QDir(store).filePath(QStringLiteral("Site A/a.tsv"));
    RecordSpec spec;
    // A record of this kind stores "chartType" and "qlxLnType" beside each chart's list, which the
    // other tests' entries do not have. These are the numbers that the test puts out of range.
    spec.app = QLXAppType::statistic;
    spec.rows = 3;
    QVERIFY(RecordGenerator::write(path, spec));
    writeRoots({"Site A"});
    // The first chart's kind and the second's distribution kind are out of range.
    const std::string charts = R"({"list":[{"list":["LCF"],"chartType":9,"qlxLnType":1},)"
                               R"({"list":["LAeq"],"chartType":2,"qlxLnType":4294967296}]})";
    const ojson entry = {
        {qlxjson::toStd(join({store, "Site A", "a.tsv"})), ojson({{"cfg", "cfg"}, {"data", charts}}).dump()}};
    QVERIFY(writeTestFile(env->dataFile(QStringLiteral("nodes.json")),
                          QByteArray::fromStdString(ojson::array({entry}).dump())));
    auto m = loaded();
    const auto *record = m->getNode(QStringLiteral("Site A"))->children.at(0)->historyData();
    QVERIFY(record);
    // Each takes the record's default for its own key (a line chart, ln); the rest is as stored.
    QCOMPARE(QString::fromStdString(record->historyCfg->toJson().dump()),
             QStringLiteral(R"({"list":[{"list":["LCF"],"chartType":0,"qlxLnType":1},)"
                            R"({"list":["LAeq"],"chartType":2,"qlxLnType":0}]})"));
}

void TstLocalManage::relativeRootPathIsSkippedAtLoad()
{
    record({"Site A", "a"});
    record({"Site B", "c"});
    const QByteArray list = QByteArray::fromStdString(ojson{
        {"list",
         {{{"name", "Site A"}, {"rootLocalPath", "store"}},
          {{"name", "Site B"},
           {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump());
    const QString rootFile = env->dataFile(QStringLiteral("local_manage.json"));
    writeTestFile(rootFile, list);
    // Where "store" would resolve: the load must not depend on it.
    const QString cwd = QDir::currentPath();
    // Here the relative path "store" leads to the real folder with 'Site A' in it. A load that
    // resolved it would find the group and show it, so the test would fail and not pass by luck.
    QDir::setCurrent(env->docsDir());
    auto m = loaded();
    // The working directory belongs to the whole process. It is put back before the first check,
    // because a failing check leaves the function at once.
    QDir::setCurrent(cwd);
    // The relative entry is dropped and not kept as unavailable, and the stored list goes to the
    // ".bad" copy, so the path the user had is not lost at the next save.
    QCOMPARE(m->localNodes.size(), 1);
    QCOMPARE(m->localNodes.at(0)->name, QStringLiteral("Site B"));
    QCOMPARE(readTestFile(rootFile + QStringLiteral(".bad")), list);
}

void TstLocalManage::newGroupNeverSharesOrHoldsAnothersFolder_data()
{
    QTest::addColumn<QString>("holding"); // below the documents folder
    QTest::addColumn<QString>("name");
    QTest::newRow("holds other groups' folders") << ""
                                                 << "store";
    QTest::newRow("inside another group's folder") << "store/Site A"
                                                   << "x";
    // Both links are made by the test in the documents folder: 'alias' leads to the folder of
    // 'Site A' and 'linked' to the store. As text, neither path has anything in common with a
    // group's folder.
    QTest::newRow("another group's folder through a link") << ""
                                                           << "alias";
    QTest::newRow("holds another group's folder through a link") << ""
                                                                 << "linked";
}

void TstLocalManage::newGroupNeverSharesOrHoldsAnothersFolder()
{
    QFETCH(QString, holding);
    QFETCH(QString, name);
    auto m = sampleTree();
    const QString docs = env->docsDir();
    QVERIFY(QFile::link(QDir(store).filePath(QStringLiteral("Site A")),
                        QDir(docs).filePath(QStringLiteral("alias"))));
    QVERIFY(QFile::link(store, QDir(docs).filePath(QStringLiteral("linked"))));
    auto node = std::make_shared<LocalNode>(name, QLXLocalNodeType::folder);
    node->rootLocalPath = QDir(docs).filePath(holding);
    Observable<QString> error;
    QVERIFY(!m->addFolderNode(QString(), node, error));
    // The four rows get the same message, whether the new folder lies in a group, holds one or is
    // one under another name. The tree keeps its two roots, and nothing is created inside 'Site
    // A'.
    QCOMPARE(error.value(), QStringLiteral("其他分组已包含该路径"));
    QCOMPARE(m->localNodes.size(), 2);
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/x"))));
}

void TstLocalManage::renameOntoAnotherGroupIsRefused_data()
{
    QTest::addColumn<QString>("group"); // renamed
    QTest::addColumn<QString>("newName");
    // Found by its name, the other group would take this one's imports.
    QTest::newRow("name of a root group in another folder") << "Site C"
                                                            << "site a";
    // The folder of 'Day 2' is removed from the disk further down, so the name looks free there.
    // Only the tree still knows the sibling, and a rename that asked the disk alone would produce
    // two rows of one name.
    QTest::newRow("folder of a sibling gone from disk") << join({"Site A", "Day 1"}) << "Day 2";
}

void TstLocalManage::renameOntoAnotherGroupIsRefused()
{
    QFETCH(QString, group);
    QFETCH(QString, newName);
    auto m = sampleTree();
    Observable<QString> error;
    const QString other = QDir(env->docsDir()).filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    auto siteC = std::make_shared<LocalNode>(QStringLiteral("Site C"), QLXLocalNodeType::folder);
    siteC->rootLocalPath = other;
    QVERIFY(m->addFolderNode(QString(), siteC, error));
    QVERIFY(m->addFolderNode(QStringLiteral("Site A"),
                             std::make_shared<LocalNode>(QStringLiteral("Day 2"), QLXLocalNodeType::folder),
                             error));
    // Removed behind the tree's back, after the sub-group was added through it. Both rows run the
    // same set-up, and each uses only the part it needs.
    QVERIFY(QDir(QDir(store).filePath(QStringLiteral("Site A/Day 2"))).removeRecursively());

    auto target = m->getNode(group);
    QVERIFY(target);
    const QString folder = QLXLocalManage::getLocalPath(target.get());
    auto copy = shownGroup(*m, group);
    QVERIFY(copy);
    QVERIFY(!m->changeNode(copy.get(), newName, error));
    QCOMPARE(error.value(), QStringLiteral("分组名称已经存在"));
    // The name is compared with the last part of the path, for example "Day 1" from 'Site A' and
    // 'Day 1'. The folder was noted before the attempt and must still be there, so neither the
    // tree nor the disk took the new name.
    QCOMPARE(target->name, group.section(sep(), -1));
    QVERIFY(QFileInfo(folder).isDir());
}

void TstLocalManage::deleteNeverFollowsALink_data()
{
    QTest::addColumn<QString>("group"); // its folder becomes a link to Site B's copy of it
    QTest::addColumn<QString>("target");
    QTest::newRow("root group") << "Site A"
                                << "Site B";
    QTest::newRow("sub-group") << join({"Site A", "Day 1"}) << "Site B/Day 1";
}

void TstLocalManage::deleteNeverFollowsALink()
{
    QFETCH(QString, group);
    QFETCH(QString, target);
    // 'Site B' gets the same sub-group and file names as 'Site A'. Seen through the link, each
    // file that the deleted group lists is therefore found, and a delete that followed the link
    // would remove the records of 'Site B'.
    record({"Site B", "Day 1", "a"});
    record({"Site B", "Day 1", "b"});
    auto m = sampleTree(); // Site B > 'Day 1' > 'a', 'b', and 'c', like Site A
    const QString folder = QLXLocalManage::getLocalPath(m->getNode(group).get());
    const QString aside = QDir(env->docsDir()).filePath(QStringLiteral("aside"));
    // The real folder is moved away and not deleted, and the link takes its exact path. The tree
    // was loaded before that and still believes it has a plain folder there.
    QVERIFY(QDir().rename(folder, aside));
    QVERIFY(QFile::link(QDir(store).filePath(target), folder));

    auto copy = shownGroup(*m, group);
    Observable<QString> error;
    QVERIFY(m->deleteNode(copy.get(), error));
    // The link itself is gone, which is the right end for the group's own entry on disk. Asking
    // with exists() would not do, as it looks at the link's target.
    QVERIFY(!QFileInfo(folder).isSymLink());
    QVERIFY(!m->getNode(group));
    // Site B's records are all still there, as the tree still lists them.
    for (const char *kept : {"Site B/Day 1/a.tsv", "Site B/Day 1/b.tsv", "Site B/c.tsv"})
        QVERIFY2(QFileInfo::exists(QDir(store).filePath(QString::fromUtf8(kept))), kept);
    QCOMPARE(childNames(m->getNode(join({"Site B", "Day 1"}))), (QStringList{"a", "b"}));
}

void TstLocalManage::changeOnDiskAndStoredTreeAgreeAfterACrash_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("reason"); // begins the error text when not done
    const QString notSaved = QStringLiteral("无法保存文件 ");
    QTest::newRow("rename root") << Edit::renameRoot << false << true << QString();
    QTest::newRow("rename root, full disk")
        << Edit::renameRoot << true << false << notSaved + QStringLiteral("local_manage.json");
    // Renaming a root changes the root list, while renaming a sub-group or moving a file changes
    // only keys in "nodes.json". The file named in the error text differs accordingly between the
    // rows.
    QTest::newRow("rename sub-group") << Edit::renameSubGroup << false << true << QString();
    QTest::newRow("rename sub-group, full disk")
        << Edit::renameSubGroup << true << false << notSaved + QStringLiteral("nodes.json");
    QTest::newRow("move file") << Edit::moveFile << false << true << QString();
    QTest::newRow("move file, full disk")
        << Edit::moveFile << true << false << QStringLiteral("移动失败: ") + notSaved + QStringLiteral("nodes.json");
    QTest::newRow("delete root") << Edit::deleteRoot << false << true << QString();
    QTest::newRow("delete root, full disk")
        << Edit::deleteRoot << true << false
        << QStringLiteral("删除失败: ") + notSaved + QStringLiteral("local_manage.json");
    // Nothing stored changes but a stale chart list: the space it frees is
    // never refused.
    QTest::newRow("delete file, full disk") << Edit::deleteFile << true << true << QString();
}

// The change is made, then the program is killed before any other save:
// the next start shows every group folder and record file on disk, each
// with its chart list, and nothing that is not on disk.
void TstLocalManage::changeOnDiskAndStoredTreeAgreeAfterACrash()
{
    QFETCH(Edit, edit);
    QFETCH(bool, fullDisk);
    QFETCH(bool, done);
    QFETCH(QString, reason);
    SmallFileSystem fs(256 * 1024);
    REQUIRE_SMALL_FS(fs);
    // Only the stored files go to the small disk, and the records stay in the store on the normal
    // one. Filling the small disk therefore stops the save while the rename, move or delete of the
    // records could still go through.
    AppPaths::setAppDataDir(fs.path());
    record({"T", "a"}, 1);
    record({"T", "D", "b"}, 2);
    record({"U", "c"}, 3);
    ojson list = ojson::array();
    for (const char *name : {"T", "U"})
        list.push_back({{"name", name}, {"rootLocalPath", qlxjson::toStd(store)}});
    QVERIFY(writeTestFile(fs.filePath(QStringLiteral("local_manage.json")),
                          QByteArray::fromStdString(ojson{{"list", list}}.dump())));
    auto m = loaded();
    std::map<QString, int> charts; // per record, as saved before the change
    // 'a' and 'b' get a second chart and 'c' keeps one, so a chart list that ended up at the wrong
    // record would show. The path is cut at its last separator into the group's path and the
    // file's name.
    for (const QString &path : {join({"T", "a"}), join({"T", "D", "b"})}) {
        const qsizetype cut = path.lastIndexOf(sep());
        const LocalNodePtr file = shown(*m, path.left(cut), path.mid(cut + 1));
        QVERIFY(file);
        addChart(file->master());
    }
    forEachFile(*m, [&](const LocalNodePtr &n) { charts[n->name] = chartCount(n); });
    QCOMPARE(charts.size(), size_t(3));
    // This save is waited for, so that the stored files are complete before the disk is filled and
    // before the change. What is found after the kill then comes from the change itself.
    QCoro::waitFor(m->syncToLocal());
    if (fullDisk)
        QVERIFY(fs.fill());
    const std::set<QString> before = onDisk(store);

    Observable<QString> error;
    bool result = false;
    switch (edit) {
    case Edit::renameRoot:
        result = m->changeNode(shownGroup(*m, QStringLiteral("T")).get(), QStringLiteral("TR"), error);
        break;
    case Edit::renameSubGroup:
        result = m->changeNode(shownGroup(*m, join({"T", "D"})).get(), QStringLiteral("DR"), error);
        break;
    case Edit::moveFile:
        result = m->moveFileNode(shown(*m, QStringLiteral("T"), QStringLiteral("a")).get(),
                                 shownGroup(*m, QStringLiteral("U")).get(), error);
        break;
    case Edit::deleteRoot:
        result = m->deleteNode(shownGroup(*m, QStringLiteral("T")).get(), error);
        break;
    case Edit::deleteFile:
        result = m->deleteNode(shown(*m, QStringLiteral("T"), QStringLiteral("a")).get(), error);
        break;
    }
    QCOMPARE(result, done);
    if (!done) {
        QVERIFY2(error.value().startsWith(reason), qPrintable(error.value()));
        // A change that could not be stored must be undone on disk as well. Otherwise the next
        // start would look for the old names and lose the chart lists kept under them.
        QCOMPARE(onDisk(store), before);
    }
    const auto shownPaths = [this](QLXLocalManage &t) {
        std::set<QString> out;
        std::function<void(const std::vector<LocalNodePtr> &)> walk = [&](const std::vector<LocalNodePtr> &list) {
            for (const auto &n : list) {
                // Cuts off the store's path and the separator after it, so the result has the same
                // form as the set from onDisk, with groups as folders and files with their ending.
                out.insert(QLXLocalManage::getLocalPath(n.get()).mid(store.size() + 1));
                walk(n->children);
            }
        };
        walk(t.localNodes.items());
        return out;
    };
    // The tree in memory already says what the disk says.
    QCOMPARE(shownPaths(*m), onDisk(store));

    m.reset(); // killed: no save at the exit
    auto again = loaded();
    // No root may be waiting for its folder. That would be the sign of a stored list that still
    // has a name the disk no longer knows.
    for (const auto &root : again->localNodes)
        QVERIFY2(!root->unavailable, qPrintable(root->name));
    QCOMPARE(shownPaths(*again), onDisk(store));
    // The counts are kept by file name, which none of the changes alters, so they still fit after
    // a group's rename. A file that was not there before would be entered with 0 and fail the
    // comparison.
    forEachFile(*again, [&](const LocalNodePtr &n) { QCOMPARE(chartCount(n), charts[n->name]); });
}

QTEST_MAIN(TstLocalManage)
#include "tst_local_manage.moc"
