// The confirmation dialog, the awaited confirmation, the dialog frame and
// its shadows, drawn once per size under a view that keeps repainting, and
// what repaints beneath a dialog in the part its box leaves free.

#include "kit_test_util.h"

#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_live_plot.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_shadow.h"
#include "utils/widgets/qlx_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Looks up the confirmation's panel by its key and casts its content. qobject_cast gives null for
// content of another type, which the first test checks before going on.
QLXModalWinWidget *confirmWindow(QLXOverlay *o)
{
    return qobject_cast<QLXModalWinWidget *>(o->panelContent(QLXToastUtil::confirmKey()));
}
// Finds a button by its object name anywhere below the confirmation window. The window is used
// without a check, so call this only while the confirmation is open.
QLXElevatedButton *button(QLXOverlay *o, const char *name)
{
    return confirmWindow(o)->findChild<QLXElevatedButton *>(QString::fromLatin1(name));
}
} // namespace

// Each test builds its own TestEnv and KitWindow, so no panel is carried from one to the next; a
// slot ending in _data fills the rows for its namesake. Clicks go through clickOn, which asks the
// window what lies at that point, so a button covered by something else is not reached.
class TstDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmHandlersDecide();
    void closeIconCallsNeitherHandler();
    void awaitedConfirmAnswers_data();
    void awaitedConfirmAnswers();
    void everyDialogDimsTheScreenAlike_data();
    void everyDialogDimsTheScreenAlike();
    void dragMovesAndResizeCentres();
    void shadowsAreRenderedOncePerSize();
    void raggedRepaintDrawsAsAWholeOne_data();
    void raggedRepaintDrawsAsAWholeOne();
};

void TstDialogs::confirmHandlersDecide()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    int confirms = 0;
    // The first handler belongs to the cancel button, the second to the confirm button. Only the
    // first calls the Close it is given; the second just counts, so the panel must outlive that
    // click.
    QLXToastUtil::smallConfirmCancelWidget(
        [](QLXToastUtil::Close close) { close(); }, new QLabel(QStringLiteral("删除?")),
        [&](QLXToastUtil::Close) { ++confirms; }, QStringLiteral("确认删除"), QStringLiteral("删除设备"));
    QLXModalWinWidget *win = confirmWindow(kw.overlay);
    QVERIFY(win);
    // No height is passed here, so this is the default size; the next test passes 400 and gets a
    // box that high.
    QCOMPARE(win->box()->size(), QSize(500, 320));
    QCOMPARE(win->body()->height(), 320 - 48);
    QCOMPARE(win->titleText()->text(), QStringLiteral("删除设备"));
    QCOMPARE(button(kw.overlay, "confirmButton")->labelText(), QStringLiteral("确认删除"));
    // The secondary button stands left of the primary one.
    QVERIFY(button(kw.overlay, "cancelButton")->x() < button(kw.overlay, "confirmButton")->x());
    // Confirm is clicked first because the panel stays open after it, which leaves the cancel
    // button there for the second click.
    clickOn(button(kw.overlay, "confirmButton"));
    QCOMPARE(confirms, 1);
    QVERIFY(kw.overlay->isPanelOpen(QLXToastUtil::confirmKey())); // its handler did not close it
    clickOn(button(kw.overlay, "cancelButton"));
    QVERIFY(!kw.overlay->isPanelOpen(QLXToastUtil::confirmKey()));
}

void TstDialogs::closeIconCallsNeitherHandler()
{
    TestEnv env;
    KitWindow kw;
    // One count for both handlers: it stays 0 only if neither ran.
    int calls = 0;
    QLXToastUtil::smallConfirmCancelWidget([&](QLXToastUtil::Close) { ++calls; }, new QLabel(),
                                           [&](QLXToastUtil::Close) { ++calls; }, QStringLiteral("确定"),
                                           QStringLiteral("切换测量APP"), 400);
    QCOMPARE(confirmWindow(kw.overlay)->box()->height(), 400);
    clickOn(confirmWindow(kw.overlay)->closeButton());
    QVERIFY(!kw.overlay->isPanelOpen(QLXToastUtil::confirmKey()));
    QCOMPARE(calls, 0);
}

void TstDialogs::awaitedConfirmAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("confirm") << "confirmButton" << true;
    QTest::newRow("cancel") << "cancelButton" << false;
    QTest::newRow("close icon") << "icon" << false;
}

void TstDialogs::awaitedConfirmAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, answer);
    TestEnv env;
    KitWindow kw;
    // Empty until the question is answered, so a refusal (false) can be told from no answer yet.
    std::optional<bool> got;
    // `got` is a parameter and not a capture: captures live in the closure, a temporary that is
    // gone after this statement, while parameters are kept in the coroutine's frame until the
    // answer resumes it.
    [](std::optional<bool> &got) -> QCoro::Task<void> {
        got = co_await QLXToastUtil::askConfirm(new QLabel(), QStringLiteral("确定"),
                                                QStringLiteral("切换测量APP"));
    }(got);
    QVERIFY(!got);
    if (how == QStringLiteral("icon"))
        clickOn(confirmWindow(kw.overlay)->closeButton());
    else
        clickOn(button(kw.overlay, how.toLatin1().constData()));
    // Polled, as the coroutine may resume from the event loop after the click has returned.
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, answer);
    QVERIFY(!kw.overlay->isPanelOpen(QLXToastUtil::confirmKey()));
}

