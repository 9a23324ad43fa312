// The device tree panel: rows of the shown roots, status dots, selection by
// taps, busy taps and jumps, expansion, and the hub's events.
#include "../utils/kit_test_util.h"

#include "card/qlx_device_tree_tile.h"
#include "card/qlx_real_devices_page.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "main/qlx_start_up.h"
#include "platform/registry.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
bool holdsNode(const std::vector<QLXDeviceNodePtr> &nodes, const QLXDeviceNode *node)
{
    for (const auto &n : nodes)
        if (n.get() == node || holdsNode(n->children, node))
            return true;
    return false;
}

// An open the test finishes by hand.
struct PendingOpen
{
    ObservableNotifier done;
    bool result = true;
    bool finished = false;
    void finish(bool r)
    {
        result = r;
        finished = true;
        done.notify();
        QApplication::processEvents(); // the awaiting open resumes queued
    }
};
} // namespace

class TstDeviceTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void rowsOfAMeterAndItsStatusDot();
    void namesShowTheirUnseenCharacters();
    void tapsSelect_data();
    void tapsSelect();
    void failedOpenKeepsSelection();
    void secondTapWhileOpeningIsIgnored();
    void openThatNeverEndsFreesTheTree();
    void collapsedFolderStaysCollapsedUntilRebuilt();
    void jumpOpensExpandsAndSelects();
    void changeOfOneMeterUpdatesOnlyItsRows();
    void highlightStaysOnItsNodeThroughRebuilds_data();
    void highlightStaysOnItsNodeThroughRebuilds();
    void burstOfChangesIsOneUpdate();
    void longTreeHasRowWidgetsOnlyAroundTheView();
    void searchShowsItsFirstRow();
    void render();

private:
    std::shared_ptr<QLXDevice> addMeter(const QString &name, const QString &sn);
    static void setRecords(QLXDevice *d, QLXAppType app, const QStringList &names);
    QLXDeviceNodePtr root() const { return hub->searchDeviceNodes.at(0); }
    QLXDeviceNodePtr folder(int app) const { return root()->children[1]->children[size_t(app)]; }
    QStringList shownTexts() const;
    // Waits until the rows have caught up with the hub's tree.
    void settle();
    // Every row in the visible part of the tree has its widget in place.
    bool viewCovered() const;
    void tap(const QLXDeviceNode *node);
    void toggle(const QLXDeviceNode *node);

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    QLXConfig *config = nullptr;
    QLXData *hub = nullptr;
    QLXRealDevicesPage *page = nullptr;
    std::shared_ptr<QLXDevice> meter;
};

void TstDeviceTree::init()
{
    env = std::make_unique<TestEnv>();
    config = env->startConfig();
    env->startTranslations();
    hub = Registry::put(std::make_unique<QLXData>());
    meter = addMeter(QStringLiteral("Roof"), QStringLiteral("SN01"));
    setRecords(meter.get(), QLXAppType::slm, {QStringLiteral("rec-a"), QStringLiteral("rec-b")});
    hub->updateDeviceNodes();
    kw = std::make_unique<KitWindow>(QSize(360, 900));
    auto *col = new QVBoxLayout(kw->window.get());
    col->setContentsMargins(0, 0, 0, 0);
    page = new QLXRealDevicesPage();
    col->addWidget(page);
    kw->overlay->raise();
    QApplication::processEvents();
}

void TstDeviceTree::cleanup()
{
    QLXRealDevicesPage::opener() = nullptr;
    QLXRealDevicesPage::timing() = QLXRealDevicesPage::Timing();
    kw.reset();
    meter.reset();
    env.reset();
}

std::shared_ptr<QLXDevice> TstDeviceTree::addMeter(const QString &name, const QString &sn)
{
    auto d = std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, sn, QLXDeviceConnectMethod::newWork,
                                         true, QStringLiteral("127.0.0.1"));
    d->name.set(name);
    config->qlxDeviceManage->list.append(d);
    return d;
}

void TstDeviceTree::setRecords(QLXDevice *d, QLXAppType app, const QStringList &names)
{
    std::vector<std::shared_ptr<QLXSdData>> list;
    for (const QString &n : names) {
        auto sd = std::make_shared<QLXSlmRealSdData>();
        sd->name = n;
        list.push_back(sd);
        // Already in the device record cache, so opening it needs no meter.
        RecordSpec spec;
        spec.app = app;
        RecordGenerator::write(d->getRealNodeHistoryFileName(app, n), spec);
    }
    d->dataOf(app)->appSdData.assign(std::move(list));
}

