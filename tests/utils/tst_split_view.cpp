// Split view arithmetic and the drags of the split view control.

#include "kit_test_util.h"

#include "support/test_env.h"
#include "utils/split_view/split_view.h"
#include "utils/split_view/split_view_layout.h"

#include <QMouseEvent>

namespace {
// Checks the split view on three levels: the arithmetic on area sizes, the value rules of its
// types, and a real widget dragged with synthetic mouse events. The arithmetic tests fill a
// SplitViewController, run SplitLayout or SplitDividerUtil on it and read the result back through
// sizes(). The widget tests build a Panel and call press, moveTo and release in that order; the
// view writes each drag into the panel's controller, where sizes() finds it. Expected numbers
// start from the space left beside the dividers: a height of 702 less one divider of 2 leaves 700.
SplitArea sized(double size, double min = 10)
{
    return SplitArea(size, std::nullopt, min);
}

// An area that has no size comes out as -1, so it shows up as a failed comparison instead of an
// exception from value().
std::vector<double> sizes(const SplitViewController &c)
{
    std::vector<double> out;
    for (const auto &a : c.areas())
        out.push_back(a.size.value_or(-1));
    return out;
}

// Member order matters: destruction runs backwards, so holder and the view inside it go before the
// controller the view points to, and env goes last.
struct Panel
{
    TestEnv env;
    SplitViewController controller;
    std::unique_ptr<QWidget> holder;
    SplitView *view = nullptr;
    QList<int> dragUpdates;
    explicit Panel(bool themed = true)
    {
        controller.setAreas({sized(300), sized(300)});
        view = new SplitView(&controller, [](const SplitArea &) { return new QWidget(); });
        view->onDividerDragUpdate = [this](int i) { dragUpdates << i; };
        if (themed) {
            holder = std::make_unique<SplitViewTheme>(
                SplitViewThemeData(2, SplitDividerPainters::background()), view);
        } else {
            holder = std::make_unique<QWidget>();
            view->setParent(holder.get());
        }
        // 702 is 700 for the areas plus the themed divider of 2. The areas start with 600 in
        // total, so the first layout has 100 to hand out.
        holder->resize(300, 702);
        view->resize(300, 702);
        holder->show();
        // Delivers the pending show and layout events, so that a test can read geometry and sizes
        // straight after construction.
        QApplication::processEvents();
    }
    // Gives null when the view has no divider; the mouse helpers below use the result unchecked,
    // so they need at least two areas.
    SplitDivider *divider() { return view->dividers().value(0); }
    // Takes the height in view coordinates and converts it to the divider's own. With the divider
    // at 300, press(301) arrives at local y 1, and that offset is kept for the whole drag.
    void press(double yInView)
    {
        SplitDivider *d = divider();
        const QPointF local(5, yInView - d->y());
        QMouseEvent e(QEvent::MouseButtonPress, local, d->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(d, &e);
    }
    void moveTo(double yInView)
    {
        SplitDivider *d = divider(); // the grab stays with the pressed divider
        // The divider has moved since the last step, so the local position is worked out afresh
        // each time. It may lie outside the divider: at 290, a pointer at 280 gives -10.
        const QPointF local(5, yInView - d->y());
        // A move has no button that changed, only the left one still held, hence NoButton followed
        // by LeftButton.
        QMouseEvent e(QEvent::MouseMove, local, d->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(d, &e);
        QApplication::processEvents();
    }
    void release()
    {
        SplitDivider *d = divider();
        // On release the left button is the one that changed and is no longer among those held,
        // hence LeftButton followed by NoButton.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 1), d->mapToGlobal(QPointF(5, 1)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(d, &e);
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data runs
// before its namesake, which is then repeated once for each row.
class TstSplitView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void adjustment_data();
    void adjustment();
    void recoveryAfterShrink();
    void dividerMove_data();
    void dividerMove();
    void numberRules();
    void dragUpStopsAt200();
    void dragDownStopsAtMinimum();
    void noVerticalMovementNoUpdate();
    void withoutThemeTenPixelsNothingPainted();
    void controllerNotShared();
};

void TstSplitView::adjustment_data()
{
    QTest::addColumn<double>("container");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    // The divider takes 2 of 500, leaving 498: the first area keeps 300 and the last gets 198.
    QTest::newRow("overflow shrinks the last") << 500.0 << 300.0 << 198.0;
    // Only 198 is left, less than the first area's 300, so the first is cut as well and the last
    // drops to 0. The minimum of 10 does not hold back this kind of shrinking.
    QTest::newRow("below minimum") << 200.0 << 198.0 << 0.0;
    QTest::newRow("underflow stretches the last") << 1000.0 << 300.0 << 698.0;
}

void TstSplitView::adjustment()
{
    QFETCH(double, container);
    QFETCH(double, first);
    QFETCH(double, last);
    SplitViewController c;
    c.setAreas({sized(300), sized(300)});
    SplitLayoutConstraints k(2, container, 2);
    // The adjusted sizes are written to the controller, and performLayout below reads them from
    // there, so this call has to come first.
    SplitLayout::adjustAreas(SplitControllerHelper(&c), k);
    QCOMPARE(sizes(c), (std::vector<double>{first, last}));
    std::vector<SplitLayoutItem> dividers, areas;
    SplitLayout::performLayout(
        c, k, [&](SplitLayoutItem d) { dividers.push_back(d); },
        [&](SplitLayoutItem a) { areas.push_back(a); });
    QCOMPARE(dividers.size(), size_t(1));
    QCOMPARE(dividers[0].start, first);
    // The second area begins after the first one and the divider of 2.
    QCOMPARE(areas[1].start, first + 2);
    QCOMPARE(SplitLayout::dividerStartOf(c, k, 0), first);
}

void TstSplitView::recoveryAfterShrink()
{
    SplitViewController c;
    c.setAreas({sized(300), sized(300)});
    SplitLayout::adjustAreas(SplitControllerHelper(&c), SplitLayoutConstraints(2, 200, 2));
    SplitLayout::adjustAreas(SplitControllerHelper(&c), SplitLayoutConstraints(2, 1000, 2));
    // Shrinking left 198 and 0. Growing does not bring back the old 300: the first area stays at
    // 198 and the last takes the rest, 998 - 198 = 800.
    QCOMPARE(sizes(c), (std::vector<double>{198, 800}));
    SplitViewController one;
    one.setAreas({sized(50)});
    SplitLayoutConstraints k(1, 400, 2);
    // One child means no divider, so the full 400 goes to the area.
    QCOMPARE(k.spaceForAreas, 400.0);
    SplitLayout::adjustAreas(SplitControllerHelper(&one), k);
    QCOMPARE(sizes(one), std::vector<double>{400});
}

void TstSplitView::dividerMove_data()
{
    QTest::addColumn<double>("pixels");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("rest");
    QTest::newRow("+50") << 50.0 << 350.0 << 250.0 << 0.0;
    // The second area can give 300 - 10 = 290 before it reaches its minimum, so 110 of the 400 is
    // left over.
    QTest::newRow("+400") << 400.0 << 590.0 << 10.0 << 110.0;
    // The mirror case: the first area gives 290, and the leftover keeps the sign of the movement.
    QTest::newRow("-400") << -400.0 << 10.0 << 590.0 << -110.0;
    QTest::newRow("0") << 0.0 << 300.0 << 300.0 << 0.0;
}

void TstSplitView::dividerMove()
{
    QFETCH(double, pixels);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, rest);
    SplitViewController c;
    c.setAreas({sized(300), sized(300)});
    // A container of 602 leaves exactly the 600 the areas already fill, so the change comes from
    // the move alone. The return value is the part of the movement that could not be used.
    QCOMPARE(SplitDividerUtil::move(c, 0, SplitLayoutConstraints(2, 602, 2), pixels), rest);
    QCOMPARE(sizes(c), (std::vector<double>{first, second}));
}

void TstSplitView::numberRules()
{
    QCOMPARE(SplitArea(100.0000004).size.value(), 100.0000004); // construction keeps it...
    SplitArea a(1);
    SplitAreaHelper::setSize(a, 100.0000004); // ...every write stores six decimals
    QCOMPARE(a.size.value(), 100.0);
    SplitAreaHelper::setSize(a, -5);
    QCOMPARE(a.size.value(), 0.0);
    // Turns the outcome of a call into text: "name|message" for an argument error, what() for
    // another logic error, and an empty string when nothing is thrown, so a missing exception
    // fails the comparison.
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const SplitArgumentError &e) {
            return e.name + QLatin1Char('|') + e.message;
        } catch (const std::logic_error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    QCOMPARE(message([] { SplitArea(std::nan("")); }), QStringLiteral("size|Cannot be NaN"));
    QCOMPARE(message([] { SplitArea(std::nullopt, -1.0); }), QStringLiteral("flex|Cannot be negative"));
    QCOMPARE(message([] { SplitLayoutConstraints(2, INFINITY, 2); }),
             QStringLiteral("containerSize|Cannot be Infinite"));
    QCOMPARE(message([] { SplitLayoutConstraints(-1, 10, 2); }),
             QStringLiteral("childrenCount|Cannot be negative: -1"));
    QCOMPARE(message([] { SplitViewThemeData(-2); }),
             QStringLiteral("dividerThickness|The value cannot be negative: -2."));
    QCOMPARE(message([] {
                 SplitViewController c;
                 SplitArea x(10);
                 // Both entries are copies of one area and carry the same id.
                 c.setAreas({x, x});
             }),
             QStringLiteral("Duplicate area id."));
    QCOMPARE(message([] {
                 SplitViewController c;
                 c.setAreas({SplitArea(10)});
                 // A single area has no divider, so even index 0 is out of range.
                 SplitLayout::dividerStartOf(c, SplitLayoutConstraints(1, 10, 2), 0);
             }),
             QStringLiteral("index|Invalid index: 0"));
    // Flex areas with a zero sum get 1 each.
    SplitViewController f;
    f.setAreas({SplitArea(std::nullopt, 0.0), SplitArea(std::nullopt, 0.0)});
    QCOMPARE(f.flexSum(), 2.0);
}

void TstSplitView::dragUpStopsAt200()
{
    Panel p;
    QCOMPARE(sizes(p.controller), (std::vector<double>{300, 400})); // stretched to 700
    QCOMPARE(p.divider()->geometry(), QRect(0, 300, 300, 2));
    p.press(301);
    QVERIFY(p.view->draggingDivider());
    // During a drag the area widgets let mouse events through, and the release has to undo that.
    QVERIFY(p.view->areaWidget(0)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Steps of 10 make one move land exactly on 200. The moves from 190 to 150 are refused and
    // leave the divider where it was.
    for (double y = 290; y >= 150; y -= 10)
        p.moveTo(y);
    p.release();
    QVERIFY(!p.view->draggingDivider());
    QVERIFY(!p.view->areaWidget(0)->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The last accepted step had the pointer at 200 (grab offset 1).
    QCOMPARE(sizes(p.controller), (std::vector<double>{199, 501}));
    QTRY_VERIFY(!p.dragUpdates.isEmpty());
    // Above the line the divider only goes down.
    p.press(200);
    p.moveTo(180);
    QCOMPARE(sizes(p.controller)[0], 199.0);
    p.moveTo(260);
    QCOMPARE(sizes(p.controller)[0], 259.0);
    p.release();
}

void TstSplitView::dragDownStopsAtMinimum()
{
    Panel p;
    p.press(300);
    // With a grab offset of 0 this gives 650 and 50. The next move asks for 70 more, but the
    // second area has only 40 above its minimum, so the drag ends at 690 and 10.
    p.moveTo(650);
    p.moveTo(720);
    p.release();
    QCOMPARE(sizes(p.controller), (std::vector<double>{690, 10}));
    QCOMPARE(p.view->areaWidget(1)->height(), 10);
}

void TstSplitView::noVerticalMovementNoUpdate()
{
    Panel p;
    p.press(300);
    p.moveTo(300); // no vertical movement since the press
    QApplication::processEvents();
    QVERIFY(p.dragUpdates.isEmpty());
    QCOMPARE(sizes(p.controller)[0], 300.0);
    p.release();
    p.moveTo(350); // no drag in progress
    QCOMPARE(sizes(p.controller)[0], 300.0);
}

void TstSplitView::withoutThemeTenPixelsNothingPainted()
{
    Panel p(false);
    QCOMPARE(p.divider()->height(), 10);
    QCOMPARE(p.divider()->currentColor(), QColor(Qt::transparent));
    Panel t;
    // The colour is in ARGB order: white with alpha 0x33, which is 51 of 255 or 20 percent.
    QCOMPARE(t.divider()->currentColor().rgba(), 0x33FFFFFFu);
}

void TstSplitView::controllerNotShared()
{
    TestEnv env;
    SplitViewController c;
    c.setAreas({sized(100), sized(100)});
    auto first = std::make_unique<SplitView>(&c, [](const SplitArea &) { return new QWidget(); });
    bool failed = false;
    try {
        // The controller still belongs to the first view, so this constructor has to throw.
        SplitView second(&c, {});
    } catch (const std::logic_error &) {
        failed = true;
    }
    QVERIFY(failed);
    // Destroying the first view gives the controller up; otherwise the third could not take it.
    first.reset();
    SplitView third(&c, {});
    QCOMPARE(c.ownerHash.value(), reinterpret_cast<quintptr>(&third));
}

// Creates the QApplication that the widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstSplitView)
#include "tst_split_view.moc"
