// Live charts under a fast stream: every chart kind draws a burst of
// live-values frames once, with the last frame's data, and a hidden chart
// draws nothing until it is shown again.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/fft/qlx_fft_data.h"
#include "data/octave/qlx_oct_data.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/slm/qlx_slm_data.h"
#include "data/statistics/qlx_statistics_data.h"
#include "pages/SLM/realPage/qlx_slm_real_chart_page.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"
#include "pages/statistic/realPage/qlx_statistics_real_chart_page.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVBoxLayout>

namespace {
// One value per chart to draw. feed() treats them in two groups: the four level-time kinds add a
// point to one shared series, and the other three replace a whole curve.
enum class Kind { slmLevel, octLine, octBand, statLevel, statDistribution, fftLevel, fftSpectrum };

// Gives the named curve n points of the same level, adding the curve if it is not there yet. Old
// points are replaced, so after a burst the curve holds the last frame's data alone. With n = 11
// the x values run from 10 to 110.
void setCurve(std::vector<std::unique_ptr<QLXSeriesCurve>> &curves, const QString &name, int n, double level)
{
    auto it = std::find_if(curves.begin(), curves.end(), [&](const auto &c) { return c->name == name; });
    if (it == curves.end()) {
        curves.push_back(std::make_unique<QLXSeriesCurve>(name));
        // The iterator is taken anew because push_back may move the vector's storage and leave the
        // old one invalid.
        it = curves.end() - 1;
    }
    QList<double> xs, ys;
    for (int i = 1; i <= n; ++i) {
        xs << i * 10;
        ys << level;
    }
    (*it)->setData(xs, ys);
}

// Reads the level the plot holds at its last point. No plot, no plottable and no data all give -1,
// which cannot be mistaken for a fed level, as those lie between 30 and 55. It can therefore be
// polled before the first draw.
double lastLevel(QCustomPlot *plot)
{
    QCPPlottableInterface1D *d = plot && plot->plottableCount() ? plot->plottable(0)->interface1D() : nullptr;
    return d && d->dataCount() ? d->dataMainValue(d->dataCount() - 1) : -1;
}
} // namespace

class TstLiveChartRedraw : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void burstOfFramesDrawsOnceWithTheLastFrame_data();
    void burstOfFramesDrawsOnceWithTheLastFrame();
    void hiddenChartDrawsWhenShownAgain();

private:
    QWidget *makeView(Kind kind);
    // One live-values frame whose levels are all `level`.
    void feed(Kind kind, double level);

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    std::unique_ptr<QLXDevice> meter;
    // Not owned: init() sets it anew from the config it has just started.
    QLXRealGlobalSetup *setup = nullptr;
    QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Counts the points added to the level series, so that each frame gets a time one second after
    // the one before.
    int seconds = 0;
};

void TstLiveChartRedraw::init()
{
    env = std::make_unique<TestEnv>();
    env->startTranslations();
    setup = env->startConfig()->qlxRealGlobalSetup.get();
    Registry::put(std::make_unique<QLXData>());
    meter = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN01"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    kw = std::make_unique<KitWindow>(QSize(1200, 700));
    new QVBoxLayout(kw->window.get());
    seconds = 0;
}

void TstLiveChartRedraw::cleanup()
{
    // The order matters: the views in the window hold a plain pointer to the meter, so the window
    // goes first, then the meter, and the environment they were made in last.
    kw.reset();
    meter.reset();
    env.reset();
}

QWidget *TstLiveChartRedraw::makeView(Kind kind)
{
    // The charts of all four record kinds are removed, so the one added below is number 0 in its
    // list, the index each view is created with.
    for (QLXRealCfg *cfg : std::initializer_list<QLXRealCfg *>{
             setup->slmCfg.get(), setup->oct1Cfg.get(), setup->statisticsCfg.get(), setup->fftCfg.get()})
        cfg->charts.clear();
    switch (kind) {
    case Kind::slmLevel:
        meter->appType.set(QLXAppType::slm);
        setup->slmCfg->add();
        return new QLXSlmRealChartView(meter.get(), 0);
    case Kind::octLine:
    case Kind::octBand:
        meter->appType.set(QLXAppType::oct1);
        setup->oct1Cfg->addChart(kind == Kind::octBand ? QLXChartType::bar : QLXChartType::line);
        return new QLXOctRealChartView(meter.get(), 0);
    case Kind::statLevel:
    case Kind::statDistribution:
        meter->appType.set(QLXAppType::statistic);
        setup->statisticsCfg->addChart(kind == Kind::statLevel ? QLXChartType::line : QLXChartType::stepArea,
                                       QLXLnType::ln);
        return new QLXStatisticsRealChartView(meter.get(), 0);
    case Kind::fftLevel:
    case Kind::fftSpectrum:
        meter->appType.set(QLXAppType::fft);
        setup->fftCfg->addChart(kind == Kind::fftSpectrum ? QLXChartType::fft : QLXChartType::line);
        return new QLXFFTRealChartView(meter.get(), 0);
    }
    return nullptr;
}

