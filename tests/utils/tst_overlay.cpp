// The overlay service: panels by key, toasts, the loading layer, pop-ups,
// and the UI hooks that reach them.

#include "kit_test_util.h"

#include "cfg/local_files/qlx_local_node.h"
#include "cfg/qlx_json_utils.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/local/qlx_tree_tile.h"
#include "pages/qlx_about_popup.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_error_list_msg_widget.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_time_pick_box.h"
#include "utils/widgets/qlx_wheel_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// Drives a window's overlay with simulated clicks and keys and checks what it shows, what it keeps
// from the widgets below and what is left after closing. Panels live under a key and go through a
// closer; toasts, the loading layer and dialogs are opened on the overlay itself or through
// QLXFunctions and UiHooks, which must reach the same overlay. A test that puts widgets of its own
// into the window raises the overlay over them first. The overlay's state is checked at once after
// a close, while widgets may be deleted later and are waited for.
Q_DECLARE_METATYPE(QLXOverlay::PopupClicks)

class TstOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void panelOpenedAndClosedByKey();
    void panelBlocksTheScreenBelow();
    void sameKeyReplacesThePanel();
    void toastReplacedAndGoneAfterDuration();
    void toastHookTranslates();
    void lastingToastStaysBesideShortOnesUntilClosed();
    void loadingSwallowsClicks();
    void loadingCancelButtonStopsTheWait();
    void loadingLineFollowsItsText();
    void popupClosesOnOutsideClick_data();
    void popupClosesOnOutsideClick();
    void popupGoesWithItsOpener_data();
    void popupGoesWithItsOpener();
    void escapeClosesTheTopPopupOrDialog_data();
    void escapeClosesTheTopPopupOrDialog();
    void errorListHookOpensDialog();
    void repaintBeneathADialogLooksAsAFullRepaint();
};

void TstOverlay::panelOpenedAndClosedByKey()
{
    TestEnv env;
    KitWindow kw;
    // Holds the closer given to the builder, so the panel can be closed from the inside here and
    // once more through the one openPanel returned.
    QLXOverlay::Closer inner;
    auto close = kw.overlay->openPanel(QStringLiteral("deviceAdd"), [&](QLXOverlay::Closer c) {
        inner = c;
        return new QLabel(QStringLiteral("body"));
    });
    QCOMPARE(kw.overlay->openPanelKeys(), QStringList{QStringLiteral("deviceAdd")});
    QVERIFY(kw.overlay->panelContent(QStringLiteral("deviceAdd")));
    inner(); // the builder's close function
    QVERIFY(!kw.overlay->isPanelOpen(QStringLiteral("deviceAdd")));
    close(); // harmless the second time
    QVERIFY(kw.overlay->openPanelKeys().isEmpty());
}

void TstOverlay::panelBlocksTheScreenBelow()
{
    TestEnv env;
    KitWindow kw;
    auto *button = new QPushButton(QStringLiteral("below"), kw.window.get());
    button->setGeometry(10, 10, 100, 30);
    button->show();
    // A child made later lies above its older siblings. Without this the button would be over the
    // overlay and take the click itself.
    kw.overlay->raise();
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The builder returns no content, so it is the panel's backdrop alone that has to stop the
    // click.
    auto close =
        kw.overlay->openPanel(QStringLiteral("chart_setting"), [](QLXOverlay::Closer) { return nullptr; });
    clickAt(kw.window.get(), QPoint(50, 25));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(kw.overlay->isPanelOpen(QStringLiteral("chart_setting"))); // the backdrop does not close it
    close();
    clickAt(kw.window.get(), QPoint(50, 25));
    QCOMPARE(clicked.count(), 1);
}

void TstOverlay::sameKeyReplacesThePanel()
{
    TestEnv env;
    KitWindow kw;
    int closedFirst = 0;
    QLXPanelOptions opt;
    // Given to the first panel only, so a count of 1 means that opening the second closed the
    // first and ran its hook once.
    opt.onClosed = [&] { ++closedFirst; };
    kw.overlay->openPanel(
        QStringLiteral("settingDialog"), [](QLXOverlay::Closer) { return new QLabel(); }, opt);
    kw.overlay->openPanel(QStringLiteral("settingDialog"), [](QLXOverlay::Closer) { return new QLabel(); });
    QCOMPARE(closedFirst, 1);
    QCOMPARE(kw.overlay->openPanelKeys(), QStringList{QStringLiteral("settingDialog")});
}

