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
#include "platform/app_paths.h"
#include "platform/folder_lock.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "platform/ui_hooks.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/small_fs.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/kit_test_util.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
namespace {
// How a test ends the program from a start step: `now` calls stopProgram() inside the hook itself,
// `signal` raises SIGTERM and leaves the rest to the event loop, and `onceParsed` polls the local
// files tree and stops only when it reports itself loaded.
enum class Stop { now, signal, onceParsed };
// The data folder a start finds.
enum class Files { asWritten, none, layoutsReadInPart };

// The user's files as the program writes them: settings, two SLM charts
// with "LAF" and "LCF" tiles, one meter, and a group whose record has a chart
// list of its own.
struct StoredFiles
{
    // File name to the bytes on disk once the set-up was done. This is the baseline for
    // unchanged(). A test that alters a stored file on purpose has to alter the entry here too, or
    // the comparison fails.
    std::map<QString, QByteArray> files;

    // Writes into whatever folder AppPaths names at the time, so a test that redirects the data
    // folder must do so before building this. Only the records go elsewhere, under the test's
    // documents folder.
    explicit StoredFiles(const TestEnv &env)
    {
        const auto dataFile = [](const char *name) {
            return QDir(AppPaths::appDataDir()).filePath(QString::fromLatin1(name));
        };
        const QString store = QDir(env.docsDir()).filePath(QStringLiteral("store"));
        // The record is written before the tree is loaded below, since the load has to find it as
        // the first child of the first group.
        RecordSpec spec;
        spec.rows = 3000;
        RecordGenerator::write(QDir(store).filePath(QStringLiteral("Site A/day.tsv")), spec);
        writeTestFile(dataFile("usrConfig.cfg"), R"({"logLevel":0,"language":0,"theme":0})");
        // The device is stored as not enabled. Its serial "A1" is what
        // aRemovedDataFolderIsWrittenBackWholeAndTold looks for in the file that is written back.
        writeTestFile(dataFile("devices.json"),
                      R"({"list":[{"deviceModel":0,"deviceConnectMethod":0,"name":"roof","ip":"127.0.0.1",)"
                      R"("enable":false,"sn":"A1","description":""}]})");
        writeTestFile(
            dataFile("local_manage.json"),
            QByteArray::fromStdString(
                ojson{{"list", {{{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump()));
        {
            // Layouts and records' chart lists go through the program's own classes instead of
            // literals, so the bytes have exactly the form a later save produces. That is what
            // makes a byte comparison meaningful: a save of unchanged data gives the same file.
            // The scope ends both objects before the files are read back.
            QLXRealGlobalSetup layouts;
            layouts.slmCfg->digitalCfg->listContent = {"LAF", "LCF"};
            layouts.slmCfg->add();
            writeTestFile(dataFile("realCfg.json"), layouts.toString().toUtf8());
            QLXLocalManage tree;
            tree.load();
            // The tree reads its records while the event loop turns, so localNodes is used only
            // after isLoaded(). The load needs the local_manage.json written above; syncToLocal()
            // afterwards stores the added chart list.
            QTRY_VERIFY_WITH_TIMEOUT(tree.isLoaded(), 20000);
            auto *record = tree.localNodes.at(0)->children.at(0)->historyData();
            static_cast<QLXSLMHistoryCfg *>(record->historyCfg.get())->add();
            tree.syncToLocal();
        }
        // nodes.json is in this list although no literal above wrote it: it holds the chart list
        // just added to the record.
        for (const char *name :
             {"usrConfig.cfg", "devices.json", "realCfg.json", "local_manage.json", "nodes.json"})
            files[QString::fromLatin1(name)] = readTestFile(dataFile(name));
    }
    bool unchanged() const
    {
        // Compares byte for byte and asks AppPaths for the folder again, so it must run while the
        // data folder is still the one the constructor wrote to. A missing file counts as changed
        // when its stored bytes were not empty.
        for (const auto &[name, bytes] : files)
            if (readTestFile(QDir(AppPaths::appDataDir()).filePath(name)) != bytes)
                return false;
        return true;
    }
};

// The user reads the box and presses its button.
std::function<void(QMessageBox *)> readAndClose(QStringList *told)
{
    // `told` is kept as a pointer, so the list must outlive the run of the program. The text is
    // noted before the click, because the click closes the box and ends the wait behind it. Tests
    // that expect no box hand this in as well and then compare `told` with an empty list.
    return [told](QMessageBox *box) {
        *told << box->text();
        box->buttons().at(0)->click();
    };
}

// Takes away what a row names, as a user or a cleaner would: the data
// folder, the folder put aside and another made in its place, the lock file
// in it, or the lock outside it.
bool takeAway(const QString &what, const QString &folder, const QString &outerLock,
              const QTemporaryDir &aside)
{
    // The words are those of the data rows, and one that matches none of the three tests below
    // means the outer lock. The result is false when the removal itself failed, which callers
    // verify, so a test cannot pass with its lock still in place.
    if (what == QStringLiteral("folder"))
        return QDir(folder).removeRecursively();
    // The rename keeps the old folder alive, so a lock on it stays held while the path leads to a
    // new folder that nobody has locked. The rename has to come first, as mkpath would find the
    // old folder and do nothing. Both places must be on one file system for a folder to be
    // renamed.
    if (what == QStringLiteral("replaced"))
        return QDir().rename(folder, aside.filePath(QStringLiteral("old"))) && QDir().mkpath(folder);
    if (what == QStringLiteral("lock file"))
        return QFile::remove(QDir(folder).filePath(FolderLock::fileName()));
    return QFile::remove(outerLock);
}

// The visible main window, or null when there is none. Because a closed window no longer counts,
// stopFully() and others read null as "the stop went through". A minimized window still counts as
// visible in Qt.
QLXAppWindow *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QLXAppWindow *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Hooks that gather the toasts from the window on, and run `then` once the
// program is ready and its local files tree read.
QLXStartHooks onceLoaded(QStringList *toasts, std::function<void()> then)
{
    // The hooks keep `toasts` by pointer, so the caller's list has to live until runProgram()
    // returns. Messages given before the window step are not gathered.
    QLXStartHooks hooks;
    hooks.afterStep = [toasts, then](QLXStartStep s) {
        if (s == QLXStartStep::window)
            UiHooks::instance().toast = [toasts](const QString &text, int) { *toasts << text; };
        if (s != QLXStartStep::ready)
            return;
        // Posted instead of run in place, so that the hook returns and the start can finish before
        // `then` blocks in waits of its own. The wait turns the event loop, which the reading of
        // the records needs.
        QTimer::singleShot(0, qApp, [toasts, then] {
            QTRY_VERIFY_WITH_TIMEOUT(QLXConfig::to()->qlxLocalManage->isLoaded(), 20000);
            then();
        });
    };
    return hooks;
}

// Ends a program that may stay to ask.
void stopFully()
{
    // The first stop may leave the window open with the question about unsaved changes. The second
    // one then ends the program. Where the first was enough, shownWindow() is null and no second
    // stop is sent.
    stopProgram();
    if (shownWindow())
        stopProgram();
}

// A number no process of this host has now, found without starting one.
qint64 pidOfNoProcess()
{
    // Counts down from 4194303, one below the largest process limit Linux allows (2^22), where
    // numbers are rarely in use. Signal 0 delivers nothing and only checks the process. ESRCH
    // alone proves that there is none: EPERM would mean a process of another user, so that number
    // is passed over. Gives -1 when nothing is found above 300.
    for (qint64 pid = 4194303; pid > 300; --pid)
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
            return pid;
    return -1;
}

// Stands in for a program that holds the folder and takes the call, but does
// not show its window: it says it is closing, or nothing at all, or, late,
// that it shows it after all. Gone when it is destroyed, as a program that ends.
class UnhelpfulHolder : public QObject
{
public:
    // With `shownLate` the answer comes after three times replyMs, 900 ms for a test that sets
    // 300. The asking start has given up on a reply by then and has its box open.
    enum class Says { nothing, closing, shownLate };
    UnhelpfulHolder(const QString &folder, Says says)
    {
        FolderLock::State state;
        m_lock = FolderLock::tryTake(folder, &state);
        const QString channel = QLXSingleInstance::channelName(folder);
        // A socket file left at that name would make listen() fail.
        QLocalServer::removeServer(channel);
        m_server.listen(channel);
        connect(&m_server, &QLocalServer::newConnection, this, [this, says] {
            while (QLocalSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QLocalSocket::readyRead, socket, [socket, says] {
                    socket->readAll();
                    if (says == Says::closing)
                        socket->write("closing\n");
                    if (says == Says::shownLate)
                        QTimer::singleShot(3 * QLXSingleInstance::timing().replyMs, socket,
                                           [socket] { socket->write("shown\n"); });
                });
        });
    }
    bool holds() const { return m_lock && m_server.isListening(); }

private:
    // Declared before the server and so destroyed after it: the channel is gone by the time the
    // folder becomes free, and a start that takes the folder meets no listener of this object.
    std::unique_ptr<FolderLock> m_lock;
    QLocalServer m_server;
};

#ifdef Q_OS_UNIX
// A listener on a folder's channel that runs as another user (nobody) and
// says the window is shown. Needs root, to listen as that user.
class ForeignListener : public QObject
{
public:
    // Built on plain socket calls because the user has to change between bind() and listen(),
    // which QLocalServer does in one step. The finished descriptor is then handed to QLocalServer.
    // If a step fails the object stays without a listener, so tests check isListening().
    explicit ForeignListener(const QString &channel)
    {
        QLocalServer::removeServer(channel);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(channel);
        // The zeroed address supplies the end of the string, so the path has to be shorter than
        // sun_path. The channel must be a full path, as it is used for the socket file unchanged.
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        // Bound as root in the runtime folder; a peer sees the user who listens.
        const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                        ::seteuid(65534) == 0;
        const bool listening = ok && ::listen(fd, 8) == 0;
        // `ok` is true only if the effective user was really switched, so only then is there
        // something to undo. Going on as the other user would spoil the tests that follow, hence
        // the fatal end.
        if (ok && ::seteuid(0) != 0)
            qFatal("could not become root again");
        if (!listening || !m_server.listen(qintptr(fd)))
            return;
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                // Counts connections and answers at once without reading a request. The test can
                // thus tell "was contacted" from "was believed".
                ++m_calls;
                socket->write("shown\n");
                socket->disconnectFromServer();
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    int calls() const { return m_calls; }

private:
    QLocalServer m_server;
    int m_calls = 0;
};
#endif
} // namespace
// QTest::addColumn and QFETCH carry values in a QVariant, which needs these types declared. The
// macro has to stand outside the unnamed namespace, at global scope.
Q_DECLARE_METATYPE(QLXStartStep)
Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Files)

class TstStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test and every data row. The waits and the lock mode are
    // static, so without the reset a test that left early on a failed check would pass its short
    // waits or its lock mode on to the next one. QLXUsrConfig::timing() is not reset here: tests
    // that depend on it set it themselves.
    void init()
    {
        QLXSingleInstance::timing() = {};
        FolderLock::setFileLocksOnly(false);
    }

    void windowGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        // The window is at most 1920 by 1024 and centred in the free area. Full HD leaves (1080 -
        // 1024) / 2 = 28 above. The large screen gives (2560 - 1920) / 2 = 320 and (1440 - 1024) /
        // 2 = 208.
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QRect(0, 28, 1920, 1024);
        QTest::newRow("large") << QRect(0, 0, 2560, 1440) << QRect(320, 208, 1920, 1024);
        // Only 738 is free, but the height does not go below 768. The window overhangs by 30 at
        // the bottom, and its top stays at 0 instead of going to -15, so the title bar can be
        // reached.
        QTest::newRow("small laptop") << QRect(0, 0, 1366, 738) << QRect(0, 0, 1366, 768);
        // A second screen starts at x = 1920, and the result has to stay on it: 1920 + 0 across
        // and (1050 - 1024) / 2 = 13 down.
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
        // The flag is checked right after the call, with no turn of the event loop in between, so
        // the services have to be complete by the time startTask() returns.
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
        // The network controller is registered but not made until first asked for. isCreated() has
        // to be checked before to(), since to() makes it. The data controller must still be absent
        // afterwards: making the one does not pull in the other.
        QVERIFY(Registry::isRegistered<QLXNetworkController>());
        QVERIFY(!Registry::isCreated<QLXNetworkController>());
        QVERIFY(QLXNetworkController::to());
        QVERIFY(!Registry::isCreated<QLXDataController>());

        setDesktopWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The saved language (1, English) takes over only once the window is exposed and the event
        // loop has run, which is why this is a waiting comparison and the one before the show is
        // not.
        QTRY_COMPARE(Registry::locale().value(), QStringLiteral("en_US"));
        QCOMPARE(window->minimumSize(), QSize(1024, 768));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);

        // Closing the window writes the live view configurations.
        QVERIFY(!QFile::exists(env.dataFile(QStringLiteral("realCfg.json"))));
        // close() has to write the file before it returns, because the next line reads it without
        // waiting. The file was checked to be absent just before, so it can only come from the
        // close. The test then deletes the window that build() gave it.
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
        // One row for each step with a stop made inside the hook, eight in all. The signal rows
        // cover only steps from the shown window on.
        for (const auto &s : steps)
            QTest::addRow("%s", s.name) << s.step << Stop::now;
        // SIGTERM, as a logout or a service manager sends it, handled by the event loop.
        QTest::newRow("SIGTERM once shown") << QLXStartStep::shown << Stop::signal;
        QTest::newRow("SIGTERM after the first frame") << QLXStartStep::firstFrame << Stop::signal;
        QTest::newRow("SIGTERM at ready") << QLXStartStep::ready << Stop::signal;
        QTest::newRow("records parsed") << QLXStartStep::ready << Stop::onceParsed;
    }
    // Stops the program at the chosen step and then compares all five stored files with what was
    // there before. A half-loaded store that saved its defaults on the way out would show up here
    // as changed bytes.
    void stopAtAnyPointOfTheStartKeepsEveryStoredFile()
    {
        QFETCH(QLXStartStep, step);
        QFETCH(Stop, stop);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const StoredFiles stored(env);
        QStringList reached;
        QLXStartHooks hooks;
        // Steps are noted before the check for the chosen one, so the last entry is the step at
        // which the stop was made, unless the start went on after it.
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
                // The program runs on normally here, so the stop has to come from a timer. Polling
                // every 5 ms puts it close behind the end of the parse. The timer deletes itself
                // first, so the stop is sent once.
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
        // The context object of the timer: it dies with the test, so a timer still pending cannot
        // fire into variables that are gone.
        QObject watchdog;
        bool timedOut = false;
        QTimer::singleShot(30000, &watchdog, [&] {
            // Quitting makes runProgram() return 0 just as a proper stop does, so this flag is the
            // only sign that the program hung.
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
            // A store that cannot be read is copied to a name ending in ".bad". Finding one here
            // would mean that an interrupted start took a good file for a damaged one.
            QVERIFY2(!QFile::exists(env.dataFile(name + QStringLiteral(".bad"))), qPrintable(name));
        }
    }

    void secondStartRaisesTheFirstWindowAndEnds()
    {
        // Both starts run in this one process: the second runProgram() is called from the event
        // loop of the first. It can finish only because its waits turn that loop, which also lets
        // the first one show its window.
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
            // Minimized first, so that being raised leaves a trace the test can check:
            // isMinimized() turns false.
            first->showMinimized();
            wasMinimized = first->isMinimized();
            QTimer::singleShot(0, first, [&, first] {
                before = QDir(env.dataDir()).entryList(QDir::Files | QDir::Hidden);
                QLXStartHooks second;
                second.alreadyRunning = readAndClose(&told);
                // Steps of the second start go into the same list as the text of a box. One
                // comparison with an empty list then proves both that it did not go on and that it
                // told the user nothing.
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
        // A real instance that has claimed the folder and answers that it is closing, as a program
        // does during its exit save. It lets go after 300 ms, within the normal waits that init()
        // restored, so the start has to get through without showing its box.
        auto closing = std::make_unique<QLXSingleInstance>(env.dataDir());
        QVERIFY(closing->claim());
        closing->setClosing(true);
        QTimer::singleShot(300, qApp, [&] { closing.reset(); });
        bool started = false;
        QLXStartHooks hooks;
        QStringList told;
        hooks.alreadyRunning = readAndClose(&told);
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            started = true;
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(started);
        QCOMPARE(told, QStringList());
    }

    // The start has to speak the user's language although it may not start its services beside the
    // holder. Language 0 is Chinese and 1 is English, and each row also covers another kind of
    // silence from the holder.
    void holderThatDoesNotShowItsWindowIsToldInTheSavedLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("saysClosing");
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese, says nothing") << 0 << false << QStringLiteral("程序已在运行");
        QTest::newRow("English, closing and never gone")
            << 1 << true << QStringLiteral("The program is already running");
    }
    void holderThatDoesNotShowItsWindowIsToldInTheSavedLanguage()
    {
        QFETCH(int, language);
        QFETCH(bool, saysClosing);
        QFETCH(QString, text);
        TestEnv env;
        // Shortened so that the start gives up quickly and opens its box. init() puts the normal
        // waits back for the next row.
        QLXSingleInstance::timing().replyMs = 300;
        QLXSingleInstance::timing().closingWaitMs = 300;
        QLXSingleInstance::timing().channelWaitMs = 300;
        QVERIFY(writeTestFile(env.dataFile(QStringLiteral("usrConfig.cfg")),
                              QStringLiteral(R"({"language":%1})").arg(language).toUtf8()));
        const UnhelpfulHolder holder(env.dataDir(), saysClosing ? UnhelpfulHolder::Says::closing
                                                                : UnhelpfulHolder::Says::nothing);
        QVERIFY(holder.holds());
        QStringList told;
        QLXStartHooks hooks;
        hooks.alreadyRunning = readAndClose(&told);
        hooks.afterStep = [&](QLXStartStep) { told << QStringLiteral("started"); };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(told, QStringList{text});
        // No configuration service exists after the run, so the language of the box was found
        // without creating one.
        QVERIFY(!QLXConfig::to());
        // Nothing written beside the one that holds the folder.
        QCOMPARE(QDir(env.dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("usrConfig.cfg")});
    }

    // A start told that the program runs keeps trying the folder behind its
    // box: when that program ends, the box goes and the start runs as any
    // start does; when it shows its window after all, the box goes and the
    // start ends.
    void aToldStartRunsOnceTheHolderEnds_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("runs"); // else it ends, the holder's window shown
        QTest::newRow("on its way out, then gone") << "closing" << true;
        QTest::newRow("says nothing, then gone") << "nothing" << true;
        QTest::newRow("no channel, then gone") << "no channel" << true;
        QTest::newRow("shows its window after all") << "shown late" << false;
    }
    void aToldStartRunsOnceTheHolderEnds()
    {
        QFETCH(QString, holder);
        QFETCH(bool, runs);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        QLXSingleInstance::timing().replyMs = 300;
        QLXSingleInstance::timing().closingWaitMs = 300;
        QLXSingleInstance::timing().channelWaitMs = 300;
        // Exactly one of the three is set, according to the row. They live outside the branches
        // because the timer below resets all three, and resetting an empty one does nothing.
        std::unique_ptr<QLXSingleInstance> closing;
        std::unique_ptr<UnhelpfulHolder> unhelpful;
        std::unique_ptr<FolderLock> lock;
        if (holder == QStringLiteral("closing")) {
            // This holder has a channel and answers "closing". The bare lock in the next branch
            // has no channel at all, so there is nobody to ask and only the lock shows that the
            // folder is taken.
            closing = std::make_unique<QLXSingleInstance>(env.dataDir());
            QVERIFY(closing->claim());
            closing->setClosing(true);
        } else if (holder == QStringLiteral("no channel")) {
            FolderLock::State state;
            lock = FolderLock::tryTake(env.dataDir(), &state);
            QVERIFY(lock);
        } else {
            unhelpful = std::make_unique<UnhelpfulHolder>(
                env.dataDir(), holder == QStringLiteral("nothing") ? UnhelpfulHolder::Says::nothing
                                                                   : UnhelpfulHolder::Says::shownLate);
            QVERIFY(unhelpful->holds());
        }
        // Turns null by itself when the box is destroyed, so the test can see the box go without
        // owning it.
        QPointer<QMessageBox> box;
        bool boxShown = false;
        bool ran = false;
        bool boxGoneWhenRunning = false;
        QLXStartHooks hooks;
        // Unlike readAndClose() this leaves the box open and returns. Whatever closes it
        // afterwards comes from the start itself, or from the watchdog.
        hooks.alreadyRunning = [&](QMessageBox *shown) {
            box = shown;
            boxShown = shown->isVisible();
            // It ends a little later, as one whose exit save took long.
            if (runs)
                QTimer::singleShot(500, qApp, [&] {
                    closing.reset();
                    unhelpful.reset();
                    lock.reset();
                });
        };
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            ran = true;
            // Noted at the ready step, not at the end: a box that went only after the program was
            // running would also be gone by then.
            boxGoneWhenRunning = !box;
            stopProgram();
        };
        // A start that would wait on for good is given up, as the user would.
        QObject watchdog;
        bool timedOut = false;
        QTimer::singleShot(30000, &watchdog, [&] {
            timedOut = true;
            if (box)
                box->buttons().at(0)->click();
            else
                QCoreApplication::exit(0);
        });
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(!timedOut);
        QVERIFY(boxShown);
        QCOMPARE(ran, runs);
        // Set only in the ready hook, so in the row where the start ends without running it stays
        // false, which equals `runs` there.
        QCOMPARE(boxGoneWhenRunning, runs);
        QVERIFY(!box);
    }

    // The folder removed or replaced while its program runs, or one of its
    // two locks removed: a start still finds it held, and shows the holder's
    // window instead of running beside it.
    void aRemovedLockNeverLetsASecondProgramIn_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::newRow("data folder removed") << "folder";
        QTest::newRow("data folder replaced by another") << "replaced";
        QTest::newRow("lock file in the folder removed, on a file system that locks only files")
            << "lock file";
        QTest::newRow("lock outside the folder removed") << "outer lock";
    }
    void aRemovedLockNeverLetsASecondProgramIn()
    {
        QFETCH(QString, removed);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        // Nothing is made again while the start runs: the other lock alone keeps it out.
        QLXSingleInstance::timing().channelCheckMs = 600000;
        // Has to be set before claim(), since it decides what kind of lock is taken. Only the row
        // that removes the lock file needs it.
        FolderLock::setFileLocksOnly(removed == QStringLiteral("lock file"));
        const QString folder = env.dataDir();
        QLXSingleInstance holder(folder);
        QVERIFY(holder.claim());
        QSignalSpy raised(&holder, &QLXSingleInstance::raiseRequested);
        QTemporaryDir aside;
        QVERIFY(takeAway(removed, folder, QLXSingleInstance::outerLockName(folder), aside));
        QStringList told;
        QLXStartHooks hooks;
        hooks.alreadyRunning = readAndClose(&told);
        // Reaching any step at all is the failure looked for. The stop is there so that the run
        // still ends and the comparison below can report it.
        hooks.afterStep = [&](QLXStartStep) {
            told << QStringLiteral("a second program");
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        FolderLock::setFileLocksOnly(false);
        QCOMPARE(told, QStringList());
        // An empty `told` would also fit a start that ended without asking anybody. The count
        // shows that it reached the holder, and did so once.
        QTRY_COMPARE(raised.count(), 1);
    }

    // The holder's check makes again whichever lock was removed, so that a
    // second removal does not let a start in either; letting go, it leaves
    // nothing behind outside the folder.
    void theHolderMakesAgainWhateverLockWasRemoved_data() { aRemovedLockNeverLetsASecondProgramIn_data(); }
    // Works on the hold itself, without a program or a channel. keepUp() is what the holder's
    // regular check rests on: it returns an empty list when both locks are in place, and otherwise
    // makes the lost one again and returns something to report.
    void theHolderMakesAgainWhateverLockWasRemoved()
    {
        QFETCH(QString, removed);
        QTemporaryDir home;
        QTemporaryDir aside;
        const QString folder = home.filePath(QStringLiteral("Tarvik"));
        const QString outer = home.filePath(QStringLiteral("Tarvik.lock"));
        QVERIFY(QDir().mkpath(folder));
        FolderLock::setFileLocksOnly(removed == QStringLiteral("lock file"));
        FolderLock::State state;
        auto hold = FolderHold::tryTake(folder, outer, &state);
        QVERIFY(hold);
        QVERIFY(hold->keepUp().isEmpty());
        QVERIFY(takeAway(removed, folder, outer, aside));
        // The first call after the removal repairs and reports it. The next one must be empty
        // again, or a running program would repeat its message with every check.
        QVERIFY(!hold->keepUp().isEmpty());
        QVERIFY(hold->keepUp().isEmpty()); // in place again
        QVERIFY(QFileInfo(folder).isDir());
        // Neither lock can be had by another start now.
        FolderLock::State own, second;
        // Each lock is tried alone. FolderHold::tryTake() needs both, so its refusal would not
        // show which of them is held. The answer is heldByOther even though the holder is this
        // same process, and the tests that run two starts in one process depend on that.
        QVERIFY(!FolderLock::tryTake(folder, &own));
        QVERIFY(!FolderLock::tryTakeFile(outer, &second));
        QCOMPARE(own, FolderLock::State::heldByOther);
        QCOMPARE(second, FolderLock::State::heldByOther);
        QVERIFY(!FolderHold::tryTake(folder, outer, &state));
        QCOMPARE(state, FolderLock::State::heldByOther);
        hold.reset();
        QVERIFY(!QFileInfo::exists(outer));
        // Letting go has to leave the folder free for the next one. The hold made here is a
        // temporary and is released at the end of the statement.
        QVERIFY(FolderHold::tryTake(folder, outer, &state));
        FolderLock::setFileLocksOnly(false);
    }

    void alreadyRunningBoxSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("more");
        QTest::newRow("Chinese") << "zh_CN" << QStringLiteral("程序已在运行") << QStringLiteral("确定")
                                 << QStringLiteral("它结束后，本次启动会自动打开窗口。点击“确定”则不再等待。");
        QTest::newRow("English") << "en_US" << QStringLiteral("The program is already running")
                                 << QStringLiteral("OK")
                                 << QStringLiteral(
                                        "This start opens its window by itself once that one has ended. "
                                        "OK stops waiting for it.");
    }
    void alreadyRunningBoxSpeaksTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, more);
        // The box is only built, not shown, so no event loop is needed. readAndClose() clicks the
        // button at index 0, which is right only as long as there is a single button.
        const auto box = alreadyRunningBox(locale);
        QCOMPARE(box->text(), text);
        // What the wait behind the box does, and what its one button does.
        QCOMPARE(box->informativeText(), more);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().at(0)->text(), button);
    }

    // What an earlier program or anything else left in the folder and at the
    // channel's name: none of it holds the folder, and none of it is touched.
    void whateverIsLeftBehindIsLeftAlone_data()
    {
        // The row's name is also its value, and the test picks its set-up by comparing that text.
        // Renaming a row therefore changes which branch it runs.
        QTest::addColumn<QString>("left");
        for (const char *left :
             {"lock of a process that is gone", "lock and channel of a crashed program", "empty lock file",
              "garbage", "lock of a process that is gone on another host", "lock of a running program",
              "lock held by a program that does not answer", "directory"})
            QTest::newRow(left) << QString::fromLatin1(left);
    }
    void whateverIsLeftBehindIsLeftAlone()
    {
        QFETCH(QString, left);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const QString folder = env.dataDir();
        const QString lockPath = env.dataFile(QStringLiteral("instance.lock"));
        // A lock file as Qt's lock writes it: a number, a name and a host.
        QByteArray own;
        {
            // A real QLockFile in a folder of its own supplies the bytes, so the process number,
            // name and host are in the form Qt writes on this machine. They are read while the
            // lock is held, because QLockFile removes its file on unlocking.
            QTemporaryDir other;
            QLockFile ofAnotherFolder(QDir(other.path()).filePath(QStringLiteral("instance.lock")));
            QVERIFY(ofAnotherFolder.tryLock(0));
            own = readTestFile(QDir(other.path()).filePath(QStringLiteral("instance.lock")));
        }
        QByteArray gone = own;
        // Replaces everything before the first line break, which is the process number, and keeps
        // the name and host. If 4194303 is free, the file then starts with "4194303" and otherwise
        // still looks like one from this machine.
        gone.replace(0, gone.indexOf('\n'), QByteArray::number(pidOfNoProcess()));
        const QString channel = QLXSingleInstance::channelName(folder);
        std::unique_ptr<QLockFile> held;
        // Tested before the shorter text in the next branch, which is a prefix of this one and
        // would take this row as well.
        if (left.startsWith(QStringLiteral("lock of a process that is gone on"))) {
            QVERIFY(writeTestFile(lockPath, gone.left(gone.indexOf('\n')) + "\nTarvik\nelsewhere\n"));
        } else if (left.startsWith(QStringLiteral("lock of a process that is gone"))) {
            QVERIFY(writeTestFile(lockPath, gone));
        } else if (left.startsWith(QStringLiteral("lock and channel"))) {
            QVERIFY(writeTestFile(lockPath, gone));
            // An ordinary file where the channel's socket belongs. The start has to get past it
            // and still serve the channel, which `reachable` checks later.
            QVERIFY(writeTestFile(channel, "left by a crash"));
        } else if (left == QStringLiteral("empty lock file")) {
            QVERIFY(writeTestFile(lockPath, QByteArray()));
        } else if (left == QStringLiteral("garbage")) {
            QVERIFY(writeTestFile(lockPath, "xx"));
        } else if (left == QStringLiteral("lock of a running program")) {
            // The number in it is that of this very process, which is running. The start must not
            // read that as a held folder.
            QVERIFY(writeTestFile(lockPath, own));
        } else if (left == QStringLiteral("lock held by a program that does not answer")) {
            // This one is truly locked, yet it does not hold the folder either: the start has to
            // go on and leave the file as it is.
            held = std::make_unique<QLockFile>(lockPath);
            QVERIFY(held->tryLock(0));
        } else {
            QVERIFY(QDir().mkpath(lockPath));
        }
        const QByteArray leftBytes = readTestFile(lockPath);

        bool reachable = false;
        bool shown = false;
        QLXStartHooks hooks;
        QStringList told;
        hooks.alreadyRunning = readAndClose(&told);
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            shown = shownWindow() != nullptr;
            // The program calls its own channel. waitFor() keeps the event loop turning meanwhile,
            // so the same thread can both ask and answer.
            reachable =
                QCoro::waitFor(QLXSingleInstance::raiseRunning(folder)) == QLXSingleInstance::Answer::shown;
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(told, QStringList());
        QVERIFY(shown);
        QVERIFY(reachable);
        if (left == QStringLiteral("directory"))
            QVERIFY(QFileInfo(lockPath).isDir());
        else
            QCOMPARE(readTestFile(lockPath), leftBytes);
        // Only after the comparison, because releasing the lock deletes its file.
        held.reset();
    }

    void fullOrReadOnlyDataDiskAndTwoStartsGiveOneWindow_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }
    void fullOrReadOnlyDataDiskAndTwoStartsGiveOneWindow()
    {
        QFETCH(bool, readOnly);
        SmallFileSystem fs(256 * 1024);
        REQUIRE_SMALL_FS(fs);
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        // Has to follow TestEnv, so that the small file system, and not the test's usual folder,
        // is what the program finds as its data folder.
        AppPaths::setAppDataDir(fs.path());
        // Done before the listing and before the start: the program has to claim the folder where
        // no new file can be created.
        QVERIFY(readOnly ? fs.makeReadOnly() : fs.fill());
        const QStringList before = QDir(fs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList told;
        int secondRc = -1;
        int windows = 0;
        QStringList whileRunning;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            QTimer::singleShot(0, qApp, [&] {
                QLXStartHooks second;
                second.alreadyRunning = readAndClose(&told);
                second.afterStep = [&](QLXStartStep) { told << QStringLiteral("second start went on"); };
                secondRc = runProgram(second);
                // Counts main windows whether visible or not, so a second window that was built
                // but not shown would be found too.
                for (QWidget *w : QApplication::topLevelWidgets())
                    windows += qobject_cast<QLXAppWindow *>(w) ? 1 : 0;
                whileRunning = QDir(fs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
                stopProgram();
                stopProgram(); // what cannot be saved there is left unsaved
            });
        };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(secondRc, 0);
        QCOMPARE(told, QStringList());
        QCOMPARE(windows, 1);
        // Held without a file of its own.
        QCOMPARE(whileRunning, before);
    }

    void closeOnAFullDiskAsksOnlyAboutRealChanges_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("bySignal"); // else the window's close
        const struct
        {
            const char *name;
            Files files;
        } sets[] = {{"files as written", Files::asWritten},
                    {"a new user without files", Files::none},
                    {"layouts read in part, no room for their copy", Files::layoutsReadInPart}};
        // Three rows for each set of files, nine in all. The rows with a real change use the
        // window's close, and the test itself adds the signals that follow it.
        for (const auto &set : sets) {
            QTest::addRow("%s, nothing changed, close", set.name) << set.files << false << false;
            QTest::addRow("%s, nothing changed, SIGTERM", set.name) << set.files << false << true;
            QTest::addRow("%s, a chart list changed", set.name) << set.files << true << false;
        }
    }
    void closeOnAFullDiskAsksOnlyAboutRealChanges()
    {
        QFETCH(Files, files);
        QFETCH(bool, change);
        QFETCH(bool, bySignal);
        SmallFileSystem fs(1024 * 1024);
        REQUIRE_SMALL_FS(fs);
        TestEnv env;
        // The periodic saves run, over files that are what was loaded (or
        // cannot be written at all).
        QLXUsrConfig::timing() = {50, 100, 0};
        AppPaths::setAppDataDir(fs.path());
        std::optional<StoredFiles> stored;
        // Built after the data folder was redirected, so the files land on the small file system.
        // The records themselves stay outside it and take none of its space.
        if (files != Files::none)
            stored.emplace(env);
        if (files == Files::layoutsReadInPart) {
            // A reference into the baseline, so unchanged() later expects the altered text. The
            // file stays valid JSON but has the number 5 under "list", so it is read in part and
            // the program must leave it alone.
            QByteArray &layouts = stored->files[QStringLiteral("realCfg.json")];
            ojson j = ojson::parse(layouts.constBegin(), layouts.constEnd());
            j["oct1"]["charts"] = {{{"list", 5}}};
            layouts = QByteArray::fromStdString(j.dump());
            QVERIFY(writeTestFile(fs.filePath(QStringLiteral("realCfg.json")), layouts));
        }
        // Full from the start: nothing of a new user's can be written, and no
        // copy of the partly read layouts can be made.
        if (files != Files::asWritten)
            QVERIFY(fs.fill());
        QStringList logged;
        const bool wasEnabled = QLXLoggerManager::enabled();
        QLXLoggerManager::setEnabled(true);
        // The sink refers to the local list, so it is removed right after the run and before the
        // first check that could leave the test.
        QLXLoggerManager::setSink([&](QLXLogLevel level, const QString &m) {
            if (level == QLXLogLevel::error)
                logged << m;
        });
        QStringList toasts;
        bool endedAtOnce = false;
        bool asked = false;
        bool askedAfterFirstStop = false;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s == QLXStartStep::window)
                UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
            if (s != QLXStartStep::ready)
                return;
            QTimer::singleShot(0, qApp, [&] {
                QLXConfig *config = QLXConfig::to();
                QTRY_VERIFY_WITH_TIMEOUT(config->qlxLocalManage->isLoaded(), 20000);
                // Files that are to load normally are on disk already. The space goes only now, so
                // that the load runs under normal conditions and only the saves meet a full disk.
                if (files == Files::asWritten)
                    QVERIFY(fs.fill());
                QTest::qWait(300); // a few periodic saves
                if (change)
                    config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add();
                QLXAppWindow *window = shownWindow();
                QLXOverlay *overlay = QLXOverlay::of(window);
                // Looked up anew with each call, as the panel may open or close between two
                // checks. Null means that no question is open.
                auto dialog = [&] {
                    return qobject_cast<QLXModalWinWidget *>(
                        overlay->panelContent(QLXToastUtil::confirmKey()));
                };
                // The signal is acted on by the event loop, so it needs a short wait before the
                // window is looked at. close() has done its work when it returns.
                if (bySignal) {
                    ::raise(SIGTERM);
                    QTest::qWait(100);
                } else {
                    window->close();
                }
                // `window` was fetched before the stop, because shownWindow() gives null once it
                // has closed.
                endedAtOnce = !window->isVisible();
                asked = dialog() && dialog()->titleText()->text() == QLXAppWindow::unsavedDialogTitle();
                if (endedAtOnce)
                    return;
                // A logout's stop while the question is open: it stays to ask.
                if (!bySignal) {
                    ::raise(SIGTERM);
                    QTest::qWait(100);
                    askedAfterFirstStop = window->isVisible() && dialog();
                }
                // The second one ends it.
                ::raise(SIGTERM);
            });
        };
        QObject watchdog;
        bool timedOut = false;
        QTimer::singleShot(30000, &watchdog, [&] {
            timedOut = true;
            QCoreApplication::exit(0);
        });
        QCOMPARE(runProgram(hooks), 0);
        QLXLoggerManager::setSink(nullptr);
        QLXLoggerManager::setEnabled(wasEnabled);
        QVERIFY(!timedOut);
        // Without a change the program must end at the first request even though nothing can be
        // written. With one it has to stay and ask. Failing periodic saves alone are no reason for
        // the question.
        QCOMPARE(endedAtOnce, !change);
        QCOMPARE(asked, change);
        QCOMPARE(askedAfterFirstStop, change && !bySignal);
        QVERIFY(!stored || stored->unchanged());
        const bool toldUnsaved = std::any_of(logged.begin(), logged.end(), [](const QString &m) {
            return m.contains(QStringLiteral("left unsaved"));
        });
        // The log is checked as well as the window: changes that are given up in the end have to
        // be recorded as left unsaved, and that entry must not appear when there were none.
        QCOMPARE(toldUnsaved, change);
        // Only the load's word that the partly read layouts stay as they are.
        QCOMPARE(toasts.size(), files == Files::layoutsReadInPart ? 1 : 0);
        QVERIFY(toasts.isEmpty() || toasts[0].startsWith(QStringLiteral("realCfg.json 未能完整读取")));
    }

    void everyStopSignalSavesTheLastChange_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP, a closed terminal") << int(SIGHUP);
    }
    void everyStopSignalSavesTheLastChange()
    {
        QFETCH(int, signal);
        TestEnv env;
        // With a minute's delay no timed save can come before the signal, so a changed file proves
        // that the stop itself wrote it.
        QLXUsrConfig::timing() = {60000, 60000, 60};
        const StoredFiles stored(env);
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            // Still waiting for its save when the signal comes.
            QLXConfig::to()->usrConfig->logLevel.set(1);
            ::raise(signal);
        };
        QCOMPARE(runProgram(hooks), 0);
        // The exact text shows that only logLevel went from 0 to 1, with the order of the keys and
        // the other settings kept.
        QCOMPARE(readTestFile(env.dataFile(QStringLiteral("usrConfig.cfg"))),
                 QByteArray(R"({"logLevel":1,"language":0,"theme":0})"));
    }

    void storeProblemsAtStartUpAreToldInTheSavedLanguage()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        QVERIFY(writeTestFile(env.dataFile(QStringLiteral("usrConfig.cfg")),
                              R"({"logLevel":0,"language":1,"theme":0})"));
        // The layouts' file name is taken by a folder: it cannot be read, and
        // the system's reason for it is part of what the user is told.
        QVERIFY(QDir().mkpath(env.dataFile(QStringLiteral("realCfg.json"))));
        QStringList toasts;
        bool endedOnOneStop = false;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s == QLXStartStep::window)
                UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
            if (s != QLXStartStep::ready)
                return;
            // The layouts are kept unwritten, but nothing the user changed is
            // at stake: one stop ends it.
            stopProgram();
            // No visible window after a single stop means that no question was asked. The second
            // stop only keeps a failing run from hanging.
            endedOnOneStop = !shownWindow();
            if (!endedOnOneStop)
                stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(endedOnOneStop);
        const QString told = toasts.join(QLatin1Char('\n'));
        QVERIFY2(told.startsWith(QStringLiteral("realCfg.json could not be read in full")), qPrintable(told));
        // U+2E80 is where the CJK blocks begin. Checking every character also covers the system's
        // reason inside the message, not just the program's own words.
        QVERIFY2(std::none_of(told.begin(), told.end(), [](QChar c) { return c.unicode() >= 0x2e80; }),
                 qPrintable(told));
    }

    // The data folder removed while the program runs: every store that had
    // a file is written back whole and the user is told once; a file in the
    // folder's place is named, and the close's Retry writes them all once it
    // is gone. A store that never had a file stays unwritten and untold.
    void aRemovedDataFolderIsWrittenBackWholeAndTold_data()
    {
        QTest::addColumn<bool>("fileInPlace");
        QTest::addColumn<bool>("stored");
        QTest::newRow("every store") << false << true;
        QTest::newRow("a file in the folder's place, then Retry") << true << true;
        QTest::newRow("a fresh start") << false << false;
    }
    void aRemovedDataFolderIsWrittenBackWholeAndTold()
    {
        QFETCH(bool, fileInPlace);
        QFETCH(bool, stored);
        TestEnv env;
        QLXUsrConfig::timing() = {60000, 60000, 60};
        std::optional<StoredFiles> files;
        if (stored)
            files.emplace(env);
        const QString folder = env.dataDir();
        const QStringList names = {QStringLiteral("usrConfig.cfg"), QStringLiteral("devices.json"),
                                   QStringLiteral("realCfg.json"), QStringLiteral("local_manage.json"),
                                   QStringLiteral("nodes.json")};
        // Only asks whether all five names are files again. The content is compared after the
        // program has ended.
        const auto allBack = [&] {
            return std::all_of(names.begin(), names.end(), [&](const QString &n) {
                return QFileInfo(QDir(folder).filePath(n)).isFile();
            });
        };
        QStringList toasts;
        const QLXStartHooks hooks = onceLoaded(&toasts, [&] {
            // Whatever the load had to say is dropped, so the counts below cover only what follows
            // the removal.
            toasts.clear();
            QVERIFY(QDir(folder).removeRecursively());
            if (fileInPlace)
                QVERIFY(writeTestFile(folder, "in the way"));
            if (!stored) {
                QTest::qWait(2500); // two checks and more
                QVERIFY(!allBack());
            } else if (!fileInPlace) {
                QTRY_VERIFY_WITH_TIMEOUT(allBack(), 10000);
                QTRY_COMPARE(toasts.size(), 1);
                QTest::qWait(1500); // told once
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty(), 10000);
                // Long enough for the check to find the obstacle again. The count must stay at
                // one, so a lasting problem is not told over and over.
                QTest::qWait(1500);
                QCOMPARE(toasts.size(), 1);
                QLXAppWindow *window = shownWindow();
                // close() returns false because the question keeps the window open. The file in
                // the way is removed only after the question is up, so it is the Retry that has to
                // write the stores.
                QVERIFY(!window->close());
                QLXOverlay *overlay = QLXOverlay::of(window);
                auto dialog = [&] {
                    return qobject_cast<QLXModalWinWidget *>(
                        overlay->panelContent(QLXToastUtil::confirmKey()));
                };
                QTRY_VERIFY(dialog());
                QVERIFY(QFile::remove(folder));
                clickOn(dialog()->findChild<QLXElevatedButton *>(QStringLiteral("confirmButton")));
                QTRY_VERIFY(!window->isVisible());
                // The successful Retry has already closed the window, so stopFully() is not needed
                // on this path.
                return;
            }
            stopFully();
        });
        QCOMPARE(runProgram(hooks), 0);
        if (!stored) {
            QCOMPARE(toasts, QStringList());
            return;
        }
        QVERIFY(allBack());
        // Each of these looks for a value that StoredFiles put in, so a store written back with
        // defaults would be caught and named by its file before the byte comparison.
        QVERIFY(readTestFile(QDir(folder).filePath(QStringLiteral("devices.json"))).contains("\"A1\""));
        QVERIFY(readTestFile(QDir(folder).filePath(QStringLiteral("local_manage.json"))).contains("Site A"));
        QVERIFY(readTestFile(QDir(folder).filePath(QStringLiteral("realCfg.json"))).contains("LCF"));
        QVERIFY(files->unchanged());
        QCOMPARE(toasts.size(), 1);
        if (fileInPlace) {
            QVERIFY2(toasts[0].contains(QDir::toNativeSeparators(folder)), qPrintable(toasts[0]));
            QVERIFY2(toasts[0].contains(QStringLiteral("其位置上是一个文件")), qPrintable(toasts[0]));
        } else {
            QVERIFY2(toasts[0].startsWith(QStringLiteral("数据文件夹或其中的文件已被删除，已重新写入：")),
                     qPrintable(toasts[0]));
        }
        for (const QString &name : names)
            QVERIFY2(toasts[0].contains(name), qPrintable(name));
    }

    // A stop signal taken while the program's own thread is busy: a start
    // asking then is told at once that the program is on its way out (it
    // waits for it), not that its window is shown.
    void aStopSignalIsToldToALaterStartAtOnce_data()
    {
        QTest::addColumn<bool>("signalled");
        QTest::newRow("SIGTERM, the thread busy") << true;
        QTest::newRow("no signal") << false;
    }
    void aStopSignalIsToldToALaterStartAtOnce()
    {
        QFETCH(bool, signalled);
        TestEnv env;
        QLXUsrConfig::timing() = {60000, 60000, 60};
        const QString channel = QLXSingleInstance::channelName(env.dataDir());
        QByteArray answer;
        QLXStartHooks hooks;
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            if (signalled)
                ::raise(SIGTERM);
            // Nothing of the event loop runs until the answer is in.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(channel);
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                ::write(fd, "raise\n", 6) == 6) {
                char buf[64];
                ssize_t n;
                // Reads until the other side closes the connection, so the whole answer is
                // collected even if it comes in pieces.
                while ((n = ::read(fd, buf, sizeof buf)) > 0)
                    answer.append(buf, n);
            }
            ::close(fd);
            // In the row without a signal nothing else would end the program. The stop is posted,
            // so it comes after the answer was taken and cannot influence it.
            if (!signalled)
                QTimer::singleShot(0, qApp, [] { stopProgram(); });
        };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(answer, signalled ? QByteArray("closing\n") : QByteArray("shown\n"));
    }

    // The data folder and its lock outside removed together, and both taken
    // by another program: this one writes nothing from then on, says so once,
    // and its close asks nothing and writes nothing.
    void aHolderWhoseFolderAnotherTookWritesNothing()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {60000, 60000, 60};
        // A short check interval, so the loss of the folder is noticed soon. It also means that
        // the holder may win its locks back between two attempts below, which is why the taking is
        // repeated.
        QLXSingleInstance::timing().channelCheckMs = 100;
        const StoredFiles stored(env);
        const QString folder = env.dataDir();
        const QString outer = QLXSingleInstance::outerLockName(folder);
        const QString channel = QLXSingleInstance::channelName(folder);
        // Declared outside the hook, so the other program's hold lasts through the close and
        // through the checks after the run.
        std::unique_ptr<FolderHold> other;
        QLocalServer otherChannel;
        QStringList toasts;
        bool endedAtOnce = false;
        const QLXStartHooks hooks = onceLoaded(&toasts, [&] {
            QLXConfig *config = QLXConfig::to();
            // Both removed and taken between two of the holder's checks.
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         // Each attempt starts from nothing: both removed, the
                                         // folder made again, both locks tried. The expression can
                                         // be evaluated more than once, so it must not rely on
                                         // what an earlier attempt left.
                                         QDir(folder).removeRecursively();
                                         QFile::remove(outer);
                                         QDir().mkpath(folder);
                                         FolderLock::State state;
                                         other = FolderHold::tryTake(folder, outer, &state);
                                         return other != nullptr;
                                     }()),
                                     10000);
            // The other program's channel, where the holder's was.
            QLocalServer::removeServer(channel);
            QVERIFY(otherChannel.listen(channel));
            // The event loop has not turned since the folder was taken, so the message about the
            // loss cannot have come yet and is not thrown away here.
            toasts.clear();
            QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 10000);
            // Changes made here now: none is written, none asked about.
            config->usrConfig->logLevel.set(1);
            config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add();
            QTest::qWait(1500);
            QLXAppWindow *window = shownWindow();
            window->close();
            // With a changed setting and a changed chart list a normal close would save or ask.
            // Here the window has to go at once, as the folder belongs to the other one.
            endedAtOnce = !window->isVisible();
            if (!endedAtOnce)
                stopProgram();
        });
        QCOMPARE(runProgram(hooks), 0);
        QVERIFY(endedAtOnce);
        QCOMPARE(toasts,
                 QStringList{QStringLiteral("另一个程序副本现在占用数据文件夹，此处所做的更改不会保存")});
        // The folder was made empty for the other program. A single file in it would be a write by
        // this one, either from a timer or from the close.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        // Its channel is left to it.
        QLocalSocket call;
        call.connectToServer(channel);
        // The old holder must not remove the socket at this name on its way out, since by then it
        // is the other program's.
        QVERIFY(call.waitForConnected(5000));
    }

    // Each damaged store is reset, named in one message with its copy, and
    // no copy of an earlier damage is ever replaced.
    void everyDamagedStoreIsToldOnceAndNoCopyIsReplaced()
    {
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        const StoredFiles stored(env);
        const QString settings = env.dataFile(QStringLiteral("usrConfig.cfg"));
        // One whole run of the program that stops as soon as the tree is loaded. It returns the
        // messages of that run alone, so the three starts below can be compared.
        const auto startOnce = [&] {
            QStringList toasts;
            runProgram(onceLoaded(&toasts, [] { stopFully(); }));
            return toasts;
        };
        QStringList damaged;
        for (const char *name : {"usrConfig.cfg", "devices.json", "realCfg.json", "local_manage.json"}) {
            const QString path = env.dataFile(QString::fromLatin1(name));
            // Nine bytes cut each file off early: usrConfig.cfg becomes {"logLeve, which is no
            // valid JSON. All four are damaged before one start, and that start must still give a
            // single message.
            QVERIFY(writeTestFile(path, stored.files.at(QString::fromLatin1(name)).left(9)));
            damaged << path + QStringLiteral(".bad");
        }
        QStringList toasts = startOnce();
        QCOMPARE(toasts.size(), 1);
        for (const char *what : {"用户设置: ", "设备列表（全部设备）: ", "实时视图配置: ", "本地文件分组: "})
            QVERIFY2(toasts[0].contains(QString::fromUtf8(what)), qPrintable(toasts[0]));
        for (const QString &copy : damaged) {
            QVERIFY2(toasts[0].contains(copy), qPrintable(copy));
            QVERIFY(QFileInfo(copy).isFile());
        }
        const QByteArray first = stored.files.at(QStringLiteral("usrConfig.cfg")).left(9);
        QCOMPARE(readTestFile(settings + QStringLiteral(".bad")), first);
        // A second damage gets a copy of its own; the same damage again none.
        QVERIFY(writeTestFile(settings, "{\"logLevel\""));
        // The damaged bytes differ from those in the first copy, so this start has to make a copy
        // named ".bad.1" and leave ".bad" as it was.
        toasts = startOnce();
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts[0].contains(settings + QStringLiteral(".bad.1")), qPrintable(toasts[0]));
        QCOMPARE(readTestFile(settings + QStringLiteral(".bad")), first);
        QCOMPARE(readTestFile(settings + QStringLiteral(".bad.1")), QByteArray("{\"logLevel\""));
        QVERIFY(writeTestFile(settings, "{\"logLevel\""));
        toasts = startOnce();
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts[0].contains(settings + QStringLiteral(".bad.1")), qPrintable(toasts[0]));
        // The third start met the same bytes as the second. It names the copy that already exists
        // and makes no ".bad.2".
        QVERIFY(!QFileInfo::exists(settings + QStringLiteral(".bad.2")));
        QCOMPARE(readTestFile(settings + QStringLiteral(".bad")), first);
    }

    void foldersOfTheirOwnNeverMeet()
    {
        QTemporaryDir a, b;
        QVERIFY(QLXSingleInstance::channelName(a.path()) != QLXSingleInstance::channelName(b.path()));
        // The name comes from the folder, not from how its path is spelled: a trailing "/." leads
        // to the same channel. Otherwise two starts given different spellings would miss each
        // other.
        QCOMPARE(QLXSingleInstance::channelName(a.path()), QLXSingleInstance::channelName(a.path() + "/."));
        QLXSingleInstance first(a.path()), second(b.path());
        QVERIFY(first.claim());
        QVERIFY(second.claim());
        QSignalSpy firstRaised(&first, &QLXSingleInstance::raiseRequested);
        QSignalSpy secondRaised(&second, &QLXSingleInstance::raiseRequested);
        // Only the instance that claimed the asked folder may react. The one for the other folder
        // is alive in the same process and must not hear of it.
        QCOMPARE(QCoro::waitFor(QLXSingleInstance::raiseRunning(b.path())), QLXSingleInstance::Answer::shown);
        QTRY_COMPARE(secondRaised.count(), 1);
        QCOMPARE(firstRaised.count(), 0);
        QLXSingleInstance again(a.path());
        QVERIFY(!again.claim());
    }

    // Another user's program on the channel's name is neither asked nor
    // believed: with the folder free this start serves it; with the folder
    // held it is told the program runs, whatever the listener says.
    void aChannelOfAnotherUserIsNotBelieved_data()
    {
        QTest::addColumn<bool>("folderHeld");
        QTest::newRow("folder free") << false;
        QTest::newRow("folder held") << true;
    }
    void aChannelOfAnotherUserIsNotBelieved()
    {
#ifdef Q_OS_UNIX
        QFETCH(bool, folderHeld);
        if (::geteuid() != 0)
            QSKIP("listening as another user needs root");
        TestEnv env;
        QLXUsrConfig::timing() = {1000, 60000, 60};
        // The listener's answer does not count, so with the folder held the start waits these
        // times out before it tells the user. They are kept short for that reason.
        QLXSingleInstance::timing().replyMs = 300;
        QLXSingleInstance::timing().channelWaitMs = 300;
        std::unique_ptr<FolderLock> lock;
        if (folderHeld) {
            FolderLock::State state;
            lock = FolderLock::tryTake(env.dataDir(), &state);
            QVERIFY(lock);
        }
        const QString channel = QLXSingleInstance::channelName(env.dataDir());
        // In place before the start and alive until after it. The start therefore finds the name
        // taken by the listener, whether or not the folder is free.
        const ForeignListener foreign(channel);
        QVERIFY(foreign.isListening());
        QStringList told;
        bool reachable = false;
        QLXStartHooks hooks;
        hooks.alreadyRunning = readAndClose(&told);
        hooks.afterStep = [&](QLXStartStep s) {
            if (s != QLXStartStep::ready)
                return;
            told << QStringLiteral("started");
            // Asked from inside the running program, and so of its own channel. A `shown` here
            // means that it has replaced the foreign listener at that name.
            reachable = QCoro::waitFor(QLXSingleInstance::raiseRunning(env.dataDir())) ==
                        QLXSingleInstance::Answer::shown;
            stopProgram();
        };
        QCOMPARE(runProgram(hooks), 0);
        QCOMPARE(told, QStringList{folderHeld ? QStringLiteral("程序已在运行") : QStringLiteral("started")});
        // Reached (free locks may sit beside a holder whose own were removed),
        // never told anything nor believed.
        QVERIFY(foreign.calls() > 0);
        // The channel is the holder's own once it serves.
        QCOMPARE(reachable, !folderHeld);
#endif
    }
};

// Makes the QApplication that all the tests share and runs the private slots. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstStartUp)
#include "tst_start_up.moc"
