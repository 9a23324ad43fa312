// The live FFT charts and the two FFT dialogs: series by key position, the
// spectrum chart's fixed axes, spectra that wait for the next live-values
// frame, settings and delete saving the live view configurations, and the
// spectrum chooser and chart-type dialog on their own.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_data.h"
#include "main/qlx_shell_wiring.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_live_chart_tracker.h"
#include "pages/fft/qlx_fft_chart_setting.h"
#include "pages/fft/qlx_fft_chart_type.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "pages/qlx_item_selected.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_shell_parts.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVBoxLayout>
#include <cmath>

namespace {
// Drives the live FFT chart view and its dialogs with a made-up meter. Tests put spectra or level
// series into the meter, add charts to the FFT configuration and show a view for a list position;
// flipping the meter's tick then stands for the next live frame. Results are read from the plot's
// plottables, from rendered pixels, from the configuration and from its write count. The
// configuration, the meter and several static settings are shared by setup, tests and teardown, so
// they are rebuilt or restored around each test.
QStringList names(QCustomPlot *plot)
{
    QStringList out;
    for (int i = 0; i < plot->plottableCount(); ++i)
        out << plot->plottable(i)->name();
    return out;
}

// Bars show their colour through the brush, since their outline is not drawn; graphs show it
// through the pen.
QColor colourOf(QCPAbstractPlottable *pl)
{
    return qobject_cast<QCPBars *>(pl) ? pl->brush().color() : pl->pen().color();
}

// One spectrum of `n` bins, every bin at `level` dB.
void setSpectrum(QLXDevice *d, const QString &name, int n, double level)
{
    // An existing series is refilled, so calling this again for the same name replaces the
    // spectrum and never adds a second curve with that name.
    QLXSeriesCurve *c = d->fftData->getSeries(name);
    if (!c) {
        d->fftData->curves.push_back(std::make_unique<QLXSeriesCurve>(name));
        c = d->fftData->curves.back().get();
    }
    QList<double> xs, ys;
    // Frequencies run from 1 to n, so index i holds bin i + 1: index 999 is 1000 Hz.
    for (int i = 1; i <= n; ++i) {
        xs << i;
        ys << level;
    }
    c->setData(xs, ys);
}

// Flips the flag instead of setting a fixed value, so every call is a real change of the
// observable.
void tick(QLXDevice *d)
{
    d->realDataTick.set(!d->realDataTick.value());
}
} // namespace

// Views hold a raw pointer to the meter, which is why the window and the meter are separate
// members with a fixed order of teardown.
class TstFftRealChart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void spectrumChartSeriesAndAxes();
    void spectrumColumnsKeepEveryBinsExtremes_data();
    void spectrumColumnsKeepEveryBinsExtremes();
    void lineChartKeepsColourSlotsOfMissingKeys();
    void spectraWaitForTheNextLiveFrame();
    void trackballComesBackAfterLiveData();
    void outsideTheListIsEmpty();
    void deleteRemovesAndSaves();
    void settingsOpensTheChooserOfTheKind_data();
    void settingsOpensTheChooserOfTheKind();
    void spectrumChooser_data();
    void spectrumChooser();
    void chartTypeKeepsOneCardChosen();
    void shellPlugsInTheFftPieces();
    void legendRowsFollowThePlotWidth();

private:
    QLXFFTRealChartView *show(int index);

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    std::unique_ptr<QLXDevice> meter;
    // The three raw pointers are not owned here: they point at objects created in init() and must
    // not be used after cleanup().
    QLXConfig *config = nullptr;
    QLXFFTCfg *fft = nullptr;
    QLXData *hub = nullptr;
};

void TstFftRealChart::init()
{
    env = std::make_unique<TestEnv>();
    env->startTranslations();
    config = env->startConfig();
    hub = Registry::put(std::make_unique<QLXData>());
    fft = config->qlxRealGlobalSetup->fftCfg.get();
    // Starts from an empty list so that the first chart a test adds is at position 0.
    fft->charts.clear();
    // A static setting shared by the whole process, shortened so the trackball tests need not wait
    // long; cleanup() puts 50 ms back.
    QLXLiveChartTracker::reShowDelayMs() = 5;
    meter = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN01"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    meter->appType.set(QLXAppType::fft);
    kw = std::make_unique<KitWindow>(QSize(1200, 700));
    // show() adds views through the window's layout, so a layout has to exist before any test body
    // runs.
    new QVBoxLayout(kw->window.get());
}

