// The statistics real data view and its charts: the add-chart dialog and the
// chart it adds, the series of both chart kinds, the settings and delete
// actions with what they save, and the record chart-type dialog that the
// shell opens for a statistics record.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/qlx_item_selected.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_data_views.h"
#include "pages/qlx_shell_parts.h"
#include "pages/statistic/qlx_statistics_chart_setting.h"
#include "pages/statistic/qlx_statistics_chart_type.h"
#include "pages/statistic/qlx_statistics_real_chart_type.h"
#include "pages/statistic/realPage/qlx_statistics_real_chart_page.h"
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_table_view.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// The add-chart dialog and both settings dialogs open under this one overlay key, so panel() finds
// whichever of them is open.
const QString kPanel = QStringLiteral("chart_setting");

// Plain copies of what a graph shows at one moment. They stay readable after the plot is redrawn
// or deleted.
struct Series
{
    QString name;
    QRgb color;
    int points;
};

// A null plot gives an empty list, because the loop condition tests the pointer first. The colour
// is read from the pen, which keeps its colour even when its style draws no line.
QList<Series> seriesOf(QCustomPlot *plot)
{
    QList<Series> out;
    for (int i = 0; plot && i < plot->graphCount(); ++i)
        out << Series{plot->graph(i)->name(), plot->graph(i)->pen().color().rgba(),
                      plot->graph(i)->data()->size()};
    return out;
}

QStringList namesOf(QCustomPlot *plot)
{
    QStringList out;
    for (const Series &s : seriesOf(plot))
        out << s.name;
    return out;
}
} // namespace

// Runs the live statistics page against a made-up meter. init() prepares the configuration, the
// meter's data and an empty window; a test may then edit cfg, and showView() builds the page from
// it. Later changes reach the charts through the meter's tick, the dialogs or cfg itself, and
// settle() or a polling check lets them take effect. Tests that need a chart of another kind set
// it before showView(), so that the first build already uses it.
class TstStatisticsRealDataView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void layoutAndSeam();
    void addChartFromTheDialog_data();
    void addChartFromTheDialog();
    void cancelOrCloseAddsNothing();
    void distributionSeriesSkipMissingKeys();
    void levelTimeChartFollowsTheTick();
    void trackballStaysOnItsPointWhileDataArrives();
    void settingsOpenTheChooserOfTheKind();
    void resetConfirmLeavesAxesOnly();
    void deleteRemovesAtOnceAndSaves();
    void indexOutsideTheListIsEmpty();
    void recordChartTypeDialog_data();
    void recordChartTypeDialog();

private:
    QLXStatisticsRealDataView *showView();
    QList<QLXStatisticsRealChartView *> chartViews() const;
    QLXModalWinWidget *panel() const;
    void settle();

    // Owned by the test and released in a fixed order by cleanup(), not in the order of
    // declaration.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    std::unique_ptr<QLXDevice> meter;
    // Borrowed from the configuration that env starts. This pointer and setup are valid from
    // init() until env is reset.
    QLXStatisticsCfg *cfg = nullptr;
    QLXRealGlobalSetup *setup = nullptr;
    // Owned by the window once it is in the layout; chartViews() needs it to be set.
    QLXStatisticsRealDataView *view = nullptr;
};

// The order matters: the configuration must exist before setup and cfg can point into it, and the
// data object and the shell parts are in place before a view is built.
void TstStatisticsRealDataView::init()
{
    env = std::make_unique<TestEnv>();
    QLXConfig *c = env->startConfig();
    env->startTranslations();
    Registry::put(std::make_unique<QLXData>());
    setup = c->qlxRealGlobalSetup.get();
    cfg = setup->statisticsCfg.get();
    installShellParts();
    meter = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN-ST"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    meter->appType.set(QLXAppType::statistic);
    // Five points one second apart: LAF runs from 50 to 54 and LAF 90 from 40 to 44. Other level
    // keys get no series, which the tests use as missing keys.
    const QDateTime t0 = QDateTime::fromString(QStringLiteral("2024-05-06T08:00:00"), Qt::ISODate);
    for (int i = 0; i < 5; ++i) {
        meter->slmData->getOrCreateSeries(QStringLiteral("LAF"))->addData(t0.addSecs(i), 50 + i);
        meter->slmData->getOrCreateSeries(QStringLiteral("LAF 90"))->addData(t0.addSecs(i), 40 + i);
    }
    // The distribution names are the key plus LN or SL. The two have different lengths, four and
    // three values, and LAF is the one key that has any.
    meter->statisticsData->updateCurves(ojson::parse(R"({"LAFLN":[10,20,30,40],"LAFSL":[1,2,3]})"));
    kw = std::make_unique<KitWindow>(QSize(1300, 900));
    // A layout created with a widget as its parent installs itself there, so showView() can reach
    // it through layout() and nothing needs to keep the pointer.
    new QVBoxLayout(kw->window.get());
}