void TstDialogs::everyDialogDimsTheScreenAlike_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deletion question") << "question";
    QTest::newRow("awaited question") << "awaited";
    QTest::newRow("dialog") << "panel";
}

// A question is as modal as any dialog: the screen beneath is dimmed the same.
void TstDialogs::everyDialogDimsTheScreenAlike()
{
    QFETCH(QString, how);
    TestEnv env;
    KitWindow kw;
    const QPoint beside(5, 5); // outside every dialog's card
    const QRgb before = kw.window->grab().toImage().pixel(beside);
    if (how == QStringLiteral("question"))
        QLXToastUtil::smallConfirmCancelWidget([](QLXToastUtil::Close close) { close(); }, new QLabel(),
                                               [](QLXToastUtil::Close close) { close(); },
                                               QStringLiteral("确认删除"), QStringLiteral("删除文件"), 400);
    else if (how == QStringLiteral("awaited"))
        [](QLXOverlay *) -> QCoro::Task<void> {
            co_await QLXToastUtil::askConfirm(new QLabel(), QStringLiteral("替换"),
                                              QStringLiteral("替换文件"));
        }(kw.overlay);
    else
        kw.overlay->openPanel(QStringLiteral("localAddFile"), [](QLXOverlay::Closer close) {
            // Height comes first, then width: this card is 700 wide, so centred in 1024 its left
            // edge is at 162, clear of the pixel at (5, 5).
            return new QLXModalWinWidget(600, 700, close, QStringLiteral("文件导入"), new QWidget());
        });
    QCOMPARE(kw.overlay->openPanelKeys().size(), 1);
    // One pixel of the old colour with the backdrop painted over it. QPainter does the blending,
    // so its rounding need not be repeated by hand.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(before);
    QPainter(&one).fillRect(one.rect(), QLXOverlay::panelBackdrop());
    QTRY_COMPARE(kw.window->grab().toImage().pixel(beside), one.pixel(0, 0));
    kw.overlay->escape();
}

void TstDialogs::dragMovesAndResizeCentres()
{
    TestEnv env;
    KitWindow kw;
    kw.overlay->openPanel(QStringLiteral("deviceEdit"), [](QLXOverlay::Closer close) {
        return new QLXModalWinWidget(400, 600, close, QStringLiteral("编辑设备"), new QWidget());
    });
    auto *win = qobject_cast<QLXModalWinWidget *>(kw.overlay->panelContent(QStringLiteral("deviceEdit")));
    QVERIFY(win);
    // Centred in the default window of 1024 by 768, which gives (212, 184).
    const QPoint start((1024 - 600) / 2, (768 - 400) / 2);
    QCOMPARE(win->card()->pos(), start);
    // Drag on the title bar.
    QWidget *bar = win->titleText();
    // The card moves by the pointer's travel, not to the pointer: pressed at (5, 5) and moved to
    // (45, 25), it goes by (40, 20), from (212, 184) to (252, 204).
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand to say that no button changed and that the left one is still held.
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), bar->mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(45, 25));
    QCOMPARE(win->card()->pos(), start + QPoint(40, 20));
    // A new window size drops the dragged offset: the card is centred again at (300, 250), not at
    // (340, 270).
    kw.window->resize(1200, 900);
    QApplication::processEvents();
    QCOMPARE(win->card()->pos(), QPoint((1200 - 600) / 2, (900 - 400) / 2));
}

