// Renders the control kit in both languages to PNG files in the build folder
// (tests/gallery/), for a look at the visual language.

#include "kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/slm/qlx_slm_history_data.h"
#include "main/qlx_start_up.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_history_info_view.h"
#include "pages/qlx_about_popup.h"
#include "pages/qlx_cut_image_page.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/button/qlx_label_buttons.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/range_selector/range_selector.h"
#include "utils/split_view/split_view.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_table_pager_indicator.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_time_pick_box.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The UI in `language` as the start-up sets it up; gives the pictures' tag.
QString useLanguage(TestEnv &env, int language)
{
    // Comes first because the language is set on the user configuration that hangs on this object.
    QLXConfig *config = env.startConfig();
    env.startTranslations();
    // 0 is Chinese and 1 is English. The setting and the locale below are changed together, so
    // that texts and locale-dependent output are in the same language.
    config->usrConfig->language.set(language);
    Registry::locale().set(language ? QStringLiteral("en_US") : QStringLiteral("zh_CN"));
    themeDarkData();
    return language ? QStringLiteral("en") : QStringLiteral("zh");
}

// The folder lies beside the test program, whatever the working directory is. mkpath also succeeds
// if the folder is already there, so later runs write over the pictures of earlier ones.
QString galleryDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}
} // namespace

// No picture is compared with a stored one. A run fails if a picture cannot be saved, a record
// cannot be written or loaded, or the chart page does not report back; how the result looks is
// left to the person who opens it.
class TstGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Done once before both tests, so that the fonts are there when the first widget measures its
    // text.
    void initTestCase() { registerUiFonts(); }
    void render_data();
    void render();
    // Uses the same two language rows, so both tests write their pictures under the same tags.
    void screens_data() { render_data(); }
    void screens();
};

void TstGallery::render_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("zh") << 0;
    QTest::newRow("en") << 1;
}

