// The report's chart capture and export: page packing, section numbers,
// the preparation panel and the written PDF of every record kind.

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/pdf/qlx_pdf_info_page.h"
#include "pages/common/pdf/qlx_pdf_noise_data_page.h"
#include "pages/common/qlx_history_report_export.h"
#include "pages/common/qlx_pdf_chart_table_page.h"
#include "pages/common/qlx_pdf_history_chart_kinds.h"
#include "pages/common/qlx_pdf_history_charts.h"
#include "pages/common/qlx_pdf_prepare_images.h"
#include "pdf/common/qlx_pdf_report_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "pdf/pdf_test_util.h"
#include "platform/ui_hooks.h"
#include "report/qlx_report_data.h"
#include "support/held_sync.h"
#include "support/record_generator.h"
#include "support/small_fs.h"
#include "support/test_env.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/kit_test_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QBuffer>
#include <QCoroTask>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QtTest>

namespace {
using Blocks = std::vector<QLXReportBlock>;
using Pages = std::vector<Blocks>;

// `i` is the chart's place in the record's list, counted from 0, and `n` the section number
// printed before its heading. Number 1 is the noise data and 2 the first chart, which sits on the
// cover, so the blocks of the later pages start at 3.
QLXReportBlock chart(int i, int n)
{
    return {QLXReportBlock::chart, i, n};
}
QLXReportBlock table(int i, int n)
{
    return {QLXReportBlock::table, i, n};
}

// The Chinese toast of a report that lacks no picture, which includes a report without charts. The
// tests compare toasts as whole texts, so a change of wording has to be made here and in
// writtenWithout() too.
const QString kWritten = QStringLiteral("报告已导出");
// Written without the pictures of `n` charts.
QString writtenWithout(int n)
{
    return QStringLiteral("报告已导出，缺少 %1 个图表").arg(n);
}

// Answers the file dialogs without showing any. QCoro tasks start running when they are called and
// these never suspend, so an answer is ready as soon as it is asked for. That is why the tests can
// look at `seenName` or at the open panel directly after onExportReport().
class FakeDialogs : public FileDialogs
{
public:
    // The path handed back by saveFile(); an empty one stands for a cancelled dialog.
    QString chosen;
    // The name last suggested to the user. A test that clears it first can tell from its staying
    // empty that no save dialog was opened.
    QString seenName;
    // Cancel unless a test says otherwise, so a test that writes over an existing file has to set
    // `replace` itself.
    Replace answer = Replace::cancel;
    QStringList asked; // the files the user was asked to replace
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString name, QString) override
    {
        seenName = name;
        co_return QString(chosen);
    }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
    QCoro::Task<Replace> askReplace(QString path) override
    {
        asked << path;
        co_return Replace(answer);
    }
};

// Finds the window of the open export panel. The panel's content may be that window or a widget
// that holds it, so both are tried. Returns null when no such panel is open; callers check for
// that before they use the close button.
QLXModalWinWidget *panelWindow(QLXOverlay *overlay)
{
    auto *modal = overlay->panelContent(QStringLiteral("prepare_create_pdf"));
    if (!modal)
        return nullptr;
    return qobject_cast<QLXModalWinWidget *>(modal) ? qobject_cast<QLXModalWinWidget *>(modal)
                                                    : modal->findChild<QLXModalWinWidget *>();
}

// Stands in for a print chart: paints a colour and asks for its capture
// after its first frame.
class FakePrintChart : public QWidget
{
public:
    explicit FakePrintChart(const QLXPdfHistoryChartArgs &args) : m_args(args) {}

protected:
    // The blue part carries the index, 200 for chart 0 and 202 for chart 2, so a test can tell
    // from a pixel whose picture it got. The index must stay at 55 or below to give a valid
    // colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 200 + m_args.index));
        if (m_asked)
            return;
        // Set before the request is queued: a later repaint, whatever causes it, must not ask for
        // a second capture.
        m_asked = true;
        // Queued so that the capture is not taken from inside this paint event. With `this` as the
        // context the request is dropped if the chart is deleted first.
        QTimer::singleShot(0, this, [this] { m_args.onCapture(m_args.index, m_args.captureKey); });
    }

private:
    QLXPdfHistoryChartArgs m_args;
    bool m_asked = false;
};

// The page beneath a panel: one white button over the whole window,
// counting its clicks.
void addPageBeneath(QWidget *window, int *clicks)
{
    auto *page = new QPushButton(window);
    // Sized once and under no layout, so it covers the window only for as long as the window keeps
    // its size.
    page->setGeometry(window->rect());
    // Plain white lets a test work out the exact colour the backdrop must give over it.
    page->setStyleSheet(QStringLiteral("background: white; border: none;"));
    page->show();
    QTest::qWait(10); // the overlay comes back on top of the new child
    // The counter is held by its bare address, so it must live for as long as the page can still
    // be clicked.
    QObject::connect(page, &QPushButton::clicked, [clicks] { ++*clicks; });
}

// A click the window has not taken yet: it goes to whatever lies at `at`
// once the window gets to it, as input does while the program is busy.
void queueClick(QWidget *window, QPoint at)
{
    // The events go to the native window and not to a widget, so the receiver is looked up when
    // they are delivered. The handle exists only once the window has been created on the platform,
    // so the window must be shown before this is called.
    QWindow *handle = window->windowHandle();
    const QPointF global = window->mapToGlobal(QPointF(at));
    // The event queue takes ownership of each event. The last button argument is the state after
    // the event: the left button is down after the press and none is after the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            handle, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
}
} // namespace

// Lets the packing table hold a column of this type. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Pages)

class TstReportExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    // One folder for the whole run: init() does not empty it. Tests that wait for a file to exist
    // need a name of their own or must remove the file first, or a report left by another test
    // would satisfy the wait.
    QTemporaryDir m_dir;
    // Filled side by side with `m_toastMs`: entry i of one belongs to entry i of the other, so a
    // test that clears one and reads both has to clear both.
    QStringList m_toasts;
    QList<int> m_toastMs;

    // Writes a small generated record and loads it back through the factory, so the tests work on
    // data that went through the real file format. Returns null when writing or loading fails. The
    // file name holds only the kind's number, so a second call for the same kind overwrites the
    // first file.
    std::shared_ptr<QLXHistoryData> record(QLXAppType app, QLXLnType lnType = QLXLnType::ln)
    {
        RecordSpec spec;
        spec.app = app;
        spec.rows = 4;
        spec.lnType = lnType;
        spec.fftBins = 200;
        const QString path = m_dir.filePath(QStringLiteral("rec-%1.tsv").arg(int(app)));
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
        return r && r->loadFile(path) ? r : nullptr;
    }
    // Toasts of a window's overlay noted as they are shown.
    void recordToasts()
    {
        // Wraps the hooks that are in place at the moment of the call, so the window has to be
        // made first. With the hook of init() still in place each toast would be noted twice, once
        // by that hook and once by the wrapper.
        auto &hooks = UiHooks::instance();
        for (auto *hook : {&hooks.toast, &hooks.lastingToast}) {
            // Copied before the hook is replaced, so the wrapper calls the old hook and the toast
            // is still shown. Reading the hook at call time would make the wrapper call itself.
            auto shown = *hook;
            *hook = [this, shown](const QString &text, int ms) {
                m_toasts << text;
                m_toastMs << ms;
                if (shown)
                    shown(text, ms);
            };
        }
    }
    // The record's chart list with `kinds` as its charts, in order.
    static void setCharts(QLXHistoryCfg &cfg, QLXAppType app, const QList<QLXChartType> &kinds)
    {
        // Whatever charts the configuration came with are dropped, so the section numbers and page
        // counts depend on `kinds` alone.
        cfg.list.clear();
        for (QLXChartType kind : kinds) {
            // The casts are not checked, so `app` must be the kind `cfg` was made for. A sound
            // level list takes no chart kind: for it only the length of `kinds` counts. Whatever
            // is not one of the three named kinds is taken for an octave list.
            if (app == QLXAppType::slm)
                static_cast<QLXSLMHistoryCfg &>(cfg).add();
            else if (app == QLXAppType::statistic)
                static_cast<QLXStatisticsHistoryCfg &>(cfg).addChart(kind);
            else if (app == QLXAppType::fft)
                static_cast<QLXFFTHistoryCfg &>(cfg).addChart(kind);
            else
                static_cast<QLXOctHistoryCfg &>(cfg).addChart(kind);
        }
    }

