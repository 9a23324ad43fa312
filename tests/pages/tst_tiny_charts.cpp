// Charts at any size: every chart painter of the live and record views, the
// print charts, the range selector, the trackball and the picture saver
// draw at sizes down to nothing without throwing and draw again when they
// grow; and every chart kind of every live view can be added and deleted
// while frames arrive, each change saved.

#include "../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_json_utils.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/SLM/realPage/qlx_real_data_view.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_history_chart_views.h"
#include "pages/common/qlx_pdf_history_charts.h"
#include "pages/fft/qlx_fft_chart_type.h"
#include "pages/octave/qlx_oct_chart_type.h"
#include "pages/qlx_cut_image_page.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_data_views.h"
#include "pages/statistic/qlx_statistics_real_chart_type.h"
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"
#include "report/qlx_report_data.h"
#include "support/fake_meter.h"
#include "support/live_view_fixture.h"
#include "support/record_generator.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/range_selector/range_selector.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

// Drives chart widgets through three table-driven tests against a fake meter whose frames keep
// arriving from a 5 ms timer. Each test opens a live view for an app and starts the frames before
// it builds a chart, because the charts are made from the meter and configuration that opening
// sets up. chartOf turns one table row into a widget, either from the live configuration or from a
// record generated on disk. The first two tests force that widget, a range selector or a picture
// saver to sizes without room; the third clicks through adding and deleting and compares the
// configuration, the grid and the saved file after each step.
Q_DECLARE_METATYPE(QLXAppType)
Q_DECLARE_METATYPE(QLXChartType)

namespace {
// Where a chart is shown: a live view, a record page, or the report.
enum class Where { live, record, print };

// The app and type must be a pair that addChart can build. For the slm app the type is not passed
// on, so a row with anything but line would get a level chart all the same.
struct Kind
{
    const char *name;
    Where where;
    QLXAppType app;
    QLXChartType type;
};

// Tests refer to a row by its index, so a plain int column is enough and Kind needs no metatype.
// The names become part of the test tags, so they have to stay distinct.
const Kind kKinds[] = {
    {"live slm level", Where::live, QLXAppType::slm, QLXChartType::line},
    {"live statistics level", Where::live, QLXAppType::statistic, QLXChartType::line},
    {"live statistics distribution", Where::live, QLXAppType::statistic, QLXChartType::stepArea},
    {"live 1/1 level", Where::live, QLXAppType::oct1, QLXChartType::line},
    {"live 1/1 bands", Where::live, QLXAppType::oct1, QLXChartType::bar},
    {"live 1/3 bands", Where::live, QLXAppType::oct3, QLXChartType::bar},
    {"live fft level", Where::live, QLXAppType::fft, QLXChartType::line},
    {"live fft spectrum", Where::live, QLXAppType::fft, QLXChartType::fft},
    {"record slm level", Where::record, QLXAppType::slm, QLXChartType::line},
    {"record statistics level", Where::record, QLXAppType::statistic, QLXChartType::line},
    {"record statistics distribution", Where::record, QLXAppType::statistic, QLXChartType::stepArea},
    {"record 1/1 level", Where::record, QLXAppType::oct1, QLXChartType::line},
    {"record 1/1 bands", Where::record, QLXAppType::oct1, QLXChartType::bar},
    {"record 1/3 bands", Where::record, QLXAppType::oct3, QLXChartType::bar},
    {"record fft level", Where::record, QLXAppType::fft, QLXChartType::line},
    {"record fft spectrum", Where::record, QLXAppType::fft, QLXChartType::fft},
    {"print slm level", Where::print, QLXAppType::slm, QLXChartType::line},
    {"print statistics distribution", Where::print, QLXAppType::statistic, QLXChartType::stepArea},
    {"print 1/3 bands", Where::print, QLXAppType::oct3, QLXChartType::bar},
    {"print fft spectrum", Where::print, QLXAppType::fft, QLXChartType::fft},
};

// Three of these sizes, 0x0, 60x0 and 0x40, have no area and count as empty for QSize; the other
// six have some. The saver test expects a different result for the two groups.
const QList<QSize> kSizes = {QSize(0, 0),   QSize(1, 1),   QSize(60, 0),  QSize(0, 40), QSize(20, 20),
                             QSize(34, 34), QSize(40, 40), QSize(60, 30), QSize(60, 40)};

// Adds a chart of `type` to the list of a live view or a record.
void addChart(QLXChartList &list, QLXAppType app, QLXChartType type)
{
    // There is no default branch, so a compiler can warn here when an app is added to the
    // enumeration.
    switch (app) {
    case QLXAppType::slm:
        qlxcharts::addSlmChart(list);
        break;
    case QLXAppType::statistic:
        // The distribution kind is fixed to ln here; charts of the other kind are reached only
        // through the dialog in the add and delete test.
        qlxcharts::addStatisticsChart(list, type, QLXLnType::ln);
        break;
    case QLXAppType::fft:
        qlxcharts::addFftChart(list, type);
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        qlxcharts::addOctChart(list, type);
        break;
    }
}

// The pointer is borrowed from the setup, which keeps ownership. Changing the chart list through
// it changes the configuration that the live views are built from.
QLXRealCfg *liveCfg(QLXRealGlobalSetup *setup, QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return setup->slmCfg.get();
    case QLXAppType::statistic:
        return setup->statisticsCfg.get();
    case QLXAppType::fft:
        return setup->fftCfg.get();
    case QLXAppType::oct1:
        return setup->oct1Cfg.get();
    case QLXAppType::oct3:
        return setup->oct3Cfg.get();
    }
    return nullptr;
}

