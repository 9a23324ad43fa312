// The main view: which page the state chooses, when it is built again, how a
// history record page is put together and what its add-chart actions do.
#include "pages/shell_test_util.h"

#include "card/qlx_main_menu_button.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/qlx_record_memory.h"
#include "main/qlx_start_up.h"
#include "pages/octave/qlx_oct_history_chart_view.h"
#include "pages/qlx_about_popup.h"
#include "pages/qlx_blank_page.h"
#include "pages/qlx_main_view.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/record_fingerprint.h"
#include "support/record_generator.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/kit_test_util.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QThread>

Q_DECLARE_METATYPE(QLXMainPageKind)
Q_DECLARE_METATYPE(QLXChartType)

namespace {
// Octave apps of both kinds fall to the default and get the same type of list. Each call makes a
// new list, so two fake records never share one.
std::shared_ptr<QLXHistoryCfg> newChartList(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return std::make_shared<QLXSLMHistoryCfg>();
    case QLXAppType::statistic:
        return std::make_shared<QLXStatisticsHistoryCfg>();
    case QLXAppType::fft:
        return std::make_shared<QLXFFTHistoryCfg>();
    default:
        return std::make_shared<QLXOctHistoryCfg>();
    }
}

// Turns a table number into a record: -2 is an object that is not a record, another negative
// number is no object, and the rest is an app index. For example, 4 gives an fft record with a
// QLXFFTHistoryCfg of its own.
std::shared_ptr<QLXBaseData> makeRecord(int app)
{
    if (app == -2)
        return std::make_shared<OtherData>();
    if (app < 0)
        return nullptr;
    // The index must belong to an app, as the result is dereferenced straight away.
    const QLXAppType a = *qlxapp::fromIndex(app);
    return std::make_shared<FakeRecord>(a, newChartList(a));
}

// Pages that say what they are, and the arguments the history page got.
struct RecordingParts
{
    // Gains one entry for each history page built, so its size counts those pages and last() is
    // what the newest one was given.
    QList<QLXHistoryPageArgs> historyArgs;
    QList<QLXChartTypeDialogArgs> dialogArgs;
    int realBuilds = 0;
    explicit RecordingParts()
    {
        // The factories belong to a shared instance and some capture this, so the object has to
        // outlive any view that may still build pages. Tests declare it before their view, which
        // is therefore destroyed first.
        auto &p = QLXShellParts::instance();
        // The object name carries the kind of page and, where there is a meter, its serial number,
        // such as "realPage:SN1". The widget has no parent; whoever asked for it takes it.
        auto named = [](const QString &name) {
            auto *w = new QWidget();
            w->setObjectName(name);
            return w;
        };
        p.devicePage = [named] { return named(QStringLiteral("devicePage")); };
        p.realPage = [this, named](QLXDevice *d) {
            ++realBuilds;
            return named(QStringLiteral("realPage:") + d->sn);
        };
        p.calibrationPage = [named](QLXDevice *d) { return named(QStringLiteral("calPage:") + d->sn); };
        p.historyPage = [this, named](const QLXHistoryPageArgs &a) {
            historyArgs << a;
            QWidget *w = named(QStringLiteral("historyPage"));
            // The container and the table come from other factories without a parent. Giving them
            // to the page makes them go when it goes; either may be absent.
            if (a.chartContainer)
                a.chartContainer->setParent(w);
            if (a.table)
                a.table->setParent(w);
            return w;
        };
        p.chartTypeDialog = [this, named](const QLXChartTypeDialogArgs &a) {
            dialogArgs << a;
            QWidget *w = named(QStringLiteral("chartTypeBody"));
            // Takes on the size it was asked for, so the panel around it is laid out as for a body
            // of that size.
            w->setFixedSize(a.width, a.height);
            return w;
        };
        describeFakeRecords();
    }
};

// Small SLM records in the local files group "Site", with a main view over
// the tree; the memory budget comes back as it was.
struct SiteRecords
{
    // Members are built in this order and destroyed in reverse: the environment comes first, then
    // the factories that need it, then the window.
    ShellEnv s;
    RecordingParts parts;
    KitWindow w;
    QLXRecordMemory &memory = QLXRecordMemory::instance();
    // Read before the constructor body runs and so before a test changes it; the destructor puts
    // this value back.
    const qint64 budget = memory.budget();
    QString store;
    std::unique_ptr<QLXMainViewPage> view;

    // Prepares files, settings and the view but does not load the tree. A test can therefore set
    // the budget or hook the failures first and then call load().
    explicit SiteRecords(const QStringList &names)
    {
        // Replaces the describer for fake records that RecordingParts installed, so this must run
        // after that member is built. Real history records are described by their own app and
        // chart list; other objects count as no record.
        QLXShellParts::instance().describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
            auto *r = dynamic_cast<const QLXHistoryData *>(&d);
            if (!r)
                return std::nullopt;
            return QLXRecordView{r->appType, r->historyCfg, std::nullopt};
        };
        store = QDir(s.env.docsDir()).filePath(QStringLiteral("store"));
        for (const QString &name : names) {
            RecordSpec spec;
            spec.rows = 600;
            // Seeds from the first letter, 97 for "a" and 98 for "b", so records with different
            // first letters get different seeds and a rerun gets the same ones. A name must not be
            // empty.
            spec.seed = quint32(name.at(0).unicode());
            RecordGenerator::write(file(name), spec);
        }
        // The list is an array with one root, the group "Site". Its path is the store folder, and
        // file() places the records in the folder Site below it.
        const ojson roots{{"list", {{{"name", "Site"}, {"rootLocalPath", qlxjson::toStd(store)}}}}};
        writeTestFile(s.env.dataFile(QStringLiteral("local_manage.json")),
                      QByteArray::fromStdString(roots.dump()));
        // The memory is one instance for the whole process, so whatever an earlier test left in it
        // would count against this test's budget.
        memory.clear();
        view = std::make_unique<QLXMainViewPage>();
    }
    ~SiteRecords()
    {
        // The view goes first, while the record it shows is still whole. Only then is the budget
        // put back and the memory emptied for the next test.
        view.reset();
        memory.setBudget(budget);
        memory.clear();
    }
    QLXLocalManage &tree() { return *s.config->qlxLocalManage; }
    QString file(const QString &name) const
    {
        // A node's name is the file name without its extension: "a" stands for Site/a.tsv.
        return QDir(store).filePath(QStringLiteral("Site/%1.tsv").arg(name));
    }
    void load()
    {
        // Polls the event loop, since parsed records arrive through it. On a timeout the macro
        // records a failure and returns from this helper, not from the test that called it.
        tree().load();
        QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    }
    // Counts the reads that fail from now on; told as before.
    int &countFailedReads()
    {
        // Wraps the present hook instead of replacing it. The capture copies the old function
        // before the assignment takes effect, so the new one does not call itself. Call this once
        // per fixture: a second call would wrap the wrapper and count each failure twice.
        auto &hooks = QLXLocalManage::viewHooks();
        hooks.recordDropped = [this, told = hooks.recordDropped](LocalNode *m) {
            ++failedReads;
            // Passing the node on keeps the toast and the greyed row working while failures are
            // counted.
            told(m);
        };
        // Returned by reference, so a test holds the live count and can poll it.
        return failedReads;
    }
    int failedReads = 0;
    LocalNodePtr node(const QString &name) { return tree().getVisibleFileNode(QStringLiteral("Site"), name); }
    // The node must exist and its master must hold a record object. The object is there even when
    // its data has left memory.
    QLXHistoryData *record(const QString &name) { return node(name)->master()->historyData(); }
    void open(const QString &name)
    {
        // The node is selected before the second call, the same two steps
        // localRecordChosenBeforeItsParse takes by hand. Opening the node already selected goes
        // through both again, and tests use that to have a changed file read anew.
        s.hub->selectedLocalNode.set(node(name));
        s.hub->hitTestLocalFileSelectedData();
    }
    // Compares pointers, not content: the newest history page must have been given this node's
    // very object. The empty check guards last() before the first page. For a record already on
    // screen this is true at once, so a test that expects a new page must also watch the number of
    // pages.
    bool shows(const QString &name)
    {
        return view->pageKind() == QLXMainPageKind::historyPage && !parts.historyArgs.isEmpty() &&
               parts.historyArgs.last().data == node(name)->master()->data;
    }
};
} // namespace