private Q_SLOTS:
    void init()
    {
        // A new environment for each test function and each data row, started before anything that
        // asks for settings or translated texts.
        m_env = std::make_unique<TestEnv>();
        m_env->startConfig();
        m_env->startTranslations();
        QLXReportData::to()->initConfig();
        m_toasts.clear();
        m_toastMs.clear();
        UiHooks::instance().toast = [this](const QString &t, int ms) {
            m_toasts << t;
            m_toastMs << ms;
        };
        // Without a factory nothing draws the charts, and the preparation panel ends by itself
        // with no picture taken. Tests that need pictures, or a panel that keeps waiting, install
        // a factory of their own.
        qlxPdfHistoryChartFactory() = nullptr;
    }
    void cleanup()
    {
        // QtTest runs this after a failed check too, when the test body has returned early. The
        // factory is global and may hold references to locals of that body, so it is dropped here
        // before anything else can call it.
        qlxPdfHistoryChartFactory() = nullptr;
        // Removes the fake that a test handed over; the bare `fake` pointers in the tests are good
        // only up to here.
        FileDialogs::install(nullptr);
        m_env.reset();
    }

    void packing_data();
    void packing();
    void coverChartTitle();
    void writesEveryKind_data();
    void writesEveryKind();
    void captureWithoutPrintCharts();
    void captureStoresPictures();
    void exportFlow();
    void exportErrors();
    void exportPanelBlocksThePage();
    void exportPanelTakesTheClicksQueuedWhileTheReportIsBuilt();
    void exportPanelIsOnScreenBeforeTheChartsAreDrawn();
    void closeButtonWritesWhatWasCaptured();
    void slowSyncLeavesTheWindowFree();
    void pageRebuiltWhileThePanelIsOpenWritesTheReport();
    void oneFontForBothScripts_data();
    void oneFontForBothScripts();
    void chartPicturesAreLossless();
    void clientReportKeepsEverything_data();
    void clientReportKeepsEverything();
    void tableTallerThanAPageGoesOnUnderItsHeadRow();
    void longModelKeepsEveryBlockWhole_data();
    void longModelKeepsEveryBlockWhole();
    void infoTallerThanAPageLosesNoCell_data();
    void infoTallerThanAPageLosesNoCell();
};

void TstReportExport::packing_data()
{
    QTest::addColumn<QLXAppType>("app");
    // One entry per chart, in order. True means the chart is followed by a table of its values,
    // which takes a block and a section number of its own.
    QTest::addColumn<std::vector<bool>>("spectrum");
    QTest::addColumn<Pages>("pages");
    QTest::newRow("no charts") << QLXAppType::fft << std::vector<bool>{} << Pages{};
    // The first chart belongs to the cover, so a single chart without a table leaves nothing to
    // pack.
    QTest::newRow("one line chart") << QLXAppType::fft << std::vector<bool>{false} << Pages{};
    QTest::newRow("one spectrum chart") << QLXAppType::fft << std::vector<bool>{true} << Pages{{table(0, 3)}};
    // Three blocks fill an FFT page. Chart 0 is section 2 on the cover, so its table is 3, then
    // come chart 1 and its table as 4 and 5. Chart 2, its table and chart 3 are 6 to 8, and the
    // table of chart 3 is left alone on the last page as 9. A table may thus be parted from its
    // chart.
    QTest::newRow("fft four spectra") << QLXAppType::fft << std::vector<bool>(4, true)
                                      << Pages{{table(0, 3), chart(1, 4), table(1, 5)},
                                               {chart(2, 6), table(2, 7), chart(3, 8)},
                                               {table(3, 9)}};
    // Chart 0 is on the cover as 2. Charts 1 to 3 fill a page as 3, 4 and 5, and chart 4 starts
    // the next one as 6.
    QTest::newRow("fft line charts only") << QLXAppType::fft << std::vector<bool>(5, false)
                                          << Pages{{chart(1, 3), chart(2, 4), chart(3, 5)}, {chart(4, 6)}};
    // Two blocks to a page for this kind: 3 and 4, then 5 and 6, then 7 alone.
    QTest::newRow("oct1 bars") << QLXAppType::oct1 << std::vector<bool>(3, true)
                               << Pages{
                                      {table(0, 3), chart(1, 4)}, {table(1, 5), chart(2, 6)}, {table(2, 7)}};
    // One block to a page for this kind, so two bar charts take three pages after the cover.
    QTest::newRow("oct3 bars") << QLXAppType::oct3 << std::vector<bool>(2, true)
                               << Pages{{table(0, 3)}, {chart(1, 4)}, {table(1, 5)}};
    // The line chart on the cover has no table, so chart 1 is already section 3 and its table 4.
    QTest::newRow("oct3 line first") << QLXAppType::oct3 << std::vector<bool>{false, true, false}
                                     << Pages{{chart(1, 3)}, {table(1, 4)}, {chart(2, 5)}};
}

void TstReportExport::packing()
{
    QFETCH(QLXAppType, app);
    QFETCH(std::vector<bool>, spectrum);
    QFETCH(Pages, pages);
    // The packing needs only the kind and the flags, with no record and no exporter, so the rules
    // can be checked without drawing anything.
    QCOMPARE(QLXHistoryReportExport::packSpectrumPages(app, spectrum), pages);
}

void TstReportExport::coverChartTitle()
{
    struct Case
    {
        QLXAppType app;
        QLXLnType ln;
        QList<QLXChartType> charts;
        QString title;
    };
    // The cases fix when the cover's chart gets a title: a single statistics, FFT or octave chart
    // has one, while an empty list, a sound level record and an FFT record of two charts give an
    // empty text. For a distribution the record's level type picks the wording, LN against sound
    // pressure level.
    const QList<Case> cases = {
        {QLXAppType::slm, QLXLnType::ln, {QLXChartType::line}, QString()},
        {QLXAppType::statistic, QLXLnType::ln, {QLXChartType::stepArea}, QStringLiteral("LN分布")},
        {QLXAppType::statistic, QLXLnType::sl, {QLXChartType::stepArea}, QStringLiteral("声压级分布")},
        {QLXAppType::statistic, QLXLnType::ln, {QLXChartType::line}, QStringLiteral("声压级")},
        {QLXAppType::statistic, QLXLnType::ln, {}, QString()},
        {QLXAppType::fft, QLXLnType::ln, {QLXChartType::fft}, qlxapp::viewName(QLXAppType::fft)},
        {QLXAppType::fft, QLXLnType::ln, {QLXChartType::line, QLXChartType::fft}, QString()},
        {QLXAppType::oct1, QLXLnType::ln, {QLXChartType::bar}, qlxapp::viewName(QLXAppType::oct1)},
    };
    for (const Case &c : cases) {
        // Made anew for each case because the level type is written into the record's file.
        auto r = record(c.app, c.ln);
        QVERIFY(r);
        setCharts(*r->historyCfg, c.app, c.charts);
        QLXHistoryReportExport exporter(r, r->historyCfg, c.app);
        QCOMPARE(exporter.coverChartTitle(), c.title);
    }
}

void TstReportExport::writesEveryKind_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<QList<QLXChartType>>("charts");
    QTest::addColumn<int>("pages");
    // Texts looked for on the last page only. The highest section number being there shows that
    // the numbering ran through without a gap at the page breaks. Without charts the last page is
    // the cover itself.
    QTest::addColumn<QStringList>("lastPageHeadings");
    const auto L = QLXChartType::line;
    for (QLXAppType app : kAllAppTypes)
        QTest::addRow("%s no charts", qPrintable(qlxapp::cfgKey(app)))
            << app << QList<QLXChartType>{} << 1 << QStringList{"1.", "仪器序列号"};
    // The cover takes section 2 and the next page the other three. A fifth chart no longer fits
    // there, which makes the third page of the row below.
    QTest::newRow("slm 4") << QLXAppType::slm << QList<QLXChartType>(4, L) << 2
                           << QStringList{"3.LAF", "4.LAF", "5.LAF"};
    QTest::newRow("slm 5") << QLXAppType::slm << QList<QLXChartType>(5, L) << 3 << QStringList{"6.LAF"};
    QTest::newRow("statistic") << QLXAppType::statistic << QList<QLXChartType>{L, QLXChartType::stepArea} << 2
                               << QStringList{"3.LAF LN分布"};
    // Chart 0 on the cover, then its table, chart 1 and the table of chart 1 as 3, 4 and 5 on one
    // page: two pages in all.
    QTest::newRow("fft spectra") << QLXAppType::fft << QList<QLXChartType>(2, QLXChartType::fft) << 2
                                 << QStringList{"3.Lp 频谱分析", "4.Lp 频谱分析", "5.Lp 频谱分析", "1k"};
    // Two blocks to a page: sections 3 and 4 on the second page and the table numbered 5 alone on
    // the third.
    QTest::newRow("oct1 bars") << QLXAppType::oct1 << QList<QLXChartType>(2, QLXChartType::bar) << 3
                               << QStringList{"5.LAF", "LAF (dB)"};
    // The same sections as for the row above, but one to a page: the cover and three more.
    QTest::newRow("oct3 bars") << QLXAppType::oct3 << QList<QLXChartType>(2, QLXChartType::bar) << 4
                               << QStringList{"5.LAF"};
}