QStringList TstDeviceTree::shownTexts() const
{
    QStringList out;
    for (auto *t : page->tiles())
        out << QString(t->entry().depth, QLatin1Char('>')) + t->shownText();
    return out;
}

void TstDeviceTree::settle()
{
    QTRY_VERIFY(!page->isRepaintPending() && !hub->isShownRootsRebuildPending());
}

bool TstDeviceTree::viewCovered() const
{
    const QWidget *viewport = page->scrollArea()->viewport();
    const int top = page->scrollArea()->verticalScrollBar()->value();
    const auto &rows = page->rows();
    for (int y = top; y < top + viewport->height(); y += DeviceTreeTile::kRowHeight) {
        const size_t row = size_t(y / DeviceTreeTile::kRowHeight);
        if (row >= rows.size())
            break;
        const DeviceTreeTile *tile = page->tileOf(rows[row].node.get());
        if (!tile || !tile->isVisible() || tile->y() != int(row) * DeviceTreeTile::kRowHeight ||
            tile->width() != viewport->width())
            return false;
    }
    return true;
}

void TstDeviceTree::tap(const QLXDeviceNode *node)
{
    settle();
    QApplication::processEvents(); // rows laid out after a rebuild
    DeviceTreeTile *tile = page->tileOf(node);
    QVERIFY2(tile, qPrintable(node->text));
    // Right of the text: the rest of the row takes taps too.
    clickAt(kw->window.get(), tile->mapTo(kw->window.get(), QPoint(tile->width() - 20, tile->height() / 2)));
}

void TstDeviceTree::toggle(const QLXDeviceNode *node)
{
    QApplication::processEvents();
    DeviceTreeTile *tile = page->tileOf(node);
    QVERIFY2(tile && tile->expandButton(), qPrintable(node->text));
    clickOn(tile->expandButton());
    settle();
}

// A meter's name and a record's name from the meter read as they are
// stored: a right-to-left override shows, instead of turning "a_evil" round.
void TstDeviceTree::namesShowTheirUnseenCharacters()
{
    meter->name.set(QString::fromUtf8("Roof\u202E"));
    setRecords(meter.get(), QLXAppType::slm, {QString::fromUtf8("a_\u202Eevil")});
    hub->updateDeviceNodes();
    settle();
    const QStringList texts = shownTexts();
    // The meter's row is narrow: it may end elided after the sign.
    QVERIFY2(texts.value(0).startsWith(QStringLiteral("Roof[U+")), qPrintable(texts.value(0)));
    QVERIFY(!texts.join(QString()).contains(QChar(0x202E)));
    QVERIFY2(texts.contains(QStringLiteral(">>>a_[U+202E]evil")), qPrintable(texts.join(QLatin1Char('|'))));
}

