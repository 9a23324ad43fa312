// The picture saver: what the PNG chart picture holds, and when it is written.
#include "pages/common/qlx_chart_conventions.h"
#include "pages/qlx_cut_image_page.h"
#include "platform/ui/qlx_overlay.h"
#include "support/held_sync.h"
#include "support/small_fs.h"
#include "support/test_env.h"
#include "utils/kit_test_util.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
// Feeds the picture saver a one-colour widget or a real plot, waits for its done callback and
// reads back the PNG on disk. The solid colour lets a pixel tell caption, chart and cover apart,
// and darkBox finds the caption's text. The callback can come before the file is complete, so
// tests that expect a picture poll the file once the callback has run. The capture delay is a
// static value shared by the tests, which init sets again before each run. Other tests hold back
// the disk sync, cancel the saver or give it a folder it cannot write to.
const QColor kChartColor(20, 90, 200);

// A chart stand-in: one solid colour, so every pixel tells whose it is.
class SolidChart : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The temporary painter is destroyed at the end of the statement, so painting on the widget
    // has ended before the event returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kChartColor); }
};

// Splits pixels at mid-grey: black gives 0 and white 255. Faint antialiased edges of a glyph count
// as background, so a text box may come out a little tighter than the glyphs.
bool isDark(QRgb c)
{
    return qGray(c) < 128;
}