void TstReportExport::writesEveryKind()
{
    QFETCH(QLXAppType, app);
    QFETCH(QList<QLXChartType>, charts);
    QFETCH(int, pages);
    QFETCH(QStringList, lastPageHeadings);
    auto r = record(app);
    QVERIFY(r);
    setCharts(*r->historyCfg, app, charts);
    QLXHistoryReportExport exporter(r, r->historyCfg, app);
    // Checked on the document itself, so a wrong page count shows even where the PDF tools for
    // reading it back are not installed.
    QCOMPARE(exporter.buildDocument().pageCount(), pages);

    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("out"))); // a report makes no folder
    const QString path = m_dir.filePath(QStringLiteral("out/report.pdf"));
    // Runs the event loop until the export's coroutine has ended, so the file can be read on the
    // next line.
    QCoro::waitFor(exporter.createPdf(path));
    const QByteArray bytes = readTestFile(path);
    QVERIFY(bytes.startsWith("%PDF"));
    // No chart was captured here.
    QTRY_COMPARE(m_toasts, QStringList{charts.isEmpty() ? kWritten : writtenWithout(int(charts.size()))});
    if (!charts.isEmpty() && app == QLXAppType::slm) {
        // The English wording is checked on the sound level rows that have charts. This report
        // gets a file of its own because `path` is read back below for its Chinese headings, and
        // the language is set back afterwards.
        QLXConfig::to()->usrConfig->language.set(1);
        QCoro::waitFor(exporter.createPdf(m_dir.filePath(QStringLiteral("out/report-en.pdf"))));
        QCOMPARE(m_toasts.last(),
                 QStringLiteral("Report exported without %1 of its charts").arg(charts.size()));
        QLXConfig::to()->usrConfig->language.set(0);
    }
    // From here on the text is read out of the written file, which needs the tools. The checks
    // above have run by now.
    if (!havePoppler())
        QSKIP("poppler-utils not installed");
    QCOMPARE(pdfPageCount(path), pages);
    const QString cover = pdfText(path, 1);
    for (const char *text :
         {"噪声监测报告", "MONITORING REPORT", "1.噪声数据", "测试名称", "莫尔瓦内声学科技有限公司"})
        QVERIFY2(cover.contains(QString::fromUtf8(text)), text);
    const QString last = pdfText(path, pages);
    for (const QString &h : lastPageHeadings)
        QVERIFY2(last.contains(h), qPrintable(h + QStringLiteral(" in ") + last));
}

void TstReportExport::captureWithoutPrintCharts()
{
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, QList<QLXChartType>(3, QLXChartType::line));
    // Planted so that a picture left by an earlier export can be told from no picture.
    for (const auto &c : r->historyCfg->list.items())
        c->imageBytes = "stale";
    int finished = 0;
    // Never shown and without a parent: the capture must come to its end without a paint event or
    // a window.
    QLXPdfPrepareImages panel(
        QLXAppType::slm, r->historyCfg, r, [&] { ++finished; }, 650, 200);
    for (const auto &c : r->historyCfg->list.items())
        QVERIFY(c->imageBytes.isEmpty()); // no picture of an earlier export is used
    QCOMPARE(panel.captureKeys().size(), 3);
    QCOMPARE(panel.coverText()->key(), QStringLiteral("正在导出,请稍后..."));
    QTRY_COMPARE(finished, 1);
    // Time for a second call of the completion callback, which would write the report twice.
    QTest::qWait(20);
    QCOMPARE(finished, 1);
    QVERIFY(panel.saving.value());
    QCOMPARE(panel.coverText()->key(), QStringLiteral("正在保存到文件"));

    // An empty chart list is saving at once.
    auto empty = std::make_shared<QLXSLMHistoryCfg>();
    empty->list.clear();
    QLXPdfPrepareImages none(
        QLXAppType::slm, empty, r, [] {}, 650, 200);
    QVERIFY(none.saving.value());
}

void TstReportExport::captureStoresPictures()
{
    KitWindow win;
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &a) { return new FakePrintChart(a); };
    auto r = record(QLXAppType::oct3);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::oct3, {QLXChartType::bar, QLXChartType::line, QLXChartType::bar});
    int finished = 0;
    // Placed in the shown window, because the fake charts ask for their capture only after they
    // have been painted.
    auto *panel = new QLXPdfPrepareImages(
        QLXAppType::oct3, r->historyCfg, r, [&] { ++finished; }, 1200, 400, win.window.get());
    panel->resize(1300, 500);
    panel->show();
    QTRY_COMPARE(finished, 1);
    // A chart that is no print chart stays a picture: lossless, at 300 ppi
    // or more of the room it prints in.
    const QSize print = QLXPdfChartPage::printChartSize();
    for (int i = 0; i < 3; ++i) {
        QImage img;
        QVERIFY(img.loadFromData(r->historyCfg->list.at(i)->imageBytes, "PNG"));
        // Pixels divided by inches, at 72 points to the inch. A room 480 points wide, for example,
        // is 6.67 inches and needs a picture at least 2000 pixels wide.
        QVERIFY(img.width() * 72.0 / QLXPdfChartPage::pictureRoom().width() >= 300);
        // The same proportions as the printed chart, so the picture is not stretched when it is
        // placed on the page.
        QVERIFY(qAbs(double(img.width()) / img.height() - double(print.width()) / print.height()) < 0.01);
        // The colour holds the chart's index, so this also shows that each picture was stored with
        // its own chart and not with a neighbour.
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(0, 0, 200 + i));
    }
    // A second request of a captured chart changes nothing.
    const QString key = panel->captureKeys().first();
    // A marker that no capture could produce: if the second request stored anything, it would be
    // overwritten.
    r->historyCfg->list.at(0)->imageBytes = "kept";
    panel->onSaveToImage(0, key);
    QTest::qWait(10);
    QCOMPARE(r->historyCfg->list.at(0)->imageBytes, QByteArray("kept"));
    QCOMPARE(finished, 1);

    // Closed after the first capture: the others keep no picture and
    // their late requests find nothing.
    setCharts(*r->historyCfg, QLXAppType::oct3, QList<QLXChartType>(3, QLXChartType::bar));
    qlxPdfHistoryChartFactory() = nullptr;
    auto *early = new QLXPdfPrepareImages(
        QLXAppType::oct3, r->historyCfg, r, [] {}, 1200, 400, win.window.get());
    const QStringList keys = early->captureKeys();
    // Charts 1 and 2 are marked as done by hand, which leaves chart 0 as the one capture still
    // under way.
    early->captured[keys[1]] = true; // hold off the seam's own completion
    early->captured[keys[2]] = true;
    early->onSaveToImage(0, keys[0]);
    // Deleted before the event loop runs again, so the capture asked for above is still pending.
    // It must then store no picture and must not touch the deleted panel.
    delete early;
    QTest::qWait(10);
    QVERIFY(r->historyCfg->list.at(0)->imageBytes.isEmpty());
}

