// The FFT real data view: its parts in order, the add-chart dialog and what
// it adds and saves, and the live workspace's slot for the FFT app.
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_shell_wiring.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/SLM/realPage/qlx_slm_real_table_view.h"
#include "pages/fft/qlx_fft_chart_type.h"
#include "pages/fft/realPage/qlx_fft_real_chart_page.h"
#include "pages/fft/realPage/qlx_fft_real_data_view.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_data_views.h"
#include "pages/qlx_shell_parts.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QVBoxLayout>

// Checks the FFT real data view in a kit window, with one device put on the FFT app. init() builds
// a fresh environment, showView() gets the view from createRealDataView() and lays it out in the
// window, and openAddChart() clicks the header's button and finds the dialog in the overlay. The
// charts live in the configuration, which view and dialog share, so a test clears or fills them
// before it shows the view and reads them again to see what a dialog added.
class TstFftRealDataView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void partsInOrder();
    void addChartDialog();

private:
    QLXFFTRealDataView *showView();
    QLXModalWinWidget *openAddChart(QLXFFTRealDataView *v);

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    std::unique_ptr<QLXDevice> meter;
    QLXConfig *config = nullptr;
    // Not owned: init() takes it with get() from the smart pointer in the global setup, so it is
    // good only as long as that setup is.
    QLXFFTCfg *fft = nullptr;
};

void TstFftRealDataView::init()
{
    env = std::make_unique<TestEnv>();
    env->startTranslations();
    config = env->startConfig();
    Registry::put(std::make_unique<QLXData>());
    fft = config->qlxRealGlobalSetup->fftCfg.get();
    installShellParts();
    meter = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN01"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    meter->appType.set(QLXAppType::fft);
    kw = std::make_unique<KitWindow>(QSize(1300, 900));
    // A layout made with a widget as its parent installs itself there, so the pointer need not be
    // kept and layout() on the next line is not null.
    new QVBoxLayout(kw->window.get());
    kw->window->layout()->setContentsMargins(0, 0, 0, 0);
}

void TstFftRealDataView::cleanup()
{
    // The window goes before the meter, because the view inside it was built on that device.
    kw.reset();
    meter.reset();
    // The shell parts and the chart view table are static and outlive env, so they are emptied
    // here; otherwise one test's entries would still be there for the next.
    QLXShellParts::reset();
    QLXRealChartContainer::chartViews() = {};
    env.reset();
}

QLXFFTRealDataView *TstFftRealDataView::showView()
{
    QWidget *w = createRealDataView(meter.get(), QLXAppType::fft);
    auto *v = qobject_cast<QLXFFTRealDataView *>(w);
    // A widget of another class is deleted here, as no layout has taken it yet; the caller's
    // QVERIFY then reports the null.
    if (!v) {
        delete w;
        return nullptr;
    }
    kw->window->layout()->addWidget(v);
    v->show();
    // Lets the layout run, so that the positions and sizes the tests measure are the final ones.
    QCoreApplication::processEvents();
    return v;
}

QLXModalWinWidget *TstFftRealDataView::openAddChart(QLXFFTRealDataView *v)
{
    clickOn(v->chartHeader()->button());
    QWidget *panel = kw->overlay->panelContent(QStringLiteral("chart_setting"));
    if (!panel)
        return nullptr;
    // The panel's content may be the modal window itself or a widget that holds it; both are
    // accepted.
    auto *win = qobject_cast<QLXModalWinWidget *>(panel);
    return win ? win : panel->findChild<QLXModalWinWidget *>();
}

