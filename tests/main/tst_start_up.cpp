// Start-up order, the window's place, the saves on the way out, a stop at
// any point of the start, and one program per data folder.
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_data_controller.h"
#include "data/qlx_history_data.h"
#include "main/qlx_my_app.h"
#include "main/qlx_single_instance.h"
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
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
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

    void secondStartRaisesTheFirstWindowAndEnds()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const StoredFiles stored(env);
        bool wasMinimized = false;
        bool raised = false;
        int secondRc = -1;
        QStringList told;
        QStringList before, after;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            QWidget *first = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QLXAppWindow *>(w))
                    first = w;
            first->showMinimized();
            wasMinimized = first->isMinimized();
            QTimer::singleShot(0, first, [&, first] {
                before = QDir(env.dataDir()).entryList(QDir::Files | QDir::Hidden);
                QLXStartHooks second;
                second.alreadyRunning = [&](const QString &text) { told << text; };
                second.afterStep = [&](QLXStartStep) { told << QStringLiteral("second start went on"); };
                secondRc = runProgram(second);
                after = QDir(env.dataDir()).entryList(QDir::Files | QDir::Hidden);
                raised = !first->isMinimized();
                stopProgram();
            });
        };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(secondRc, 0);
        QCOMPARE(told, QStringList());
        QVERIFY(wasMinimized);
        QVERIFY(raised);
        // The second start wrote nothing, not even a lock of its own.
        QCOMPARE(after, before);
        for (const auto &[name, bytes] : stored.files)
            QVERIFY2(readTestFile(env.dataFile(name)) == bytes, qPrintable(name));
    }

    void secondStartWaitsForOneThatIsClosing()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        auto closing = std::make_unique<QLXSingleInstance>(env.dataDir());
        QCOMPARE(closing->claim(), QLXSingleInstance::Claim::held);
        closing->setShowsWindow([] { return false; });
        QTimer::singleShot(300, qApp, [&] { closing.reset(); });
        bool started = false;
        QLXStartHooks hooks;
        hooks.alreadyRunning = [](const QString &) { QFAIL("told it is already running"); };
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            started = true;
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(started);
    }

    void unreachableHolderIsToldInTheSavedLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << 0 << QStringLiteral("程序已在运行");
        QTest::newRow("English") << 1 << QStringLiteral("The program is already running");
    }
    void unreachableHolderIsToldInTheSavedLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        TestEnv env;
        QVERIFY(writeTestFile(env.dataFile(QStringLiteral("usrConfig.cfg")),
                              QStringLiteral(R"({"language":%1})").arg(language).toUtf8()));
        // Held by a live process that does not answer.
        QLockFile held(env.dataFile(QLXSingleInstance::lockFileName()));
        QVERIFY(held.tryLock(0));
        QStringList told;
        QLXStartHooks hooks;
        hooks.alreadyRunning = [&](const QString &t) { told << t; };
        hooks.afterStep = [&](QLXStartStep) { told << QStringLiteral("started"); };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(told, QStringList{text});
        QVERIFY(!QLXConfig::to());
    }

    void lockOfAProcessThatIsGoneIsTakenOver_data()
    {
        QTest::addColumn<bool>("staleServerName");
        QTest::newRow("lock file left") << false;
        QTest::newRow("lock file and server name left") << true;
    }
    void lockOfAProcessThatIsGoneIsTakenOver()
    {
        QFETCH(bool, staleServerName);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const QString folder = env.dataDir();
        const QString lockPath = env.dataFile(QLXSingleInstance::lockFileName());
        // A lock as a process writes it, with the number of a process that ended.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QByteArray content;
        {
            QLockFile own(lockPath);
            QVERIFY(own.tryLock(0));
            content = readTestFile(lockPath);
        }
        content.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
        QVERIFY(writeTestFile(lockPath, content));
        const QString socketFile = QDir(QDir::tempPath()).filePath(QLXSingleInstance::serverName(folder));
        if (staleServerName)
            QVERIFY(writeTestFile(socketFile, "left by a crash"));

        bool reachable = false;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            reachable =
                QCoro::waitFor(QLXSingleInstance::raiseRunning(folder)) == QLXSingleInstance::Answer::shown;
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(reachable);
        QVERIFY(!QFile::exists(lockPath)); // given back at the end
        QFile::remove(socketFile);
    }

    void foldersOfTheirOwnNeverMeet()
    {
        QTemporaryDir a, b;
        QVERIFY(QLXSingleInstance::serverName(a.path()) != QLXSingleInstance::serverName(b.path()));
        QCOMPARE(QLXSingleInstance::serverName(a.path()), QLXSingleInstance::serverName(a.path() + "/."));
        QLXSingleInstance first(a.path()), second(b.path());
        QCOMPARE(first.claim(), QLXSingleInstance::Claim::held);
        QCOMPARE(second.claim(), QLXSingleInstance::Claim::held);
        QSignalSpy firstRaised(&first, &QLXSingleInstance::raiseRequested);
        QSignalSpy secondRaised(&second, &QLXSingleInstance::raiseRequested);
        QCOMPARE(QCoro::waitFor(QLXSingleInstance::raiseRunning(b.path())), QLXSingleInstance::Answer::shown);
        QCOMPARE(firstRaised.count(), 0);
        QCOMPARE(secondRaised.count(), 1);
        QLXSingleInstance again(a.path());
        QCOMPARE(again.claim(), QLXSingleInstance::Claim::taken);
    }
};

QTEST_MAIN(TstStartUp)
#include "tst_start_up.moc"
