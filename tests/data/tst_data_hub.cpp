// The device tree, its search and the selection.
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "platform/registry.h"
#include "support/record_generator.h"
#include "support/started_task.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

// Checks the tree that the hub builds from the configured meters, and the searched copy and
// selection that depend on it. A typical test adds meters, gives them records, asks the hub to
// rebuild its nodes and then searches or selects. Changing a meter's records and rebuilding the
// nodes are separate steps, and the selection can outlast the nodes it came from. Each run gets a
// new environment, configuration and hub, so nothing carries over.
class TstDataHub : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and before each data row. The environment comes first
    // because it starts the configuration, and the hub is created once that configuration exists.
    void init()
    {
        env = std::make_unique<TestEnv>();
        config = env->startConfig();
        // The registry takes ownership; the test keeps a plain pointer that is replaced on the
        // next run.
        hub = Registry::put(std::make_unique<QLXData>());
    }
    void cleanup() { env.reset(); }

    void treeOfAMeter();
    void shownRootsAndFirstSelection();
    void search_data();
    void search();
    void searchReResolvesSelection();
    void selectionOutlivesItsTree_data();
    void selectionOutlivesItsTree();
    void recordSearchKeepsTheTreesOwnParents();
    void recordsBranchRebuilds();
    void addressCheck();
    void openedRecordShowsTheMetersOwnName_data();
    void openedRecordShowsTheMetersOwnName();

private:
    // Adds a meter to the configuration's device list and returns it, so that a test can attach
    // records or compare it with a node's device.
    std::shared_ptr<QLXDevice> addMeter(const QString &name, const QString &sn, const QString &ip,
                                        bool enable)
    {
        auto d = std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, sn, QLXDeviceConnectMethod::newWork,
                                             enable, ip);
        // The name is set before the append, so that anything watching the list finds a complete
        // meter.
        d->name.set(name);
        config->qlxDeviceManage->list.append(d);
        return d;
    }
    // Replaces the records of one app on a meter. The sound level record type is used for every
    // app, since these tests need no more than a name. The tree does not have to follow by itself:
    // tests call an update on the hub afterwards.
    static void setRecords(QLXDevice *d, QLXAppType app, const QStringList &names)
    {
        std::vector<std::shared_ptr<QLXSdData>> list;
        for (const QString &n : names) {
            auto sd = std::make_shared<QLXSlmRealSdData>();
            sd->name = n;
            list.push_back(sd);
        }
        d->dataOf(app)->appSdData.assign(std::move(list));
    }
    // Searches the nodes and everything below them for this very object. It compares addresses and
    // not texts, because a node from an old tree can carry the same text as its successor.
    static bool holds(const std::vector<QLXDeviceNodePtr> &nodes, const QLXDeviceNode *node)
    {
        for (const auto &n : nodes)
            if (n.get() == node || holds(n->children, node))
                return true;
        return false;
    }
    // Returns the texts of one level in order, without going into the children.
    static QStringList texts(const std::vector<QLXDeviceNodePtr> &nodes)
    {
        QStringList out;
        for (const auto &n : nodes)
            out << n->text;
        return out;
    }

    std::unique_ptr<TestEnv> env;
    QLXConfig *config = nullptr;
    QLXData *hub = nullptr;
};