// The window goes first, since its views were given a plain pointer to the meter. The chart list
// and the shell parts are shared static state and are emptied so that the next test starts fresh.
// env goes last because the configuration lives in it.
void TstStatisticsRealDataView::cleanup()
{
    view = nullptr;
    kw.reset();
    meter.reset();
    QLXRealChartContainer::chartViews() = {};
    QLXShellParts::reset();
    env.reset();
}

// Returns null when the factory gives a widget of another type, which is why callers wrap the call
// in QVERIFY.
QLXStatisticsRealDataView *TstStatisticsRealDataView::showView()
{
    // Built the way the live workspace builds it.
    view = qobject_cast<QLXStatisticsRealDataView *>(createRealDataView(meter.get(), QLXAppType::statistic));
    if (!view)
        return nullptr;
    kw->window->layout()->addWidget(view);
    view->show();
    // A child added later is stacked above its older siblings. Raising the overlay puts the
    // dialogs back over the view, where clicks can reach them.
    kw->overlay->raise();
    settle();
    return view;
}

// processEvents() alone may leave deleteLater() objects alive when no event loop is running, so
// their deletion is sent explicitly. The second pass handles events that the first pass and the
// deletions have posted.
void TstStatisticsRealDataView::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Asks the container for each position of the configured list and skips a position that holds no
// statistics chart. The size of the result therefore tells whether the grid has caught up with the
// configuration.
QList<QLXStatisticsRealChartView *> TstStatisticsRealDataView::chartViews() const
{
    QList<QLXStatisticsRealChartView *> out;
    for (int i = 0; i < cfg->charts.size(); ++i)
        if (auto *v = qobject_cast<QLXStatisticsRealChartView *>(view->chartContainer()->chartViewAt(i)))
            out << v;
    return out;
}

// Looks the content up again at each call, so it reflects the dialog that is open now. The cast
// gives null for content that is not a modal window.
QLXModalWinWidget *TstStatisticsRealDataView::panel() const
{
    return qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(kPanel));
}

void TstStatisticsRealDataView::layoutAndSeam()
{
    QVERIFY(showView());
    QVERIFY(view->widgetResizable());
    QVERIFY(view->digitalView());
    QCOMPARE(view->addChartButton()->size(), QSize(24, 24));
    QCOMPARE(view->addChartButton()->currentImage(), QStringLiteral("images/add_chart_out.png"));
    // The fixed height belongs to the widget around the table, not to the table.
    QCOMPARE(view->tableView()->parentWidget()->height(), 380);
    // A fresh configuration holds one level-time chart of "LAF", in the grid's statistics cell.
    const auto charts = chartViews();
    QCOMPARE(charts.size(), 1);
    QVERIFY(charts[0]->frame());
    QCOMPARE(charts[0]->frame()->chart(), charts[0]->plot());
    // The frame may leave out the download button or keep it hidden; either counts as not offering
    // it.
    QVERIFY(!charts[0]->frame()->downloadButton() || !charts[0]->frame()->downloadButton()->isVisible());
    QCOMPARE(namesOf(charts[0]->plot()), QStringList{QStringLiteral("LAF")});
    QVERIFY(charts[0]->tracker()->isSubscribed());
}

