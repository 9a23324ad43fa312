// The octave real data view: band table rows, pages and labels, the band
// chart's bars and table area, the chart-type dialog and chart deletion.

#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/octave/qlx_oct_chart_type.h"
#include "pages/octave/realPage/qlx_oct_real_chart_page.h"
#include "pages/octave/realPage/qlx_oct_real_data_view.h"
#include "pages/octave/realPage/qlx_oct_real_table_page.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_data_views.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "platform/registry.h"
#include "support/live_view_fixture.h"
#include "support/test_env.h"
#include "support/test_http_server.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Stands for a band that has no level; the table is expected to show such a cell as "-".
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The eleven 1/1-octave band centres in Hz. Level lists are matched to them by index, so each list
// given with them needs eleven values.
const QList<double> kOct1 = {16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Fills the curve stored under the key, adding one only if the key is new. A second call for LAeq
// therefore refills the same curve instead of adding another with the same name. The frequencies
// and levels are paired by index.
void setBands(QLXOctData *data, const QString &key, const QList<double> &xs, const QList<double> &ys)
{
    QLXSeriesCurve *c = data->getSeries(key);
    if (!c) {
        data->curves.push_back(std::make_unique<QLXSeriesCurve>(key));
        c = data->curves.back().get();
    }
    c->setData(xs, ys);
}

// Rises by 1 dB per band, so every row has its own level and a shifted row would show: levels(11,
// 30) runs from 30 to 40.
QList<double> levels(int n, double from)
{
    QList<double> out;
    for (int i = 0; i < n; ++i)
        out << from + i;
    return out;
}

// Flips the flag instead of setting it to true, so each call gives a value that differs from the
// last one.
void tick(QLXDevice *d)
{
    d->realDataTick.set(!d->realDataTick.value());
}

QStringList column(const QList<QStringList> &rows, int c)
{
    QStringList out;
    // QStringList::value gives an empty string for a missing column, so a short row fails the
    // comparison instead of stopping the test run.
    for (const QStringList &r : rows)
        out << r.value(c);
    return out;
}
} // namespace

// Each test runs between init and cleanup, so it gets a newly opened 1/1-octave live view and may
// clear charts or switch the app without putting them back. Tests about 1/3 bands switch the meter
// themselves.
class TstOctRealView : public QObject, public LiveViewFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bandLabel_data();
    void bandLabel();
    void oneOneOctaveTableAndBars();
    void thirdOctavePagesPerChart();
    void wideTablesScrollInTheirArea();
    void chartTypeDialogAddsToTheCurrentBands();
    void bandChartAddedAfterAnAppSwitchShowsItsBands_data();
    void bandChartAddedAfterAnAppSwitchShowsItsBands();
    void deleteAndSettingsSave();

private:
    // Borrowed from the config, which keeps ownership; use it only while the live view is open.
    QLXRealGlobalSetup *setup() const { return config->qlxRealGlobalSetup.get(); }
};

void TstOctRealView::init()
{
    // When this check fails, Qt Test skips the test function, so no test runs on a half-built
    // fixture.
    QVERIFY(openLiveView(QLXAppType::oct1));
}

void TstOctRealView::cleanup()
{
    closeLiveView();
}

void TstOctRealView::bandLabel_data()
{
    // Below 1000 the number is shown as it is; from 1000 on it is divided by 1000 and gets a "k",
    // so 6300 becomes "6.3k Hz". The rows cover whole and fractional values on both sides of that
    // limit.
    QTest::addColumn<double>("hz");
    QTest::addColumn<QString>("label");
    QTest::newRow("16") << 16.0 << "16 Hz";
    QTest::newRow("12.5") << 12.5 << "12.5 Hz";
    QTest::newRow("31.5") << 31.5 << "31.5 Hz";
    QTest::newRow("1000") << 1000.0 << "1k Hz";
    QTest::newRow("6300") << 6300.0 << "6.3k Hz";
    QTest::newRow("12500") << 12500.0 << "12.5k Hz";
    QTest::newRow("20000") << 20000.0 << "20k Hz";
}

void TstOctRealView::bandLabel()
{
    QFETCH(double, hz);
    QFETCH(QString, label);
    QCOMPARE(QLXOctRealTableView::bandLabel(hz), label);
}