// The app's class is found by trying the casts in turn, since the list stores charts by their base
// class. A pointer that matches none of them, an empty one included, counts as a level chart.
QLXChartType typeOf(const std::shared_ptr<QLXSLMChartCfg> &chart)
{
    if (auto *c = dynamic_cast<const QLXOctChartCfg *>(chart.get()))
        return c->chartType;
    if (auto *c = dynamic_cast<const QLXFFTChartCfg *>(chart.get()))
        return c->chartType;
    if (auto *c = dynamic_cast<const QLXStatisticsChartCfg *>(chart.get()))
        return c->chartType;
    return QLXChartType::line; // the SLM app has level charts only
}

// Whether the picture holds a pixel of the first series' blue (lines are
// smoothed into the background, so any clearly blue pixel counts).
bool showsFirstSeries(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // White and grey have equal red and blue, so they give 0 and never count. With red
            // 100, a blue of 161 counts and one of 160 does not. Fully transparent pixels are
            // skipped whatever their colour values.
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 0 && qBlue(c) - qRed(c) > 60)
                return true;
        }
    return false;
}
} // namespace

// QObject has to stay the first base, as moc requires. One object serves all tests and rows, so
// the members keep their values from row to row unless cleanup or a helper resets them.
class TstTinyCharts : public QObject, public LiveViewFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Connected once for the whole run. In init the connection would be added again for each
        // row, and one timeout would then send several seconds of frames.
        m_frames.callOnTimeout(this, [this] { frame(); });
    }
    void init()
    {
        // The accessor returns a reference to a shared setting, so this assignment affects savers
        // made later. At 100 seconds the saver's own delay stays out of the way, and cleanup puts
        // 500 back.
        QLXCutImagePage::captureDelayMs() = 100000; // captured by the test itself
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // QtTest runs cleanup after a failed row too, so the timer is stopped here and not at the
        // end of the tests. It must stop before the view closes, because frame() uses the meter.
        m_frames.stop();
        closeLiveView();
        QLXCutImagePage::captureDelayMs() = 500;
    }

    void chartsDrawNothingWithoutArea_data();
    void chartsDrawNothingWithoutArea();
    void selectorAndSaverWithoutArea_data();
    void selectorAndSaverWithoutArea();
    void addAndDeleteEveryKindWhileFramesArrive_data();
    void addAndDeleteEveryKindWhileFramesArrive();

