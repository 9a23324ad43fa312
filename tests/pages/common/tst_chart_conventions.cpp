// The shared chart rules: colours by key position, NaN gaps, axis labels,
// bar widths, legend toggling, the trackball and its live re-show.

#include "data/qlx_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/common/qlx_thinned_graph.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <random>

namespace {
// Gives from, from + 1 and so on, n values in ascending order, so seq(3) is 0, 1, 2. With n of 0
// or less the result is empty.
QVector<double> seq(int n, double from = 0)
{
    QVector<double> v;
    for (int i = 0; i < n; ++i)
        v << from + i;
    return v;
}

// The caller owns the plot. It is not shown here, so a test that only needs layout or a rendered
// picture can do without a window; tests that click or resize call show() themselves.
std::unique_ptr<QCustomPlot> makePlot(QSize size = QSize(600, 300))
{
    auto plot = std::make_unique<QCustomPlot>();
    qlxchart::styleChartArea(plot.get());
    plot->resize(size);
    plot->setViewport(plot->rect()); // hidden, it is told of no resize
    return plot;
}

// Delivers the enter synchronously through sendEvent, so the handlers have run when this returns,
// wherever the real mouse pointer is. The event may live on the stack because sendEvent takes no
// ownership.
void sendEnter(QWidget *w)
{
    QEnterEvent e(QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &e);
}

void sendLeave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Each channel may be up to 39 off, which leaves room for edge pixels blended with the background.
// For a red of 91 that accepts 52 to 130. The alpha test keeps mostly transparent pixels from
// counting as a match.
bool nearColour(QRgb px, const QColor &c)
{
    return std::abs(qRed(px) - c.red()) < 40 && std::abs(qGreen(px) - c.green()) < 40 &&
           std::abs(qBlue(px) - c.blue()) < 40 && qAlpha(px) > 128;
}

// Whether a pixel of colour `c` lies within 3 px above or below (x, y).
bool colourAround(const QImage &img, int x, int y, const QColor &c)
{
    // Seven rows are tried, so rounding a coordinate to a pixel cannot miss a thin line. valid()
    // comes first because pixel() must not be asked about a point outside the image.
    for (int dy = -3; dy <= 3; ++dy)
        if (img.valid(x, y + dy) && nearColour(img.pixel(x, y + dy), c))
            return true;
    return false;
}

// A live chart view as the live chart Parts build one: a plot in a box.
struct LiveChart
{
    // Has to stay the first member: the initialisers below use view.get(), and members are
    // initialised in the order of their declaration. The view also owns the plot as its Qt parent,
    // so the raw pointers must not be used once the view is gone.
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    QCustomPlot *plot = new QCustomPlot(view.get());
    QLXChartTrackball *trackball = new QLXChartTrackball(plot, view.get());
    QLXLiveChartTracker *tracker = new QLXLiveChartTracker(view.get(), trackball);
    double t0 = 1700000000;

    LiveChart()
    {
        auto *lay = new QVBoxLayout(view.get());
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(plot);
        qlxchart::styleChartArea(plot);
        qlxchart::styleDateTimeAxis(plot->xAxis, qlxchart::kSparseMaxLabels);
        qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
        view->resize(700, 318);
        // Comes after styling and sizing, so the chart already has data, ranges and one finished
        // replot before a test shows it.
        rebuild(0);
    }
    // The live chart's rebuild: 61 points, the window moved on by `shift` s.
    void rebuild(int shift)
    {
        // Drops every graph, also a series that a test added beside LAF. Such a series has to be
        // added again after a rebuild.
        plot->clearGraphs();
        QVector<double> keys, values;
        for (int i = 0; i < 61; ++i) {
            keys << t0 + shift + i;
            // The level depends on i + shift, so a given second keeps its value while the window
            // moves over it. With shift 0, point 20 gets 40 + 20 % 7 = 46; with shift 1 the same
            // second is point 19 and is still 46.
            values << 40 + (i + shift) % 7;
        }
        qlxchart::addLineSeries(plot, QStringLiteral("LAF"), qlxchart::seriesColor(0), keys, values);
        plot->xAxis->setRange(keys.first(), keys.last());
        plot->yAxis->setRange(0, 100);
        plot->replot();
    }
};
} // namespace

