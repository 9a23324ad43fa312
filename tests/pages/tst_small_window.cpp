// The whole program at its smallest window (1024 x 768) in English, with the
// data-list panel open, against a fake meter: the live page of every
// measuring app, a meter's record page, device management and the dialogs
// they open show every control on screen or within reach of a scroll bar,
// every text whole and every chart axis labelled; the title bar's controls
// stay where they are whatever the status reads.
//
// A language switch leaves every screen as it would be had it been opened in
// that language: the same texts, none of them cut.
//
// With TARVIK_SHOTS set to a folder, each screen is also saved there as a
// PNG, to be looked at.
#include "../utils/kit_test_util.h"

#include "card/qlx_main_menu_button.h"
#include "cfg/devices/qlx_device_manage.h"
#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_http_device.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/device/qlx_device_list_page.h"
#include "pages/device/qlx_device_tool_page.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/qlx_home_page.h"
#include "pages/qlx_main_view.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_work_page.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "support/fake_meter.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include "utils/widgets/qlx_qcustomplot.h"
#include <QAbstractScrollArea>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// QFETCH and addColumn carry their values through QVariant, so both enums have to be known as
// metatypes. Declaring QLXChartType also covers the QList<QLXChartType> column, since Qt registers
// a list of a declared type by itself.
Q_DECLARE_METATYPE(QLXAppType)
Q_DECLARE_METATYPE(QLXChartType)

namespace {
// Upper bound for one wait, in milliseconds. The polls return as soon as their condition holds, so
// a large value costs time just on failure.
constexpr int kWaitMs = 10000;

// The scroll area whose viewport `w` is.
QAbstractScrollArea *scrollAreaOf(QWidget *viewport)
{
    // A viewport is a direct child of its scroll area, but so are other helper widgets of that
    // area. Comparing with viewport() keeps those from being taken for scrollable room. Null in,
    // or a parent that is no scroll area, gives null.
    auto *area = viewport ? qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport ? area : nullptr;
}

// A bar's range opens once the area has laid out content larger than its viewport, so the answer
// is meaningful after the layout has settled. A range of 0 to 0 means there is nothing to scroll
// to.
bool canScroll(QAbstractScrollArea *area, Qt::Orientation o)
{
    // A bar that is switched off can still have a range, yet the user has no bar to drag, so the
    // policy counts as well as the range.
    const Qt::ScrollBarPolicy policy =
        o == Qt::Horizontal ? area->horizontalScrollBarPolicy() : area->verticalScrollBarPolicy();
    const QScrollBar *bar = o == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
}

// Why `w` can be neither seen whole in `top` nor scrolled into sight, or ""
// when it can. Parts of a scrolled content count when a scroll bar reaches
// them; anything else that lies outside a parent is cut off.
QString outOfReach(QWidget *w, QWidget *top)
{
    // Kept in the coordinates of the widget the loop stands on; every pass moves it into those of
    // the next parent.
    QRect r = w->contentsRect(); // a button's shadow margin may stand out
    // Climbs from the widget to `top`, testing the rectangle against each parent on the way. `top`
    // itself is the last room tested, and nothing above it is looked at. With `w` equal to `top`
    // the loop does not run and the answer is "".
    for (QWidget *cur = w; cur != top; cur = cur->parentWidget()) {
        QWidget *parent = cur->parentWidget();
        // The chain ended before `top` was met: the widget lives in another window, so its place
        // in this one cannot be told.
        if (!parent)
            return QStringLiteral("not inside the window");
        // pos() is relative to the parent, so this turns the rectangle from the child's
        // coordinates into the parent's. For scrolled content pos() goes negative as the bar
        // moves: a control at y 700 in content scrolled by 500 lies at y 200 of the viewport.
        r.translate(cur->pos());
        const QRect room = parent->rect();
        // The two axes are judged apart: a vertical bar does not excuse a control that sticks out
        // sideways. The edges compare like with like, as QRect::right() is left + width - 1: a
        // control 100 wide at x 0 in a room 100 wide has 99 on both sides and fits.
        if (QAbstractScrollArea *area = scrollAreaOf(parent)) {
            // Out of sight along an axis is fine where a scroll bar moves it in.
            const bool wide = r.left() < room.left() || r.right() > room.right();
            const bool tall = r.top() < room.top() || r.bottom() > room.bottom();
            if (wide && !canScroll(area, Qt::Horizontal))
                return QStringLiteral("beyond the %1's width, no scroll bar").arg(area->objectName());
            if (tall && !canScroll(area, Qt::Vertical))
                return QStringLiteral("beyond the %1's height, no scroll bar").arg(area->objectName());
            // Scrolled to, it stands in the viewport.
            r = QRect(room.topLeft(), r.size().boundedTo(room.size()));
            // The viewport has had its say, so the strict test below is skipped. From here on the
            // walk follows the rectangle placed at the viewport's corner and clamped to its size:
            // a 400x50 control in a 300x200 viewport goes on as 300x50 at (0,0). The outer parents
            // thus judge whether the viewport's part is in sight, not where the content happened
            // to be scrolled.
            continue;
        }
        // An ordinary parent clips its children, so one pixel outside is a fault. The message
        // gives the rectangle in this parent's coordinates and the parent's size, which tells the
        // side and the amount.
        if (!room.contains(r))
            return QStringLiteral("cut by %1 %2 (%3,%4 %5x%6 in %7x%8)")
                .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName())
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(room.width())
                .arg(room.height());
    }
    return QString();
}