void TstDataHub::treeOfAMeter()
{
    auto d = addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    setRecords(d.get(), QLXAppType::oct3, {QStringLiteral("r1"), QStringLiteral("r2")});
    hub->updateDeviceNodes();
    QCOMPARE(hub->deviceNodes.size(), 1);
    const auto root = hub->deviceNodes.at(0);
    QCOMPARE(root->text, QStringLiteral("Roof SN01"));
    QVERIFY(root->viewType == QLXRealViewType::none);
    // The order of these three children is fixed, and other tests rely on it: 0 is live data, 1
    // the records branch, 2 the calibration records.
    QCOMPARE(texts(root->children), (QStringList{QStringLiteral("实时数据"), QStringLiteral("历史回放"),
                                                 QStringLiteral("校准记录")}));
    QVERIFY(root->children[0]->viewType == QLXRealViewType::real);
    QVERIFY(root->children[2]->viewType == QLXRealViewType::cal);
    const auto &branch = root->children[1];
    // The five app folders also have fixed places: 0 for slm, 2 and 3 for the octave apps, and 4
    // for fft. A path such as children[1]->children[4] elsewhere means the fft records.
    QCOMPARE(texts(branch->children),
             (QStringList{QStringLiteral("声级计"), QStringLiteral("统计分析"), QStringLiteral("1/1 倍频程"),
                          QStringLiteral("1/3 倍频程"), QStringLiteral("频谱分析")}));
    QCOMPARE(branch->children[2]->image, QStringLiteral("images/octave.png"));
    QCOMPARE(branch->children[4]->image, QStringLiteral("images/fft.png"));
    const auto &oct3 = branch->children[3];
    QCOMPARE(texts(oct3->children), (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    QVERIFY(oct3->children[0]->isRecord());
    // Each record knows its parent and the sibling after it; the last record has no sibling to
    // offer.
    QCOMPARE(oct3->children[0]->parentNode(), oct3);
    QCOMPARE(oct3->children[0]->parentText(), oct3->text);
    QCOMPARE(oct3->children[0]->nextBrotherNode(), oct3->children[1]);
    QVERIFY(!oct3->children[1]->nextBrotherNode());
    QVERIFY(branch->children[0]->children.empty()); // no records: an empty folder
    QVERIFY(root->isExpanded.value());
}

void TstDataHub::shownRootsAndFirstSelection()
{
    // The second meter has no enable key and still counts as enabled, while the first is switched
    // off explicitly.
    QVERIFY(writeTestFile(env->dataFile(QStringLiteral("devices.json")),
                          R"({"list":[{"sn":"A","name":"off","enable":false},{"sn":"B","name":"on"}]})"));
    config->qlxDeviceManage->load();
    // Loading the device list is enough to fill the tree; no update is called here. The tree holds
    // both meters, and the searched list holds the enabled one.
    QCOMPARE(hub->deviceNodes.size(), 2);
    QCOMPARE(texts(hub->searchDeviceNodes.items()), QStringList{QStringLiteral("on B")});
    QVERIFY(hub->selectedNode.value());
    QCOMPARE(hub->selectedNode.value()->text, QStringLiteral("off A")); // the first root, shown or not
}

void TstDataHub::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << QString()
                           << QStringList{QStringLiteral("Roof SN01"), QStringLiteral("Yard SN02")};
    QTest::newRow("part of name") << QStringLiteral("oo") << QStringList{QStringLiteral("Roof SN01")};
    QTest::newRow("part of sn") << QStringLiteral("N02") << QStringList{QStringLiteral("Yard SN02")};
    // The root's text does contain this string, but name and serial number are searched
    // separately, so a match across the space between them does not count.
    QTest::newRow("spans the space") << QStringLiteral("f S") << QStringList{};
    // The search distinguishes upper and lower case.
    QTest::newRow("other case") << QStringLiteral("roof") << QStringList{};
    // A match on a record brings up the meter that owns it, although neither its name nor its
    // serial number matches.
    QTest::newRow("record name") << QStringLiteral("night") << QStringList{QStringLiteral("Yard SN02")};
}

void TstDataHub::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"), QStringLiteral("10.0.0.2"), true);
    // A disabled meter, which must not appear in any row, not even for the empty search.
    addMeter(QStringLiteral("Off"), QStringLiteral("SN03"), QStringLiteral("10.0.0.3"), false);
    setRecords(yard.get(), QLXAppType::fft, {QStringLiteral("night-1"), QStringLiteral("day-1")});
    hub->updateDeviceNodes();
    // Created after the tree is built, so it counts the search alone: setting the text and
    // updating must give one notice together.
    QSignalSpy changed(hub->treeChanged.notifier(), &ObservableNotifier::changed);
    hub->searchText.set(text);
    hub->updateSearch();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(texts(hub->searchDeviceNodes.items()), shown);
    if (text == QLatin1String("night")) {
        // The match is shown under its app folder and can still be opened.
        const auto &branch = hub->searchDeviceNodes.at(0)->children[1];
        // In the shown copy the branch keeps just the folder with a match, so fft moves from index
        // 4 to index 0.
        QCOMPARE(texts(branch->children), QStringList{QStringLiteral("频谱分析")});
        const auto &record = branch->children[0]->children.at(0);
        QCOMPARE(record->text, QStringLiteral("night-1"));
        QCOMPARE(record->parentText(), QStringLiteral("频谱分析"));
        QCOMPARE(hub->deviceNodes.at(1)->children[1]->children[4]->children.size(),
                 size_t(2)); // tree untouched
    }
}