// The window goes first because its views still point at the meter, and the environment goes last.
// The static factories and the delay are put back so that nothing leaks into the next test.
void TstFftRealChart::cleanup()
{
    kw.reset();
    meter.reset();
    QLXShellParts::reset();
    QLXRealChartContainer::chartViews() = {};
    QLXLiveChartTracker::reShowDelayMs() = 50;
    env.reset();
}

// The fixed size matters to the pixel checks: at most 900 pixels for 24000 bins means more than 26
// bins share a pixel column. The view belongs to the window once it is in the layout.
QLXFFTRealChartView *TstFftRealChart::show(int index)
{
    auto *v = new QLXFFTRealChartView(meter.get(), index);
    v->setFixedSize(900, 318);
    kw->window->layout()->addWidget(v);
    v->show();
    QCoreApplication::processEvents();
    return v;
}

void TstFftRealChart::spectrumChartSeriesAndAxes()
{
    setSpectrum(meter.get(), QStringLiteral("Lp"), 24000, 50);
    setSpectrum(meter.get(), QStringLiteral("Leq"), 24000, 60);
    auto cfg = fft->addChart(QLXChartType::fft);
    // A new spectrum chart starts with "Lp" alone; the test then replaces the list before the view
    // is created.
    QCOMPARE(cfg->listContent, QStringList{QStringLiteral("Lp")});
    // "LMax" has no spectrum: it draws nothing but keeps the first colour.
    cfg->listContent = QStringList{QStringLiteral("LMax"), QStringLiteral("Lp"), QStringLiteral("Leq")};
    auto *v = show(0);
    QCustomPlot *plot = v->plot();
    QVERIFY(plot);
    QCOMPARE(names(plot), (QStringList{QStringLiteral("Lp"), QStringLiteral("Leq")}));
    // Colours follow the position in the key list: Lp at 1 and Leq at 2 get the second and third
    // colour, though they are plottables 0 and 1.
    QCOMPARE(colourOf(plot->plottable(0)).rgba(), 0xFF61DDAAu);
    QCOMPARE(colourOf(plot->plottable(1)).rgba(), 0xFF65789Bu);
    QCOMPARE(plot->plottable(0)->pen().color().rgba(), 0xFF61DDAAu); // the legend's tint
    QCOMPARE(plot->plottable(0)->pen().style(), Qt::NoPen);
    auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
    QVERIFY(bars);
    QCOMPARE(bars->data()->size(), 24000);
    QVERIFY(bars->barsGroup());
    // Both series must sit in the same group, which places their bars side by side instead of on
    // top of each other; zero spacing leaves no gap between them.
    QCOMPARE(bars->barsGroup(), qobject_cast<QCPBars *>(plot->plottable(1))->barsGroup());
    QCOMPARE(bars->barsGroup()->spacing(), 0.0);
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 24000));
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 120));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("Hz"));
    QCOMPARE(plot->yAxis->label(), QStringLiteral("dB"));
    // The trackball says the units: Hz for the bin, dB for each level.
    QVERIFY(v->trackballBehavior()->showAtIndex(999));
    QCOMPARE(v->trackballBehavior()->tooltipLines(),
             (QStringList{QStringLiteral("1000 Hz"), QStringLiteral("Lp: 50 dB"), QStringLiteral("Leq: 60 dB")}));
    v->trackballBehavior()->hide();
    QVERIFY(plot->legend->visible());
    // Dozens of bins per pixel column still paint as solid bars up to their level, and nothing above.
    const QImage img = plot->toPixmap(plot->width(), plot->height()).toImage();
    // Looks two pixels to either side and accepts either series' colour, because rounding and the
    // side-by-side bars decide which of the two covers an exact pixel.
    auto barColourNear = [&](double hz, double db) {
        const int x = int(plot->xAxis->coordToPixel(hz)), y = int(plot->yAxis->coordToPixel(db));
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = img.pixelColor(x + dx, y);
            if (c == QColor::fromRgba(0xFF61DDAA) || c == QColor::fromRgba(0xFF65789B))
                return true;
        }
        return false;
    };
    // Lp is at 50 dB and Leq at 60 dB everywhere, so 30 and 45 dB lie inside the bars and 80 dB
    // lies above both.
    QVERIFY(barColourNear(12000, 30));
    QVERIFY(barColourNear(3000, 45));
    QVERIFY(!barColourNear(12000, 80));
    // A live chart offers settings and delete, no save menu.
    QVERIFY(!v->frame()->downloadButton());
    QVERIFY(v->frame()->settingButton()->isVisible());
    QVERIFY(v->frame()->deleteButton()->isVisible());

    // Redrawing for many frames keeps one bar group, not one per frame.
    for (int i = 0; i < 5; ++i)
        tick(meter.get());
    // A bars group is a child object of the plot and survives the removal of its bars, so a redraw
    // that made a new one would show up in this count.
    QCOMPARE(plot->findChildren<QCPBarsGroup *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    // Without any drawable key: axes only.
    cfg->listContent.clear();
    tick(meter.get());
    QTRY_COMPARE(plot->plottableCount(), 0);
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 120));
}

