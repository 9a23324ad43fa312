// The settings dialog: "关闭" leaves everything, "保存" switches the whole UI
// at once and the settings file follows after the quiet time; a restart
// starts in the saved language.
#include "pages/shell_test_util.h"

#include "card/qlx_data_list_menu.h"
#include "pages/qlx_home_page.h"
#include "pages/qlx_main_view.h"
#include "pages/qlx_setting_dialog.h"
#include "pages/qlx_work_page.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/kit_test_util.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_text.h"

#include <QTest>

namespace {
// The settings panel is filed in the overlay under this key, so every lookup and every open check
// below goes through it.
const QString kKey = QStringLiteral("settingDialog");

// One environment and one window per test. Members are built in this order and destroyed in
// reverse, so the settings exist before any widget is made and are still there while the widgets
// go.
struct Dialog
{
    ShellEnv s{120};
    KitWindow w;
    QLXHomePage *home = nullptr;
    Dialog()
    {
        home = new QLXHomePage(w.window.get());
        home->resize(w.window->size());
        home->show();
        // The page was made last and so lies above its older siblings; the overlay is raised back
        // over it so that its panels are on top and get the clicks.
        w.overlay->raise();
        QApplication::processEvents();
    }
    // Goes through the real settings button and then asks the overlay for the panel. The result is
    // null when nothing opened. It belongs to that opening, so a test that opens again takes the
    // new pointer.
    QLXSettingPage *open()
    {
        clickOn(home->workPage()->mainView()->settingsButton());
        auto *modal = qobject_cast<QLXModalWinWidget *>(w.overlay->panelContent(kKey));
        return modal ? modal->findChild<QLXSettingPage *>() : nullptr;
    }
    // Index 0 is 简体中文 and 1 is English(US), in the order the rows are found in the open list. A
    // failed check in here returns from this helper only, not from the test that called it.
    void pick(QLXSettingPage *page, int index)
    {
        clickOn(page->languageBox()->frame());
        QVERIFY(page->languageBox()->isOpen());
        const auto rows = page->languageBox()->popupList()->findChildren<QLXElevatedButton *>();
        QCOMPARE(rows.size(), 2);
        clickOn(rows.at(index));
    }
    QLXElevatedButton *button(QLXSettingPage *page, const char *name)
    {
        return page->findChild<QLXElevatedButton *>(QString::fromLatin1(name));
    }
    // Reads the file anew on each call, which lets a test poll it until a delayed save has landed.
    QString file() const { return QString::fromUtf8(readTestFile(s.env.dataFile("usrConfig.cfg"))); }
};
} // namespace

class TstSettingDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutOfTheDialog()
    {
        Dialog d;
        QLXSettingPage *page = d.open();
        QVERIFY(page);
        auto *modal = qobject_cast<QLXModalWinWidget *>(d.w.overlay->panelContent(kKey));
        QCOMPARE(modal->titleText()->key(), QStringLiteral("设置"));
        QCOMPARE(page->size(), QSize(904, 404));
        QCOMPARE(page->languageBox()->shownChoice(), QStringLiteral("简体中文"));
        QCOMPARE(page->languageBox()->frame()->size(), QSize(413, 40));
        QCOMPARE(d.button(page, "closeButton")->labelText(), QStringLiteral("关闭"));
        QCOMPARE(d.button(page, "saveButton")->labelText(), QStringLiteral("保存"));
        // A click on the backdrop does not close it.
        clickAt(d.w.window.get(), QPoint(5, 5));
        QVERIFY(d.w.overlay->isPanelOpen(kKey));
        // This is the icon in the modal's own title bar, not the "关闭" button inside the page.
        clickOn(modal->closeButton());
        QVERIFY(!d.w.overlay->isPanelOpen(kKey));
    }

    void closeChangesNothing()
    {
        Dialog d;
        QLXSettingPage *page = d.open();
        d.pick(page, 1);
        QCOMPARE(page->languageBox()->shownChoice(), QStringLiteral("English(US)"));
        QCOMPARE(d.s.usr().language.value(), 0); // nothing yet
        clickOn(d.button(page, "closeButton"));
        QVERIFY(!d.w.overlay->isPanelOpen(kKey));
        QCOMPARE(d.s.usr().language.value(), 0);
        QCOMPARE(Registry::locale().value(), QStringLiteral("zh_CN"));
        // The wait gives an unwanted save the time to reach the disk; checked at once, the file
        // would lack the new language even if a save were on its way.
        QTest::qWait(200);
        QVERIFY(!d.file().contains(QStringLiteral("\"language\":1")));
        // Each opening starts from the setting.
        page = d.open();
        QCOMPARE(page->languageBox()->shownChoice(), QStringLiteral("简体中文"));
        QCOMPARE(page->chosenLanguage(), 0);
    }

    void saveSwitchesAtOnceAndWritesLater()
    {
        Dialog d;
        QLXDataListMenu *menu = d.home->workPage()->dataListMenu();
        QLXSettingPage *page = d.open();
        d.pick(page, 1);
        clickOn(d.button(page, "saveButton"));
        QVERIFY(!d.w.overlay->isPanelOpen(kKey));
        QCOMPARE(d.s.usr().language.value(), 1);
        QCOMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QCOMPARE(menu->title()->shownText(), QStringLiteral("SLM Data Management Software"));
        // The file follows after the quiet time.
        QVERIFY(!d.file().contains(QStringLiteral("\"language\":1")));
        QTRY_VERIFY(d.file().contains(QStringLiteral("\"language\":1")));

        // Saving the language that is set keeps it.
        page = d.open();
        QCOMPARE(page->languageBox()->shownChoice(), QStringLiteral("English(US)"));
        // The count is taken after the first save has landed, so a rise during the wait below
        // could only come from saving the same language again.
        const int writes = d.s.usr().writeCount();
        clickOn(d.button(page, "saveButton"));
        QCOMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QTest::qWait(200);
        QCOMPARE(d.s.usr().writeCount(), writes);

        // A restart reads the saved language and starts in it.
        Registry::reset();
        // The stored language is checked before onReady() and the locale after it, so a failure
        // tells whether the reading or the applying went wrong. The home page is built last, when
        // the locale is already English.
        QLXConfig *config = d.s.env.startConfig();
        d.s.env.startTranslations();
        Registry::put(std::make_unique<QLXData>());
        QCOMPARE(config->usrConfig->language.value(), 1);
        config->onReady();
        QCOMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QLXHomePage again;
        QCOMPARE(again.workPage()->dataListMenu()->title()->shownText(),
                 QStringLiteral("SLM Data Management Software"));
    }
};

QTEST_MAIN(TstSettingDialog)
#include "tst_setting_dialog.moc"