void TstDataHub::searchReResolvesSelection()
{
    addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"), QStringLiteral("10.0.0.2"), true);
    hub->updateDeviceNodes();
    const auto live = hub->deviceNodes.at(1)->children[0];
    // The local variable keeps the old node alive, so its address cannot be reused by a new node
    // and the comparison below is reliable.
    hub->selectedNode.set(live);
    hub->updateDeviceNodes(); // new node objects
    // The search looks for the counterpart of the selected node in the new tree: a different
    // object with the same text and the same device.
    hub->updateSearch();
    QVERIFY(hub->selectedNode.value());
    QVERIFY(hub->selectedNode.value() != live);
    QCOMPARE(hub->selectedNode.value()->text, QStringLiteral("实时数据"));
    QCOMPARE(hub->selectedNode.value()->device, live->device);
    // The selected node belongs to Yard, which this search hides, so there is no counterpart and
    // the selection is cleared.
    hub->searchText.set(QStringLiteral("Roof"));
    hub->updateSearch();
    QVERIFY(!hub->selectedNode.value());
}

void TstDataHub::selectionOutlivesItsTree_data()
{
    // The selected node stays held while the tree it came from is replaced;
    // the next search still finds its place in the new tree.
    QTest::addColumn<QString>("searchFirst");
    // For example, {1, 0, 1} goes to the records branch, its first folder and the second record
    // there.
    QTest::addColumn<QList<int>>("path"); // child indexes from the second shown root
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("text");       // of the node selected after the search; "" for none
    QTest::addColumn<QString>("parentText"); // and of its parent
    QTest::newRow("live node, whole tree rebuilt")
        << QString() << QList<int>{0} << "tree" << QStringLiteral("实时数据") << QStringLiteral("Yard SN02");
    QTest::newRow("record, records branch rebuilt")
        << QString() << QList<int>{1, 0, 1} << "branch" << QStringLiteral("b") << QStringLiteral("声级计");
    // With this search Yard is the only root shown, and that root is a copy made for the search.
    // Clearing the text must lead back to the node in the real tree.
    QTest::newRow("live node of a search copy, search cleared")
        << QStringLiteral("night") << QList<int>{0} << "search:" << QStringLiteral("实时数据")
        << QStringLiteral("Yard SN02");
    // Here index 0 below the branch is the fft folder, because the copy leaves out the folders
    // without a match. The new text hides the selected record, so nothing may remain selected.
    QTest::newRow("record under a search copy, other search")
        << QStringLiteral("night") << QList<int>{1, 0, 0} << "search:day" << QString() << QString();
    QTest::newRow("record under a search copy, search cleared")
        << QStringLiteral("night") << QList<int>{1, 0, 0} << "search:" << QStringLiteral("night-1")
        << QStringLiteral("频谱分析");
}