// A dialog with a footer over a view that repaints as a live chart does.
void TstDialogs::shadowsAreRenderedOncePerSize()
{
    TestEnv env;
    KitWindow kw;
    auto *live = new QWidget(kw.window.get());
    live->setGeometry(kw.window->rect());
    live->show();
    // The view was added after the overlay and so lies above it; without this the dialogs would
    // open beneath the view.
    kw.overlay->raise();
    auto open = [&](const QString &key, int height) {
        kw.overlay->openPanel(key, [height](QLXOverlay::Closer close) {
            auto *body = new QWidget();
            auto *col = new QVBoxLayout(body);
            col->setContentsMargins(0, 0, 0, 0);
            col->addStretch(1);
            col->addWidget(new QLXDialogFooter({new QLabel(QStringLiteral("确定"))}));
            return new QLXModalWinWidget(height, 600, close, QStringLiteral("设置"), body);
        });
        QApplication::processEvents();
        return qobject_cast<QLXModalWinWidget *>(kw.overlay->panelContent(key));
    };
    // The count runs on for the whole process, so the checks are made against where it stood here.
    const int before = QLXShadow::renders();
    QLXModalWinWidget *win = open(QStringLiteral("first"), 430);
    QVERIFY(win);
    QTRY_COMPARE(QLXShadow::renders(), before + 2); // the card's and the footer's
    // repaint() paints at once, where update() calls would be merged, so the view is drawn 20
    // separate times under the dialog.
    for (int frame = 0; frame < 20; ++frame)
        live->repaint();
    QApplication::processEvents();
    QCOMPARE(QLXShadow::renders(), before + 2);

    // Around the card, as far as its blur reaches, moving with it.
    QLXShadow *shadow = nullptr;
    // findChildren searches the whole tree and finds the footer's shadow too; the card's is the
    // one whose parent is the dialog window itself.
    for (auto *s : win->findChildren<QLXShadow *>())
        if (s->parentWidget() == win)
            shadow = s;
    QVERIFY(shadow);
    const int reach = shadow->reach();
    QCOMPARE(shadow->geometry(), win->card()->geometry().adjusted(-reach, -reach, reach, reach));
    const QImage shot = kw.window->grab().toImage();
    // Four pixels left of the card at half its height, inside the blur. It is compared with a
    // point beyond the blur's reach, over the same plain view.
    const QPoint edge = win->card()->mapTo(kw.window.get(), QPoint(-4, win->card()->height() / 2));
    QVERIFY(shot.pixel(edge) != shot.pixel(edge - QPoint(reach + 20, 0)));
    // No events are processed before the next check, so the shadow must follow the card within
    // this call.
    win->card()->setOffset(win->card()->offset() + QPoint(30, 10));
    QCOMPARE(shadow->geometry(), win->card()->geometry().adjusted(-reach, -reach, reach, reach));

    // The same size again takes the pictures made; a lower card makes its
    // own, its footer of the same width does not.
    QVERIFY(open(QStringLiteral("second"), 430));
    QCOMPARE(QLXShadow::renders(), before + 2);
    QVERIFY(open(QStringLiteral("third"), 300));
    QTRY_COMPARE(QLXShadow::renders(), before + 3);
    // Leaves time for a late render to show up; the polled check above stops at the first match
    // and would miss it.
    QTest::qWait(50);
    QCOMPARE(QLXShadow::renders(), before + 3);
}

void TstDialogs::raggedRepaintDrawsAsAWholeOne_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("live plot") << QStringLiteral("plot");
    QTest::newRow("dialog shadow") << QStringLiteral("shadow");
    QTest::newRow("backdrop") << QStringLiteral("backdrop");
}

// What lies beneath a dialog repaints in the part its box leaves free, a
// region of several rectangles; each rectangle shows what a paint of the
// whole widget shows there, and nothing is painted beside them.
void TstDialogs::raggedRepaintDrawsAsAWholeOne()
{
    QFETCH(QString, what);
    TestEnv env;
    KitWindow kw;
    QWidget *widget = nullptr;
    if (what == QLatin1String("plot")) {
        auto *plot = new QLXLivePlot(kw.window.get());
        plot->setGeometry(0, 0, 400, 300);
        plot->show();
        QCPGraph *line = plot->addGraph();
        line->setData({0, 1, 2, 3}, {0, 3, 1, 2});
        // The wide line and the fitted axes put the dip at (2, 1) into the lower right part, which
        // the region below leaves out.
        line->setPen(QPen(Qt::red, 9));
        plot->rescaleAxes();
        plot->replot();
        widget = plot;
    } else {
        kw.overlay->openPanel(QStringLiteral("chart_setting"), [](QLXOverlay::Closer close) {
            return new QLXModalWinWidget(300, 400, close, QStringLiteral("设置"), nullptr);
        });
        auto *win =
            qobject_cast<QLXModalWinWidget *>(kw.overlay->panelContent(QStringLiteral("chart_setting")));
        QVERIFY(win);
        if (what == QLatin1String("shadow"))
            widget = win->findChild<QLXShadow *>();
        else
            widget = win->parentWidget(); // the panel's layer, which dims the window
    }
    QVERIFY(widget);
    QApplication::processEvents();
    const QRect all = widget->rect();
    // Beneath a box over its lower right part.
    const QRegion ragged = QRegion(all) - QRect(all.center(), all.size());
    // An L of two rectangles. For the 400 by 300 plot the centre is (199, 149), so a strip of 400
    // by 149 on top and one of 199 by 151 at the lower left remain.
    QVERIFY(ragged.rectCount() > 1);

    auto paint = [&](const QRegion &region) {
        QImage out(all.size(), QImage::Format_ARGB32_Premultiplied);
        // Green marks what was not painted, so a stroke outside the region shows up as a
        // difference.
        out.fill(Qt::green);
        // With no flags, render() leaves out the window background and the children. For the
        // backdrop this keeps the dialog on top out of the picture.
        widget->render(&out, QPoint(), region, QWidget::RenderFlags());
        return out;
    };
    const QImage whole = paint(QRegion(all));
    QImage expected(all.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::green);
    {
        QPainter p(&expected);
        p.setClipRegion(ragged);
        p.drawImage(0, 0, whole);
    }
    // If it drew nothing there, a paint that ignored the region would pass the next check.
    QVERIFY(whole != expected); // the widget draws in the part left out
    QCOMPARE(paint(ragged), expected);
}

// The class is defined in a .cpp, so its moc output is included below; the slots are found through
// that meta-object.
QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