void TstDeviceTree::rowsOfAMeterAndItsStatusDot()
{
    QCOMPARE(shownTexts(),
             (QStringList{"Roof SN01", ">实时数据", ">历史回放", ">>声级计", ">>>rec-a", ">>>rec-b",
                          ">>统计分析", ">>1/1 倍频程", ">>1/3 倍频程", ">>频谱分析", ">校准记录"}));
    DeviceTreeTile *rootTile = page->tiles().front();
    QVERIFY(rootTile->statusDot());
    QCOMPARE(rootTile->dotColor(), DeviceTreeTile::disconnectedColor());
    QVERIFY(!rootTile->statusDot()->pixmap().isNull());
    // Only rows with children have the expand button.
    QVERIFY(rootTile->expandButton());
    QVERIFY(!page->tileOf(root()->children[0].get())->expandButton());
    QVERIFY(!page->tileOf(folder(0)->children[0].get())->expandButton());
    // The meter's own text: never translated, with the same text as its tooltip.
    QLabel *rootText = nullptr;
    for (auto *l : rootTile->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Roof SN01"))
            rootText = l;
    QVERIFY(rootText);
    QCOMPARE(QLXTooltip::textOf(rootText), QStringLiteral("Roof SN01"));

    // Connecting turns the dot green in place: the rows stay the same objects.
    const std::vector<DeviceTreeTile *> before = page->tiles();
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    QCOMPARE(rootTile->dotColor(), DeviceTreeTile::connectedColor());
    QCOMPARE(page->tiles(), before);
    // A silent stream on a link still up: a third colour, until values come.
    meter->realStale.set(true);
    QCOMPARE(rootTile->dotColor(), DeviceTreeTile::staleColor());
    meter->realStale.set(false);
    QCOMPARE(rootTile->dotColor(), DeviceTreeTile::connectedColor());
    meter->realStale.set(true);
    meter->connectStatus.set(QLXDeviceConnectStatus::disconnect);
    QCOMPARE(rootTile->dotColor(), DeviceTreeTile::disconnectedColor());
    meter->realStale.set(false);

    // A long name is cut, the tooltip keeps all of it.
    meter->name.set(QStringLiteral("A very long meter name on the roof of the east wing"));
    hub->updateDeviceNodes();
    settle();
    const QString full = meter->name.value() + QStringLiteral(" SN01");
    QVERIFY(page->tiles().front()->shownText().endsWith(QChar(0x2026)));
    QCOMPARE(page->tiles().front()->node()->text, full);
}

void TstDeviceTree::tapsSelect_data()
{
    QTest::addColumn<QList<int>>("path"); // child indexes from the root
    QTest::addColumn<bool>("selects");
    QTest::newRow("root") << QList<int>{} << false;
    QTest::newRow("records branch") << QList<int>{1} << false;
    QTest::newRow("app folder") << QList<int>{1, 0} << false;
    QTest::newRow("live node") << QList<int>{0} << true;
    QTest::newRow("calibration node") << QList<int>{2} << true;
    QTest::newRow("record") << QList<int>{1, 0, 1} << true;
}

void TstDeviceTree::tapsSelect()
{
    QFETCH(QList<int>, path);
    QFETCH(bool, selects);
    QLXDeviceNodePtr node = root();
    for (int i : path)
        node = node->children[size_t(i)];
    // A local record file on screen: only an open switches the view back.
    hub->workSpaceViewType.set(QLXWorkSpaceViewType::local);
    int opens = 0;
    QLXRealDevicesPage::opener() = [&](QLXDeviceNodePtr n) -> QCoro::Task<bool> {
        ++opens;
        co_return co_await hub->hitTestRealViewSelectedData(n);
    };
    const QLXDeviceNodePtr before = hub->selectedNode.value();
    tap(node.get());
    QCOMPARE(opens, selects ? 1 : 0);
    // A record is parsed off the UI thread: its open ends a little later.
    QTRY_COMPARE(hub->selectedNode.value(), selects ? node : before);
    QCOMPARE(page->tileOf(node.get())->isHighlighted(), selects);
    int highlighted = 0;
    for (auto *t : page->tiles())
        highlighted += t->isHighlighted();
    QCOMPARE(highlighted, selects ? 1 : 0);
    // A double tap opens as well.
    if (selects) {
        DeviceTreeTile *tile = page->tileOf(node.get());
        QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(tile->width() - 20, 10));
        QVERIFY(opens >= 2);
        QCOMPARE(hub->selectedNode.value(), node);
    }
}

void TstDeviceTree::failedOpenKeepsSelection()
{
    // An open that fails or that the user stops leaves the record shown
    // before on the page, and its row highlighted.
    const auto shown = folder(0)->children[0];
    QLXRealDevicesPage::opener() = [](QLXDeviceNodePtr) -> QCoro::Task<bool> { co_return true; };
    tap(shown.get());
    QCOMPARE(hub->selectedNode.value(), shown);
    QLXRealDevicesPage::opener() = [](QLXDeviceNodePtr) -> QCoro::Task<bool> { co_return false; };
    tap(folder(0)->children[1].get());
    QCOMPARE(hub->selectedNode.value(), shown);
    for (auto *t : page->tiles())
        QCOMPARE(t->isHighlighted(), t->node() == shown.get());
    QVERIFY(!page->isTapBusy());
}

