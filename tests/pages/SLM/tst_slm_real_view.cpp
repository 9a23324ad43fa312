// The SLM real data view: value tiles and their settings, the live level
// charts with their colours and gaps, and adding and deleting charts; and
// the value tiles' settings button on the white page of every live view.

#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/SLM/realPage/qlx_real_data_view.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_slm_real_chart_page.h"
#include "pages/SLM/realPage/qlx_slm_real_data_view.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_data_views.h"
#include "pages/qlx_shell_parts.h"
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "platform/registry.h"
#include "support/live_view_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QVBoxLayout>
#include <cmath>

namespace {
// Stands for a missing level: a tile shows it as "-" and a chart leaves a gap.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Replaces all points of the curve named key, creating the curve when the meter has none yet. The
// points lie one second apart. It only changes the stored data, so tests call tick() afterwards to
// make views that are already open read it.
void setCurve(QLXDevice *d, const QString &key, const QList<double> &values)
{
    auto &curves = d->slmData->curves;
    auto it = std::find_if(curves.begin(), curves.end(), [&](const auto &c) { return c->name == key; });
    if (it == curves.end()) {
        curves.push_back(std::make_unique<QLXTimeSeriesCurve>(key));
        // push_back may have moved the storage and made the old iterator invalid, so it is taken
        // anew from the end.
        it = curves.end() - 1;
    }
    (*it)->values.clear();
    (*it)->times.clear();
    // A fixed start makes the chart keys predictable: the third point lies at 1700000000 + 2 =
    // 1700000002 seconds.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000);
    for (int i = 0; i < values.size(); ++i)
        (*it)->addData(t0.addSecs(i), values[i]);
}

// Announces a new frame. The value itself means nothing; flipping it makes each call a change from
// the call before.
void tick(QLXDevice *d)
{
    d->realDataTick.set(!d->realDataTick.value());
}
} // namespace

// Each test starts from a view environment opened in init() and closed in cleanup(). The tests
// feed the meter through setCurve() and tick() and then read back what the views show.
class TstSlmRealView : public QObject, public LiveViewFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void tilesShowTheLatestLevels();
    void emptiedTileListShowsLaf();
    void chartSeriesKeepTheirColourSlots();
    void staleValuesAreShownAsOld();
    void addAndDeleteCharts();
    void tileSettingsButtonShowsOnThePage_data();
    void tileSettingsButtonShowsOnThePage();

private:
    // Hands out the live settings object that the views edit, not a copy, so tests can prepare
    // charts here and later check what a dialog wrote. The configuration keeps ownership.
    QLXSlmCfg *slm() const { return config->qlxRealGlobalSetup->slmCfg.get(); }
};

void TstSlmRealView::init()
{
    QVERIFY(openLiveView());
}

void TstSlmRealView::cleanup()
{
    closeLiveView();
}

// Walks the tiles through no data, idle, running and a missing last level. The key list is a local
// one, so the saved settings play no part.
void TstSlmRealView::tilesShowTheLatestLevels()
{
    auto cfg = std::make_shared<QLXSLMChartCfg>(
        QStringList{QStringLiteral("LAF"), QStringLiteral("LAeq"), QStringLiteral("LCpeak")});
    auto *view = show(new QLXSlmRealDigitalView(meter.get(), cfg));
    QCOMPARE(view->tileKeys(), cfg->listContent);
    // Before the first frame every tile waits.
    QCOMPARE(view->tileValues(), (QStringList{"-", "-", "-"}));
    // The layout settles after show(), hence the wait. With an equally wide first tile at x 0, the
    // second one at 216 leaves a gap of 216 - 200 = 16.
    QTRY_COMPARE(view->tiles()[1]->geometry(), QRect(216, 0, 200, 54));

    // Only the last point counts, shown with one decimal: 45.96 becomes 46.0 and 50.04 becomes
    // 50.0.
    setCurve(meter.get(), QStringLiteral("LAF"), {40.0, 45.96});
    setCurve(meter.get(), QStringLiteral("LAeq"), {50.04});
    tick(meter.get());
    // Idle: the running-only LAeq waits, LAF keeps its last level; LCpeak never came.
    QCOMPARE(view->tileValues(), (QStringList{"46.0", "-", "-"}));
    meter->deviceStatus.set(QLXDeviceStatus::running);
    tick(meter.get());
    QCOMPARE(view->tileValues(), (QStringList{"46.0", "50.0", "-"}));
    // A missing last level blanks the tile; it must not fall back to the older 40.0.
    setCurve(meter.get(), QStringLiteral("LAF"), {40.0, kNaN});
    tick(meter.get());
    QCOMPARE(view->tileValues(), (QStringList{"-", "50.0", "-"}));
}