void TstOctRealView::oneOneOctaveTableAndBars()
{
    QLXOctCfg *cfg = setup()->oct1Cfg.get();
    cfg->charts.clear();
    auto chart = cfg->addChart(QLXChartType::bar);
    // The order of the keys sets both the table columns and the colour slots checked below.
    chart->listContent = {QStringLiteral("LAF"), QStringLiteral("LAI"), QStringLiteral("LAeq")};
    QList<double> laf = levels(11, 30);
    // Index 3 is 125 Hz in kOct1. Only that band loses its level; the last one, index 10, still
    // holds 30 + 10 = 40 dB.
    laf[3] = kNaN;
    setBands(meter->oct1Data.get(), QStringLiteral("LAF"), kOct1, laf);
    // Idle: the running-only key's bands are NaN.
    setBands(meter->oct1Data.get(), QStringLiteral("LAeq"), kOct1, QList<double>(11, kNaN));
    // The 1/3 data must not leak into a 1/1 chart.
    setBands(meter->oct3Data.get(), QStringLiteral("LAI"), {10, 12.5}, {1, 2});

    auto *view = show(new QLXOctRealChartView(meter.get(), 0));
    QVERIFY(view->isBandChart());
    QLXOctRealTableView *table = view->table();
    QCOMPARE(table->headers(), (QStringList{"频率", "LAF", "LAI", "LAeq"}));
    const QList<QStringList> rows = table->rows();
    QCOMPARE(rows.size(), 11);
    // The LAI cell is empty because its only levels were put in the 1/3 data, the LAeq cell
    // because its level is NaN.
    QCOMPARE(rows.first(), (QStringList{"16 Hz", "30.0 dB", "-", "-"}));
    QCOMPARE(rows[3], (QStringList{"125 Hz", "-", "-", "-"}));
    QCOMPARE(rows.last(), (QStringList{"16k Hz", "40.0 dB", "-", "-"}));
    // The eleven rows fit on one page, so no page buttons are offered.
    QVERIFY(table->pageButtons().isEmpty());

    // Bars: LAF in the first colour, LAeq in the third (LAI keeps its slot).
    QCustomPlot *plot = view->plot();
    // LAeq counts as a series although all its levels are NaN, because its curve exists in the 1/1
    // data. LAI has no curve there and gets no bars.
    QCOMPARE(qlxreal::seriesNames(plot), (QStringList{"LAF", "LAeq"}));
    auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
    QVERIFY(bars);
    QCOMPARE(bars->brush().color(), QColor::fromRgba(0xFF5B8FF9));
    QCOMPARE(qobject_cast<QCPBars *>(plot->plottable(1))->brush().color(), QColor::fromRgba(0xFF65789B));
    QCOMPARE(bars->pen().style(), Qt::NoPen);
    QVERIFY(bars->barsGroup());
    QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
    // The axis starts at 20 Hz even though the first band is 16 Hz, so the range does not follow
    // the data.
    QCOMPARE(plot->xAxis->range(), QCPRange(20, 20000));
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 120));
    QCOMPARE(plot->xAxis->label(), QStringLiteral("Hz"));

    // A new frame updates bars and cells in place.
    setBands(meter->oct1Data.get(), QStringLiteral("LAeq"), kOct1, levels(11, 50));
    // The levels are in place before the status and the tick change, so the refresh finds the
    // complete frame.
    meter->deviceStatus.set(QLXDeviceStatus::running);
    tick(meter.get());
    // Reads through the table pointer taken before the tick, so the refresh must keep the same
    // table widget alive.
    QCOMPARE(table->rows().first(), (QStringList{"16 Hz", "30.0 dB", "-", "50.0 dB"}));
    QCOMPARE(qobject_cast<QCPBars *>(plot->plottable(1))->data()->size(), 11);
}

