// The range selector: hit zones, limits, band drags and the curve.

#include "kit_test_util.h"

#include "utils/range_selector/range_selector.h"

#include <cmath>

namespace {
// Drags the handles and the band of a range selector with made-up mouse events and checks the
// range, the running operation and the reports; the curve tests mostly call the painter's path
// functions directly, with no widget. The widget is 1000 px wide, so a fraction of 0.2 lies at x
// 200. A drag presses and moves but leaves the button down, so a test can look at the state in
// mid-drag and then call release.
struct Fixture
{
    // The start and end of each report, in order. Declared before sel, whose callback writes here,
    // so it outlives the widget.
    QList<QPair<double, double>> reports;
    std::unique_ptr<RangeSelector> sel;
    Fixture(double start, double end, std::vector<double> data = {}, int count = 0)
    {
        sel = std::make_unique<RangeSelector>(
            60, start, end, [this](double s, double e) { reports << qMakePair(s, e); }, RangeSelectorColors(),
            count, std::move(data));
        // This width is what lets the tests read pixels as thousandths of the range.
        sel->resize(1000, 60);
        sel->show();
        (void)QTest::qWaitForWindowExposed(sel.get());
    }
    // Presses at from, then sends one move for each entry of to. There is no release, so a second
    // drag without one presses again in the middle of the first.
    void drag(double from, std::initializer_list<double> to)
    {
        QTest::mousePress(sel.get(), Qt::LeftButton, {}, QPoint(int(from), 30));
        for (double x : to) {
            // Built by hand so that the move carries the held left button and may lie outside the
            // widget, as with -600 or 1900.
            QMouseEvent e(QEvent::MouseMove, QPointF(x, 30), sel->mapToGlobal(QPointF(x, 30)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(sel.get(), &e);
        }
    }
    // Lets go at x 0, usually far from the last move. The range must stay where that move left it,
    // so a release is not another step.
    void release() { QTest::mouseRelease(sel.get(), Qt::LeftButton, {}, QPoint(0, 30)); }
};
} // namespace

class TstRangeSelector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hitZones_data();
    void hitZones();
    void handlesStopAtLimits();
    void bandKeepsWidthAndStops();
    void newRangeEndsDrag();
    void curvePolygons();
    void denseCurveKeepsSpikesInFewPoints();
    void curveDrawnOncePerDataAndSize();
};

void TstRangeSelector::hitZones_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("op");
    // start 0.2 -> 200 px, end 0.6 -> 600 px of the whole width
    QTest::newRow("far left") << 179.0 << int(RangeOperationType::none);
    // 15 px outside the edge at 200 still takes the handle, while 179, at 21 px, takes nothing.
    // The end handle mirrors this with 615 and 621.
    QTest::newRow("start handle") << 185.0 << int(RangeOperationType::dragHead);
    QTest::newRow("band") << 400.0 << int(RangeOperationType::dragZone);
    QTest::newRow("end handle") << 615.0 << int(RangeOperationType::dragTail);
    QTest::newRow("far right") << 621.0 << int(RangeOperationType::none);
}

void TstRangeSelector::hitZones()
{
    QFETCH(double, x);
    QFETCH(int, op);
    Fixture f(0.2, 0.6);
    QTest::mousePress(f.sel.get(), Qt::LeftButton, {}, QPoint(int(x), 30));
    QCOMPARE(int(f.sel->rangeData()->operation), op);
    // Presses a second time at the same spot and moves 30 px, so that a press outside the zones is
    // also shown to report nothing when the mouse moves.
    f.drag(x, {x + 30});
    if (op == int(RangeOperationType::none))
        QVERIFY(f.reports.isEmpty());
    f.release();
    QCOMPARE(f.sel->rangeData()->operation, RangeOperationType::none);
    // Where both handle zones reach, the start handle wins.
    Fixture narrow(0.5, 0.52);
    // The edges are at 500 and 520, so 510 is 10 px from both and within reach of either handle.
    QTest::mousePress(narrow.sel.get(), Qt::LeftButton, {}, QPoint(510, 30));
    QCOMPARE(narrow.sel->rangeData()->operation, RangeOperationType::dragHead);
}

void TstRangeSelector::handlesStopAtLimits()
{
    Fixture f(0.2, 0.6);
    f.drag(200, {700, 900});
    f.release();
    // The start handle stops 0.01 short of the end: 0.6 - 0.01 = 0.59.
    QVERIFY(qAbs(f.sel->rangeData()->start - 0.59) < 1e-9);
    const int reports = f.reports.size();
    QCOMPARE(reports, 1); // the second step changed nothing
    // The handles now stand at 590 and 600, so this press is in reach of both and takes the start
    // one, as in hitZones.
    f.drag(590, {0, -400});
    f.release();
    QCOMPARE(f.sel->rangeData()->start, 0.0);
    f.drag(600, {100, -300});
    f.release();
    // The start is at 0 by now, so the same gap of 0.01 stops the end handle there.
    QVERIFY(qAbs(f.sel->rangeData()->end - 0.01) < 1e-9);
    Fixture g(0.2, 0.6);
    g.drag(600, {1900});
    g.release();
    QCOMPARE(g.sel->rangeData()->end, 1.0);
    // Dragging the end leaves the start in the report as it was.
    QCOMPARE(g.reports.last().first, 0.2);
}