// Resetting the tile choice and confirming must leave the single key LAF in both the view and the
// settings, while cancelling after a reset must leave the settings as they were.
void TstSlmRealView::emptiedTileListShowsLaf()
{
    auto *view = show(new QLXSlmRealDigitalView(meter.get(), slm()->digitalCfg));
    slm()->digitalCfg->listContent = {QStringLiteral("LCF"), QStringLiteral("LZF")};
    // Taken before the first dialog opens, so that a later rise shows that the confirmed choice
    // was written.
    const int writes = config->qlxRealGlobalSetup->writeCount();

    // Cancelling changes and saves nothing.
    clickOn(view->header()->button());
    auto *chooser =
        kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXChartSetting *>();
    QVERIFY(chooser);
    clickOn(chooser->resetButton());
    clickOn(chooser->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    QCOMPARE(slm()->digitalCfg->listContent, (QStringList{"LCF", "LZF"}));

    // Opening the dialog again calls for a new lookup, because the first chooser belonged to a
    // panel that has since closed.
    clickOn(view->header()->button());
    chooser = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXChartSetting *>();
    QVERIFY(chooser);
    // The tiles offer the I-weighted keys too.
    QVERIFY(QLXChartSetting::groupsFor(*slm()->digitalCfg)[0].keys.contains(QStringLiteral("LAI")));
    clickOn(chooser->resetButton());
    clickOn(chooser->confirmButton());
    QCOMPARE(view->tileKeys(), QStringList{QStringLiteral("LAF")});
    QCOMPARE(slm()->digitalCfg->listContent, QStringList{QStringLiteral("LAF")});
    // The write may come after the click, so the file is read only once the counter has risen.
    QTRY_VERIFY(config->qlxRealGlobalSetup->writeCount() > writes);
    const QByteArray saved = readTestFile(config->qlxRealGlobalSetup->getCfgFileName());
    QVERIFY2(saved.contains("\"DigitalCfg\""), saved.constData());
}

// A colour belongs to the key's place in listContent, not to the graph's number. LAI has no curve
// and gets no graph, yet LAS, third in the list, keeps the third colour although it is graph 1.
void TstSlmRealView::chartSeriesKeepTheirColourSlots()
{
    slm()->charts.clear();
    auto chart = slm()->add();
    chart->listContent = {QStringLiteral("LAF"), QStringLiteral("LAI"), QStringLiteral("LAS")};
    setCurve(meter.get(), QStringLiteral("LAF"), {40, kNaN, 42});
    setCurve(meter.get(), QStringLiteral("LAS"), {50, 51, 52});
    auto *view = show(new QLXSlmRealChartView(meter.get(), 0));
    QCustomPlot *plot = view->plot();
    // Frames sent before the tracker listens could be missed, so the test waits for the
    // subscription.
    QTRY_VERIFY(view->region()->tracker()->isSubscribed());
    QCOMPARE(qlxreal::seriesNames(plot), (QStringList{"LAF", "LAS"}));
    QCOMPARE(plot->graph(0)->pen().color(), QColor::fromRgba(0xFF5B8FF9));
    QCOMPARE(plot->graph(1)->pen().color(), QColor::fromRgba(0xFF65789B));
    // The missing level still counts as a point; dropping it would join 40 and 42 with a line.
    QCOMPARE(plot->graph(0)->data()->size(), 3);
    QVERIFY(std::isnan((plot->graph(0)->data()->begin() + 1)->value)); // drawn as a gap
    QCOMPARE((plot->graph(0)->data()->begin() + 2)->key, 1700000002.0);

    // The frame of a live chart: settings and delete only, titled "实时声压级".
    QVERIFY(view->frame()->settingButton());
    QVERIFY(!view->frame()->downloadButton() || !view->frame()->downloadButton()->isVisible());
    QCOMPARE(view->frame()->defaultFileName(QStringLiteral("png")), QStringLiteral("-实时声压级.png"));

    // A legend-hidden series stays hidden while frames arrive.
    plot->graph(1)->setVisible(false);
    // Waiting for the fourth point proves that the new frame was drawn before the visibility is
    // checked; otherwise the check could pass without any redraw.
    setCurve(meter.get(), QStringLiteral("LAS"), {50, 51, 52, 53});
    tick(meter.get());
    QTRY_COMPARE(plot->graph(1)->data()->size(), 4);
    QVERIFY(!plot->graph(1)->visible());

    // The settings dialog writes the keys back and redraws the chart.
    clickOn(view->frame()->settingButton());
    auto *chooser =
        kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXChartSetting *>();
    QVERIFY(chooser);
    // Sets the choice directly instead of clicking through the boxes. With LAS alone in the list
    // it moves to the first place, so its colour changes to the first one.
    chooser->selectedKeys.assign({QStringLiteral("LAS")});
    clickOn(chooser->confirmButton());
    QCOMPARE(qlxreal::seriesNames(plot), QStringList{QStringLiteral("LAS")});
    QCOMPARE(plot->graph(0)->pen().color(), QColor::fromRgba(0xFF5B8FF9));

    // A position outside the chart list draws nothing.
    auto *stray = show(new QLXSlmRealChartView(meter.get(), 5));
    QCOMPARE(stray->plot()->plottableCount(), 0);
}

// A silent stream must not blank the values: the tile keeps its last level and turns to the stale
// colour, the chart line turns dashed as well, and both return to normal when data flows again.
void TstSlmRealView::staleValuesAreShownAsOld()
{
    slm()->charts.clear();
    slm()->add()->listContent = {QStringLiteral("LAF")};
    setCurve(meter.get(), QStringLiteral("LAF"), {40, 41});
    auto cfg = std::make_shared<QLXSLMChartCfg>(QStringList{QStringLiteral("LAF")});
    auto *tiles = show(new QLXSlmRealDigitalView(meter.get(), cfg));
    auto *chart = show(new QLXSlmRealChartView(meter.get(), 0));
    auto *value = tiles->findChild<QLXText *>(QStringLiteral("realDigitalValue"));
    QVERIFY(value);
    // Remembered before anything goes stale, to check later that exactly this colour comes back.
    const QColor fresh = chart->plot()->graph(0)->pen().color();
    QCOMPARE(value->style().color, QColor(Qt::black));

    // What the meter object does when its stream goes silent.
    const auto setStale = [this](bool stale) {
        meter->slmData->stale = stale;
        meter->realStale.set(stale);
        tick(meter.get());
    };
    setStale(true);
    QCOMPARE(tiles->tileValues(), QStringList{QStringLiteral("41.0")});
    QCOMPARE(value->style().color, qlxreal::staleColor());
    // The tile is checked at once, but the chart may redraw a little later, so its colour is
    // waited for.
    QTRY_COMPARE(chart->plot()->graph(0)->pen().color(), qlxreal::staleColor());
    QCOMPARE(chart->plot()->graph(0)->pen().style(), Qt::DashLine);

    setStale(false);
    QCOMPARE(value->style().color, QColor(Qt::black));
    QTRY_COMPARE(chart->plot()->graph(0)->pen().color(), fresh);
    QCOMPARE(chart->plot()->graph(0)->pen().style(), Qt::SolidLine);
}

// Goes through the same factory for the live page as the button test below, then deletes the only
// chart and adds two new ones, checking the settings, the grid and the saved file.
void TstSlmRealView::addAndDeleteCharts()
{
    QWidget *w = createRealDataView(meter.get(), QLXAppType::slm);
    auto *view = show(qobject_cast<QLXSlmRealDataView *>(w));
    QVERIFY(view);
    QCOMPARE(view->tableView()->height(), 380);
    QLXRealChartContainer *grid = view->chartContainer();
    QCOMPARE(grid->cells().size(), 1);
    QVERIFY(qobject_cast<QLXSlmRealChartView *>(grid->chartViewAt(0)));

    // Baseline for the delete: the counter must rise beyond it, which shows that removing a chart
    // is saved too.
    const int writes = config->qlxRealGlobalSetup->writeCount();
    auto *chartView = static_cast<QLXSlmRealChartView *>(grid->chartViewAt(0));
    clickOn(chartView->frame()->deleteButton());
    QTRY_VERIFY(slm()->charts.isEmpty());
    QVERIFY(grid->placeholder()->isVisible());
    QTRY_VERIFY(config->qlxRealGlobalSetup->writeCount() > writes);

    clickOn(view->chartHeader()->button());
    // Each click adds one chart at once, and a new chart starts with LAF alone.
    clickOn(view->chartHeader()->button());
    QCOMPARE(slm()->charts.size(), 2);
    QCOMPARE(slm()->getChartCfg(1)->listContent, QStringList{QStringLiteral("LAF")});
    QCOMPARE(grid->cells().size(), 2);
    // The file is read again on each try until the save has landed. The two new charts account for
    // two of the three entries; the rest come from elsewhere in the saved setup.
    QTRY_VERIFY(readTestFile(config->qlxRealGlobalSetup->getCfgFileName()).count("\"LAF\"") >= 3);
}

// Lets the enum travel through the test data table. It has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QLXAppType)

void TstSlmRealView::tileSettingsButtonShowsOnThePage_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::newRow("slm") << QLXAppType::slm;
    QTest::newRow("statistics") << QLXAppType::statistic;
    QTest::newRow("1/1 octave") << QLXAppType::oct1;
    QTest::newRow("1/3 octave") << QLXAppType::oct3;
    QTest::newRow("fft") << QLXAppType::fft;
}

