// The chart grids of the history record page: the placeholder of an empty
// list, the pairs of the SLM, statistics and FFT grids, the row walk of the
// octave grid with its box heights, and rebuilds on list changes.
#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_history_chart_container.h"
#include "platform/registry.h"
#include "support/chart_window_fixture.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_text.h"

#include <QVBoxLayout>

// Lays real chart containers out in a window and checks where their boxes land. Each test builds
// record data and a matching config, passes the container to show(), and reads the result through
// shapes(), which turns every box into a short code and can also collect its top. Tests that
// change the config afterwards must call settle() before reading, so that rebuilt boxes have their
// final geometry. The fixture base opens a new window for each data row and closes it again.
class TstHistoryChartContainers : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openWindow(QSize(820, 900), false, QMargins(10, 10, 10, 10), true); }
    void cleanup() { closeWindow(); }

    void pairedGrids_data();
    void pairedGrids();
    void emptyListAndRebuilds();
    void octaveRows_data();
    void octaveRows();
    void bandChartAddedToAShownGridIsABandChart();
    void wrongKindGivesNothing();

private:
    // Returns null when w is null or not a chart container, so callers check it before use. The
    // container joins the window's layout and is settled, as its geometry means nothing before
    // that.
    QLXHistoryChartContainerBase *show(QWidget *w)
    {
        auto *c = qobject_cast<QLXHistoryChartContainerBase *>(w);
        if (!c)
            return nullptr;
        kw->window->layout()->addWidget(c);
        settle();
        return c;
    }
    // Activates the layout at once, then handles events twice, so that work posted during the
    // first round is also done.
    void settle()
    {
        kw->window->layout()->activate();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // "F318" full width, "H318" half width, by box, with the box tops.
    static QStringList shapes(QLXHistoryChartContainerBase *c, QList<int> *tops = nullptr)
    {
        QStringList out;
        for (auto *b : c->boxes()) {
            // A half box is half the container less 5, which leaves 10 px between the two of a
            // pair: at a width of 800 each is 395. Any other width comes out as "?" and the
            // number, so a failure shows the real size.
            const bool full = b->width() == c->width();
            if (!full && b->width() != c->width() / 2 - 5)
                out << QStringLiteral("?%1").arg(b->width());
            else
                out << (full ? QStringLiteral("F") : QStringLiteral("H")) + QString::number(b->height());
            // Tops are relative to the container and appended, so the caller passes an empty list.
            if (tops)
                *tops << b->mapTo(c, QPoint()).y();
        }
        return out;
    }
};

void TstHistoryChartContainers::pairedGrids_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("charts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("tops");
    // Charts fill rows in pairs, and an odd last one takes the full width. The second row starts
    // at 318 + 10 = 328.
    const QStringList three{"H318", "H318", "F318"};
    QTest::newRow("slm one") << int(QLXAppType::slm) << 1 << QStringList{"F318"} << QList<int>{0};
    QTest::newRow("slm three") << int(QLXAppType::slm) << 3 << three << QList<int>{0, 0, 328};
    QTest::newRow("statistics four") << int(QLXAppType::statistic) << 4
                                     << QStringList{"H318", "H318", "H318", "H318"}
                                     << QList<int>{0, 0, 328, 328};
    QTest::newRow("fft one bar-typed") << int(QLXAppType::fft) << 1 << QStringList{"F318"} << QList<int>{0};
}

void TstHistoryChartContainers::pairedGrids()
{
    QFETCH(int, app);
    QFETCH(int, charts);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, tops);
    // The test table holds the kind as an int, so it is turned back into the enum here.
    const auto a = QLXAppType(app);
    std::shared_ptr<QLXHistoryData> data;
    std::shared_ptr<QLXHistoryCfg> cfg;
    if (a == QLXAppType::slm) {
        data = std::make_shared<QLXSLMHistoryData>("r", "SN", "", a);
        auto c = std::make_shared<QLXSLMHistoryCfg>();
        // A new config already holds a chart, so the loop adds only what is missing.
        while (c->list.size() < charts)
            c->add();
        cfg = c;
    } else if (a == QLXAppType::statistic) {
        data = std::make_shared<QLXStatisticsHistoryData>("r", "SN", "", a);
        auto c = std::make_shared<QLXStatisticsHistoryCfg>();
        while (c->list.size() < charts)
            c->addChart(QLXChartType::stepArea);
        cfg = c;
    } else {
        data = std::make_shared<QLXFFTHistoryData>("r", "SN", "", a);
        auto c = std::make_shared<QLXFFTHistoryCfg>();
        // Changes the existing first chart instead of adding one. This type keeps the normal 318
        // px box.
        c->getChartCfg(0)->chartType = QLXChartType::fft;
        cfg = c;
    }
    // The loops above only add, so this catches a config that starts with more charts than the row
    // asks for.
    QCOMPARE(int(cfg->list.size()), charts);
    auto *c = show(QLXHistoryChartContainerBase::create(a, data, cfg));
    QVERIFY(c);
    QList<int> gotTops;
    QCOMPARE(shapes(c, &gotTops), expected);
    QCOMPARE(gotTops, tops);
}

