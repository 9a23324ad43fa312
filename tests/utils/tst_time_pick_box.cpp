// The time picker box: shown time, "确定" with and without turning, "取消".

#include "kit_test_util.h"

#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_time_pick_box.h"
#include "utils/widgets/qlx_wheel_picker.h"

namespace {
// Puts a time picker box bound to an observable date and time into a test window, so the tests can
// open its panel, turn the wheels and see what is stored. Translations are started and the value
// is set before the box is built, so the box starts with both. The window is the box's parent and
// deletes it. The overlay is raised last, because a child added later would otherwise be stacked
// above it. From there each test opens the panel with a click, changes the wheels and closes it
// with a button or a click elsewhere.
struct Fixture
{
    TestEnv env;
    KitWindow kw;
    Observable<QDateTime> value;
    QLXTimePickBox *box = nullptr;
    explicit Fixture(QDateTime start)
    {
        env.startTranslations();
        value.set(start);
        box = new QLXTimePickBox(&value, kw.window.get());
        box->move(50, 50);
        box->show();
        kw.overlay->raise();
    }
};
} // namespace

class TstTimePickBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void okWithoutTurning();
    void turnedWheelsStore();
    void cancelOrOutsideKeepsOld_data();
    void cancelOrOutsideKeepsOld();
    void unitsInTheUiLanguage_data();
    void unitsInTheUiLanguage();
};

void TstTimePickBox::okWithoutTurning()
{
    Fixture f(QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15)));
    QCOMPARE(f.box->shownText(), QStringLiteral("13:14:15"));
    clickOn(f.box);
    QVERIFY(f.box->isOpen());
    QCOMPARE(f.box->wheels().size(), 3);
    // The wheels come in the order hours, minutes, seconds, and opening the panel sets them to the
    // current time.
    QCOMPARE(f.box->wheels()[0]->value(), 13);
    clickOn(f.box->okButton());
    QVERIFY(!f.box->isOpen());
    // Confirming stores the time on 1 January 1970 even if no wheel was turned, so the date of
    // 2024 is lost while 13:14:15 stays.
    QCOMPARE(f.value.value(), QDateTime(QDate(1970, 1, 1), QTime(13, 14, 15)));
}

void TstTimePickBox::turnedWheelsStore()
{
    Fixture f(QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0)));
    clickOn(f.box);
    auto wheels = f.box->wheels();
    // A click on the row below the middle turns a wheel by one.
    QTest::mouseClick(wheels[0], Qt::LeftButton, {}, QPoint(20, QLXWheelPicker::rowHeight * 3 + 5));
    wheels[1]->setValue(2);
    // A wheel notch is 120 units of angle, so -360 is three notches and takes the seconds from 0
    // to 3.
    QWheelEvent turn(QPointF(10, 10), wheels[2]->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -360),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wheels[2], &turn);
    // One hour, two minutes and three seconds make 3723, readable before the change is confirmed.
    QCOMPARE(f.box->pendingSeconds(), 3600 + 120 + 3);
    clickOn(f.box->okButton());
    QCOMPARE(f.value.value(), QDateTime(QDate(1970, 1, 1), QTime(1, 2, 3)));
    QCOMPARE(f.box->shownText(), QStringLiteral("01:02:03"));
}

void TstTimePickBox::cancelOrOutsideKeepsOld_data()
{
    QTest::addColumn<bool>("outside");
    QTest::newRow("cancel") << false;
    QTest::newRow("outside") << true;
}

void TstTimePickBox::cancelOrOutsideKeepsOld()
{
    QFETCH(bool, outside);
    const QDateTime old(QDate(2024, 5, 6), QTime(8, 9, 10));
    Fixture f(old);
    clickOn(f.box);
    // Without a pending change the test could not tell discarding from storing.
    f.box->wheels()[0]->setValue(20);
    if (outside)
        clickAt(f.kw.window.get(), QPoint(900, 700));
    else
        clickOn(f.box->cancelButton());
    QVERIFY(!f.box->isOpen());
    // The full value is compared, so the date has to survive as well; confirming would have moved
    // it to 1970.
    QCOMPARE(f.value.value(), old);
    QCOMPARE(f.box->shownText(), QStringLiteral("08:09:10"));
}

void TstTimePickBox::unitsInTheUiLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("zh") << QStringLiteral("zh_CN") << QStringList{"时", "分", "秒"};
    QTest::newRow("en") << QStringLiteral("en_US") << QStringList{"h", "min", "s"};
}

void TstTimePickBox::unitsInTheUiLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, units);
    Fixture f(QDateTime(QDate(1970, 1, 1), QTime(1, 2, 3)));
    // The locale changes after the box is built but before its panel is opened.
    Registry::locale().set(locale);
    clickOn(f.box);
    // The panel is reached through a wheel, whose parent it is.
    QWidget *panel = f.box->wheels().first()->parentWidget();
    QStringList shown;
    // The separators between the wheels are labels too and are skipped. What remains has to come
    // in the order of hours, minutes and seconds.
    for (const QLXText *t : panel->findChildren<QLXText *>())
        if (t->text() != QStringLiteral(":"))
            shown << t->text();
    QCOMPARE(shown, units);
}

QTEST_MAIN(TstTimePickBox)
#include "tst_time_pick_box.moc"