void TstGallery::render()
{
    QFETCH(int, language);
    TestEnv env;
    const QString tag = useLanguage(env, language);
    const QString dir = galleryDir();

    KitWindow kw(QSize(1400, 860));
    auto *page = new QWidget(kw.window.get());
    page->setGeometry(0, 0, 1400, 860);
    // The Window colour is painted only because autoFillBackground is switched on below; a plain
    // child widget would otherwise let its parent show through.
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(0xF2, 0xF3, 0xF5));
    page->setPalette(pal);
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(16);

    // Column 1: type scale and buttons.
    auto *c1 = new QVBoxLayout();
    // The same sample in each style, with Chinese, Latin letters and digits in one line, so that
    // baselines and sizes can be compared across scripts.
    for (const auto &st :
         {QLXText::textStyle24w400(qlxstyle::black80), QLXText::textStyle20w400(),
          QLXText::textStyle18w400(Qt::black), QLXText::textStyle16w400(Qt::black),
          QLXText::textStyle14w400(Qt::black), QLXText::textStyle14w800(), QLXText::textStyle12w400()})
        c1->addWidget(new QLXText(QStringLiteral("设备管理 LAeq 45.3"), st));
    auto *btnRow = new QHBoxLayout();
    btnRow->addWidget(new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), {})));
    btnRow->addWidget(new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), {})));
    // Kept in a variable, like the button after it, because hover() needs it later. The two
    // buttons before them stay at rest for comparison.
    auto *hovered = new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("保存"), {}));
    btnRow->addWidget(hovered);
    auto *hovered2 = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("关闭"), {}));
    btnRow->addWidget(hovered2);
    btnRow->addStretch(1);
    c1->addLayout(btnRow);
    auto *iconRow = new QHBoxLayout();
    // Picture and hover picture. Only the close button has a second one; the others name the same
    // file twice.
    for (auto [img, hov] : {std::pair{"images/close_out.png", "images/close_in.png"},
                            std::pair{"images/search.png", "images/search.png"},
                            std::pair{"images/select_folder.png", "images/select_folder.png"},
                            std::pair{"images/arrow_down.png", "images/arrow_down.png"}}) {
        QLXIconButton::Options io;
        io.image = QString::fromLatin1(img);
        io.hoverImage = QString::fromLatin1(hov);
        io.color = Qt::black;
        iconRow->addWidget(new QLXIconButton(io));
    }
    // The checkboxes are given the addresses of these values, so the values must outlive them.
    // Being static, they are shared by both language rows and are not set afresh for the second.
    static Observable<TriState> t1(TriState::nullState), t2(TriState::trueState), t3(TriState::falseState);
    iconRow->addWidget(new TriStateCheckbox(&t1, {}));
    iconRow->addWidget(new TriStateCheckbox(&t2, {}));
    iconRow->addWidget(new TriStateCheckbox(&t3, {}));
    iconRow->addStretch(1);
    c1->addLayout(iconRow);
    auto *cards = new QHBoxLayout();
    cards->addWidget(
        new QLXAtlasCardBox(QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), true, {}));
    cards->addWidget(
        new QLXAtlasCardBox(QStringLiteral("FFT"), QStringLiteral("images/chart_fft.png"), false, {}));
    cards->addStretch(1);
    c1->addLayout(cards);
    c1->addStretch(1);
    grid->addLayout(c1, 0, 0);

    // Column 2: inputs and select boxes.
    auto *c2 = new QVBoxLayout();
    c2->setSpacing(12);
    // Static for the same reason: the boxes hold pointers to them. `empty` is bound to two boxes
    // at once, the remark row and the column box.
    static Observable<QString> name(QStringLiteral("QLX7400-01")), empty,
        folder(QStringLiteral("/home/user/records"));
    auto *rowBox =
        new QLXRowInputBox(QStringLiteral("设备名称"), &name, QLXText::textStyle14w400(Qt::black), {});
    c2->addWidget(rowBox);
    c2->addWidget(
        new QLXRowInputBox(QStringLiteral("备注"), &empty, QLXText::textStyle14w400(Qt::black), {}));
    c2->addWidget(new QLXTextRowLine(QStringLiteral("设备型号"), QStringLiteral("QLX7400"),
                                     QLXText::textStyle14w400(Qt::black)));
    c2->addWidget(new QLXColumnInputBox(&empty, {}));
    c2->addWidget(new QLXColumnLabelButton(new QLXColumnInputFolderBox(&folder, false, {})));
    c2->addWidget(new QLXRowInputIntBox(QStringLiteral("重复次数"),
                                        QLXText::textStyle16w400(qlxstyle::black80), 3, true, {}, {}));
    c2->addWidget(new QLXRowInputNumBox(QLXText::textStyle16w400(qlxstyle::black80), 45, {}));
    auto *searchRow = new QHBoxLayout();
    searchRow->addWidget(new QLXSearchTextFieldBox(QString(), QStringLiteral("SN"), {}));
    searchRow->addStretch(1);
    c2->addLayout(searchRow);
    // The base for three boxes. Each variant below starts from a copy, so it differs only in the
    // fields it sets.
    QLXSelectBoxOptions so;
    so.label = QStringLiteral("测试模式");
    so.items = {QStringLiteral("手动测试"), QStringLiteral("自动测试"), QStringLiteral("定时测试"),
                QStringLiteral("触发测试")};
    so.value = QStringLiteral("自动测试");
    auto *openSelect = new QLXSelectBox(so);
    c2->addWidget(openSelect);
    // No label and no value, with the clear option on: shows how the box looks with nothing
    // chosen.
    QLXSelectBoxOptions sc = so;
    sc.label.clear();
    sc.value.clear();
    sc.showClear = true;
    c2->addWidget(new QLXSelectBox(sc));
    // Disabled, and with a value too long for the box, to show how the text is cut.
    QLXSelectBoxOptions sd = so;
    sd.label.clear();
    sd.enabled = false;
    sd.value = QStringLiteral("一个非常长的选择项文字会被截断并显示省略号");
    c2->addWidget(new QLXSelectBox(sd));
    // A fixed time, so the picture does not change with the clock.
    static Observable<QDateTime> time(QDateTime(QDate(1970, 1, 1), QTime(1, 30, 0)));
    auto *timeBox = new QLXTimePickBox(&time);
    c2->addWidget(timeBox);
    c2->addStretch(1);
    grid->addLayout(c2, 0, 1);

    // Column 3: split view, range selector.
    auto *c3 = new QVBoxLayout();
    // The view takes its address, so it is static as well. The areas are set anew in each run,
    // which keeps the second language from starting with sizes left by the first.
    static SplitViewController split;
    split.setAreas({SplitArea(120.0, std::nullopt, 10.0), SplitArea(100.0, std::nullopt, 10.0)});
    auto *sv = new SplitView(&split, [](const SplitArea &) {
        auto *w = new QLabel(QStringLiteral("area"));
        w->setAlignment(Qt::AlignCenter);
        w->setStyleSheet(QStringLiteral("background: #020D1F; color: white;"));
        return w;
    });
    auto *theme = new SplitViewTheme(SplitViewThemeData(2, SplitDividerPainters::background()), sv);
    theme->setFixedSize(300, 240);
    c3->addWidget(theme);
    std::vector<double> curve;
    // Every 37th point is NaN, which makes three gaps, at 36, 73 and 110. They show how the
    // selector draws a curve with missing values.
    for (int i = 0; i < 120; ++i)
        curve.push_back(i % 37 == 36 ? std::nan("") : 30 + 15 * std::sin(i / 9.0) + (i % 5));
    // The selected window is given in fractions of the whole: 0.25 to 0.6 is the second quarter
    // and a little more.
    auto *range = new RangeSelector(60, 0.25, 0.6, {}, RangeSelectorColors(), 120, curve);
    range->setFixedWidth(360);
    c3->addWidget(range);
    c3->addStretch(1);
    grid->addLayout(c3, 0, 2);

    // Bottom: the pager across.
    static Observable<qint64> pageIndex(4);
    grid->addWidget(new QLXTablePagerIndicator(48, 5, {}, QLXText::textStyle14w400(Qt::black), &pageIndex), 1,
                    0, 1, 3);
    page->show();
    // The page was created after the overlay and lies above it in the stacking order. Without
    // this, pop-ups and toasts would be hidden behind the page.
    kw.overlay->raise();
    // Lets the layout place the widgets before the hover events are sent; until then the buttons
    // do not have their final positions.
    QApplication::processEvents();
    hover(hovered);
    hover(hovered2);
    rowBox->field()->setFocus();
    // Hover and focus change how the controls are drawn, so their events have to be handled before
    // the picture is taken.
    QApplication::processEvents();
    const QString controls = QStringLiteral("%1/controls_%2.png").arg(dir, tag);
    QVERIFY(kw.window->grab().save(controls));

    // The overlays: an open select box, a toast, and the confirmation dialog.
    openSelect->open();
    // Gives the opened list its turn to be laid out and shown. The same call stands before the
    // other grabs for the same reason.
    QApplication::processEvents();
    QVERIFY(kw.window->grab().save(QStringLiteral("%1/popup_%2.png").arg(dir, tag)));
    // A click in the bottom right corner of the 1400 x 860 window, away from the list, closes it.
    // Otherwise it would still be open in the time picture.
    clickAt(kw.window.get(), QPoint(1390, 850));
    timeBox->open();
    QApplication::processEvents();
    QVERIFY(kw.window->grab().save(QStringLiteral("%1/time_%2.png").arg(dir, tag)));
    clickAt(kw.window.get(), QPoint(1390, 850));
    auto *question =
        new QLXText(QStringLiteral("确认删除所选设备？"), QLXText::textStyle16w400(qlxstyle::black80));
    // Both buttons would close the dialog through the function they are handed. Neither is pressed
    // here, so the test itself does not close the dialog before the error list opens.
    QLXToastUtil::smallConfirmCancelWidget([](QLXToastUtil::Close c) { c(); }, question,
                                           [](QLXToastUtil::Close c) { c(); }, QStringLiteral("确认删除"),
                                           QStringLiteral("删除设备"));
    kw.overlay->showToast(QLXReportData::getTranslateStr(QStringLiteral("删除成功")), 2000);
    QApplication::processEvents();
    QVERIFY(kw.window->grab().save(QStringLiteral("%1/dialog_%2.png").arg(dir, tag)));
    // The second name contains markup on purpose. The picture shows whether a file name is drawn
    // letter by letter or taken as rich text, in which case the tags would vanish and the word
    // turn bold.
    UiHooks::instance().errorList(
        {{QStringLiteral("2024-05-06 record.tsv"), QStringLiteral("文件格式错误")},
         {QStringLiteral("<b>odd</b>.tsv"), QStringLiteral("unexpected end of file")}});
    QApplication::processEvents();
    QVERIFY(kw.window->grab().save(QStringLiteral("%1/errors_%2.png").arg(dir, tag)));
    // The return value is the function that closes the loading display. It has to be kept and
    // called after the grab, as nothing else here ends the display.
    auto closeLoading = QLXToastUtil::showLoading(QStringLiteral("正在导入..."));
    QApplication::processEvents();
    QVERIFY(kw.window->grab().save(QStringLiteral("%1/loading_%2.png").arg(dir, tag)));
    closeLoading();
    QVERIFY(QFileInfo::exists(controls));
}

