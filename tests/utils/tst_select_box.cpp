// The select box: opening, picking, veto, clearing, duplicates, scrolling.

#include "kit_test_util.h"

#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_shadow.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {
// Opens select boxes in a test window and checks what clicks on them do. A test fills in the
// options, box() adds a callback that records changes and shows the box, and a click on its frame
// opens the list in the window's overlay. The rows can be read once the list is open, and a click
// on one closes it and reports the choice. The tests then compare the recorded changes with what
// the box shows.
struct Fixture
{
    TestEnv env;
    KitWindow kw;
    // The index and text of each reported change; clearing is recorded as -1 with an empty text.
    QList<QPair<int, QString>> changes;
    Fixture() { env.startTranslations(); }
    // Takes the options by value and replaces their onChanged, so one set by a test would be lost.
    // The window is the parent and owns the box. The place is fixed, so a second box in the same
    // test covers the first.
    QLXSelectBox *box(QLXSelectBoxOptions o)
    {
        o.onChanged = [this](int i, const QString &s) { changes << qMakePair(i, s); };
        auto *b = new QLXSelectBox(std::move(o), kw.window.get());
        b->move(100, 100);
        b->show();
        // A new child is stacked above its siblings, so without this the box would lie over the
        // overlay that holds the list.
        kw.overlay->raise();
        return b;
    }
    // Empty while there is no list, so a test has to open the box before it indexes the rows. They
    // come in child order, which the tests take as the order of the items.
    QList<QLXElevatedButton *> rows(QLXSelectBox *b)
    {
        return b->popupList() ? b->popupList()->findChildren<QLXElevatedButton *>()
                              : QList<QLXElevatedButton *>();
    }
};
} // namespace

class TstSelectBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pickReportsAndHighlights();
    void vetoKeepsChoice_data();
    void vetoKeepsChoice();
    void clearIconClears();
    void firstOfDuplicates();
    void longListScrolls();
    void disabledIgnoresClicks();
    void placeholderInTheUiLanguage_data();
    void placeholderInTheUiLanguage();
    void listShadowIsDrawnOnceOverALiveView();
};

void TstSelectBox::pickReportsAndHighlights()
{
    Fixture f;
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("手动测试"), QStringLiteral("自动测试")};
    o.value = QStringLiteral("手动测试");
    o.showTooltip = true;
    auto *b = f.box(o);
    QCOMPARE(b->shownText()->text(), QStringLiteral("手动测试"));
    clickOn(b->frame());
    QVERIFY(b->isOpen());
    QVERIFY(f.kw.overlay->hasPopup());
    // The arrow points up while the list is open and down again when it is closed with nothing to
    // clear.
    QCOMPARE(b->icon()->currentImage(), QStringLiteral("images/arrow_up.png"));
    auto rows = f.rows(b);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->currentFill(), QColor(Qt::white)); // nothing highlighted right after a build
    QCOMPARE(QLXTooltip::textOf(rows[1]), QStringLiteral("自动测试"));
    // The list sits 4 px below the box, centred under it.
    const QPoint boxTl = b->frame()->mapTo(f.kw.window.get(), QPoint(0, 0));
    // 44 is the box height of 40 plus the gap of 4, measured in window coordinates because list
    // and box have different parents.
    QCOMPARE(b->popupList()->mapTo(f.kw.window.get(), QPoint(0, 0)), boxTl + QPoint(0, 44));
    clickOn(rows[1]);
    QCOMPARE(f.changes, (QList<QPair<int, QString>>{{1, QStringLiteral("自动测试")}}));
    QVERIFY(!b->isOpen());
    QVERIFY(!f.kw.overlay->hasPopup());
    QCOMPARE(b->shownChoice(), QStringLiteral("自动测试"));
    clickOn(b->frame());
    // The rows are fetched again, as the list was closed and opened since the first lookup.
    QCOMPARE(f.rows(b)[1]->currentFill(), qlxstyle::lightFill); // the pick is highlighted now
    clickAt(f.kw.window.get(), QPoint(900, 700));               // outside: closes without a pick
    QVERIFY(!b->isOpen());
    // Still the one change from the pick: closing by a click outside reports nothing.
    QCOMPARE(f.changes.size(), 1);
}

void TstSelectBox::vetoKeepsChoice_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("refused") << false;
    QTest::newRow("allowed") << true;
}

void TstSelectBox::vetoKeepsChoice()
{
    QFETCH(bool, answer);
    Fixture f;
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("SLM"), QStringLiteral("FFT")};
    o.value = QStringLiteral("SLM");
    QList<int> asked;
    QList<bool> listShownWhenAsked;
    // Records the question and whether the list was up at that moment, then gives the answer of
    // this data row. There is no co_await in it, so the answer is ready at once and the checks can
    // follow the click directly. It captures locals by reference, which the test keeps alive until
    // its end.
    o.onWillChange = [&](int i, QString) -> QCoro::Task<bool> {
        asked << i;
        listShownWhenAsked << f.kw.overlay->hasPopup();
        co_return answer;
    };
    auto *b = f.box(o);
    clickOn(b->frame());
    clickOn(f.rows(b)[1]);
    // Asked once, with the index of the clicked row.
    QCOMPARE(asked, QList<int>{1});
    // The question may open a dialog: the list is gone before it is asked.
    QCOMPARE(listShownWhenAsked, QList<bool>{false});
    QVERIFY(!b->isOpen());
    // A refusal leaves the old choice on show and reports nothing, though the list is closed in
    // both cases.
    QCOMPARE(b->shownChoice(), answer ? QStringLiteral("FFT") : QStringLiteral("SLM"));
    QCOMPARE(f.changes.size(), answer ? 1 : 0);
}