QString describe(QWidget *w)
{
    // Many widgets have no object name, so the text they show is added where there is one; the
    // line has to be enough to find the widget from a failed run's log.
    QString what = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    if (auto *t = qobject_cast<QLabel *>(w))
        what += QStringLiteral(" \"%1\"").arg(t->text());
    else if (auto *b = qobject_cast<QLXElevatedButton *>(w))
        what += QStringLiteral(" \"%1\"").arg(b->labelText());
    return what;
}

// A one-line text cut short: elided on screen, or narrower than it reads.
bool isCut(QLabel *label)
{
    // A wrapped label goes on to further lines, so its width says nothing about lost text, and an
    // empty one has nothing to lose.
    if (label->wordWrap() || label->text().isEmpty())
        return false;
    // A label that elides is allowed to be narrower than its full text would need; what counts is
    // whether the string it draws is still the whole one. This must come before the width test,
    // which does not look at the drawn string.
    if (auto *t = qobject_cast<QLXText *>(label); t && t->elides())
        return t->shownText() != t->text();
    // For example, a hint of 120 in a label 118 wide is a cut text.
    return label->width() < label->sizeHint().width(); // the hint measures tabs as drawn
}

// Every shown control and text under `root` that is out of reach or cut.
QStringList faults(QWidget *root, QWidget *top)
{
    // Collects instead of stopping at the first hit, so one failed row lists what is wrong on the
    // whole screen. The search is recursive and leaves out `root` itself.
    QStringList out;
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Hidden pages and collapsed widgets keep stale geometry that would give false reports.
        // Visibility is asked relative to `top`, so a hidden ancestor between the two counts as
        // hidden too.
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0)
            continue;
        // Plain containers are left out on purpose of the test: scrolled content is larger than
        // its viewport by nature. What is checked is what the user reads or presses, and the
        // charts.
        const bool control = qobject_cast<QLXIconButton *>(w) || qobject_cast<QLXSelectBox *>(w) ||
                             qobject_cast<QLXElevatedButton *>(w) || qobject_cast<QLabel *>(w) ||
                             qobject_cast<QCustomPlot *>(w);
        if (!control)
            continue;
        if (const QString why = outOfReach(w, top); !why.isEmpty())
            out << describe(w) + QStringLiteral(": ") + why;
        // Independent of the test above: a label can lie well inside the window and still be too
        // narrow for its text, and one label may add two lines.
        if (auto *label = qobject_cast<QLabel *>(w); label && isCut(label))
            out << describe(w) + QStringLiteral(": cut to ") + QString::number(label->width());
    }
    return out;
}

// What a user reads on `root`: every shown text, hint and tooltip, with the
// widget it stands in; digits are masked, since live values and clocks move.
QStringList shownTexts(QWidget *root, QWidget *top)
{
    QStringList out;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // `text` is taken by value because the masking changes it in place. A run of digits of any
    // length becomes one mark, so "9.8" and "10.1" both read "#.#" and "12:03:45" reads "#:#:#".
    // Empty strings add no line. The four-string arg() fills its places in one pass, so a "%1"
    // inside a shown text stays as it is.
    auto add = [&](QWidget *w, const char *what, QString text) {
        if (!text.isEmpty())
            out << QStringLiteral("%1 %2 %3: %4")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            QString::fromLatin1(what), text.replace(digits, QStringLiteral("#")));
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0)
            continue;
        // QLXText is itself a QLabel, so it is asked first: its shown text carries an elision that
        // text() would hide, and the comparison between two screens should see it.
        if (auto *t = qobject_cast<QLXText *>(w))
            add(w, "text", t->shownText());
        else if (auto *l = qobject_cast<QLabel *>(w))
            add(w, "text", l->text());
        // The hint is recorded even while the field holds text, as a stale hint would show up as
        // soon as the field is emptied.
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            add(w, "hint", e->placeholderText());
            add(w, "text", e->text());
        }
        if (auto *b = qobject_cast<QLXElevatedButton *>(w))
            add(w, "label", b->labelText());
        // The kit's tooltips are worked out when they show.
        const QString tip = QLXTooltip::textOf(w);
        // Widgets without a kit tooltip fall back to Qt's own; where both are empty, add() drops
        // the line.
        add(w, "tip", tip.isEmpty() ? w->toolTip() : tip);
    }
    // findChildren() follows the order in which widgets were created, which may differ between a
    // switched screen and a fresh one. Sorting makes the two lists comparable item by item;
    // repeated lines are kept.
    out.sort();
    return out;
}