void TstOverlay::toastReplacedAndGoneAfterDuration()
{
    TestEnv env;
    KitWindow kw;
    kw.overlay->showToast(QStringLiteral("first"), 5000);
    // The second toast brings its own duration: the wait below ends well before the 5000 ms of the
    // first.
    kw.overlay->showToast(QStringLiteral("second"), 80);
    QCOMPARE(kw.overlay->currentToastText(), QStringLiteral("second"));
    QCOMPARE(kw.overlay->currentToastDuration(), 80);
    QLabel *label = kw.overlay->toastLabel();
    QVERIFY(label);
    // Centred, nine tenths of the way down; clicks pass through.
    QVERIFY(qAbs(label->x() + label->width() / 2 - kw.window->width() / 2) <= 1);
    // Nine tenths of the free height, not of the window: a label 40 high in a window of 768 sits
    // at int(728 * 0.9) = 655.
    QCOMPARE(label->y(), int((kw.window->height() - label->height()) * 0.9));
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The overlay itself must let the mouse through as well, or it would cover the whole window
    // while a toast is up.
    QVERIFY(kw.overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTRY_COMPARE_WITH_TIMEOUT(kw.overlay->currentToastText(), QString(), 1000);
}

void TstOverlay::toastHookTranslates()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    QLXFunctions::showToast(QStringLiteral("删除成功"));
    QCOMPARE(kw.overlay->currentToastDuration(), 2000);
    QVERIFY(!kw.overlay->currentToastText().isEmpty());
    QLXFunctions::showToast(QStringLiteral("<b>from meter</b>"), 5000);
    QCOMPARE(kw.overlay->toastLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(kw.overlay->currentToastText(), QStringLiteral("<b>from meter</b>"));
}

void TstOverlay::lastingToastStaysBesideShortOnesUntilClosed()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    const int saved = QLXFunctions::lastingToastMs();
    // lastingToastMs() hands out a reference to a shared setting. A failed check returns from the
    // test at once, so the old value is put back by a guard and not by a last line.
    const auto back = qScopeGuard([saved] { QLXFunctions::lastingToastMs() = saved; });
    // Long enough to be read by a user who looked away.
    QVERIFY(saved >= 8000);
    // Short enough to be seen running out, long enough to outlast the 50 ms toast below.
    QLXFunctions::lastingToastMs() = 400;
    QLXFunctions::showLastingToast(QStringLiteral("下载失败"));
    QCOMPARE(kw.overlay->currentLastingToastText(), QStringLiteral("下载失败"));
    QCOMPARE(kw.overlay->currentLastingToastDuration(), 400);
    // Short toasts come and go beside it; neither replaces it.
    kw.overlay->showToast(QStringLiteral("short"), 50);
    QCOMPARE(kw.overlay->currentToastText(), QStringLiteral("short"));
    QTRY_COMPARE_WITH_TIMEOUT(kw.overlay->currentToastText(), QString(), 1000);
    QCOMPARE(kw.overlay->currentLastingToastText(), QStringLiteral("下载失败"));
    // Above the short toasts' place, and its close mark takes a click while
    // nothing blocks the screen.
    QWidget *close = kw.overlay->lastingToastCloseButton();
    QVERIFY(close && close->isVisible());
    QVERIFY(close->mapTo(kw.window.get(), QPoint(0, 0)).y() < int(kw.window->height() * 0.85));
    QCOMPARE(widgetAt(kw.window.get(), close->mapTo(kw.window.get(), close->rect().center())), close);
    QTRY_COMPARE_WITH_TIMEOUT(kw.overlay->currentLastingToastText(), QString(), 2000);
    // Closed by hand before its time; a new one replaces the one shown.
    QLXFunctions::lastingToastMs() = 60000;
    // At 60 seconds neither toast can run out during the test, so only the click can explain the
    // empty text.
    QLXFunctions::showLastingToast(QStringLiteral("first"));
    QLXFunctions::showLastingToast(QStringLiteral("second"));
    QCOMPARE(kw.overlay->currentLastingToastText(), QStringLiteral("second"));
    clickOn(kw.overlay->lastingToastCloseButton());
    QCOMPARE(kw.overlay->currentLastingToastText(), QString());
    // The text is empty at once; the widget itself may be deleted later by the event loop.
    QTRY_VERIFY(!kw.window->findChild<QWidget *>(QStringLiteral("qlxLastingToast")));
}

