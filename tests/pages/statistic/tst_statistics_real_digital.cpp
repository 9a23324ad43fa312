// The statistics value tiles and their quantity chooser: tile texts per
// status and value, the chooser's groups and sizes, and what "确定",
// "重置" and "取消" leave in the configuration and in "realCfg.json".
#include "../../utils/kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_device.h"
#include "pages/qlx_item_selected.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_setting.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "platform/app_paths.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <cmath>

// Drives the tiles view and its quantity chooser with real clicks, then compares the tiles with
// the key list in the configuration. Each test starts from the environment, meter and window that
// init() makes. showTiles() has to run before openChooser() or shownKeys(), because both go
// through the view it stores, and the key list has to be set before it when a test wants other
// tiles than the default. The chooser lives in an overlay panel, and its edits reach the list, and
// from there the tiles and the file, when the confirm button is clicked.
class TstStatisticsRealDigital : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void freshConfigShowsOneLafTile();
    void tileTexts_data();
    void tileTexts();
    void chooserGroupsAndSizes();
    void confirmOrdersAndSaves();
    void resetConfirmShowsLafAgain();
    void cancelChangesNothing();

private:
    QLXStatisticsRealDigitalView *showTiles();
    QLXStatisticsRealDigitalSetting *openChooser();
    void tap(QLXStatisticsRealDigitalSetting *body, const QString &key);
    QStringList shownKeys() const;

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<KitWindow> kw;
    std::unique_ptr<QLXDevice> meter;
    // Not owned: it points into the configuration started by `env`, so init() has to fetch it
    // again for each test.
    QLXStatisticsCfg *cfg = nullptr;
    QLXStatisticsRealDigitalView *view = nullptr;
};

void TstStatisticsRealDigital::init()
{
    env = std::make_unique<TestEnv>();
    QLXConfig *c = env->startConfig();
    env->startTranslations();
    cfg = c->qlxRealGlobalSetup->statisticsCfg.get();
    meter = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN01"),
                                        QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    meter->appType.set(QLXAppType::statistic);
    kw = std::make_unique<KitWindow>(QSize(1200, 800));
    // Constructing the layout with the window as parent installs it there; showTiles() relies on
    // this when it calls layout().
    new QVBoxLayout(kw->window.get());
}

// The window goes first because it owns the view, which was built on the meter and on the
// configuration list. The environment goes last, since the configuration was started from it.
void TstStatisticsRealDigital::cleanup()
{
    view = nullptr;
    kw.reset();
    meter.reset();
    env.reset();
}

QLXStatisticsRealDigitalView *TstStatisticsRealDigital::showTiles()
{
    view = new QLXStatisticsRealDigitalView(meter.get(), cfg->qlxDigitalCfg);
    kw->window->layout()->addWidget(view);
    view->show();
    // The view has just been added as a new child of the window, so the overlay is raised again to
    // keep its panels above the tiles and clickable.
    kw->overlay->raise();
    QCoreApplication::processEvents();
    return view;
}

QLXStatisticsRealDigitalSetting *TstStatisticsRealDigital::openChooser()
{
    clickOn(view->settingButton());
    QWidget *panel = kw->overlay->panelContent(QStringLiteral("chart_setting"));
    if (!panel)
        return nullptr;
    return panel->findChild<QLXStatisticsRealDigitalSetting *>();
}

// Clicks the button in the first row that has the key. QFAIL leaves just this helper: the test is
// marked as failed, but the caller goes on with its next line.
void TstStatisticsRealDigital::tap(QLXStatisticsRealDigitalSetting *body, const QString &key)
{
    for (QLXItemSelected *row : body->rows())
        if (QLXElevatedButton *b = row->button(key)) {
            clickOn(b);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + key));
}

// Keeps the tile order, so comparing the result checks the order of the tiles as well as their
// keys.
QStringList TstStatisticsRealDigital::shownKeys() const
{
    QStringList out;
    for (int i = 0; i < view->tiles().size(); ++i)
        out << view->tileKey(i);
    return out;
}

void TstStatisticsRealDigital::freshConfigShowsOneLafTile()
{
    showTiles();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("LAF")});
    QCOMPARE(view->tiles().first()->size(), QSize(200, 54));
    QCOMPARE(view->tileValue(0), QStringLiteral("-"));
}

void TstStatisticsRealDigital::tileTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("running");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // The rows cover three rules: one decimal is shown, so 63.24 gives "63.2" and 70.0 keeps its
    // zero; NaN becomes a dash even while running; and an idle meter shows a value for LAF but a
    // dash for LAeq and "LAF 90", although a value was stored.
    QTest::newRow("LAF idle rounds") << "LAF" << false << 63.24 << "63.2";
    QTest::newRow("LAF whole") << "LAF" << false << 70.0 << "70.0";
    QTest::newRow("LAF NaN") << "LAF" << true << double(NAN) << "-";
    QTest::newRow("LAeq idle") << "LAeq" << false << 60.0 << "-";
    QTest::newRow("LAF 90 idle") << "LAF 90" << false << 55.5 << "-";
    QTest::newRow("LAF 90 running") << "LAF 90" << true << 55.56 << "55.6";
    QTest::newRow("LAE running") << "LAE" << true << 81.0 << "81.0";
}