namespace {
// A level-time chart of three curves over `span` seconds, as the record charts draw one.
QCustomPlot *levelTimePlot(double span, double perHundred = qlxchart::kDefaultMaxLabels)
{
    // Created without a parent, so the caller has to take it over: screens() either places it in a
    // window or hands it to the picture page.
    auto *plot = new QCustomPlot();
    qlxchart::styleChartArea(plot);
    qlxchart::styleDateTimeAxis(plot->xAxis, perHundred);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    // Three seconds past the full minute, so that the record does not begin on a round time and
    // the axis has to find its own round labels.
    const double t0 = 1709287203; // 2024-03-01 10:00:03
    for (int k = 0; k < 3; ++k) {
        QVector<double> keys, values;
        // 201 points, both ends included, so the last key is exactly t0 + span and the curves
        // reach the right edge of the axis.
        for (int i = 0; i <= 200; ++i) {
            keys << t0 + span * i / 200;
            // Each curve is shifted in phase and raised by 5 dB. Together they stay between 42 and
            // 68, well inside the fixed range of 30 to 80.
            values << 50 + 8 * std::sin(i / 15.0 + k) + 5 * k;
        }
        qlxchart::addLineSeries(plot, QStringList{"LAF", "LAS", "LCF"}[k], qlxchart::seriesColor(k), keys,
                                values);
    }
    qlxchart::kitLegend(plot);
    plot->xAxis->setRange(t0, t0 + span);
    plot->yAxis->setRange(30, 80);
    return plot;
}
} // namespace