// Charts whose horizontal axis over numbers or bands shows fewer than two
// tick labels (a time axis over a few seconds may show one).
QStringList unlabelledAxes(QWidget *root)
{
    QStringList out;
    for (QCustomPlot *plot : root->findChildren<QCustomPlot *>()) {
        // A hidden plot has no useful width to lay its labels out in. The ticker decides what kind
        // of axis it is: a date-time one is left out, as a short span may rightly carry one label.
        if (!plot->isVisible() || qSharedPointerDynamicCast<QCPAxisTickerDateTime>(plot->xAxis->ticker()))
            continue;
        // The tick labels are worked out during a replot. Forcing one now makes them belong to the
        // present width and range, not to an earlier size.
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const auto labels = plot->xAxis->tickVectorLabels();
        // Blank labels stand for ticks without text and do not count: "31.5", "", "125" gives two
        // and passes, "1k", "" gives one and is reported.
        const auto shown =
            std::count_if(labels.begin(), labels.end(), [](const QString &l) { return !l.isEmpty(); });
        if (shown < 2)
            out << QStringLiteral("%1 wide: %2 labels").arg(plot->width()).arg(shown);
    }
    return out;
}
} // namespace

// Runs the whole program in-process against a FakeMeter. Qt Test calls init() and cleanup() around
// every data row, so a row starts with a new meter, new services and a new window in English. The
// tests share one course: bring up a screen with showLivePage(), openRecordPage() or a click,
// settle(), take a picture, then hand the page to faults(). The helpers stand under plain
// `private`, not among the slots, since Qt Test would run a private slot as a test of its own.
class TstSmallWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void livePagesFit_data();
    void livePagesFit();
    void titleControlsStayWhateverTheStatus();
    void recordPagesFit_data();
    void recordPagesFit();
    void deviceManagementFits_data();
    void deviceManagementFits();
    void dialogsFit_data();
    void dialogsFit();
    void moreDialogsFit_data();
    void moreDialogsFit();
    void everyScreenFollowsASwitch_data();
    void everyScreenFollowsASwitch();

private:
    // Null when the meter did not connect in time. The two page helpers below call it when no
    // meter is connected yet, so a test needs it directly just where it opens neither page.
    QLXDevice *connectMeter();
    // Shows a screen of the switch test: "devices", "live" or "record".
    QWidget *showScreen(const QString &screen);
    QLXRealPage *showLivePage(QLXAppType app);
    QWidget *openRecordPage(QLXAppType app);
    QLXMainViewPage *mainView() const;
    // Clicks `opener` and checks the dialog it opens, or the pop-up of
    // that name.
    void dialogFits(QWidget *opener, const QString &popup = QString());
    // Lets the layout settle and live frames arrive.
    void settle();
    void speakChinese();
    void shoot(const QString &name);
    QWidget *window() const { return m_window.get(); }

    // Declared in the order they are built, so that even without cleanup() destruction runs
    // backwards: window, app, environment, meter.
    std::unique_ptr<FakeMeter> m_meter;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<MyApp> m_app;
    std::unique_ptr<QWidget> m_window;
    // Borrowed: the shared pointer is handed to the device manager. Null means no meter is
    // connected in this run.
    QLXDevice *m_device = nullptr;
};

void TstSmallWindow::initTestCase()
{
    // Once for the whole class and ahead of the first window: the checks compare text widths, and
    // those depend on the fonts in use.
    registerUiFonts();
}

void TstSmallWindow::init()
{
    FakeMeter::Options options;
    options.address = QHostAddress::LocalHost;
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide.
    // The ports really taken are read back from the meter further down.
    options.httpPort = 0;
    options.streamPort = 0;
    options.sn = QStringLiteral("QLX7400-0001");
    options.liveIntervalMs = 100;
    options.discoveryPort = 0;
    m_meter = std::make_unique<FakeMeter>(options);
    QString why;
    QVERIFY2(m_meter->start(&why), qPrintable(why));
    // These settings are shared by the whole process and have to stand before the services and the
    // device that use them. They come after start(), since the ports are not known earlier.
    QLXDevice::timing() = {100, 2000, m_meter->streamPort()};
    QLXHttpDevice::timing().port = m_meter->httpPort();
    QLXData::timing() = {5, 5, 10};

    m_env = std::make_unique<TestEnv>();
    startTask(initServices());
    // initServices() runs as a task, so the three globals appear some time later. MyApp is built
    // once they exist.
    QTRY_VERIFY(QLXConfig::to() && QLXReportData::to() && QLXData::to());
    m_app = std::make_unique<MyApp>();
    // build() hands back a raw pointer; from here m_window owns the window.
    m_window.reset(m_app->build());
    setDesktopWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->resize(1024, 768);
    // 1 is English and 0 Chinese, as the locale checks here and in speakChinese() show. The
    // setting takes effect through the event loop, hence the wait.
    QLXConfig::to()->usrConfig->language.set(1);
    QTRY_COMPARE(Registry::locale().value(), QStringLiteral("en_US"));
    // Qt does not let a window be smaller than its layout's minimum. Checked after the switch to
    // English, this proves that the texts have not pushed the window beyond the size the tests are
    // about.
    QTRY_COMPARE(m_window->size(), QSize(1024, 768));
}