void TstStatisticsRealDigital::tileTexts()
{
    QFETCH(QString, key);
    QFETCH(bool, running);
    QFETCH(double, value);
    QFETCH(QString, shown);
    // LZI is the control tile: it gets no data, so it must still show a dash after the tick that
    // updates the tile under test.
    cfg->qlxDigitalCfg->listContent = {QStringLiteral("LZI"), key};
    showTiles();
    QCOMPARE(view->tileValue(1), QStringLiteral("-"));
    meter->deviceStatus.set(running ? QLXDeviceStatus::running : QLXDeviceStatus::idle);
    meter->slmData->getOrCreateSeries(key)->addData(QDateTime::currentDateTime(), value);
    // Values follow the live-values tick, not the data object.
    meter->realDataTick.set(!meter->realDataTick.value());
    QCOMPARE(view->tileValue(1), shown);
    QCOMPARE(view->tileValue(0), QStringLiteral("-"));
    // The key is split: a large first letter and the rest.
    QCOMPARE(view->tileKey(1), key);
}

void TstStatisticsRealDigital::chooserGroupsAndSizes()
{
    showTiles();
    QLXStatisticsRealDigitalSetting *body = openChooser();
    QVERIFY(body);
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    QVERIFY(win);
    QCOMPARE(win->card()->size(), QSize(900, 620));
    QCOMPARE(body->size(), QSize(900, 572));
    QCOMPARE(win->titleText()->key(), QStringLiteral("设置"));
    const auto rows = body->rows();
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows[5]->items().first(), QStringLiteral("LAFSD"));
    QCOMPARE(rows[6]->items(), (QStringList{"LAF 5", "LAF 10", "LAF 50", "LAF 90", "LAF 95"}));
    QCOMPARE(rows[7]->items(), (QStringList{"LAE", "EA"}));
    QCOMPARE(rows[1]->items().size(), 9);
    QCOMPARE(rows[0]->geometry().top(), 20);
    // The two rows of "统计" stand closer than the other groups.
    QCOMPARE(rows[1]->geometry().top() - rows[0]->geometry().bottom() - 1, 24);
    // QRect::bottom() is top + height - 1, hence the extra - 1 to get the empty pixels between
    // rows. A row at top 20 with height 30 has bottom 49; if the next starts at 60, the gap is 60
    // - 49 - 1 = 10.
    QCOMPARE(rows[6]->geometry().top() - rows[5]->geometry().bottom() - 1, 10);
    QCOMPARE(rows[7]->geometry().top() - rows[6]->geometry().bottom() - 1, 24);
}

void TstStatisticsRealDigital::confirmOrdersAndSaves()
{
    showTiles();
    QLXRealGlobalSetup *setup = QLXConfig::to()->qlxRealGlobalSetup.get();
    const int writes = setup->writeCount();
    QLXStatisticsRealDigitalSetting *body = openChooser();
    QVERIFY(body);
    tap(body, QStringLiteral("LAF 5"));
    tap(body, QStringLiteral("LAE"));
    QCOMPARE(cfg->qlxDigitalCfg->listContent, QStringList{QStringLiteral("LAF")}); // nothing before "确定"
    // wait() below needs a signal emitted after it was called, so the test also requires the write
    // to happen after the click has returned, and once for both picks.
    QSignalSpy written(setup, &QLXRealGlobalSetup::written);
    clickOn(body->confirmButton());
    QCOMPARE(cfg->qlxDigitalCfg->listContent, (QStringList{"LAF", "LAF 5", "LAE"}));
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    QVERIFY(written.wait(2000));
    QCOMPARE(setup->writeCount(), writes + 1);
    // Runs pending deleteLater() calls now, so that no widget waiting for deletion is left when
    // the tiles are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(shownKeys(), (QStringList{"LAF", "LAF 5", "LAE"}));
    const QByteArray saved = readTestFile(setup->getCfgFileName());
    QVERIFY(saved.contains("LAF 5"));

    // Tapping a chosen key removes it.
    body = openChooser();
    QVERIFY(body);
    tap(body, QStringLiteral("LAF"));
    clickOn(body->confirmButton());
    QCOMPARE(cfg->qlxDigitalCfg->listContent, (QStringList{"LAF 5", "LAE"}));
}

void TstStatisticsRealDigital::resetConfirmShowsLafAgain()
{
    cfg->qlxDigitalCfg->listContent = {QStringLiteral("LAeq"), QStringLiteral("LCpeak")};
    showTiles();
    QLXStatisticsRealDigitalSetting *body = openChooser();
    QVERIFY(body);
    clickOn(body->resetButton());
    // Reset empties the selection inside the open panel. Confirming that empty selection is what
    // brings LAF back, so the list never ends up without a key here.
    QVERIFY(body->selectedKeys.items().empty());
    QVERIFY(kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    clickOn(body->confirmButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("LAF")});
    QCOMPARE(cfg->qlxDigitalCfg->listContent, QStringList{QStringLiteral("LAF")});
}

void TstStatisticsRealDigital::cancelChangesNothing()
{
    showTiles();
    QLXRealGlobalSetup *setup = QLXConfig::to()->qlxRealGlobalSetup.get();
    QLXStatisticsRealDigitalSetting *body = openChooser();
    QVERIFY(body);
    tap(body, QStringLiteral("EA"));
    clickOn(body->resetButton());
    clickOn(body->cancelButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    // The close icon of the window closes without change too.
    body = openChooser();
    QVERIFY(body);
    tap(body, QStringLiteral("EA"));
    auto *win = qobject_cast<QLXModalWinWidget *>(kw->overlay->panelContent(QStringLiteral("chart_setting")));
    clickOn(win->closeButton());
    QVERIFY(!kw->overlay->isPanelOpen(QStringLiteral("chart_setting")));
    // Gives work queued by the two closings a chance to run, so that a late change or write would
    // show up in the checks below.
    QTest::qWait(20);
    QCOMPARE(cfg->qlxDigitalCfg->listContent, QStringList{QStringLiteral("LAF")});
    QCOMPARE(setup->writeCount(), 0);
}

QTEST_MAIN(TstStatisticsRealDigital)
#include "tst_statistics_real_digital.moc"