void TstFftRealChart::spectrumColumnsKeepEveryBinsExtremes_data()
{
    QTest::addColumn<int>("from"); // bins from..to take `level`, the others 40 dB
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("probeHz");
    QTest::addColumn<double>("probeDb");
    QTest::addColumn<bool>("painted");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Painting merges many bins into one column, so a single bin at 100 dB among neighbours at 40
    // dB is lost if the column keeps an average or just one sample. The probe at 95 dB is reached
    // by the spike only.
    QTest::newRow("one-bin spike among dozens per column")
        << 12000 << 12000 << 100.0 << 12000.0 << 95.0 << true;
    // 300 Hz away is about 11 pixels at the view's full width of 900, well outside the one-pixel
    // tolerance of the search.
    QTest::newRow("the spike stays in its column") << 12000 << 12000 << 100.0 << 12300.0 << 95.0 << false;
    // Probing at -10 dB hits the part between the base line and the dip's end at -15 dB, which the
    // positive neighbours in the same column do not cover.
    QTest::newRow("one-bin dip below the base line") << 6000 << 6000 << -15.0 << 6000.0 << -10.0 << true;
    QTest::newRow("the dip stays in its column") << 6000 << 6000 << -15.0 << 6300.0 << -10.0 << false;
    // The probe at 20 dB would be painted by ordinary 40 dB bins, so an unpainted pixel shows that
    // NaN is neither drawn nor bridged.
    QTest::newRow("NaN bins leave a gap") << 3000 << 4000 << nan << 3500.0 << 20.0 << false;
    // 1e300 is far beyond any integer pixel coordinate, so the bar has to be limited to the
    // visible area before drawing. At 115 dB the column must still be filled, just under the axis
    // end of 120.
    QTest::newRow("a level far off the axis fills the column")
        << 9000 << 9000 << 1e300 << 9000.0 << 115.0 << true;
}

void TstFftRealChart::spectrumColumnsKeepEveryBinsExtremes()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, level);
    QFETCH(double, probeHz);
    QFETCH(double, probeDb);
    QFETCH(bool, painted);
    setSpectrum(meter.get(), QStringLiteral("Lp"), 24000, 40);
    QLXSeriesCurve *lp = meter->fftData->getSeries(QStringLiteral("Lp"));
    QList<double> ys = lp->yValues;
    // Bin numbers start at 1 and list indexes at 0; both ends are included, so 3000 to 4000
    // changes 1001 bins.
    for (int bin = from; bin <= to; ++bin)
        ys[bin - 1] = level;
    lp->setData(lp->xValues, ys);
    fft->addChart(QLXChartType::fft);
    QCustomPlot *plot = show(0)->plot();
    // The levels of every bin stay readable, whatever the painting merged.
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 24000);
    // In the gap case both sides are NaN, which QCOMPARE accepts as equal for floating-point
    // values.
    QCOMPARE(plot->plottable(0)->interface1D()->dataMainValue(from - 1), level);

    const QImage img = plot->toPixmap(plot->width(), plot->height()).toImage();
    const int x = int(plot->xAxis->coordToPixel(probeHz)), y = int(plot->yAxis->coordToPixel(probeDb));
    bool found = false;
    // One pixel of tolerance to either side absorbs the rounding of the coordinate. Lp is the only
    // key here, so it has the first colour, unlike in the test with a missing key before it.
    for (int dx = -1; dx <= 1; ++dx)
        found |= img.pixelColor(x + dx, y) == QColor::fromRgba(0xFF5B8FF9);
    QCOMPARE(found, painted);
}