void TstSmallWindow::cleanup()
{
    // Top down: the window goes before the app that built it, the app before its environment, and
    // the meter last, so that the program never loses its peer while it is still up.
    // everyScreenFollowsASwitch() calls this in mid-test, after which Qt Test calls it again at
    // the end of the row.
    m_window.reset();
    m_app.reset();
    m_device = nullptr;
    m_env.reset();
    m_meter.reset();
    // Being process-wide, the timings would otherwise leak into the next run together with the
    // ports of a meter that is gone.
    QLXDevice::timing() = QLXDevice::Timing();
    QLXHttpDevice::timing() = QLXHttpDevice::Timing();
    QLXData::timing() = QLXData::Timing();
}

QLXDevice *TstSmallWindow::connectMeter()
{
    // Put together by hand with the fake meter's serial number and the loopback address it listens
    // on.
    auto device =
        std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, m_meter->sn(),
                                    QLXDeviceConnectMethod::newWork, true, QStringLiteral("127.0.0.1"));
    device->name.set(QStringLiteral("Noise Meter North"));
    // Taken before the shared pointer is passed on; the lambda and m_device use the raw pointer.
    QLXDevice *d = device.get();
    QLXDeviceManage &manage = *QLXConfig::to()->qlxDeviceManage;
    manage.addDevice(device);
    manage.onChanged();
    // Adding the device starts the connection in the background; its status is polled here while
    // events go on being handled.
    if (!QTest::qWaitFor([d] { return d->connectStatus.value() == QLXDeviceConnectStatus::connected; },
                         kWaitMs))
        return nullptr;
    // Being connected is not enough: the meter must also have been asked for its test mode once,
    // so the exchange after connecting is under way before a test goes on.
    if (!QTest::qWaitFor([this] { return m_meter->requestCount("Q7400/api/app/v1/gettestmode") >= 1; },
                         kWaitMs))
        return nullptr;
    // Set after both waits, so a timeout leaves m_device null.
    m_device = d;
    return d;
}

QLXRealPage *TstSmallWindow::showLivePage(QLXAppType app)
{
    if (!m_device && !connectMeter())
        return nullptr;
    // The app is switched on the meter, not in the program. The wait lasts until the program's own
    // device reports it, as the page is to be opened for that app.
    m_meter->runApp(app);
    if (!QTest::qWaitFor([this, app] { return m_device->appType.value() == app; }, kWaitMs))
        return nullptr;
    QLXData *hub = QLXData::to();
    QLXDeviceNodePtr live;
    // Under a meter's root node the first child is the live view. A root without children is
    // passed over, since front() on an empty list is undefined.
    for (const auto &root : hub->deviceNodes)
        if (root->device == m_device && !root->children.empty())
            live = root->children.front();
    if (!live)
        return nullptr;
    // The task yields an optional that stays empty until it ends. First wait for a value, then
    // read it: a false result means the node may not be opened and is treated like a timeout.
    const auto opened = startTask(hub->hitTestRealViewSelectedData(live));
    if (!QTest::qWaitFor([opened] { return opened->has_value(); }, kWaitMs) || !**opened)
        return nullptr;
    hub->selectedNode.set(live);
    auto *home = static_cast<QLXAppWindow *>(window())->homePage();
    QLXRealPage *page = nullptr;
    // Looked up afresh at every poll, since selecting the node may create the page later. It has
    // to be visible as well: finding one that is still hidden is not enough.
    const bool shown = QTest::qWaitFor(
        [&] {
            page = home->findChild<QLXRealPage *>();
            return page && page->isVisible();
        },
        kWaitMs);
    return shown ? page : nullptr;
}

