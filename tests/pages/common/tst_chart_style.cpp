// The chart frame: its toolbar, the save menu of record charts and the two
// save actions.
#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/qlx_cut_image_page.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "platform/ui_hooks.h"
#include "support/test_env.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/kit_test_util.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <stdexcept>

namespace {
// Runs the chart frame in a real window while a fake file dialog answers its save requests. The
// fake returns the preset path without suspending, so a save passes the file-name step before the
// call returns and only the picture capture waits on a timer. Fixture installs the fake, builds
// frames whose callbacks count their calls or log paths, and removes the fake at the end. Tests
// set dialogs->chosen first, then trigger a save by click or direct call, and check the names
// asked for, the overlay's panels and the files written.
class FakeDialogs : public FileDialogs
{
public:
    // The answer of the next save dialog. Left empty, it stands for a cancelled dialog.
    QString chosen;
    // What the frame proposed, recorded even when the answer is a cancel.
    QStringList seenNames, seenExts;
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString name, QString ext) override
    {
        seenNames << name;
        seenExts << ext;
        // A copy: the task moves what it is given.
        QString answer = chosen;
        co_return answer;
    }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};

// Makes a new plot on every call, with no parent; the fixture uses it both for the chart shown and
// for the copy made for saving.
QCustomPlot *plot()
{
    auto *p = new QCustomPlot();
    p->addGraph();
    p->graph(0)->setData({0, 1, 2}, {40, 60, 50});
    p->rescaleAxes();
    return p;
}

struct Fixture
{
    // First member, so it is destroyed last, after the window that was created within it.
    TestEnv env;
    QLXConfig *config = nullptr;
    // Only observes: ownership goes to FileDialogs::install() in the constructor.
    FakeDialogs *dialogs = nullptr;
    std::unique_ptr<KitWindow> w;
    int settings = 0, deletes = 0, copies = 0;
    QStringList csvPaths;

    Fixture()
    {
        config = env.startConfig();
        env.startTranslations();
        // The window installs the native dialogs; the fake goes in after it.
        w = std::make_unique<KitWindow>();
        auto d = std::make_unique<FakeDialogs>();
        // Taken before the move, which leaves d empty.
        dialogs = d.get();
        FileDialogs::install(std::move(d));
        // The function returns a reference, so this assignment changes the delay for later
        // captures as well. Setting it in each fixture undoes the 200 ms that the image test
        // leaves behind.
        QLXCutImagePage::captureDelayMs() = 20;
    }
    // The installed dialogs outlive a fixture, so the fake is taken out before the next test. This
    // body runs before any member is destroyed.
    ~Fixture() { FileDialogs::install(nullptr); }

    QLXChartStyle *frame(bool download, bool withCsv = true, QString title = QStringLiteral("实时声压级"),
                         QString shortName = QStringLiteral("rec01"))
    {
        // Stays an empty function when withCsv is false, which is how a chart without CSV data is
        // described to the frame.
        std::function<void(const QString &)> csv;
        if (withCsv)
            csv = [this](const QString &p) { csvPaths << p; };
        auto *f = new QLXChartStyle(
            plot(),
            [this]() -> QWidget * {
                ++copies;
                return plot();
            },
            [this] { ++settings; }, [this] { ++deletes; }, csv, title, QStringLiteral("SN0001"), shortName,
            download, w->window.get());
        f->setGeometry(100, 100, 600, 320);
        f->show();
        return f;
    }

    // Sets both the stored language and the registry's locale, so the two agree on English.
    void setEnglish()
    {
        config->usrConfig->language.set(1);
        Registry::locale().set(QStringLiteral("en_US"));
    }
};

// Keeps direct children that are visible, which in Qt also requires their parents to be shown.
// Sorting by x makes the index the position from the left, whatever the order of creation.
QList<QLXIconButton *> toolbarButtons(QLXChartStyle *f)
{
    QList<QLXIconButton *> out;
    for (auto *b : f->toolbar()->findChildren<QLXIconButton *>(Qt::FindDirectChildrenOnly))
        if (b->isVisible())
            out << b;
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    return out;
}