void TstFftRealChart::lineChartKeepsColourSlotsOfMissingKeys()
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // LAF runs from 40 to 49 with a NaN at the fifth point, LAS from 30 to 39. The lowest and
    // highest values, 30 and 49, are the ones the level axis is checked for.
    for (int i = 0; i < 10; ++i) {
        meter->slmData->getOrCreateSeries(QStringLiteral("LAF"))
            ->addData(t0.addSecs(i), i == 4 ? NAN : 40 + i);
        meter->slmData->getOrCreateSeries(QStringLiteral("LAS"))->addData(t0.addSecs(i), 30 + i);
    }
    auto cfg = fft->addChart(QLXChartType::line);
    QCOMPARE(cfg->listContent, QStringList{QStringLiteral("LAF")});
    // No series is created for "LAI", so it draws nothing but still uses up the first colour.
    cfg->listContent = QStringList{QStringLiteral("LAI"), QStringLiteral("LAF"), QStringLiteral("LAS")};
    auto *v = show(0);
    QCustomPlot *plot = v->plot();
    QCOMPARE(names(plot), (QStringList{QStringLiteral("LAF"), QStringLiteral("LAS")}));
    QCOMPARE(colourOf(plot->plottable(0)).rgba(), 0xFF61DDAAu);
    QCOMPARE(colourOf(plot->plottable(1)).rgba(), 0xFF65789Bu);
    QCOMPARE(plot->graph(0)->pen().widthF(), 2.0);
    // The NaN point stays in the graph's data, where QCustomPlot breaks the line; dropping it
    // would join its neighbours.
    QVERIFY(std::isnan(plot->graph(0)->data()->at(4)->value));
    // The time axis spans the data; the level axis covers the values.
    QCOMPARE(plot->xAxis->range().lower, QCPAxisTickerDateTime::dateTimeToKey(t0));
    QCOMPARE(plot->xAxis->range().upper, QCPAxisTickerDateTime::dateTimeToKey(t0.addSecs(9)));
    QVERIFY(plot->yAxis->range().contains(30) && plot->yAxis->range().contains(49));
    QVERIFY(plot->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>());
}

void TstFftRealChart::spectraWaitForTheNextLiveFrame()
{
    setSpectrum(meter.get(), QStringLiteral("Lp"), 100, 50);
    fft->addChart(QLXChartType::fft);
    auto *v = show(0);
    // Fetches the bars again on every call, so no pointer is kept across a redraw that may replace
    // them.
    auto level = [v] { return qobject_cast<QCPBars *>(v->plot()->plottable(0))->data()->at(0)->value; };
    QCOMPARE(level(), 50.0);
    // A spectrum frame alone does not toggle the tick.
    setSpectrum(meter.get(), QStringLiteral("Lp"), 100, 70);
    // Gives a redraw queued by the new data the chance to run, so the unchanged 50 dB means that
    // none was caused.
    QCoreApplication::processEvents();
    QCOMPARE(level(), 50.0);
    tick(meter.get());
    QTRY_COMPARE(level(), 70.0);
    // A series hidden through the legend stays hidden while frames arrive.
    v->plot()->plottable(0)->setVisible(false);
    setSpectrum(meter.get(), QStringLiteral("Lp"), 100, 80);
    tick(meter.get());
    // Waiting for 80 dB first proves that the frame was drawn; only then does the hidden state say
    // something about redrawing.
    QTRY_COMPARE(level(), 80.0);
    QCOMPARE(v->plot()->plottableCount(), 1);
    QVERIFY(!v->plot()->plottable(0)->visible());
}

