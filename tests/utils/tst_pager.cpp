// The table pager: page sequences, reports, taps and the go-to box.

#include "kit_test_util.h"

#include "support/test_env.h"
#include "utils/widgets/qlx_table_pager_indicator.h"

namespace {
// Drives the table pager with clicks and key presses and compares what it shows with what it
// reports. A Fixture holds the observable page, the pager built on it, and the list its callback
// appends to. Pages count from 0 in the observable and the reports, but from 1 in the labels and
// the go-to box, so label "10" is page 9. After a tap the tests let pending events run before they
// read the cells again.
struct Report
{
    // The number of pages, the page now, and the page before: (10, 1, 0) is a step from the first
    // to the second of ten pages.
    qint64 pages, page, previous;
    bool operator==(const Report &o) const
    {
        return pages == o.pages && page == o.page && previous == o.previous;
    }
};
// QTest finds this by argument lookup, so it has to stay in the namespace of Report; a failed
// compare then prints the three numbers. qstrdup makes the copy that QTest frees with delete[], as
// the UTF-8 temporary is gone on return.
char *toString(const Report &r)
{
    return qstrdup(
        QStringLiteral("(%1,%2,%3)").arg(r.pages).arg(r.page).arg(r.previous).toUtf8().constData());
}

// The callback captures this and the pager is handed the address of page, so a Fixture must stay
// where it was built. The pager is declared last and thus destroyed first, while page and reports
// are still there.
struct Fixture
{
    TestEnv env;
    Observable<qint64> page{0};
    QList<Report> reports;
    std::unique_ptr<QLXTablePagerIndicator> pager;
    explicit Fixture(qint64 total, qint64 start = 0)
    {
        // Comes before the pager is built, as firstReportAndCaption compares translated text.
        env.startTranslations();
        // Set before the pager exists, so that it starts on this page instead of moving there.
        page.set(start);
        // Five records to a page: a total of 50 makes 10 pages, and 21 makes 5.
        pager = std::make_unique<QLXTablePagerIndicator>(
            total, 5,
            [this](qint64 a, qint64 b, qint64 c) {
                reports << Report{a, b, c};
            },
            QLXText::textStyle14w400(Qt::black), &page);
        pager->resize(900, 40);
    }
    // Finds a cell by its exact label and gives null if there is none, which is how the tests
    // check that an arrow is gone. The tests look a cell up again after a page change instead of
    // keeping the pointer.
    PagerIndicatorItem *cell(const QString &label)
    {
        for (auto *c : pager->cells())
            if (c->cell().label() == label)
                return c;
        return nullptr;
    }
};
} // namespace

class TstPager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sequences_data();
    void sequences();
    void firstReportAndCaption();
    void tapsReportOnlyChanges();
    void goToBoxClamps_data();
    void goToBoxClamps();
    void goToBoxClearsWhenThePageMovesElsewhere_data();
    void goToBoxClearsWhenThePageMovesElsewhere();
    void pageButtonsStayPutWhenAnArrowGoes();
    void newTotalReportsOnce();
    void pageNeverOutsideTheList();
};

void TstPager::sequences_data()
{
    // total counts records, not pages, and current is a page index from 0.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<QString>("labels");
    // No arrow where it would lead nowhere.
    QTest::newRow("0 records") << qint64(0) << qint64(0) << "";
    QTest::newRow("5 records") << qint64(5) << qint64(0) << "1";
    QTest::newRow("10 records at 0") << qint64(10) << qint64(0) << "1 2 >";
    QTest::newRow("10 records at 1") << qint64(10) << qint64(1) << "< 1 2";
    // On the first page six labels come before the gap, not just the page and its two neighbours.
    QTest::newRow("10 pages at 0") << qint64(50) << qint64(0) << "1 2 3 4 5 6 ... 9 10 >";
    // Page 4 has label 5. Two neighbours on either side give 3 to 7, which join the 1 2 at the
    // start, so the one gap is the missing 8.
    QTest::newRow("10 pages at 4") << qint64(50) << qint64(4) << "< 1 2 3 4 5 6 7 ... 9 10 >";
    // One page on, 4 to 8 join the 9 10 at the end, and the gap moves to the left, where it stands
    // for label 3 alone.
    QTest::newRow("10 pages at 5") << qint64(50) << qint64(5) << "< 1 2 ... 4 5 6 7 8 9 10 >";
    QTest::newRow("10 pages at 9") << qint64(50) << qint64(9) << "< 1 2 ... 5 6 7 8 9 10";
    QTest::newRow("9 pages at 3") << qint64(45) << qint64(3) << "< 1 2 3 4 5 6 ... 8 9 >";
    QTest::newRow("7 pages at 3") << qint64(35) << qint64(3) << "< 1 2 3 4 5 6 7 >";
    // The first six and the last two labels meet here, so eight pages need no gap; the ninth page
    // brings one.
    QTest::newRow("8 pages at 0") << qint64(40) << qint64(0) << "1 2 3 4 5 6 7 8 >";
    QTest::newRow("8 pages at 7") << qint64(40) << qint64(7) << "< 1 2 3 4 5 6 7 8";
    // Far from both ends there is a gap on either side of the page and its two neighbours.
    QTest::newRow("20 pages at 10") << qint64(100) << qint64(10) << "< 1 2 ... 9 10 11 12 13 ... 19 20 >";
}