// Record and live charts, the saved chart picture, the time-window ticker
// and the about pop-up: the places where texts must keep apart and fit.
void TstGallery::screens()
{
    QFETCH(int, language);
    TestEnv env;
    const QString tag = useLanguage(env, language);
    const QString dir = galleryDir();

    // Time axes: a 5 s and a 40 s record, a live minute, a day at two widths.
    KitWindow charts(QSize(1320, 640));
    // Length in seconds, place in the window, and label density. The day appears at 420 and 230
    // pixels: the same span must get by with fewer labels when the chart is narrow.
    const struct
    {
        double span;
        QRect at;
        double density;
    } axes[] = {{5, {0, 0, 650, 300}, 3},
                {40, {660, 0, 650, 300}, 3},
                {60, {0, 320, 650, 300}, 2},
                {86400, {660, 320, 420, 300}, 3},
                {86400, {1090, 320, 230, 300}, 3}};
    for (const auto &a : axes) {
        QCustomPlot *plot = levelTimePlot(a.span, a.density);
        // Changing the parent hides a widget, so show() has to follow. The window also becomes the
        // owner of the plot and deletes it.
        plot->setParent(charts.window.get());
        plot->setGeometry(a.at);
        plot->show();
        // Drawn after the size is set, so that the labels are chosen for the width the chart
        // really has.
        plot->replot();
    }
    QApplication::processEvents();
    QVERIFY(charts.window->grab().save(QStringLiteral("%1/time_axes_%2.png").arg(dir, tag)));

    // The saved picture of a record chart, legend included.
    KitWindow saver;
    // The function returns a reference, so this changes the page's delay itself. It has to be set
    // before the page is made, and it stays in force for the rest of the program.
    QLXCutImagePage::captureDelayMs() = 20;
    const QString picture = QStringLiteral("%1/saved_picture_%2.png").arg(dir, tag);
    int saved = 0;
    // The page is given the target path, so nothing is grabbed here. The callback only counts. The
    // sizes passed, 300 and 650, match the resize below.
    auto *page = new QLXCutImagePage([&] { ++saved; }, 300, 650, picture, levelTimePlot(600),
                                     QStringLiteral("声压级"), QStringLiteral("QLX7400-0001"),
                                     QStringLiteral("2024-03-01 10-00-03"), saver.window.get());
    page->resize(650, 300);
    page->show();
    // Saving takes place while the event loop runs, so the test waits for the callback, for at
    // most five seconds, instead of checking at once.
    QVERIFY(QTest::qWaitFor([&] { return saved == 1; }, 5000));

    // The ticker under the range selector: handles close together, at two widths.
    RecordSpec spec;
    spec.rows = 3601;
    const QString recordPath = env.dataDir() + QStringLiteral("/ticker.tsv");
    // The record has to be on disk before the loop, where each view loads it from this path.
    QVERIFY(RecordGenerator::write(recordPath, spec));
    KitWindow tickers(QSize(920, 750));
    // Width, start and end, the last two as fractions of the record. 0.48 to 0.49 is one
    // hundredth: at a width of 900 the handles are at most 9 pixels apart, and the texts beneath
    // them would overlap if placed naively.
    const struct
    {
        int width;
        double start, end;
    } windows[] = {{900, 0.25, 0.5}, {900, 0.48, 0.49}, {900, 0.2, 0.99}, {300, 0.3, 0.34}};
    // Grows by 184 per view, 180 for the view and 4 as a gap. Four views end at 736, inside the
    // window's 750.
    int y = 0;
    for (const auto &wnd : windows) {
        // A record object of its own for each view, so that the range chosen in one cannot carry
        // over to the next.
        auto rec = std::make_shared<QLXSLMHistoryData>(QStringLiteral("ticker"), spec.sn, recordPath,
                                                       QLXAppType::slm);
        QVERIFY(rec->loadFile(recordPath));
        auto *info = new QLXHistoryInfoView(rec, tickers.window.get());
        info->setGeometry(10, y, wnd.width, 180);
        info->show();
        // The view needs its final size before the handles are moved, since their positions follow
        // from the width.
        QApplication::processEvents();
        // The handles are moved here, and the next line passes the same range to the view
        // directly, so that handles and texts agree without a mouse drag.
        info->rangeSelector()->setRange(wnd.start, wnd.end);
        info->_onChartRangeChange(wnd.start, wnd.end);
        y += 184;
    }
    QApplication::processEvents();
    // By now `y` is the lower end of the last view, so the unused strip at the bottom of the
    // window is left out of the picture.
    QVERIFY(tickers.window->grab(QRect(0, 0, 920, y)).save(QStringLiteral("%1/ticker_%2.png").arg(dir, tag)));

    // The about pop-up.
    KitWindow about(QSize(400, 160));
    // Takes the place of the button the pop-up opens from. It ends 36 pixels before the right edge
    // of the narrow window, so the picture shows whether the pop-up still fits.
    auto *anchor = new QWidget(about.window.get());
    anchor->setGeometry(340, 10, 24, 24);
    anchor->show();
    QLXAboutPopup::show(anchor);
    QApplication::processEvents();
    QVERIFY(about.window->grab().save(QStringLiteral("%1/about_%2.png").arg(dir, tag)));
}

// Needs the full application object, because the test creates widgets; the version without a GUI
// would not do here.
QTEST_MAIN(TstGallery)
#include "tst_gallery.moc"