void TstDataHub::selectionOutlivesItsTree()
{
    QFETCH(QString, searchFirst);
    QFETCH(QList<int>, path);
    QFETCH(QString, replace);
    QFETCH(QString, text);
    QFETCH(QString, parentText);
    addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"), QStringLiteral("10.0.0.2"), true);
    setRecords(yard.get(), QLXAppType::slm, {QStringLiteral("a"), QStringLiteral("b")});
    setRecords(yard.get(), QLXAppType::fft, {QStringLiteral("night-1"), QStringLiteral("day-1")});
    hub->updateDeviceNodes();
    hub->searchText.set(searchFirst);
    hub->updateSearch();
    const auto &shown = hub->searchDeviceNodes.items();
    // The last root is Yard in every row: second of two without a search, and the only one when
    // searching for night.
    QLXDeviceNodePtr node = shown.back();
    for (int i : path)
        node = node->children.at(size_t(i));
    hub->selectedNode.set(node);
    // Without this the local pointer would keep the node alive and hide a selection that depends
    // on the tree for its lifetime.
    node.reset(); // only the selection holds it now

    if (replace == QLatin1String("tree")) {
        hub->updateDeviceNodes();
    } else if (replace == QLatin1String("branch")) {
        hub->updateDeviceHistoryNodes(yard.get());
    } else {
        // Takes what follows the first seven characters: "search:day" gives day, and "search:"
        // gives an empty text, which clears the search.
        hub->searchText.set(replace.mid(int(qstrlen("search:"))));
    }
    hub->updateSearch();
    const auto selected = hub->selectedNode.value();
    // An empty text stands for no selection, so a single comparison covers both outcomes, and the
    // test ends there when nothing is selected.
    QCOMPARE(selected ? selected->text : QString(), text);
    if (!selected)
        return;
    QCOMPARE(selected->parentText(), parentText);
    QCOMPARE(selected->device.data(), yard.get());
    // Matching text is not enough, since the old node has it too; the object itself must be part
    // of the tree now shown.
    QVERIFY(holds(hub->searchDeviceNodes.items(), selected.get())); // a node of the tree now shown
}

void TstDataHub::recordSearchKeepsTheTreesOwnParents()
{
    // The roots shown by a record search are copies, dropped at the next
    // search; the tree's own record nodes must not be tied to them.
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"), QStringLiteral("10.0.0.2"), true);
    setRecords(yard.get(), QLXAppType::fft, {QStringLiteral("night-1"), QStringLiteral("day-1")});
    hub->updateDeviceNodes();
    // These nodes come from the hub's own tree and not from the searched list.
    const auto folder = hub->deviceNodes.at(0)->children[1]->children[4];
    const auto night = folder->children[0];
    // The first pass makes the copies and the second drops them. Parent and sibling are checked
    // after both, because a link redirected to a copy would be lost once that copy is gone.
    for (const QString &text : {QStringLiteral("night"), QString()}) {
        hub->searchText.set(text);
        hub->updateSearch();
        QCOMPARE(night->parentNode(), folder);
        QCOMPARE(night->nextBrotherNode(), folder->children[1]);
    }
}

