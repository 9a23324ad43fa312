// The confirmation dialog, the awaited confirmation and the dialog frame.

#include "kit_test_util.h"

#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QLabel>

namespace {
QLXModalWinWidget *confirmWindow(QLXOverlay *o)
{
    return qobject_cast<QLXModalWinWidget *>(o->panelContent(QLXToastUtil::confirmKey()));
}
QLXElevatedButton *button(QLXOverlay *o, const char *name)
{
    return confirmWindow(o)->findChild<QLXElevatedButton *>(QString::fromLatin1(name));
}
} // namespace

class TstDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmHandlersDecide();
    void closeIconCallsNeitherHandler();
    void awaitedConfirmAnswers_data();
    void awaitedConfirmAnswers();
    void dragMovesAndResizeCentres();
};

void TstDialogs::confirmHandlersDecide()
{
    TestEnv env;
    env.startTranslations();
    KitWindow kw;
    int confirms = 0;
    QLXToastUtil::smallConfirmCancelWidget(
        [](QLXToastUtil::Close close) { close(); }, new QLabel(QStringLiteral("删除?")),
        [&](QLXToastUtil::Close) { ++confirms; }, QStringLiteral("确认删除"), QStringLiteral("删除设备"));
    QLXModalWinWidget *win = confirmWindow(kw.overlay);
    QVERIFY(win);
    QCOMPARE(win->box()->size(), QSize(500, 320));
    QCOMPARE(win->body()->height(), 320 - 48);
    QCOMPARE(win->titleText()->text(), QStringLiteral("删除设备"));
    QCOMPARE(button(kw.overlay, "confirmButton")->labelText(), QStringLiteral("确认删除"));
    // The secondary button stands left of the primary one.
    QVERIFY(button(kw.overlay, "cancelButton")->x() < button(kw.overlay, "confirmButton")->x());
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
    std::optional<bool> got;
    [](std::optional<bool> &got) -> QCoro::Task<void> {
        got = co_await QLXToastUtil::askConfirm(new QLabel(), QStringLiteral("确定"),
                                                QStringLiteral("切换测量APP"));
    }(got);
    QVERIFY(!got);
    if (how == QStringLiteral("icon"))
        clickOn(confirmWindow(kw.overlay)->closeButton());
    else
        clickOn(button(kw.overlay, how.toLatin1().constData()));
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, answer);
    QVERIFY(!kw.overlay->isPanelOpen(QLXToastUtil::confirmKey()));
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
    const QPoint start((1024 - 600) / 2, (768 - 400) / 2);
    QCOMPARE(win->card()->pos(), start);
    // Drag on the title bar.
    QWidget *bar = win->titleText();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), bar->mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(45, 25));
    QCOMPARE(win->card()->pos(), start + QPoint(40, 20));
    kw.window->resize(1200, 900);
    QApplication::processEvents();
    QCOMPARE(win->card()->pos(), QPoint((1200 - 600) / 2, (900 - 400) / 2));
}

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