// The box of the dark (text) pixels inside `area` of the image.
QRect darkBox(const QImage &img, const QRect &area)
{
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. With no dark
    // pixel it stays null, which callers read through isEmpty().
    QRect box;
    // bottom() and right() are inclusive: an area of 650 by 50 at the origin runs to x 649 and y
    // 49. The area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isDark(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TstCutImagePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each test and each data row, so the 60 ms that one test sets does
    // not reach the next.
    void init() { QLXCutImagePage::captureDelayMs() = 20; }

    void pictureIsTheCaptionOverTheChart()
    {
        TestEnv env;
        env.startTranslations();
        KitWindow w;
        const QString path = env.docsDir() + QStringLiteral("/sub/chart.png");
        QVERIFY(QDir(env.docsDir()).mkpath(QStringLiteral("sub"))); // a picture makes no folder
        int done = 0;
        // The two sizes are height, then width: 300 and 650 give an image 650 wide and 300 high.
        // The callback only counts, so done == 1 means one close.
        auto *page = new QLXCutImagePage([&] { ++done; }, 300, 650, path, new SolidChart(),
                                         QStringLiteral("实时声压级"), QStringLiteral("SN0001"),
                                         QStringLiteral("rec01"), w.window.get());
        // The page is made larger than the picture, so an image taken of the whole page would fail
        // the size check.
        page->setGeometry(0, 0, 800, 400);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return done == 1; }, 2000));
        QImage img;
        // Loading is tried again until it succeeds, because the callback may run while the file is
        // still being written.
        QTRY_VERIFY(img.load(path));
        // One pixel per logical pixel even on a scaled screen.
        QCOMPARE(img.size(), QSize(650, 300));
        QCOMPARE(page->titleLine()->text(), QStringLiteral("实时声压级"));
        QCOMPARE(page->snLine()->text(), QStringLiteral("SN0001 : rec01"));
        // White caption over the top 50 px, the chart below it, nothing of the cover.
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(Qt::white));
        // Row 49 is the last of the 50 caption rows and row 50 the first of the chart, so a shift
        // by one row fails one of the two checks.
        QCOMPARE(QColor(img.pixel(2, 49)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(2, 50)), kChartColor);
        QCOMPARE(QColor(img.pixel(325, 150)), kChartColor);
        QCOMPARE(QColor(img.pixel(649, 299)), kChartColor);
        const QRect text = darkBox(img, QRect(0, 0, 650, 50));
        QVERIFY(!text.isEmpty());
        // The middle of a 650 px wide picture is 325; 3 px of slack allows for glyphs that do not
        // fill their advance width evenly.
        QVERIFY2(std::abs(text.center().x() - 325) <= 3, qPrintable(QString::number(text.center().x())));
        QVERIFY(text.top() >= 5 && text.bottom() < 50);
        // Two lines: a white gap between them.
        bool gap = false;
        // The first and last rows of the box hold dark pixels by construction, so a row without
        // any must lie between two lines of text.
        for (int y = text.top(); y <= text.bottom() && !gap; ++y)
            gap = darkBox(img, QRect(0, y, 650, 1)).isEmpty();
        QVERIFY(gap);
        // The saver's own screen shows the cover and its text.
        QCOMPARE(page->cover()->geometry().size(), QSize(650, 300));
        QVERIFY(page->cover()->isVisible());
    }

    void legendShowsWholeBelowTheCaption_data()
    {
        QTest::addColumn<bool>("ownItems");
        QTest::newRow("kit legend") << false;
        QTest::newRow("own legend items") << true;
    }

    void legendShowsWholeBelowTheCaption()
    {
        QFETCH(bool, ownItems);
        TestEnv env;
        env.startTranslations();
        KitWindow w;
        auto *plot = new QCustomPlot();
        qlxchart::styleChartArea(plot);
        qlxchart::styleDateTimeAxis(plot->xAxis);
        qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
        // Three series named LAF0 to LAF2 give the legend three entries. Their values, 40 to 52
        // over keys 0 to 10, lie inside the axis ranges set below.
        for (int k = 0; k < 3; ++k)
            qlxchart::addLineSeries(plot, QStringLiteral("LAF%1").arg(k), qlxchart::seriesColor(k), {0, 10},
                                    {40.0 + k, 50.0 + k});
        ownItems ? qlxchart::ownItemLegend(plot) : qlxchart::kitLegend(plot);
        plot->xAxis->setRange(0, 10);
        plot->yAxis->setRange(0, 100);
        const QString path = env.docsDir() + QStringLiteral("/legend.png");
        int done = 0;
        auto *page = new QLXCutImagePage([&] { ++done; }, 300, 650, path, plot, QStringLiteral("SPL"),
                                         QStringLiteral("SN1"), QStringLiteral("r"), w.window.get());
        page->resize(650, 300);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return done == 1; }, 2000));
        QImage img;
        QTRY_VERIFY(img.load(path));
        // The legend, in picture rows, lies below the 50-row caption and is drawn.
        const QRect legend = plot->legend->outerRect().translated(plot->mapTo(page->pictureArea(), QPoint()));
        // Caption rows are 0 to 49, so 50 is the first row the legend may use. The minimum height
        // rules out a legend squeezed to nothing, which would pass the first check.
        QVERIFY2(legend.top() >= 50 && legend.height() >= 10,
                 qPrintable(QStringLiteral("%1 %2").arg(legend.top()).arg(legend.height())));
        bool drawn = false;
        // Walks the legend's middle row from left to right; one pixel that is not white is enough
        // to show that something was drawn there.
        for (int x = legend.left(); x <= legend.right() && !drawn; ++x)
            drawn = img.pixelColor(x, legend.center().y()) != QColor(Qt::white);
        QVERIFY(drawn);
    }

    void replacesAnExistingFileAndShowsAnEmptyShortName()
    {
        TestEnv env;
        env.startTranslations();
        KitWindow w;
        const QString path = env.docsDir() + QStringLiteral("/old.png");
        // The old file is 100000 bytes of plain text, so neither its start nor its content can
        // pass for a picture.
        QVERIFY(writeTestFile(path, QByteArray(100000, 'x')));
        int done = 0;
        auto *page =
            new QLXCutImagePage([&] { ++done; }, 300, 650, path, new SolidChart(), QStringLiteral("SPL"),
                                QStringLiteral("SN9"), QString(), w.window.get());
        page->resize(650, 300);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return done == 1; }, 2000));
        QCOMPARE(page->snLine()->text(), QStringLiteral("SN9 : "));
        // These are the first four bytes of the PNG signature. The hex escape ends at P, which is
        // not a hex digit.
        QTRY_VERIFY(readTestFile(path).startsWith("\x89PNG"));
        const QByteArray bytes = readTestFile(path);
        QCOMPARE(QImage::fromData(bytes).size(), QSize(650, 300));
    }

    void slowSyncClosesTheDialogFirst()
    {
        // The picture is handed to the writer and the dialog goes; its sync
        // waits for the disk off the window's thread.
        TestEnv env;
        env.startTranslations();
        KitWindow w;
        const QString path = env.docsDir() + QStringLiteral("/slow.png");
        // Must exist before the page is shown, so that the sync of this picture is caught and
        // stays unfinished until release().
        HeldSync held(env.docsDir());
        int done = 0;
        auto *page =
            new QLXCutImagePage([&] { ++done; }, 300, 650, path, new SolidChart(), QStringLiteral("SPL"),
                                QStringLiteral("SN9"), QStringLiteral("r"), w.window.get());
        page->resize(650, 300);
        page->show();
        QTRY_COMPARE(held.held(), 1);
        // Compared without waiting: once the sync is held, the callback must already have run,
        // while ended() is still 0.
        QCOMPARE(done, 1);
        QCOMPARE(held.ended(), 0);
        held.release();
        QTRY_COMPARE(held.ended(), 1);
        QVERIFY(readTestFile(path).startsWith("\x89PNG"));
    }

    void closedBeforeTheWaitWritesNothing()
    {
        TestEnv env;
        env.startTranslations();
        KitWindow w;
        // Long enough to close the panel between the cover appearing and the capture.
        QLXCutImagePage::captureDelayMs() = 60;
        const QString path = env.docsDir() + QStringLiteral("/never.png");
        // Null until the panel builds its content and null again once the page is destroyed, so
        // onClosed can test it before calling cancel().
        QPointer<QLXCutImagePage> page;
        QLXOverlay::PanelOptions opt;
        opt.onClosed = [&] {
            if (page)
                page->cancel();
        };
        auto close = w.overlay->openPanel(
            QStringLiteral("chart_setting"),
            [&](QLXOverlay::Closer c) -> QWidget * {
                // The panel's own closer serves as the done callback, and the page is made without
                // a parent and returned to the overlay.
                page = new QLXCutImagePage(c, 300, 650, path, new SolidChart(), QStringLiteral("SPL"),
                                           QStringLiteral("SN"), QStringLiteral("r"));
                return page;
            },
            opt);
        QVERIFY(QTest::qWaitFor([&] { return page && page->cover()->isVisible(); }, 1000));
        QTest::qWait(10);
        close();
        // Waits well past the 60 ms delay, so a capture that was not cancelled would have had time
        // to leave its file.
        QTest::qWait(150);
        QVERIFY(!QFile::exists(path));
    }

    void failedWriteClosesTheDialogAndSaysWhy_data()
    {
        QTest::addColumn<bool>("readOnlyDisk"); // else a file where the folder should be
        QTest::addColumn<QString>("message");
        QTest::newRow("folder cannot be made") << false << QStringLiteral("无法保存文件 c.png: 文件夹不存在");
        QTest::newRow("read-only disk") << true << QStringLiteral("无法保存文件 c.png: 磁盘为只读");
    }

    void failedWriteClosesTheDialogAndSaysWhy()
    {
        QFETCH(bool, readOnlyDisk);
        QFETCH(QString, message);
        TestEnv env;
        env.startTranslations();
        SmallFileSystem fs;
        // For the first data row this path becomes a plain file, so nothing can be created below
        // it.
        QString folder = env.docsDir() + QStringLiteral("/file");
        if (readOnlyDisk) {
            REQUIRE_SMALL_FS(fs);
            // The disk turns read-only before the page exists, so the failure comes from the
            // saver's own write.
            QVERIFY(fs.makeReadOnly());
            folder = fs.path();
        } else {
            QVERIFY(writeTestFile(folder, "x"));
        }
        KitWindow w;
        int done = 0;
        auto *page = new QLXCutImagePage([&] { ++done; }, 300, 650, folder + QStringLiteral("/c.png"),
                                         new SolidChart(), QStringLiteral("SPL"), QStringLiteral("SN"),
                                         QStringLiteral("r"), w.window.get());
        page->resize(650, 300);
        page->show();
        // Never left on "saving": the dialog closes and a toast tells why.
        QTRY_COMPARE(done, 1);
        QTRY_COMPARE(w.overlay->currentToastText(), message);
        QCOMPARE(w.overlay->currentToastDuration(), 5000);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/c.png")));
    }
};

// Written out instead of QTEST_MAIN because Qt reads the scale factor while the application object
// is built, so it has to be set before that.
int main(int argc, char **argv)
{
    // A scaled screen: the picture must still be one pixel per logical pixel.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TstCutImagePage t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_cut_image_page.moc"