// Each test slot, and each row of a data-driven one, runs between init() and cleanup() and builds
// its own charts. The styling tests read axes, pens or rendered pixels of a plot directly. The
// interaction tests show a window, send mouse, enter and leave events, and fire the hub's event
// bus in place of arriving live data.
class TstChartConventions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The registry takes ownership and hub only borrows the object. It is put there anew for
        // every test, before any tracker is created, so events fired on hub are the ones this
        // test's trackers listen to.
        hub = Registry::put(std::make_unique<QLXData>());
        // Cuts the delay to 5 ms, so the 30 ms waits in the live tests are long enough to show
        // that a re-show did not happen. A longer delay here would let those negative checks pass
        // without proving anything.
        QLXLiveChartTracker::reShowDelayMs() = 5;
    }
    // Qt Test calls this after a failed test too, so one test's environment does not reach into
    // the next.
    void cleanup() { env.reset(); }

    void coloursFollowKeyPositions();
    void nanLeavesGap();
    void valueText_data();
    void valueText();
    void axisLabelsKeepDensityAndNeverOverlap_data();
    void axisLabelsKeepDensityAndNeverOverlap();
    void gridOnValueAxisOnly();
    void barWidthIsRelativeToKeySpacing();
    void legendAboveAndToggles_data();
    void legendAboveAndToggles();
    void trackballClickReportsIndexAndGroupsSeries();
    void plotDeletedUnderThePointerIsNotRedrawn();
    void liveReShowOnlyWhilePointerOver();
    void subscriptionStartsAtFirstShowAndEndsWithView();
    void thinnedLineDrawsAsEveryPoint_data();
    void thinnedLineDrawsAsEveryPoint();

private:
    std::unique_ptr<TestEnv> env;
    QLXData *hub = nullptr;
};

// A series takes its colour from the place of its key in the list, not from its place among the
// graphs drawn. A key without data therefore leaves a hole in the colours instead of shifting the
// later ones.
void TstChartConventions::coloursFollowKeyPositions()
{
    auto plot = makePlot();
    const QStringList keys = {QStringLiteral("LAF"), QStringLiteral("LAI"), QStringLiteral("LAS")};
    auto graphs = qlxchart::addLineSeriesForKeys(plot.get(), keys, [](const QString &k) {
        // LAI, at position 1, has no points and gets no graph. LAS then becomes graphs[1], yet
        // must still carry the colour of position 2.
        if (k == QLatin1String("LAI"))
            return std::optional<qlxchart::SeriesPoints>();
        return std::optional<qlxchart::SeriesPoints>({seq(3), {1, 2, 3}});
    });
    // Checked before the indexing below: QCOMPARE leaves the test on a mismatch, so graphs[1] is
    // not read from a shorter list.
    QCOMPARE(graphs.size(), 2);
    QCOMPARE(graphs[0]->name(), QStringLiteral("LAF"));
    QCOMPARE(graphs[0]->pen().color().rgba(), 0xFF5B8FF9u);
    QCOMPARE(graphs[1]->name(), QStringLiteral("LAS"));
    QCOMPARE(graphs[1]->pen().color().rgba(), 0xFF65789Bu);
    QCOMPARE(graphs[0]->pen().widthF(), 2.0);
    QCOMPARE(graphs[0]->scatterStyle().shape(), QCPScatterStyle::ssNone);

    // The 21st key wraps to the first colour.
    QStringList many;
    for (int i = 0; i < 21; ++i)
        many << QStringLiteral("K%1").arg(i);
    auto plot2 = makePlot();
    auto all = qlxchart::addLineSeriesForKeys(plot2.get(), many, [](const QString &) {
        return std::optional<qlxchart::SeriesPoints>({seq(2), {1, 2}});
    });
    QCOMPARE(all.size(), 21);
    QCOMPARE(all[20]->pen().color(), qlxchart::seriesColor(0));
    // Index 19 is the last colour before the wrap. Together with index 20 being back at colour 0,
    // this pins the palette length at 20.
    QCOMPARE(all[19]->pen().color().rgba(), 0xFFFFD6E7u);
}

