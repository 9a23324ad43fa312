// Start-up order, the window's place, and the saves on the way out.
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_data_controller.h"
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/qlx_logger.h"

#include <QApplication>
#include <QTest>

class TstStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QRect(0, 28, 1920, 1024);
        QTest::newRow("large") << QRect(0, 0, 2560, 1440) << QRect(320, 208, 1920, 1024);
        QTest::newRow("small laptop") << QRect(0, 0, 1366, 738) << QRect(0, 0, 1366, 768);
        QTest::newRow("offset screen") << QRect(1920, 0, 1920, 1050) << QRect(1920, 13, 1920, 1024);
    }
    void windowGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QCOMPARE(desktopWindowGeometry(available), geometry);
    }

    void servicesInOrderThenReadyAfterFirstFrame()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {50, 60000, 60};
        QVERIFY(writeTestFile(env.dataFile(QStringLiteral("usrConfig.cfg")), R"({"language":1})"));
        const auto done = startTask(initServices());
        QVERIFY(*done);
        QVERIFY(Registry::find<QLXLoggerManager>());
        QVERIFY(Registry::find<QLXConfig>());
        QVERIFY(Registry::find<QLXData>());
        QVERIFY(Registry::find<QLXReportData>());
        QVERIFY(!Registry::find<QLXReportData>()->reportFont.isEmpty());
        QCOMPARE(localeFontFamily(), QStringLiteral("AtHaussAero"));

        MyApp app;
        QWidget *window = app.build();
        // The first frame is built in Chinese whatever language is saved.
        QCOMPARE(Registry::locale().value(), QStringLiteral("zh_CN"));
        QVERIFY(Registry::isRegistered<QLXNetworkController>());
        QVERIFY(!Registry::isCreated<QLXNetworkController>());
        QVERIFY(QLXNetworkController::to());
        QVERIFY(!Registry::isCreated<QLXDataController>());

        setDesktopWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QCOMPARE(window->minimumSize(), QSize(1024, 768));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);

        // Closing the window writes the live view configurations.
        QVERIFY(!QFile::exists(env.dataFile(QStringLiteral("realCfg.json"))));
        window->close();
        QVERIFY(readTestFile(env.dataFile(QStringLiteral("realCfg.json"))).startsWith(R"({"slm":)"));
        delete window;
    }
};

QTEST_MAIN(TstStartUp)
#include "tst_start_up.moc"