void TstStatisticsRealDataView::addChartFromTheDialog_data()
{
    // Taps are card positions: 0 is the time-domain card, 1 is LN and 2 is SPL. The series column
    // lists what the new chart must draw from the meter's data, so LAF becomes LAFLN or LAFSL for
    // the distribution kinds.
    QTest::addColumn<QList<int>>("taps");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lnType");
    QTest::addColumn<QStringList>("series");
    // Confirming without a tap must give the same chart as tapping the time-domain card.
    QTest::newRow("untouched") << QList<int>{} << int(QLXChartType::line) << int(QLXLnType::ln)
                               << QStringList{"LAF"};
    QTest::newRow("time-domain") << QList<int>{0} << int(QLXChartType::line) << int(QLXLnType::ln)
                                 << QStringList{"LAF"};
    QTest::newRow("LN") << QList<int>{1} << int(QLXChartType::stepArea) << int(QLXLnType::ln)
                        << QStringList{"LAFLN"};
    QTest::newRow("SPL") << QList<int>{2} << int(QLXChartType::stepArea) << int(QLXLnType::sl)
                         << QStringList{"LAFSL"};
    // The time-domain card keeps the distribution kind.
    QTest::newRow("SPL then time-domain")
        << QList<int>{2, 0} << int(QLXChartType::line) << int(QLXLnType::sl) << QStringList{"LAF"};
    // A second tap on the chosen card must not clear it, or the dialog would have no selection.
    QTest::newRow("selected card stays")
        << QList<int>{1, 1} << int(QLXChartType::stepArea) << int(QLXLnType::ln) << QStringList{"LAFLN"};
}

void TstStatisticsRealDataView::addChartFromTheDialog()
{
    QFETCH(QList<int>, taps);
    QFETCH(int, type);
    QFETCH(int, lnType);
    QFETCH(QStringList, series);
    QVERIFY(showView());
    clickOn(view->addChartButton());
    QLXModalWinWidget *win = panel();
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(700, 420));
    QCOMPARE(win->titleText()->key(), QStringLiteral("图形类型"));
    auto *body = win->findChild<QLXStatisticsRealChartType *>();
    QVERIFY(body);
    QCOMPARE(body->size(), QSize(700, 372));
    QCOMPARE(body->captions(), (QStringList{"时域图", "LN分布", "声压级分布"}));
    // The cards are fetched again after each tap, and no card pointer is held across settle(),
    // which carries out pending deletions.
    for (int t : taps) {
        clickOn(body->cards().at(t));
        settle();
        // Adding up the checked flags shows that the choice is exclusive: after a tap on card 2,
        // for example, the sum is 1 and that card is the checked one.
        int selected = 0;
        for (QLXAtlasCardBox *c : body->cards())
            selected += c->isChecked();
        QCOMPARE(selected, 1);
        QVERIFY(body->cards().at(t)->isChecked());
    }
    // Tapping cards leaves the configuration alone; the second entry appears with the confirm.
    QCOMPARE(cfg->charts.size(), 1);
    // The spy has to exist before the click. wait() counts signals that arrive while it waits, so
    // the save must follow after the click has returned.
    QSignalSpy written(setup, &QLXRealGlobalSetup::written);
    clickOn(body->confirmButton());
    QVERIFY(!kw->overlay->isPanelOpen(kPanel));
    QCOMPARE(cfg->charts.size(), 2);
    // The list holds pointers to a base type, so the statistics fields are reached through a cast.
    // The new entry starts with LAF as its one key.
    auto added = std::static_pointer_cast<QLXStatisticsChartCfg>(cfg->charts.at(1));
    QCOMPARE(added->listContent, QStringList{QStringLiteral("LAF")});
    QCOMPARE(int(added->chartType), type);
    QCOMPARE(int(added->qlxLnType), lnType);
    QVERIFY(written.wait(2000));
    settle();
    // The new chart takes the last place of the grid.
    const auto charts = chartViews();
    QCOMPARE(charts.size(), 2);
    QCOMPARE(namesOf(charts[1]->plot()), series);
}

void TstStatisticsRealDataView::cancelOrCloseAddsNothing()
{
    QVERIFY(showView());
    clickOn(view->addChartButton());
    auto *body = panel()->findChild<QLXStatisticsRealChartType *>();
    // A card other than the preselected one is chosen first, so a choice that was stored too early
    // would be noticed after the cancel.
    clickOn(body->cards().at(1));
    settle();
    clickOn(body->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(kPanel));
    clickOn(view->addChartButton());
    clickOn(panel()->closeButton());
    QVERIFY(!kw->overlay->isPanelOpen(kPanel));
    // Saving happens with a delay, so a wrongly started write gets a moment to show up before the
    // counter is read.
    QTest::qWait(20);
    QCOMPARE(cfg->charts.size(), 1);
    QCOMPARE(setup->writeCount(), 0);
}