// Gives an empty list when no save menu is open. The texts sit in different parents, so they are
// sorted by global y and index 0 is the top entry.
QList<QLXText *> menuTexts(QLXOverlay *overlay)
{
    QList<QLXText *> out;
    if (auto *menu = overlay->findChild<QWidget *>(QStringLiteral("chartSaveMenu")))
        out = menu->findChildren<QLXText *>();
    std::sort(out.begin(), out.end(),
              [](auto *a, auto *b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    return out;
}
} // namespace

class TstChartStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolbarOfLiveAndRecordCharts()
    {
        Fixture fx;
        auto *live = fx.frame(false);
        auto buttons = toolbarButtons(live);
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->currentImage(), QStringLiteral("images/set_out.png"));
        QCOMPARE(buttons[1]->currentImage(), QStringLiteral("images/delete_out.png"));
        QVERIFY(!live->downloadButton());
        // Side by side, 6 px from the top, 8 px in from the right edge; the chart 24 px down.
        const QRect bar = live->toolbar()->geometry();
        // The right edge stays 8 px inside the frame: with two buttons of 24 px the bar starts at
        // 600 - 8 - 48 = 544.
        QCOMPARE(bar, QRect(600 - 8 - 48, 6, 48, 24));
        QCOMPARE(buttons[0]->geometry(), QRect(0, 0, 24, 24));
        QCOMPARE(buttons[1]->geometry(), QRect(24, 0, 24, 24));
        // The chart takes what is left below the bar's 24 px: 320 - 24 = 296.
        QCOMPARE(live->chart()->geometry(), QRect(0, 24, 600, 296));
        hover(buttons[0]);
        QCOMPARE(buttons[0]->currentImage(), QStringLiteral("images/set_in.png"));
        unhover(buttons[0]);

        clickOn(buttons[0]);
        QCOMPARE(fx.settings, 1);
        clickOn(buttons[1]);
        // Polled, so the delete callback may arrive from the event loop after the click has
        // returned.
        QTRY_COMPARE(fx.deletes, 1);
        QVERIFY(!fx.w->overlay->isPanelOpen(QLXChartStyle::savingDialogKey()));

        auto *record = fx.frame(true);
        buttons = toolbarButtons(record);
        QCOMPARE(buttons.size(), 3);
        // The download button goes between settings and delete. The bar grows to the left, to x
        // 520, and keeps its right margin.
        QCOMPARE(buttons[1], record->downloadButton());
        QCOMPARE(buttons[1]->currentImage(), QStringLiteral("images/download_out.png"));
        QCOMPARE(record->toolbar()->geometry(), QRect(600 - 8 - 72, 6, 72, 24));
    }

    void saveMenuOpensBelowTheButtonAndRunsItsEntry()
    {
        Fixture fx;
        fx.dialogs->chosen = fx.env.docsDir() + QStringLiteral("/data.txt");
        auto *f = fx.frame(true);
        clickOn(f->downloadButton());
        QVERIFY(fx.w->overlay->hasPopup());
        auto *menu = fx.w->overlay->findChild<QWidget *>(QStringLiteral("chartSaveMenu"));
        QVERIFY(menu);
        // The menu belongs to the overlay and the button to the frame, so both are mapped to the
        // window before they are compared.
        const QRect button(f->downloadButton()->mapTo(fx.w->window.get(), QPoint()), QSize(24, 24));
        QCOMPARE(menu->mapTo(fx.w->window.get(), QPoint()).y(), button.top() + 24);
        const auto texts = menuTexts(fx.w->overlay);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0]->text(), QStringLiteral("保存图片"));
        QCOMPARE(texts[1]->text(), QStringLiteral("保存数据"));
        QCOMPARE(texts[0]->parentWidget()->height(), 48);
        QCOMPARE(texts[0]->x(), 30);

        // The whole 48 px entry takes the click, not just its text.
        clickOn(texts[1]->parentWidget());
        QTRY_VERIFY(!fx.w->overlay->hasPopup());
        // The typed name stays whole; the extension comes after it.
        QCOMPARE(fx.csvPaths, QStringList{fx.env.docsDir() + QStringLiteral("/data.txt.csv")});
        QCOMPARE(fx.dialogs->seenExts, QStringList{QStringLiteral("csv")});
    }

    void defaultFileNames_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("stem");
        QTest::newRow("zh key") << false << "实时声压级"
                                << "rec01"
                                << "rec01-实时声压级";
        QTest::newRow("en key") << true << "实时声压级"
                                << "rec01"
                                << "rec01-SPL";
        // A title that is already English passes through unchanged, so both forms of title lead to
        // the same file name.
        QTest::newRow("en translated") << true << "SPL"
                                       << "rec01"
                                       << "rec01-SPL";
        // A slash would split the name into folders, so it becomes an underscore in both parts.
        QTest::newRow("slashes") << false << "A/B"
                                 << "x/y"
                                 << "x_y-A_B";
        // A name that reads backwards from an override shows the override.
        QTest::newRow("right-to-left override")
            << false << "实时声压级" << QString::fromUtf8("a_\u202Eevil") << "a_[U+202E]evil-实时声压级";
    }
    void defaultFileNames()
    {
        QFETCH(bool, english);
        QFETCH(QString, title);
        QFETCH(QString, shortName);
        QFETCH(QString, stem);
        Fixture fx;
        if (english)
            fx.setEnglish();
        auto *f = fx.frame(true, true, title, shortName);
        // dialogs->chosen is still empty, so both saves stop after the dialog. The proposed names
        // are logged all the same.
        f->_saveToImage();
        f->_saveToCSV();
        QCOMPARE(fx.dialogs->seenNames,
                 (QStringList{stem + QStringLiteral(".png"), stem + QStringLiteral(".csv")}));
        QCOMPARE(fx.dialogs->seenExts, (QStringList{QStringLiteral("png"), QStringLiteral("csv")}));
        // Cancelled: nothing opens, nothing is called.
        QVERIFY(fx.w->overlay->openPanelKeys().isEmpty());
        QVERIFY(fx.csvPaths.isEmpty());
        QCOMPARE(fx.copies, 0);
    }

    void csvOnlyWhenTheChartOffersIt()
    {
        Fixture fx;
        fx.dialogs->chosen = fx.env.docsDir() + QStringLiteral("/d.csv");
        // Either lack is enough: no writer in the first frame, no download in the second. Even the
        // file dialog must not open.
        fx.frame(true, false)->_saveToCSV();
        fx.frame(false, true)->_saveToCSV();
        QVERIFY(fx.dialogs->seenNames.isEmpty());
        QVERIFY(fx.csvPaths.isEmpty());

        // A failing data writer is shown as a 5 s toast of its message.
        auto *f = new QLXChartStyle(
            plot(), {}, {}, {}, [](const QString &) { throw std::runtime_error("disk full"); },
            QStringLiteral("实时声压级"), QStringLiteral("SN"), QStringLiteral("r"), true,
            fx.w->window.get());
        // The path set above is still the dialog's answer, so the save gets as far as the writer,
        // which throws.
        f->_saveToCSV();
        QCOMPARE(fx.w->overlay->currentToastText(), QStringLiteral("disk full"));
        QCOMPARE(fx.w->overlay->currentToastDuration(), 5000);
    }

    void saveImageWritesThePictureAndClosesTheDialog()
    {
        Fixture fx;
        // No extension here; the file is looked for below under pic.png.
        const QString path = fx.env.docsDir() + QStringLiteral("/pic");
        fx.dialogs->chosen = path;
        auto *f = fx.frame(true);
        f->_saveToImage();
        // Holds right after the call, because the fake dialog does not suspend and the capture is
        // still 20 ms away.
        QVERIFY(fx.w->overlay->isPanelOpen(QLXChartStyle::savingDialogKey()));
        auto *dialog =
            qobject_cast<QLXModalWinWidget *>(fx.w->overlay->panelContent(QLXChartStyle::savingDialogKey()));
        QVERIFY(dialog);
        QCOMPARE(dialog->titleText()->text(), QStringLiteral("正在保存"));
        auto *saver = dialog->findChild<QLXCutImagePage *>();
        QVERIFY(saver);
        QCOMPARE(saver->snLine()->text(), QStringLiteral("SN0001 : rec01"));
        QCOMPARE(fx.copies, 1);
        QTRY_VERIFY(!fx.w->overlay->isPanelOpen(QLXChartStyle::savingDialogKey()));
        QImage img;
        // Loading is retried, since the file need not be complete at the moment the dialog closes.
        QTRY_VERIFY(img.load(path + QStringLiteral(".png")));
        QCOMPARE(img.size(), QSize(650, 300));
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(Qt::white));
        // The plot's axes and curve are drawn below the caption.
        int inked = 0;
        // Each pixel darker than grey 160 adds one. Starting at y 50 keeps the caption out of the
        // count, so a blank plot cannot pass on its text.
        for (int y = 50; y < 300; ++y)
            for (int x = 0; x < 650; ++x)
                inked += qGray(img.pixel(x, y)) < 160;
        QVERIFY2(inked > 300, qPrintable(QString::number(inked)));

        // A second save builds a second copy; the close icon stops it before the capture.
        QLXCutImagePage::captureDelayMs() = 200;
        // Without this the picture of the first save would still be there and the last check would
        // fail.
        QFile::remove(path + QStringLiteral(".png"));
        f->_saveToImage();
        QCOMPARE(fx.copies, 2);
        // Fetched again, because the first save's panel has closed and the old pointer must not be
        // used.
        dialog =
            qobject_cast<QLXModalWinWidget *>(fx.w->overlay->panelContent(QLXChartStyle::savingDialogKey()));
        QVERIFY(dialog);
        // Long enough for the dialog to appear, but well short of the 200 ms capture delay.
        QTest::qWait(30);
        clickOn(dialog->closeButton());
        QVERIFY(!fx.w->overlay->isPanelOpen(QLXChartStyle::savingDialogKey()));
        // Waits beyond the point where the capture would have run, 30 + 300 against 200 ms, so a
        // missing file means that it was really stopped.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(path + QStringLiteral(".png")));
    }
};

QTEST_MAIN(TstChartStyle)
#include "tst_chart_style.moc"