private:
    // Gives back a bool since QVERIFY can't be used in a function that returns a value; the tests
    // wrap the call in QVERIFY so that a failure ends the row.
    bool open(QLXAppType app)
    {
        if (!openLiveView(app))
            return false;
        QLXReportData::to()->initConfig();
        return true;
    }
    // One live second of the meter's app every few milliseconds.
    void startFrames(QLXAppType app)
    {
        meter->deviceStatus.set(QLXDeviceStatus::running);
        // Set before the timer starts and before the direct calls below, because frame() picks the
        // frames by this member.
        m_app = app;
        m_frames.start(5);
        // Three seconds are sent at once, without waiting for the event loop, so that data has
        // been delivered before the caller builds its chart.
        for (int i = 0; i < 3; ++i)
            frame();
    }
    void frame()
    {
        // The tick goes up once per call, so all frames of one call belong to the same second. It
        // isn't reset between rows, so the seconds keep rising through the whole run.
        for (const QByteArray &f : FakeMeter::liveFrames(m_app, ++m_tick))
            meter->onBytesReceived(f);
    }
    // Writes a generated record, loads it back and leaves exactly one chart in its configuration.
    // The result is null when writing, creating or loading fails, and chartOf passes that on.
    std::shared_ptr<QLXHistoryData> record(QLXAppType app, QLXChartType type)
    {
        RecordSpec spec;
        spec.app = app;
        spec.rows = 30;
        // The file is named by app alone, so a later record of the same app overwrites it; 1/1 and
        // 1/3 octave records get separate files.
        const QString path = m_dir.filePath(QStringLiteral("rec-%1.tsv").arg(int(app)));
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
        if (!r || !r->loadFile(path))
            return nullptr;
        // Charts that came with the loaded record are dropped, so that the one added next has
        // index 0, which the lines below and chartOf count on.
        r->historyCfg->list.clear();
        addChart(r->historyCfg->list, app, type);
        // Bands of a record are those of its band columns.
        if (type == QLXChartType::bar)
            r->historyCfg->list.at(0)->listContent = {RecordGenerator::bandKeys().value(0)};
        return r;
    }
    QWidget *chartOf(const Kind &kind);

    QTemporaryDir m_dir;
    QTimer m_frames;
    QLXAppType m_app = QLXAppType::slm;
    int m_tick = 0;
    std::shared_ptr<QLXHistoryData> m_record;
};

// Builds the widget for one table row and returns it without a place in the window; the caller
// gives it a parent. It returns null when the record could not be made, so the caller must check.
// The meter and the configuration must exist already.
QWidget *TstTinyCharts::chartOf(const Kind &kind)
{
    if (kind.where == Where::live) {
        QLXRealCfg *cfg = liveCfg(config->qlxRealGlobalSetup.get(), kind.app);
        // The list is emptied first so that the chart under test is the only one and index 0 means
        // it.
        cfg->charts.clear();
        addChart(cfg->charts, kind.app, kind.type);
        // A set of factories, one per app, with both octave apps sharing one. Calling them
        // directly gives a single chart without the grid around it.
        const auto &views = QLXRealChartContainer::chartViews();
        switch (kind.app) {
        case QLXAppType::slm:
            return views.slm(meter.get(), 0);
        case QLXAppType::statistic:
            return views.statistic(meter.get(), 0);
        case QLXAppType::fft:
            return views.fft(meter.get(), 0);
        case QLXAppType::oct1:
        case QLXAppType::oct3:
            return views.oct(meter.get(), 0);
        }
        return nullptr;
    }
    // Held in a member so that the record lives on after this function returns, while the widget
    // is still in use.
    m_record = record(kind.app, kind.type);
    if (!m_record)
        return nullptr;
    // The print factory gets the whole configuration instead of an index, which works out because
    // the record holds a single chart.
    if (kind.where == Where::print) {
        QLXPdfHistoryChartArgs args;
        args.appType = kind.app;
        args.data = m_record;
        args.historyCfg = m_record->historyCfg;
        return qlxCreatePdfHistoryChart(args);
    }
    // The casts below are unchecked. They hold because the record was created for the same app, so
    // its data and its configuration are of that app's classes.
    switch (kind.app) {
    case QLXAppType::slm:
        return qlxhistorycharts::slmChartView(
            std::static_pointer_cast<QLXSLMHistoryData>(m_record),
            std::static_pointer_cast<QLXSLMHistoryCfg>(m_record->historyCfg), 0);
    case QLXAppType::statistic:
        return qlxhistorycharts::statisticChartView(
            std::static_pointer_cast<QLXStatisticsHistoryData>(m_record),
            std::static_pointer_cast<QLXStatisticsHistoryCfg>(m_record->historyCfg), 0);
    case QLXAppType::fft:
        return qlxhistorycharts::fftChartView(
            std::static_pointer_cast<QLXFFTHistoryData>(m_record),
            std::static_pointer_cast<QLXFFTHistoryCfg>(m_record->historyCfg), 0);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return qlxhistorycharts::octChartView(
            std::static_pointer_cast<QLXOctHistoryData>(m_record),
            std::static_pointer_cast<QLXOctHistoryCfg>(m_record->historyCfg), 0);
    }
    return nullptr;
}