void TstStatisticsRealDataView::distributionSeriesSkipMissingKeys()
{
    // The chart of the fresh configuration is turned into a distribution before the view exists.
    // The meter has no curve for LAS, so that key is skipped and LAF comes out as the single
    // graph.
    auto c = std::static_pointer_cast<QLXStatisticsChartCfg>(cfg->charts.at(0));
    c->chartType = QLXChartType::stepArea;
    c->listContent = {QStringLiteral("LAS"), QStringLiteral("LAF")};
    QVERIFY(showView());
    QCustomPlot *plot = chartViews().at(0)->plot();
    const auto s = seriesOf(plot);
    QCOMPARE(s.size(), 1);
    QCOMPARE(s[0].name, QStringLiteral("LAFLN"));
    QCOMPARE(s[0].color, QRgb(0xFF61DDAA)); // the second key's colour
    // One point for each of the four LAFLN values set in init().
    QCOMPARE(s[0].points, 4);
    // The distribution is drawn as a filled area without an outline. The brush must have the
    // series colour, as nothing else would show it.
    QCOMPARE(plot->graph(0)->pen().style(), Qt::NoPen);
    QCOMPARE(plot->graph(0)->brush().color().rgba(), QRgb(0xFF61DDAA));
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 160));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 100));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("dB"));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("%"));
    QVERIFY(plot->legend->visible());
    QCOMPARE(plot->legend->itemCount(), 1);
    // The kind of the distributions follows the chart's qlxLnType.
    c->qlxLnType = QLXLnType::sl;
    // The tick only signals that data has come. Negating it gives a value different from the last
    // one, so the change reaches the charts.
    meter->realDataTick.set(!meter->realDataTick.value());
    // The view and its plot are looked up again on each try, so the check holds even if the chart
    // is rebuilt in between.
    QTRY_COMPARE(namesOf(chartViews().at(0)->plot()), QStringList{QStringLiteral("LAFSL")});
}

void TstStatisticsRealDataView::levelTimeChartFollowsTheTick()
{
    auto c = std::static_pointer_cast<QLXStatisticsChartCfg>(cfg->charts.at(0));
    // LAI has no data and is left out, yet it uses up the first colour: LAF 90 is drawn in the
    // second and LAF in the third.
    c->listContent = {QStringLiteral("LAI"), QStringLiteral("LAF 90"), QStringLiteral("LAF")};
    QVERIFY(showView());
    QLXStatisticsRealChartView *chart = chartViews().at(0);
    QCustomPlot *plot = chart->plot();
    auto s = seriesOf(plot);
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[0].name, QStringLiteral("LAF 90"));
    QCOMPARE(s[0].color, QRgb(0xFF61DDAA));
    QCOMPARE(s[1].color, QRgb(0xFF65789B));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("dB"));
    QCOMPARE(plot->legend->itemCount(), 2);
    // As a tap on its legend item does; the next frames keep it hidden.
    plot->graph(0)->setVisible(false);
    // The new time is later than the 2024 times set in init(), so the point goes to the end. LAF
    // grows from five points to six.
    meter->slmData->getSeries(QStringLiteral("LAF"))->addData(QDateTime::currentDateTime(), 60);
    meter->realDataTick.set(!meter->realDataTick.value());
    // Redrawn in place: the same frame and plot, the new point drawn.
    QTRY_COMPARE(seriesOf(plot)[1].points, 6);
    QCOMPARE(chart->plot(), plot);
    // Visibility belongs to the graph object, so a redraw that created new graphs would show the
    // hidden one again.
    QVERIFY(!plot->graph(0)->visible());
    QVERIFY(plot->graph(1)->visible());
}