void TstChartConventions::nanLeavesGap()
{
    auto plot = makePlot(QSize(500, 300));
    qlxchart::styleNumericAxis(plot->xAxis, QString(), false);
    qlxchart::styleNumericAxis(plot->yAxis, QString(), true);
    const QColor c = qlxchart::seriesColor(0);
    // A NaN at key 3 removes both segments that touch it, so the line is missing from key 2 to key
    // 4. Keys 1 and 5 lie in the middle of the two remaining pieces, and key 3 in the middle of
    // the gap.
    qlxchart::addLineSeries(plot.get(), QStringLiteral("LAF"), c, seq(7), {50, 50, 50, qQNaN(), 50, 50, 50});
    plot->xAxis->setRange(0, 6);
    plot->yAxis->setRange(0, 100);
    // The picture has the plot's own size and scale 1, so its pixels agree with coordToPixel().
    // Rendering also does the layout, which is why the pixel positions are worked out only
    // afterwards.
    const QImage img = plot->toPixmap(500, 300, 1.0).toImage();
    const int y = int(std::lround(plot->yAxis->coordToPixel(50)));
    auto px = [&](double key) { return int(std::lround(plot->xAxis->coordToPixel(key))); };
    QVERIFY(colourAround(img, px(1), y, c));
    QVERIFY(!colourAround(img, px(3), y, c)); // the gap
    QVERIFY(colourAround(img, px(5), y, c));  // the line goes on after it
}

void TstChartConventions::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("cut to three") << 50.12345 << "50.123";
    // Tells rounding from cutting: 0.0005 cut to three decimals would read 0. The first row alone
    // would pass either way.
    QTest::newRow("rounds") << 0.0005 << "0.001";
    QTest::newRow("trailing zeros") << 2.5 << "2.5";
    QTest::newRow("whole") << 120.0 << "120";
    // A small negative value rounds to zero and must lose its sign as well, giving 0 and not -0.
    QTest::newRow("negative zero") << -0.0001 << "0";
    QTest::newRow("nan") << qQNaN() << "NaN";
}

void TstChartConventions::valueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(qlxchart::formatValue(value), text);
}

// Each row sets the axis kind, the most labels allowed per 100 px, the plot width and the range.
// The width is that of the whole widget; the axis itself is shorter by the margins and the value
// axis labels.
void TstChartConventions::axisLabelsKeepDensityAndNeverOverlap_data()
{
    QTest::addColumn<bool>("dateTime");
    QTest::addColumn<double>("perHundred");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("span"); // seconds of a time axis, the top of a numeric one
    QTest::newRow("numeric 2/100") << false << 2.0 << 600 << 0.7;
    QTest::newRow("numeric default") << false << 3.0 << 600 << 0.7;
    // Room for two labels, none for three: a step of 20000, not 25000 and "0" alone.
    QTest::newRow("spectrum, 210 px") << false << 2.0 << 210 << 24000.0;
    QTest::newRow("spectrum, 260 px") << false << 2.0 << 260 << 24000.0;
    QTest::newRow("time 2/100") << true << 2.0 << 600 << 60.0;
    // Ten labels per 100 px would ask for far more time labels than fit side by side, so here the
    // width of the text has to limit the count, not the density.
    QTest::newRow("time crowded") << true << 10.0 << 300 << 60.0;
    // Time ticks on whole units, labels a gap apart at every width.
    QTest::newRow("5 s record, 650 px") << true << 3.0 << 650 << 5.0;
    QTest::newRow("5 s record, 300 px") << true << 3.0 << 300 << 5.0;
    QTest::newRow("40 s record") << true << 3.0 << 650 << 40.0;
    QTest::newRow("10 min") << true << 3.0 << 650 << 600.0;
    QTest::newRow("1 h") << true << 3.0 << 650 << 3600.0;
    QTest::newRow("24 h, 250 px") << true << 3.0 << 250 << 86400.0;
    QTest::newRow("24 h, 650 px") << true << 3.0 << 650 << 86400.0;
    QTest::newRow("24 h, 1800 px") << true << 3.0 << 1800 << 86400.0;
}