void TstSelectBox::clearIconClears()
{
    Fixture f;
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("开"), QStringLiteral("关")};
    // Not one of the items, and the same text as the placeholder, so the text alone cannot tell a
    // choice from none. The icon can: the clear cross is shown while there is a choice.
    o.value = QStringLiteral("请选择"); // grey like a placeholder, yet a choice
    o.showClear = true;
    auto *b = f.box(o);
    QCOMPARE(b->shownText()->style().color, qlxstyle::black20);
    QCOMPARE(b->icon()->currentImage(), QStringLiteral("images/close_out.png"));
    clickOn(b->icon());
    // Clearing is a change too, reported with index -1 and a null text.
    QCOMPARE(f.changes, (QList<QPair<int, QString>>{{-1, QString()}}));
    // While it is the cross, the icon clears without opening the list; further down the same icon
    // is an arrow and opens it.
    QVERIFY(!b->isOpen());
    QCOMPARE(b->shownText()->text(), QStringLiteral("请选择")); // the placeholder
    QCOMPARE(b->icon()->currentImage(), QStringLiteral("images/arrow_down.png"));
    clickOn(b->icon()); // the arrow opens the list
    QVERIFY(b->isOpen());
}

void TstSelectBox::firstOfDuplicates()
{
    Fixture f;
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")};
    auto *b = f.box(o);
    clickOn(b->frame());
    clickOn(f.rows(b)[2]);
    // The third row was clicked, but the report names index 0: equal texts count as the first of
    // them.
    QCOMPARE(f.changes, (QList<QPair<int, QString>>{{0, QStringLiteral("A")}}));
}

void TstSelectBox::longListScrolls()
{
    Fixture f;
    QLXSelectBoxOptions o;
    // Twelve rows of 40 px need 480 px and the margins, well over the limit of 300, so the list
    // has to scroll.
    for (int i = 0; i < 12; ++i)
        o.items << QStringLiteral("item %1").arg(i);
    auto *b = f.box(o);
    clickOn(b->frame());
    QVERIFY(b->popupList()->height() <= 300);
    QVERIFY(b->popupScroll()->verticalScrollBar()->maximum() > 0);
    QLXSelectBoxOptions s;
    s.items = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    auto *small = f.box(s);
    // Closes the first list by a click outside, so that the next click reaches the second box and
    // not the open popup.
    clickAt(f.kw.window.get(), QPoint(1000, 10));
    clickOn(small->frame());
    // A short list is as high as its rows: two of 40 px and 16 px of margins, 96 in all.
    QCOMPARE(small->popupList()->height(), 2 * 40 + 16);
}

void TstSelectBox::disabledIgnoresClicks()
{
    Fixture f;
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("a")};
    o.value = QStringLiteral("a");
    o.enabled = false;
    auto *b = f.box(o);
    clickOn(b->frame());
    QVERIFY(!b->isOpen());
    QCOMPARE(b->shownText()->text(), QStringLiteral("a"));
    // The sample is taken in the middle near the lower edge, away from the text, so that it shows
    // the grey fill of a disabled box.
    const QImage img = b->frame()->grab().toImage();
    QCOMPARE(QColor(img.pixel(img.width() / 2, img.height() - 3)).rgb(), QColor(0xE6, 0xE6, 0xE6).rgb());
}

void TstSelectBox::placeholderInTheUiLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zh") << QStringLiteral("zh_CN") << QStringLiteral("请选择");
    QTest::newRow("en") << QStringLiteral("en_US") << QStringLiteral("Please select");
}

void TstSelectBox::placeholderInTheUiLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    Fixture f;
    // The language is set before the box is built, so the placeholder is looked up in it from the
    // start.
    Registry::locale().set(locale);
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("a")};
    auto *b = f.box(o);
    QCOMPARE(b->shownText()->text(), shown);
}

void TstSelectBox::listShadowIsDrawnOnceOverALiveView()
{
    // Repaints of a view under the open list leave its shadow as it was made.
    Fixture f;
    // A plain view as large as the window, made before the box and so lying under it and under the
    // list.
    auto *live = new QWidget(f.kw.window.get());
    live->setGeometry(f.kw.window->rect());
    live->show();
    QLXSelectBoxOptions o;
    o.items = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    auto *b = f.box(o);
    // The counter is static and shared by the shadows of earlier tests, so the test looks at the
    // difference.
    const int before = QLXShadow::renders();
    clickOn(b->frame());
    QVERIFY(b->popupList());
    // The shadow may be drawn in a later paint, so this waits until the count goes up by one.
    QTRY_COMPARE(QLXShadow::renders(), before + 1);
    // repaint() paints at once, where update() would merge the calls, so the view is really drawn
    // twenty times under the list.
    for (int frame = 0; frame < 20; ++frame)
        live->repaint();
    QApplication::processEvents();
    QCOMPARE(QLXShadow::renders(), before + 1);
    QWidget *list = b->popupList();
    QLXShadow *shadow = nullptr;
    // The shadow is a sibling of the list and not its child, so it is looked for directly under
    // the list's parent.
    for (auto *s : list->parentWidget()->findChildren<QLXShadow *>(Qt::FindDirectChildrenOnly))
        shadow = s;
    QVERIFY(shadow && shadow->isVisible());
    const int reach = shadow->reach();
    // The shadow sticks out by its reach on all four sides of the list.
    QCOMPARE(shadow->geometry(), list->geometry().adjusted(-reach, -reach, reach, reach));
}

QTEST_MAIN(TstSelectBox)
#include "tst_select_box.moc"