QWidget *TstSmallWindow::openRecordPage(QLXAppType app)
{
    if (!m_device && !connectMeter())
        return nullptr;
    // The meter's own list says what there is to find; the first record is the one opened.
    const auto &records = m_meter->records(app);
    if (records.isEmpty())
        return nullptr;
    QLXData *hub = QLXData::to();
    QLXDeviceNodePtr node;
    // The tree is filled as the record list comes in, so the search is repeated. The path is root,
    // second child, folder named after the app, record by name. The size test guards children[1].
    const bool listed = QTest::qWaitFor(
        [&] {
            for (const auto &root : hub->deviceNodes)
                if (root->device == m_device && root->children.size() > 1)
                    for (const auto &folder : root->children[1]->children)
                        if (folder->text == qlxapp::viewName(app))
                            for (const auto &n : folder->children)
                                if (n->text == records.front().name)
                                    node = n;
            return bool(node);
        },
        kWaitMs);
    if (!listed)
        return nullptr;
    const auto opened = startTask(hub->hitTestRealViewSelectedData(node));
    if (!QTest::qWaitFor([opened] { return opened->has_value(); }, kWaitMs) || !**opened)
        return nullptr;
    hub->selectedNode.set(node);
    QLXMainViewPage *main = mainView();
    // The main view changes its page after the selection, so its kind is awaited before
    // currentPage() is read; earlier it could still be the previous page.
    if (!QTest::qWaitFor([main] { return main->pageKind() == QLXMainPageKind::historyPage; }, kWaitMs))
        return nullptr;
    return main->currentPage();
}

QLXMainViewPage *TstSmallWindow::mainView() const
{
    return static_cast<QLXAppWindow *>(window())->homePage()->workPage()->mainView();
}

void TstSmallWindow::settle()
{
    // With a live frame every 100 ms this leaves room for about four. The two calls after it
    // deliver layout requests that are still queued, so that geometry read next is final.
    QTest::qWait(400);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TstSmallWindow::speakChinese()
{
    // Works before a page is opened as well as on one already shown; returns once the locale has
    // followed.
    QLXConfig::to()->usrConfig->language.set(0);
    QTRY_COMPARE(Registry::locale().value(), QStringLiteral("zh_CN"));
}

void TstSmallWindow::shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVIK_SHOTS");
    if (folder.isEmpty())
        return;
    // Pending paints and layouts first, so the picture matches what the checks measure. The whole
    // window is grabbed, not just the page under test.
    QCoreApplication::processEvents();
    QDir().mkpath(folder);
    window()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void TstSmallWindow::livePagesFit_data()
{
    // Name and type have to match the QFETCH lines of livePagesFit(). "more" holds the charts to
    // add to those the app starts with. Six rows in two languages make twelve.
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<QList<QLXChartType>>("more");
    QTest::addColumn<bool>("chinese");
    for (const bool chinese : {false, true}) {
        const char *in = chinese ? ", chinese" : "";
        QTest::addRow("slm, one chart%s", in) << QLXAppType::slm << QList<QLXChartType>{} << chinese;
        QTest::addRow("slm, two charts%s", in)
            << QLXAppType::slm << QList<QLXChartType>{QLXChartType::line} << chinese;
        QTest::addRow("statistics%s", in)
            << QLXAppType::statistic << QList<QLXChartType>{QLXChartType::stepArea} << chinese;
        QTest::addRow("1/1 octave%s", in)
            << QLXAppType::oct1 << QList<QLXChartType>{QLXChartType::line, QLXChartType::bar} << chinese;
        QTest::addRow("1/3 octave%s", in)
            << QLXAppType::oct3 << QList<QLXChartType>{QLXChartType::bar} << chinese;
        QTest::addRow("fft%s", in) << QLXAppType::fft << QList<QLXChartType>{QLXChartType::fft} << chinese;
    }
}

void TstSmallWindow::livePagesFit()
{
    QFETCH(QLXAppType, app);
    QFETCH(QList<QLXChartType>, more);
    QFETCH(bool, chinese);
    // Ahead of the page, so that it is built in Chinese; the switch on an open page has its own
    // test.
    if (chinese)
        speakChinese();
    // The charts go into the configuration before the page is opened, so the page is built with
    // them in place.
    QLXRealGlobalSetup &setup = *QLXConfig::to()->qlxRealGlobalSetup;
    for (QLXChartType type : more) {
        switch (app) {
        case QLXAppType::slm:
            // The type is not passed on here: a row's entry for this app just says that one more
            // chart is wanted.
            qlxcharts::addSlmChart(setup.slmCfg->charts);
            break;
        case QLXAppType::statistic:
            qlxcharts::addStatisticsChart(setup.statisticsCfg->charts, type, QLXLnType::ln);
            break;
        case QLXAppType::oct1:
            qlxcharts::addOctChart(setup.oct1Cfg->charts, type);
            break;
        case QLXAppType::oct3:
            qlxcharts::addOctChart(setup.oct3Cfg->charts, type);
            break;
        case QLXAppType::fft:
            qlxcharts::addFftChart(setup.fftCfg->charts, type);
            break;
        }
    }
    QLXRealPage *page = showLivePage(app);
    QVERIFY(page);
    settle();
    // The tag becomes a file name: "slm, one chart, chinese" gives "live-slm-one-chart-chinese",
    // and "1/1 octave" gives "live-11-octave". A slash left in would be read as a folder.
    const QString shot = QStringLiteral("live-") + QString::fromLatin1(QTest::currentDataTag())
                                                       .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                       .remove(QLatin1Char(','))
                                                       .remove(QLatin1Char('/'));
    shoot(shot);
    // A second picture shows the lower end of a long page. The bar is put back to the top before
    // the checks.
    if (auto *area = qobject_cast<QScrollArea *>(page->realDataView())) {
        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        shoot(shot + QStringLiteral("-end"));
        bar->setValue(0);
    }
    // Joined by line breaks, so that the failure message shows the whole list.
    const QStringList cut = faults(page, window());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    const QStringList bare = unlabelledAxes(page);
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char('\n'))));
}