void TstPager::sequences()
{
    QFETCH(qint64, total);
    QFETCH(qint64, current);
    QFETCH(QString, labels);
    Fixture f(total, current);
    QCOMPARE(f.pager->cellLabels().join(QLatin1Char(' ')), labels);
    int selected = 0;
    for (auto *c : f.pager->cells())
        selected += c->cell().selected ? 1 : 0;
    // One page framed, or none when there is no page at all.
    QCOMPARE(selected, total > 0 ? 1 : 0);
}

void TstPager::firstReportAndCaption()
{
    Fixture f(0);
    // The pager reports while it is being built, even with nothing to page through: no pages, page
    // 0.
    QCOMPARE(f.reports, QList<Report>{Report({0, 0, 0})});
    QCOMPARE(f.pager->caption(), QStringLiteral("每页 5\t条,\t共\t0\t条"));
    // No records, no pages: no page item to show or tap.
    QVERIFY(f.pager->cells().isEmpty());
}

void TstPager::tapsReportOnlyChanges()
{
    Fixture f(50, 0);
    // Drops what was reported during construction, so that the list holds the taps alone.
    f.reports.clear();
    QTest::mouseClick(f.cell(QStringLiteral("1")), Qt::LeftButton); // current page
    QTest::mouseClick(f.cell(QStringLiteral("...")), Qt::LeftButton);
    QVERIFY(!f.cell(QStringLiteral("<"))); // on the first page: nowhere to go
    QVERIFY(f.reports.isEmpty());
    QTest::mouseClick(f.cell(QStringLiteral(">")), Qt::LeftButton);
    QCOMPARE(f.reports, QList<Report>{Report({10, 1, 0})});
    // The observable already has the new page when the click returns, before any events are
    // processed.
    QCOMPARE(f.page.value(), 1);
    QApplication::processEvents();
    QTest::mouseClick(f.cell(QStringLiteral("10")), Qt::LeftButton);
    // The previous page is 1, where the arrow led, not the page the pager started on.
    QCOMPARE(f.reports.last(), Report({10, 9, 1}));
    QApplication::processEvents();
    QCOMPARE(f.pager->cellLabels().join(QLatin1Char(' ')), QStringLiteral("< 1 2 ... 5 6 7 8 9 10"));
    QVERIFY(!f.cell(QStringLiteral(">"))); // at the end: nowhere to go
    QCOMPARE(f.reports.size(), 2);
}

void TstPager::goToBoxClamps_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QString>("shown");
    // 20 records make 4 pages, so 99 is cut to 4: page 3, and the box text is rewritten to match.
    QTest::newRow("past the end") << qint64(20) << "99" << qint64(3) << "4";
    QTest::newRow("first") << qint64(20) << "1" << qint64(0) << "1";
    // The box does not take the 0 as a first digit, so what is left is "3", which is page 2.
    QTest::newRow("leading zero refused") << qint64(20) << "03" << qint64(2) << "3";
    // With no pages the page stays at 0, yet the box still shows 1.
    QTest::newRow("no pages") << qint64(0) << "5" << qint64(0) << "1";
}