void TstOverlay::loadingSwallowsClicks()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    auto *button = new QPushButton(QStringLiteral("below"), kw.window.get());
    button->setGeometry(500, 380, 100, 30);
    button->show();
    kw.overlay->raise();
    QSignalSpy clicked(button, &QPushButton::clicked);
    auto close = UiHooks::instance().showLoading({}, {});
    QVERIFY(kw.overlay->isLoading());
    clickAt(kw.window.get(), QPoint(10, 10));
    clickAt(kw.window.get(), QPoint(550, 395)); // under the card
    QCOMPARE(clicked.count(), 0);
    QVERIFY(kw.overlay->isLoading());
    auto *text = kw.overlay->findChild<QLabel *>(QStringLiteral("qlxLoadingText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("正在加载..."));
    close();
    QVERIFY(!kw.overlay->isLoading());
    clickAt(kw.window.get(), QPoint(550, 395));
    QCOMPARE(clicked.count(), 1);
}

void TstOverlay::loadingCancelButtonStopsTheWait()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    int stopped = 0;
    auto close = UiHooks::instance().showLoading([&stopped] { ++stopped; }, {});
    QApplication::processEvents();
    auto *cancel = kw.overlay->findChild<QPushButton *>(QStringLiteral("qlxLoadingCancel"));
    QVERIFY(cancel);
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    // The button is already on screen, so its text has to follow a change of language without
    // being rebuilt.
    Registry::locale().set(QStringLiteral("en_US"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(stopped, 1);
    QVERIFY(!kw.overlay->isLoading());
    close(); // the opener's own close afterwards changes nothing
    QCOMPARE(stopped, 1);
}

void TstOverlay::loadingLineFollowsItsText()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    // Shared between the test and the loading layer, so the opener can go on changing the line
    // while the wait lasts.
    auto detail = std::make_shared<Observable<QString>>();
    int stopped = 0;
    auto close = UiHooks::instance().showLoading([&stopped] { ++stopped; }, detail);
    QApplication::processEvents();
    auto *card = kw.overlay->findChild<QWidget *>(QStringLiteral("qlxLoadingCard"));
    auto *line = kw.overlay->findChild<QLabel *>(QStringLiteral("qlxLoadingDetail"));
    auto *cancel = kw.overlay->findChild<QPushButton *>(QStringLiteral("qlxLoadingCancel"));
    QVERIFY(card && line && cancel);
    QVERIFY(!line->isVisible()); // nothing to tell yet
    // The height without the line, kept to check that the card grows for the text and shrinks back
    // once it is empty.
    const int height = card->height();
    const QString told = QStringLiteral("已接收 12.0 MB\n6 秒未收到数据");
    detail->set(told);
    QApplication::processEvents();
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), told);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    // Both lines fit on the card, above its button; the card stays in the middle.
    QVERIFY(card->height() > height);
    QVERIFY(card->rect().contains(line->geometry()));
    QVERIFY(line->geometry().bottom() < cancel->geometry().top());
    QVERIFY(line->geometry().height() >= 2 * line->fontMetrics().height());
    QVERIFY((card->geometry().center() - kw.overlay->rect().center()).manhattanLength() <= 2);
    detail->set(QString());
    QApplication::processEvents();
    QVERIFY(!line->isVisible());
    QCOMPARE(card->height(), height);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(stopped, 1);
    QVERIFY(!kw.overlay->isLoading());
}

void TstOverlay::popupClosesOnOutsideClick_data()
{
    QTest::addColumn<QLXOverlay::PopupClicks>("clicks");
    QTest::addColumn<bool>("insideCloses");
    QTest::addColumn<int>("clicksBelow");
    // The click outside closes the pop-up in both rows; the rows differ in whether a click inside
    // closes it and whether the one outside also reaches the button.
    QTest::newRow("swallows clicks") << QLXOverlay::PopupClicks::swallow << false << 0;
    QTest::newRow("lets the click beside it through") << QLXOverlay::PopupClicks::passBelow << true << 1;
}