void TstTinyCharts::chartsDrawNothingWithoutArea_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    // 20 kinds at 9 sizes make 180 rows, tagged like "live slm level at 60x0".
    for (int k = 0; k < int(std::size(kKinds)); ++k)
        for (const QSize &s : kSizes)
            QTest::addRow("%s at %dx%d", kKinds[k].name, s.width(), s.height()) << k << s;
}

// A chart is made and drawn at the size at once, as a new chart is before
// the grid's layout pass, its trackball shown there, then it grows.
void TstTinyCharts::chartsDrawNothingWithoutArea()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    const Kind &k = kKinds[kind];
    QVERIFY(open(k.app));
    startFrames(k.app);
    QWidget *host = show(new QWidget);
    // Leaves room for the 650 by 318 the chart grows to later.
    host->setMinimumSize(700, 400);
    QWidget *chart = chartOf(k);
    QVERIFY(chart);
    // Giving a widget a new parent hides it, which is why drawTiny calls show(). The host owns the
    // chart from here on.
    chart->setParent(host);
    auto drawTiny = [&] {
        chart->setGeometry(QRect(QPoint(0, 0), size));
        chart->show();
        (void)chart->grab();
        // Frames are sent by hand and events handled after each, so updates are painted at the
        // tiny size without depending on the timer.
        for (int i = 0; i < 3; ++i) {
            frame();
            QCoreApplication::processEvents();
        }
        for (QCustomPlot *plot : chart->findChildren<QCustomPlot *>()) {
            plot->replot();
            (void)plot->toPixmap(size.width(), size.height());
        }
        for (QLXChartTrackball *trackball : chart->findChildren<QLXChartTrackball *>()) {
            // Both ways of placing the trackball are tried: by data index and by pixel, the middle
            // of the width, so 17 for a width of 34 and 0 for a width of 0.
            trackball->showAtIndex(0);
            trackball->showAtPixel(size.width() / 2.0);
        }
        (void)chart->grab();
    };
    QVERIFY_THROWS_NO_EXCEPTION(drawTiny());
    for (QLXChartTrackball *trackball : chart->findChildren<QLXChartTrackball *>())
        trackball->hide();

    // Grown to a working size the same chart draws its series again.
    chart->setGeometry(0, 0, 650, 318);
    QCoreApplication::processEvents();
    auto *plot = chart->findChild<QCustomPlot *>();
    QVERIFY(plot);
    // Polled, as the series may be created only when a later frame or event is handled.
    QTRY_VERIFY(plot->plottableCount() > 0);
    plot->replot();
    // The picture is cropped to the inside of the axes, so blue in labels or elsewhere around the
    // plot can't pass for a drawn series. toPixmap() without arguments uses the widget's size, so
    // the rectangle fits the picture.
    const QRect area = plot->axisRect()->rect();
    QVERIFY(area.width() > 0 && area.height() > 0);
    QVERIFY(showsFirstSeries(plot->toPixmap().toImage().copy(area)));
}

void TstTinyCharts::selectorAndSaverWithoutArea_data()
{
    QTest::addColumn<QSize>("size");
    for (const QSize &s : kSizes)
        QTest::addRow("%dx%d", s.width(), s.height()) << s;
}

