// Start-up order, the window's place, the saves on the way out, and a stop
// at any point of the start.
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_data_controller.h"
#include "data/qlx_history_data.h"
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/qlx_logger.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <map>
namespace {
enum class Stop { now, signal, onceParsed };

// The user's files as the program writes them: settings, two SLM charts
// with "LAF" and "LCF" tiles, one meter, and a group whose record has a chart
// list of its own.
struct StoredFiles
{
    std::map<QString, QByteArray> files;

    explicit StoredFiles(const TestEnv &env)
    {
        const QString store = QDir(env.docsDir()).filePath(QStringLiteral("store"));
        RecordSpec spec;
        spec.rows = 3000;
        RecordGenerator::write(QDir(store).filePath(QStringLiteral("Site A/day.tsv")), spec);
        writeTestFile(env.dataFile(QStringLiteral("usrConfig.cfg")),
                      R"({"logLevel":0,"language":0,"theme":0})");
        writeTestFile(env.dataFile(QStringLiteral("devices.json")),
                      R"({"list":[{"deviceModel":0,"deviceConnectMethod":0,"name":"roof","ip":"127.0.0.1",)"
                      R"("enable":false,"sn":"A1","description":""}]})");
        writeTestFile(
            env.dataFile(QStringLiteral("local_manage.json")),
            QByteArray::fromStdString(
                ojson{{"list", {{{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump()));
        {
            QLXRealGlobalSetup layouts;
            layouts.slmCfg->digitalCfg->listContent = {"LAF", "LCF"};
            layouts.slmCfg->add();
            writeTestFile(env.dataFile(QStringLiteral("realCfg.json")), layouts.toString().toUtf8());
            QLXLocalManage tree;
            tree.load();
            QTRY_VERIFY_WITH_TIMEOUT(tree.isLoaded(), 20000);
            auto *record = tree.localNodes.at(0)->children.at(0)->historyData();
            static_cast<QLXSLMHistoryCfg *>(record->historyCfg.get())->add();
            tree.syncToLocal();
        }
        for (const char *name :
             {"usrConfig.cfg", "devices.json", "realCfg.json", "local_manage.json", "nodes.json"})
            files[QString::fromLatin1(name)] = readTestFile(env.dataFile(QString::fromLatin1(name)));
    }
};
} // namespace
Q_DECLARE_METATYPE(QLXStartStep)
Q_DECLARE_METATYPE(Stop)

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

    void stopAtAnyPointOfTheStartKeepsEveryStoredFile_data()
    {
        QTest::addColumn<QLXStartStep>("step");
        QTest::addColumn<Stop>("stop");
        const struct
        {
            const char *name;
            QLXStartStep step;
        } steps[] = {
            {"logger", QLXStartStep::logger},          {"config", QLXStartStep::config},
            {"data hub", QLXStartStep::data},          {"report", QLXStartStep::report},
            {"window built", QLXStartStep::window},    {"window shown", QLXStartStep::shown},
            {"first frame", QLXStartStep::firstFrame}, {"ready, records parsing", QLXStartStep::ready}};
        for (const auto &s : steps)
            QTest::addRow("%s", s.name) << s.step << Stop::now;
        // SIGTERM, as a logout or a service manager sends it, handled by the event loop.
        QTest::newRow("SIGTERM once shown") << QLXStartStep::shown << Stop::signal;
        QTest::newRow("SIGTERM after the first frame") << QLXStartStep::firstFrame << Stop::signal;
        QTest::newRow("SIGTERM at ready") << QLXStartStep::ready << Stop::signal;
        QTest::newRow("records parsed") << QLXStartStep::ready << Stop::onceParsed;
    }
    void stopAtAnyPointOfTheStartKeepsEveryStoredFile()
    {
        QFETCH(QLXStartStep, step);
        QFETCH(Stop, stop);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const StoredFiles stored(env);
        QStringList reached;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            reached << QString::number(int(s));
            if (s != step)
                return;
            switch (stop) {
            case Stop::now:
                stopProgram();
                break;
            case Stop::signal:
                ::raise(SIGTERM);
                break;
            case Stop::onceParsed: {
                auto *poll = new QTimer(qApp);
                QObject::connect(poll, &QTimer::timeout, poll, [poll] {
                    if (QLXConfig::to()->qlxLocalManage->isLoaded()) {
                        delete poll;
                        stopProgram();
                    }
                });
                poll->start(5);
                break;
            }
            }
        };
        QObject watchdog;
        bool timedOut = false;
        QTimer::singleShot(30000, &watchdog, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(!timedOut);
        QVERIFY(reached.contains(QString::number(int(step))));
        if (stop == Stop::now) // nothing of the start runs after the stop
            QCOMPARE(reached.last(), QString::number(int(step)));
        for (const auto &[name, bytes] : stored.files) {
            QVERIFY2(readTestFile(env.dataFile(name)) == bytes, qPrintable(name));
            QVERIFY2(!QFile::exists(env.dataFile(name + QStringLiteral(".bad"))), qPrintable(name));
        }
    }
};

QTEST_MAIN(TstStartUp)
#include "tst_start_up.moc"