// Lays out one axis per row and then walks its labels from left to right, checking tick steps,
// spacing, text format and count. The lower bound on the count matters as much as the upper one:
// an axis without labels would pass all the overlap checks.
void TstChartConventions::axisLabelsKeepDensityAndNeverOverlap()
{
    QFETCH(bool, dateTime);
    QFETCH(double, perHundred);
    QFETCH(int, width);
    QFETCH(double, span);
    auto plot = makePlot(QSize(width, 300));
    const double t0 = 1700000003; // on no whole minute
    if (dateTime) {
        qlxchart::styleDateTimeAxis(plot->xAxis, perHundred);
        plot->xAxis->setRange(t0, t0 + span);
    } else {
        qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("Hz"), false, perHundred);
        plot->xAxis->setRange(0, span);
    }
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    plot->yAxis->setRange(0, 100);
    plot->replot();
    plot->replot(); // the second pass ticks over the laid-out axis
    const QVector<double> ticks = plot->xAxis->tickVector();
    const QVector<QString> labels = plot->xAxis->tickVectorLabels();
    const QFontMetrics fm(plot->xAxis->tickLabelFont());
    if (dateTime) {
        // Labels in the level axis's style; ticks on whole seconds, minutes, hours.
        QCOMPARE(plot->xAxis->tickLabelFont().pixelSize(), 12);
        QCOMPARE(plot->xAxis->tickLabelColor().rgba(), plot->yAxis->tickLabelColor().rgba());
        // The steps a time axis may use, from one second to one day. The comparison can be exact
        // because whole seconds of this size are held exactly in a double.
        const QList<double> steps = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                     600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
        // With fewer than two ticks there is no distance to measure. The fallback of 1 is in the
        // list, and the loop below then only asks that the tick falls on a whole second.
        const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
        QVERIFY2(steps.contains(step), qPrintable(QString::number(step)));
        for (double t : ticks)
            QVERIFY2(std::fmod(t, step) == 0, qPrintable(QString::number(t, 'f', 3))); // TZ=UTC
    }
    // Time labels must stand 8 px apart, while numeric ones only must not overlap.
    const double minGap = dateTime ? 8 : 0;
    // A range past midnight labels its ticks with the day too.
    const bool pastMidnight = QDateTime::fromSecsSinceEpoch(qint64(t0)).date() !=
                              QDateTime::fromSecsSinceEpoch(qint64(t0 + span)).date();
    const QRegularExpression timeLabel(pastMidnight
                                           ? QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d(:\\d\\d)?$")
                                           : QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    // Far enough left that the first label passes the gap test whatever its position.
    double lastRight = -1e9;
    int shown = 0;
    for (int i = 0; i < labels.size(); ++i) {
        // A tick may carry an empty label. It takes no room and is not counted, so the gap is
        // measured from the last label that has text.
        if (labels[i].isEmpty())
            continue;
        ++shown;
        // Labels are centred on their tick, so each one reaches half its text width to either
        // side.
        const double c = plot->xAxis->coordToPixel(ticks[i]);
        const double w = fm.horizontalAdvance(labels[i]);
        QVERIFY2(c - w / 2 - lastRight >= minGap, qPrintable(labels[i]));
        lastRight = c + w / 2;
        if (dateTime)
            QVERIFY2(timeLabel.match(labels[i]).hasMatch(), qPrintable(labels[i]));
        else
            QVERIFY(labels[i].section(QLatin1Char('.'), 1).size() <= 3);
    }
    const double length = plot->xAxis->axisRect()->width();
    // Judged on the laid-out axis, not the widget. An axis 150 px long at 2 per 100 px allows 3
    // labels, so at least two must appear; one of 90 px allows a single label, and one is then
    // enough.
    const bool roomForTwo = int(length / 100 * perHundred) >= 2;
    // Time labels are wide, so two of them are demanded only from a plot width of 300 px on; below
    // that one will do. On failure the labels are printed, joined by a bar.
    QVERIFY2(shown >= (dateTime ? (width >= 300 ? 2 : 1) : (roomForTwo ? 2 : 1)),
             qPrintable(QStringList(labels.cbegin(), labels.cend()).join(QLatin1Char('|'))));
    QVERIFY2(shown <= int(length / 100 * perHundred), qPrintable(QString::number(shown)));
    // The value axis keeps the default density of 3 per 100 px.
    const double yLength = plot->yAxis->axisRect()->height();
    const auto yTicks = plot->yAxis->tickVector();
    const auto yShown =
        std::count_if(yTicks.cbegin(), yTicks.cend(), [&](double t) { return t >= 0 && t <= 100; });
    // The limit is rounded down: a value axis 240 px high may show 7 ticks, as 240 / 100 * 3 =
    // 7.2.
    QVERIFY2(yShown <= int(yLength / 100 * 3), qPrintable(QString::number(yShown)));
}