void TstSmallWindow::titleControlsStayWhateverTheStatus()
{
    QLXRealPage *page = showLivePage(QLXAppType::slm);
    QVERIFY(page);
    settle();
    QWidget *selector = page->appSelectBox();
    QWidget *status = page->deviceStatusWidget();
    QWidget *runControl = page->runControlWidget();
    // Position and size in window coordinates, so a shift of any parent is noticed as well as one
    // of the control itself.
    const auto where = [&] {
        return QList<QRect>{QRect(selector->mapTo(window(), QPoint()), selector->size()),
                            QRect(status->mapTo(window(), QPoint()), status->size()),
                            QRect(runControl->mapTo(window(), QPoint()), runControl->size())};
    };
    const QList<QRect> first = where();
    for (QLXTestMode mode : kAllTestModes) {
        // Mode and status are set straight on the device model, which reaches combinations the
        // fake meter need not be driven into.
        m_device->getCurData()->testMode.set(mode);
        for (QLXDeviceStatus s : kAllDeviceStatuses) {
            m_device->deviceStatus.set(s);
            settle();
            // Every combination is compared with the first layout, not with the one before, so
            // small shifts cannot add up unnoticed. The title's texts are checked as well, since a
            // fixed place could be bought by cutting them.
            QCOMPARE(where(), first);
            const QStringList cut = faults(page->titleWidget(), window());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        }
    }
}

void TstSmallWindow::recordPagesFit_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<bool>("chinese");
    for (const bool chinese : {false, true}) {
        const char *in = chinese ? ", chinese" : "";
        // Five apps in two languages, ten rows.
        QTest::addRow("slm%s", in) << QLXAppType::slm << chinese;
        QTest::addRow("statistics%s", in) << QLXAppType::statistic << chinese;
        QTest::addRow("1/1 octave%s", in) << QLXAppType::oct1 << chinese;
        QTest::addRow("1/3 octave%s", in) << QLXAppType::oct3 << chinese;
        QTest::addRow("fft%s", in) << QLXAppType::fft << chinese;
    }
}

void TstSmallWindow::recordPagesFit()
{
    QFETCH(QLXAppType, app);
    QFETCH(bool, chinese);
    if (chinese)
        speakChinese();
    // A null page fails here; afterwards the page is read from the main view.
    QVERIFY(openRecordPage(app));
    auto *main = mainView();
    settle();
    shoot(QStringLiteral("record-") + QString::fromLatin1(QTest::currentDataTag())
                                          .replace(QLatin1Char(' '), QLatin1Char('-'))
                                          .remove(QLatin1Char('/'))
                                          .remove(QLatin1Char(',')));
    // Takes the first area that really scrolls and is over 300 high, which passes over small lists
    // and panels, and stops after one picture.
    for (QScrollArea *area : main->currentPage()->findChildren<QScrollArea *>())
        if (area->verticalScrollBar()->maximum() > 0 && area->height() > 300) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            settle();
            shoot(QStringLiteral("record-end-") + QString::number(int(app)) + (chinese ? "-zh" : ""));
            area->verticalScrollBar()->setValue(0);
            break;
        }
    const QStringList cut = faults(main->currentPage(), window());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    const QStringList bare = unlabelledAxes(main->currentPage());
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char('\n'))));
}

void TstSmallWindow::deviceManagementFits_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("english") << false;
    QTest::newRow("chinese") << true;
}

void TstSmallWindow::deviceManagementFits()
{
    QFETCH(bool, chinese);
    if (chinese)
        speakChinese();
    QVERIFY(connectMeter());
    QLXMainViewPage *main = mainView();
    // The page is reached by the tab, as a user would, and its kind tells when it is there.
    clickOn(main->deviceTab());
    QTRY_COMPARE(main->pageKind(), QLXMainPageKind::devicePage);
    settle();
    shoot(QStringLiteral("devices-") + QString::fromLatin1(QTest::currentDataTag()));
    const QStringList cut = faults(main->currentPage(), window());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    // The columns take what their texts need, and one meter's row fits beside them.
    auto *table = main->currentPage()->findChild<QLXDeviceListPage *>();
    QVERIFY(table);
    // Stricter than faults(), which accepts a column that a scroll bar can bring in: a maximum of
    // 0 means the table needs no sideways scrolling at all.
    QCOMPARE(table->scrollArea()->horizontalScrollBar()->maximum(), 0);
}

