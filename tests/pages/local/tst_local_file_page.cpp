// The local files panel and its dialogs, driven as a user would.
#include "../../utils/kit_test_util.h"
#include "card/qlx_tree_panel.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_record_memory.h"
#include "pages/local/qlx_local_add_file.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/local/qlx_local_folder_dialogs.h"
#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "platform/ui_hooks.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {
// Takes the place of the system's file dialogs, which a test cannot click. A test fills files
// first and then calls pickFiles(); openFiles() answers with that list without waiting. The save
// and folder dialogs answer with an empty string.
class FakeDialogs : public FileDialogs
{
public:
    QStringList files;
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return files; }
    QCoro::Task<QString> saveFile(QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};

// The separator that joins group names into the paths getNode() and the dialogs use, such as "Site
// A" + sep() + "Day 1".
QString sep()
{
    return QLXLocalManage::separator();
}

// Sends one left-button event straight to w, whatever lies under the point. That is how a drag
// works too: the pressed row goes on getting the moves while the pointer is over another row. The
// buttons argument is the state after the event, so a press and a move pass LeftButton and a
// release passes NoButton.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const QPointF global = w->mapToGlobal(QPointF(local));
    QMouseEvent e(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

// Drives the local files panel against real files. A test writes records below store, names its
// groups in local_manage.json, loads the tree and shows the page, then clicks rows, menus and
// dialogs and checks the toast, the files on disk and the hub's selection. loadSample() waits
// until every record is in; loadOpened() returns before that, for the tests about what happens
// meanwhile.
class TstLocalFilePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void rowsOpenSelectAndSurviveSearch();
    void searchShowsItsFirstRow();
    void manyGroupsGetTheirRowsInBatchesInOrder();
    void rowsShowTheRecordKindOnceParsed();
    void missingGroupAndUnreadableFileAreGreyedWithWhy();
    void unparsedRecordKeepsItsRowUnderThePointer();
    void rowsShowTheUnseenCharactersOfAName();
    void unreadableRecordIsToldReplacedAndDeleted();
    void groupMenuStaysWithItsRowWhileRecordsParse();
    void importNeedsAGroup();
    void dialogsPresetTheSelectedGroup();
    void deleteSelectsTheNextFile();
    void caseTwinFoldersGetWhatTheUserChose();
    void dragMovesIntoTheTargetsGroup();
    void newGroupChecks_data();
    void newGroupChecks();
    void newGroupParentBoxShowsStoragePath();
    void editGroup();
    void importDialog();

private:
    QLXLocalManage &tree() { return *QLXConfig::to()->qlxLocalManage; }
    // Writes a small record of three rows; the suffix is added here, so "Site B/c" becomes Site
    // B/c.tsv below store, or below the folder given as the second argument.
    void record(const QString &relative, const QString &to = QString())
    {
        RecordSpec spec;
        spec.rows = 3;
        RecordGenerator::write(QDir(to.isEmpty() ? store : to).filePath(relative + QStringLiteral(".tsv")),
                               spec);
    }
    // Gives the tree most tests start from, six rows when all is open: Site A, Day 1, a, b, Site
    // B, c. Both groups name store as their root, because a group's folder is that root plus the
    // group's name.
    void loadSample()
    {
        record(QStringLiteral("Site A/Day 1/a"));
        record(QStringLiteral("Site A/Day 1/b"));
        record(QStringLiteral("Site B/c"));
        ojson list = ojson::array();
        for (const char *n : {"Site A", "Site B"})
            list.push_back({{"name", n}, {"rootLocalPath", qlxjson::toStd(store)}});
        // The list must be on disk before load(), which reads the groups from it.
        writeTestFile(env->dataFile(QStringLiteral("local_manage.json")),
                      QByteArray::fromStdString(ojson{{"list", list}}.dump()));
        tree().load();
        QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    }
    QLXLocalFilePage *makePage()
    {
        // The window is the parent and so deletes the page; the member is only a plain pointer,
        // which cleanup() sets to null before the window goes.
        page = new QLXLocalFilePage(kw->window.get());
        page->setGeometry(0, 0, 360, 500);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    // The list holds this one group; the page shows it, open as every group
    // starts, before any of its records can come in (they come only after
    // this step).
    void loadOpened(const QString &group)
    {
        // The inner pairs, each starting with a string, make one JSON object; the braces around
        // them make the array that holds it.
        const ojson list{{{"name", qlxjson::toStd(group)}, {"rootLocalPath", qlxjson::toStd(store)}}};
        writeTestFile(env->dataFile(QStringLiteral("local_manage.json")),
                      QByteArray::fromStdString(ojson{{"list", list}}.dump()));
        makePage();
        tree().load();
        page->repaintTree();
    }
    // Gives null when no row of that name is shown. Rows can be made anew after a search or a
    // change of the tree, so tests look a row up again instead of keeping the pointer.
    TreeTile *row(const QString &name) const { return page->tileNamed(name); }
    // The tooltip over a row's name.
    static QString nameTip(TreeTile *r)
    {
        for (auto *l : r->findChildren<QLabel *>())
            if (l->text() == r->node()->name)
                return QLXTooltip::textOf(l->parentWidget());
        // Differs from an empty string on purpose: an empty tooltip means a name with nothing to
        // complain about, while this means that no label with the name was found.
        return QStringLiteral("(no name)");
    }
    // Lets new rows take their place before they are clicked.
    static void settle()
    {
        // Delivers what is already posted, such as layout requests, before the rest of the queue
        // is handled.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void openAll()
    {
        // The order counts: the row of Day 1 exists only once Site A is open.
        for (const char *g : {"Site A", "Day 1", "Site B"}) {
            auto *r = row(QString::fromUtf8(g));
            QVERIFY(r && r->chevron());
            // Only a closed group is clicked, as a click on the chevron of an open one would close
            // it. The row is then looked up by name again, since opening may have replaced it.
            if (!r->entry().expanded) {
                settle();
                clickOn(r->chevron());
                QTRY_VERIFY(row(QString::fromUtf8(g)) && row(QString::fromUtf8(g))->entry().expanded);
            }
        }
    }
    // Finds the dialog's body by the key of its overlay panel. The result is null when the panel
    // is not open or holds another kind of dialog, so a QVERIFY on it also proves that the click
    // opened the right one.
    template <class T> T *dialog(const char *key)
    {
        auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QString::fromUtf8(key)));
        return win ? win->findChild<T *>() : nullptr;
    }
    QString toast() const { return kw->overlay->currentToastText(); }

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    QLXData *hub = nullptr;
    QLXLocalFilePage *page = nullptr;
    QString store;
    // Not owned: FileDialogs::install() takes the object, and this pointer is kept so that a test
    // can fill in the files to pick.
    FakeDialogs *dialogs = nullptr;
};

