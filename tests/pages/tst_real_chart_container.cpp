// The live chart grid: rows, cell sizes by app and chart type, and rebuilds.

#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/qlx_device.h"
#include "pages/qlx_real_chart_container.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_text.h"

#include <QTest>

namespace {
using Rects = QList<QRect>;

// Gives an octave chart with LAF as its one indicator. Any letter but b makes a line chart, so the
// slm and fft rows, written with l alone, run on line charts.
std::shared_ptr<QLXSLMChartCfg> octChart(char type)
{
    return std::make_shared<QLXOctChartCfg>(QStringList{QStringLiteral("LAF")},
                                            type == 'b' ? QLXChartType::bar : QLXChartType::line);
}

// A chart view that says which app's factory made it and for which chart.
struct MadeBy : QWidget
{
    // In app(std::move(app)) the inner name is the parameter, which hides the member of the same
    // name.
    MadeBy(QString app, int index) : app(std::move(app)), index(index) {}
    QString app;
    int index;
};
} // namespace

class TstRealChartContainer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startTranslations();
        device =
            std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN1"),
                                        QLXDeviceConnectMethod::newWork, false, QStringLiteral("127.0.0.1"));
    }
    void cleanup()
    {
        // The factories sit in one object that chartViews() hands out by reference, so those a
        // test fills in would reach the next test. The device then goes before the environment,
        // the reverse of init().
        QLXRealChartContainer::chartViews() = {};
        device.reset();
        env.reset();
    }

    void emptyShowsChartArea();
    void layout_data();
    void layout();
    void cellsHoldTheAppsChartViews();

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QLXDevice> device;
};

// The height of 10 given here must be replaced by the grid itself: 200 without charts, 318 with
// one. The chart is added while the grid is shown, so the placeholder must hide and the height
// change without a call to the grid.
void TstRealChartContainer::emptyShowsChartArea()
{
    QLXSlmCfg cfg;
    cfg.charts.clear();
    QLXRealChartContainer grid(device.get(), &cfg);
    grid.resize(1000, 10);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.height(), 200);
    QVERIFY(grid.cells().isEmpty());
    QVERIFY(grid.placeholder()->isVisible());
    QCOMPARE(grid.placeholder()->shownText(), QStringLiteral("图形显示区域"));
    QCOMPARE(grid.placeholder()->geometry(), QRect(0, 0, 1000, 200));
    cfg.add();
    QVERIFY(!grid.placeholder()->isVisible());
    QCOMPARE(grid.height(), 318);
}

// At a width of 1000 two cells share a row as (1000 - 10) / 2 = 495 each, the second at x = 505.
// The next row starts at y = 318 + 10 = 328. A cell alone in its row gets the full 1000.
void TstRealChartContainer::layout_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("types"); // octave: l = line, b = bar; others: one letter per chart
    QTest::addColumn<Rects>("rects");
    QTest::addColumn<int>("height");
    const auto slm = int(QLXAppType::slm), oct1 = int(QLXAppType::oct1), oct3 = int(QLXAppType::oct3);
    QTest::newRow("one slm") << slm << "l" << Rects{{0, 0, 1000, 318}} << 318;
    QTest::newRow("three slm") << slm << "lll"
                               << Rects{{0, 0, 495, 318}, {505, 0, 495, 318}, {0, 328, 1000, 318}} << 646;
    // The second row ends at 328 + 318 = 646 while the height expected is 656, so the height
    // cannot be derived from the rects alone.
    QTest::newRow("four fft")
        << int(QLXAppType::fft) << "llll"
        << Rects{{0, 0, 495, 318}, {505, 0, 495, 318}, {0, 328, 495, 318}, {505, 328, 495, 318}} << 656;
    // A bar chart takes a whole row, 438 high for oct1 and 468 for oct3. The line chart after it
    // starts at 328 + 438 + 10 = 776, or at 806 for oct3.
    QTest::newRow("oct1 l l b l")
        << oct1 << "llbl"
        << Rects{{0, 0, 495, 318}, {505, 0, 495, 318}, {0, 328, 1000, 438}, {0, 776, 1000, 318}} << 1104;
    QTest::newRow("oct3 l l b l")
        << oct3 << "llbl"
        << Rects{{0, 0, 495, 318}, {505, 0, 495, 318}, {0, 328, 1000, 468}, {0, 806, 1000, 318}} << 1134;
    QTest::newRow("oct1 l b") << oct1 << "lb" << Rects{{0, 0, 1000, 318}, {0, 328, 1000, 438}} << 776;
    QTest::newRow("oct1 single bar") << oct1 << "b" << Rects{{0, 0, 1000, 438}} << 438;
    QTest::newRow("oct3 single bar") << oct3 << "b" << Rects{{0, 0, 1000, 468}} << 468;
    QTest::newRow("oct3 single line") << oct3 << "l" << Rects{{0, 0, 1000, 318}} << 318;
}