void TstStatisticsRealDataView::trackballStaysOnItsPointWhileDataArrives()
{
    // The delay is a static value shared by the trackers. A short one lets the trackball return
    // quickly after a frame; the end of the test sets it to 50.
    QLXLiveChartTracker::reShowDelayMs() = 5;
    QVERIFY(showView());
    QLXStatisticsRealChartView *chart = chartViews().at(0);
    // Point 2 is the third of five, so a point added at the end does not move its index. The
    // tracker must have noted the index, since it is what the trackball is restored from.
    QVERIFY(chart->trackballBehavior()->showAtIndex(2));
    QCOMPARE(chart->tracker()->trackballIndex, std::optional<int>(2));
    hover(chart);
    QVERIFY(chart->tracker()->isMouseOver.value());
    // A frame: the chart is redrawn, then the event puts the trackball back on point 2.
    meter->slmData->getSeries(QStringLiteral("LAF"))->addData(QDateTime::currentDateTime(), 61);
    // The tick comes before the event, so the chart is redrawn with the sixth point before the
    // tracker is told to show the trackball again.
    meter->realDataTick.set(!meter->realDataTick.value());
    QLXData::to()->realDataEventBus.fire(0);
    QTRY_VERIFY(chart->trackballBehavior()->isShown());
    QCOMPARE(chart->trackballBehavior()->index(), 2);
    // After a redraw the trackball has to sit on the plot that the chart shows now.
    QCOMPARE(chart->trackballBehavior()->plot(), chart->plot());
    // A deleted chart no longer listens.
    QPointer<QLXLiveChartTracker> tracker = chart->tracker();
    cfg->deleteChart(0);
    // Runs the pending deletions. The event fired afterwards would reach a destroyed tracker if it
    // were still subscribed.
    settle();
    QVERIFY(!tracker);
    QLXData::to()->realDataEventBus.fire(0);
    QLXLiveChartTracker::reShowDelayMs() = 50;
}

void TstStatisticsRealDataView::settingsOpenTheChooserOfTheKind()
{
    // Added before the view is built, so position 0 is a level-time chart and position 1 a
    // distribution, one for each chooser.
    cfg->addChart(QLXChartType::stepArea, QLXLnType::ln);
    QVERIFY(showView());
    const auto charts = chartViews();
    QCOMPARE(charts.size(), 2);

    clickOn(charts[0]->frame()->settingButton());
    QVERIFY(panel());
    QCOMPARE(panel()->card()->size(), QSize(900, 580));
    QCOMPARE(panel()->titleText()->key(), QStringLiteral("设置"));
    auto *quantities = panel()->findChild<QLXStatisticsRealDigitalSetting *>();
    QVERIFY(quantities);
    // The body is 48 pixels lower than its card: 580 less 532 here, as 420 less 372 in the
    // add-chart dialog. The difference is the part of the card outside the body.
    QCOMPARE(quantities->size(), QSize(900, 532));
    QCOMPARE(quantities->rows().size(), 8);
    // Position 6 is the row that holds LAF 90.
    clickOn(quantities->rows().at(6)->button(QStringLiteral("LAF 90")));
    QSignalSpy written(setup, &QLXRealGlobalSetup::written);
    clickOn(quantities->confirmButton());
    QVERIFY(written.wait(2000));
    // The new key is placed after the existing one, so LAF keeps the first place and its colour.
    // The chart view itself is still the one fetched before the dialog opened.
    QCOMPARE(namesOf(charts[0]->plot()), (QStringList{"LAF", "LAF 90"}));

    clickOn(charts[1]->frame()->settingButton());
    auto *dists = panel()->findChild<QLXStatisticsChartSetting *>();
    QVERIFY(dists);
    QCOMPARE(panel()->card()->size(), QSize(900, 580));
    QCOMPARE(dists->size(), QSize(900, 532));
    QCOMPARE(dists->rows().size(), 1);
    // On the live page the chooser offers its default names, whether or not the meter has data for
    // them.
    QCOMPARE(dists->rows().at(0)->items(), QLXStatisticsChartSetting::defaultNames());
    clickOn(dists->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(kPanel));
}

void TstStatisticsRealDataView::resetConfirmLeavesAxesOnly()
{
    auto c = std::static_pointer_cast<QLXStatisticsChartCfg>(cfg->charts.at(0));
    c->chartType = QLXChartType::stepArea;
    QVERIFY(showView());
    QLXStatisticsRealChartView *chart = chartViews().at(0);
    QCOMPARE(namesOf(chart->plot()), QStringList{QStringLiteral("LAFLN")});
    clickOn(chart->frame()->settingButton());
    auto *dists = panel()->findChild<QLXStatisticsChartSetting *>();
    // Reset has to drop this unsaved pick as well as the stored LAF; the empty list after the
    // confirm covers both.
    clickOn(dists->rows().at(0)->button(QStringLiteral("LZI")));
    clickOn(dists->resetButton());
    QSignalSpy written(setup, &QLXRealGlobalSetup::written);
    clickOn(dists->confirmButton());
    QVERIFY(c->listContent.isEmpty());
    QVERIFY(written.wait(2000));
    // A distribution without curves still shows its axes, and the fixed range from 0 to 160 does
    // not depend on any data.
    QVERIFY(namesOf(chart->plot()).isEmpty());
    QCOMPARE(chart->plot()->xAxis->range(), QCPRange(0, 160));
    // The file is read after the written signal, as it would hold the earlier list before that. An
    // empty choice is saved as an empty list, not left out.
    QVERIFY(readTestFile(setup->getCfgFileName()).contains("\"list\":[]"));
}