void TstSmallWindow::dialogsFit_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<QString>("button");
    // The second column is a key that dialogsFit() turns into a button: "tiles" and "add" are
    // found by their icon, "testmode" is the first run control button.
    QTest::newRow("slm tile settings") << QLXAppType::slm << "tiles";
    QTest::newRow("statistics tile settings") << QLXAppType::statistic << "tiles";
    QTest::newRow("fft chart type") << QLXAppType::fft << "add";
    QTest::newRow("statistics chart type") << QLXAppType::statistic << "add";
    QTest::newRow("octave chart type") << QLXAppType::oct1 << "add";
    QTest::newRow("test mode settings") << QLXAppType::slm << "testmode";
}

void TstSmallWindow::dialogsFit()
{
    QFETCH(QLXAppType, app);
    QFETCH(QString, button);
    QLXRealPage *page = showLivePage(app);
    QVERIFY(page);
    settle();
    QLXIconButton *opener = nullptr;
    if (button == QStringLiteral("testmode")) {
        // The run control's buttons may come after the page, so they are awaited before first() is
        // called.
        QTRY_VERIFY(page->runControlButtons().size() >= 1);
        opener = page->runControlButtons().first();
    } else {
        const QString image = button == QStringLiteral("add") ? QStringLiteral("images/add_chart_out.png")
                                                              : QStringLiteral("images/set_out.png");
        // Buttons of a chart's own toolbar are passed over, so the one belonging to the page is
        // found. The loop does not stop at a match; the last one wins. Without a match the opener
        // stays null, and dialogFits() reports it.
        for (QLXIconButton *b : page->realDataView()->findChildren<QLXIconButton *>())
            if (b->currentImage() == image &&
                b->parentWidget()->objectName() != QStringLiteral("chartToolbar"))
                opener = b;
    }
    dialogFits(opener);
}

void TstSmallWindow::dialogFits(QWidget *opener, const QString &popup)
{
    // Callers pass on what their search gave, null included, so a button that was not found fails
    // here.
    QVERIFY(opener);
    // Scrolled into sight first, as a user would.
    for (QWidget *w = opener->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(opener);
    QApplication::processEvents();
    clickOn(opener);
    QLXOverlay *overlay = QLXOverlay::of(window());
    QWidget *dialog = nullptr;
    // Two kinds of dialog: panels are kept by the overlay under keys, the last key being the
    // newest, while pop-ups are found in the window by object name.
    if (popup.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->openPanelKeys().isEmpty(), kWaitMs);
        dialog = overlay->panelContent(overlay->openPanelKeys().last());
    } else {
        // The assignment belongs to the polled condition: the pop-up may not exist until the click
        // is handled, so it is looked up again each time.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window()->findChild<QWidget *>(popup)) && dialog->isVisible(),
                                 kWaitMs);
    }
    QVERIFY(dialog);
    settle();
    shoot(QStringLiteral("dialog-") + QString::fromLatin1(QTest::currentDataTag())
                                          .replace(QLatin1Char(' '), QLatin1Char('-'))
                                          .remove(QLatin1Char(',')));
    // The dialog's contents are measured against the whole window, so a dialog that hangs over the
    // window's edge is a fault too.
    const QStringList cut = faults(dialog, window());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TstSmallWindow::moreDialogsFit_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("chinese");
    // The names are matched again in moreDialogsFit(), so a new one needs a branch there. Nine
    // openers in two languages give 18 rows.
    const QStringList openers = {"settings",      "about",          "add meter",
                                 "edit meter",    "delete meter",   "new group",
                                 "delete record", "chart settings", "chart save menu"};
    for (const bool chinese : {false, true})
        for (const QString &o : openers)
            QTest::addRow("%s%s", qPrintable(o), chinese ? ", chinese" : "") << o << chinese;
}

void TstSmallWindow::moreDialogsFit()
{
    QFETCH(QString, opener);
    QFETCH(bool, chinese);
    if (chinese)
        speakChinese();
    QVERIFY(connectMeter());
    QLXMainViewPage *main = mainView();
    QWidget *button = nullptr;
    if (opener == QStringLiteral("settings")) {
        button = main->settingsButton();
    } else if (opener == QStringLiteral("about")) {
        // Covers "add meter", "edit meter" and "delete meter", which start from the device page.
        // The first is in its tool page, the other two are links found by object name.
        button = main->aboutButton();
    } else if (opener.endsWith(QStringLiteral("meter"))) {
        clickOn(main->deviceTab());
        QTRY_COMPARE(main->pageKind(), QLXMainPageKind::devicePage);
        settle();
        if (opener == QStringLiteral("add meter")) {
            auto *tools = main->currentPage()->findChild<QLXDeviceToolPage *>();
            button = tools ? tools->addButton() : nullptr;
        } else {
            button = main->currentPage()->findChild<QWidget *>(opener == QStringLiteral("edit meter")
                                                                   ? QStringLiteral("editLink")
                                                                   : QStringLiteral("deleteLink"));
        }
    } else if (opener == QStringLiteral("new group")) {
        auto *files = window()->findChild<QLXLocalFilePage *>();
        button = files ? files->addFolderButton() : nullptr;
    } else {
        // What is left are the three openers on a record page: "delete record", "chart settings"
        // and "chart save menu". The meter connected above is reused.
        QWidget *record = openRecordPage(QLXAppType::slm);
        QVERIFY(record);
        settle();
        const QString name = opener == QStringLiteral("delete record") ? QStringLiteral("deleteRecordButton")
                             : opener == QStringLiteral("chart settings")
                                 ? QStringLiteral("chartSettingButton")
                                 : QStringLiteral("chartDownloadButton");
        button = record->findChild<QWidget *>(name);
    }
    // Two openers lead to a named pop-up; for the others the empty name makes dialogFits() ask the
    // overlay for its newest panel.
    const QString popup = opener == QStringLiteral("about")             ? QStringLiteral("aboutPopup")
                          : opener == QStringLiteral("chart save menu") ? QStringLiteral("chartSaveMenu")
                                                                        : QString();
    dialogFits(button, popup);
}