void TstLocalFilePage::init()
{
    env = std::make_unique<TestEnv>();
    env->startTranslations();
    env->startConfig();
    hub = Registry::put(std::make_unique<QLXData>());
    kw = std::make_unique<KitWindow>();
    store = QDir(env->docsDir()).filePath(QStringLiteral("store"));
    QDir().mkpath(store);
    // Static settings, shortened so that a held press becomes a drag after 20 ms and an import
    // starts after 10 ms.
    DragAndDropTreeTile::longPressMs() = 20;
    QLXLocalAddFile::importDelayMs() = 10;
    auto fake = std::make_unique<FakeDialogs>();
    // Taken before the move, which leaves fake empty.
    dialogs = fake.get();
    FileDialogs::install(std::move(fake));
}

void TstLocalFilePage::cleanup()
{
    // Takes the fake out again, so the dialogs pointer must not be used until the next init() sets
    // it.
    FileDialogs::install(nullptr);
    page = nullptr;
    kw.reset();
    env.reset();
}

// More groups than one turn of the event loop makes rows for: the first
// rows at once, the others on the next turns; a repaint meanwhile starts over
// with the rows made so far, so every group ends with one row, in order.
void TstLocalFilePage::manyGroupsGetTheirRowsInBatchesInOrder()
{
    ojson list = ojson::array();
    QStringList names;
    for (int i = 0; i < 450; ++i) {
        // Padded to three digits, the names run from G000 to G449, so their alphabetical order is
        // also the order of the list. Each gets a folder, so that none of them counts as missing.
        names << QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(QDir(store).filePath(names.last()));
        list.push_back({{"name", qlxjson::toStd(names.last())}, {"rootLocalPath", qlxjson::toStd(store)}});
    }
    writeTestFile(env->dataFile(QStringLiteral("local_manage.json")),
                  QByteArray::fromStdString(ojson{{"list", list}}.dump()));
    tree().load();
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    makePage();
    const size_t first = page->tiles().size();
    // Some rows must be there at once, but fewer than all 450; otherwise the rest of the test
    // would not see a second batch.
    QVERIFY(first > 0 && first < size_t(names.size()));
    page->repaintTree(); // a selection or a record coming in meanwhile
    // The repaint must add to the first batch; starting from nothing each time, frequent repaints
    // could keep the list from ever being finished.
    QVERIFY(page->tiles().size() > first);
    QTRY_COMPARE(page->tiles().size(), size_t(names.size()));
    QStringList shown;
    for (TreeTile *t : page->tiles())
        shown << t->node()->name;
    QCOMPARE(shown, names);
    // Counts the row widgets below the page, not just those in tiles(), so that a row made twice
    // and left behind would show.
    QCOMPARE(page->findChildren<TreeTile *>().size(), qsizetype(names.size()));
}

void TstLocalFilePage::rowsOpenSelectAndSurviveSearch()
{
    loadSample();
    makePage();
    // Groups start open, their records in sight; an open group's chevron
    // points up, as in the device tree and a drop-down list.
    QCOMPARE(int(page->tiles().size()), 6);
    for (const char *g : {"Site A", "Day 1", "Site B"})
        QCOMPARE(row(QString::fromUtf8(g))->chevron()->currentImage(), QStringLiteral("images/arrow_up.png"));
    auto *title = page->findChild<QLXText *>(QStringLiteral("localFilesTitle"));
    QVERIFY(title);
    QCOMPARE(title->shownText(), QStringLiteral("本地文件"));

    // Tapping a group's name does nothing; its chevron closes and opens it.
    clickOn(row(QStringLiteral("Site A")));
    QVERIFY(!hub->selectedLocalNode.value());
    QCOMPARE(int(page->tiles().size()), 6);
    settle();
    clickOn(row(QStringLiteral("Site A"))->chevron());
    // Closing Site A hides Day 1, a and b, which leaves Site A, Site B and c.
    QTRY_COMPARE(int(page->tiles().size()), 3);
    QCOMPARE(row(QStringLiteral("Site A"))->chevron()->currentImage(),
             QStringLiteral("images/arrow_down.png"));
    openAll();
    QCOMPARE(int(page->tiles().size()), 6);
    QVERIFY(!row(QStringLiteral("a"))->chevron());

    settle();
    auto *a = row(QStringLiteral("a"));
    clickOn(a);
    // The hub holds the very node the row shows, not merely one of the same name.
    QCOMPARE(hub->selectedLocalNode.value().get(), a->node());
    QVERIFY(hub->workSpaceViewType.value() == QLXWorkSpaceViewType::local);
    // The row is tested for null on each try, because the list may be rebuilt while this waits.
    QTRY_VERIFY(row(QStringLiteral("a")) && row(QStringLiteral("a"))->isSelected());

    // Opened groups stay open through a search and after it.
    hub->searchText.set(QStringLiteral("c"));
    hub->updateSearch();
    // Only c matches, and its group Site B stays as the way to it, so two rows are left.
    QTRY_COMPARE(int(page->tiles().size()), 2);
    QVERIFY(row(QStringLiteral("Site B"))->entry().expanded);
    hub->searchText.set(QString());
    hub->updateSearch();
    QTRY_COMPARE(int(page->tiles().size()), 6);
    QVERIFY(row(QStringLiteral("Day 1"))->entry().expanded);
    // The rows are new copies; the open record's row keeps its highlight.
    QVERIFY(row(QStringLiteral("a"))->isSelected());
    // The record behind the selection must still be loaded after the search has rebuilt the rows.
    QVERIFY(hub->selectedLocalNode.value()->data);
}

void TstLocalFilePage::searchShowsItsFirstRow()
{
    // Thirty more records, r00 to r29, make the list much longer than the 200 px given to the page
    // below, so that it can scroll.
    for (int i = 0; i < 30; ++i)
        record(QStringLiteral("Site A/r%1").arg(i, 2, 10, QLatin1Char('0')));
    loadSample();
    makePage();
    page->setGeometry(0, 0, 360, 200);
    QCoreApplication::processEvents();
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // The first turn sets a search, the second clears it. "r1" finds r10 to r19, which with their
    // group still do not fit in 200 px, so the second turn can scroll to the end as well.
    for (const QString &text : {QStringLiteral("r1"), QString()}) {
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        hub->searchText.set(text);
        hub->updateSearch();
        QTRY_COMPARE(bar->value(), 0);
        QCoreApplication::processEvents();
        // Checked once more after the pending events, as a late layout could still move the list
        // away from its top.
        QCOMPARE(bar->value(), 0);
    }
}

