// The whole program switching language while it runs: the texts of the shell
// take the new language's font family at once, as after a restart.
#include "card/qlx_data_list_menu.h"
#include "cfg/qlx_config.h"
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"
#include "pages/qlx_home_page.h"
#include "pages/qlx_work_page.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/widgets/qlx_text.h"

#include <QTest>

class TstAppLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void liveSwitchCarriesTheFontFamily()
    {
        TestEnv env;
        startTask(initServices());
        MyApp app;
        std::unique_ptr<QLXAppWindow> window(static_cast<QLXAppWindow *>(app.build()));
        setDesktopWindow(window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QLXText *title = window->homePage()->workPage()->dataListMenu()->title();
        QCOMPARE(title->font().family(), QStringLiteral("OPPOSans"));
        QLXConfig::to()->usrConfig->language.set(1);
        QCOMPARE(title->shownText(), QStringLiteral("SLM Data Management Software"));
        QCOMPARE(title->font().family(), QStringLiteral("AtHaussAero"));
        QCOMPARE(window->homePage()->workPage()->dataListMenu()->searchField()->font().family(),
                 QStringLiteral("AtHaussAero"));
    }
};

QTEST_MAIN(TstAppLanguage)
#include "tst_app_language.moc"