void TstStatisticsRealDataView::deleteRemovesAtOnceAndSaves()
{
    // The second chart has another kind than the first, so its series name tells which of the two
    // is left.
    cfg->addChart(QLXChartType::stepArea, QLXLnType::sl);
    QVERIFY(showView());
    QCOMPARE(chartViews().size(), 2);
    QSignalSpy written(setup, &QLXRealGlobalSetup::written);
    clickOn(chartViews().at(0)->frame()->deleteButton());
    QTRY_COMPARE(cfg->charts.size(), 1);
    QVERIFY(kw->overlay->openPanelKeys().isEmpty()); // no question asked
    QVERIFY(written.wait(2000));
    // The removed chart's widget may still be waiting for deletion; the grid is counted after it
    // is gone.
    settle();
    // The chart after the deleted one moves up.
    QCOMPARE(chartViews().size(), 1);
    QCOMPARE(namesOf(chartViews().at(0)->plot()), QStringList{QStringLiteral("LAFSL")});
}

void TstStatisticsRealDataView::indexOutsideTheListIsEmpty()
{
    // Position 3 is past the one chart in the list. The view is a local without parent, so it is
    // destroyed at the end of the test, before cleanup() releases the meter it points to.
    QLXStatisticsRealChartView outside(meter.get(), 3);
    QVERIFY(!outside.frame());
    QVERIFY(!outside.plot());
    // Deleting through an outside index changes nothing.
    outside.deleteChart();
    QCOMPARE(cfg->charts.size(), 1);
}

void TstStatisticsRealDataView::recordChartTypeDialog_data()
{
    QTest::addColumn<int>("lnType");
    QTest::addColumn<QString>("second");
    // The second caption depends on the record's distribution kind, while the first is the same
    // for both.
    QTest::newRow("ln") << int(QLXLnType::ln) << "LN分布";
    QTest::newRow("sl") << int(QLXLnType::sl) << "声压级分布";
}

void TstStatisticsRealDataView::recordChartTypeDialog()
{
    QFETCH(int, lnType);
    QFETCH(QString, second);
    // The dialog works on this value through a pointer and its callbacks refer to local variables.
    // They are declared before the widget, so the widget is destroyed before them.
    Observable<QLXChartType> type(QLXChartType::line);
    QStringList calls;
    QLXChartTypeDialogArgs args;
    args.appType = QLXAppType::statistic;
    args.onClose = [&] { calls << QStringLiteral("close"); };
    args.onConfirm = [&] { calls << QStringLiteral("confirm:") + qlxchart::toString(type.value()); };
    args.chartType = &type;
    args.lnType = QLXLnType(lnType);
    // The caller owns the widget that the shell part returns. The cast below gives a typed view of
    // it and takes no ownership.
    std::unique_ptr<QWidget> w(QLXShellParts::instance().chartTypeDialog(args));
    auto *body = qobject_cast<QLXStatisticsChartType *>(w.get());
    QVERIFY(body);
    QCOMPARE(body->size(), QSize(600, 372));
    body->show();
    QVERIFY(QTest::qWaitForWindowExposed(body));
    QCOMPARE(body->captions(), (QStringList{QStringLiteral("时域图"), second}));
    QVERIFY(body->cards().at(0)->isChecked());
    // The tap writes straight to the observed value, before any confirm, and the cards follow that
    // value.
    QTest::mouseClick(body->cards().at(1), Qt::LeftButton);
    // Deletions posted by the tap are carried out before the cards are read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(type.value(), QLXChartType::stepArea);
    QVERIFY(body->cards().at(1)->isChecked());
    QVERIFY(!body->cards().at(0)->isChecked());
    clickOn(body->confirmButton());
    // Confirm has to come before close. Its text is built when the callback runs, so it also shows
    // that the new kind was in place by then.
    QCOMPARE(calls, (QStringList{QStringLiteral("confirm:QLXChartType.stepArea"), QStringLiteral("close")}));
}

QTEST_MAIN(TstStatisticsRealDataView)
#include "tst_statistics_real_data_view.moc"