void TstChartConventions::gridOnValueAxisOnly()
{
    auto plot = makePlot();
    qlxchart::styleDateTimeAxis(plot->xAxis);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    QVERIFY(!plot->xAxis->grid()->visible());
    QVERIFY(plot->yAxis->grid()->visible());
    const QPen pen = plot->yAxis->grid()->pen();
    QCOMPARE(pen.widthF(), 1.0);
    // Qt counts dashes in pen widths, so with a 1 px pen this means 2 px drawn and 2 px left out.
    QCOMPARE(pen.dashPattern(), (QVector<qreal>{2, 2}));
    QCOMPARE(plot->yAxis->basePen().widthF(), 1.0);
    QCOMPARE(plot->yAxis->label(), QStringLiteral("dB"));
    // Black with an alpha of 0xB2, which is 178 of 255 or about 70 %.
    QCOMPARE(plot->yAxis->tickLabelColor().rgba(), 0xB2000000u);
    // QMargins takes left, top, right, bottom, so the wider 14 px margin is on the right.
    QCOMPARE(plot->plotLayout()->margins(), QMargins(10, 10, 14, 10));
}

// Bars take 0.6 of the smallest pixel distance between neighbouring keys, so they stay apart even
// where the bands are closest. Here that is 16 to 31.5, a ratio just under 2; on this axis it
// covers about 8.7 % of the length, which makes a bar about 5.2 % of it.
void TstChartConventions::barWidthIsRelativeToKeySpacing()
{
    auto plot = makePlot(QSize(800, 400));
    qlxchart::styleLog10Axis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kSparseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    const QVector<double> bands = {16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    QCPBars *bars = qlxchart::addBarSeries(plot.get(), QStringLiteral("LAF"), qlxchart::seriesColor(0), bands,
                                           QVector<double>(bands.size(), 60), 0.6);
    plot->xAxis->setRange(10, 25000);
    plot->yAxis->setRange(0, 100);
    // Shown because the test resizes the plot later, and a hidden plot would not be told of the
    // new size.
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
    plot->replot();
    double minGap = 1e9;
    for (int i = 1; i < bands.size(); ++i)
        minGap =
            std::min(minGap, plot->xAxis->coordToPixel(bands[i]) - plot->xAxis->coordToPixel(bands[i - 1]));
    // The width is in pixels. A width in key units would cover a different number of pixels at
    // each band of a logarithmic axis.
    QCOMPARE(bars->widthType(), QCPBars::wtAbsolute);
    QVERIFY(std::abs(bars->width() - 0.6 * minGap) < 0.5);
    // A wider plot gives wider bars.
    const double before = bars->width();
    plot->resize(1200, 400);
    plot->replot();
    // The width has to be worked out again when the layout changes. Going from 800 to 1200 px
    // widens the axis by about half, so 1.3 leaves a good margin.
    QVERIFY(bars->width() > before * 1.3);
    // Upright over the x axis, from 0.
    QCOMPARE(bars->keyAxis(), plot->xAxis);
    QCOMPARE(bars->baseValue(), 0.0);
}

void TstChartConventions::legendAboveAndToggles_data()
{
    QTest::addColumn<bool>("ownItems");
    QTest::newRow("kit items") << false;
    QTest::newRow("own items") << true;
}

void TstChartConventions::legendAboveAndToggles()
{
    QFETCH(bool, ownItems);
    // Both legend functions have the same signature, so one test body holds them to the same
    // behaviour, one data row each.
    const auto legendOf = ownItems ? &qlxchart::ownItemLegend : &qlxchart::kitLegend;
    auto plot = makePlot();
    qlxchart::styleNumericAxis(plot->xAxis, QString(), false);
    qlxchart::styleNumericAxis(plot->yAxis, QString(), true);
    QCPGraph *a = qlxchart::addLineSeries(plot.get(), QStringLiteral("LAF"), qlxchart::seriesColor(0), seq(3),
                                          {1, 2, 3});
    qlxchart::addStepAreaSeries(plot.get(), QStringLiteral("LN"), qlxchart::seriesColor(1), seq(3),
                                {1, 2, 3});
    legendOf(plot.get());
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
    plot->replot();
    // Above the plot, centred.
    QVERIFY(plot->legend->outerRect().bottom() <= plot->axisRect()->outerRect().top());
    const int mid = plot->plotLayout()->rect().center().x();
    QVERIFY2(std::abs(plot->legend->outerRect().center().x() - mid) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(plot->legend->outerRect().center().x()).arg(mid)));
    QCOMPARE(plot->legend->itemCount(), 2);
    QVERIFY(plot->legend->visible());
    // Rebuilding the legend after new series adds no duplicates.
    legendOf(plot.get());
    QCOMPARE(plot->legend->itemCount(), 2);
    // Item 0 belongs to the first series added, which is a. Both clicks go to the same point, so
    // the entry of a hidden series has to stay in place for the second click to bring the series
    // back.
    const QPoint at = plot->legend->item(0)->outerRect().center();
    QTest::mouseClick(plot.get(), Qt::LeftButton, {}, at);
    QVERIFY(!a->visible());
    QTest::mouseClick(plot.get(), Qt::LeftButton, {}, at);
    QVERIFY(a->visible());
}