void TstHistoryChartContainers::emptyListAndRebuilds()
{
    auto data = std::make_shared<QLXSLMHistoryData>("r", "SN", "", QLXAppType::slm);
    auto cfg = std::make_shared<QLXSLMHistoryCfg>();
    auto *c = show(new QLXSlmHistoryChartContainer(data, cfg));
    QCOMPARE(shapes(c), QStringList{"F318"});
    // Deleting the only chart brings the placeholder back.
    cfg->deleteChart(0);
    // The container follows the config's change by itself; the test only lets the events and the
    // layout finish.
    settle();
    QVERIFY(c->boxes().isEmpty());
    auto *empty = c->findChild<QWidget *>(QStringLiteral("historyChartEmpty"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->height(), 200);
    // Compares the text's key, not the shown text, so the result does not depend on the language.
    QCOMPARE(empty->findChild<QLXText *>()->key(), QStringLiteral("图形显示区域"));
    cfg->add();
    cfg->add();
    settle();
    QCOMPARE(shapes(c), (QStringList{"H318", "H318"}));
    // One build on creation, one for the delete and one for each add: 1 + 1 + 2. The two adds are
    // not merged, although settle() runs once after both.
    QCOMPARE(c->builds(), 4);
}

void TstHistoryChartContainers::octaveRows_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("kinds"); // L line, B bar
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("tops");
    const int o1 = int(QLXAppType::oct1), o3 = int(QLXAppType::oct3);
    QTest::newRow("1/3 one bar") << o3 << "B" << QStringList{"F468"} << QList<int>{0};
    QTest::newRow("1/1 one bar") << o1 << "B" << QStringList{"F438"} << QList<int>{0};
    // A bar chart always has a row to itself, and the line next to it gets the full width. The
    // tall box moves the next row to 468 + 10 = 478.
    QTest::newRow("bar, line") << o3 << "BL" << QStringList{"F468", "F318"} << QList<int>{0, 478};
    QTest::newRow("line, bar") << o1 << "LB" << QStringList{"F318", "F438"} << QList<int>{0, 328};
    // The line charts are not paired across the bar between them. The last top is 328 + 438 + 10 =
    // 776.
    QTest::newRow("line, bar, line") << o1 << "LBL" << QStringList{"F318", "F438", "F318"}
                                     << QList<int>{0, 328, 776};
    // The first two lines pair up, the bar follows at 328, the next pair at 328 + 478 = 806, and
    // the line left over at 806 + 328 = 1134.
    QTest::newRow("mixed walk") << o3 << "LLBLLL"
                                << QStringList{"H318", "H318", "F468", "H318", "H318", "F318"}
                                << QList<int>{0, 0, 328, 806, 806, 1134};
}

void TstHistoryChartContainers::octaveRows()
{
    QFETCH(int, app);
    QFETCH(QString, kinds);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, tops);
    auto data = std::make_shared<QLXOctHistoryData>("r", "SN", "", QLXAppType(app));
    auto cfg = std::make_shared<QLXOctHistoryCfg>();
    // Drops the chart a new config starts with, so the boxes match the letters of kinds one to
    // one.
    cfg->list.clear();
    for (QChar k : kinds)
        cfg->addChart(k == u'B' ? QLXChartType::bar : QLXChartType::line);
    auto *c = show(QLXHistoryChartContainerBase::create(QLXAppType(app), data, cfg));
    QVERIFY(c);
    QList<int> gotTops;
    QCOMPARE(shapes(c, &gotTops), expected);
    QCOMPARE(gotTops, tops);
}

void TstHistoryChartContainers::bandChartAddedToAShownGridIsABandChart()
{
    auto data = std::make_shared<QLXOctHistoryData>("r", "SN", "", QLXAppType::oct3);
    auto cfg = std::make_shared<QLXOctHistoryCfg>();
    auto *c = show(QLXHistoryChartContainerBase::create(QLXAppType::oct3, data, cfg));
    QVERIFY(c);
    QCOMPARE(shapes(c), QStringList{"F318"});
    cfg->addChart(QLXChartType::bar); // as the chart-type dialog's confirm does
    settle();
    // The existing line chart keeps its place and the new bar gets the taller 1/3-octave box, just
    // as it would in a grid built with both from the start.
    QCOMPARE(shapes(c), (QStringList{"F318", "F468"}));
}

void TstHistoryChartContainers::wrongKindGivesNothing()
{
    // Both arguments have to fit the kind: the first call fails on the data, the second on the
    // config.
    auto slm = std::make_shared<QLXSLMHistoryData>("r", "SN", "", QLXAppType::slm);
    QVERIFY(
        !QLXHistoryChartContainerBase::create(QLXAppType::fft, slm, std::make_shared<QLXFFTHistoryCfg>()));
    QVERIFY(
        !QLXHistoryChartContainerBase::create(QLXAppType::slm, slm, std::make_shared<QLXFFTHistoryCfg>()));
}

QTEST_MAIN(TstHistoryChartContainers)
#include "tst_history_chart_containers.moc"
