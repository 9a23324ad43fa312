// The FFT history chart: the spectrum kind's bars, names and CSV, the
// level-time kind over the window, and the chooser of each kind.
#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/fft/historyPage/qlx_fft_history_chart_view.h"
#include "pages/fft/qlx_fft_chart_setting.h"
#include "pages/qlx_item_selected.h"
#include "platform/background_writer.h"
#include "platform/registry.h"
#include "support/chart_window_fixture.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QVBoxLayout>

// Runs the history chart view against small records that are generated on disk, loaded back and
// drawn in the fixture's window. A test writes a record, picks a chart kind and its keys, shows
// the view at a position in the configuration's chart list, then reads back its series, plot,
// default file names or saved CSV. The record and the configuration are shared pointers that the
// test keeps, so edits and window moves made after showing reach the same objects the view draws
// from. Layout, redraws and deletions need the settling step before anything is compared.
class TstFftHistoryChart : public QObject, public ChartWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init() { openWindow(QSize(1000, 800), true, QMargins(10, 10, 10, 10), true); }
    void cleanup() { closeWindow(); }

    void spectrumSeries_data();
    void spectrumSeries();
    void windowMovesOnlyTheLevelTimeKind();
    void spectrumCsv();
    void choosers_data();
    void choosers();

private:
    // The path is the same for every call, so a later record in the same data directory overwrites
    // the earlier one. Null means that writing or loading failed; callers check it before use. The
    // id "fft01" comes back in the default file names.
    std::shared_ptr<QLXFFTHistoryData> record(const RecordSpec &spec)
    {
        const QString path = QDir(env->dataDir()).filePath(QStringLiteral("fft01.txt"));
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto d = std::make_shared<QLXFFTHistoryData>("fft01", spec.sn, path, QLXAppType::fft);
        return d->loadFile(path) ? d : nullptr;
    }
    // The counts are what the tests calculate with: 6 rows give 6 points on a level-time curve, 8
    // bins give 8 bars and 8 CSV data lines.
    static RecordSpec fftSpec()
    {
        RecordSpec spec;
        spec.app = QLXAppType::fft;
        spec.rows = 6;
        spec.fftBins = 8;
        return spec;
    }
    // Relies on a fresh configuration already holding a chart at position 0, which is rewritten
    // here; a chart added afterwards lands at position 1.
    static std::shared_ptr<QLXFFTHistoryCfg> chartOf(QLXChartType type, const QStringList &keys)
    {
        auto cfg = std::make_shared<QLXFFTHistoryCfg>();
        cfg->getChartCfg(0)->chartType = type;
        cfg->getChartCfg(0)->listContent = keys;
        return cfg;
    }
    // The layout hands the view to the window as its parent, so the returned pointer is valid only
    // while the window lives.
    QLXFFTHistoryChartView *show(std::shared_ptr<QLXFFTHistoryData> d, std::shared_ptr<QLXFFTHistoryCfg> cfg,
                                 int index = 0)
    {
        auto *v = new QLXFFTHistoryChartView(std::move(d), std::move(cfg), index);
        v->setFixedHeight(300);
        kw->window->layout()->addWidget(v);
        settle();
        return v;
    }
    // Deferred deletions are sent explicitly because processEvents() leaves them queued when no
    // event loop is running; without that, replaced widgets would still be found by later checks.
    void settle()
    {
        kw->window->layout()->activate();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Removing the old file first makes `written` tell about this save alone. When nothing is
    // written the result is an empty string.
    QString csvOf(QLXFFTHistoryChartView *v, bool *written)
    {
        const QString path = QDir(env->dataDir()).filePath(QStringLiteral("out.csv"));
        QFile::remove(path);
        v->_onSaveCsv(path);
        BackgroundWriter::instance().waitForAll(); // written off the window's thread
        QFile f(path);
        *written = f.exists();
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

void TstFftHistoryChart::spectrumSeries_data()
{
    QTest::addColumn<QString>("displayContent");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("with display content") << QString("A") << QString("Lp (A)");
    QTest::newRow("without") << QString() << QString("Lp");
}

void TstFftHistoryChart::spectrumSeries()
{
    QFETCH(QString, displayContent);
    QFETCH(QString, expectedName);
    RecordSpec spec = fftSpec();
    spec.displayContent = displayContent;
    auto d = record(spec);
    QVERIFY(d);
    // Takes LMax out of the loaded record while the chart still lists it, so one configured key
    // has no spectrum to draw.
    auto &spectra = d->curveList.spectra;
    spectra.erase(std::remove_if(spectra.begin(), spectra.end(),
                                 [](const QLXHistCurveData &c) { return c.name == QLatin1String("LMax"); }),
                  spectra.end());
    auto *v = show(d, chartOf(QLXChartType::fft, {"LMax", "Lp"}));
    QCOMPARE(v->series().size(), 1);
    const QLXHistSeries &s = v->series().first();
    QCOMPARE(s.name, expectedName);
    // Lp is second in the key list and takes the second colour, although it is the only series
    // left.
    QCOMPARE(s.color, QColor::fromRgba(0xFF61DDAA));
    QCOMPARE(s.keys.size(), 8);
    QCOMPARE(s.keys.first(), 1.0);
    // Keys start at 1, so values[2] belongs to bin 3. Curve 0 of the generator is Lp.
    QCOMPARE(s.values[2], RecordGenerator::binValue(spec, 0, 3));
    QCustomPlot *p = v->chart();
    QCOMPARE(p->plottableCount(), 1);
    auto *bars = qobject_cast<QCPBars *>(p->plottable(0));
    QVERIFY(bars);
    QCOMPARE(bars->brush().color(), QColor::fromRgba(0xFF61DDAA));
    QCOMPARE(bars->keyAxis(), p->xAxis); // upright over the frequency axis
    // The axis spans 0 to 24000 Hz whatever the bin count; the record has only 8 bins.
    QCOMPARE(p->xAxis->range(), QCPRange(0, 24000));
    QCOMPARE(p->xAxis->label(), QStringLiteral("Hz"));
    QCOMPARE(p->yAxis->label(), QStringLiteral("dB"));
    QVERIFY(p->legend->visible());
    QCOMPARE(p->legend->itemCount(), 1);
    QCOMPARE(v->frame()->defaultFileName(QStringLiteral("png")), QStringLiteral("fft01-FFT.png"));

    // A record without spectra shows the empty axes and writes no data.
    spectra.clear();
    // Emptying the container in place announces nothing, so the refresh is what makes the view
    // rebuild.
    d->rangeStopRow.refresh();
    settle();
    QCOMPARE(v->chart()->plottableCount(), 0);
    QCOMPARE(v->chart()->xAxis->range(), QCPRange(0, 24000));
    // Starts as true so that the check below can pass only if csvOf() really cleared it.
    bool written = true;
    csvOf(v, &written);
    QVERIFY(!written);
}

void TstFftHistoryChart::windowMovesOnlyTheLevelTimeKind()
{
    auto d = record(fftSpec());
    QVERIFY(d);
    auto cfg = chartOf(QLXChartType::fft, {"Lp"});
    cfg->addChart(QLXChartType::line);
    // Both views share one record and one configuration and differ only in position, so any
    // difference after a window move comes from the chart kind.
    auto *spectrum = show(d, cfg, 0);
    auto *line = show(d, cfg, 1);
    QCOMPARE(line->chart()->graphCount(), 1);
    QCOMPARE(line->chart()->graph(0)->dataCount(), 6);
    QCOMPARE(line->frame()->defaultFileName(QStringLiteral("csv")), QStringLiteral("fft01-实时声压级.csv"));
    // A copy taken before the moves, compared with the spectrum's series at the end.
    const auto bars = spectrum->series();
    QCOMPARE(bars.size(), 1);
    const int spectrumBuilds = spectrum->builds();

    // Starting at row 2 of rows 0 to 5 leaves rows 2, 3, 4 and 5, hence 4 points.
    setWindowStart(*d, RecordGenerator::rowTimeText(fftSpec(), 2));
    settle();
    QCOMPARE(spectrum->builds(), spectrumBuilds);
    QCOMPARE(line->chart()->graph(0)->dataCount(), 4);
    // The stop row is included: rows 2 and 3 remain. After this move the spectrum's values are
    // compared, not its build count.
    setWindowStop(*d, RecordGenerator::rowTimeText(fftSpec(), 3));
    settle();
    QCOMPARE(line->chart()->graph(0)->dataCount(), 2);
    QCOMPARE(spectrum->series().size(), bars.size());
    QCOMPARE(spectrum->series().first().values, bars.first().values);

    bool written = false;
    const QStringList lines = csvOf(line, &written).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Time,LAF"));
    // A header and the two rows inside the window. A newline at the end of the file would add a
    // fourth, empty piece to the split.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith(RecordGenerator::rowTimeText(fftSpec(), 2) + QLatin1Char(',')));
}

void TstFftHistoryChart::spectrumCsv()
{
    const RecordSpec spec = fftSpec();
    auto d = record(spec);
    QVERIFY(d);
    auto *v = show(d, chartOf(QLXChartType::fft, {"Lp", "LMin"}));
    bool written = false;
    const QStringList lines = csvOf(v, &written).split(QLatin1Char('\n'));
    QVERIFY(written);
    QCOMPARE(lines.size(), 8 + 1);
    QCOMPARE(lines.first(), QStringLiteral("Frequency(Hz),Lp (A),LMin (A)"));
    // The generator numbers the curves in the order Lp, Leq, LMax, LMin, so 0 and 3 are the two
    // chosen columns; the last argument is the bin.
    QCOMPARE(lines[1], QStringLiteral("1,%1,%2").arg(
                           QLXFunctions::formatFixed1(RecordGenerator::binValue(spec, 0, 1)),
                           QLXFunctions::formatFixed1(RecordGenerator::binValue(spec, 3, 1))));
    QVERIFY(lines.last().startsWith(QStringLiteral("8,")));
}

void TstFftHistoryChart::choosers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("spectrum") << int(QLXChartType::fft) << QString("Leq") << QStringList{"Lp", "Leq"};
    QTest::newRow("level-time") << int(QLXChartType::line) << QString("LAeq") << QStringList{"Lp", "LAeq"};
}

void TstFftHistoryChart::choosers()
{
    QFETCH(int, type);
    QFETCH(QString, tap);
    QFETCH(QStringList, after);
    auto d = record(fftSpec());
    QVERIFY(d);
    auto cfg = chartOf(QLXChartType(type), {"Lp"});
    auto *v = show(d, cfg);
    clickOn(v->frame()->settingButton());
    settle();
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(900, 420));
    QList<QLXItemSelected *> rows;
    QLXElevatedButton *confirm = nullptr;
    // The dialog body that is found decides the branch, and the type check inside it fails if the
    // wrong chooser opened for this kind.
    if (auto *spectrum = win->findChild<QLXFFTChartSetting *>()) {
        QCOMPARE(type, int(QLXChartType::fft));
        QCOMPARE(spectrum->size(), QSize(900, 372));
        rows = {spectrum->row()};
        QCOMPARE(rows.first()->items(), (QStringList{"Lp", "Leq", "LMax", "LMin"}));
        confirm = spectrum->confirmButton();
    } else {
        auto *levels = win->findChild<QLXChartSetting *>();
        QVERIFY(levels);
        QCOMPARE(type, int(QLXChartType::line));
        rows = levels->rows();
        QVERIFY(!rows.first()->items().contains(QStringLiteral("LAI")));
        confirm = levels->confirmButton();
    }
    // button() gives null in a row that does not offer the key, so only rows that have it are
    // tapped.
    for (QLXItemSelected *row : rows)
        if (row->button(tap))
            clickOn(row->button(tap));
    settle();
    clickOn(confirm);
    settle();
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    // The tapped key is added behind the existing "Lp", and it reaches the configuration once the
    // dialog is confirmed.
    QCOMPARE(cfg->getChartCfg(0)->listContent, after);
    if (type == int(QLXChartType::fft))
        QCOMPARE(v->series().size(), 2);

    // A view past the end of the list is an empty area without frame.
    auto *missing = show(d, cfg, 5);
    QVERIFY(!missing->frame());
    bool written = true;
    csvOf(missing, &written);
    QVERIFY(!written);
}

QTEST_MAIN(TstFftHistoryChart)
#include "tst_fft_history_chart.moc"