// The rows come before the records; a row learns its record's kind (its
// icon) when the record is in.
void TstLocalFilePage::rowsShowTheRecordKindOnceParsed()
{
    RecordSpec spec;
    spec.app = QLXAppType::fft;
    spec.rows = 3;
    RecordGenerator::write(QDir(store).filePath(QStringLiteral("Site F/spectra.tsv")), spec);
    loadOpened(QStringLiteral("Site F"));
    QVERIFY(row(QStringLiteral("spectra")));
    // Proves that the row above came from the file's name alone, before its record was parsed.
    QVERIFY(!tree().isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    // The kind's icon is the row's 16 by 16 label. The row is looked up on each call, because the
    // caller repeats this until the icon changes.
    auto icon = [this]() -> QImage {
        for (auto *l : row(QStringLiteral("spectra"))->findChildren<QLabel *>())
            if (l->size() == QSize(16, 16))
                return l->pixmap().toImage();
        return QImage();
    };
    // Drawn at the page's own pixel ratio; at another ratio the image would have another size and
    // could not equal the one in the row.
    const QImage fft = QLXAssets::pixmap(QStringLiteral("images/fft.png"), QSize(16, 16), Qt::white,
                                         page->devicePixelRatioF())
                           .toImage();
    QVERIFY(!fft.isNull());
    QTRY_COMPARE(icon(), fft);
}

void TstLocalFilePage::missingGroupAndUnreadableFileAreGreyedWithWhy()
{
    record(QStringLiteral("Site A/a"));
    record(QStringLiteral("Site A/b"));
    // This folder is never made, so the group below it looks like one on a drive that is not
    // plugged in.
    const QString gone = QDir(env->docsDir()).filePath(QStringLiteral("unplugged"));
    ojson list = ojson::array();
    list.push_back({{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(store)}});
    list.push_back({{"name", "USB"}, {"rootLocalPath", qlxjson::toStd(gone)}});
    writeTestFile(env->dataFile(QStringLiteral("local_manage.json")),
                  QByteArray::fromStdString(ojson{{"list", list}}.dump()));
    tree().load();
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    // "b" leaves memory, and its file is away when it is read again.
    QLXRecordMemory &memory = QLXRecordMemory::instance();
    const qint64 budget = memory.budget();
    // With no room allowed, records cannot stay in memory, so b has to come from its file again.
    // The old budget is kept because the memory is one shared instance that later tests use too.
    memory.setBudget(0);
    const QString b = QDir(store).filePath(QStringLiteral("Site A/b.tsv"));
    QVERIFY(QFile::rename(b, b + QStringLiteral(".away")));
    // The node is fetched before the wait and held, as both reparse() and isParsing() are asked
    // about this same node.
    const auto bNode = tree().getVisibleFileNode(QStringLiteral("Site A"), QStringLiteral("b"));
    QVERIFY(tree().reparse(bNode.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!tree().isParsing(bNode.get()), 20000);
    memory.setBudget(budget);
    makePage();
    settle();
    QTRY_VERIFY(row(QStringLiteral("b")));
    // The brightest pixel of a row's name, and the tooltip over it.
    auto look = [](TreeTile *r) -> std::pair<int, QString> {
        QLabel *name = nullptr;
        for (auto *l : r->findChildren<QLabel *>())
            if (l->text() == r->node()->name)
                name = l;
        if (!name)
            return {-1, QString()};
        const QImage shot = r->grab().toImage();
        const QRect area(name->mapTo(r, QPoint(0, 0)), name->size());
        int brightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                brightest = std::max(brightest, qGray(shot.pixel(x, y)));
        return {brightest, QLXTooltip::textOf(name->parentWidget())};
    };
    const auto [usbBright, usbTip] = look(row(QStringLiteral("USB")));
    const auto [siteBright, siteTip] = look(row(QStringLiteral("Site A")));
    // A normal name is almost white, above 230, and a greyed one stays below 160; the wide gap
    // leaves room for differences in how fonts are drawn. The two values are printed on failure.
    QVERIFY2(siteBright > 230 && usbBright < 160,
             qPrintable(QStringLiteral("%1 %2").arg(siteBright).arg(usbBright)));
    QCOMPARE(siteTip, QStringLiteral("Site A"));
    QVERIFY2(usbTip.contains(gone + sep() + QStringLiteral("USB")), qPrintable(usbTip));
    const auto [aBright, aTip] = look(row(QStringLiteral("a")));
    const auto [bBright, bTip] = look(row(QStringLiteral("b")));
    QVERIFY2(aBright > 230 && bBright < 160, qPrintable(QStringLiteral("%1 %2").arg(aBright).arg(bBright)));
    QCOMPARE(bTip, QStringLiteral("系统找不到指定的文件: ") + store + sep() + QStringLiteral("Site A") +
                       sep() + QStringLiteral("b.tsv"));
}

// A record that does not parse at the start-up parse keeps its row: the same
// widget in the same place, its menu open, greyed with why; the open
// record keeps its highlight. A file that is no record never gets a row.
void TstLocalFilePage::unparsedRecordKeepsItsRowUnderThePointer()
{
    record(QStringLiteral("Site/a"));
    // Starts like a record but does not go on as one, so it gets a row first and fails only when
    // it is parsed.
    writeTestFile(QDir(store).filePath(QStringLiteral("Site/bad.tsv")), "AppName\tSLM\nnot a record\n");
    writeTestFile(QDir(store).filePath(QStringLiteral("Site/notes.txt")), "hello");
    loadOpened(QStringLiteral("Site"));
    QVERIFY(row(QStringLiteral("a")) && row(QStringLiteral("bad")));
    // A QPointer turns null when its widget is deleted, so the checks after loading show that this
    // same row and its menu lived through the parse.
    QPointer<TreeTile> bad = row(QStringLiteral("bad"));
    const auto shownRows = [this] {
        QList<TreeTile *> out;
        for (auto *t : page->tiles())
            out << t;
        return out;
    };
    // The widgets are compared by address and order, so a row that was replaced or has moved would
    // fail even with the right name.
    const QList<TreeTile *> before = shownRows();
    QCOMPARE(before.size(), 3); // the group, "a" and "bad"
    bad->openMenu();
    QPointer<QWidget> menu = bad->menu();
    QVERIFY(menu);
    const auto chosen = row(QStringLiteral("a"))->entry().node;
    hub->selectedLocalNode.set(chosen);
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    settle();
    QVERIFY(bad);
    QCOMPARE(row(QStringLiteral("bad")), bad.data());
    QCOMPARE(shownRows(), before); // the same rows in the same places
    QCOMPARE(bad->menu(), menu.data());
    QVERIFY(!row(QStringLiteral("notes")));
    // The reader's words for what is wrong come under the path.
    const QString why = bad->node()->master()->unreadableWhy.shown();
    QVERIFY(!why.isEmpty());
    // The tooltip has the message and the file's path on one line and the reader's reason on the
    // next.
    QCOMPARE(nameTip(bad), QStringLiteral("文件加载失败: ") + QDir(store).filePath(QStringLiteral("Site")) +
                               sep() + QStringLiteral("bad.tsv") + QLatin1Char('\n') + why);
    QVERIFY(row(QStringLiteral("a"))->isSelected());
    QCOMPARE(hub->selectedLocalNode.value(), chosen);
}

// A record that cannot be read says why when clicked, takes a good file of
// its name when the user agrees, and, its file gone, is moved with the true
// reason and deleted without a fault.
void TstLocalFilePage::unreadableRecordIsToldReplacedAndDeleted()
{
    record(QStringLiteral("Site/a"));
    record(QStringLiteral("Site/Day/c"));
    // Two broken records for two endings: this one is replaced by a good file, the other loses its
    // file and is then moved and deleted.
    const QString bad = QDir(store).filePath(QStringLiteral("Site/bad.tsv"));
    const QString gone = QDir(store).filePath(QStringLiteral("Site/gone.tsv"));
    for (const QString &f : {bad, gone})
        writeTestFile(f, "AppName\tSLM\nnot a record\n");
    loadOpened(QStringLiteral("Site"));
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    settle();

    QVERIFY(row(QStringLiteral("bad")) && row(QStringLiteral("gone")));
    clickOn(row(QStringLiteral("bad")));
    QTRY_COMPARE(toast(), QStringLiteral("文件加载失败"));
    // A record that fails to load is still selected, so the user can see which one the message is
    // about.
    QVERIFY(row(QStringLiteral("bad"))->isSelected());

    const QString in = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    record(QStringLiteral("bad"), in);
    // Kept to show, byte for byte, that answering "no" leaves the old file alone.
    const QByteArray broken = readTestFile(bad);
    // Asked whether the good file replaces the bad one: "no" is a choice,
    // not a failure; nothing is imported, and the user is told so.
    auto importBad = [&](const char *answer) {
        clickOn(page->importButton());
        auto *imp = dialog<QLXLocalAddFile>("localAddFile");
        QVERIFY(imp);
        dialogs->files = {in + QStringLiteral("/bad.tsv")};
        imp->pickFiles();
        // Picking files runs as a coroutine, so the list is waited for before confirm() looks at
        // it.
        QTRY_COMPARE(imp->files.size(), 1);
        imp->confirm();
        QTRY_VERIFY(kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
        auto *ask = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXToastUtil::confirmKey()));
        QVERIFY(ask);
        QVERIFY(ask->findChild<QLabel *>(QStringLiteral("replaceQuestion"))
                    ->text()
                    .endsWith(QStringLiteral("bad")));
        clickOn(ask->findChild<QLXElevatedButton *>(QString::fromLatin1(answer)));
    };
    importBad("cancelButton");
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFile")));
    QCOMPARE(toast(), QStringLiteral("未导入任何文件"));
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("QLXErrorDialog")));
    QCOMPARE(readTestFile(bad), broken);
    // After "no" the record is still marked as unreadable, so the question can come again below.
    QVERIFY(!row(QStringLiteral("bad"))->node()->master()->unreadable.isEmpty());

    importBad("confirmButton");
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFile")));
    QCOMPARE(toast(), QStringLiteral("导入成功"));
    QCOMPARE(readTestFile(bad), readTestFile(in + QStringLiteral("/bad.tsv")));
    // An empty tooltip means the record was read again after the import and is no longer greyed.
    QTRY_VERIFY(row(QStringLiteral("bad")) && nameTip(row(QStringLiteral("bad"))).isEmpty());

    QVERIFY(QFile::remove(gone));
    // Holds the node itself, not the row, since the row is gone once the record is deleted.
    const auto goneRow = row(QStringLiteral("gone"))->entry().node;
    const auto day = tree().getVisibleFileNode(QStringLiteral("Site"), QStringLiteral("Day"));
    // The move fails because the file is no longer there, and false tells the caller that nothing
    // was moved. The attempt also changes the reason shown: the tooltip now says that the file is
    // missing instead of that it could not be loaded.
    QVERIFY(!page->onNodeAccepted(goneRow.get(), day, QLXDropPosition::inside));
    QCOMPARE(toast(), QStringLiteral("系统找不到指定的文件"));
    QTRY_VERIFY(nameTip(row(QStringLiteral("gone"))).startsWith(QStringLiteral("系统找不到指定的文件: ")));
    // Deleting succeeds without a file on disk, as otherwise the user could never get rid of the
    // row.
    QVERIFY(page->deleteConfirmed(goneRow));
    QCOMPARE(toast(), QStringLiteral("删除成功"));
    QTRY_VERIFY(!row(QStringLiteral("gone")));
}

