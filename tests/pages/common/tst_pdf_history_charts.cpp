// The report's print charts of every record kind: drawn off-screen, one
// capture request after the first frame, pictures of the capture box's size,
// and the series each kind draws for the window as it stands.

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_pdf_history_chart.h"
#include "pages/common/qlx_pdf_history_charts.h"
#include "pages/common/qlx_pdf_prepare_images.h"
#include "pages/octave/historyPage/qlx_oct_pdf_history_chart.h"
#include "pdf/common/qlx_pdf_layout.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using Calls = QList<QPair<int, QString>>;

// Turns a record time into the number QCustomPlot uses on a date axis, seconds since the epoch.
// The parse result is used unchecked, so `time` must be a valid record time.
double key(const QString &time)
{
    return QCPAxisTickerDateTime::dateTimeToKey(*QLXHistoryData::parseTime(time));
}

// Sets the record's chart list to one chart per kind, each with `keys`.
void setCharts(QLXHistoryCfg &cfg, QLXAppType app, const QList<QLXChartType> &kinds, const QStringList &keys)
{
    // The list is emptied first so that chart i of the record is kinds[i]. The tests address the
    // charts by that index.
    cfg.list.clear();
    for (QLXChartType kind : kinds) {
        // The chart configs of every kind fit this pointer type, which lets the keys be set in one
        // place below. `cfg` must really be the class that belongs to `app`, because the casts are
        // not checked. For SLM the kind has no effect, as add() takes none.
        std::shared_ptr<QLXSLMChartCfg> c;
        if (app == QLXAppType::slm)
            c = static_cast<QLXSLMHistoryCfg &>(cfg).add();
        else if (app == QLXAppType::statistic)
            c = static_cast<QLXStatisticsHistoryCfg &>(cfg).addChart(kind);
        else if (app == QLXAppType::fft)
            c = static_cast<QLXFFTHistoryCfg &>(cfg).addChart(kind);
        else
            c = static_cast<QLXOctHistoryCfg &>(cfg).addChart(kind);
        // An empty `keys` leaves the new chart with the keys it was created with.
        if (!keys.isEmpty())
            c->listContent = keys;
    }
}

// The capture box of the octave kinds is larger than that of the others, and the tests size their
// host widgets and the prepare panel by it.
QSize boxSize(QLXAppType app)
{
    return app == QLXAppType::oct1 || app == QLXAppType::oct3 ? QSize(1200, 400) : QSize(650, 200);
}
} // namespace

Q_DECLARE_METATYPE(QLXAppType)
Q_DECLARE_METATYPE(QLXChartType)