void TstDeviceTree::secondTapWhileOpeningIsIgnored()
{
    auto pending = std::make_shared<PendingOpen>();
    QList<QString> asked;
    QLXRealDevicesPage::opener() = [&, pending](QLXDeviceNodePtr n) -> QCoro::Task<bool> {
        asked << n->text;
        if (!pending->finished)
            co_await qCoro(&pending->done, &ObservableNotifier::changed);
        co_return pending->result;
    };
    const auto recA = folder(0)->children[0];
    const auto recB = folder(0)->children[1];
    tap(recA.get());
    QVERIFY(page->isTapBusy());
    tap(recB.get());
    tap(root()->children[2].get());
    QCOMPARE(asked, QList<QString>{QStringLiteral("rec-a")});
    pending->finish(true);
    QCOMPARE(hub->selectedNode.value(), recA);
    QVERIFY(!page->isTapBusy());
    tap(recB.get());
    QCOMPARE(asked, (QList<QString>{QStringLiteral("rec-a"), QStringLiteral("rec-b")}));
    QCOMPARE(hub->selectedNode.value(), recB);
}

void TstDeviceTree::openThatNeverEndsFreesTheTree()
{
    QLXRealDevicesPage::timing().openGuardMs = 30;
    auto pending = std::make_shared<PendingOpen>();
    bool first = true;
    QLXRealDevicesPage::opener() = [&, pending](QLXDeviceNodePtr) -> QCoro::Task<bool> {
        if (std::exchange(first, false))
            co_await qCoro(&pending->done, &ObservableNotifier::changed);
        co_return true;
    };
    const auto recA = folder(0)->children[0];
    const auto cal = root()->children[2];
    tap(recA.get());
    QVERIFY(page->isTapBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isTapBusy(), 2000);
    tap(cal.get());
    QCOMPARE(hub->selectedNode.value(), cal);
    // The late answer of the abandoned open does not take the selection back.
    pending->finish(true);
    QCOMPARE(hub->selectedNode.value(), cal);
    QVERIFY(!page->isTapBusy());
}

void TstDeviceTree::collapsedFolderStaysCollapsedUntilRebuilt()
{
    const auto slm = folder(0);
    QLXIconButton *button = page->tileOf(slm.get())->expandButton();
    QCOMPARE(button->currentImage(), QStringLiteral("images/arrow_up.png"));
    const QLXDeviceNodePtr selectedBefore = hub->selectedNode.value();
    clickOn(button);
    settle();
    QVERIFY(!slm->isExpanded.value());
    QVERIFY(!page->tileOf(slm->children[0].get()));
    QCOMPARE(page->tileOf(slm.get())->expandButton()->currentImage(),
             QStringLiteral("images/arrow_down.png"));
    QCOMPARE(hub->selectedNode.value(), selectedBefore);
    // Repaints keep it collapsed, the whole tree shown again expands it.
    hub->treeRefreshEventBus.fire(nullptr);
    hub->_updateSearchDevice();
    settle();
    QVERIFY(!page->tileOf(slm->children[0].get()));
    hub->updateDeviceNodes();
    settle();
    QVERIFY(page->tileOf(folder(0)->children[0].get()));
    // Collapsing the root hides everything below it; expanding shows it again.
    toggle(root().get());
    QCOMPARE(page->tiles().size(), size_t(1));
    toggle(root().get());
    QCOMPARE(page->tiles().size(), size_t(11));
}

void TstDeviceTree::jumpOpensExpandsAndSelects()
{
    const auto slm = folder(0);
    toggle(slm.get());
    QVERIFY(!page->tileOf(slm->children[1].get()));
    hub->jumpEventBus.fire(slm->children[1].get());
    QTRY_COMPARE(hub->selectedNode.value(), slm->children[1]);
    DeviceTreeTile *tile = page->tileOf(slm->children[1].get());
    QVERIFY(tile);
    QVERIFY(tile->isHighlighted());
    QVERIFY(!page->isJumpBusy());

    // A failed jump keeps the selection; a node of a replaced tree is ignored.
    QLXRealDevicesPage::opener() = [](QLXDeviceNodePtr) -> QCoro::Task<bool> { co_return false; };
    hub->jumpEventBus.fire(slm->children[0].get());
    QCOMPARE(hub->selectedNode.value(), slm->children[1]);
    QLXDeviceNode stray(QLXRealViewType::history, meter.get(), QStringLiteral("x"), QLXLocalNodeType::file);
    int opens = 0;
    QLXRealDevicesPage::opener() = [&](QLXDeviceNodePtr) -> QCoro::Task<bool> {
        ++opens;
        co_return true;
    };
    hub->jumpEventBus.fire(&stray);
    QCOMPARE(opens, 0);
    QVERIFY(!page->isJumpBusy());

    // A jump and a tap are guarded apart: a jump under way does not stop a tap.
    auto pending = std::make_shared<PendingOpen>();
    QLXRealDevicesPage::opener() = [&, pending](QLXDeviceNodePtr n) -> QCoro::Task<bool> {
        ++opens;
        if (n->isRecord() && !pending->finished)
            co_await qCoro(&pending->done, &ObservableNotifier::changed);
        co_return true;
    };
    hub->jumpEventBus.fire(slm->children[0].get());
    QVERIFY(page->isJumpBusy());
    hub->jumpEventBus.fire(slm->children[1].get()); // dropped
    tap(root()->children[0].get());
    QCOMPARE(opens, 2);
    QCOMPARE(hub->selectedNode.value(), root()->children[0]);
    pending->finish(true);
    QCOMPARE(hub->selectedNode.value(), slm->children[0]);
    QVERIFY(!page->isJumpBusy());

    // After the panel is gone the bus still fires without harm.
    delete page;
    page = nullptr;
    hub->jumpEventBus.fire(slm->children[1].get());
    hub->treeRefreshEventBus.fire(nullptr);
}