// A name holding a right-to-left override reads as it is stored, not as
// another name: "a_<U+202E>evil" would show as "a_live".
void TstLocalFilePage::rowsShowTheUnseenCharactersOfAName()
{
    const QString name = QString::fromUtf8("a_\u202Eevil");
    record(QStringLiteral("Site/") + name);
    loadOpened(QStringLiteral("Site"));
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    settle();
    TreeTile *r = row(name);
    QVERIFY(r);
    QStringList shown;
    for (QLabel *l : r->findChildren<QLabel *>())
        if (auto *plain = dynamic_cast<qlxtreepanel::PlainElidedLabel *>(l))
            shown << plain->shown();
    QCOMPARE(shown, QStringList{QStringLiteral("a_[U+202E]evil")});
}

// Every record that comes in shows the tree again: the rows stay the same
// widgets, so a menu opened meanwhile stays open under its row, with the
// pointer's hover and the highlight where they were.
void TstLocalFilePage::groupMenuStaysWithItsRowWhileRecordsParse()
{
    RecordSpec spec;
    // Twelve records of 20000 rows keep the parser busy long enough for the menu to be used
    // meanwhile; a seed of its own, 1 to 12, gives each one different data.
    spec.rows = 20000;
    for (int i = 0; i < 12; ++i) {
        spec.seed = quint32(i + 1);
        RecordGenerator::write(
            QDir(store).filePath(QStringLiteral("Site D/day %1.tsv").arg(i, 2, 10, QChar(u'0'))), spec);
    }
    // Pick a file and open the group's menu before any record is in.
    loadOpened(QStringLiteral("Site D"));
    QVERIFY(!tree().isLoaded());
    TreeTile *group = row(QStringLiteral("Site D"));
    TreeTile *file = row(QStringLiteral("day 03"));
    QVERIFY(group && file);
    hub->selectedLocalNode.set(file->entry().node);
    QVERIFY(file->isSelected());
    group->openMenu();
    QPointer<QWidget> menu = group->menu();
    QVERIFY(menu);
    const auto entries = group->menuEntries();
    QCOMPARE(entries.size(), 2);
    // Where the menu lies relative to the button that opened it. Both points are global, so the
    // result changes only if the menu and its row move apart.
    const auto offset = [&] {
        return menu->mapToGlobal(QPoint()) - group->moreButton()->mapToGlobal(QPoint());
    };
    settle();
    const QPoint under = offset();
    QVERIFY(under.y() > 0);

    // Counts how often the tree is announced again; without at least one such change, the checks
    // after the loop would prove nothing.
    QSignalSpy shown(tree().treeChanged.notifier(), &ObservableNotifier::changed);
    QElapsedTimer clock;
    clock.start();
    // At least one hover, also when a fast machine has parsed every record
    // by now.
    for (int i = 0; i == 0 || !tree().isLoaded(); ++i) {
        QVERIFY2(clock.elapsed() < 20000, "records still loading");
        QWidget *entry = entries.at(i % 2);
        // The entry hovered in the turn before is left first, as a real pointer does, so
        // menuHovered ends on the new one: 0, 1, 0 and so on.
        unhover(entries.at((i + 1) % 2));
        hover(entry);
        QCOMPARE(group->menuHovered.value(), i % 2);
        QTest::qWait(2);
    }
    settle();
    QVERIFY(shown.count() > 0);
    // Compared with the pointers taken before the first record came in: the same row, the same
    // menu and the same distance between them.
    QCOMPARE(row(QStringLiteral("Site D")), group);
    QCOMPARE(group->menu(), menu.data());
    QVERIFY(kw->overlay->hasPopup());
    QCOMPARE(offset(), under);
    QCOMPARE(row(QStringLiteral("day 03")), file);
    QVERIFY(file->isSelected());
    QVERIFY(group->menuHovered.value() >= 0);

    // The menu still acts on its group.
    clickOn(group->menuEntries().at(1));
    auto *edit = dialog<QLXLocalEditFolder>("localModifiedFolder");
    QVERIFY(edit);
    QCOMPARE(edit->groupName.value(), QStringLiteral("Site D"));
    QVERIFY(!kw->overlay->hasPopup());
}