void TstOverlay::popupClosesOnOutsideClick()
{
    QFETCH(QLXOverlay::PopupClicks, clicks);
    QFETCH(bool, insideCloses);
    TestEnv env;
    KitWindow kw;
    auto *anchor = new QWidget(kw.window.get());
    anchor->setGeometry(100, 100, 200, 40);
    anchor->show();
    auto *below = new QPushButton(kw.window.get());
    below->setGeometry(600, 600, 50, 30);
    below->show();
    kw.overlay->raise();
    QSignalSpy clicked(below, &QPushButton::clicked);
    int closed = 0;
    // Makes new content for each call, since the content goes with its pop-up and the test may
    // open a second one. Gives back the content's corner in window coordinates.
    const auto open = [&] {
        auto *content = new QWidget();
        content->setFixedSize(120, 50);
        kw.overlay->showPopup(
            anchor, content, [&] { ++closed; }, 4, 150, clicks);
        return content->mapTo(kw.window.get(), QPoint(0, 0));
    };
    // Below the anchor, centred under it, 4 px away.
    const QPoint tl = open();
    // x is 100 + 40 = 140 and y is 100 + 40 + 4 = 144: the anchor's top, its height and the gap.
    QCOMPARE(tl, QPoint(100 + (200 - 120) / 2, 144));
    clickAt(kw.window.get(), tl + QPoint(5, 5)); // inside
    QCOMPARE(kw.overlay->hasPopup(), !insideCloses);
    // The click inside has closed it, so another is opened for the outside click; this is why 2
    // closings are expected in that case.
    if (insideCloses)
        open();
    clickAt(kw.window.get(), QPoint(620, 610)); // outside: closes
    QVERIFY(!kw.overlay->hasPopup());
    QCOMPARE(closed, insideCloses ? 2 : 1);
    QTEST(int(clicked.count()), "clicksBelow");
}