void TstDeviceTree::changeOfOneMeterUpdatesOnlyItsRows()
{
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"));
    setRecords(yard.get(), QLXAppType::fft, {QStringLiteral("y-1")});
    hub->updateDeviceNodes();
    settle();
    QCOMPARE(page->tiles().size(), page->rows().size()); // both meters fit the view
    std::vector<DeviceTreeTile *> yardRows, roofRows;
    for (auto *t : page->tiles())
        (t->node()->device == yard.get() ? yardRows : roofRows).push_back(t);
    const int created = page->stats().tilesCreated;

    // The roof meter reconnects: its record lists are read again and its
    // records branch is rebuilt with new nodes, one record more (of a name
    // it already has).
    meter->connectStatus.set(QLXDeviceConnectStatus::connected);
    setRecords(meter.get(), QLXAppType::slm,
               {QStringLiteral("rec-a"), QStringLiteral("rec-b"), QStringLiteral("rec-b")});
    hub->updateDeviceHistoryNodes(meter.get());
    settle();
    QCOMPARE(shownTexts().mid(3, 4), (QStringList{">>声级计", ">>>rec-a", ">>>rec-b", ">>>rec-b"}));
    // The other meter's rows are the very same widgets.
    for (auto *t : yardRows)
        QVERIFY(std::find(page->tiles().begin(), page->tiles().end(), t) != page->tiles().end());
    // The changed meter's rows that stayed keep their widgets, now on the new nodes.
    for (auto *t : roofRows) {
        QVERIFY(std::find(page->tiles().begin(), page->tiles().end(), t) != page->tiles().end());
        QVERIFY(holdsNode(hub->searchDeviceNodes.items(), t->node()));
    }
    QCOMPARE(page->stats().tilesCreated, created + 1); // the added record only
    QVERIFY(page->tileOf(folder(0)->children[2].get()));
}

void TstDeviceTree::highlightStaysOnItsNodeThroughRebuilds_data()
{
    QTest::addColumn<QList<int>>("path"); // child indexes from the root, in the searched tree
    QTest::addColumn<bool>("ownMeter");   // its own meter reconnects, else one not shown
    QTest::newRow("live node, another meter reconnects") << QList<int>{0} << false;
    QTest::newRow("calibration node, another meter reconnects") << QList<int>{2} << false;
    QTest::newRow("record, its meter reconnects") << QList<int>{1, 0, 0} << true;
}

// Under a record-name search the shown meter is a copy, made anew at every
// rebuild: the highlight follows the node, not the object.
void TstDeviceTree::highlightStaysOnItsNodeThroughRebuilds()
{
    QFETCH(QList<int>, path);
    QFETCH(bool, ownMeter);
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"));
    setRecords(yard.get(), QLXAppType::fft, {QStringLiteral("y-1")});
    hub->updateDeviceNodes();
    hub->searchText.set(QStringLiteral("rec-a"));
    hub->updateSearch();
    settle();
    QCOMPARE(hub->searchDeviceNodes.size(), 1); // the roof meter with its one matching record
    QLXRealDevicesPage::opener() = [](QLXDeviceNodePtr) -> QCoro::Task<bool> { co_return true; };
    auto nodeAt = [&] {
        QLXDeviceNodePtr n = root();
        for (int i : path)
            n = n->children[size_t(i)];
        return n;
    };
    const QLXDeviceNodePtr picked = nodeAt();
    tap(picked.get());
    QTRY_COMPARE(hub->selectedNode.value(), picked);
    QVERIFY(page->tileOf(picked.get())->isHighlighted());

    // A meter reconnects and reads its records again (the other one is not even shown).
    QLXDevice *again = ownMeter ? meter.get() : yard.get();
    again->connectStatus.set(QLXDeviceConnectStatus::connected);
    hub->updateDeviceHistoryNodes(again);
    settle();
    QVERIFY(nodeAt() != picked); // a new copy
    QCOMPARE(hub->selectedNode.value(), picked);
    DeviceTreeTile *tile = page->tileOf(nodeAt().get());
    QVERIFY(tile);
    QVERIFY(tile->isHighlighted());
    int highlighted = 0;
    for (auto *t : page->tiles())
        highlighted += t->isHighlighted();
    QCOMPARE(highlighted, 1);
}