void TstLocalFilePage::importNeedsAGroup()
{
    // No list was written, so the tree has no groups and the import has nowhere to put a file: a
    // toast says so and no panel opens.
    tree().load();
    makePage();
    clickOn(page->importButton());
    QCOMPARE(toast(), QStringLiteral("请先添加分组"));
    QVERIFY(kw->overlay->openPanelKeys().isEmpty());
    clickOn(page->addFolderButton());
    auto *add = dialog<QLXLocalAddFolder>("localAddFolder");
    QVERIFY(add);
    // Without a parent the new group is a root, and only a root asks for a storage folder.
    QVERIFY(add->parentGroup.value().isEmpty());
    QVERIFY(add->isRoot.value());
    QVERIFY(add->form()->storageBox());
    clickOn(add->findChild<QLXElevatedButton *>(QStringLiteral("cancelButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFolder")));
}

void TstLocalFilePage::dialogsPresetTheSelectedGroup()
{
    loadSample();
    makePage();
    openAll();
    settle();
    clickOn(row(QStringLiteral("a")));
    const QString day = QStringLiteral("Site A") + sep() + QStringLiteral("Day 1");
    clickOn(page->importButton());
    auto *import = dialog<QLXLocalAddFile>("localAddFile");
    QVERIFY(import);
    QCOMPARE(import->parentGroup.value(), day);
    QCOMPARE(import->groupBox()->shownChoice(), day);
    page->openAddFolder(); // the import dialog keeps the panel from taps
    auto *add2 = dialog<QLXLocalAddFolder>("localAddFolder");
    QVERIFY(add2);
    QCOMPARE(add2->parentGroup.value(), day);
    // A group inside another lies in its parent's folder, so there is no storage path to ask for.
    QVERIFY(!add2->form()->storageBox());
}

void TstLocalFilePage::deleteSelectsTheNextFile()
{
    loadSample();
    makePage();
    openAll();
    // Deletes one row the way a user does, through its menu and the question, and checks that the
    // question names it. The title tells a file from a group.
    auto askAndConfirm = [this](const QString &name, const QString &title) {
        auto *r = row(name);
        QVERIFY(r);
        r->openMenu();
        settle();
        QVERIFY(r->menu());
        // A file's menu can only delete; a group's has a second entry for editing.
        QCOMPARE(r->menuEntries().size(), r->node()->isFile() ? 1 : 2);
        clickOn(r->menuEntries().at(0));
        auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QLXToastUtil::confirmKey()));
        QVERIFY(win);
        QCOMPARE(win->titleText()->shownText(), title);
        QVERIFY(win->findChild<QLabel *>(QStringLiteral("deleteQuestion"))->text().contains(name));
        clickOn(win->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
        QTRY_VERIFY(!kw->overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    };
    askAndConfirm(QStringLiteral("a"), QStringLiteral("删除文件"));
    QCOMPARE(toast(), QStringLiteral("删除成功"));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/Day 1/a.tsv"))));
    QVERIFY(hub->selectedLocalNode.value());
    // b was the next file in the same group, so the selection moves there.
    QCOMPARE(hub->selectedLocalNode.value()->name, QStringLiteral("b"));
    QTRY_VERIFY(row(QStringLiteral("b")) && row(QStringLiteral("b"))->isSelected());
    QVERIFY(readTestFile(env->dataFile(QStringLiteral("nodes.json"))).contains("b.tsv"));

    askAndConfirm(QStringLiteral("b"), QStringLiteral("删除文件"));
    // No file is left in Day 1, so the selection becomes empty instead of jumping to a record in
    // another group.
    QVERIFY(!hub->selectedLocalNode.value());

    // A failed delete says so and keeps the group.
    QDir(store).rename(QStringLiteral("Site B"), QStringLiteral("elsewhere"));
    askAndConfirm(QStringLiteral("Site B"), QStringLiteral("删除分组"));
    QCOMPARE(toast(), QStringLiteral("系统找不到指定的文件"));
    // Still Site A and Site B: a group whose folder could not be deleted stays in the tree.
    QCOMPARE(tree().localNodes.size(), 2);
}