// Follows one click through the whole chain: the pixel is matched to the nearest point, the
// trackball reports its index once, the tracker remembers it, and the tooltip gathers a row from
// each series at that index.
void TstChartConventions::trackballClickReportsIndexAndGroupsSeries()
{
    LiveChart c;
    // A second series sharing the x values, one NaN point.
    QVector<double> keys, values;
    for (int i = 0; i < 61; ++i) {
        keys << c.t0 + i;
        values << (i == 30 ? qQNaN() : 70.12345);
    }
    qlxchart::addLineSeries(c.plot, QStringLiteral("LCF"), qlxchart::seriesColor(1), keys, values);
    c.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.view.get()));
    c.plot->replot();
    QList<int> reported;
    connect(c.trackball, &QLXChartTrackball::indexChanged, this, [&](int i) { reported << i; });

    // The click lands a fifth of a second beside point 20, so the index, the tooltip and the line
    // must all snap to the point and not stay at the pointer.
    const int x = int(std::lround(c.plot->xAxis->coordToPixel(c.t0 + 20.2)));
    QTest::mouseClick(c.plot, Qt::LeftButton, {}, QPoint(x, c.plot->height() / 2));
    QVERIFY(c.trackball->isShown());
    QCOMPARE(reported, QList<int>{20});
    QCOMPARE(c.tracker->trackballIndex, std::optional<int>(20));
    // One line for the time and one for each series in the order they were added. LAF is 40 + 20 %
    // 7 = 46, and 70.12345 is shown with three decimals.
    QCOMPARE(
        c.trackball->tooltipLines(),
        (QStringList{QDateTime::fromSecsSinceEpoch(qint64(c.t0) + 20).toString(QStringLiteral("HH:mm:ss")),
                     QStringLiteral("LAF: 46 dB"), QStringLiteral("LCF: 70.123 dB")}));
    QVERIFY(std::abs(c.trackball->linePixelX() - c.plot->xAxis->coordToPixel(c.t0 + 20)) < 0.01);

    // The NaN point has no row; an index past the data shows nothing.
    QVERIFY(c.trackball->showAtIndex(30));
    // The time and LAF remain; LCF is NaN at point 30 and is left out.
    QCOMPARE(c.trackball->tooltipLines().size(), 2);
    // The indices run from 0 to 60, so 61 is refused, and the refusal leaves the trackball at
    // point 30.
    QVERIFY(!c.trackball->showAtIndex(61));
    QCOMPARE(c.trackball->index(), 30);

    // Leaving the plot hides it.
    sendLeave(c.plot);
    QVERIFY(!c.trackball->isShown());
    QCOMPARE(c.trackball->index(), -1);
}

