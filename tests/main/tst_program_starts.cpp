// Starts of the real program on one data folder, the way a user makes them:
// a double-click, a second click because no window has appeared yet, a start
// while one runs, stopped or without its channel. Each ends with exactly one
// main window, and no start ever runs beside the program that holds the folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {
// A home of the program's own: its data folder and its runtime folder.
class Home
{
public:
    Home() { makeRuntime(runtime()); }
    QString runtime() const { return m_dir.filePath(QStringLiteral("run")); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("share/MORVANE/Tarvik")); }
    // The raise channel: the one socket in the runtime folder.
    QString channel() const
    {
        const QStringList names = QDir(runtime()).entryList({QStringLiteral("Tarvik-*")}, QDir::System);
        return names.size() == 1 ? QDir(runtime()).filePath(names.first()) : QString();
    }
    static void makeRuntime(const QString &dir)
    {
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment env(const QString &runtimeDir) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.isEmpty() ? runtime() : runtimeDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvik.startup.info=true;qt.qpa.*=false"));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// One start of the program, and what it says of itself.
class Start
{
public:
    explicit Start(const Home &home, const QString &runtimeDir = {})
    {
        m_process.setProcessEnvironment(home.env(runtimeDir));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process,
                         [this] { m_out += m_process.readAll(); });
        m_process.start(QStringLiteral(TARVIK_BINARY), {});
    }
    ~Start()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool showsWindow() const { return m_out.contains("window shown at"); }
    // Ended because the holder shows its window.
    bool raised() const { return m_out.contains("the program that holds the data folder shows its window"); }
    // Told that the program runs (its box is open).
    bool told() const { return m_out.contains("held by a program that does not show its window"); }
    int raisesAnswered() const { return int(m_out.count("a later start asks for the window")); }
    bool ended() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    qint64 pid() const { return m_process.processId(); }
    void signal(int sig) const { ::kill(pid_t(m_process.processId()), sig); }
    // Ends the program as a logout does.
    bool stop()
    {
        signal(SIGTERM);
        return m_process.waitForFinished(60000) && exitCode() == 0;
    }
    QByteArray output() const { return m_out; }

private:
    QProcess m_process;
    QByteArray m_out;
};

constexpr int kLongWaitMs = 90000; // a start under the sanitizers takes seconds
} // namespace

class TstProgramStarts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsCloseTogetherGiveOneWindow_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        for (int apart : {0, 50, 300, 1000, 2500})
            QTest::addRow("two starts %d ms apart", apart) << QList<int>{0, apart};
        QTest::newRow("three starts 30 ms apart") << QList<int>{0, 30, 60};
    }
    void startsCloseTogetherGiveOneWindow()
    {
        QFETCH(QList<int>, offsets);
        Home home;
        std::vector<std::unique_ptr<Start>> starts;
        for (int i = 0; i < offsets.size(); ++i) {
            if (i > 0)
                QTest::qWait(offsets[i] - offsets[i - 1]);
            starts.push_back(std::make_unique<Start>(home));
        }
        // Every start but one ends, or is telling the user the program runs.
        const auto settled = [&] {
            int windows = 0, done = 0;
            for (const auto &s : starts) {
                windows += s->showsWindow();
                done += s->ended() || s->told();
            }
            return windows == 1 && done == int(starts.size()) - 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kLongWaitMs);
        // A little longer, for a start that would only now run beside it.
        QTest::qWait(500);
        Start *holder = nullptr;
        for (const auto &s : starts) {
            if (s->showsWindow()) {
                holder = s.get();
                continue;
            }
            QVERIFY2(s->raised() || s->told(), s->output().constData());
            if (s->raised())
                QCOMPARE(s->exitCode(), 0);
        }
        QVERIFY(holder && !holder->ended());
        QVERIFY(settled());
        QVERIFY2(holder->stop(), holder->output().constData());
    }

    // A start while the program runs: raised, however many come, and the
    // ones that end take nothing of the holder's with them.
    void startsWhileOneRunsRaiseItsWindow()
    {
        Home home;
        Start holder(home);
        QTRY_VERIFY_WITH_TIMEOUT(holder.showsWindow(), kLongWaitMs);
        for (int i = 0; i < 3; ++i) {
            Start later(home);
            QTRY_VERIFY_WITH_TIMEOUT(later.ended(), kLongWaitMs);
            QVERIFY2(later.raised(), later.output().constData());
            QCOMPARE(later.exitCode(), 0);
            QVERIFY(!later.showsWindow());
            QVERIFY(!home.channel().isEmpty());
        }
        QTRY_COMPARE(holder.raisesAnswered(), 3);
        QVERIFY(!holder.ended());
        QVERIFY2(holder.stop(), holder.output().constData());
        // Nothing is left for a next start to doubt.
        QVERIFY(home.channel().isEmpty());
        Start next(home);
        QTRY_VERIFY_WITH_TIMEOUT(next.showsWindow(), kLongWaitMs);
        QVERIFY(next.stop());
    }

    // A holder that cannot answer (stopped), that lost its channel, or that
    // a start cannot reach (another runtime folder): the start never runs
    // beside it.
    void aHolderThatCannotAnswerKeepsItsFolder_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("raised");
        QTest::newRow("stopped (SIGSTOP)") << "stopped" << false;
        QTest::newRow("its channel deleted") << "channel deleted" << true;
        QTest::newRow("the start has a runtime folder of its own") << "other runtime" << false;
    }
    void aHolderThatCannotAnswerKeepsItsFolder()
    {
        QFETCH(QString, holder);
        QFETCH(bool, raised);
        Home home;
        Start first(home);
        QTRY_VERIFY_WITH_TIMEOUT(first.showsWindow(), kLongWaitMs);
        QTemporaryDir otherRuntime;
        QString runtime;
        if (holder == QStringLiteral("stopped")) {
            first.signal(SIGSTOP);
        } else if (holder == QStringLiteral("channel deleted")) {
            QVERIFY(QFile::remove(home.channel()));
        } else {
            runtime = otherRuntime.filePath(QStringLiteral("run"));
            Home::makeRuntime(runtime);
        }
        {
            Start later(home, runtime);
            QTRY_VERIFY_WITH_TIMEOUT(later.ended() || later.told(), kLongWaitMs);
            QVERIFY2(raised ? later.raised() : later.told(), later.output().constData());
            QVERIFY(!later.showsWindow());
        }
        if (holder == QStringLiteral("stopped"))
            first.signal(SIGCONT);
        // The holder runs on, and answers the next start.
        Start next(home);
        QTRY_VERIFY_WITH_TIMEOUT(next.ended(), kLongWaitMs);
        QVERIFY2(next.raised(), next.output().constData());
        QVERIFY(!first.ended());
        QVERIFY2(first.stop(), first.output().constData());
    }
};

QTEST_MAIN(TstProgramStarts)
#include "tst_program_starts.moc"