void TstFftRealChart::trackballComesBackAfterLiveData()
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    auto *laf = meter->slmData->getOrCreateSeries(QStringLiteral("LAF"));
    for (int i = 0; i < 61; ++i)
        laf->addData(t0.addSecs(i), 40 + i % 5);
    fft->addChart(QLXChartType::line);
    auto *v = show(0);
    QVERIFY(v->tracker()->isSubscribed());
    QWidget *region = v->plot()->parentWidget(); // the pointer region is the chart under the toolbar
    QVERIFY(region != v->frame());
    hover(region);
    QVERIFY(v->tracker()->isMouseOver.value());
    QVERIFY(v->trackballBehavior()->showAtIndex(30));
    // The tracker has to remember the index by itself, since that is what it restores after the
    // next frame.
    QCOMPARE(v->tracker()->trackballIndex, std::optional<int>(30));
    // A new frame moves the curve under the trackball; it comes back at point 30.
    laf->addData(t0.addSecs(61), 45);
    tick(meter.get());
    // Hidden by hand after the tick, so that the trackball seen below can only have been brought
    // back by the event fired next.
    v->trackballBehavior()->hide();
    hub->realDataEventBus.fire(1);
    // The return is delayed by the tracker's timer, so it is polled for and not read at once.
    QTRY_VERIFY(v->trackballBehavior()->isShown());
    QCOMPARE(v->trackballBehavior()->index(), 30);
    QCOMPARE(v->trackballBehavior()->plot(), v->plot());

    // With the pointer outside, live data shows nothing.
    unhover(region);
    v->trackballBehavior()->hide();
    hub->realDataEventBus.fire(1);
    // 20 ms is four times the delay set in init(), long enough for an unwanted return to show
    // itself.
    QTest::qWait(20);
    QVERIFY(!v->trackballBehavior()->isShown());
}

void TstFftRealChart::outsideTheListIsEmpty()
{
    fft->addChart(QLXChartType::fft);
    // Only position 0 exists. The view still has a frame and a plot, but the frame stays hidden,
    // also after a live frame.
    auto *v = show(3);
    QVERIFY(!v->frame()->isVisible());
    tick(meter.get());
    QVERIFY(!v->frame()->isVisible());
    QCOMPARE(v->plot()->plottableCount(), 0);
}

void TstFftRealChart::deleteRemovesAndSaves()
{
    // Two different kinds, so it can be told which one was removed and that the spectrum moved
    // from position 1 to 0.
    fft->addChart(QLXChartType::line);
    fft->addChart(QLXChartType::fft);
    auto *v = show(0);
    // Counted from here because the deletion must cause exactly one write, whatever was saved
    // before.
    const int writes = config->qlxRealGlobalSetup->writeCount();
    clickOn(v->frame()->deleteButton());
    QTRY_COMPARE(fft->charts.size(), 1);
    QCOMPARE(fft->getChartCfg(0)->chartType, QLXChartType::fft);
    QTRY_COMPARE(config->qlxRealGlobalSetup->writeCount(), writes + 1);
    const QString saved = QString::fromUtf8(readTestFile(config->qlxRealGlobalSetup->getCfgFileName()));
    // "Lp" is the default key of the remaining spectrum chart; finding it shows that the list was
    // saved with that chart still in it.
    QVERIFY(saved.contains(QStringLiteral("\"Lp\"")));
    // The view at position 0 now shows the chart that moved up.
    QTRY_COMPARE(v->plot()->xAxis->label(), QStringLiteral("Hz"));
    QVERIFY(v->frame()->isVisible());
}

void TstFftRealChart::settingsOpensTheChooserOfTheKind_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("spectrum") << int(QLXChartType::fft);
    QTest::newRow("level-time") << int(QLXChartType::line);
}