void TstOctRealView::thirdOctavePagesPerChart()
{
    // The fixture opens on 1/1 bands; the meter has to be on 1/3 bands before the views are built,
    // so that they use the oct3 charts.
    meter->appType.set(QLXAppType::oct3);
    QLXOctCfg *cfg = setup()->oct3Cfg.get();
    cfg->charts.clear();
    cfg->addChart(QLXChartType::bar);
    cfg->addChart(QLXChartType::bar);
    // Each at its place in the grid: a 1/3-octave band chart is 468 high.
    auto first = std::make_unique<QLXOctRealChartView>(meter.get(), 0);
    auto second = std::make_unique<QLXOctRealChartView>(meter.get(), 1);
    for (QWidget *w : {static_cast<QWidget *>(first.get()), static_cast<QWidget *>(second.get())}) {
        w->resize(1300, 468 - 2);
        w->show();
        // Clicks are sent to the page buttons later, so both windows must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    QLXOctRealTableView *t1 = first->table();
    QLXOctRealTableView *t2 = second->table();
    // A page holds twelve bands. The 34 bands from 10 Hz to 20 kHz split into 12 + 12 + 10, which
    // gives three buttons and a last page of ten rows.
    QCOMPARE(t1->rows().size(), 12);
    QCOMPARE(t1->rows().first().first(), QStringLiteral("10 Hz"));
    QCOMPARE(t1->pageButtons().size(), 3);
    QCOMPARE(t1->pageButtons()[0]->labelText(), QStringLiteral("1"));

    clickOn(t1->pageButtons()[1]);
    // The page is kept in the chart's own config and counts from 0, so the button labelled "2"
    // stores 1. Since each chart has its own config, paging one leaves the other alone.
    QCOMPARE(cfg->getChartCfg(0)->pageNum.value(), 1);
    QCOMPARE(column(t1->rows(), 0).first(), QStringLiteral("160 Hz"));
    QCOMPARE(column(t1->rows(), 0).last(), QStringLiteral("2k Hz"));
    // The other chart keeps its own page.
    QCOMPARE(t2->rows().first().first(), QStringLiteral("10 Hz"));

    // The buttons are fetched again after the page change, and the test waits for them, instead of
    // relying on pointers from before the click.
    QTRY_VERIFY(!t1->pageButtons().isEmpty() && t1->pageButtons()[2]->isVisible());
    clickOn(t1->pageButtons()[2]);
    QCOMPARE(t1->rows().size(), 10);
    QCOMPARE(t1->rows().first().first(), QStringLiteral("2.5k Hz"));
    QCOMPARE(t1->rows().last().first(), QStringLiteral("20k Hz"));
    QCOMPARE(t2->rows().size(), 12);
}

void TstOctRealView::wideTablesScrollInTheirArea()
{
    QLXOctCfg *cfg = setup()->oct1Cfg.get();
    cfg->charts.clear();
    cfg->addChart(QLXChartType::bar)->listContent = {QStringLiteral("LAF"), QStringLiteral("LAS")};
    cfg->addChart(QLXChartType::bar)->listContent = {QStringLiteral("LAF"), QStringLiteral("LAS"),
                                                     QStringLiteral("LCF"), QStringLiteral("LCS")};
    auto *narrow = show(new QLXOctRealChartView(meter.get(), 0));
    auto *wide = show(new QLXOctRealChartView(meter.get(), 1));
    narrow->resize(1300, 438);
    wide->resize(1300, 438);
    // Both expected widths fit 180 plus 100 for each key: two keys give 380, four give 580. The
    // check is repeated until the layout has settled after the resize.
    QTRY_COMPARE(narrow->table()->width(), 380);
    QCOMPARE(wide->table()->width(), 580);
    // The area stops growing at 500, so the 580 wide table leaves 80 to scroll. The 380 wide table
    // stays below that limit and its area is just as wide as the table.
    QTRY_COMPARE(wide->tableArea()->width(), 500);
    QVERIFY(wide->tableArea()->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(narrow->tableArea()->width(), 380);
}

void TstOctRealView::chartTypeDialogAddsToTheCurrentBands()
{
    QWidget *w = createRealDataView(meter.get(), QLXAppType::oct1);
    auto *view = show(qobject_cast<QLXOctRealDataView *>(w));
    QVERIFY(view);
    QCOMPARE(view->digitalView()->tileKeys(), QStringList{QStringLiteral("LAF")});
    // The counts are taken from the config at hand, so the checks below don't depend on how many
    // charts it starts with.
    const int oct1Before = setup()->oct1Cfg->charts.size();
    const int oct3Before = setup()->oct3Cfg->charts.size();

    // Cancel adds nothing.
    clickOn(view->chartHeader()->button());
    auto *dialog = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXOctChartType *>();
    QVERIFY(dialog);
    clickOn(dialog->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    QCOMPARE(setup()->oct1Cfg->charts.size(), oct1Before);

    clickOn(view->chartHeader()->button());
    // The dialog is looked up again because the earlier pointer belongs to the panel that was just
    // closed.
    dialog = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXOctChartType *>();
    QVERIFY(dialog->lineCard()->isChecked());
    QVERIFY(!dialog->barCard()->isChecked());
    clickOn(dialog->barCard());
    clickOn(dialog->barCard()); // a tap on the chosen card keeps it chosen
    QVERIFY(dialog->barCard()->isChecked());
    QVERIFY(!dialog->lineCard()->isChecked());
    // The meter moves to 1/3 bands while the dialog is open: the dialog of
    // the 1/1 bands goes and adds nowhere.
    meter->appType.set(QLXAppType::oct3);
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    QCOMPARE(setup()->oct1Cfg->charts.size(), oct1Before);
    QCOMPARE(setup()->oct3Cfg->charts.size(), oct3Before);

    // Opened again over the 1/3 bands, it adds to them.
    delete view; // the workspace rebuilds its view for the new app
    auto *view3 = show(qobject_cast<QLXOctRealDataView *>(createRealDataView(meter.get(), QLXAppType::oct3)));
    QVERIFY(view3);
    clickOn(view3->chartHeader()->button());
    dialog = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXOctChartType *>();
    QVERIFY(dialog);
    clickOn(dialog->barCard());
    clickOn(dialog->confirmButton());
    QCOMPARE(setup()->oct1Cfg->charts.size(), oct1Before);
    QCOMPARE(setup()->oct3Cfg->charts.size(), oct3Before + 1);
    // A new chart goes to the end of the list, so the old count is its index.
    auto added = setup()->oct3Cfg->getChartCfg(oct3Before);
    QCOMPARE(added->chartType, QLXChartType::bar);
    QCOMPARE(added->listContent, QStringList{QStringLiteral("LAF")});
    // The settings reach the file with a delay, so the file is polled.
    QTRY_VERIFY(readTestFile(setup()->getCfgFileName()).contains("\"oct3\""));

    // The shell opens the same dialog body for octave records.
    Observable<QLXChartType> type(QLXChartType::line);
    QLXChartTypeDialogArgs args;
    args.appType = QLXAppType::oct3;
    args.chartType = &type;
    std::unique_ptr<QWidget> body(QLXShellParts::instance().chartTypeDialog(args));
    QVERIFY(qobject_cast<QLXOctChartType *>(body.get()));
    QCOMPARE(QLXOctChartType::barPicture(QLXAppType::oct1), QStringLiteral("images/chart_oct1.png"));
    QCOMPARE(QLXOctChartType::barPicture(QLXAppType::oct3), QStringLiteral("images/chart_oct3.png"));
}

void TstOctRealView::bandChartAddedAfterAnAppSwitchShowsItsBands_data()
{
    QTest::addColumn<QLXAppType>("from");
    QTest::newRow("from SLM") << QLXAppType::slm;
    QTest::newRow("from FFT") << QLXAppType::fft;
}

void TstOctRealView::bandChartAddedAfterAnAppSwitchShowsItsBands()
{
    QFETCH(QLXAppType, from);
    // The page is built while the meter is still on the other app, so the octave view can only
    // come from the later switch.
    meter->appType.set(from);
    auto *page = show(qobject_cast<QLXRealPage *>(QLXShellParts::instance().realPage(meter.get())));
    QVERIFY(page);
    // The meter reports its new app, as after a switch in the selector.
    meter->appType.set(QLXAppType::oct3);
    // Fetched after the switch and without waiting; the cast gives null if the page still shows
    // the view of the old app.
    auto *view = qobject_cast<QLXOctRealDataView *>(page->realDataView());
    QVERIFY(view);
    QLXOctCfg *cfg = setup()->oct3Cfg.get();
    const int before = cfg->charts.size();

    clickOn(view->chartHeader()->button());
    auto *dialog = kw->overlay->panelContent(QStringLiteral("chart_setting"))->findChild<QLXOctChartType *>();
    QVERIFY(dialog);
    clickOn(dialog->barCard());
    clickOn(dialog->confirmButton());
    QCOMPARE(cfg->charts.size(), before + 1);
    QCOMPARE(cfg->getChartCfg(before)->chartType, QLXChartType::bar);

    // Drawn as bands with their table, in a row of its own at the 1/3 height.
    QLXRealChartContainer *grid = view->chartContainer();
    auto *added = qobject_cast<QLXOctRealChartView *>(grid->chartViewAt(before));
    QVERIFY(added);
    QVERIFY(added->isBandChart());
    QVERIFY(added->table());
    const auto cells = grid->layoutFor(1300);
    QCOMPARE(cells.last().chartIndex, before);
    // The cell's own y is put into the expected rectangle, so only x, width and height are
    // checked. Taking the full 1300 is what shows that the chart has the row to itself.
    QCOMPARE(cells.last().rect, QRect(0, cells.last().rect.y(), 1300, 468));
}

void TstOctRealView::deleteAndSettingsSave()
{
    QLXOctCfg *cfg = setup()->oct1Cfg.get();
    cfg->charts.clear();
    cfg->addChart(QLXChartType::line)->listContent = {QStringLiteral("LAF"), QStringLiteral("LCF")};
    cfg->addChart(QLXChartType::bar);
    // A line chart on the octave page takes its curves from the sound level data, not from the
    // band data filled in the other tests.
    auto *data = meter->slmData.get();
    data->curves.push_back(std::make_unique<QLXTimeSeriesCurve>(QStringLiteral("LCF")));
    data->curves.back()->addData(QDateTime::fromSecsSinceEpoch(1700000000), 41);
    auto *line = show(new QLXOctRealChartView(meter.get(), 0));
    auto *bar = show(new QLXOctRealChartView(meter.get(), 1));
    QVERIFY(!line->isBandChart());
    QVERIFY(!line->table());
    // LCF keeps the second colour though LAF has no curve.
    QCOMPARE(qlxreal::seriesNames(line->plot()), QStringList{QStringLiteral("LCF")});
    // The colour follows the position in listContent: LCF is at index 1, so it gets the second
    // colour even as the only graph.
    QCOMPARE(line->plot()->graph(0)->pen().color(), QColor::fromRgba(0xFF61DDAA));

    // Settings of a band chart: the keys become its table columns.
    clickOn(bar->frame()->settingButton());
    auto *panel = kw->overlay->panelContent(QStringLiteral("chart_setting"));
    QVERIFY(panel);
    // Counted before the clicks, so that the saves caused by the settings and by the deletion can
    // be told apart below.
    const int writes = setup()->writeCount();
    auto *confirm = panel->findChild<QLXElevatedButton *>();
    QVERIFY(confirm);
    for (auto *b : panel->findChildren<QLXElevatedButton *>())
        if (b->key() == QStringLiteral("LCS"))
            clickOn(b);
    // A second pass, so the confirm button is pressed after LCS is chosen, whatever order the
    // buttons are found in.
    for (auto *b : panel->findChildren<QLXElevatedButton *>())
        if (b->key() == QStringLiteral("确定"))
            clickOn(b);
    // The new band chart already listed LAF, so choosing LCS adds a second column.
    QCOMPARE(bar->table()->headers(), (QStringList{"频率", "LAF", "LCS"}));
    QCOMPARE(bar->table()->width(), 380);
    QTRY_VERIFY(setup()->writeCount() > writes);

    clickOn(line->frame()->deleteButton());
    QTRY_COMPARE(cfg->charts.size(), 1);
    // The bar chart moves from index 1 to 0 once the line chart before it is gone.
    QCOMPARE(cfg->getChartCfg(0)->chartType, QLXChartType::bar);
    // One write belongs to the settings change, so the deletion must bring at least a second one.
    QTRY_VERIFY(setup()->writeCount() > writes + 1);
    // A position outside the list is an empty area.
    auto *stray = show(new QLXOctRealChartView(meter.get(), 4));
    QVERIFY(!stray->frame());
}

// The test class has Q_OBJECT and is declared in this source file, so its moc output has to be
// included here.
QTEST_MAIN(TstOctRealView)
#include "tst_oct_real_view.moc"