void TstPager::goToBoxClamps()
{
    QFETCH(qint64, total);
    QFETCH(QString, typed);
    QFETCH(qint64, page);
    QFETCH(QString, shown);
    // Starts on the second page if there is one, so that typing "1" is a real move from 1 to 0.
    // For 20 records 1 < 4 gives page 1, for none 1 < 0 fails and gives 0.
    Fixture f(total, 1 < total / 5 ? 1 : 0);
    QTest::keyClicks(f.pager->goToBox(), typed);
    QTest::keyClick(f.pager->goToBox(), Qt::Key_Return);
    QCOMPARE(f.page.value(), page);
    QCOMPARE(f.pager->goToBox()->text(), shown);
    for (const Report &r : f.reports) {
        QVERIFY(r.page >= 0);
        // Without the max an empty list would have an upper bound of -1, and its page 0 would
        // fail.
        QVERIFY(r.page <= std::max<qint64>(r.pages - 1, 0));
    }
}

void TstPager::goToBoxClearsWhenThePageMovesElsewhere_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<QString>("shown");
    QTest::newRow("list change back to the first page") << "list change" << qint64(0) << "";
    QTest::newRow("tap on another page") << "tap 2" << qint64(1) << "";
    QTest::newRow("list grows, same page") << "more records" << qint64(2) << "3";
}

void TstPager::goToBoxClearsWhenThePageMovesElsewhere()
{
    QFETCH(QString, then);
    QFETCH(qint64, page);
    QFETCH(QString, shown);
    Fixture f(20, 0);
    QTest::keyClicks(f.pager->goToBox(), QStringLiteral("3"));
    QTest::keyClick(f.pager->goToBox(), Qt::Key_Return);
    // The number stays in the box after the jump; the cases below differ in what makes it go.
    QCOMPARE(f.pager->goToBox()->text(), QStringLiteral("3"));
    if (then == QLatin1String("list change")) {
        // What the record table does when the meter's list changes.
        f.page.set(0);
        f.pager->setTotal(15);
    } else if (then == QLatin1String("tap 2")) {
        QTest::mouseClick(f.cell(QStringLiteral("2")), Qt::LeftButton);
        QApplication::processEvents();
    } else {
        // Six pages instead of four, with page 2 still valid, so the typed number still tells the
        // truth and is kept.
        f.pager->setTotal(30);
    }
    QCOMPARE(f.page.value(), page);
    QCOMPARE(f.pager->goToBox()->text(), shown);
}

void TstPager::pageButtonsStayPutWhenAnArrowGoes()
{
    // Two pages: "1 2 >" on the first, "< 1 2" on the second. The buttons
    // stay where they were, so a second click lands where the first did.
    Fixture f(10, 0);
    f.pager->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.pager.get()));
    auto where = [&](const QString &label) {
        auto *c = f.cell(label);
        // A missing label gives (-1, -1), so the compare fails where a null cell would crash.
        return c ? c->mapTo(f.pager.get(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint one = where(QStringLiteral("1")), two = where(QStringLiteral("2"));
    QTest::mouseClick(f.cell(QStringLiteral(">")), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(f.pager->cellLabels().join(QLatin1Char(' ')), QStringLiteral("< 1 2"));
    // Retried, because the layout may settle a little after the click; once "1" is back in place,
    // "2" is read directly.
    QTRY_COMPARE(where(QStringLiteral("1")), one);
    QCOMPARE(where(QStringLiteral("2")), two);
}

void TstPager::newTotalReportsOnce()
{
    Fixture f(20, 2);
    f.reports.clear();
    f.pager->setTotal(21); // 5 pages now
    f.pager->setTotal(22); // same count: nothing
    // The page is also the previous page: the report tells of the new page count, not of a move.
    QCOMPARE(f.reports, QList<Report>{Report({5, 2, 2})});
}

void TstPager::pageNeverOutsideTheList()
{
    Fixture f(50, 9);
    f.pager->setTotal(10); // 2 pages: page 9 is gone
    QCOMPARE(f.page.value(), 1);
    // The previous page is given as it was, though 9 no longer exists among two pages.
    QCOMPARE(f.reports.last(), Report({2, 1, 9}));
    f.page.set(-3);
    // A page set from outside may be out of range; rebuild pulls it back, here from -3 to 0.
    f.pager->rebuild();
    QCOMPARE(f.page.value(), 0);
}

QTEST_MAIN(TstPager)
#include "tst_pager.moc"