void TstReportExport::exportFlow()
{
    KitWindow win;
    recordToasts();
    auto dialogs = std::make_unique<FakeDialogs>();
    // Ownership goes to the installed dialogs on the next line. The bare pointer lets the test
    // change the answers and read what was asked until cleanup() removes them.
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    auto r = record(QLXAppType::fft);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::fft, {QLXChartType::fft, QLXChartType::line});
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::fft);

    // Cancelled: nothing happens.
    fake->chosen.clear();
    exporter.onExportReport();
    // The suggestion is built from the record's file name, `rec-4.tsv`, and not from the name
    // `rec` given to the factory.
    QCOMPARE(fake->seenName, QStringLiteral("噪声监测报告-rec-4.pdf"));
    QVERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // Records whose names are too long for the file system and differ only
    // in their last character: each suggests a name of its own that fits
    // (255 bytes, less the temporary name's ".XXXXXX") and keeps that end.
    const QString recordPath = r->path;
    QSet<QString> suggested;
    for (int i = 1; i <= 5; ++i) {
        // The character takes 3 bytes in UTF-8, so 83 of them, the digit and `.tsv` make 254
        // bytes, a name a file system with a limit of 255 still takes. The report's prefix adds 19
        // bytes, so the suggestion would come to 273 and has to be shortened. Only the path is
        // changed; no such file is made.
        r->path = m_dir.filePath(QString(83, QChar(0x58F0)) + QString::number(i) + QStringLiteral(".tsv"));
        exporter.onExportReport();
        // 255 less the 7 bytes of `.XXXXXX` leaves 248. The size is taken in bytes, as the limit
        // counts bytes and not characters.
        QVERIFY2(fake->seenName.toUtf8().size() <= 248, qPrintable(fake->seenName));
        // The end check asks for the repeated character right before the digit: the cut is made
        // further forward and the part that tells the records apart is kept.
        QVERIFY2(fake->seenName.startsWith(QStringLiteral("噪声监测报告-") + QChar(0x58F0)) &&
                     fake->seenName.endsWith(QChar(0x58F0) + QString::number(i) + QStringLiteral(".pdf")),
                 qPrintable(fake->seenName));
        suggested.insert(fake->seenName);
    }
    QCOMPARE(suggested.size(), 5);
    r->path = recordPath;

    // With charts: the panel captures, closes and the report is written once.
    const QString path = m_dir.filePath(QStringLiteral("flow.pdf"));
    // Chosen without a suffix: the exporter adds `.pdf`, which is why `path` is the file waited
    // for.
    fake->chosen = m_dir.filePath(QStringLiteral("flow"));
    exporter.onExportReport();
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    auto *body =
        win.overlay->panelContent(QStringLiteral("prepare_create_pdf"))->findChild<QLXPdfPrepareImages *>();
    QVERIFY(body);
    // The size at which this kind's charts are laid out for their capture.
    QCOMPARE(body->box()->size(), QSize(650, 200));
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{writtenWithout(2)}); // no print chart for them here
    if (havePoppler())
        QCOMPARE(pdfPageCount(path), 2);

    // The panel's close button before completion writes the report at once,
    // saying what it lacks.
    QFile::remove(path);
    m_toasts.clear();
    r->historyCfg->list.clear();
    static_cast<QLXFFTHistoryCfg &>(*r->historyCfg).addChart(QLXChartType::line);
    // A plain widget never calls `onCapture`, so the panel would wait without end and only its
    // close button can finish the export.
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &) { return new QWidget; }; // never asks
    exporter.onExportReport();
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // Time for a report written too early to show up; the file was removed above, so its absence
    // means nothing was written.
    QTest::qWait(20);
    QVERIFY(!QFile::exists(path));
    QLXModalWinWidget *window = panelWindow(win.overlay);
    QVERIFY(window);
    clickOn(window->closeButton());
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{writtenWithout(1)});
    // The next export is whole again.
    QFile::remove(path);
    // The panel ends by itself again, with no click. The chart still gets no picture without a
    // factory, so the toast is the same as for the closed panel.
    qlxPdfHistoryChartFactory() = nullptr;
    m_toasts.clear();
    exporter.onExportReport();
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{writtenWithout(1)});
}

void TstReportExport::exportPanelBlocksThePage()
{
    KitWindow win;
    int clicks = 0;
    addPageBeneath(win.window.get(), &clicks);
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line});
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &) { return new QWidget; }; // never asks
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    // Goes straight to the panel, past the save dialog, so this test needs no fake dialogs.
    exporter._prepareCreatePdf(m_dir.filePath(QStringLiteral("blocked.pdf")));
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // A point near the window's edge, outside the panel, where only the backdrop lies over the
    // page.
    const QPoint corner(5, 5);
    // The backdrop darkens the page.
    const QColor shown = win.window->grab().toImage().pixelColor(corner);
    // Black at an opacity of 0x66, which is 102 of 255, over white gives 255 - 102 = 153. The
    // margin of 2 allows for rounding in the blending.
    QVERIFY2(qAbs(shown.red() - (255 - 0x66)) <= 2, qPrintable(shown.name()));
    clickAt(win.window.get(), corner);
    clickAt(win.window.get(), QPoint(win.window->width() - 5, win.window->height() - 5));
    QCOMPARE(clicks, 0);
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // Closed: the page takes clicks again.
    QLXModalWinWidget *window = panelWindow(win.overlay);
    QVERIFY(window);
    clickOn(window->closeButton());
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // Lets the overlay finish leaving the window, so that the next click meets the page.
    QTest::qWait(10);
    clickAt(win.window.get(), corner);
    QCOMPARE(clicks, 1);
}

void TstReportExport::exportPanelTakesTheClicksQueuedWhileTheReportIsBuilt()
{
    // The report is built without the window answering; a click made on
    // the panel meanwhile is the panel's, not the page's, whenever the
    // window gets to it.
    KitWindow win;
    QLXOverlay::setAnimationsEnabled(true); // as the user sees it
    // Switched off again even if a check below returns early, since the setting is shared by all
    // overlays and the other tests count on panels that open and close without delay.
    const auto animationsOff = qScopeGuard([] { QLXOverlay::setAnimationsEnabled(false); });
    int clicks = 0;
    addPageBeneath(win.window.get(), &clicks);
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line});
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &a) { return new FakePrintChart(a); };
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    const QString path = m_dir.filePath(QStringLiteral("busy.pdf"));
    exporter._prepareCreatePdf(path);
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    auto *body =
        win.overlay->panelContent(QStringLiteral("prepare_create_pdf"))->findChild<QLXPdfPrepareImages *>();
    QVERIFY(body);
    // The user clicks as the panel turns to saving the file.
    const QPoint corner(5, 5);
    QWidget *window = win.window.get();
    // The click is queued at the moment `saving` turns true, just before the report is built, and
    // is delivered when the event loop gets to run again. By then it must still meet the overlay.
    // `body` is the watcher's context, so the watcher does not outlive the panel.
    ever(body->saving, body, [body, window, corner] {
        if (body->saving.value())
            queueClick(window, corner);
    });
    // The backdrop is there from the panel's first frame.
    const QColor shown = win.window->grab().toImage().pixelColor(corner);
    QVERIFY2(qAbs(shown.red() - (255 - 0x66)) <= 2, qPrintable(shown.name()));
    QTRY_VERIFY(QFile::exists(path));
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // Time for the queued click to arrive after the panel has gone; without it the count could be
    // read too soon.
    QTest::qWait(20);
    QCOMPARE(clicks, 0);
}

namespace {
// Counts the paint events of the report's panel: its window and all in it.
class PanelPaints : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A paint event counts when the painted object or one of its ancestors belongs to the
        // panel. The walk stops at the first match, so a widget inside both the body and the
        // window counts once per event.
        if (event->type() == QEvent::Paint)
            for (QObject *o = watched; o; o = o->parent())
                if (qobject_cast<QLXModalWinWidget *>(o) || qobject_cast<QLXPdfPrepareImages *>(o)) {
                    ++count;
                    break;
                }
        // Only looks on: false lets the event go on to its receiver.
        return false;
    }
};
} // namespace

void TstReportExport::exportPanelIsOnScreenBeforeTheChartsAreDrawn()
{
    // Drawing a long record's charts holds the window: the panel must have
    // been painted before the first chart is made, or the screen keeps
    // showing the closed save dialog for the whole export.
    KitWindow win;
    recordToasts();
    auto dialogs = std::make_unique<FakeDialogs>();
    dialogs->chosen = m_dir.filePath(QStringLiteral("shown.pdf"));
    FileDialogs::install(std::move(dialogs));
    PanelPaints paints;
    // Installed on the application, the filter sees the paint events of the panel's widgets
    // although they do not exist yet.
    qApp->installEventFilter(&paints);
    // Declared after `paints`, so it is destroyed first: the filter is taken off before the object
    // it points to is gone.
    const auto unfilter = qScopeGuard([&paints] { qApp->removeEventFilter(&paints); });
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line});
    // Shared with the factory, which is copied into a global and cleared only in cleanup(), after
    // the locals here have ended.
    auto paintsAtCharts = std::make_shared<QList<int>>();
    qlxPdfHistoryChartFactory() = [paintsAtCharts, &paints](const QLXPdfHistoryChartArgs &a) {
        *paintsAtCharts << paints.count;
        return new FakePrintChart(a);
    };
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    exporter.onExportReport();
    QTRY_VERIFY(QFile::exists(m_dir.filePath(QStringLiteral("shown.pdf"))));
    // The factory ran once per chart, so the first entry is the number of paints before the first
    // chart was made.
    QCOMPARE(paintsAtCharts->size(), 2);
    QVERIFY2(paintsAtCharts->first() > 0, "the first chart was made before the panel was painted");
    QTRY_COMPARE(m_toasts, QStringList{kWritten});
}