void TstChartConventions::plotDeletedUnderThePointerIsNotRedrawn()
{
    // A chart replaced while the pointer rests on it: the dying plot still
    // gets a leave, which must not redraw what is half torn down.
    LiveChart c;
    c.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.view.get()));
    const QPoint at = c.plot->axisRect()->rect().center();
    // The pointer has to be on the plot before it is deleted, otherwise Qt would have no leave to
    // send to it.
    QTest::mouseMove(c.plot, at);
    QTest::mouseClick(c.plot, Qt::LeftButton, {}, at);
    QVERIFY(c.trackball->isShown());
    // The trackball belongs to the view, not the plot, so it outlives the plot and has to forget
    // it. A child deleted by hand leaves its parent's list, so the view does not delete the plot a
    // second time; c.plot itself must not be used from here on.
    delete c.plot;
    QVERIFY(!c.trackball->plot());
    QVERIFY(!c.trackball->isShown());
    QVERIFY(!c.trackball->showAtIndex(0));
}

void TstChartConventions::liveReShowOnlyWhilePointerOver()
{
    LiveChart c;
    c.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.view.get()));
    // The window may have opened under the real pointer. This makes sure the tracker starts from
    // the state of a pointer outside.
    sendLeave(c.view.get());

    // Pointer outside: new frames move the data, no trackball appears.
    c.trackball->showAtIndex(30);
    c.trackball->hide();
    c.rebuild(1);
    hub->realDataEventBus.fire(0);
    QTest::qWait(30);
    QVERIFY(!c.trackball->isShown());

    // Pointer inside with the trackball on point 30: every frame puts it on 30 again.
    sendEnter(c.view.get());
    QVERIFY(c.tracker->isMouseOver.value());
    c.trackball->showAtIndex(30);
    for (int shift = 2; shift <= 3; ++shift) {
        c.trackball->hide(); // a rebuild may lose the shown trackball
        c.rebuild(shift);
        hub->realDataEventBus.fire(0);
        // No event loop turn lies between the fire and this check, so a delayed re-show cannot
        // have run yet, however slow the machine is.
        QVERIFY(!c.trackball->isShown()); // not before the delay
        QTRY_VERIFY_WITH_TIMEOUT(c.trackball->isShown(), 1000);
        QCOMPARE(c.trackball->index(), 30);
        // The index stays while the data moves: with shift 2, point 30 is the second t0 + 32. The
        // line must be placed from the rebuilt data and not from the old key.
        QVERIFY(std::abs(c.trackball->linePixelX() - c.plot->xAxis->coordToPixel(c.t0 + shift + 30)) < 0.01);
    }

    // Leaving before the delay ends: nothing shown.
    c.trackball->hide();
    // The re-show is already pending when the leave arrives, so the pointer has to count at the
    // end of the delay too, not only when the event comes in.
    hub->realDataEventBus.fire(0);
    sendLeave(c.view.get());
    QTest::qWait(30);
    QVERIFY(!c.trackball->isShown());
}

void TstChartConventions::subscriptionStartsAtFirstShowAndEndsWithView()
{
    auto c = std::make_unique<LiveChart>();
    QVERIFY(!c->tracker->isSubscribed());
    c->view->show();
    QVERIFY(c->tracker->isSubscribed());
    sendEnter(c->view.get());
    c->trackball->showAtIndex(5);
    c->trackball->hide();

    // Cancelled: events no longer re-show.
    c->tracker->cancel();
    hub->realDataEventBus.fire(0);
    QTest::qWait(30);
    QVERIFY(!c->trackball->isShown());

    // A deleted chart view no longer reacts (and nothing dangles).
    c->tracker->subscribe();
    // Taken before the reset, since c is gone afterwards. The QPointer turns null by itself when
    // the tracker is deleted with its view.
    QPointer<QLXLiveChartTracker> tracker = c->tracker;
    hub->realDataEventBus.fire(0); // a re-show pending at deletion
    c.reset();
    QVERIFY(tracker.isNull());
    // Nothing is compared after this. The fire and the wait give a leftover subscription or timer
    // the chance to call into the deleted tracker, which would show as a crash.
    hub->realDataEventBus.fire(0);
    QTest::qWait(30);
}