void TstTinyCharts::selectorAndSaverWithoutArea()
{
    QFETCH(QSize, size);
    QVERIFY(open(QLXAppType::fft));
    startFrames(QLXAppType::fft);
    QWidget *host = show(new QWidget);
    host->setMinimumSize(700, 400);

    std::vector<double> samples(600);
    // A sawtooth from 0 to 39 with a gap at 7, 57, 107 and so on up to 557, so the selector also
    // has to draw across missing values.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 50 == 7 ? std::nan("") : double(i % 40);
    auto *selector = new RangeSelector(70, 0.2, 0.6, {}, RangeSelectorColors(), 600, samples, host);
    auto drawSelector = [&] {
        selector->setGeometry(QRect(QPoint(0, 0), size));
        selector->show();
        (void)selector->grab();
    };
    QVERIFY_THROWS_NO_EXCEPTION(drawSelector());
    selector->setGeometry(0, 0, 400, 70);
    const QImage grown = selector->grab().toImage();
    // At a width of 400, x 200 is the middle and lies between the 0.2 and 0.6 given above, while x
    // 5 is close to the left edge. Equal colours would mean that no band was drawn.
    QVERIFY(grown.pixel(200, 35) != grown.pixel(5, 35)); // the band and the margin

    // The picture saver of a live spectrum chart that was never laid out.
    QLXRealCfg *cfg = liveCfg(config->qlxRealGlobalSetup.get(), QLXAppType::fft);
    cfg->charts.clear();
    addChart(cfg->charts, QLXAppType::fft, QLXChartType::fft);
    QWidget *view = QLXRealChartContainer::chartViews().fft(meter.get(), 0);
    view->setParent(host);
    // This local hides the member function frame(), so in the rest of the test new frames come
    // from the timer alone.
    auto *frame = view->findChild<QLXChartStyle *>();
    QVERIFY(frame);
    QImage picture;
    auto capture = [&] {
        // The saver takes the height before the width: a 60x40 row passes 40, then 60, and must
        // give a picture 60 wide and 40 high.
        QLXCutImagePage saver({}, size.height(), size.width(), m_dir.filePath(QStringLiteral("p.png")),
                              frame->chartCopy(), QStringLiteral("t"), QStringLiteral("SN"),
                              QStringLiteral("s"), host);
        saver.show();
        QCoreApplication::processEvents();
        // Stored outside the lambda because the saver is destroyed when the lambda ends.
        picture = saver.capture();
    };
    QVERIFY_THROWS_NO_EXCEPTION(capture());
    // No picture of a box without area; one of the box's size otherwise.
    if (size.isEmpty())
        QVERIFY(picture.isNull());
    else
        QCOMPARE(picture.size(), size);
}

void TstTinyCharts::addAndDeleteEveryKindWhileFramesArrive_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<int>("card"); // on the "图形类型" dialog; -1: the app has none
    QTest::addColumn<QLXChartType>("type");
    // The card numbers are positions in the lists that the test builds from each dialog, so the
    // two must keep the same order.
    QTest::newRow("slm level") << QLXAppType::slm << -1 << QLXChartType::line;
    QTest::newRow("statistics level") << QLXAppType::statistic << 0 << QLXChartType::line;
    // This row and the next expect the same chart type. They differ in the card clicked, and the
    // type check later can't tell the two distributions apart.
    QTest::newRow("statistics LN") << QLXAppType::statistic << 1 << QLXChartType::stepArea;
    QTest::newRow("statistics SPL") << QLXAppType::statistic << 2 << QLXChartType::stepArea;
    QTest::newRow("1/1 level") << QLXAppType::oct1 << 0 << QLXChartType::line;
    QTest::newRow("1/1 bands") << QLXAppType::oct1 << 1 << QLXChartType::bar;
    QTest::newRow("1/3 level") << QLXAppType::oct3 << 0 << QLXChartType::line;
    QTest::newRow("1/3 bands") << QLXAppType::oct3 << 1 << QLXChartType::bar;
    QTest::newRow("fft level") << QLXAppType::fft << 0 << QLXChartType::line;
    QTest::newRow("fft spectrum") << QLXAppType::fft << 1 << QLXChartType::fft;
}