void TstReportExport::closeButtonWritesWhatWasCaptured()
{
    // Three charts, the last of which never asks for its capture: a double
    // tap on the close button writes the report once, at once, with the two
    // pictures taken, over the file the user agreed to replace; a capture
    // that ends meanwhile writes nothing more.
    KitWindow win;
    recordToasts();
    auto dialogs = std::make_unique<FakeDialogs>();
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    const QString path = m_dir.filePath(QStringLiteral("partial.pdf"));
    QVERIFY(writeTestFile(path, "%PDF-1.4 an older report"));
    fake->chosen = path;
    fake->answer = FileDialogs::Replace::replace;
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, QList<QLXChartType>(3, QLXChartType::line));
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    // Counts image objects by their dictionary entry in the raw bytes, so it works without any PDF
    // tool.
    auto pictures = [](const QByteArray &pdf) { return int(pdf.count("/Subtype /Image")); };
    // The page frame brings pictures of its own. This count, taken while no chart has one, is what
    // the later counts are measured against.
    const int framePictures = pictures(exporter.buildDocument().save()); // no chart captured
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &a) -> QWidget * {
        return a.index < 2 ? new FakePrintChart(a) : new QWidget;
    };

    exporter.onExportReport();
    QCOMPARE(fake->asked, QStringList{path});
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    auto *body =
        win.overlay->panelContent(QStringLiteral("prepare_create_pdf"))->findChild<QLXPdfPrepareImages *>();
    QVERIFY(body);
    // Waits for the second picture; the first is then checked without waiting, as the charts are
    // captured in order.
    QTRY_VERIFY(!r->historyCfg->list.at(1)->imageBytes.isEmpty());
    QVERIFY(!r->historyCfg->list.at(0)->imageBytes.isEmpty());
    QTest::qWait(20);
    // With one chart outstanding the export must not have begun to save, and the older report must
    // still be in place.
    QVERIFY(!body->saving.value());
    QCOMPARE(readTestFile(path), QByteArray("%PDF-1.4 an older report"));

    QLXModalWinWidget *window = panelWindow(win.overlay);
    QVERIFY(window);
    QWidget *close = window->closeButton();
    // Worked out while the panel is still open, in window coordinates, since queueClick() finds
    // its receiver by position.
    const QPoint at = close->mapTo(win.window.get(), close->rect().center());
    // Both clicks are in the queue before either is handled, as with a fast double tap: the second
    // arrives whatever the first has set going.
    queueClick(win.window.get(), at);
    queueClick(win.window.get(), at);
    // Called before the event loop has run, so the capture of the third chart overlaps with the
    // clicks above. The report must still count that chart as missing.
    body->onSaveToImage(2, body->captureKeys().at(2)); // ends while the file is written
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{writtenWithout(1)});
    // Time for a second report or a second toast to appear, which the unchanged toast list below
    // rules out.
    QTest::qWait(50);
    const QByteArray pdf = readTestFile(path);
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(pictures(pdf), framePictures + 2);
    QCOMPARE(m_toasts, QStringList{writtenWithout(1)}); // the third was not captured
    if (havePoppler()) {
        QCOMPARE(pdfPageCount(path), 2);
        for (const char *heading : {"2.LAF", "3.LAF", "4.LAF"})
            QVERIFY2(pdfText(path).contains(QString::fromUtf8(heading)), heading);
    }

    // A file that cannot be written: the close button brings the export's
    // lasting failure toast, and no other.
    QVERIFY(writeTestFile(m_dir.filePath(QStringLiteral("plain")), "x"));
    // `plain` is an ordinary file, so a path that treats it as a folder cannot be written. The
    // factory from above is still set, so the third chart keeps the panel open until its button is
    // clicked.
    fake->chosen = m_dir.filePath(QStringLiteral("plain/partial.pdf"));
    m_toasts.clear();
    m_toastMs.clear();
    exporter.onExportReport();
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    window = panelWindow(win.overlay);
    QVERIFY(window);
    clickOn(window->closeButton());
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{QStringLiteral("无法保存文件 partial.pdf: 文件夹不存在")});
    QCOMPARE(m_toastMs, QList<int>{QLXFunctions::lastingToastMs()});
}

void TstReportExport::slowSyncLeavesTheWindowFree()
{
    // The file is whole while its sync waits for the disk: the panel is
    // gone, the page answers, no second export starts, and the toast comes
    // once the sync ended.
    KitWindow win;
    recordToasts();
    int clicks = 0;
    addPageBeneath(win.window.get(), &clicks);
    auto dialogs = std::make_unique<FakeDialogs>();
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    const QString path = m_dir.filePath(QStringLiteral("slow.pdf"));
    fake->chosen = path;
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line});
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &a) { return new FakePrintChart(a); };
    // Keeps the sync of files in this folder waiting until release(), which stands in for a slow
    // disk without depending on real timing.
    HeldSync held(m_dir.path());
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    exporter.onExportReport();
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(held.held(), 1);
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    // The whole content can be read although the sync has not ended. Success is not announced yet,
    // because the toast waits for the sync.
    QVERIFY(readTestFile(path).startsWith("%PDF"));
    QVERIFY(m_toasts.isEmpty());
    QTest::qWait(10);
    clickAt(win.window.get(), QPoint(5, 5));
    QCOMPARE(clicks, 1);
    // Another page's export too: nothing asked, no panel, the user told.
    fake->seenName.clear();
    // A different exporter for the same record: that a save is still running is known across
    // exporters, so the refusal comes from any of them.
    QLXHistoryReportExport other(r, r->historyCfg, QLXAppType::slm);
    other.onExportReport();
    QVERIFY(fake->seenName.isEmpty());
    QVERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QCOMPARE(m_toasts, QStringList{QStringLiteral("报告仍在保存中,请稍后")});
    held.release();
    QTRY_COMPARE(m_toasts.last(), kWritten);
    // One sync in total, so the refused export wrote no file of its own.
    QCOMPARE(held.ended(), 1);
}

void TstReportExport::pageRebuiltWhileThePanelIsOpenWritesTheReport()
{
    // The page, and its exporter, go while the second chart is not captured:
    // the report is written with the first one's picture, and said.
    KitWindow win;
    recordToasts();
    auto dialogs = std::make_unique<FakeDialogs>();
    const QString path = m_dir.filePath(QStringLiteral("rebuilt.pdf"));
    dialogs->chosen = path;
    FileDialogs::install(std::move(dialogs));
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, QList<QLXChartType>(2, QLXChartType::line));
    auto pictures = [](const QByteArray &pdf) { return int(pdf.count("/Subtype /Image")); };
    // The pictures of the page frame alone, counted before any chart has been captured.
    const int framePictures =
        pictures(QLXHistoryReportExport(r, r->historyCfg, QLXAppType::slm).buildDocument().save());
    qlxPdfHistoryChartFactory() = [](const QLXPdfHistoryChartArgs &a) -> QWidget * {
        return a.index == 0 ? new FakePrintChart(a) : new QWidget;
    };
    // Stands in for the page as the exporter's parent. Deleting it deletes the exporter too, so
    // `exporter` must not be used after that.
    auto *page = new QObject;
    auto *exporter = new QLXHistoryReportExport(r, r->historyCfg, QLXAppType::slm, page);
    exporter->onExportReport();
    QVERIFY(win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_VERIFY(!r->historyCfg->list.at(0)->imageBytes.isEmpty());
    delete page;
    QTRY_VERIFY(!win.overlay->isPanelOpen(QStringLiteral("prepare_create_pdf")));
    QTRY_COMPARE(m_toasts, QStringList{writtenWithout(1)});
    // One picture above those of the frame: what was captured before the exporter went is in the
    // report.
    QCOMPARE(pictures(readTestFile(path)), framePictures + 1);
}