void TstLocalFilePage::caseTwinFoldersGetWhatTheUserChose()
{
    if (QLXLocalManage::fileNamesIgnoreCase())
        QSKIP("this file system does not tell letter case apart");
    // Group "G" holds the twins "X" and "x", made outside the program; "x"
    // holds the records "B", "a" and "b", in the tree's order.
    for (const char *name : {"G/X/B", "G/x/B", "G/x/a", "G/x/b"})
        record(QString::fromUtf8(name));
    const ojson list{{{"name", "G"}, {"rootLocalPath", qlxjson::toStd(store)}}};
    writeTestFile(env->dataFile(QStringLiteral("local_manage.json")),
                  QByteArray::fromStdString(ojson{{"list", list}}.dump()));
    tree().load();
    QTRY_VERIFY_WITH_TIMEOUT(tree().isLoaded(), 20000);
    makePage();
    const QString twin = QStringLiteral("G") + sep() + QStringLiteral("x");
    const auto lower = tree().getNode(twin);
    QVERIFY(lower);
    QCOMPARE(QLXLocalManage::getLocalPath(lower.get()), QDir(store).filePath(QStringLiteral("G/x")));
    QCOMPARE(tree().getAllGroup(), (QStringList{"G", QStringLiteral("G") + sep() + "X", twin}));

    // An import into "G/x" lands in G/x.
    const QString in = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    record(QStringLiteral("fresh"), in);
    // The dialogs take their parent group from the selection, so selecting the lower-case folder
    // decides where the import goes.
    hub->selectedLocalNode.set(lower);
    clickOn(page->importButton());
    auto *imp = dialog<QLXLocalAddFile>("localAddFile");
    QVERIFY(imp);
    QCOMPARE(imp->parentGroup.value(), twin);
    dialogs->files = {in + "/fresh.tsv"};
    imp->pickFiles();
    QTRY_COMPARE(imp->files.size(), 1);
    imp->confirm();
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFile")));
    QCOMPARE(toast(), QStringLiteral("导入成功"));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("G/x/fresh.tsv"))));
    // The other twin is checked as well, because a mix-up would put the file there and not simply
    // lose it.
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("G/X/fresh.tsv"))));
    QCOMPARE(lower->children.back()->name, QStringLiteral("fresh"));

    // A new group under "G/x" is made as G/x/N.
    hub->selectedLocalNode.set(lower);
    clickOn(page->addFolderButton());
    auto *add = dialog<QLXLocalAddFolder>("localAddFolder");
    QVERIFY(add);
    QCOMPARE(add->parentGroup.value(), twin);
    QTest::keyClicks(add->form()->nameBox()->field(), QStringLiteral("N"));
    clickOn(add->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFolder")));
    QVERIFY(QFileInfo(QDir(store).filePath(QStringLiteral("G/x/N"))).isDir());
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("G/X/N"))));
    QCOMPARE(hub->selectedLocalNode.value()->parentNode(), lower);

    // Deleting the open record "a" opens its neighbour "b", not "B".
    QCOMPARE(
        QStringList({lower->children.at(0)->name, lower->children.at(1)->name, lower->children.at(2)->name}),
        (QStringList{"B", "a", "b"}));
    // lower is a master node, whereas the selection and the delete work on the shown nodes, so the
    // shown one for "a" is fetched first.
    const LocalNodePtr a = tree().getVisibleNode(lower->children.at(1).get());
    QVERIFY(a);
    hub->selectedLocalNode.set(a);
    QVERIFY(page->deleteConfirmed(a));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("G/x/a.tsv"))));
    const auto next = hub->selectedLocalNode.value();
    QVERIFY(next);
    QCOMPARE(next->name, QStringLiteral("b"));
    // After the delete the children are B, b and fresh, with N beside them, so index 1 is now b;
    // comparing the master rules out a node that merely has the same name.
    QCOMPARE(next->master(), lower->children.at(1).get());
}