void TstOverlay::popupGoesWithItsOpener_data()
{
    QTest::addColumn<QString>("opener");
    // The names choose the branch in the test; "about" falls to the last else, as would a name
    // with no branch.
    for (const char *kind : {"select box", "time pick box", "chart save menu", "tree row menu", "about"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Whatever opened a pop-up may be rebuilt away while it is open: the pop-up
// goes at once, and nothing in it reaches back into the freed opener.
void TstOverlay::popupGoesWithItsOpener()
{
    QFETCH(QString, opener);
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    // Parent of whatever opens the pop-up, so that deleting it frees the opener and nothing of the
    // overlay.
    auto *holder = new QWidget(kw.window.get());
    holder->setGeometry(200, 100, 400, 300);
    holder->show();
    kw.overlay->raise();
    Observable<QDateTime> time;
    // A QPointer turns null when its widget is deleted, so the content can still be asked about
    // after the opener has gone.
    QPointer<QWidget> content;
    QPointer<TreeTile> row;
    if (opener == QLatin1String("select box")) {
        QLXSelectBoxOptions o;
        o.items = {QStringLiteral("A"), QStringLiteral("B")};
        auto *box = new QLXSelectBox(o, holder);
        box->show();
        box->open();
        content = box->popupList();
    } else if (opener == QLatin1String("time pick box")) {
        auto *box = new QLXTimePickBox(&time, holder);
        box->show();
        box->open();
        // value(0) gives null for an empty list, so missing wheels fail at the check below instead
        // of crashing here.
        content = box->wheels().value(0) ? box->wheels().value(0)->parentWidget() : nullptr;
    } else if (opener == QLatin1String("chart save menu")) {
        auto *style = new QLXChartStyle(
            new QWidget(), {}, {}, {}, [](const QString &) {}, QStringLiteral("t"), QStringLiteral("SN1"),
            QStringLiteral("s"), true, holder);
        style->resize(400, 300);
        style->show();
        QApplication::processEvents();
        clickOn(style->downloadButton());
        content = kw.overlay->findChild<QWidget *>(QStringLiteral("chartSaveMenu"));
    } else if (opener == QLatin1String("tree row menu")) {
        QLXLocalTreeEntry e;
        e.node = std::make_shared<LocalNode>(QStringLiteral("Site A"));
        row = new TreeTile(e, {}, nullptr, holder);
        row->resize(300, TreeTile::kRowHeight);
        row->show();
        row->openMenu();
        content = row->menu();
    } else {
        auto *button = new QWidget(holder);
        button->setGeometry(10, 10, 60, 30);
        button->show();
        QLXAboutPopup::show(button);
        content = kw.overlay->findChild<QWidget *>(QStringLiteral("aboutPopup"));
    }
    QVERIFY(content);
    QVERIFY(kw.overlay->hasPopup());
    // The pointer passes over each part while the opener lives, so handlers that write to the
    // opener have run and left their state behind.
    const auto parts = content->findChildren<QWidget *>();
    for (QWidget *w : parts)
        hover(w);
    if (row)
        QCOMPARE(row->menuHovered.value(), 1); // the last entry the pointer entered

    // A direct delete, not a deferred one: the opener is gone at the next line, and the pop-up
    // must have closed within this call, as no events are run in between.
    delete holder;
    QVERIFY(!kw.overlay->hasPopup());
    QVERIFY(!content || !content->isVisible()); // never left behind in a corner
    // The pointer still moving over what is left of it, and its last picture.
    if (content) {
        // The content may wait for a deferred delete. Its handlers are run again here, where one
        // that still used the opener would touch freed memory.
        for (QWidget *w : content->findChildren<QWidget *>()) {
            hover(w);
            unhover(w);
        }
        (void)content->grab();
    }
    QTRY_VERIFY(!content);
    QApplication::processEvents(); // what was to run on closing, after the opener is gone
    QVERIFY(kw.overlay->openPanelKeys().isEmpty());
}

void TstOverlay::escapeClosesTheTopPopupOrDialog_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("pressed"); // what Escape did, as the user would have
    QTest::newRow("pop-up") << "popup"
                            << "closed";
    QTest::newRow("dialog with a cancel button") << "confirm"
                                                 << "cancel";
    QTest::newRow("dialog with its close icon only") << "window"
                                                     << "close icon";
    QTest::newRow("pop-up over a dialog: the pop-up first") << "popup over window"
                                                            << "closed";
    // Without a stop function Escape has nothing to do, so `did` stays empty and the layer stays
    // up.
    QTest::newRow("loading stays") << "loading"
                                   << "";
    QTest::newRow("loading with its cancel button is stopped") << "loading with cancel"
                                                               << "stopped";
}

void TstOverlay::escapeClosesTheTopPopupOrDialog()
{
    QFETCH(QString, shown);
    QFETCH(QString, pressed);
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    // Focus in a field below: Escape there is not the field's.
    auto *field = new QLineEdit(kw.window.get());
    field->setGeometry(10, 10, 200, 30);
    field->show();
    field->setFocus();
    kw.overlay->raise();
    // Each way of closing adds its own word, so a wrong one, a second one or a wrong order shows
    // in the comparison.
    QString did;
    // A dialog window with nothing but its close icon, which says so in `did`.
    const auto openWindow = [&](const QString &closeSays) {
        // `closeSays` is copied because the close handler outlives openWindow and the temporary
        // string passed to it; `did` lives as long as the test.
        kw.overlay->openPanel(QStringLiteral("w"), [&did, closeSays](QLXOverlay::Closer c) {
            return new QLXModalWinWidget(
                300, 400,
                [&did, closeSays, c] {
                    did += closeSays;
                    c();
                },
                QStringLiteral("标题"), nullptr);
        });
    };
    // Matches both pop-up rows. The dialog is opened first, so that the pop-up lies above it.
    if (shown.startsWith(QLatin1String("popup"))) {
        if (shown.endsWith(QLatin1String("window")))
            openWindow(QStringLiteral("|window closed"));
        auto *content = new QWidget();
        content->setFixedSize(100, 40);
        kw.overlay->showPopup(field, content, [&did] { did += QStringLiteral("closed"); });
    } else if (shown == QLatin1String("confirm")) {
        // The cancel function closes through its closer; the confirm one only leaves its word,
        // which would make the comparison fail.
        QLXToastUtil::smallConfirmCancelWidget(
            [&did](QLXToastUtil::Close c) {
                did += QStringLiteral("cancel");
                c();
            },
            new QLabel(QStringLiteral("?")),
            [&did](QLXToastUtil::Close) { did += QStringLiteral("confirm"); }, QStringLiteral("确认"),
            QStringLiteral("标题"));
    } else if (shown == QLatin1String("window")) {
        openWindow(QStringLiteral("close icon"));
    } else if (shown == QLatin1String("loading with cancel")) {
        kw.overlay->showLoading(QStringLiteral("正在加载..."), [&did] { did += QStringLiteral("stopped"); });
    } else {
        kw.overlay->showLoading(QStringLiteral("正在加载..."));
    }
    QApplication::processEvents();
    const bool panelBelow = shown == QLatin1String("popup over window");

    // Keys go to the focus widget as from a keyboard. Opening may have moved the focus away from
    // the field, and with no focus at all the window gets the key.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : kw.window.get(), Qt::Key_Escape);
    QCOMPARE(did, pressed);
    QCOMPARE(kw.overlay->hasPopup(), false);
    QCOMPARE(kw.overlay->isLoading(), shown == QLatin1String("loading"));
    QCOMPARE(kw.overlay->openPanelKeys().size(), panelBelow ? 1 : 0);
    if (panelBelow) {
        // A second Escape is the dialog's.
        focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : kw.window.get(), Qt::Key_Escape);
        QCOMPARE(did, pressed + QStringLiteral("|window closed"));
        QVERIFY(kw.overlay->openPanelKeys().isEmpty());
    }
}

void TstOverlay::errorListHookOpensDialog()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    QLXFunctions::showErrorListMsg({{QStringLiteral("a.tsv"), QStringLiteral("格式错误")},
                                    {QStringLiteral("<i>b</i>.tsv"), QStringLiteral("boom")}});
    QVERIFY(kw.overlay->isPanelOpen(QStringLiteral("QLXErrorDialog")));
    auto *body =
        kw.overlay->panelContent(QStringLiteral("QLXErrorDialog"))->findChild<QLXErrorListMsgWidget *>();
    QVERIFY(body);
    QCOMPARE(body->rowCount(), 2);
    auto *modal =
        qobject_cast<QLXModalWinWidget *>(kw.overlay->panelContent(QStringLiteral("QLXErrorDialog")));
    QVERIFY(modal);
    QCOMPARE(modal->box()->size(), QSize(904, 512));
    // Centred in a window of 1024 by 768: 60 from the left and 128 from the top.
    QCOMPARE(modal->card()->pos(), QPoint((1024 - 904) / 2, (768 - 512) / 2));
    clickOn(reinterpret_cast<QWidget *>(modal->closeButton()));
    QVERIFY(!kw.overlay->isPanelOpen(QStringLiteral("QLXErrorDialog")));
}