// The gear of "实时数据" as the window shows it, at rest and under the
// pointer: dark pixels on the white page.
void TstSlmRealView::tileSettingsButtonShowsOnThePage()
{
    QFETCH(QLXAppType, app);
    // The meter is switched to the measurement first, so the view is built for a matching device.
    meter->appType.set(app);
    QWidget *view = show(createRealDataView(meter.get(), app));
    // The statistics page has its own view class and keeps the button elsewhere. If a view fits
    // neither class, this stays null and the check below fails.
    QWidget *gear = nullptr;
    if (auto *v = qobject_cast<QLXRealDataView *>(view))
        gear = v->digitalView()->header()->button();
    else if (auto *st = qobject_cast<QLXStatisticsRealDataView *>(view))
        gear = st->digitalView()->settingButton();
    QVERIFY(gear);
    QTRY_VERIFY(gear->isVisible());
    // Grabs the button's area from the window instead of the button alone, so the real background
    // counts. Pending events run first to let a repaint finish. On the grey scale of 0 to 255, a
    // pixel of 128 counts as dark and white at 255 does not.
    auto darkPixels = [&] {
        QCoreApplication::processEvents();
        const QRect at(gear->mapTo(kw->window.get(), QPoint(0, 0)), gear->size());
        const QImage shot = kw->window->grab(at).toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 160;
        return dark;
    };
    const int atRest = darkPixels();
    QVERIFY2(atRest >= 20, qPrintable(QString::number(atRest)));
    hover(gear);
    const int hovered = darkPixels();
    // Hovering may add a darker background but must not make the icon fainter.
    QVERIFY2(hovered >= atRest, qPrintable(QString::number(hovered)));
    unhover(gear);
}

QTEST_MAIN(TstSlmRealView)
#include "tst_slm_real_view.moc"