void TstReportExport::exportErrors()
{
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    // A folder that cannot be made: the toast names the file and why, in the UI language.
    writeTestFile(m_dir.filePath(QStringLiteral("plain")), "x");
    QCoro::waitFor(exporter.createPdf(m_dir.filePath(QStringLiteral("plain/report.pdf"))));
    QCOMPARE(m_toasts, QStringList{QStringLiteral("无法保存文件 report.pdf: 文件夹不存在")});
    // It stays long enough to be read after a long export.
    QCOMPARE(m_toastMs.first(), QLXFunctions::lastingToastMs());
    // A lower bound on the time itself, so shortening the lasting toast would show here and not
    // pass through the comparison above.
    QVERIFY(QLXFunctions::lastingToastMs() >= 8000);
    QLXConfig::to()->usrConfig->language.set(1);
    QCoro::waitFor(exporter.createPdf(m_dir.filePath(QStringLiteral("plain/report.pdf"))));
    QCOMPARE(m_toasts.last(), QStringLiteral("Could not save file report.pdf: the folder does not exist"));
    QLXConfig::to()->usrConfig->language.set(0);
    // A full disk: the report that was there before stays whole.
    SmallFileSystem fs;
    // Such a file system cannot be mounted in all environments; where it is not, this part is left
    // out and the rest of the test goes on.
    if (fs.isMounted()) {
        const QString path = fs.filePath(QStringLiteral("report.pdf"));
        QVERIFY(writeTestFile(path, "%PDF-1.4 an older report"));
        // Filled only after the older report is in place, so writing the new one has to fail for
        // lack of space.
        QVERIFY(fs.fill());
        QCoro::waitFor(exporter.createPdf(path));
        QCOMPARE(m_toasts.last(), QStringLiteral("无法保存文件 report.pdf: 磁盘空间不足"));
        QCOMPARE(readTestFile(path), QByteArray("%PDF-1.4 an older report"));
    }
    // A file held open by another program.
    QLXHistoryReportExport::_showExportError({QStringLiteral("sharing violation"), true, 32});
    QCOMPARE(m_toasts.last(), QStringLiteral("文件被占用,无法导出报告"));
    // Code 32 above swaps the system's text for a message of the program's own. Another code, here
    // 5, passes the system's text through unchanged.
    QLXHistoryReportExport::_showExportError({QStringLiteral("denied"), true, 5});
    QCOMPARE(m_toasts.last(), QStringLiteral("denied"));
    QCOMPARE(m_toastMs.last(), QLXFunctions::lastingToastMs());
}

void TstReportExport::oneFontForBothScripts_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<int>("language");
    // Language 0 is Chinese and 1 English, and each kind is tried in both, because the two draw on
    // different scripts for their headings.
    for (QLXAppType app : kAllAppTypes)
        for (int language : {0, 1})
            QTest::addRow("%s %s", qPrintable(qlxapp::cfgKey(app)), language ? "en" : "zh")
                << app << language;
}

void TstReportExport::oneFontForBothScripts()
{
    QFETCH(QLXAppType, app);
    QFETCH(int, language);
    QLXConfig::to()->usrConfig->language.set(language);
    auto r = record(app);
    QVERIFY(r);
    // A spectrum chart where the kind has one, so its table is printed too.
    const QLXChartType first = app == QLXAppType::fft                               ? QLXChartType::fft
                               : app == QLXAppType::oct1 || app == QLXAppType::oct3 ? QLXChartType::bar
                                                                                    : QLXChartType::line;
    setCharts(*r->historyCfg, app, {first, QLXChartType::line});
    QLXHistoryReportExport exporter(r, r->historyCfg, app);
    const QString path = m_dir.filePath(QStringLiteral("fonts.pdf"));
    QCoro::waitFor(exporter.createPdf(path));
    // Latin-1 maps each byte to one character, so the binary parts of the file go through the text
    // search without being lost or merged.
    const QString pdf = QString::fromLatin1(readTestFile(path));
    // Chinese, Latin letters and digits on every page come from one embedded font.
    QCOMPARE(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/FontDescriptor"))), 1);
    // A return and not a skip: the count above has already decided the test, and the tool only
    // confirms it.
    if (!havePoppler())
        return;
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished(10000));
    const QStringList lines =
        QString::fromUtf8(fonts.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3); // two head lines and the one font
}

void TstReportExport::chartPicturesAreLossless()
{
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line});
    // Hairlines and small text, which a lossy encoding smears.
    QImage chart(650, 200, QImage::Format_ARGB32);
    chart.fill(Qt::white);
    {
        QPainter p(&chart);
        for (int x = 0; x < 650; x += 7)
            p.drawLine(x, 0, x, 199);
        p.drawText(QPointF(20, 100), QStringLiteral("10:00:05 LAF 45.3 dB"));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(chart.save(&buffer, "PNG"));
    r->historyCfg->list.at(0)->imageBytes = png;
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    const QString path = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QCoro::waitFor(exporter.createPdf(path));
    const QByteArray pdf = readTestFile(path);
    // Makes sure that a picture was embedded at all; without this the next check would hold for a
    // report that has none.
    QVERIFY(pdf.contains("/Subtype /Image"));
    // The PDF filter name for JPEG data, which is lossy.
    QVERIFY(!pdf.contains("/DCTDecode"));
}

void TstReportExport::clientReportKeepsEverything_data()
{
    oneFontForBothScripts_data(); // every kind in both languages
}

void TstReportExport::clientReportKeepsEverything()
{
    // A report of 100-character names, all its charts drawn by the print
    // charts, read back as a client would.
    QFETCH(QLXAppType, app);
    QFETCH(int, language);
    if (!havePoppler())
        QSKIP("poppler-utils not installed");
    QLXConfig::to()->usrConfig->language.set(language);
    KitWindow win;
    // The real print charts, so the whole way from the record to the drawn page is covered and not
    // the fakes of the other tests.
    qlxPdfHistoryChartFactory() = qlxPrintHistoryChart;
    RecordSpec spec;
    spec.app = app;
    spec.rows = 6;
    // With 6 rows at least one has missing values. The text check below makes sure they are not
    // printed as the word NaN.
    spec.nanEvery = 5;
    spec.fftBins = 24000;
    // Fills the middle with `x` up to 100 characters. The survey name has 46 characters at its
    // start and 4 at its end, so it gets 50. The distinct end shows if a name was cut. The two
    // parts together must not be longer than 100.
    auto name = [](const QString &start, const QString &end) {
        return start + QString(100 - start.size() - end.size(), QLatin1Char('x')) + end;
    };
    const QString shortName = name(QStringLiteral("Client_North_Boundary_Night_Survey_2024-06-15_"), "XYZ1");
    const QString model = name(QStringLiteral("声级计 Sound Level Meter Model "), "END9");
    const QString path = m_dir.filePath(shortName + QStringLiteral(".tsv"));
    QVERIFY(RecordGenerator::write(path, spec));
    auto r = qlxCreateHistoryData(app, shortName, spec.sn, path);
    QVERIFY(r && r->loadFile(path));
    r->deviceName = model;
    const QLXChartType spectrum = app == QLXAppType::fft                               ? QLXChartType::fft
                                  : app == QLXAppType::oct1 || app == QLXAppType::oct3 ? QLXChartType::bar
                                  : app == QLXAppType::statistic ? QLXChartType::stepArea
                                                                 : QLXChartType::line;
    setCharts(*r->historyCfg, app, {spectrum, QLXChartType::line});
    if (spectrum == QLXChartType::bar)
        r->historyCfg->list.at(0)->listContent = RecordGenerator::bandKeys();
    QLXHistoryReportExport exporter(r, r->historyCfg, app);
    const QString pdf =
        m_dir.filePath(QStringLiteral("client-%1-%2.pdf").arg(qlxapp::cfgKey(app)).arg(language));
    exporter._prepareCreatePdf(pdf);
    // More than the usual wait, as a record of 24,000 bins takes longer to draw.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 20000);
    // Names a folder that gets a copy of the report to look at. QFile::copy() does not replace a
    // file, so a copy of an earlier run stays as it was.
    if (!qEnvironmentVariableIsEmpty("TARVIK_KEEP_REPORTS"))
        QFile::copy(pdf,
                    QDir(qEnvironmentVariable("TARVIK_KEEP_REPORTS")).filePath(QFileInfo(pdf).fileName()));

    QString text = pdfText(pdf);
    QVERIFY(!text.contains(QStringLiteral("NaN")));
    // The ellipsis character: no text was shortened to fit.
    QVERIFY(!text.contains(QChar(0x2026)));
    // Long names are broken over lines, so white space is taken out of the page text, and out of
    // the expected names below, before they are compared.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString &whole : {shortName, model})
        QVERIFY2(text.contains(QString(whole).remove(QLatin1Char(' '))), qPrintable(whole));
    // One font; no chart is a picture: the only pictures are the page's own.
    auto run = [](const QString &tool, const QStringList &args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QCOMPARE(run(QStringLiteral("pdffonts"), {pdf}).size(), 3);
    const int pages = pdfPageCount(pdf);
    // A report page with nothing in its content, to learn how many pictures the frame alone puts
    // on a page.
    QLXPdfDocument plain;
    plain.addPage(std::make_shared<QLXPdfReportStyle>(std::make_shared<QLXPdfGap>(0, 0)));
    const QString framePath = m_dir.filePath(QStringLiteral("frame.pdf"));
    QVERIFY(writeTestFile(framePath, plain.save()));
    // The tool prints two head lines before its list.
    const int frameImages = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), framePath}).size() - 2;
    QCOMPARE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).size() - 2,
             pages * frameImages);
    // Every band of the record is labelled on its chart as in its table.
    if (spectrum == QLXChartType::bar) {
        const QString chartPage = pdfText(pdf, 1);
        // Compared word by word, so that a label such as 50 is not taken as found within 250.
        for (double hz : RecordGenerator::bandFrequencies(app))
            QVERIFY2(chartPage.split(QRegularExpression(QStringLiteral("\\s+")))
                         .contains(qlxpdfcells::frequencyLabel(hz)),
                     qPrintable(qlxpdfcells::frequencyLabel(hz)));
    }
}