void TstDataHub::recordsBranchRebuilds()
{
    auto d = addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    setRecords(d.get(), QLXAppType::slm, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    hub->updateDeviceNodes();
    const auto oldB = hub->deviceNodes.at(0)->children[1]->children[0]->children[1];
    hub->selectedNode.set(oldB);
    QList<QLXDeviceNode *> refreshed;
    // Collects the node passed with each refresh, so the test can check both how often it fires
    // and what it carries.
    QObject::connect(&hub->treeRefreshEventBus, &QLXTreeRefreshEventBus::fired, hub->selectedNode.notifier(),
                     [&](QLXDeviceNode *n) { refreshed << n; });
    hub->updateDeviceHistoryNodes(d.get());
    QCOMPARE(refreshed.size(), 1);
    // The refresh carries the new node for the selected record, not the old one, even though the
    // selection itself is not moved.
    QVERIFY(refreshed[0] && refreshed[0] != oldB.get());
    QCOMPARE(refreshed[0]->text, QStringLiteral("b"));
    QCOMPARE(hub->selectedNode.value(), oldB); // the selection keeps the old node

    setRecords(d.get(), QLXAppType::slm, {QStringLiteral("a"), QStringLiteral("c")});
    // Rebuilds one app's folder after record b is gone. The refresh still fires, this time with a
    // null node.
    hub->updateDeviceAppHistoryNodesWithNoSelected(d.get(), QLXAppType::slm);
    QCOMPARE(texts(hub->deviceNodes.at(0)->children[1]->children[0]->children),
             (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QCOMPARE(refreshed.size(), 2);
    QVERIFY(!refreshed[1]);

    // After a delete the follower is selected; after the last one, nothing.
    auto done = startTask(hub->updateDeviceAppHistoryNodes(d.get(), QLXAppType::slm, QStringLiteral("c")));
    // The update runs as a task, so the test lets the event loop run until it has finished before
    // looking at the selection.
    QTRY_VERIFY(*done);
    QCOMPARE(hub->selectedNode.value()->text, QStringLiteral("c"));
    // An empty name stands for no follower and clears the selection.
    done = startTask(hub->updateDeviceAppHistoryNodes(d.get(), QLXAppType::slm, QString()));
    QTRY_VERIFY(*done);
    QVERIFY(!hub->selectedNode.value());
}

void TstDataHub::addressCheck()
{
    addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    QVERIFY(hub->isAddrExist(QStringLiteral("10.0.0.1")));
    // The stored address is the beginning of this one, so the check must compare whole addresses.
    QVERIFY(!hub->isAddrExist(QStringLiteral("10.0.0.10")));
    // The call reports success and also switches the work area to the local view.
    QVERIFY(hub->hitTestLocalFileSelectedData());
    QVERIFY(hub->workSpaceViewType.value() == QLXWorkSpaceViewType::local);
}

void TstDataHub::openedRecordShowsTheMetersOwnName_data()
{
    QTest::addColumn<QString>("name");
    // The names range from a plain one to some that cannot serve as a file name as they stand: two
    // with path separators and one that Windows reserves for a device.
    QTest::newRow("ordinary") << QStringLiteral("rec-01");
    QTest::newRow("climbs out") << QStringLiteral("../../escape_traversal");
    QTest::newRow("reserved device name") << QStringLiteral("CON");
    QTest::newRow("slash and dots") << QStringLiteral("a/b.c");
}

void TstDataHub::openedRecordShowsTheMetersOwnName()
{
    QFETCH(QString, name);
    auto d = addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"), QStringLiteral("10.0.0.1"), true);
    setRecords(d.get(), QLXAppType::slm, {name});
    // Already in the device record cache, whose file name is escaped.
    RecordSpec spec;
    spec.app = QLXAppType::slm;
    // The path comes from the same meter and name that the opening below uses, so the record is
    // found in the cache and no meter has to answer.
    QVERIFY(RecordGenerator::write(d->getRealNodeHistoryFileName(QLXAppType::slm, name), spec));
    hub->updateDeviceNodes();
    const auto node = hub->deviceNodes.at(0)->children[1]->children[0]->children.at(0);
    const auto opened = startTask(hub->hitTestRealViewSelectedData(node));
    // The result stays empty until the task ends, so having a value means finished, and the next
    // line then checks the value itself.
    QTRY_VERIFY(opened->has_value());
    QVERIFY(**opened);
    // The cast gives null if the meter holds another kind of data, which the next check catches
    // before the name is read.
    auto *record = dynamic_cast<QLXHistoryData *>(d->historyData.value().get());
    QVERIFY(record);
    // The name shown must be the one from the record list, not one derived from the escaped file
    // name.
    QCOMPARE(record->shortName(), name);
}

QTEST_GUILESS_MAIN(TstDataHub)
#include "tst_data_hub.moc"
