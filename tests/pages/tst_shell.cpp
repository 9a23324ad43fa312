// The window shell: the title bar's buttons and drag area, every way out
// writing realCfg.json, the collapse and expand of the data-list panel, and
// a language switch that retranslates the screen in place.
#include "pages/shell_test_util.h"

#include "card/qlx_data_list_menu.h"
#include "card/qlx_main_menu_button.h"
#include "card/qlx_split_datalist_widget.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"
#include "pages/common/qlx_history_report_export.h"
#include "pages/common/qlx_pdf_history_charts.h"
#include "pages/qlx_blank_page.h"
#include "pages/qlx_home_page.h"
#include "pages/qlx_main_frame.h"
#include "pages/qlx_main_view.h"
#include "pages/qlx_work_page.h"
#include "platform/app_paths.h"
#include "support/held_sync.h"
#include "support/record_generator.h"
#include "support/small_fs.h"
#include "support/started_task.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/kit_test_util.h"
#include "utils/split_view/split_view.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"
#include "utils/widgets/qlx_ui_hooks_install.h"

#include <QCloseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Builds the real application window over a test environment and shows it. The environment is
// declared first, so it outlives the window and whatever the window does while it is destroyed.
struct Shell
{
    ShellEnv s;
    std::unique_ptr<QLXAppWindow> window;
    Shell()
    {
        // Made in the body, after the environment is complete, and held by pointer so that a test
        // can destroy the window early with reset().
        window = std::make_unique<QLXAppWindow>();
        window->resize(1280, 800);
        installUiHooks(window.get());
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    QLXMainFrame *frame() const { return window->homePage()->titleBar()->frame(); }
    // Looked up on each call rather than stored. The work page drops and rebuilds its data-list
    // panel, so pointers taken from it hold only until the next collapse.
    QLXWorkPage *work() const { return window->homePage()->workPage(); }
    QString realCfg() const { return QString::fromUtf8(readTestFile(s.env.dataFile("realCfg.json"))); }
    // A chart only the newest save can know of.
    void markConfig()
    {
        // Changes the configuration in memory only. "LCpeak" turns up in realCfg.json once a save
        // made after this call has gone through, which is what the close tests search for.
        s.config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add()->listContent = {"LCpeak"};
    }
};

// A short SLM record.
std::shared_ptr<QLXHistoryData> slmRecord(const QTemporaryDir &dir)
{
    // Four rows keep the record quick to write and load. A failed write, creation or load all give
    // null, so callers check the result before they use it.
    RecordSpec spec;
    spec.app = QLXAppType::slm;
    spec.rows = 4;
    const QString path = dir.filePath(QStringLiteral("rec.tsv"));
    if (!RecordGenerator::write(path, spec))
        return nullptr;
    auto r = qlxCreateHistoryData(QLXAppType::slm, QStringLiteral("rec"), spec.sn, path);
    return r && r->loadFile(path) ? r : nullptr;
}

// Notes when the window's close began, and how many held syncs had ended
// when it was hidden.
class CloseWatch : public QObject
{
public:
    // Sees the window's events before the window does. The held syncs are not owned and are asked
    // at the moment of hiding, so they have to be alive until then.
    CloseWatch(QWidget *window, HeldSync *held) : m_held(held) { window->installEventFilter(this); }
    // Set on the GUI thread and read by a helper thread that waits for the close to begin, hence
    // atomic.
    std::atomic<bool> closing{false};
    // Stays -1 until the first hide; later hides do not overwrite it. A value of 0 would mean that
    // the window went before any held sync had ended.
    int endedAtHide = -1;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            closing = true;
        else if (e->type() == QEvent::Hide && endedAtHide < 0)
            endedAtHide = m_held->ended();
        // The watcher only takes notes: false passes the event on, so the window closes and hides
        // as it would without it.
        return false;
    }

private:
    HeldSync *m_held;
};

// Plays one drag of the first divider as a single step, without a mouse. The middle call takes the
// new position and the change: from y = 300, a dy of 100 gives 400 and 100. A positive dy makes
// the upper area taller, a negative one shorter.
void dragDivider(QLXSplitDatalistWidget *split, double dy)
{
    SplitView *view = split->splitView();
    const double start = view->dividers().value(0)->y();
    view->dividerPressed(0, 0);
    view->dividerDragged(0, start + dy, dy);
    view->dividerReleased();
    QApplication::processEvents();
}
} // namespace

class TstShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleBarButtons()
    {
        Shell sh;
        QLXMainFrame *f = sh.frame();
        QCOMPARE(sh.window->homePage()->titleBar()->height(), 40);
        QCOMPARE(QLXTooltip::textOf(f->minimizeButton()), QStringLiteral("最小化"));
        QCOMPARE(QLXTooltip::textOf(f->maximizeButton()), QStringLiteral("最大化"));
        QCOMPARE(QLXTooltip::textOf(f->closeButton()), QStringLiteral("退出"));
        QCOMPARE(f->maximizeButton()->currentImage(), QStringLiteral("images/maximize_out.png"));

        clickOn(f->maximizeButton());
        QVERIFY(sh.window->isMaximized());
        QVERIFY(f->maximized.value());
        QCOMPARE(f->maximizeButton()->currentImage(), QStringLiteral("images/restore_out.png"));
        // Only the picture tells the maximized state; the tooltip keeps its wording in both
        // states.
        QCOMPARE(QLXTooltip::textOf(f->maximizeButton()), QStringLiteral("最大化"));

        // A double click on the bar (beside the buttons) restores it.
        QWidget *bar = sh.window->homePage()->titleBar();
        // Half the width is clear of the buttons, and 20 is the middle of the bar's height of 40.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 20));
        QVERIFY(!sh.window->isMaximized());
        QVERIFY(!f->maximized.value());
        QCOMPARE(f->maximizeButton()->currentImage(), QStringLiteral("images/maximize_out.png"));

        clickOn(f->minimizeButton());
        QVERIFY(sh.window->isMinimized());
    }

    void dragFromAButtonMovesTheWindow()
    {
        Shell sh;
        QLXIconButton *close = sh.frame()->closeButton();
        const QPoint before = sh.window->pos();
        QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        // Built by hand so that the event carries the left button as held down. The press was at
        // (12, 12), so a move by (60, 30) ends at (72, 42) in the button. The global point is
        // worked out before the window moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(12 + 60, 12 + 30), close->mapToGlobal(QPointF(72, 42)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(close, &move);
        // The window has followed the pointer by now, so the pointer is at (12, 12) of the button
        // again. That is inside the button, where a release without a drag would count as a tap on
        // "退出".
        QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        QApplication::processEvents();
        QCOMPARE(sh.window->pos(), before + QPoint(60, 30));
        QVERIFY(sh.window->isVisible()); // a drag is no tap
    }

    // The click that closes the about pop-up may start a drag: it goes on to
    // its end, through the window's own routing of the pointer.
    void dragThatClosesTheAboutPopupGoesOn_data()
    {
        QTest::addColumn<bool>("titleBar"); // else the data list's divider
        QTest::newRow("split divider") << false;
        QTest::newRow("title bar") << true;
    }
    void dragThatClosesTheAboutPopupGoesOn()
    {
        QFETCH(bool, titleBar);
        Shell sh;
        QLXOverlay *overlay = QLXOverlay::of(sh.window.get());
        clickOn(sh.work()->mainView()->aboutButton());
        QVERIFY(overlay->hasPopup());
        QApplication::processEvents();

        QWidget *grip = nullptr;
        if (titleBar)
            grip = sh.window->homePage()->titleBar();
        else
            grip = sh.work()->dataListMenu()->splitArea()->splitView()->dividers().value(0);
        QVERIFY(grip);
        const QPoint inGrip = titleBar ? QPoint(grip->width() / 2, 20) : grip->rect().center();
        // Kept in screen coordinates, because both the window and the divider may move during the
        // drag and a local point would move along with them.
        const QPoint startGlobal = grip->mapToGlobal(inGrip);
        const QPoint windowBefore = sh.window->pos();
        const double areaBefore =
            sh.work()->dataListMenu()->splitArea()->controller()->areas()[0].size.value();
        // The events go to the native window rather than to the grip. Qt then picks the receiving
        // widget itself, with the open pop-up taking part; events sent straight to the grip would
        // skip that choice.
        QWindow *win = sh.window->windowHandle();
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, win->mapFromGlobal(startGlobal));
        QVERIFY(!overlay->hasPopup());
        // 120 px in small steps, the way a hand moves, with the event loop between.
        for (int step = 1; step <= 24; ++step) {
            // The target is mapped back into the window at each step, since a title-bar drag has
            // moved the window since the last one. Step 1 is 5 px below the start and step 24 is
            // 24 * 5 = 120 px below it.
            QTest::mouseMove(win, win->mapFromGlobal(startGlobal + QPoint(0, 5 * step)));
            QTest::qWait(5);
        }
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier,
                            win->mapFromGlobal(startGlobal + QPoint(0, 120)));
        QApplication::processEvents();
        if (titleBar) {
            QCOMPARE(sh.window->pos(), windowBefore + QPoint(0, 120));
        } else {
            // A divider drag has to stay inside the panel: the upper area grows by the full 120 px
            // while the window keeps its place.
            QCOMPARE(sh.window->pos(), windowBefore);
            QCOMPARE(sh.work()->dataListMenu()->splitArea()->controller()->areas()[0].size.value(),
                     areaBefore + 120);
        }
        // The pointer is free again: a later click reaches what it is on.
        clickOn(sh.work()->mainView()->aboutButton());
        QVERIFY(overlay->hasPopup());
    }

    void everyCloseWritesRealCfg_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("close button") << "button";
        QTest::newRow("close button during a save") << "button during save";
        QTest::newRow("window closed by the system") << "close event";
        QTest::newRow("application quits") << "quit";
    }
    void everyCloseWritesRealCfg()
    {
        QFETCH(QString, path);
        Shell sh;
        installExitSaves();
        sh.markConfig();
        if (path.startsWith("button")) {
            // Starts a save just before the click, so the close begins while that save is still
            // under way.
            if (path.endsWith("during save"))
                sh.s.config->qlxRealGlobalSetup->syncToLocal();
            clickOn(sh.frame()->closeButton());
            // The window waits for the file to be complete.
            QVERIFY(sh.window->isVisible());
            // Together with the check above this fixes the order: right after the click the window
            // is still there and the file is not yet new. Only then does the test wait for the
            // window to go.
            QVERIFY(!sh.realCfg().contains("LCpeak"));
            QTRY_VERIFY(!sh.window->isVisible());
        } else if (path == "close event") {
            // Sent directly, so the handler has returned before the next line. Nothing polls
            // afterwards, which means the file has to be complete when the event has been handled.
            QCloseEvent e;
            QApplication::sendEvent(sh.window.get(), &e);
        } else {
            // aboutToQuit is a private signal, so it is raised by name. Directly connected slots
            // run inside this call, and the test program itself does not end.
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        }
        QVERIFY(sh.realCfg().contains("LCpeak"));
        // The next start reads what was saved.
        QLXRealGlobalSetup next;
        // A fresh object has only the file to read from. Two entries are expected: the one marked
        // above and one that was there already.
        startTask(next.load());
        QTRY_VERIFY(next.slmCfg->slmHistoryCfg->list.size() == 2);
    }

    void closeThatCannotSaveAsksFirst_data()
    {
        // Each row gives the answer to the dialog, whether the window goes, and whether the marked
        // configuration reaches the file. The last two differ for "close without saving": the
        // window goes and nothing is written.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("written");
        QTest::newRow("retry once there is space") << "retry, space back" << true << true;
        QTest::newRow("retry on the full disk") << "retry" << false << false;
        QTest::newRow("close without saving") << "close without saving" << true << false;
        QTest::newRow("close icon") << "icon" << false << false;
    }
    void closeThatCannotSaveAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, written);
        SmallFileSystem fs(256 * 1024);
        REQUIRE_SMALL_FS(fs);
        Shell sh;
        installExitSaves();
        // The order counts here. The settings' own save has to be finished before the data
        // directory moves to the small disk and that disk is filled; otherwise that save could
        // fail too and mix into the result.
        QTRY_VERIFY(!sh.s.usr().hasPendingSave()); // the settings' first save is behind us
        AppPaths::setAppDataDir(fs.path());
        sh.markConfig();
        QVERIFY(fs.fill());
        const QString realCfg = fs.filePath(QStringLiteral("realCfg.json"));

        // The close is refused at once and the question comes later, from the event loop, so the
        // dialog is waited for below.
        QVERIFY(!sh.window->close());
        QLXOverlay *overlay = QLXOverlay::of(sh.window.get());
        // Asks the overlay each time, because a retry that fails puts a new dialog under the same
        // key. A stored pointer would still mean the old one.
        auto dialog = [&] {
            return qobject_cast<QLXModalWinWidget *>(overlay->panelContent(QLXToastUtil::confirmKey()));
        };
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->titleText()->text(), QStringLiteral("保存失败"));
        const QString message = dialog()->findChild<QLXText *>(QStringLiteral("unsavedMessage"))->text();
        QVERIFY2(message.startsWith(QStringLiteral("无法保存文件 realCfg.json: 磁盘空间不足\n")),
                 qPrintable(message));
        auto button = [&](const char *name) {
            return dialog()->findChild<QLXElevatedButton *>(QString::fromLatin1(name));
        };
        QCOMPARE(button("confirmButton")->labelText(), QStringLiteral("重试"));
        QCOMPARE(button("cancelButton")->labelText(), QStringLiteral("不保存并关闭"));

        // Becomes null when this very dialog is deleted. The lookup above could not tell that
        // after a failed retry, since it would already find the next dialog.
        QPointer<QLXModalWinWidget> asked = dialog();
        if (answer.startsWith(QStringLiteral("retry"))) {
            if (answer.endsWith(QStringLiteral("space back")))
                QVERIFY(fs.release());
            clickOn(button("confirmButton"));
        } else if (answer == QStringLiteral("close without saving")) {
            clickOn(button("cancelButton"));
        } else {
            clickOn(dialog()->closeButton());
        }
        QTRY_VERIFY(!asked);
        if (closes) {
            QTRY_VERIFY(!sh.window->isVisible());
        } else {
            // Both of these cases expect that nothing closes, and there is no event to wait for.
            // The pause lets a late close happen before the window is checked.
            QTest::qWait(50);
            QVERIFY(sh.window->isVisible());
            // A retry that fails again asks again; the close icon leaves the window as it was.
            QCOMPARE(bool(dialog()), answer == QStringLiteral("retry"));
            // The change is still marked as unsaved after a failed retry and after the close icon,
            // so a later close has something to save.
            QVERIFY(sh.s.config->qlxRealGlobalSetup->store().isOwed());
        }
        QCOMPARE(readTestFile(realCfg).contains("LCpeak"), written);
        // Closing without saving holds at the end of the program too.
        if (answer == QStringLiteral("close without saving")) {
            // The space is given back first. On a full disk the file would be missing anyway; with
            // room for it, its absence after the quit shows that no save was tried.
            QVERIFY(fs.release());
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
            QVERIFY(!QFile::exists(realCfg));
        }
    }

    void closeDuringAReportWriteEndsOnceItIsWritten()
    {
        // One tap on the close button while the report's sync waits for the
        // disk: the window stays until the sync ended, then closes.
        Shell sh;
        QTemporaryDir dir;
        auto r = slmRecord(dir);
        QVERIFY(r);
        r->historyCfg->list.clear(); // no panel: the report goes to the writer at once
        // In place before the report is started, so that the report's sync is caught. The count of
        // 1 below shows that the writer has reached the disk and is waiting there.
        HeldSync held(dir.path());
        QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
        exporter._prepareCreatePdf(dir.filePath(QStringLiteral("report.pdf")));
        QTRY_COMPARE(held.held(), 1);
        // Installed before the click, or the start of the close would be missed and the releasing
        // thread would wait on.
        CloseWatch watch(sh.window.get(), &held);
        // The release comes from a second thread because the close may keep this one busy until
        // the sync is done. It waits for the close to begin and then another 50 ms, which gives a
        // window that does not wait the time to hide too early.
        std::thread release([&] {
            while (!watch.closing)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            held.release();
        });
        clickOn(sh.frame()->closeButton());
        QTRY_VERIFY(!sh.window->isVisible());
        // The thread uses the watcher and the held syncs by reference, so it is joined before
        // either of them goes out of scope.
        release.join();
        // Exactly one sync had ended when the window was hidden: the report's own. The file then
        // has to begin as a PDF does.
        QCOMPARE(watch.endedAtHide, 1);
        QVERIFY(readTestFile(dir.filePath(QStringLiteral("report.pdf"))).startsWith("%PDF"));
    }

    void closeWhileTheExportPanelIsOpenWritesTheReport_data()
    {
        QTest::addColumn<bool>("closed"); // else the window goes without a close (a second stop)
        QTest::newRow("closed") << true;
        QTest::newRow("gone without a close") << false;
    }
    void closeWhileTheExportPanelIsOpenWritesTheReport()
    {
        // A close (the window's, or a quit's) 0.1 s into the export, before
        // any chart was captured: the report is there once the close ends.
        QFETCH(bool, closed);
        Shell sh;
        QTemporaryDir dir;
        auto r = slmRecord(dir);
        QVERIFY(r);
        // One chart panel makes the exporter open its prepare panel first, unlike the test above,
        // where the cleared list sends the report straight to the writer.
        static_cast<QLXSLMHistoryCfg &>(*r->historyCfg).add();
        // Replaces the chart maker for the whole program. The plain widget stands where a chart
        // would be and never asks to be captured, so the export is still waiting when the window
        // goes.
        qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &) {
            return new QWidget;
        }; // never asks
        // Puts the factory back on every way out, a failed check included, so that later tests do
        // not get the empty widget.
        const auto noFactory = qScopeGuard([] { qlxPdfHistoryChartFactory() = nullptr; });
        QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        exporter._prepareCreatePdf(path);
        QVERIFY(sh.window->findChild<QLXOverlay *>()->isPanelOpen(QStringLiteral("prepare_create_pdf")));
        QTest::qWait(100);
        if (closed)
            QVERIFY(sh.window->close());
        else
            sh.window.reset();
        QVERIFY(readTestFile(path).startsWith("%PDF"));
    }

    void collapseAndExpandKeepSearchAndTreeHeight()
    {
        Shell sh;
        QLXDataListMenu *menu = sh.work()->dataListMenu();
        QVERIFY(menu);
        QCOMPARE(menu->width(), 400);
        menu->searchField()->setText(QStringLiteral("SN12"));
        QTest::keyClick(menu->searchField(), Qt::Key_Return);
        QCOMPARE(sh.s.hub->searchText.value(), QStringLiteral("SN12"));
        // Typed but not confirmed with Return, so the hub's search text remains "SN12". The
        // rebuilt panel fills its field from there, and this longer text is gone after the expand.
        menu->searchField()->setText(QStringLiteral("SN12 typed, not searched"));

        const double before = menu->splitArea()->controller()->areas()[0].size.value();
        QCOMPARE(before, 300.0);
        dragDivider(menu->splitArea(), 100);
        // The drag adds 100 to the starting height of 300, and the new height is waited for in the
        // stored setting, from which the panel takes it after the expand.
        QTRY_COMPARE(sh.s.config->qlxRealGlobalSetup->devicesAreaHeight.value(), 400.0);

        clickOn(menu->collapseButton());
        QCOMPARE(sh.s.usr().menuCollapsed.value(), 1);
        // The old panel is gone from here on, and the pointer to it with it. The menu is fetched
        // again after the expand before it is used.
        QTRY_VERIFY(!sh.work()->dataListMenu());
        QVERIFY(sh.work()->expandStrip());
        QCOMPARE(sh.work()->expandStrip()->width(), 16);
        QCOMPARE(sh.work()->expandButton()->size(), QSize(16, 76));

        QApplication::processEvents();
        clickOn(sh.work()->expandButton());
        QCOMPARE(sh.s.usr().menuCollapsed.value(), 0);
        menu = sh.work()->dataListMenu();
        QVERIFY(menu);
        QVERIFY(!sh.work()->expandStrip());
        QCOMPARE(menu->searchField()->text(), QStringLiteral("SN12"));
        QCOMPARE(menu->splitArea()->controller()->areas()[0].size.value(), 400.0);
        QApplication::processEvents();
        QCOMPARE(menu->splitArea()->splitView()->areaWidget(0)->height(), 400);

        // A tree squeezed below 100 pixels is shown so but not kept.
        dragDivider(menu->splitArea(), -150);
        // 400 - 150 = 250, which is above the limit of 100 and so is kept.
        QTRY_COMPARE(sh.s.config->qlxRealGlobalSetup->devicesAreaHeight.value(), 250.0);
        SplitControllerHelper helper(menu->splitArea()->controller());
        // Sets the height in the controller directly and then reports the move by hand. With 80
        // the area is shown smaller while the stored height stays at 250.
        SplitAreaHelper::setSize(helper.areas()[0], 80);
        menu->splitArea()->dividerMoved();
        QCOMPARE(sh.s.config->qlxRealGlobalSetup->devicesAreaHeight.value(), 250.0);

        // The tabs collapse and show the panel too.
        clickOn(sh.work()->mainView()->deviceTab());
        // Waited for like the collapse above, because the panel need not be gone as soon as the
        // click returns.
        QTRY_VERIFY(!sh.work()->dataListMenu());
        clickOn(sh.work()->mainView()->dataTab());
        QTRY_VERIFY(sh.work()->dataListMenu());
    }

    // A window made tiny squeezes the tree; made large again,
    // the tree has the height the user gave it, without a collapse.
    void treeGetsItsHeightBackAfterATinyWindow()
    {
        Shell sh;
        QLXDataListMenu *menu = sh.work()->dataListMenu();
        QVERIFY(menu);
        dragDivider(menu->splitArea(), 60);
        // 300 + 60 = 360 is the height the user chose. It has to be stored before the window
        // shrinks, since it is what the tree returns to.
        QTRY_COMPARE(sh.s.config->qlxRealGlobalSetup->devicesAreaHeight.value(), 360.0);
        QWidget *tree = menu->splitArea()->splitView()->areaWidget(0);
        QWidget *files = menu->splitArea()->splitView()->areaWidget(1);
        QCOMPARE(tree->height(), 360);
        sh.window->resize(300, 200);
        // The check asks only for less than 300, as the exact height depends on the least size the
        // window allows.
        QTRY_VERIFY(tree->height() < 300); // the window stops at its least size
        sh.window->resize(1280, 800);
        QTRY_COMPARE(tree->height(), 360);
        QVERIFY(files->height() > 100);
        // The squeeze came from the window and not from the user, so it has left the stored height
        // alone. Had the small height been stored, the tree would have lost its 360 for good.
        QCOMPARE(sh.s.config->qlxRealGlobalSetup->devicesAreaHeight.value(), 360.0);
    }

    void languageSwitchRetranslatesInPlace()
    {
        Shell sh;
        QLXDataListMenu *menu = sh.work()->dataListMenu();
        QLXMainViewPage *view = sh.work()->mainView();
        QWidget *page = view->currentPage();
        QCOMPARE(menu->title()->shownText(), QStringLiteral("声级计数据管理软件"));
        QCOMPARE(menu->searchField()->placeholderText(), QStringLiteral("设备名称 / SN /  文件名"));
        menu->searchField()->setText(QStringLiteral("typed"));
        // Setting the text of a line edit moves the cursor to the end. Position 2 of "typed"
        // therefore survives only if the switch leaves the text itself untouched.
        menu->searchField()->setCursorPosition(2);
        // Taken before the switch. An equal count afterwards, with the same page and panel
        // pointers, shows that the texts were changed in the existing widgets.
        const int builds = view->buildCount();

        // Sets the value directly, without the dialog. The new locale and texts are checked with
        // no wait, so they have to be in place when set() returns.
        sh.s.usr().language.set(1);
        QCOMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QCOMPARE(sh.work()->dataListMenu(), menu);
        QCOMPARE(menu->title()->shownText(), QStringLiteral("SLM Data Management Software"));
        QCOMPARE(menu->searchField()->placeholderText(), QStringLiteral("Device Name / SN /  File name"));
        QCOMPARE(menu->searchField()->text(), QStringLiteral("typed"));
        QCOMPARE(menu->searchField()->cursorPosition(), 2);
        QCOMPARE(view->dataTab()->label()->shownText(), QStringLiteral("Data"));
        QCOMPARE(view->deviceTab()->label()->shownText(), QStringLiteral("Device"));
        // Lets queued work run first, so that a rebuild put off to the event loop would show in
        // the page pointer and in the count.
        QApplication::processEvents();
        QCOMPARE(view->currentPage(), page);
        QCOMPARE(view->buildCount(), builds);
        QCOMPARE(qobject_cast<QLXBlankPage *>(page)->caption()->shownText(), QStringLiteral("No data"));
        QCOMPARE(QLXTooltip::textOf(sh.frame()->closeButton()), QStringLiteral("Exit"));
    }
};

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