void TstFftRealDataView::partsInOrder()
{
    fft->charts.clear();
    fft->addChart(QLXChartType::line);
    fft->addChart(QLXChartType::fft);
    auto *v = showView();
    QVERIFY(v);
    QVERIFY(v->digitalView());
    QCOMPARE(v->digitalView()->tileKeys(), QStringList{QStringLiteral("LAF")}); // the FFT tile list
    QCOMPARE(v->chartHeader()->title()->key(), QStringLiteral("图谱"));
    QCOMPARE(v->chartHeader()->button()->currentImage(), QStringLiteral("images/add_chart_out.png"));
    hover(v->chartHeader()->button());
    QCOMPARE(v->chartHeader()->button()->currentImage(), QStringLiteral("images/add_chart_in.png"));
    unhover(v->chartHeader()->button());
    QCOMPARE(v->chartHeader()->button()->size(), QSize(24, 24));
    QCOMPARE(v->tableView()->height(), 380);
    // The chart grid holds one FFT chart view per chart, of its kind.
    QCOMPARE(v->chartContainer()->cells().size(), 2);
    auto *first = qobject_cast<QLXFFTRealChartView *>(v->chartContainer()->chartViewAt(0));
    auto *second = qobject_cast<QLXFFTRealChartView *>(v->chartContainer()->chartViewAt(1));
    QVERIFY(first && second);
    QCOMPARE(second->chartCfg()->chartType, QLXChartType::fft);
    // Top to bottom: tiles, header, grid, table; 20 px in from the left.
    auto top = [v](QWidget *w) { return w->mapTo(v, QPoint(0, 0)); };
    QCOMPARE(top(v->digitalView()).x(), 20);
    QCOMPARE(top(v->digitalView()).y(), 16);
    QVERIFY(top(v->chartHeader()->button()).y() > top(v->digitalView()).y());
    QVERIFY(top(v->chartContainer()).y() > top(v->chartHeader()->button()).y());
    QVERIFY(top(v->tableView()).y() > top(v->chartContainer()).y());
    // The button is 24 px wide, so its left edge plus 24 is its right edge, which must meet the
    // grid's: a grid ending at 1280 would put the button at 1256.
    QCOMPARE(top(v->chartHeader()->button()).x() + 24,
             top(v->chartContainer()).x() + v->chartContainer()->width());
}

void TstFftRealDataView::addChartDialog()
{
    fft->charts.clear();
    auto *v = showView();
    QVERIFY(v);
    // Saves are counted from here, since starting up may already have written the setup.
    const int writes = config->qlxRealGlobalSetup->writeCount();

    // Cancel and the close icon add nothing and save nothing.
    for (int way = 0; way < 2; ++way) {
        QLXModalWinWidget *win = openAddChart(v);
        QVERIFY(win);
        QCOMPARE(win->card()->size(), QSize(700, 420));
        QCOMPARE(win->titleText()->key(), QStringLiteral("图形类型"));
        auto *body = win->findChild<QLXFFTChartType *>();
        QVERIFY(body);
        QCOMPARE(body->size(), QSize(700, 372));
        // The cast gives both branches of the conditional one common pointer type.
        clickOn(way == 0 ? static_cast<QWidget *>(body->cancelButton()) : win->closeButton());
        QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    }
    QCOMPARE(fft->charts.size(), 0);
    // A save can come a little after the change, so the count is read only after a short wait; at
    // once, a wrong save could be missed.
    QTest::qWait(10);
    QCOMPARE(config->qlxRealGlobalSetup->writeCount(), writes);

    // "确定" without touching a card adds a level-time chart of "LAF".
    clickOn(openAddChart(v)->findChild<QLXFFTChartType *>()->confirmButton());
    QTRY_VERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    QCOMPARE(fft->charts.size(), 1);
    QCOMPARE(fft->getChartCfg(0)->chartType, QLXChartType::line);
    QCOMPARE(fft->getChartCfg(0)->listContent, QStringList{QStringLiteral("LAF")});
    QTRY_COMPARE(config->qlxRealGlobalSetup->writeCount(), writes + 1);

    // The FFT card gives a spectrum chart of "Lp", shown at the grid's end.
    auto *body = openAddChart(v)->findChild<QLXFFTChartType *>();
    QVERIFY(body->lineCard()->isChecked()); // each opening starts at the level-time kind
    clickOn(body->fftCard());
    clickOn(body->confirmButton());
    QTRY_COMPARE(fft->charts.size(), 2);
    QCOMPARE(fft->getChartCfg(1)->chartType, QLXChartType::fft);
    QCOMPARE(fft->getChartCfg(1)->listContent, QStringList{QStringLiteral("Lp")});
    QTRY_COMPARE(config->qlxRealGlobalSetup->writeCount(), writes + 2);
    QTRY_COMPARE(v->chartContainer()->cells().size(), 2);
    QVERIFY(qobject_cast<QLXFFTRealChartView *>(v->chartContainer()->chartViewAt(1)));
}

QTEST_MAIN(TstFftRealDataView)
#include "tst_fft_real_data_view.moc"