void TstFftRealChart::settingsOpensTheChooserOfTheKind()
{
    QFETCH(int, type);
    const bool spectrum = QLXChartType(type) == QLXChartType::fft;
    // Both kinds get data for the key that will be chosen; without it the confirmed key would draw
    // no plottable and the last check could not pass.
    setSpectrum(meter.get(), QStringLiteral("Leq"), 10, 55);
    meter->slmData->getOrCreateSeries(QStringLiteral("LAeq"))->addData(QDateTime::currentDateTimeUtc(), 50);
    auto cfg = fft->addChart(QLXChartType(type));
    auto *v = show(0);
    clickOn(v->frame()->settingButton());
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    // Accepts the modal window either as the panel's content or nested inside it.
    if (!win)
        win = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXModalWinWidget *>();
    QVERIFY(win);
    QCOMPARE(win->titleText()->key(), QStringLiteral("设置"));
    QCOMPARE(win->card()->size(), QSize(900, 420));
    QCOMPARE(win->body()->size(), QSize(900, 372));
    const int writes = config->qlxRealGlobalSetup->writeCount();
    const QString key = spectrum ? QStringLiteral("Leq") : QStringLiteral("LAeq");
    if (spectrum) {
        auto *body = win->findChild<QLXFFTChartSetting *>();
        QVERIFY(body);
        clickOn(body->row()->button(key));
        clickOn(body->confirmButton());
    } else {
        auto *body = win->findChild<QLXChartSetting *>();
        QVERIFY(body);
        // The FFT meter's level keys: no I-weighted ones.
        QVERIFY(!body->rows()[0]->items().contains(QStringLiteral("LAI")));
        // The level chooser spreads its keys over several rows, and LAeq is in the fourth one.
        clickOn(body->rows()[3]->button(key));
        clickOn(body->confirmButton());
    }
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    // The tapped key goes behind the default one, so it is the last entry.
    QCOMPARE(cfg->listContent.last(), key);
    QTRY_COMPARE(config->qlxRealGlobalSetup->writeCount(), writes + 1);
    QTRY_VERIFY(v->plot() && names(v->plot()).contains(key));
}

void TstFftRealChart::spectrumChooser_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QStringList>("taps"); // "reset" empties the choice
    QTest::addColumn<QString>("finish");   // "ok" or "cancel"
    QTest::addColumn<QStringList>("saved");
    // A tap on a chosen key removes it: Lp becomes Lp, LMax, then LMax, then LMax, Leq.
    QTest::newRow("kept keys first, new ones in tap order")
        << QStringList{"Lp"} << QStringList{"LMax", "Lp", "Leq"} << "ok" << QStringList{"LMax", "Leq"};
    QTest::newRow("reset then ok saves nothing chosen")
        << QStringList{"Lp", "LMin"} << QStringList{"reset"} << "ok" << QStringList{};
    QTest::newRow("reset then cancel keeps the list")
        << QStringList{"Lp", "LMin"} << QStringList{"reset"} << "cancel" << QStringList{"Lp", "LMin"};
    // LAF has no button in the spectrum row, so it cannot be tapped away there; confirming must
    // keep it in front of the new Lp.
    QTest::newRow("unknown keys stay")
        << QStringList{"LAF"} << QStringList{"Lp"} << "ok" << QStringList{"LAF", "Lp"};
}

void TstFftRealChart::spectrumChooser()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, taps);
    QFETCH(QString, finish);
    QFETCH(QStringList, saved);
    auto cfg = std::make_shared<QLXFFTChartCfg>(start, QLXChartType::fft);
    // Counts and not flags, so that a callback running twice would be noticed.
    int closed = 0, changed = 0;
    auto *body = new QLXFFTChartSetting(
        900, 372, [&closed] { ++closed; }, [&changed] { ++changed; }, cfg);
    kw->window->layout()->addWidget(body);
    body->show();
    QCOMPARE(body->size(), QSize(900, 372));
    QCOMPARE(body->row()->items(), (QStringList{"Lp", "Leq", "LMax", "LMin"}));
    QCOMPARE(body->row()->mapTo(body, QPoint(0, 0)), QPoint(30, 20));
    // The button bar takes the bottom 56 pixels across the full width, starting at y = 316.
    QCOMPARE(body->confirmButton()->parentWidget()->geometry(), QRect(0, 372 - 56, 900, 56));
    for (const QString &t : taps) {
        if (t == QLatin1String("reset"))
            clickOn(body->resetButton());
        else
            clickOn(body->row()->button(t));
        QCOMPARE(cfg->listContent, start); // nothing reaches the chart before "确定"
    }
    clickOn(finish == QLatin1String("ok") ? body->confirmButton() : body->cancelButton());
    QCOMPARE(cfg->listContent, saved);
    // Both buttons close the dialog once, but only confirming reports a change.
    QCOMPARE(changed, finish == QLatin1String("ok") ? 1 : 0);
    QCOMPARE(closed, 1);
}