void TstDeviceTree::burstOfChangesIsOneUpdate()
{
    auto yard = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"));
    hub->updateDeviceNodes();
    settle();
    const int updates = page->stats().rowUpdates;
    // Two meters connect and read their records in the same turn.
    for (QLXDevice *d : {meter.get(), yard.get()}) {
        d->connectStatus.set(QLXDeviceConnectStatus::connected);
        hub->updateDeviceHistoryNodes(d);
        hub->updateDeviceAppHistoryNodesWithNoSelected(d, QLXAppType::slm);
    }
    hub->_updateSearchDevice();
    settle();
    QCOMPARE(page->stats().rowUpdates, updates + 1);
    QVERIFY(viewCovered());
}

void TstDeviceTree::longTreeHasRowWidgetsOnlyAroundTheView()
{
    for (int i = 0; i < 60; ++i)
        addMeter(QStringLiteral("M%1").arg(i), QStringLiteral("SN%1").arg(100 + i));
    hub->updateDeviceNodes();
    settle();
    QCOMPARE(page->rows().size(), size_t(11 + 60 * 9));
    QVERIFY(page->tiles().size() < 60);
    QVERIFY(viewCovered());
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->maximum(), int(page->rows().size()) * DeviceTreeTile::kRowHeight -
                                 page->scrollArea()->viewport()->height());
    bar->setValue(bar->maximum());
    QVERIFY(viewCovered());
    QVERIFY(page->tileOf(page->rows().back().node.get()));
    QVERIFY(page->tiles().size() < 60);

    // A jump from far below brings the record into view.
    const auto record = folder(0)->children[1];
    hub->jumpEventBus.fire(record.get());
    QTRY_COMPARE(hub->selectedNode.value(), record);
    DeviceTreeTile *tile = page->tileOf(record.get());
    QVERIFY(tile);
    const QRect inView(tile->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)), tile->size());
    QVERIFY(page->scrollArea()->viewport()->rect().contains(inView));
    QVERIFY(viewCovered());
}

void TstDeviceTree::searchShowsItsFirstRow()
{
    for (int i = 0; i < 60; ++i)
        addMeter(QStringLiteral("M%1").arg(i), QStringLiteral("SN%1").arg(100 + i));
    hub->updateDeviceNodes();
    settle();
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);
    // Found rows from the first, not what stands where the old rows stood.
    for (const QString &text : {QStringLiteral("M4"), QString()}) {
        bar->setValue(bar->maximum());
        hub->searchText.set(text);
        hub->updateSearch();
        settle();
        QTRY_COMPARE(bar->value(), 0);
        DeviceTreeTile *first = page->tileOf(page->rows().front().node.get());
        QVERIFY(first);
        QCOMPARE(first->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y(), 0);
        QVERIFY(viewCovered());
    }
}

void TstDeviceTree::render()
{
    themeDarkData();
    auto second = addMeter(QStringLiteral("Yard"), QStringLiteral("SN02"));
    setRecords(second.get(), QLXAppType::fft, {QStringLiteral("2024-05-06_fft_0001")});
    hub->updateDeviceNodes();
    second->connectStatus.set(QLXDeviceConnectStatus::connected);
    tap(hub->searchDeviceNodes.at(1)->children[1]->children[4]->children[0].get());
    QApplication::processEvents();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/device_tree.png");
    QVERIFY(page->grab().save(file));
    QVERIFY(QFileInfo::exists(file));
}

QTEST_MAIN(TstDeviceTree)
#include "tst_device_tree.moc"