void TstLocalFilePage::dragMovesIntoTheTargetsGroup()
{
    loadSample();
    makePage();
    openAll();
    auto *c = static_cast<DragAndDropTreeTile *>(row(QStringLiteral("c")));
    auto *a = row(QStringLiteral("a"));
    QVERIFY(c && a);
    // For a row 32 px high, 0.29 of it is 9.28 px and still above, 0.3 is 9.6 px and already
    // inside, and 0.6 is 19.2 px and below: each limit belongs to the zone under it.
    QCOMPARE(mapDropPosition(0.29 * 32, 32), QLXDropPosition::above);
    QCOMPARE(mapDropPosition(0.3 * 32, 32), QLXDropPosition::inside);
    QCOMPARE(mapDropPosition(0.6 * 32, 32), QLXDropPosition::below);

    sendMouse(c, QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
    // The drag begins only after the press has been held for the long-press time, so this waits
    // before the pointer moves.
    QTRY_VERIFY(c->isDragging());
    auto *feedback = qobject_cast<QLabel *>(c->dragFeedback());
    QVERIFY(feedback);
    // The picture is the row alone: nothing is drawn beside its box, in its indent.
    const QImage picture = feedback->pixmap().toImage();
    QCOMPARE(qAlpha(picture.pixel(1, picture.height() / 2)), 0);
    // Given in the coordinates of c, as c receives the events although the pointer is over a.
    const QPoint overA = c->mapFromGlobal(a->mapToGlobal(QPoint(20, 5))); // upper 30 %
    sendMouse(c, QEvent::MouseMove, overA, Qt::LeftButton);
    QCOMPARE(a->dropHint(), QLXDropPosition::above);
    sendMouse(c, QEvent::MouseButtonRelease, overA, Qt::NoButton);
    // Nothing of the drag stays: the picture goes with the release, no mark or faded row is left.
    for (auto *w : kw->window->findChildren<QWidget *>(QStringLiteral("dragFeedback")))
        QVERIFY(!w->isVisible());
    settle();
    for (auto *t : page->findChildren<TreeTile *>()) {
        if (!t->isVisible())
            continue;
        // A visible row must be the one the page lists under its name; an old copy left behind by
        // the drag would fail here.
        QCOMPARE(row(t->node()->name), t);
        QCOMPARE(t->dropHint(), QLXDropPosition::none);
        QVERIFY(!t->graphicsEffect());
    }

    // The mark was above a file, not on a group, yet the record goes into the group of that file,
    // and its file moves along on disk.
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site A/Day 1/c.tsv"))));
    QVERIFY(!QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/c.tsv"))));
    const auto day = tree().getNode(QStringLiteral("Site A") + sep() + QStringLiteral("Day 1"));
    QCOMPARE(day->children.back()->name, QStringLiteral("c"));
    QTRY_VERIFY(row(QStringLiteral("c")));
    QVERIFY(readTestFile(env->dataFile(QStringLiteral("nodes.json"))).contains("c.tsv"));

    // Dropping on a file of its own group changes nothing and succeeds; a
    // short press is a tap, not a drag.
    auto *b = row(QStringLiteral("b"));
    QVERIFY(page->onNodeAccepted(row(QStringLiteral("a"))->node(), b->entry().node, QLXDropPosition::inside));
    // Still a, b and c: a drop within the same group neither adds nor removes a child.
    QCOMPARE(day->children.size(), size_t(3));
    settle();
    auto *b2 = static_cast<DragAndDropTreeTile *>(row(QStringLiteral("b")));
    clickOn(b2);
    QVERIFY(!b2->isDragging());
    QVERIFY(hub->selectedLocalNode.value());
    QCOMPARE(hub->selectedLocalNode.value()->name, QStringLiteral("b"));
}

// Each row gives what is typed and what must come of it. An empty parent asks for a root group,
// and an empty toastText means that the group must be made.
void TstLocalFilePage::newGroupChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("storage"); // "store", "group", "above", "relative", "missing", "" (none)
    QTest::addColumn<QString>("toastText");
    QTest::newRow("blanks") << "   "
                            << "Site B"
                            << ""
                            << "分组名称不能为空";
    QTest::newRow("point") << "a.b"
                           << "Site B"
                           << ""
                           << "分组名称不能包含特殊字符";
    QTest::newRow("colon") << "a:b"
                           << "Site B"
                           << ""
                           << "分组名称不能包含特殊字符";
    QTest::newRow("slash") << "a/b"
                           << "Site B"
                           << ""
                           << "分组名称不能包含特殊字符";
    // The blanks around the name are typed on purpose; they must be cut off, not refused.
    QTest::newRow("hyphen and underscore") << " a-b_c "
                                           << "Site B"
                                           << ""
                                           << "";
    QTest::newRow("no storage folder") << "New"
                                       << ""
                                       << "missing"
                                       << "无效的存储路径";
    QTest::newRow("storage is a group") << "New"
                                        << ""
                                        << "group"
                                        << "其他分组已包含该路径";
    // Name and path are each fine alone, but together they give store itself, the folder that
    // already holds the other groups.
    QTest::newRow("folder holds the groups") << "store"
                                             << ""
                                             << "above"
                                             << "其他分组已包含该路径";
    QTest::newRow("relative storage folder") << "New"
                                             << ""
                                             << "relative"
                                             << "无效的存储路径";
    // Differs from "Site A" only in letter case and still counts as the same group; the message
    // repeats the name as typed.
    QTest::newRow("root exists") << "site a"
                                 << ""
                                 << "store"
                                 << "分组已存在 : site a";
    QTest::newRow("root") << "New"
                          << ""
                          << "store"
                          << "";
}

void TstLocalFilePage::newGroupChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, storage);
    QFETCH(QString, toastText);
    loadSample();
    makePage();
    // Selecting the group is what presets the dialog's parent; with nothing selected it stays a
    // root.
    if (!parent.isEmpty())
        hub->selectedLocalNode.set(tree().getNode(parent));
    clickOn(page->addFolderButton());
    auto *add = dialog<QLXLocalAddFolder>("localAddFolder");
    QVERIFY(add);
    QCOMPARE(add->parentGroup.value(), parent);
    QTest::keyClicks(add->form()->nameBox()->field(), name);
    // The dialog keeps the name as typed, blanks included; they are cut off only when the group is
    // made.
    QCOMPARE(add->groupName.value(), name);
    // Rows with a parent leave storage empty, as their dialog has no box to type it into.
    if (!storage.isEmpty()) {
        const QString path = storage == QLatin1String("store")      ? store
                             : storage == QLatin1String("group")    ? store + sep() + QStringLiteral("Site B")
                             : storage == QLatin1String("above")    ? QFileInfo(store).absolutePath()
                             : storage == QLatin1String("relative") ? QStringLiteral(".")
                                                                    : store + QStringLiteral("/nope");
        QTest::keyClicks(add->form()->storageBox()->field(), path);
    }
    clickOn(add->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    if (!toastText.isEmpty()) {
        QCOMPARE(toast(), toastText);
        // A refused name or path leaves the dialog open, so the user can correct it without typing
        // everything again.
        QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("localAddFolder")));
        return;
    }
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFolder")));
    const QString made = name.trimmed();
    // The blanks are gone by now: " a-b_c " under Site B must give the folder store/Site B/a-b_c,
    // while the root "New" gives store/New.
    const QString folder = parent.isEmpty() ? store + sep() + made : store + sep() + parent + sep() + made;
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(hub->selectedLocalNode.value()->name, made);
    QVERIFY(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))).contains("Site A"));
    if (!parent.isEmpty())
        QTRY_VERIFY(row(made)); // its parent group was opened
}