void TstFftRealChart::chartTypeKeepsOneCardChosen()
{
    Observable<QLXChartType> type(QLXChartType::line);
    int closed = 0;
    QStringList calls;
    // The dialog writes straight into `type`, which has to outlive it; both callbacks log into one
    // list so their order can be compared.
    auto *body = new QLXFFTChartType(
        700, 372,
        [&] {
            calls << "close";
            ++closed;
        },
        [&] { calls << "confirm"; }, &type);
    kw->window->layout()->addWidget(body);
    body->show();
    QCOMPARE(body->size(), QSize(700, 372));
    QVERIFY(body->lineCard()->isChecked());
    QVERIFY(!body->fftCard()->isChecked());
    QCOMPARE(body->lineCard()->size(), QSize(210, 160));
    QCOMPARE(body->lineCard()->mapTo(body, QPoint(0, 0)), QPoint(30, 20));
    // QRect::right() is x + width - 1, hence the extra 1. With a 210-pixel card at x = 0, right()
    // is 209 and a neighbour at 220 gives 220 - 209 - 1 = 10.
    QCOMPARE(body->fftCard()->x() - body->lineCard()->geometry().right() - 1, 10);
    clickOn(body->fftCard());
    // The choice reaches the observable with the tap itself, before any confirmation, unlike the
    // spectrum chooser's list.
    QCOMPARE(type.value(), QLXChartType::fft);
    clickOn(body->fftCard()); // tapping the chosen card keeps it chosen
    QCOMPARE(type.value(), QLXChartType::fft);
    QVERIFY(body->fftCard()->isChecked());
    QVERIFY(!body->lineCard()->isChecked());
    // The close callback only logs here, so the dialog stays alive and can be used for the
    // confirming half.
    clickOn(body->cancelButton());
    QCOMPARE(calls, QStringList{"close"});
    clickOn(body->lineCard());
    QCOMPARE(type.value(), QLXChartType::line);
    QVERIFY(body->lineCard()->isChecked());
    clickOn(body->confirmButton());
    // The first entry is from the cancel button. Confirming adds two more, with "confirm" before
    // "close", so the caller acts while the dialog is still open.
    QCOMPARE(calls, (QStringList{"close", "confirm", "close"}));
}

void TstFftRealChart::shellPlugsInTheFftPieces()
{
    // Fills the static factories used below; cleanup() empties them again.
    installShellParts();
    Observable<QLXChartType> type(QLXChartType::line);
    QLXChartTypeDialogArgs args;
    args.appType = QLXAppType::fft;
    args.width = 600;
    args.height = 372;
    args.chartType = &type;
    // Built without going through the window's layout, so the test owns the widget and deletes it
    // itself.
    std::unique_ptr<QWidget> body(QLXShellParts::instance().chartTypeDialog(args));
    QVERIFY(qobject_cast<QLXFFTChartType *>(body.get()));
    // The width follows the arguments: 600 here, where the test above builds the same dialog at
    // 700.
    QCOMPARE(body->size(), QSize(600, 372));
    fft->addChart(QLXChartType::fft);
    std::unique_ptr<QWidget> view(QLXRealChartContainer::chartViews().fft(meter.get(), 0));
    QVERIFY(qobject_cast<QLXFFTRealChartView *>(view.get()));
}

void TstFftRealChart::legendRowsFollowThePlotWidth()
{
    // A live chart's legend is first drawn before the plot has its width, then
    // again for every frame: the items must not stay stacked one per row.
    QCustomPlot plot;
    plot.resize(100, 300);
    auto addSeries = [&plot] {
        // Removing the plottables also takes their legend entries away, so the legend is filled
        // anew as on a live redraw.
        plot.clearPlottables();
        for (const char *n : {"Lp", "Leq", "LMax"})
            plot.addGraph()->setName(QString::fromLatin1(n));
        QLXLegend::qlxLegend(&plot);
    };
    addSeries();
    plot.resize(900, 300);
    // At 100 pixels the first pass had no room for a single row; the second pass must work out the
    // rows again from the width of 900.
    addSeries();
    QCOMPARE(plot.legend->itemCount(), 3);
    QCOMPARE(plot.legend->rowCount(), 1);
    plot.resize(250, 300); // two items per row
    // Lays out the existing items again without adding series: three items at two per row make two
    // rows.
    QLXLegend::qlxLegend(&plot);
    QCOMPARE(plot.legend->rowCount(), 2);
}

QTEST_MAIN(TstFftRealChart)
#include "tst_fft_real_chart.moc"
