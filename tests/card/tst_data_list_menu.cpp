// The data-list panel's search: Enter searches and lets the user type on
// where the caret was, the button searches and leaves the field, typing
// alone changes nothing; and the tabs of the top bar.
#include "pages/shell_test_util.h"

#include "card/qlx_data_list_menu.h"
#include "card/qlx_main_menu_button.h"
#include "card/qlx_split_datalist_widget.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/kit_test_util.h"
#include "utils/split_view/split_view.h"

#include <QTest>

namespace {
struct Panel
{
    ShellEnv s;
    KitWindow w;
    QLXDataListMenu *menu = nullptr;
    explicit Panel(const QString &searched = QString())
    {
        s.hub->searchText.set(searched);
        QLXDataListPanels panels;
        panels.devices = [] { return new QWidget(); };
        menu = new QLXDataListMenu(384, panels, w.window.get());
        menu->setGeometry(0, 0, 400, 760);
        menu->show();
        w.window->activateWindow();
        QApplication::processEvents();
    }
    QLXDataListSearchField *field() const { return menu->searchField(); }
};
} // namespace

class TstDataListMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtFromTheSearchedText()
    {
        Panel p(QStringLiteral("QLX"));
        QCOMPARE(p.field()->text(), QStringLiteral("QLX"));
        QCOMPARE(p.field()->palette().color(QPalette::PlaceholderText), QColor::fromRgba(0x66FFFFFF));
        QCOMPARE(p.menu->searchButton()->size(), QSize(24, 24));
        QCOMPARE(p.menu->collapseButton()->size(), QSize(16, 76));
        // The split holds the plugged-in tree panel above the local files area.
        QLXSplitDatalistWidget *split = p.menu->splitArea();
        QCOMPARE(split->splitView()->areaWidget(0), split->devicesPanel());
        QCOMPARE(split->splitView()->areaWidget(1), split->localFilesPanel());
        QCOMPARE(split->splitView()->dividers().size(), 1);
        QCOMPARE(split->splitView()->dividers().first()->height(), 2);
    }

    void enterSearchesAndKeepsTheCaret()
    {
        Panel p;
        p.field()->setFocus();
        QTest::keyClicks(p.field(), QStringLiteral("SN0042"));
        QCOMPARE(p.s.hub->searchText.value(), QString()); // typing alone searches nothing
        p.field()->setCursorPosition(2);
        QTest::keyClick(p.field(), Qt::Key_Return);
        QCOMPARE(p.s.hub->searchText.value(), QStringLiteral("SN0042"));
        QVERIFY(p.field()->hasFocus());
        QCOMPARE(p.field()->cursorPosition(), 2);
        // Twice with the same text: the caret still stays.
        QTest::keyClick(p.field(), Qt::Key_Return);
        QCOMPARE(p.field()->cursorPosition(), 2);
        QTest::keyClicks(p.field(), QStringLiteral("x"));
        QCOMPARE(p.field()->text(), QStringLiteral("SNx0042"));

        // A selection survives too, with the caret at its end where it was.
        p.field()->setSelection(5, -3);
        QTest::keyClick(p.field(), Qt::Key_Return);
        QCOMPARE(p.s.hub->searchText.value(), QStringLiteral("SNx0042"));
        QCOMPARE(p.field()->selectedText(), QStringLiteral("x00"));
        QCOMPARE(p.field()->cursorPosition(), 2);
    }

    void buttonSearchesAndLeavesTheField()
    {
        Panel p(QStringLiteral("old"));
        p.field()->setFocus();
        p.field()->setText(QString());
        clickOn(p.menu->searchButton());
        QCOMPARE(p.s.hub->searchText.value(), QString()); // an empty search shows everything
        QVERIFY(!p.field()->hasFocus());
    }

    void tabs()
    {
        ShellEnv s;
        KitWindow w;
        auto *data = new QLXMainMenuButton(QStringLiteral("数据查看"), 0, 100, w.window.get());
        auto *device = new QLXMainMenuButton(QStringLiteral("设备管理"), 1, 100, w.window.get());
        data->setGeometry(0, 0, 100, 48);
        device->setGeometry(100, 0, 100, 48);
        data->show();
        device->show();
        w.overlay->raise();
        QApplication::processEvents();
        QVERIFY(data->isChosen() && !device->isChosen());
        const QColor plain = device->grab().toImage().pixelColor(50, 5);
        hover(device);
        QVERIFY(device->isHovered());
        QVERIFY(device->grab().toImage().pixelColor(50, 5) != plain); // the hover tint
        unhover(device);
        clickOn(device);
        QCOMPARE(s.usr().mainViewIndex.value(), 1);
        QCOMPARE(s.usr().menuCollapsed.value(), 1);
        // The chosen tab is underlined in black at its bottom.
        const QImage chosen = device->grab().toImage();
        QCOMPARE(chosen.pixelColor(50, 47), QColor(Qt::black));
        QCOMPARE(chosen.pixelColor(50, 40), plain);
        QVERIFY(data->grab().toImage().pixelColor(50, 47) != QColor(Qt::black));
        clickOn(data);
        QCOMPARE(s.usr().mainViewIndex.value(), 0);
        QCOMPARE(s.usr().menuCollapsed.value(), 0);
    }
};

QTEST_MAIN(TstDataListMenu)
#include "tst_data_list_menu.moc"