void TstRangeSelector::bandKeepsWidthAndStops()
{
    Fixture f(0.3, 0.5);
    // 1000 px to the left would put the band from 0.3 at -0.7. It stops at 0 and keeps its width
    // of 0.2, so the end is 0.2.
    f.drag(400, {-600});
    QCOMPARE(f.sel->rangeData()->start, 0.0);
    QVERIFY(qAbs(f.sel->rangeData()->end - 0.2) < 1e-9);
    // Reaching the limit does not end the drag; the button is still down.
    QCOMPARE(f.sel->rangeData()->operation, RangeOperationType::dragZone);
    const int reports = f.reports.size();
    // The band now covers 0 to 200 px, so 100 is inside it, and moving further left changes
    // nothing and reports nothing.
    f.drag(100, {50, 10}); // already at the start
    QCOMPARE(f.reports.size(), reports);
    f.release();
}

void TstRangeSelector::newRangeEndsDrag()
{
    Fixture f(0.3, 0.5);
    f.drag(400, {420});
    QCOMPARE(f.reports.size(), 1);
    // The drag is still running here, as nothing has released the button.
    f.sel->setRange(0.1, 0.2); // the owner's rebuild
    f.drag(400, {450});        // press outside the new band's reach is taken as it comes
    QCOMPARE(f.sel->rangeData()->start, 0.1);
}

void TstRangeSelector::curvePolygons()
{
    const double nan = std::nan("");
    // Four slots over 400 px are 100 px apart, and a value is used directly as y from the top. The
    // nan in slot 1 cuts the curve into two closed pieces, each standing on the bottom line at y
    // 50.
    const QPainterPath path = RangeSelectorPainter::curvePath({5, nan, 6, 7}, 4, 400, 50);
    const auto polys = path.toSubpathPolygons();
    QCOMPARE(polys.size(), qsizetype(2));
    QCOMPARE(polys[0].first(), QPointF(0, 50));
    QVERIFY(polys[0].contains(QPointF(0, 5)));
    QVERIFY(polys[1].contains(QPointF(200, 6)));
    QVERIFY(polys[1].contains(QPointF(300, 7)));
    QVERIFY(polys[1].contains(QPointF(300, 50)));
    // No data or a count of zero gives an empty path, with no division by the count showing
    // through.
    QVERIFY(RangeSelectorPainter::curvePath({}, 4, 400, 50).isEmpty());
    QVERIFY(RangeSelectorPainter::curvePath({1, 2}, 0, 400, 50).isEmpty());
}

// A day of samples over a few hundred pixels: a handful of points per pixel
// column, and no spike lost, in the line or in the area under it.
void TstRangeSelector::denseCurveKeepsSpikesInFewPoints()
{
    // 20000 samples over 200 px are 100 to a pixel column, so one point per sample would be far
    // too many.
    const int n = 20000;
    const double w = 200, h = 50;
    std::vector<double> data(static_cast<size_t>(n));
    // The levels stay within 30 to 40, so the two spikes set below, 2 and 49, lie outside them and
    // can be told apart. The largest product, 19999 * 7919, is about 158 million and fits an int.
    for (int i = 0; i < n; ++i)
        data[size_t(i)] = 30.0 + (i * 7919) % 11; // levels that change every second
    data[7777] = 2;                               // a loud spike: near the top
    data[12345] = 49;                             // a quiet one: near the bottom
    data[15000] = std::nan("");                   // a gap splits the run
    const double step = w / n;

    const auto line = RangeSelectorPainter::curvePath(data, n, w, h).toSubpathPolygons();
    QCOMPARE(line.size(), qsizetype(2));
    qsizetype points = 0;
    for (const QPolygonF &poly : line)
        points += poly.size();
    // At most four points per pixel column and a few for the ends: 808 here, against 20000
    // samples.
    QVERIFY2(points <= 4 * qsizetype(w) + 8, qPrintable(QString::number(points)));
    // Thinning must keep a spike at its own x, 0.01 * 7777 = 77.77, and not move it to the edge of
    // the column.
    QVERIFY(line[0].contains(QPointF(step * 7777, 2)));
    QVERIFY(line[0].contains(QPointF(step * 12345, 49)));
    // The second run begins on the bottom line under the first sample after the gap, at x 150.01.
    QCOMPARE(line[1].first(), QPointF(step * 15001, h));

    const auto area = RangeSelectorPainter::areaPath(data, n, w, h).toSubpathPolygons();
    QCOMPARE(area.size(), qsizetype(2));
    QCOMPARE(area[0].boundingRect().top(), 2.0);
    // The area has to reach the last sample before the gap, at 149.99; the small margin is for
    // rounding.
    QVERIFY(area[0].boundingRect().right() >= step * 14999 - 1e-9);
    // Left to right without turning back, so it never crosses itself.
    for (qsizetype i = 2; i + 1 < area[0].size(); ++i)
        QVERIFY(area[0][i].x() >= area[0][i - 1].x());
}

void TstRangeSelector::curveDrawnOncePerDataAndSize()
{
    Fixture f(0.2, 0.6, {10, 20, 30, 20, 10}, 5);
    f.sel->grab();
    // Showing the widget may have built the curve already, so the count is taken as a base and not
    // expected to be 1.
    const int builds = f.sel->curveBuilds();
    QVERIFY(builds >= 1);
    f.drag(400, {420, 440, 460});
    f.sel->grab();
    f.release();
    f.sel->grab();
    // Moving the band repaints the widget but must not build the curve again.
    QCOMPARE(f.sel->curveBuilds(), builds);
    f.sel->resize(800, 60);
    f.sel->grab();
    // A new width changes where the points lie, so one more build is due, and just one.
    QCOMPARE(f.sel->curveBuilds(), builds + 1);
    // Empty data: box, band and handles still paint.
    Fixture empty(0.2, 0.6);
    QVERIFY(!empty.sel->grab().isNull());
}

QTEST_MAIN(TstRangeSelector)
#include "tst_range_selector.moc"