namespace {
// A live view in one colour that the test changes.
class Swatch : public QWidget
{
public:
    using QWidget::QWidget;
    QColor color = Qt::red;
    // Lets the test wait for a paint that has happened instead of one that was asked for.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), color);
    }
};

// What the window shows: its backing store, as partial repaints left it.
QImage onScreen(QWidget *window)
{
    // Reads the pixels already shown. QWidget::grab would paint the widgets anew and hide what a
    // partial repaint left wrong. One format without alpha makes the pictures comparable.
    return window->windowHandle()
        ->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Lets QPainter blend the backdrop over a single pixel, so the expected colour comes from the same
// kind of blending as the painted one and follows a change of the backdrop.
QRgb under(const QColor &backdrop, const QColor &below)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(below);
    QPainter(&one).fillRect(one.rect(), backdrop);
    return one.pixel(0, 0);
}
} // namespace

// A view that repaints beneath a dialog repaints only its own part: the
// backdrop and the dialog's shadow over it are painted in that part alone,
// and the window then shows what a repaint of the whole window shows.
void TstOverlay::repaintBeneathADialogLooksAsAFullRepaint()
{
    TestEnv env;
    KitWindow kw;
    auto *view = new Swatch(kw.window.get());
    // Under the top left corner of the dialog and its shadow, not under all of it.
    view->setGeometry(0, 0, 500, 400);
    view->show();
    kw.overlay->raise();
    kw.overlay->openPanel(QStringLiteral("chart_setting"), [](QLXOverlay::Closer close) {
        return new QLXModalWinWidget(400, 500, close, QStringLiteral("设置"), nullptr);
    });
    QTRY_VERIFY(view->paints > 0);
    // Lets repaints from opening the dialog pass, so that the next rise of the counter comes from
    // the change of colour.
    QTest::qWait(50);
    const int before = view->paints;
    view->color = Qt::blue;
    // Asks for the view's own rectangle only; the rest of the window keeps its old pixels.
    view->update();
    QTRY_VERIFY(view->paints > before);
    const QImage partial = onScreen(kw.window.get());
    // This pixel lies in the view and outside the dialog, so it is plain backdrop over blue.
    QCOMPARE(partial.pixel(5, 5), under(QLXOverlay::panelBackdrop(), Qt::blue));
    // Paints the whole window at once, without waiting for events, so the next picture is the full
    // one.
    kw.window->repaint();
    const QImage full = onScreen(kw.window.get());
    QCOMPARE(partial.size(), full.size());
    QVERIFY(partial == full);
}

// Widgets need a QApplication; this main makes one and then runs the slots in the order they are
// declared.
QTEST_MAIN(TstOverlay)
#include "tst_overlay.moc"