QWidget *TstSmallWindow::showScreen(const QString &screen)
{
    static const QMap<QString, QLXAppType> apps{{QStringLiteral("slm"), QLXAppType::slm},
                                                {QStringLiteral("statistics"), QLXAppType::statistic},
                                                {QStringLiteral("oct1"), QLXAppType::oct1},
                                                {QStringLiteral("oct3"), QLXAppType::oct3},
                                                {QStringLiteral("fft"), QLXAppType::fft}};
    // The part after the first space names the app: "record oct3" gives oct3. "devices" has no
    // such part and falls to the default, which its branch does not use.
    const QLXAppType app = apps.value(screen.section(QLatin1Char(' '), 1), QLXAppType::slm);
    if (screen.startsWith(QStringLiteral("live")))
        return showLivePage(app);
    if (screen.startsWith(QStringLiteral("record")))
        return openRecordPage(app);
    // Reached by "devices"; the other screens have returned above.
    if (!connectMeter())
        return nullptr;
    QLXMainViewPage *main = mainView();
    clickOn(main->deviceTab());
    if (!QTest::qWaitFor([main] { return main->pageKind() == QLXMainPageKind::devicePage; }, kWaitMs))
        return nullptr;
    return main->currentPage();
}

void TstSmallWindow::everyScreenFollowsASwitch_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("toChinese");
    // Six screens, each switched both ways: twelve rows.
    for (const char *screen :
         {"devices", "live slm", "live fft", "record slm", "record statistics", "record oct3"})
        for (const bool toChinese : {false, true})
            QTest::addRow("%s, to %s", screen, toChinese ? "chinese" : "english")
                << QString::fromLatin1(screen) << toChinese;
}

void TstSmallWindow::everyScreenFollowsASwitch()
{
    QFETCH(QString, screen);
    QFETCH(bool, toChinese);
    // init() leaves the program in English, so a switch to English has to start from Chinese.
    if (!toChinese)
        speakChinese();
    QWidget *page = showScreen(screen);
    QVERIFY(page);
    settle();
    if (toChinese) {
        speakChinese();
    } else {
        QLXConfig::to()->usrConfig->language.set(1);
        QTRY_COMPARE(Registry::locale().value(), QStringLiteral("en_US"));
    }
    settle();
    // Copied as plain strings now, because the page is destroyed by the cleanup() below.
    const QStringList switched = shownTexts(page, window());
    const QStringList cut = faults(page, window());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // The same screen, opened in that language in a program started anew.
    cleanup();
    // A new program and a new meter, again in English; the language is chosen before the screen is
    // opened, so nothing on it has been through a switch.
    init();
    if (toChinese)
        speakChinese();
    page = showScreen(screen);
    QVERIFY(page);
    settle();
    const QStringList fresh = shownTexts(page, window());
    QStringList onlySwitched, onlyFresh;
    // The differences are gathered first to give a readable message: a text left untranslated
    // appears in one list and its proper form in the other.
    for (const QString &t : switched)
        if (!fresh.contains(t))
            onlySwitched << t;
    for (const QString &t : fresh)
        if (!switched.contains(t))
            onlyFresh << t;
    QVERIFY2(onlySwitched.isEmpty() && onlyFresh.isEmpty(),
             qPrintable(QStringLiteral("after the switch only:\n  %1\nopened fresh only:\n  %2")
                            .arg(onlySwitched.join(QStringLiteral("\n  ")),
                                 onlyFresh.join(QStringLiteral("\n  ")))));
    // contains() does not count, so a text shown twice on one screen and once on the other passes
    // the check above; comparing the sorted lists catches it.
    QCOMPARE(switched, fresh);
}

// Supplies main() with a QApplication. The class is declared in a source file, so its moc output
// has to be included here.
QTEST_MAIN(TstSmallWindow)
#include "tst_small_window.moc"