void TstReportExport::tableTallerThanAPageGoesOnUnderItsHeadRow()
{
    // Every band of a 1/3-octave record under a dozen keys: more than a page.
    auto r = record(QLXAppType::oct3);
    QVERIFY(r);
    setCharts(*r->historyCfg, QLXAppType::oct3, {QLXChartType::bar});
    r->historyCfg->list.at(0)->listContent = RecordGenerator::bandKeys();
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::oct3);
    const QLXPdfDocument document = exporter.buildDocument();
    QByteArray none;
    QBuffer buffer(&none);
    buffer.open(QIODevice::WriteOnly);
    // Serves only as the device texts are measured on; what it writes into the buffer is not used.
    QPdfWriter measure(&buffer);
    // At 72 dots per inch a device unit is one point, so the measured height can be compared with
    // the page's content height.
    measure.setResolution(72);
    for (int i = 0; i < document.pageCount(); ++i) {
        auto *page = dynamic_cast<QLXPdfReportStyle *>(document.pages()[size_t(i)].get());
        QVERIFY(page && page->content);
        // Laid out with no limit on the height, which gives the height the content really needs. A
        // limit would hide an overflow.
        const double h =
            page->content->layout(QLXPdfContext{&measure}, QLXPdfReportStyle::contentWidth(), kPdfInf)
                .height();
        QVERIFY2(h <= QLXPdfReportStyle::contentHeight(),
                 qPrintable(QStringLiteral("page %1: %2 pt").arg(i + 1).arg(h)));
    }
    if (!havePoppler())
        QSKIP("poppler-utils not installed");
    const QString path = m_dir.filePath(QStringLiteral("tall.pdf"));
    QVERIFY(writeTestFile(path, document.save()));
    int heads = 0;
    QStringList words;
    for (int i = 1; i <= pdfPageCount(path); ++i) {
        const QString text = pdfText(path, i);
        heads += text.count(QStringLiteral("频率 (Hz)"));
        words += text.split(QRegularExpression(QStringLiteral("\\s+")));
    }
    // The table is split once and the head row is printed again above its second part.
    QCOMPARE(heads, 2);
    // Both parts of the table: the same columns, every text at one size.
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    for (size_t i = 1; i < document.pages().size(); ++i) // after the cover
        collectTables(document.pages()[i], tables);
    QCOMPARE(tables.size(), size_t(2));
    QCOMPARE(tables[0]->columnWidths(), tables[1]->columnWidths());
    // Joining the sizes of both parts gives no more than those of the first, so the second part
    // adds no size of its own. The next check says that there is just one.
    QCOMPARE(shownTextSizes(tables[0]) + shownTextSizes(tables[1]), shownTextSizes(tables[0]));
    QCOMPARE(shownTextSizes(tables[0]).size(), 1);
    for (double hz : RecordGenerator::bandFrequencies(QLXAppType::oct3))
        QVERIFY2(words.contains(qlxpdfcells::frequencyLabel(hz)),
                 qPrintable(qlxpdfcells::frequencyLabel(hz)));
}

void TstReportExport::longModelKeepsEveryBlockWhole_data()
{
    oneFontForBothScripts_data(); // every kind in both languages
}

void TstReportExport::longModelKeepsEveryBlockWhole()
{
    // A model of 600 Chinese characters makes the information table tall:
    // what the cover has no room for goes whole to the next page.
    QFETCH(QLXAppType, app);
    QFETCH(int, language);
    QLXConfig::to()->usrConfig->language.set(language);
    auto r = record(app);
    QVERIFY(r);
    // Five characters 120 times, which makes 600.
    r->deviceName = QStringLiteral("声级计型号").repeated(120);
    const QLXChartType first = app == QLXAppType::fft                               ? QLXChartType::fft
                               : app == QLXAppType::oct1 || app == QLXAppType::oct3 ? QLXChartType::bar
                               : app == QLXAppType::statistic                       ? QLXChartType::stepArea
                                                                                    : QLXChartType::line;
    setCharts(*r->historyCfg, app, {first, QLXChartType::line});
    // A drawing with 10 pt text, at the size charts are printed.
    const QSize size = QLXPdfChartPage::printChartSize();
    // A vector drawing, so its text size depends on the size at which it is placed: shrinking the
    // picture to fit the page would make its 10 pt text smaller.
    const QByteArray picture = qlxpdf::vectorPicture(QSizeF(size), [](QPaintDevice &device) {
        QPainter p(&device);
        QFont f;
        f.setPointSizeF(10);
        p.setFont(f);
        p.drawText(QPointF(20, 100), QStringLiteral("LAF 45.3 dB"));
        return true;
    });
    for (const auto &chart : r->historyCfg->list)
        chart->imageBytes = picture;
    QLXHistoryReportExport exporter(r, r->historyCfg, app);
    const QLXPdfDocument document = exporter.buildDocument();
    // Has to come before the checks below: they read the painted places and sizes of the nodes,
    // which are known only once the pages have been laid out and painted.
    const QByteArray bytes = document.save();
    QVERIFY(bytes.startsWith("%PDF"));
    if (!qEnvironmentVariableIsEmpty("TARVIK_KEEP_REPORTS"))
        writeTestFile(
            QDir(qEnvironmentVariable("TARVIK_KEEP_REPORTS"))
                .filePath(QStringLiteral("long-model-%1-%2.pdf").arg(qlxapp::cfgKey(app)).arg(language)),
            bytes);

    // Header height plus content height is where the footer begins; 0.01 pt allows for rounding.
    const double footerTop = QLXPdfReportStyle::kHeaderHeight + QLXPdfReportStyle::contentHeight() + 0.01;
    QList<int> numbers;
    int noiseBlocks = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        auto *page = dynamic_cast<QLXPdfReportStyle *>(document.pages()[size_t(i)].get());
        QVERIFY(page && page->content);
        // A failed check inside the lambda leaves only the lambda. The failure is recorded and the
        // walk goes on to the next node.
        forEachNode(page->content, [&](const QLXPdfNode &n) {
            const QString where = QStringLiteral("page %1").arg(i + 1);
            if (auto *chart = dynamic_cast<const QLXPdfChartPage *>(n.get()))
                numbers << chart->number;
            if (auto *table = dynamic_cast<const QLXPdfChartTablePage *>(n.get()))
                numbers << table->number;
            noiseBlocks += dynamic_cast<const QLXPdfNoiseDataPage *>(n.get()) != nullptr;
            const auto *text = dynamic_cast<const QLXPdfTextSpan *>(n.get());
            const auto *image = dynamic_cast<const QLXPdfImage *>(n.get());
            if (text && !text->text.isEmpty()) {
                QVERIFY2(text->shownFontSize() >= 7, qPrintable(where + ": " + text->text.left(20)));
                QVERIFY2(n->paintedRect().bottom() <= footerTop,
                         qPrintable(where + ": " + text->text.left(20)));
            }
            if (image && !image->isNull()) {
                // Printed at its own size: its texts keep theirs.
                QVERIFY2(n->size.height() >= size.height() && n->size.width() >= size.width(),
                         qPrintable(where));
                QVERIFY2(n->paintedRect().bottom() <= footerTop, qPrintable(where));
            }
        });
    }
    // Every block once, under its own number.
    std::sort(numbers.begin(), numbers.end());
    const bool spectrum = first == QLXChartType::fft || first == QLXChartType::bar;
    // With a spectrum chart first: chart 2, its table 3 and the line chart 4. Without a table the
    // line chart is 3. A block that was lost, printed twice or split into two numbered parts would
    // change this list.
    const QList<int> expected = spectrum ? QList<int>{2, 3, 4} : QList<int>{2, 3};
    QCOMPARE(numbers, expected);
    QCOMPARE(noiseBlocks, 1);
    if (!havePoppler())
        return;
    const QString path = m_dir.filePath(QStringLiteral("long-model.pdf"));
    QVERIFY(writeTestFile(path, bytes));
    QString text;
    for (int i = 1; i <= pdfPageCount(path); ++i)
        text += pdfText(path, i);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY(text.contains(r->deviceName));
    QVERIFY(text.contains(QStringLiteral("2.") + r->historyCfg->list.at(0)->listContent.first()));
    // Asked of the statistics kind only; for the other kinds the second half is true and nothing
    // is required.
    QVERIFY(text.contains(QStringLiteral("EA")) || app != QLXAppType::statistic);
}