void TstLiveChartRedraw::feed(Kind kind, double level)
{
    switch (kind) {
    case Kind::slmLevel:
    case Kind::octLine:
    case Kind::statLevel:
    case Kind::fftLevel:
        // The level-time charts of every app draw from the LAF series in slmData. The counter is
        // raised after use, so the first frame lies at t0 itself and the next one second later.
        meter->slmData->getOrCreateSeries(QStringLiteral("LAF"))->addData(t0.addSecs(seconds++), level);
        break;
    case Kind::octBand:
        setCurve(meter->oct1Data->curves, QStringLiteral("LAF"), 11, level);
        break;
    case Kind::statDistribution:
        setCurve(meter->statisticsData->curves, QStringLiteral("LAFLN"), 100, level);
        break;
    case Kind::fftSpectrum:
        setCurve(meter->fftData->curves, QStringLiteral("Lp"), 24000, level);
        break;
    }
    // The tick tells the charts that new data is there; its value has no meaning. It is flipped so
    // that each frame is a change, and it comes last so that the data is in place when the charts
    // hear of it.
    meter->realDataTick.set(!meter->realDataTick.value());
}

void TstLiveChartRedraw::burstOfFramesDrawsOnceWithTheLastFrame_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("SLM level") << int(Kind::slmLevel);
    QTest::newRow("octave line") << int(Kind::octLine);
    QTest::newRow("octave band") << int(Kind::octBand);
    QTest::newRow("statistics level") << int(Kind::statLevel);
    QTest::newRow("statistics distribution") << int(Kind::statDistribution);
    QTest::newRow("FFT level") << int(Kind::fftLevel);
    QTest::newRow("FFT spectrum") << int(Kind::fftSpectrum);
}

void TstLiveChartRedraw::burstOfFramesDrawsOnceWithTheLastFrame()
{
    QFETCH(int, kind);
    const Kind k = Kind(kind);
    // The first frame is fed before the view exists, so the chart has something to draw as soon as
    // it is shown.
    feed(k, 30);
    QWidget *view = makeView(k);
    view->setFixedSize(900, 318);
    kw->window->layout()->addWidget(view);
    view->show();
    QCustomPlot *plot = view->findChild<QCustomPlot *>();
    QVERIFY(plot);
    QTRY_COMPARE(lastLevel(plot), 30.0);
    // Runs whatever the first draw left pending, so that a late replot is not counted as part of
    // the burst.
    QApplication::processEvents();

    int replots = 0;
    connect(plot, &QCustomPlot::afterReplot, this, [&replots] { ++replots; });
    // Frames arriving faster than the screen shows them: none is drawn
    // while the burst lasts, then the last one is, once.
    for (int i = 1; i <= 10; ++i)
        feed(k, 30 + i);
    // The loop does not return to the event loop, so a count of 0 proves that no frame is drawn
    // from within feed() itself.
    QCOMPARE(replots, 0);
    // The tenth frame carries 30 + 10 = 40. Seeing 40 after a single replot shows that the nine
    // frames before it were skipped and not drawn late.
    QTRY_COMPARE(lastLevel(plot), 40.0);
    QCOMPARE(replots, 1);
}

void TstLiveChartRedraw::hiddenChartDrawsWhenShownAgain()
{
    feed(Kind::fftSpectrum, 30);
    QWidget *view = makeView(Kind::fftSpectrum);
    view->setFixedSize(900, 318);
    kw->window->layout()->addWidget(view);
    view->show();
    QCustomPlot *plot = view->findChild<QCustomPlot *>();
    QTRY_COMPARE(lastLevel(plot), 30.0);

    // Hidden (another page in front of it): the frames are kept, not drawn.
    view->hide();
    feed(Kind::fftSpectrum, 55);
    // Gives a deferred draw time to happen. Without the wait the next check would pass even if the
    // hidden chart did draw.
    QTest::qWait(50);
    QCOMPARE(lastLevel(plot), 30.0);
    view->show();
    // No frame is fed after show(), so the level 55 has to come from the data kept while the chart
    // was hidden.
    QTRY_COMPARE(lastLevel(plot), 55.0);
}

QTEST_MAIN(TstLiveChartRedraw)
#include "tst_live_chart_redraw.moc"