void TstLocalFilePage::newGroupParentBoxShowsStoragePath()
{
    loadSample();
    makePage();
    clickOn(page->addFolderButton());
    auto *add = dialog<QLXLocalAddFolder>("localAddFolder");
    QVERIFY(add && add->form()->storageBox());
    // Typed before a parent is chosen, to show that a path left in the box does no harm once the
    // group is no longer a root.
    QTest::keyClicks(add->form()->storageBox()->field(), store);
    add->form()->groupBox()->open();
    QTRY_VERIFY(add->form()->groupBox()->popupList());
    auto rows = add->form()->groupBox()->popupList()->findChildren<QLXElevatedButton *>();
    QVERIFY(rows.size() >= 3);
    // The list holds every group in the tree's order, so Site A is 0, its Day 1 is 1 and Site B is
    // 2.
    clickOn(rows.at(2)); // "Site B"
    QCOMPARE(add->parentGroup.value(), QStringLiteral("Site B"));
    QTRY_VERIFY(!add->form()->storageBox());
    QTest::keyClicks(add->form()->nameBox()->field(), QStringLiteral("Sub"));
    clickOn(add->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
    QTRY_VERIFY(QFileInfo(QDir(store).filePath(QStringLiteral("Site B/Sub"))).isDir());
    // The path typed earlier was not kept: a group inside another takes its place from its parent
    // and stores no root of its own.
    QVERIFY(
        tree().getNode(QStringLiteral("Site B") + sep() + QStringLiteral("Sub"))->rootLocalPath.isEmpty());

    clickOn(page->addFolderButton());
    add = dialog<QLXLocalAddFolder>("localAddFolder");
    // Clearing the parent makes it a root again, and the storage box has to come back.
    add->form()->groupBox()->clear();
    QVERIFY(add->parentGroup.value().isEmpty());
    QTRY_VERIFY(add->form()->storageBox());
}

void TstLocalFilePage::editGroup()
{
    loadSample();
    makePage();
    // Opens the edit dialog through the group's menu, where editing is entry 1. The row is looked
    // up by its present name, so after a rename the new one must be given.
    auto openEdit = [this](const QString &group) {
        settle();
        auto *r = row(group);
        r->openMenu();
        settle();
        clickOn(r->menuEntries().at(1));
        return dialog<QLXLocalEditFolder>("localModifiedFolder");
    };
    auto *edit = openEdit(QStringLiteral("Site A"));
    QVERIFY(edit);
    QCOMPARE(edit->groupName.value(), QStringLiteral("Site A"));
    QCOMPARE(edit->storagePath.value(), store);
    // The storage folder of an existing group cannot be changed here; a disabled box and a
    // read-only one are both accepted.
    QVERIFY(!edit->form()->storageBox()->field()->isEnabled() ||
            edit->form()->storageBox()->field()->isReadOnly());
    edit->confirm(); // the same name: just closes
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localModifiedFolder")));
    QVERIFY(toast().isEmpty());

    edit = openEdit(QStringLiteral("Site A"));
    QVERIFY(edit);
    // The box starts with the present name, and typed keys would be added to it.
    edit->form()->nameBox()->field()->clear();
    QTest::keyClicks(edit->form()->nameBox()->field(), QStringLiteral("Site B"));
    edit->confirm();
    QCOMPARE(toast(), QStringLiteral("修改失败:分组名称已经存在"));
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("localModifiedFolder")));

    // The dialog stayed open after the refusal, so the same one is used again.
    edit->form()->nameBox()->field()->clear();
    QTest::keyClicks(edit->form()->nameBox()->field(), QStringLiteral("SITE A"));
    edit->confirm();
    QCOMPARE(toast(), QStringLiteral("修改成功"));
    QCOMPARE(tree().localNodes.at(0)->name, QStringLiteral("SITE A")); // letter case alone is a change too
    // The folder's name is read from the listing, because on a file system that ignores case a
    // test for "SITE A" would also succeed with the old "Site A".
    QVERIFY(QDir(store).entryList(QDir::Dirs).contains(QStringLiteral("SITE A")));

    edit = openEdit(QStringLiteral("SITE A"));
    QVERIFY(edit);
    edit->form()->nameBox()->field()->clear();
    QTest::keyClicks(edit->form()->nameBox()->field(), QStringLiteral("Site X"));
    edit->confirm();
    QCOMPARE(toast(), QStringLiteral("修改成功"));
    // The records move with the renamed folder, down to those in groups below it.
    QVERIFY(QFileInfo(QDir(store).filePath(QStringLiteral("Site X/Day 1/a.tsv"))).exists());
    QTRY_VERIFY(row(QStringLiteral("Site X")));
    QVERIFY(readTestFile(env->dataFile(QStringLiteral("local_manage.json"))).contains("Site X"));
}

void TstLocalFilePage::importDialog()
{
    loadSample();
    makePage();
    const QString in = QDir(env->docsDir()).filePath(QStringLiteral("in"));
    record(QStringLiteral("x"), in);
    record(QStringLiteral("y"), in);
    writeTestFile(in + QStringLiteral("/bad.tsv"), "nothing");
    hub->selectedLocalNode.set(tree().getNode(QStringLiteral("Site B")));
    clickOn(page->importButton());
    auto *imp = dialog<QLXLocalAddFile>("localAddFile");
    QVERIFY(imp);
    QVERIFY(!imp->filesWidget());

    // x is given twice on purpose; a file already in the list is not added again, so two are left.
    dialogs->files = {in + "/x.tsv", in + "/y.tsv", in + "/x.tsv"};
    imp->pickFiles();
    QTRY_COMPARE(imp->files.size(), 2);
    QTRY_VERIFY(imp->filesWidget());
    auto removeButtons = imp->filesWidget()->findChildren<QLXIconButton *>(QStringLiteral("removeFile"));
    QCOMPARE(removeButtons.size(), 2);
    settle();
    clickOn(removeButtons.at(0));
    QTRY_COMPARE(imp->files.size(), 1);
    dialogs->files = {in + "/x.tsv"};
    imp->pickFiles();
    QTRY_COMPARE(imp->files.size(), 2);
    // Removing x left y alone, so x picked again comes after it, at index 1: a removed file is not
    // remembered as a duplicate.
    QCOMPARE(imp->files.at(1), in + "/x.tsv");

    imp->confirm();
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFile")));
    QCOMPARE(toast(), QStringLiteral("导入成功"));
    QVERIFY(QFileInfo::exists(QDir(store).filePath(QStringLiteral("Site B/x.tsv"))));
    QTRY_VERIFY(row(QStringLiteral("x"))); // the group was opened
    QVERIFY(!kw->overlay->isLoading());

    // Every file failing still reports and closes.
    clickOn(page->importButton());
    imp = dialog<QLXLocalAddFile>("localAddFile");
    imp->confirm();
    // With no file picked there is nothing to import; the toast asks for one and the dialog stays
    // open for the next steps.
    QCOMPARE(toast(), QStringLiteral("请选择导入文件"));
    // One file is no record, and x is already in Site B from the import above, so neither can be
    // taken. The dialog still closes, and the failures are told in an error dialog of their own.
    dialogs->files = {in + "/bad.tsv", in + "/x.tsv"};
    imp->pickFiles();
    QTRY_COMPARE(imp->files.size(), 2);
    imp->confirm();
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("localAddFile")));
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("QLXErrorDialog")));
}

QTEST_MAIN(TstLocalFilePage)
#include "tst_local_file_page.moc"