void TstChartConventions::thinnedLineDrawsAsEveryPoint_data()
{
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("points");
    // About 333 points for each pixel column. The last row has little more than two, where
    // thinning gains little but the picture must still agree.
    QTest::newRow("noisy levels, 900 px") << true << 900 << 300000;
    QTest::newRow("noisy levels, odd width") << true << 613 << 250001;
    QTest::newRow("random walk, wide") << false << 1800 << 300000;
    QTest::newRow("few points a pixel") << true << 900 << 2100;
}

// A long level-time series, thinned to what each pixel column shows, draws
// the very picture of every point: the same first, lowest, highest and last
// level in every column, the same gaps; asked about its data, it answers of
// every point.
void TstChartConventions::thinnedLineDrawsAsEveryPoint()
{
    QFETCH(bool, noisy);
    QFETCH(int, width);
    QFETCH(int, points);
    // The fixed seed gives the same series on every run, so a differing picture can be reproduced.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> level(40, 100);
    std::normal_distribution<double> step(0, 1.5);
    QVector<double> keys, values;
    double v = 60;
    for (int i = 0; i < points; ++i) {
        keys << 1.7e9 + i;
        // The noisy series jumps anywhere from 40 to 100, while the walk moves in small steps and
        // is held between 30 and 110. Both stay inside the axis range of 20 to 120, so no extreme
        // is clipped out of the comparison.
        v = noisy ? level(gen) : std::clamp(v + step(gen), 30.0, 110.0);
        // Pauses drawn by their two NaN ends, and single NaN seconds.
        const bool gap = i % 40000 < 300 || i % 977 == 5;
        values << (gap ? std::nan("") : v);
    }
    int count = 0, found = -1;
    QCPRange range;
    bool ranged = false;
    // Draws the same data in a fresh plot, either with every point or thinned. Only the thinned
    // run fills count, found and range, so it has to be called before those are checked.
    auto picture = [&](bool thin) -> QImage {
        QCustomPlot plot;
        plot.resize(width, 300);
        qlxchart::styleChartArea(&plot);
        QCPGraph *g = nullptr;
        if (thin) {
            // The graph registers with the plot its axes belong to, and that plot deletes it. It
            // dies with the local plot when the lambda returns.
            auto *t = new QLXThinnedGraph(plot.xAxis, plot.yAxis);
            qlxchart::styleLineSeries(t, QStringLiteral("LAF"), Qt::blue);
            t->setPoints(keys, values);
            g = t;
        } else {
            g = qlxchart::addLineSeries(&plot, QStringLiteral("LAF"), Qt::blue, keys, values);
        }
        // Antialiased edges grow stronger each time a segment is drawn over them, so drawing fewer
        // segments would change pixels even where the shape is the same. Without it the images can
        // be compared bit by bit.
        g->setAntialiased(false);
        plot.xAxis->setRange(keys.first(), keys.last());
        plot.yAxis->setRange(20, 120);
        QImage image = plot.toPixmap(width, 300).toImage();
        if (thin) {
            // Asked after drawing, so a graph that had swapped its data for the thinned points
            // would be found out, and before the return, while the graph still exists.
            count = g->dataCount();
            // The key lies half way between points 1234 and 1235. The expanded search returns the
            // point just before it, so 1234 is the answer only if the index counts every point.
            found = g->findBegin(keys[1234] + 0.5, true);
            range = g->getValueRange(ranged);
        }
        return image;
    };
    const QImage all = picture(false);
    const QImage thin = picture(true);
    // Two null images compare equal, so without this check a failed rendering would pass as a
    // match.
    QVERIFY(!all.isNull());
    QVERIFY(all == thin);
    QCOMPARE(count, points);
    QCOMPARE(found, 1234);
    double lo = 1e9, hi = -1e9;
    for (double x : values)
        if (!std::isnan(x)) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    QVERIFY(ranged);
    QCOMPARE(range.lower, lo);
    QCOMPARE(range.upper, hi);
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstChartConventions)
#include "tst_chart_conventions.moc"