class TstPdfHistoryCharts : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    // Lives as long as the test object, so the record files of all test functions lie side by side
    // in it.
    QTemporaryDir m_dir;

    std::shared_ptr<QLXHistoryData> record(const RecordSpec &spec)
    {
        // The file name is made of the app and the row count alone. Two different records of one
        // app need different row counts if they are to have separate files.
        const QString path =
            m_dir.filePath(QStringLiteral("rec-%1-%2.tsv").arg(int(spec.app)).arg(spec.rows));
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), spec.sn, path);
        // Null stands for a record that could not be written, created or loaded, and the tests
        // check for it before going on.
        return r && r->loadFile(path) ? r : nullptr;
    }
    // An FFT record with a chosen number of spectrum lines, used where the density of the bars
    // matters.
    std::shared_ptr<QLXFFTHistoryData> fftRecord(int rows, int bins)
    {
        RecordSpec spec;
        spec.app = QLXAppType::fft;
        spec.rows = rows;
        spec.fftBins = bins;
        return std::dynamic_pointer_cast<QLXFFTHistoryData>(record(spec));
    }
    // `pauses` maps a row index to the seconds missing before it. With {3, 2} and six rows the
    // rows lie at seconds 0, 1, 2, 5, 6 and 7.
    std::shared_ptr<QLXHistoryData> record(QLXAppType app, int rows = 12, QMap<int, int> pauses = {})
    {
        RecordSpec spec;
        spec.app = app;
        spec.rows = rows;
        spec.pauses = pauses;
        return record(spec);
    }
    // The print chart the capture step gets for chart `index` of the record's list.
    static QLXPdfHistoryChart *printChart(QLXAppType app, const std::shared_ptr<QLXHistoryData> &data,
                                          int index, Calls *calls = nullptr,
                                          const QString &captureKey = QStringLiteral("k"))
    {
        QLXPdfHistoryChartArgs args;
        args.appType = app;
        args.data = data;
        args.historyCfg = data->historyCfg;
        args.index = index;
        args.captureKey = captureKey;
        // Notes each capture request as index and key, in the order they come. The list is held by
        // pointer, so it must outlive the chart; without one the requests are dropped.
        args.onCapture = [calls](int i, const QString &k) {
            if (calls)
                calls->append({i, k});
        };
        // The chart is created without a parent. The caller has to own it, either through a
        // unique_ptr or by adding it to a host widget's layout.
        return qobject_cast<QLXPdfHistoryChart *>(qlxCreatePdfHistoryChart(args));
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets a new environment, with config, translations and report settings started
        // before any record or chart is made.
        m_env = std::make_unique<TestEnv>();
        m_env->startConfig();
        m_env->startTranslations();
        QLXReportData::to()->initConfig();
    }
    void cleanup() { m_env.reset(); }

    void capturesOnceAfterFirstFrame_data()
    {
        QTest::addColumn<QLXAppType>("app");
        QTest::addColumn<QLXChartType>("kind");
        QTest::newRow("slm") << QLXAppType::slm << QLXChartType::line;
        QTest::newRow("statistics line") << QLXAppType::statistic << QLXChartType::line;
        QTest::newRow("statistics distribution") << QLXAppType::statistic << QLXChartType::stepArea;
        QTest::newRow("fft line") << QLXAppType::fft << QLXChartType::line;
        QTest::newRow("fft spectrum") << QLXAppType::fft << QLXChartType::fft;
        QTest::newRow("1/1 line") << QLXAppType::oct1 << QLXChartType::line;
        QTest::newRow("1/1 bands") << QLXAppType::oct1 << QLXChartType::bar;
        QTest::newRow("1/3 bands") << QLXAppType::oct3 << QLXChartType::bar;
    }
    void capturesOnceAfterFirstFrame()
    {
        QFETCH(QLXAppType, app);
        QFETCH(QLXChartType, kind);
        auto data = record(app);
        QVERIFY(data);
        // The chart under test is number 1, behind a plain line chart. This shows that the index
        // reaches both the chart and its capture request, which a chart at index 0 could not tell
        // from a default.
        setCharts(*data->historyCfg, app, {QLXChartType::line, kind}, {});

        Calls calls;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // Without margins the chart has exactly the size of the host, which the pixel checks below
        // count on.
        layout->setContentsMargins(0, 0, 0, 0);
        QLXPdfHistoryChart *chart = printChart(app, data, 1, &calls, QStringLiteral("pdf_chart_7"));
        QVERIFY(chart);
        layout->addWidget(chart);
        const QSize size = boxSize(app);
        host.resize(size);
        // Runs the pending events while the host is still hidden, so a request sent too early
        // would have its chance to show up.
        QCoreApplication::processEvents();
        QVERIFY2(calls.isEmpty(), "no capture request before the chart is drawn");

        host.show();
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), qMakePair(1, QStringLiteral("pdf_chart_7")));
        // A second paint must not ask for another capture. The short wait lets the repaint and
        // anything it sets off take place before the count is checked again.
        chart->update();
        QTest::qWait(30);
        QCOMPARE(calls.size(), 1);

        // The chart fills the area: a 1 px grey border, 16 px of space at the right.
        QCOMPARE(chart->size(), size);
        // For a box of 650 by 200 the plot starts at 1,1 and is 632 by 198. The width loses 1 px
        // of border on each side and the 16 px of space, the height just its two borders.
        QCOMPARE(chart->plot()->geometry(), QRect(1, 1, size.width() - 18, size.height() - 2));
        const QImage img = chart->grab().toImage();
        const QRgb border = 0xFFE0E0E0;
        QCOMPARE(img.pixel(0, size.height() / 2), border);
        QCOMPARE(img.pixel(size.width() - 1, size.height() / 2), border);
        QCOMPARE(img.pixel(size.width() / 2, 0), border);
        QCOMPARE(img.pixel(size.width() / 2, size.height() - 1), border);
        // White inside too, also where nothing was filled before the capture.
        QCOMPARE(img.pixel(3, 3), QRgb(0xFFFFFFFF));
        // A point in the middle of the space at the right. At a width of 650 that space covers x
        // 633 to 648, and the point is x 641.
        QCOMPARE(img.pixel(size.width() - 9, size.height() / 2), QRgb(0xFFFFFFFF));
    }

    void preparePanelStoresVectorChartsOfPrintSize_data()
    {
        QTest::addColumn<QLXAppType>("app");
        QTest::addColumn<QList<QLXChartType>>("kinds");
        QTest::newRow("slm") << QLXAppType::slm
                             << QList<QLXChartType>{QLXChartType::line, QLXChartType::line};
        QTest::newRow("statistics") << QLXAppType::statistic
                                    << QList<QLXChartType>{QLXChartType::stepArea, QLXChartType::line};
        QTest::newRow("fft") << QLXAppType::fft << QList<QLXChartType>{QLXChartType::fft, QLXChartType::line};
        QTest::newRow("1/1") << QLXAppType::oct1
                             << QList<QLXChartType>{QLXChartType::bar, QLXChartType::line};
        QTest::newRow("1/3") << QLXAppType::oct3
                             << QList<QLXChartType>{QLXChartType::line, QLXChartType::bar,
                                                    QLXChartType::line};
    }
    void preparePanelStoresVectorChartsOfPrintSize()
    {
        QFETCH(QLXAppType, app);
        QFETCH(QList<QLXChartType>, kinds);
        auto data = record(app);
        QVERIFY(data);
        setCharts(*data->historyCfg, app, kinds, {});
        const QSize size = boxSize(app);
        int finished = 0;
        // The callback is expected once for the whole list and not once per chart, so the pictures
        // of all charts can be read as soon as the count is 1.
        QLXPdfPrepareImages panel(
            app, data->historyCfg, data, [&] { ++finished; }, size.width(), size.height());
        // The panel is made 100 px larger than the capture box in both directions, so the box fits
        // inside it.
        panel.resize(size + QSize(100, 100));
        panel.show();
        QTRY_COMPARE(finished, 1);
        const QSize print = QLXPdfChartPage::printChartSize();
        for (int i = 0; i < kinds.size(); ++i) {
            // Each picture is stored in the config of its own chart, so the list order links
            // pictures and kinds.
            const QByteArray bytes = data->historyCfg->list.at(i)->imageBytes;
            QVERIFY2(qlxpdf::isVectorPicture(bytes), qPrintable(QString::number(i)));
            QLXPdfImage picture(bytes);
            QVERIFY(picture.isVector());
            // The picture has the print size, whatever the size of the capture box given to the
            // panel.
            QCOMPARE(picture.pictureSize(), QSizeF(print));
            // Played back at twice its size: the chart itself, border and all.
            QImage img(print * 2, QImage::Format_ARGB32);
            // Starting from black means that the white and grey found below must have been painted
            // by the picture.
            img.fill(Qt::black);
            QPainter p(&img);
            picture.layout(QLXPdfContext{&img}, img.width(), img.height());
            picture.paintAt(p, QPointF(0, 0));
            p.end();
            // At double size the 1 px border covers the pixel columns 0 and 1, so x = 1 still has
            // to be grey. The point 6,6 corresponds to 3,3 in the original and lies inside the
            // border.
            QCOMPARE(img.pixelColor(1, img.height() / 2), QColor(0xE0, 0xE0, 0xE0));
            QCOMPARE(img.pixelColor(6, 6), QColor(Qt::white));
        }
    }

    void slmChartDrawsTheWindowWithColoursByKeyPosition()
    {
        auto data = std::dynamic_pointer_cast<QLXSLMHistoryData>(record(QLXAppType::slm, 20));
        QVERIFY(data);
        // The record has no curve for LXX. Placed between two known keys, it shows whether a
        // missing key shifts the colours of those after it.
        setCharts(*data->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line},
                  {QStringLiteral("LAF"), QStringLiteral("LXX"), QStringLiteral("LAS")});
        data->historyCfg->list.at(1)->listContent = QStringList{QStringLiteral("LXX")};
        // A window narrowed on the history page: seconds 5 to 12.
        setWindowStart(*data, QStringLiteral("2024-03-01 10:00:05"));
        // The window includes both of its ends, and the record has one row per second without
        // pauses. Seconds 5 to 12 are therefore rows 5 to 12, which makes the 8 points expected
        // below.
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:12"));

        // The chart is not shown here. Its graphs and axes are filled when it is created, so they
        // can be checked at once.
        std::unique_ptr<QLXPdfHistoryChart> chart(printChart(QLXAppType::slm, data, 0));
        QCustomPlot *plot = chart->plot();
        QCOMPARE(plot->graphCount(), 2);
        QCOMPARE(plot->graph(0)->name(), QStringLiteral("LAF"));
        QCOMPARE(plot->graph(0)->pen().color(), qlxchart::seriesColor(0));
        QCOMPARE(plot->graph(1)->name(), QStringLiteral("LAS"));
        // LAS is the second graph but the third key, and takes colour 2. A series keeps the colour
        // of its place in the key list even when a key before it is not drawn.
        QCOMPARE(plot->graph(1)->pen().color(), qlxchart::seriesColor(2));
        const auto laf = plot->graph(0)->data();
        QCOMPARE(laf->size(), 8);
        QCOMPARE(laf->at(0)->key, key(QStringLiteral("2024-03-01 10:00:05")));
        QCOMPARE(laf->at(0)->value, data->curves.at(0).values.at(5));
        QCOMPARE(laf->at(7)->value, data->curves.at(0).values.at(12));
        // The time axis covers exactly the window, not the whole record.
        QCOMPARE(plot->xAxis->range().lower, key(QStringLiteral("2024-03-01 10:00:05")));
        QCOMPARE(plot->xAxis->range().upper, key(QStringLiteral("2024-03-01 10:00:12")));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("dB"));
        // The legend lists the series that are drawn, so the missing key has no entry.
        QCOMPARE(plot->legend->itemCount(), 2);

        // Keys without a curve: an empty plot with its axes.
        std::unique_ptr<QLXPdfHistoryChart> empty(printChart(QLXAppType::slm, data, 1));
        QCOMPARE(empty->plot()->plottableCount(), 0);
        QVERIFY(empty->plot()->xAxis->visible());
        QVERIFY(empty->plot()->yAxis->visible());
    }

    void statisticsDistributionIsTheOneAtTheWindowEnd()
    {
        // Rows at seconds 0, 1, 2, 5, 6, 7: seconds 3 and 4 are a pause.
        auto data =
            std::dynamic_pointer_cast<QLXStatisticsHistoryData>(record(QLXAppType::statistic, 6, {{3, 2}}));
        QVERIFY(data);
        setCharts(*data->historyCfg, QLXAppType::statistic, {QLXChartType::stepArea, QLXChartType::line},
                  {QStringLiteral("LXX"), QStringLiteral("LAF")});
        // Second 5 is the first row after the pause and has index 3. The row index and the second
        // differ from here on.
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:05"));

        std::unique_ptr<QLXPdfHistoryChart> chart(printChart(QLXAppType::statistic, data, 0));
        QCustomPlot *plot = chart->plot();
        QCOMPARE(plot->graphCount(), 1);
        QCPGraph *g = plot->graph(0);
        QCOMPARE(g->name(), QStringLiteral("LAF"));
        QCOMPARE(g->lineStyle(), QCPGraph::lsStepLeft);
        QCOMPARE(g->brush().color(), qlxchart::seriesColor(1));
        RecordSpec spec;
        spec.app = QLXAppType::statistic;
        // The expected value is computed by the generator for row 3, the row at the window's end,
        // and compared with the first point drawn. A chart that took the second for a row index
        // would not match.
        QCOMPARE(g->data()->at(0)->value, RecordGenerator::distributionValue(spec, 3, QLXLnType::ln, 0));
        QCOMPARE(plot->xAxis->range().upper, 160.0);
        QCOMPARE(plot->yAxis->range(), QCPRange(0, 100));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("%"));

        // A window ending inside the pause has no distribution: an empty plot.
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:04"));
        // Second 4 has no row. The chart must not fall back to the distribution of a neighbouring
        // row.
        std::unique_ptr<QLXPdfHistoryChart> empty(printChart(QLXAppType::statistic, data, 0));
        QCOMPARE(empty->plot()->plottableCount(), 0);

        // Any other chart type is the level-time chart of the window.
        std::unique_ptr<QLXPdfHistoryChart> line(printChart(QLXAppType::statistic, data, 1));
        // Both charts have the same keys, and again just LAF has a curve. The line style tells
        // this chart from the distribution, which is drawn in steps.
        QCOMPARE(line->plot()->graphCount(), 1);
        QCOMPARE(line->plot()->graph(0)->name(), QStringLiteral("LAF"));
        QCOMPARE(line->plot()->graph(0)->lineStyle(), QCPGraph::lsLine);
    }

    void fftSpectrumKeepsItsLevelAxisWhateverTheWindow()
    {
        RecordSpec spec;
        spec.app = QLXAppType::fft;
        spec.rows = 10;
        spec.fftBins = 64;
        auto data = std::dynamic_pointer_cast<QLXFFTHistoryData>(record(spec));
        QVERIFY(data);
        setCharts(*data->historyCfg, QLXAppType::fft, {QLXChartType::fft},
                  {QStringLiteral("LXX"), QStringLiteral("Lp")});
        setWindowStart(*data, QStringLiteral("2024-03-01 10:00:02"));
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:03"));

        std::unique_ptr<QLXPdfHistoryChart> chart(printChart(QLXAppType::fft, data, 0));
        QCustomPlot *plot = chart->plot();
        QCOMPARE(plot->plottableCount(), 1);
        auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
        QVERIFY(bars);
        // The name drawn is longer than the key: "Lp" from the key list appears as "Lp (A)".
        QCOMPARE(bars->name(), QStringLiteral("Lp (A)"));
        QCOMPARE(bars->brush().color(), qlxchart::seriesColor(1));
        QCOMPARE(bars->data()->size(), 64);
        QCOMPARE(bars->data()->at(0)->key, 1.0);
        QCOMPARE(plot->yAxis->range(), QCPRange(-20, 100));
        // The frequency axis runs to 24000 although this record has just 64 lines, so it does not
        // follow the data. The level axis likewise stays at -20 to 100 with the window narrowed to
        // two seconds.
        QCOMPARE(plot->xAxis->range(), QCPRange(0, 24000));
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Hz"));

        // Without spectra: the axes alone.
        spec.fftSpectra = false;
        // One row more than before gives this record a file name of its own, so the first record's
        // file is left alone.
        spec.rows = 11;
        auto bare = record(spec);
        QVERIFY(bare);
        setCharts(*bare->historyCfg, QLXAppType::fft, {QLXChartType::fft}, {QStringLiteral("Lp")});
        std::unique_ptr<QLXPdfHistoryChart> empty(printChart(QLXAppType::fft, bare, 0));
        QCOMPARE(empty->plot()->plottableCount(), 0);
        // The level axis is the same without any spectrum, so an empty chart has the same scale as
        // a filled one.
        QCOMPARE(empty->plot()->yAxis->range(), QCPRange(-20, 100));
    }

    void denseSpectrumIsDrawnThinnedWithItsHighestBars()
    {
        auto data = fftRecord(3, 24000);
        QVERIFY(data);
        setCharts(*data->historyCfg, QLXAppType::fft, {QLXChartType::fft}, {QStringLiteral("Lp")});

        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        QLXPdfHistoryChart *chart = printChart(QLXAppType::fft, data, 0);
        QVERIFY(chart);
        auto *bars = qobject_cast<QCPBars *>(chart->plot()->plottable(0));
        QVERIFY(bars);
        // Right after creation the plot still holds every line of the spectrum. The highest value
        // is taken now, because drawing replaces the bars with fewer ones.
        QCOMPARE(bars->data()->size(), 24000);
        double highest = -1e9;
        for (const QCPBarsData &d : *bars->data())
            highest = std::max(highest, d.value);
        // Whatever a replot draws is the thinned bars already.
        int drawnAll = 0;
        // Counts the replots that still had more than two bars per pixel of plot width. The
        // handler is connected before the host is shown, so the first draw is covered as well.
        connect(chart->plot(), &QCustomPlot::afterReplot, this, [&] {
            drawnAll += bars->data()->size() > 2 * chart->plot()->axisRect()->width() ? 1 : 0;
        });
        layout->addWidget(chart);
        host.resize(boxSize(QLXAppType::fft));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Making the vector picture draws the chart too, so it is asked for before the counter is
        // read.
        QVERIFY(!chart->vectorPicture().isEmpty());
        QCOMPARE(drawnAll, 0);
        QVERIFY(bars->data()->size() > 0);
        double kept = -1e9;
        for (const QCPBarsData &d : *bars->data())
            kept = std::max(kept, d.value);
        // Thinning may drop bars but not the peak: the highest level must come through unchanged,
        // or the report would show a spectrum lower than the one measured.
        QCOMPARE(kept, highest);
    }

    void octaveBandsAreTheOnesAtTheWindowEnd()
    {
        auto data = std::dynamic_pointer_cast<QLXOctHistoryData>(record(QLXAppType::oct3, 6, {{3, 2}}));
        QVERIFY(data);
        setCharts(*data->historyCfg, QLXAppType::oct3, {QLXChartType::bar},
                  {QStringLiteral("LZeq"), QStringLiteral("LAeq")});
        // With the pause at seconds 3 and 4, second 6 is the row with index 4.
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:06"));

        std::unique_ptr<QLXPdfHistoryChart> chart(printChart(QLXAppType::oct3, data, 0));
        QCustomPlot *plot = chart->plot();
        QCOMPARE(plot->plottableCount(), 1);
        auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
        QVERIFY(bars);
        QCOMPARE(bars->name(), QStringLiteral("LAeq"));
        // LAeq is the second key and takes colour 1, while LZeq before it is not drawn.
        QCOMPARE(bars->brush().color(), qlxchart::seriesColor(1));
        // The bands to compare with are looked up by the end of the window as the record itself
        // reports it, so the test follows the same time as the chart.
        const QLXHistCurveData *serial = data->getOctSerial(
            QStringLiteral("LAeq"), *QLXHistoryData::parseTime(data->rangeStopText.value()));
        QVERIFY(serial);
        QCOMPARE(bars->data()->size(), int(serial->curve.points.size()));
        QCOMPARE(bars->data()->at(0)->value, serial->curve.points.at(0).y());
        QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
        // Every band of the record on the axis, whole, each under its centre frequency.
        const QList<double> bands = RecordGenerator::bandFrequencies(QLXAppType::oct3);
        QCOMPARE(plot->xAxis->range(), QLXOctPdfHistoryChart::bandRange(bands, QLXAppType::oct3));
        // The axis is logarithmic, so room beside a band is a matter of ratio. Leaving more than a
        // factor of 1.1 beyond the first and last centre frequency keeps the outer bars from being
        // cut.
        QVERIFY(plot->xAxis->range().lower < bands.first() / 1.1);
        QVERIFY(plot->xAxis->range().upper > bands.last() * 1.1);
        auto ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
        QVERIFY(ticker);
        QCOMPARE(ticker->ticks().size(), bands.size());
        // The ticks are stored by frequency, and the label comes from the same function as in the
        // report's tables, so chart and table name a band alike.
        QCOMPARE(ticker->ticks().value(bands.first()), qlxpdfcells::frequencyLabel(bands.first()));
        QCOMPARE(plot->yAxis->range(), QCPRange(-20, 120));

        // The window's end inside a pause: axes and no bars. A print chart
        // made before keeps what it drew.
        setWindowStop(*data, QStringLiteral("2024-03-01 10:00:03"));
        // Gives the existing chart time to react to the moved window. Without the wait, the check
        // that it keeps its bars could pass too early.
        QTest::qWait(10);
        QCOMPARE(chart->plot()->plottableCount(), 1);
        std::unique_ptr<QLXPdfHistoryChart> empty(printChart(QLXAppType::oct3, data, 0));
        QCOMPARE(empty->plot()->plottableCount(), 0);
        // The range comes from the bands of the record and not from the bars drawn, so it is the
        // same with no bars at all.
        QCOMPARE(empty->plot()->xAxis->range(), plot->xAxis->range()); // the record's bands all the same
    }
};

QTEST_MAIN(TstPdfHistoryCharts)
#include "tst_pdf_history_charts.moc"