class TstMainView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row names a state and the page it must lead to. Rows that expect a blank page mostly
    // differ from a working row in one value, so that value alone accounts for the result.
    void pageChoice_data()
    {
        QTest::addColumn<int>("viewIndex");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("node");  // selected device tree node, or the local node
        QTest::addColumn<int>("folderApp"); // app folder of the record node (-1: text of no app)
        QTest::addColumn<int>(
            "recordApp"); // meter's current record / local file's record (-1 none, -2 no record)
        QTest::addColumn<QLXMainPageKind>("kind");
        using K = QLXMainPageKind;
        // These are app indexes. They go through fromIndex and also pick the meter's folder and
        // record node, so 4 selects both the fft folder and the record node beneath it.
        const int slm = 0, statistic = 1, fft = 4;
        // The selection here would give a history page in view 0, which shows that the view index
        // is looked at first.
        QTest::newRow("device management ignores the selection")
            << 1 << false << "record" << slm << slm << K::devicePage;
        QTest::newRow("device management ignores a local file")
            << 1 << true << "file" << slm << slm << K::devicePage;
        QTest::newRow("nothing selected") << 0 << false << "" << slm << slm << K::blank;
        QTest::newRow("meter root") << 0 << false << "root" << slm << slm << K::blank;
        // The meter has no current record in this row, so a live page must not depend on one.
        QTest::newRow("live node") << 0 << false << "live" << slm << -1 << K::realPage;
        QTest::newRow("calibration node") << 0 << false << "cal" << slm << -1 << K::calibrationPage;
        QTest::newRow("records branch") << 0 << false << "branch" << slm << slm << K::blank;
        QTest::newRow("app folder") << 0 << false << "folder" << slm << slm << K::blank;
        QTest::newRow("record of the folder's app") << 0 << false << "record" << slm << slm << K::historyPage;
        QTest::newRow("statistics record")
            << 0 << false << "record" << statistic << statistic << K::historyPage;
        QTest::newRow("meter without current record") << 0 << false << "record" << slm << -1 << K::blank;
        // The fft folder has index 4 while the meter's current record is slm, index 0. The two
        // must agree before a history page is chosen.
        QTest::newRow("record of another app than its folder")
            << 0 << false << "record" << fft << slm << K::blank;
        // With -1 the test gives folder 0 a text that names no app, though the meter still holds a
        // valid slm record.
        QTest::newRow("folder of no app") << 0 << false << "record" << -1 << slm << K::blank;
        QTest::newRow("meter's object not a record") << 0 << false << "record" << slm << -2 << K::blank;
        QTest::newRow("local: nothing selected") << 0 << true << "" << slm << slm << K::blank;
        QTest::newRow("local: group") << 0 << true << "group" << slm << slm << K::blank;
        QTest::newRow("local: file not loaded") << 0 << true << "file" << slm << -1 << K::blank;
        QTest::newRow("local: file of an unknown kind") << 0 << true << "file" << slm << -2 << K::blank;
        // The folder column plays no part for local files; the record's own app, here 4, decides.
        QTest::newRow("local: fft file") << 0 << true << "file" << slm << fft << K::historyPage;
        QTest::newRow("meter view ignores the local file") << 0 << false << "" << slm << slm << K::blank;
    }
    void pageChoice()
    {
        QFETCH(int, viewIndex);
        QFETCH(bool, local);
        QFETCH(QString, node);
        QFETCH(int, folderApp);
        QFETCH(int, recordApp);
        QFETCH(QLXMainPageKind, kind);
        ShellEnv s;
        describeFakeRecords();
        MeterTree meter;
        // The local selection is always there; only the workspace decides.
        auto localNode = std::make_shared<LocalNode>();
        // Only "group" makes a folder. The other names give a file, including the empty one, where
        // the local workspace gets no selection at all.
        localNode->type = node == QLatin1String("group") ? QLXLocalNodeType::folder : QLXLocalNodeType::file;
        // In meter rows the local node still carries an slm record, so a choice that looked at the
        // wrong workspace would find a history page to show.
        if (local && !node.isEmpty())
            localNode->data = makeRecord(recordApp);
        else
            localNode->data = makeRecord(0);
        s.hub->selectedLocalNode.set(local && node.isEmpty() ? nullptr : localNode);
        s.hub->workSpaceViewType.set(local ? QLXWorkSpaceViewType::local : QLXWorkSpaceViewType::real);
        if (!local) {
            meter.device->historyData.set(makeRecord(recordApp));
            if (folderApp < 0)
                meter.folders[0]->text = QStringLiteral("no app");
            // An index of -1 is raised to 0, so the row without an app uses the record below the
            // folder whose text was just changed.
            const int f = std::max(folderApp, 0);
            const QMap<QString, std::shared_ptr<QLXDeviceNode>> nodes{
                {"root", meter.root},         {"live", meter.live},         {"branch", meter.branch},
                {"folder", meter.folders[f]}, {"record", meter.records[f]}, {"cal", meter.cal}};
            // An empty name is not in the map and gives a null node, which is how "nothing
            // selected" is set up.
            s.hub->selectedNode.set(nodes.value(node));
        }
        // Called directly, with no view around it, so the answer is there at once and no event
        // loop is needed.
        const QLXMainPageChoice c = chooseMainPage(viewIndex, s.usr().mainViewIndex.notifier(), *s.hub);
        QCOMPARE(c.kind, kind);
        // A history page needs a record, and it has a device node exactly when the record comes
        // from a meter.
        if (kind == QLXMainPageKind::historyPage) {
            QVERIFY(c.record);
            QCOMPARE(c.localRecord, local);
            QCOMPARE(c.deviceNode == nullptr, local);
        }
    }

    // Compares buildCount() before and after a change: an observable the last build read must
    // raise it, any other must leave it alone. What is read depends on the page on screen, so the
    // same meter values are changed once under a live node and once under a record node.
    void rebuildsOnlyOnTheObservablesItRead()
    {
        ShellEnv s;
        RecordingParts parts;
        MeterTree meter;
        QLXMainViewPage view;
        QCOMPARE(view.pageKind(), QLXMainPageKind::blank);
        QVERIFY(qobject_cast<QLXBlankPage *>(view.currentPage()));

        // A selection only schedules the rebuild, so the result is polled and not compared at
        // once.
        s.hub->selectedNode.set(meter.live);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::realPage);
        QCOMPARE(view.currentPage()->objectName(), QStringLiteral("realPage:SN1"));
        const int builds = view.buildCount();
        // Live frames, the meter's name and its record are not read for a live node.
        meter.device->realDataTick.set(true);
        meter.device->name.set(QStringLiteral("renamed"));
        meter.device->historyData.set(makeRecord(0));
        s.hub->searchText.set(QStringLiteral("x"));
        // Gives a scheduled rebuild time to run; without the wait the count could not have changed
        // yet and the check would prove nothing.
        QTest::qWait(20);
        QCOMPARE(view.buildCount(), builds);

        // A burst of changes builds once.
        s.hub->selectedNode.set(meter.records[0]);
        s.usr().mainViewIndex.set(1);
        s.usr().mainViewIndex.set(0);
        QTRY_COMPARE(view.buildCount(), builds + 1);
        QCOMPARE(view.pageKind(), QLXMainPageKind::historyPage);
        // The name was changed while the live page ignored it, and the new build picks it up.
        QCOMPARE(parts.historyArgs.last().title, QStringLiteral("renamed"));

        // For a record node the meter's name and record are read.
        meter.device->name.set(QStringLiteral("again"));
        QTRY_COMPARE(view.buildCount(), builds + 2);
        QCOMPARE(parts.historyArgs.last().title, QStringLiteral("again"));
        // The record node stays selected; losing the meter's record is enough to empty the page.
        meter.device->historyData.set(nullptr);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::blank);

        // Device management, then back: the live workspace is built anew.
        s.hub->selectedNode.set(meter.live);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::realPage);
        QLXMainMenuButton::choose(1);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::devicePage);
        QCOMPARE(s.usr().menuCollapsed.value(), 1);
        s.hub->selectedNode.set(meter.cal); // ignored while device management shows
        QTest::qWait(20);
        QCOMPARE(view.pageKind(), QLXMainPageKind::devicePage);
        // Going back shows the calibration node, which was selected while device management
        // covered it, and not the live node from before.
        QLXMainMenuButton::choose(0);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::calibrationPage);
        QCOMPARE(s.usr().menuCollapsed.value(), 0);

        // A meter that goes away takes its page with it.
        s.hub->selectedNode.set(meter.live);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::realPage);
        // Drops the test's hold on the device while its live node stays selected, so the blank
        // page must come from the end of the device and not from a new selection.
        meter.device.reset();
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::blank);
    }

    void historyPageAssembly()
    {
        ShellEnv s;
        RecordingParts parts;
        auto &p = QLXShellParts::instance();
        // Notes the app of each chart container in the order they are made; the last check
        // compares the whole sequence.
        QList<QLXAppType> containers;
        p.historyChartContainer = [&containers](QLXAppType app, std::shared_ptr<QLXBaseData>,
                                                std::shared_ptr<QLXHistoryCfg>) {
            containers << app;
            return new QWidget();
        };
        p.historyTable = [](QLXAppType, std::shared_ptr<QLXBaseData>) { return new QWidget(); };
        MeterTree a(QStringLiteral("A")), b(QStringLiteral("B"));
        // Index 1 is the statistics app, and records[1] is the record node below the folder of the
        // same app, so both meters pass the choice of a history page.
        a.device->historyData.set(makeRecord(1));
        b.device->historyData.set(makeRecord(1));
        QLXMainViewPage view;

        s.hub->selectedNode.set(a.records[1]);
        QTRY_COMPARE(parts.historyArgs.size(), 1);
        // Copied, because the list grows with later pages and its last entry is then another one.
        const QLXHistoryPageArgs first = parts.historyArgs.last();
        QCOMPARE(first.appType, QLXAppType::statistic);
        // The table height depends on the app: 300 for a statistics record here, 150 for the slm
        // record further down.
        QCOMPARE(first.tableHeight, 300);
        QCOMPARE(first.title, QStringLiteral("Meter A"));
        QCOMPARE(first.deviceNode, a.records[1]);
        QVERIFY(first.chartContainer && first.table && first.onAddChart);
        // A meter's record uses the shared chart list of its app, not its own.
        QCOMPARE(first.historyCfg, QLXMainViewPage::meterChartList(QLXAppType::statistic));
        QVERIFY(first.historyCfg != static_cast<FakeRecord *>(first.data.get())->cfg);

        s.hub->selectedNode.set(b.records[1]);
        QTRY_COMPARE(parts.historyArgs.size(), 2);
        QCOMPARE(parts.historyArgs.last().historyCfg, first.historyCfg); // shared by both meters

        // A local record file: its own list, no title, no device node.
        auto local = std::make_shared<LocalNode>();
        local->type = QLXLocalNodeType::file;
        local->data = makeRecord(0);
        // The local selection and the workspace change before the event loop turns again, so they
        // lead to a single build and the count goes from 2 to 3.
        s.hub->selectedLocalNode.set(local);
        s.hub->workSpaceViewType.set(QLXWorkSpaceViewType::local);
        QTRY_COMPARE(parts.historyArgs.size(), 3);
        const QLXHistoryPageArgs l = parts.historyArgs.last();
        QCOMPARE(l.historyCfg, static_cast<FakeRecord *>(local->data.get())->cfg);
        QVERIFY(l.title.isEmpty());
        QVERIFY(!l.deviceNode);
        QCOMPARE(l.tableHeight, 150);
        QCOMPARE(containers,
                 (QList<QLXAppType>{QLXAppType::statistic, QLXAppType::statistic, QLXAppType::slm}));
    }

    // A local record file chosen while its record is still parsed: the
    // loading layer until it is in, then its page; or, when the file turns
    // out broken, no selection and the load failure.
    void localRecordChosenBeforeItsParse_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::newRow("record") << false;
        QTest::newRow("broken file") << true;
    }
    // Relies on the event loop standing still between load() and the first checks: a record parsed
    // on another thread cannot arrive meanwhile. Each step up to the loading check must therefore
    // be a direct call, without a polling macro or a wait.
    void localRecordChosenBeforeItsParse()
    {
        QFETCH(bool, broken);
        ShellEnv s;
        RecordingParts parts;
        // The files hold real records, so the describer for fake ones has to be replaced after
        // RecordingParts has set it.
        QLXShellParts::instance().describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
            auto *r = dynamic_cast<const QLXHistoryData *>(&d);
            if (!r)
                return std::nullopt;
            return QLXRecordView{r->appType, r->historyCfg, std::nullopt};
        };
        KitWindow w;
        const QString store = QDir(s.env.docsDir()).filePath(QStringLiteral("store"));
        const QString file = QDir(store).filePath(QStringLiteral("Site/a.tsv"));
        // Broken: line 30 is a value row whose time is not one.
        RecordSpec spec;
        spec.rows = 60;
        // Splitting at line ends makes index 29 the thirtieth line, which is the number the
        // reader's message must give.
        QList<QByteArray> lines = RecordGenerator::generate(spec).split('\n');
        QVERIFY(lines.size() > 30 && lines[29].startsWith("Value"));
        // Keeps the row up to and including its last tab and puts "later" in place of the final
        // field, so the number of fields stays right and only the time is bad.
        lines[29] = lines[29].left(lines[29].lastIndexOf('\t') + 1) + "later";
        QVERIFY(writeTestFile(file, broken ? lines.join('\n') : RecordGenerator::generate(spec)));
        const ojson roots{{"list", {{{"name", "Site"}, {"rootLocalPath", qlxjson::toStd(store)}}}}};
        QVERIFY(writeTestFile(s.env.dataFile(QStringLiteral("local_manage.json")),
                              QByteArray::fromStdString(roots.dump())));
        QLXLocalManage &tree = *s.config->qlxLocalManage;
        QLXMainViewPage view;
        tree.load();
        // Chosen at once: its record can reach the UI thread only after this step.
        auto node = tree.getVisibleFileNode(QStringLiteral("Site"), QStringLiteral("a"));
        // The node can already be seen while its record is still being parsed, which is the state
        // this test is about.
        QVERIFY(node && tree.isParsing(node.get()));
        s.hub->selectedLocalNode.set(node);
        s.hub->hitTestLocalFileSelectedData();
        // Rebuilds by hand, since waiting for the scheduled build would also let the parsed record
        // in.
        view.rebuild();
        QCOMPARE(view.pageKind(), QLXMainPageKind::blank);
        QVERIFY(w.overlay->isLoading());

        QTRY_VERIFY_WITH_TIMEOUT(tree.isLoaded(), 20000);
        // The loading layer has to go in both cases, for a broken file as well as for a record.
        QTRY_VERIFY(!w.overlay->isLoading());
        if (broken) {
            // It stays chosen, and the page says why, as the toast does.
            QCOMPARE(s.hub->selectedLocalNode.value(), node);
            QCOMPARE(w.overlay->currentToastText(), QStringLiteral("文件加载失败"));
            // The page kind is blank before and after the failure, so it cannot tell when the new
            // page is there. Only the page for an unreadable file has a file name label, so the
            // poll looks for that, casting anew each time as the page may be replaced.
            QTRY_VERIFY(qobject_cast<QLXBlankPage *>(view.currentPage()) &&
                        qobject_cast<QLXBlankPage *>(view.currentPage())->fileName());
            // Fetched only after the poll, because an earlier page may have been destroyed by the
            // rebuild.
            auto *blank = qobject_cast<QLXBlankPage *>(view.currentPage());
            QCOMPARE(view.pageKind(), QLXMainPageKind::blank);
            QCOMPARE(blank->caption()->shownText(), QStringLiteral("文件加载失败"));
            // The file's name, what the reader found wrong, and where the file lies.
            QCOMPARE(blank->fileName()->text(), QStringLiteral("a.tsv"));
            QVERIFY(blank->why());
            QCOMPARE(blank->why()->text(), QStringLiteral("第 30 行：不是时间：\"later\""));
            QCOMPARE(blank->folder()->toolTip(), QDir::toNativeSeparators(QFileInfo(file).path()));
            // In the UI language, following a switch; in English in the log.
            QCOMPARE(node->master()->unreadableWhy.english(),
                     QStringLiteral("line 30: not a time: \"later\""));
            // Switches to language 1 and back to 0. The same page pointer is used throughout, so
            // its labels must change in place and not through a new page.
            for (const int language : {1, 0}) {
                // Runs before the switch: the first pass measures the text of language 0, the
                // second that of language 1. A wrapping label must be as tall as its text needs at
                // its present width; one that does not wrap passes.
                for (QLabel *line : {blank->fileName(), blank->why(), blank->folder()})
                    QVERIFY2(line->height() >= line->heightForWidth(line->width()) || !line->wordWrap(),
                             qPrintable(line->text()));
                s.config->usrConfig->language.set(language);
                QCOMPARE(blank->why()->text(), language ? QStringLiteral("line 30: not a time: \"later\"")
                                                        : QStringLiteral("第 30 行：不是时间：\"later\""));
            }
        } else {
            QTRY_COMPARE(view.pageKind(), QLXMainPageKind::historyPage);
            QVERIFY(parts.historyArgs.last().data);
            QCOMPARE(parts.historyArgs.last().data, node->master()->data);
        }
    }

    // Records that take more than the memory budget: the least recently
    // shown leave memory and are parsed again when opened, into the same
    // record with its chart list and window as the user left them; the
    // record on screen and one being exported stay.
    void recordsBeyondTheBudgetAreParsedAgainWhenOpened()
    {
        SiteRecords t({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        t.load();
        // Looks the record up anew on each call and does not keep a pointer.
        auto record = [&](const QString &name) { return t.record(name); };
        // No room at all: every record leaves memory, none being on its way
        // to the screen.
        t.memory.setBudget(0);
        // Lowering the budget acts at once, so the records are checked without waiting.
        const QStringList dropped{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (const QString &name : dropped)
            QVERIFY2(record(name)->isReleased(), qPrintable(name));

        const QString first = dropped[0];
        const QString kept = dropped[2];
        // The test shares ownership of the object, so the later comparison can prove that opening
        // refilled this very record and did not put another in its place.
        const std::shared_ptr<QLXBaseData> held = t.node(first)->master()->data;
        // The chart list and the record's text are taken after the data has left memory, to show
        // that reading the file again changes neither.
        const auto chartList = record(first)->historyCfg;
        const QString chartText = record(first)->toString();
        t.open(first);
        QTRY_COMPARE_WITH_TIMEOUT(t.view->pageKind(), QLXMainPageKind::historyPage, 20000);
        QCOMPARE(t.parts.historyArgs.last().data, held); // the same record, its data back
        QVERIFY(!record(first)->isReleased());
        QCOMPARE(record(first)->historyCfg, chartList);
        QCOMPARE(record(first)->toString(), chartText);
        // A separate parse of the same file is the yardstick: equal fingerprints mean that the
        // reopened record got all its data back.
        auto fresh = qlxCreateHistoryData(QLXAppType::slm, first, QString(), record(first)->path);
        QVERIFY(fresh->loadFile(fresh->path));
        QCOMPARE(recordFingerprint(*record(first), true), recordFingerprint(*fresh, true));
        // Opening one record must not bring the others back with it.
        QVERIFY(record(kept)->isReleased());

        {
            // Being exported: stays when another record is shown.
            const QLXRecordMemory::Pin exporting(std::dynamic_pointer_cast<QLXHistoryData>(held));
            t.open(dropped[1]);
            QTRY_VERIFY_WITH_TIMEOUT(t.shows(dropped[1]), 20000);
            QVERIFY(!record(first)->isReleased() && !record(dropped[1])->isReleased());
        }
        // No other record was opened in between, so the end of the pin itself must apply the
        // budget again.
        QVERIFY(record(first)->isReleased());
        // The least recently shown goes, the one on screen stays.
        t.open(kept);
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(kept), 20000);
        // Now "c" is on screen, and "b" has neither pin nor page to hold it.
        QVERIFY(record(dropped[1])->isReleased() && !record(kept)->isReleased());
    }

    // A record whose data left memory and whose file is gone when it is
    // opened again keeps its row, greyed with the reason, and its chart
    // list for the run; the next open, the file back, reads it.
    void recordThatCannotBeReadAgainKeepsItsRowAndChartList()
    {
        SiteRecords t({QStringLiteral("a"), QStringLiteral("b")});
        // Hooked before the tree loads, so the counts of 1 and 2 below also show that loading
        // itself had no failure.
        int &failed = t.countFailedReads();
        t.load();
        // Without its data in memory the record must be read from disk at the next open, which is
        // what makes the missing file matter.
        t.memory.setBudget(0);
        QVERIFY(t.record(QStringLiteral("a"))->isReleased());
        // The tree's settings as text. Comparing them after each attempt shows that a failed read
        // does not remove or alter the stored entry.
        const QString entries = t.tree().getConfig();
        // The file is only renamed, so it can return with the same bytes for the last part.
        const QString away = t.file(QStringLiteral("a")) + QStringLiteral(".away");
        QVERIFY(QFile::rename(t.file(QStringLiteral("a")), away));
        t.open(QStringLiteral("a"));
        QTRY_COMPARE_WITH_TIMEOUT(failed, 1, 20000);
        QTRY_VERIFY(!t.w.overlay->isLoading());
        // The toast, the row and the page give one reason.
        const QString why = QStringLiteral("系统找不到指定的文件");
        QCOMPARE(t.w.overlay->currentToastText(), why);
        const auto kept = t.node(QStringLiteral("a"));
        QVERIFY(kept);
        // The reason is kept on the node, and the same node must still be the selected one.
        QCOMPARE(kept->unreadable, why);
        QCOMPARE(t.s.hub->selectedLocalNode.value(), kept);
        QTRY_VERIFY(qobject_cast<QLXBlankPage *>(t.view->currentPage()) &&
                    qobject_cast<QLXBlankPage *>(t.view->currentPage())->fileName());
        QCOMPARE(qobject_cast<QLXBlankPage *>(t.view->currentPage())->caption()->shownText(), why);
        QCOMPARE(t.tree().getConfig(), entries);
        // Opened again while still away: tried again, kept again.
        t.open(QStringLiteral("a"));
        // The count goes from 1 to 2: a node already marked unreadable is tried again when opened.
        QTRY_COMPARE_WITH_TIMEOUT(failed, 2, 20000);
        QVERIFY(t.node(QStringLiteral("a")));
        QCOMPARE(t.tree().getConfig(), entries);

        QVERIFY(QFile::rename(away, t.file(QStringLiteral("a"))));
        t.open(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(QStringLiteral("a")), 20000);
        QVERIFY(!t.record(QStringLiteral("a"))->isReleased());
        // A successful read has to clear the old reason, or the row would stay grey.
        QVERIFY(t.node(QStringLiteral("a"))->unreadable.isEmpty());
        QCOMPARE(t.tree().getConfig(), entries);
    }

    // A record whose file changed on disk since it was read (a new download
    // copied over it) opens with the file's values, its chart list kept and
    // its window on the whole record; a file gone greys the row.
    void recordWhoseFileChangedIsReadAgainWhenOpened()
    {
        SiteRecords t({QStringLiteral("a"), QStringLiteral("b")});
        int &failed = t.countFailedReads();
        t.load();
        const QString a = QStringLiteral("a");
        t.open(a);
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(a), 20000);
        const std::shared_ptr<QLXBaseData> held = t.node(a)->master()->data;
        // Adding a chart makes the list differ from a new one, so a record that came back with a
        // default list would be noticed.
        static_cast<QLXSLMHistoryCfg *>(t.record(a)->historyCfg.get())->add();
        const auto chartList = t.record(a)->historyCfg;
        const QString chartText = t.record(a)->toString();
        // A window on part of the record tells the two cases apart: it must survive an open
        // without changes and be widened again after a new read.
        t.record(a)->setWindowRows(10, 20);
        // Opened again unchanged: nothing is read, the window stays.
        t.open(a);
        // Checked straight after opening, before a parse could have ended, so it shows that none
        // was started.
        QVERIFY(!t.tree().isParsing(t.node(a).get()));
        QCOMPARE(t.record(a)->rangeStartRow.value(), std::optional<qint64>(10));

        // Of the same size and times, one level other, written a minute later.
        QByteArray bytes = readTestFile(t.file(a));
        // The search text is seven bytes long: a line end, the five letters of Value and a tab.
        // Adding 7 lands on the first character after the tab in the first value row.
        const qsizetype row = bytes.indexOf("\nValue\t") + 7;
        // A 9 becomes 8 and anything else becomes 9, so the byte changes in any case while the
        // file keeps its length.
        bytes[row] = bytes[row] == '9' ? '8' : '9';
        QVERIFY(writeTestFile(t.file(a), bytes));
        QFile file(t.file(a));
        // ReadWrite opens the file without emptying it, and a file has to be open for its time to
        // be set.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The size is unchanged, so the time must differ. A minute ahead is clear of the moment
        // the file was first written, even on a disk with coarse times.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        // The old page already shows this record, so shows(a) is true before the new read ends;
        // only a growing page count proves that a new page was built.
        const qsizetype pages = t.parts.historyArgs.size();
        t.open(a);
        QVERIFY(t.tree().isParsing(t.node(a).get()));
        QTRY_VERIFY_WITH_TIMEOUT(t.parts.historyArgs.size() > pages && t.shows(a) &&
                                     !t.tree().isParsing(t.node(a).get()),
                                 20000);
        // The new values went into the same object, with the chart list it had, though the file is
        // now another one.
        QCOMPARE(t.parts.historyArgs.last().data, held);
        QCOMPARE(t.record(a)->historyCfg, chartList);
        QCOMPARE(t.record(a)->toString(), chartText);
        auto fresh = qlxCreateHistoryData(QLXAppType::slm, a, QString(), t.record(a)->path);
        QVERIFY(fresh->loadFile(fresh->path));
        QCOMPARE(recordFingerprint(*t.record(a), true), recordFingerprint(*fresh, true)); // window whole
        // Reading a changed file again is not a failure and must not reach the hook.
        QCOMPARE(failed, 0);

        // Gone: the row greys with the reason, the page says why.
        QVERIFY(QFile::remove(t.file(a)));
        t.open(a);
        QTRY_COMPARE_WITH_TIMEOUT(failed, 1, 20000);
        const QString why = QStringLiteral("系统找不到指定的文件");
        QCOMPARE(t.node(a)->unreadable, why);
        QTRY_VERIFY(qobject_cast<QLXBlankPage *>(t.view->currentPage()) &&
                    qobject_cast<QLXBlankPage *>(t.view->currentPage())->fileName());
        QCOMPARE(qobject_cast<QLXBlankPage *>(t.view->currentPage())->caption()->shownText(), why);
        // The chart list outlives the file, so the user's charts are not lost with it.
        QCOMPARE(t.record(a)->historyCfg, chartList);
    }

    // The start-up parse fills the budget: the records kept are the first
    // ones of the tree, whatever order their parses end in; a record the
    // user opens is kept before those.
    void startUpParseKeepsTheTreesFirstRecords()
    {
        // With fewer threads the first records would not be parsed side by side, and the budget
        // arithmetic below relies on that.
        if (QThread::idealThreadCount() < 4)
            QSKIP("the first three records are admitted at once on three threads or more");
        const QStringList names{"a", "b", "c", "d", "e", "f"};
        SiteRecords t(names);
        // Parses a file apart from the tree to learn how much a record takes once it is loaded.
        const auto bytes = [&](const QString &name) {
            return qint64(LocalNode::parseRecord(name, t.file(name))->dataBytes());
        };
        // The parses in flight count with what they will take at their peak.
        const auto peak = [&](const QString &name) {
            // A parse needs more than its result while it runs; this estimate is worked out from
            // the file's size alone.
            return QLXHistoryData::loadBytes(QFileInfo(t.file(name)).size());
        };
        const qint64 one = bytes(QStringLiteral("a"));
        // Room for two and a half records of about equal size: "a" and "b" fit, a third does not,
        // and small differences between records do not tip the result.
        const qint64 budget = one + bytes(QStringLiteral("b")) + one / 2;
        // The same two and a half, but in peak sizes, since running parses count with those. The
        // first two are admitted and the third would go over.
        t.memory.setBudget(peak(QStringLiteral("a")) + peak(QStringLiteral("b")) +
                           peak(QStringLiteral("c")) / 2);
        t.load();
        // Set after loading, when no parse is under way and the records count with their real
        // size. With the larger load budget still in force, opening "e" might push nothing out.
        t.memory.setBudget(budget);
        // Names compare by letter, so "c" to "f" must be released and "a" and "b" must not.
        for (const QString &name : names)
            QVERIFY2(t.record(name)->isReleased() == (name > QStringLiteral("b")), qPrintable(name));
        t.open(QStringLiteral("e"));
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(QStringLiteral("e")), 20000);
        QVERIFY(!t.record(QStringLiteral("e"))->isReleased());
        QVERIFY(!t.record(QStringLiteral("a"))->isReleased());
        // Room for two: "e" was opened by the user and stays, and of the two start-up records the
        // later one in the tree gives way.
        QVERIFY(t.record(QStringLiteral("b"))->isReleased());
        // Shown once, it stays when the tree's first record comes back to the screen.
        t.open(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(QStringLiteral("a")), 20000);
        // Both fit in the budget, so bringing "a" to the screen costs "e" nothing.
        QVERIFY(!t.record(QStringLiteral("e"))->isReleased());
    }

    // Past the budget the start-up parse only checks the records: none of
    // what it parses is thrown away, and a record is read whole, with its
    // stored chart list, at its first open.
    void startUpParseThrowsNoParseAway()
    {
        const QStringList names{"a", "b", "c", "d"};
        SiteRecords t(names);
        // Set before loading, so the start-up parse finds no room for even the first record.
        t.memory.setBudget(0);
        QStringList dropped;
        const bool wasEnabled = QLXLoggerManager::enabled();
        QLXLoggerManager::setEnabled(true);
        // A message with these words counts as one record dropped from memory. Logging is switched
        // on for this, and its former state is put back below.
        QLXLoggerManager::setSink([&](QLXLogLevel, const QString &m) {
            if (m.contains(QStringLiteral("leaves memory")))
                dropped << m;
        });
        t.load();
        // The sink writes to a local list, so it has to be taken out before the test returns.
        QLXLoggerManager::setSink(nullptr);
        QLXLoggerManager::setEnabled(wasEnabled);
        QCOMPARE(dropped, QStringList());
        for (const QString &name : names) {
            QVERIFY2(t.record(name)->isReleased(), qPrintable(name));
            // Released and empty without a drop in the log: the data was never kept in the first
            // place.
            QCOMPARE(t.record(name)->dataBytes(), size_t(0));
        }
        QCOMPARE(t.memory.inMemory(), qint64(0));
        // What was set aside for running parses must be given back in full, or later records would
        // find less room than the budget allows.
        QCOMPARE(t.memory.reserved(), qint64(0));
        const QString opened = names[2];
        t.open(opened);
        QTRY_VERIFY_WITH_TIMEOUT(t.shows(opened), 20000);
        auto fresh = qlxCreateHistoryData(QLXAppType::slm, opened, QString(), t.file(opened));
        QVERIFY(fresh->loadFile(fresh->path));
        // The start-up check kept no data, so this open has to read everything; a separate parse
        // of the same file shows whether it did.
        QCOMPARE(recordFingerprint(*t.record(opened), true), recordFingerprint(*fresh, true));
    }

    // A record whose clock jumps tells so once, when it is first shown.
    void clockJumpIsToldOnce()
    {
        ShellEnv s;
        RecordingParts parts;
        QLXShellParts::instance().describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
            auto *r = dynamic_cast<const QLXHistoryData *>(&d);
            if (!r)
                return std::nullopt;
            return QLXRecordView{r->appType, r->historyCfg, std::nullopt};
        };
        KitWindow w;
        QStringList toasts;
        // The old toast hook is kept so that toasts still reach the overlay, and it is put back at
        // the end because the new one refers to a local list.
        auto shown = UiHooks::instance().toast;
        UiHooks::instance().toast = [&toasts, shown](const QString &text, int ms) {
            toasts << text;
            if (shown)
                shown(text, ms);
        };
        RecordSpec spec;
        // One pause of 90 days, 90 * 86400 = 7776000 seconds, which the parser must report as
        // exactly one clock jump.
        spec.pauses = {{4, 90 * 86400}};
        const QString path = QDir(s.env.docsDir()).filePath(QStringLiteral("jump.tsv"));
        QVERIFY(RecordGenerator::write(path, spec));
        auto jumping = LocalNode::parseRecord(QStringLiteral("jump"), path);
        QVERIFY(jumping && jumping->clockJumps.size() == 1);
        // A node made by hand, outside the tree, is enough for the view: it only needs a type and
        // the parsed record.
        auto node = std::make_shared<LocalNode>(QStringLiteral("jump"), QLXLocalNodeType::file);
        node->data = jumping;
        QLXMainViewPage view;
        s.hub->workSpaceViewType.set(QLXWorkSpaceViewType::local);
        const QString told = QStringLiteral("记录中的时间有跳变，跳变处按记录原样显示");
        s.hub->selectedLocalNode.set(node);
        QTRY_COMPARE(parts.historyArgs.size(), 1);
        // Compared without waiting: the message is given by the time the page has been built.
        QCOMPARE(w.overlay->currentToastText(), told);
        // Away and back: shown again, not told again.
        s.hub->selectedLocalNode.set(nullptr);
        QTRY_COMPARE(view.pageKind(), QLXMainPageKind::blank);
        s.hub->selectedLocalNode.set(node);
        QTRY_COMPARE(parts.historyArgs.size(), 2);
        // The overlay only knows its latest toast, so the list is what shows that the second page
        // stayed silent.
        QCOMPARE(toasts.count(told), 1);
        UiHooks::instance().toast = shown;
    }

    // addChartAction returns the action instead of running it, hence the second pair of brackets.
    // Where a dialog is involved, the test plays its buttons by calling onConfirm and onClose from
    // the stored arguments.
    void addChartActions()
    {
        ShellEnv s;
        RecordingParts parts;
        KitWindow w;
        // SLM: one chart of "LAF" at once.
        auto slmList = QLXMainViewPage::meterChartList(QLXAppType::slm);
        // The meter's list is shared by the whole program and may already hold charts, so sizes
        // are compared with the one before. That size is also the index of the new chart.
        const int slmBefore = slmList->list.size();
        QLXMainViewPage::addChartAction(QLXAppType::slm, slmList, std::nullopt)();
        QCOMPARE(slmList->list.size(), slmBefore + 1);
        QCOMPARE(slmList->list.at(slmBefore)->listContent, QStringList{QStringLiteral("LAF")});
        QVERIFY(w.overlay->openPanelKeys().isEmpty());

        // FFT: the dialog; closing it adds nothing, confirming adds the chosen type.
        auto fftList =
            std::static_pointer_cast<QLXFFTHistoryCfg>(QLXMainViewPage::meterChartList(QLXAppType::fft));
        const int fftBefore = fftList->list.size();
        QLXMainViewPage::addChartAction(QLXAppType::fft, fftList, std::nullopt)();
        QVERIFY(w.overlay->isPanelOpen(QStringLiteral("chart_setting")));
        QCOMPARE(parts.dialogArgs.size(), 1);
        // The dialog and the action share the chosen type as an observable, which starts as line;
        // changing it is how the dialog reports a choice.
        QCOMPARE(parts.dialogArgs.last().chartType->value(), QLXChartType::line);
        QCOMPARE(parts.dialogArgs.last().width, 600);
        QCOMPARE(parts.dialogArgs.last().height, 372);
        auto *modal =
            qobject_cast<QLXModalWinWidget *>(w.overlay->panelContent(QStringLiteral("chart_setting")));
        QVERIFY(modal);
        QCOMPARE(modal->titleText()->key(), QStringLiteral("图形类型"));
        parts.dialogArgs.last().onClose();
        QVERIFY(!w.overlay->isPanelOpen(QStringLiteral("chart_setting")));
        QCOMPARE(fftList->list.size(), fftBefore);

        QLXMainViewPage::addChartAction(QLXAppType::fft, fftList, std::nullopt)();
        // The choice must be set before onConfirm, which reads it to make the chart.
        parts.dialogArgs.last().chartType->set(QLXChartType::fft);
        parts.dialogArgs.last().onConfirm();
        parts.dialogArgs.last().onClose();
        QCOMPARE(fftList->list.size(), fftBefore + 1);
        QCOMPARE(fftList->getChartCfg(fftBefore)->listContent, QStringList{QStringLiteral("Lp")});
        // The meter's chart lists reach realCfg.json at its next save.
        QVERIFY(s.config->qlxRealGlobalSetup->writeNow());
        QVERIFY(readTestFile(s.env.dataFile(QStringLiteral("realCfg.json"))).contains("\"Lp\""));

        // Statistics: the dialog learns the record's distribution kind.
        auto statList = std::make_shared<QLXStatisticsHistoryCfg>();
        QLXMainViewPage::addChartAction(QLXAppType::statistic, statList, QLXLnType::sl)();
        QCOMPARE(parts.dialogArgs.last().appType, QLXAppType::statistic);
        QCOMPARE(parts.dialogArgs.last().lnType, std::optional<QLXLnType>(QLXLnType::sl));
        parts.dialogArgs.last().chartType->set(QLXChartType::stepArea);
        parts.dialogArgs.last().onConfirm();
        QCOMPARE(statList->list.size(), 2);
        QCOMPARE(statList->getChartCfg(1)->chartType, QLXChartType::stepArea);
        // The chart takes the record's own kind, so the report's pages name it as the cover does.
        QCOMPARE(statList->getChartCfg(1)->qlxLnType, QLXLnType::sl);
        QCOMPARE(statList->getChartTitle(1), QStringLiteral("声压级分布"));
    }

    // A chart added to a record starts with a key the record holds, so it
    // draws at once: a band chart its first key with band values.
    void addedChartTakesAKeyTheRecordHolds_data()
    {
        QTest::addColumn<QLXAppType>("app");
        QTest::addColumn<QLXChartType>("type");
        QTest::addColumn<QStringList>("bands"); // band keys of an octave record
        QTest::addColumn<QString>("key");
        QTest::newRow("1/1 bands of LAeq and LZeq")
            << QLXAppType::oct1 << QLXChartType::bar << QStringList{"LAeq", "LZeq"} << "LAeq";
        QTest::newRow("1/3 bands") << QLXAppType::oct3 << QLXChartType::bar << QStringList{} << "LAFMax";
        QTest::newRow("octave level-time")
            << QLXAppType::oct1 << QLXChartType::line << QStringList{} << "LAF";
        QTest::newRow("fft spectrum") << QLXAppType::fft << QLXChartType::fft << QStringList{} << "Lp";
        QTest::newRow("slm") << QLXAppType::slm << QLXChartType::line << QStringList{} << "LAF";
    }
    // Writes a small record, adds a chart through the same action the page uses, and checks its
    // key. For a band chart it also builds the chart view, since a right key is worth little if no
    // bars appear.
    void addedChartTakesAKeyTheRecordHolds()
    {
        QFETCH(QLXAppType, app);
        QFETCH(QLXChartType, type);
        QFETCH(QStringList, bands);
        QFETCH(QString, key);
        ShellEnv s;
        RecordingParts parts;
        KitWindow w;
        RecordSpec spec;
        spec.app = app;
        spec.rows = 4;
        QByteArray file = RecordGenerator::generate(spec);
        // The dash after the key limits the replacement to band columns and spares a plain level
        // of the same name. With two names given, the first two keys become LAeq and LZeq and any
        // further one becomes LCpeak.
        if (!bands.isEmpty()) // the meter wrote other band quantities
            for (int i = 0; i < RecordGenerator::bandKeys().size(); ++i)
                file.replace((RecordGenerator::bandKeys()[i] + "-").toUtf8(),
                             (bands.value(i, QStringLiteral("LCpeak")) + "-").toUtf8());
        const QString path = QDir(s.env.dataDir()).filePath(QStringLiteral("rec.tsv"));
        QVERIFY(writeTestFile(path, file));
        auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
        QVERIFY(record && record->loadFile(path));
        auto list = record->historyCfg;
        const int before = list->list.size();
        // The record is passed as well, so that the action can choose a key from what this file
        // holds.
        QLXMainViewPage::addChartAction(app, list, std::nullopt, record)();
        // An slm chart is added at once without a dialog, so there is nothing to confirm.
        if (app != QLXAppType::slm) {
            QVERIFY(!parts.dialogArgs.isEmpty());
            parts.dialogArgs.last().chartType->set(type);
            parts.dialogArgs.last().onConfirm();
            parts.dialogArgs.last().onClose();
        }
        QCOMPARE(list->list.size(), before + 1);
        QCOMPARE(list->list.at(before)->listContent, QStringList{key});
        // The band chart on the page draws its bars.
        if (auto oct = std::dynamic_pointer_cast<QLXOctHistoryData>(record);
            oct && type == QLXChartType::bar) {
            // The index is the list's former size, so the view draws the chart just added and not
            // one that was there before.
            QLXOctHistoryChartView view(oct, std::static_pointer_cast<QLXOctHistoryCfg>(list), before);
            view.resize(1000, 438);
            view.show();
            QVERIFY(view.chart());
            QCOMPARE(view.chart()->plottableCount(), 1);
            auto *bars = qobject_cast<QCPBars *>(view.chart()->plottable(0));
            // A plottable without data would still be counted above, so the bars themselves are
            // checked too.
            QVERIFY(bars && bars->data()->size() > 0);
        }
    }

    void topBarAndAboutPopup()
    {
        ShellEnv s;
        KitWindow w;
        QList<QUrl> opened;
        // Collects the addresses in a list and so keeps the test from starting a browser.
        QLXAboutPopup::openUrl() = [&opened](const QUrl &u) { opened << u; };
        auto *view = new QLXMainViewPage(w.window.get());
        view->resize(w.window->size());
        view->show();
        // Lets the layout settle first, because the clicks and the position check below depend on
        // where the buttons end up.
        QApplication::processEvents();
        QCOMPARE(view->dataTab()->label()->shownText(), QStringLiteral("数据查看"));
        QVERIFY(view->dataTab()->isChosen());
        QVERIFY(!view->deviceTab()->isChosen());
        QCOMPARE(QLXTooltip::textOf(view->aboutButton()), QStringLiteral("个人中心"));
        QCOMPARE(QLXTooltip::textOf(view->settingsButton()), QStringLiteral("设置"));

        clickOn(view->deviceTab());
        QCOMPARE(s.usr().mainViewIndex.value(), 1);
        QVERIFY(view->deviceTab()->isChosen());

        clickOn(view->aboutButton());
        QVERIFY(w.overlay->hasPopup());
        auto *popup = w.overlay->findChild<QWidget *>(QStringLiteral("aboutPopup"));
        QVERIFY(popup);
        // The button and the pop-up are both mapped to window coordinates, as they have different
        // parents.
        const QRect anchor(view->aboutButton()->mapTo(w.window.get(), QPoint(0, 0)),
                           view->aboutButton()->size());
        const QRect card(popup->mapTo(w.window.get(), QPoint(0, 0)), popup->size());
        // bottom() is the last row inside the button, so 1 leads to the first row below it and 10
        // is the gap. A button in rows 10 to 39 puts the card at 50.
        QCOMPARE(card.top(), anchor.bottom() + 1 + 10);
        QVERIFY(card.right() <= w.window->width());
        clickOn(popup->findChild<QWidget *>(QStringLiteral("aboutSiteButton")));
        QVERIFY(!w.overlay->hasPopup());
        // The address is chosen at the click, so the same button must open the other page after
        // the language changes.
        s.usr().language.set(1);
        clickOn(view->aboutButton());
        clickOn(w.overlay->findChild<QWidget *>(QStringLiteral("aboutSiteButton")));
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.morvane.example/zh")),
                                      QUrl(QStringLiteral("https://www.morvane.example/en"))}));
        // The former function writes to a list that ends with this test, so a harmless one takes
        // its place.
        QLXAboutPopup::openUrl() = [](const QUrl &) {};

        // The click that closes the pop-up still switches the tab beneath it.
        clickOn(view->dataTab());
        QCOMPARE(s.usr().mainViewIndex.value(), 0);
        clickOn(view->aboutButton());
        QVERIFY(w.overlay->hasPopup());
        clickOn(view->deviceTab());
        QVERIFY(!w.overlay->hasPopup());
        QCOMPARE(s.usr().mainViewIndex.value(), 1);
    }

    void aboutButtonLabelFits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh") << QStringLiteral("zh_CN");
        QTest::newRow("en") << QStringLiteral("en_US");
    }

    void aboutButtonLabelFits()
    {
        QFETCH(QString, locale);
        ShellEnv s;
        KitWindow w;
        // The application's fonts for the language, as at start-up.
        const QFont appFont = QApplication::font();
        registerUiFonts();
        // Language index and locale must name the same language: 1 goes with en_US and 0 with
        // zh_CN.
        s.usr().language.set(locale == QLatin1String("en_US") ? 1 : 0);
        themeDarkData();
        Registry::locale().set(locale);
        auto *view = new QLXMainViewPage(w.window.get());
        view->resize(w.window->size());
        view->show();
        QApplication::processEvents();
        clickOn(view->aboutButton());
        auto *button = w.overlay->findChild<QLXElevatedButton *>(QStringLiteral("aboutSiteButton"));
        QVERIFY(button);
        // A label that had been cut to fit would show a text other than its full one.
        QCOMPARE(button->shownText(), button->labelText());
        QVERIFY(button->width() >= 200);
        auto *popup = w.overlay->findChild<QWidget *>(QStringLiteral("aboutPopup"));
        // A longer label widens the pop-up, so its right edge is checked against the window in
        // each language.
        QVERIFY(QRect(popup->mapTo(w.window.get(), QPoint()), popup->size()).right() <= w.window->width());
        QApplication::setFont(appFont);
    }
};

QTEST_MAIN(TstMainView)
#include "tst_main_view.moc"