void TstReportExport::infoTallerThanAPageLosesNoCell_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("value");   // 3,000 characters
    QTest::addColumn<bool>("everyValue"); // every value that long, not only the model
    // Words of their own, so the read-back can count them.
    const QString latin = QStringLiteral("Zyxwv ").repeated(500);
    // 5 characters 600 times, and above 6 characters 500 times, both make the 3,000 that the test
    // checks for.
    const QString chinese = QStringLiteral("甲乙丙丁戊").repeated(600);
    for (int language : {0, 1}) {
        const char *ui = language ? "en" : "zh";
        QTest::addRow("Latin model, %s", ui) << language << latin << false;
        QTest::addRow("Chinese model, %s", ui) << language << chinese << false;
        QTest::addRow("every value Chinese, %s", ui) << language << chinese << true;
    }
}

void TstReportExport::infoTallerThanAPageLosesNoCell()
{
    // An information table taller than a page goes on over pages: every
    // cell is printed whole, none below the footer, and the blocks after it
    // follow once.
    QFETCH(int, language);
    QFETCH(QString, value);
    QFETCH(bool, everyValue);
    QCOMPARE(value.size(), 3000);
    QLXConfig::to()->usrConfig->language.set(language);
    auto r = record(QLXAppType::slm);
    QVERIFY(r);
    r->deviceName = value;
    if (everyValue) {
        r->meterRecordName = value;
        // These fields, the model and the record name are the seven values that fill the table.
        for (QString *field : {&r->sn, &r->calDate, &r->testStartTime, &r->sensitivity, &r->testDurationTime})
            *field = value;
    }
    setCharts(*r->historyCfg, QLXAppType::slm, {QLXChartType::line, QLXChartType::line});
    QLXHistoryReportExport exporter(r, r->historyCfg, QLXAppType::slm);
    const QLXPdfDocument document = exporter.buildDocument();
    const QByteArray bytes = document.save();
    QVERIFY(bytes.startsWith("%PDF"));
    if (!qEnvironmentVariableIsEmpty("TARVIK_KEEP_REPORTS"))
        writeTestFile(QDir(qEnvironmentVariable("TARVIK_KEEP_REPORTS"))
                          .filePath(QStringLiteral("tall-info-%1.pdf").arg(QTest::currentDataTag())),
                      bytes);

    auto tr = [](const char *key) { return QLXReportData::getTranslateStr(QString::fromUtf8(key)); };
    // One line per table row: a label, its value, a second label and its value. The labels are
    // translated in the language set above, so the same list serves both languages.
    const QStringList expected[4] = {
        {tr("仪器型号"), r->deviceName, tr("测试名称"), r->shortName()},
        {tr("仪器序列号"), r->sn, tr("测试方式"),
         QLXReportData::getTranslateStr(qlxapp::viewName(r->appType))},
        {tr("校准时间"), r->calDate, tr("测试时间"), r->testStartTime},
        {tr("灵敏度级"), r->sensitivity + QStringLiteral(" mV/Pa"), tr("持续时间"), r->testDurationTime}};
    // What each cell printed, piece after piece over the pages.
    QStringList printed[4][4];
    const double top = QLXPdfReportStyle::kHeaderHeight - 0.01;
    const double bottom = QLXPdfReportStyle::kHeaderHeight + QLXPdfReportStyle::contentHeight() + 0.01;
    int noiseBlocks = 0;
    QList<int> numbers;
    for (int i = 0; i < document.pageCount(); ++i) {
        auto *page = dynamic_cast<QLXPdfReportStyle *>(document.pages()[size_t(i)].get());
        QVERIFY(page && page->content);
        forEachNode(page->content, [&](const QLXPdfNode &n) {
            noiseBlocks += dynamic_cast<const QLXPdfNoiseDataPage *>(n.get()) != nullptr;
            if (auto *chart = dynamic_cast<const QLXPdfChartPage *>(n.get()))
                numbers << chart->number;
            const auto *text = dynamic_cast<const QLXPdfTextSpan *>(n.get());
            const auto *box = dynamic_cast<const QLXPdfBox *>(n.get());
            // Filled boxes are checked along with the texts, as a cell's background could run into
            // the footer although its text does not.
            if ((text && !text->text.isEmpty()) || (box && box->fill)) {
                const QRectF at = n->paintedRect();
                QVERIFY2(at.top() >= top && at.bottom() <= bottom,
                         qPrintable(QStringLiteral("page %1: %2 at %3-%4")
                                        .arg(i + 1)
                                        .arg(text ? text->text.left(10) : QStringLiteral("a cell"))
                                        .arg(at.top())
                                        .arg(at.bottom())));
            }
            auto info = std::dynamic_pointer_cast<QLXPdfInfoPage>(n);
            if (!info)
                return;
            std::vector<std::shared_ptr<QLXPdfTable>> tables;
            collectTables(info, tables);
            QCOMPARE(tables.size(), size_t(1));
            const auto &rows = tables.front()->rows;
            for (size_t k = 0; k < rows.size(); ++k) {
                // A table that fits on one page has no row parts, and its rows are numbered as
                // they stand. On a split table, row k of this page may continue a row begun
                // earlier, so `rowParts` gives the row it belongs to. If a page starts with the
                // rest of row 0, its k = 0 and the first part before it both go to `printed[0]`.
                const int row = info->rowParts.empty() ? int(k) : info->rowParts[k].row;
                for (size_t c = 0; c < 4; ++c) {
                    QString shown;
                    forEachNode(rows[k][c], [&shown](const QLXPdfNode &t) {
                        if (const auto *span = dynamic_cast<const QLXPdfTextSpan *>(t.get()))
                            shown += span->shownText();
                    });
                    printed[row][c] << shown;
                }
            }
        });
    }
    auto squeezed = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            const QString where = QStringLiteral("row %1, cell %2").arg(row).arg(c);
            QStringList pieces = printed[row][c];
            // A cell that has ended leaves an empty piece where its neighbour in the same row
            // still goes on. Those are dropped, but a cell with no piece left at all is a failure.
            pieces.removeAll(QString());
            QVERIFY2(!pieces.isEmpty(), qPrintable(where + QStringLiteral(" is missing")));
            // Even columns hold labels, which are repeated whole beside each piece, so all pieces
            // must be the one label. Odd columns hold values, which are cut between pieces, so the
            // pieces are joined and compared without white space, which is lost at line breaks.
            if (c % 2 == 0) // a label beside each piece of its value
                QCOMPARE(QSet<QString>(pieces.begin(), pieces.end()), QSet<QString>{expected[row][c]});
            else
                QVERIFY2(squeezed(pieces.join(QString())) == squeezed(expected[row][c]), qPrintable(where));
        }
    QCOMPARE(noiseBlocks, 1);
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<int>{2, 3}));
    if (!havePoppler())
        return;
    // Read back: every word of every long value is on the pages.
    const QString path = m_dir.filePath(QStringLiteral("tall-info.pdf"));
    QVERIFY(writeTestFile(path, bytes));
    const QString text = squeezed(pdfText(path));
    // The model alone, or the model, the record name and the five fields set in the loop.
    const int values = everyValue ? 7 : 1;
    // The Latin word comes 500 times in each value and the Chinese character 600 times, once in
    // each group of five. With seven long values that makes 4,200, so a lost or repeated piece
    // shifts the count.
    if (value.startsWith(QLatin1Char('Z')))
        QCOMPARE(text.count(QStringLiteral("Zyxwv")), 500 * values);
    else
        QCOMPARE(text.count(QStringLiteral("甲")), 600 * values);
}

// Makes the application object, which the widgets and fonts of these tests need, and runs the
// slots. The include after it is required because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TstReportExport)
#include "tst_report_export.moc"