// The config is an octave one in all rows; the app type set on the device before the grid is built
// is what varies the sizes.
void TstRealChartContainer::layout()
{
    QFETCH(int, app);
    QFETCH(QString, types);
    QFETCH(Rects, rects);
    QFETCH(int, height);
    QLXOctCfg cfg(QStringLiteral("oct1"));
    std::vector<std::shared_ptr<QLXSLMChartCfg>> charts;
    for (QChar t : types)
        charts.push_back(octChart(char(t.unicode())));
    cfg.charts.assign(charts);
    device->appType.set(QLXAppType(app));
    QLXRealChartContainer grid(device.get(), &cfg);
    grid.resize(1000, 10);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.height(), height);
    Rects shown;
    for (QWidget *c : grid.cells())
        shown << c->geometry();
    QCOMPARE(shown, rects);
}

// A fresh QLXSlmCfg already holds one chart, so one add() gives two cells. The factories are
// filled in before the grid is built, as it calls them while making its cells.
void TstRealChartContainer::cellsHoldTheAppsChartViews()
{
    auto &views = QLXRealChartContainer::chartViews();
    views.slm = [](QLXDevice *, int i) { return new MadeBy(QStringLiteral("slm"), i); };
    views.oct = [](QLXDevice *, int i) { return new MadeBy(QStringLiteral("oct"), i); };
    QLXSlmCfg cfg;
    cfg.add();
    QLXRealChartContainer grid(device.get(), &cfg);
    grid.resize(1000, 10);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.cells().size(), 2);
    // MadeBy has no Q_OBJECT, so dynamic_cast is needed to recognise it.
    auto *v1 = dynamic_cast<MadeBy *>(grid.chartViewAt(1));
    QVERIFY(v1);
    QCOMPARE(v1->app, QStringLiteral("slm"));
    QCOMPARE(v1->index, 1);
    QApplication::processEvents();
    // Inside the frame, 16 px kept free at the right.
    QCOMPARE(v1->geometry(), QRect(1, 1, 495 - 18, 318 - 2));

    // A new chart and a new app each rebuild the cells.
    cfg.add();
    QCOMPARE(grid.cells().size(), 3);
    QCOMPARE(grid.height(), 646);
    // The views are fetched again after a rebuild; v1 belonged to the earlier cells and is not
    // used any more.
    device->appType.set(QLXAppType::oct3);
    QCOMPARE(dynamic_cast<MadeBy *>(grid.chartViewAt(2))->app, QStringLiteral("oct"));
    // An app without a chart view yet: empty cells, still laid out.
    device->appType.set(QLXAppType::fft);
    QCOMPARE(grid.cells().size(), 3);
    QVERIFY(!grid.chartViewAt(0));
    // Two charts fit one row again, so the second cell moves back to x = 505.
    cfg.deleteChart(0);
    QCOMPARE(grid.cells().size(), 2);
    QCOMPARE(grid.cells()[1]->geometry(), QRect(505, 0, 495, 318));
}

QTEST_MAIN(TstRealChartContainer)
#include "tst_real_chart_container.moc"