// As the user does it: "+" of "图谱", a card, "确定"; then the new chart's
// delete icon and that of the chart that was there, with the meter's
// frames arriving all along.
void TstTinyCharts::addAndDeleteEveryKindWhileFramesArrive()
{
    QFETCH(QLXAppType, app);
    QFETCH(int, card);
    QFETCH(QLXChartType, type);
    QVERIFY(open(app));
    QLXRealGlobalSetup *setup = config->qlxRealGlobalSetup.get();
    QLXRealCfg *cfg = liveCfg(setup, app);
    // The test deletes one chart more than it adds, so there has to be one at the start.
    QVERIFY(cfg->charts.size() >= 1);
    startFrames(app);
    QWidget *view = show(createRealDataView(meter.get(), app));
    QVERIFY(view);
    QTest::qWait(30);
    QLXRealChartContainer *grid = nullptr;
    QWidget *plus = nullptr;
    // Statistics has a view class of its own, so the grid and the add button are looked up in two
    // ways. If neither cast succeeds, both stay null and the check below fails.
    if (auto *v = qobject_cast<QLXRealDataView *>(view)) {
        grid = v->chartContainer();
        plus = v->chartHeader()->button();
    } else if (auto *s = qobject_cast<QLXStatisticsRealDataView *>(view)) {
        grid = s->chartContainer();
        plus = s->addChartButton();
    }
    QVERIFY(grid && plus);
    const int before = cfg->charts.size();
    // Compares the saved file with the configuration in memory. Parsing is told not to throw, so a
    // file read while half written simply compares as different and the polling caller tries
    // again.
    auto saved = [&] {
        const QByteArray text = readTestFile(setup->getCfgFileName());
        return !text.isEmpty() && ojson::parse(text.constData(), nullptr, false) == setup->toJson();
    };

    clickOn(plus);
    if (card >= 0) {
        QWidget *panel = kw->overlay->panelContent(qlxreal::chartDialogKey());
        QVERIFY(panel);
        QList<QLXAtlasCardBox *> cards;
        QLXElevatedButton *confirm = nullptr;
        if (auto *b = panel->findChild<QLXFFTChartType *>()) {
            cards = {b->lineCard(), b->fftCard()};
            confirm = b->confirmButton();
        } else if (auto *b = panel->findChild<QLXOctChartType *>()) {
            cards = {b->lineCard(), b->barCard()};
            confirm = b->confirmButton();
        } else if (auto *b = panel->findChild<QLXStatisticsRealChartType *>()) {
            cards = b->cards();
            confirm = b->confirmButton();
        }
        // Guards the index below, and fails when the panel holds none of the three known dialogs,
        // as confirm is then still null.
        QVERIFY(confirm && card < cards.size());
        clickOn(cards[card]);
        QTest::qWait(10);
        clickOn(confirm);
    }
    // The new chart goes to the end of the list, so its index is the old count, used as "before"
    // from here on.
    QTRY_COMPARE(cfg->charts.size(), before + 1);
    QCOMPARE(typeOf(cfg->charts.at(before)), type);
    QTRY_COMPARE(grid->cells().size(), before + 1);
    QTRY_VERIFY(saved());
    // The new chart lives on under the frames.
    QTest::qWait(50);
    QVERIFY(grid->chartViewAt(before));
    auto *added = grid->chartViewAt(before)->findChild<QLXChartStyle *>();
    QVERIFY(added);
    QTRY_VERIFY(added->isVisible());

    // Deleted again, the new one first, then the one before it.
    for (int left = before; left >= before - 1; --left) {
        // The chart at index left is deleted, after which exactly left charts remain. Starting
        // with one chart, the passes delete index 1 and then index 0, leaving 1 and then 0. The
        // frame is looked up anew in each pass.
        auto *frame = grid->chartViewAt(left)->findChild<QLXChartStyle *>();
        QVERIFY(frame);
        clickOn(frame->deleteButton());
        QTRY_COMPARE(cfg->charts.size(), left);
        QTRY_COMPARE(grid->cells().size(), left);
        QTRY_VERIFY(saved());
        QTest::qWait(30);
    }
    // Shows that the timer ran through the whole sequence, so the changes really happened while
    // frames arrived.
    QVERIFY(m_frames.isActive());
}

QTEST_MAIN(TstTinyCharts)
#include "tst_tiny_charts.moc"
