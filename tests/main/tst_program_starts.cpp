// Starts of the real program on one data folder, the way a user makes them:
// a double-click, a second click because no window has appeared yet, a start
// while one runs, stopped or without its channel. Each ends with exactly one
// main window, and no start ever runs beside the program that holds the folder.
#include "data/cfg/qlx_slm_history_cfg.h"
#include "platform/folder_lock.h"
#include "support/record_generator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
void pinToCpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// A machine busy with other work: threads that spin on one processor, where
// the starts under test run too, so the program gets a small share of it
// and everything it does takes many times as long.
class BusyProcessor
{
public:
    BusyProcessor(int cpu, int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, cpu] {
                pinToCpu(cpu);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyProcessor()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    // One this process may run on.
    static int anyCpu()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) != 0)
            return 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                return cpu;
        return 0;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// A home of the program's own: its data folder and its runtime folder.
class Home
{
public:
    Home() { makeRuntime(runtime()); }
    QString runtime() const { return m_dir.filePath(QStringLiteral("run")); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("share/MORVANE/Tarvik")); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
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
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("tarvik.startup.info=true;qt.qpa.*=false"));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// One start of the program, and what it says of itself.
class Start
{
public:
    struct Options
    {
        QString runtimeDir; // the home's own when empty
        QString binary = QStringLiteral(TARVIK_BINARY);
        QStringList arguments;
        int cpu = -1; // the one processor it runs on; any when negative
    };
    explicit Start(const Home &home, const QString &runtimeDir = {}) : Start(home, Options{runtimeDir}) {}
    Start(const Home &home, const Options &options)
    {
        m_process.setProcessEnvironment(home.env(options.runtimeDir));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, &m_process,
                         [this] { m_out += m_process.readAll(); });
        if (options.cpu >= 0)
            m_process.setChildProcessModifier([cpu = options.cpu] { pinToCpu(cpu); });
        m_process.start(options.binary, options.arguments);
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
    // Went on once the program it was told of had ended.
    bool wentOnAfterTold() const
    {
        return m_out.contains("the program that held the data folder has ended: this start goes on");
    }
    int raisesAnswered() const { return int(m_out.count("a later start asks for the window")); }
    bool ended() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Every record of the local files tree was read.
    bool readAllRecords() const { return m_out.contains("local files: every record is in"); }
    // Waits for the end; false when it did not come in `ms`.
    bool waitForEnd(int ms) { return m_process.waitForFinished(ms); }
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
constexpr int kBusyThreads = 32;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowerBuild = 4; // how much slower the program runs under the sanitizers
#else
constexpr int kSlowerBuild = 1;
#endif
} // namespace

class TstProgramStarts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On a machine busy with other work the first start takes seconds to
    // build its window: it answers the later ones all the same, so none tells
    // the user the program runs beside a window that was raised.
    void startsCloseTogetherGiveOneWindow_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<bool>("busy");
        for (int apart : {0, 50, 300, 1000, 2500})
            QTest::addRow("two starts %d ms apart", apart) << QList<int>{0, apart} << false;
        QTest::newRow("three starts 30 ms apart") << QList<int>{0, 30, 60} << false;
        QTest::newRow("three starts 30 ms apart on a busy machine") << QList<int>{0, 30, 60} << true;
    }
    void startsCloseTogetherGiveOneWindow()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(bool, busy);
        Start::Options options;
        std::optional<BusyProcessor> load;
        if (busy) {
            options.cpu = BusyProcessor::anyCpu();
            load.emplace(options.cpu, kBusyThreads);
        }
        Home home;
        std::vector<std::unique_ptr<Start>> starts;
        for (int i = 0; i < offsets.size(); ++i) {
            if (i > 0)
                QTest::qWait(offsets[i] - offsets[i - 1]);
            starts.push_back(std::make_unique<Start>(home, options));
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
        load.reset();
        // A little longer, for a start that would only now run beside it.
        QTest::qWait(500);
        Start *holder = nullptr;
        for (const auto &s : starts) {
            if (s->showsWindow()) {
                holder = s.get();
                continue;
            }
            QVERIFY2(s->raised() && !s->told(), s->output().constData());
            QCOMPARE(s->exitCode(), 0);
        }
        QVERIFY(holder && !holder->ended());
        QVERIFY(settled());
        QTRY_COMPARE(holder->raisesAnswered(), int(starts.size()) - 1);
        QVERIFY2(holder->stop(), holder->output().constData());
    }

    // The window closed (a logout's SIGTERM closes it as the title bar does)
    // while the start-up parse reads a group of 24 day-long records, on a
    // processor busy with other work, where that takes far longer than the
    // close: the program ends as soon as one that reads none, and every file
    // it keeps is whole, the records' chart lists as the user left them.
    void aCloseDuringTheStartUpParseEndsAsWithNoRecords()
    {
        Start::Options options;
        options.cpu = BusyProcessor::anyCpu();
        const BusyProcessor load(options.cpu, 2);
        Home home;
        const QString data = home.dataDir();
        const QString records = home.filePath(QStringLiteral("records"));
        const QString group = QDir(records).filePath(QStringLiteral("Site A"));
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(group));
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(QDir(data).filePath(name));
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
        };
        QVERIFY(write(
            QStringLiteral("local_manage.json"),
            QJsonDocument(QJsonObject{{QStringLiteral("list"),
                                       QJsonArray{QJsonObject{{QStringLiteral("name"), "Site A"},
                                                              {QStringLiteral("rootLocalPath"), records}}}}})
                .toJson(QJsonDocument::Compact)));
        // From the close to the end; the output says whether the parse was done.
        const auto closeToEnd = [&](QByteArray *out, bool *readAll) -> qint64 {
            Start start(home, options);
            if (!QTest::qWaitFor([&] { return start.showsWindow() || start.ended(); }, kLongWaitMs) ||
                start.ended())
                return -1;
            QTest::qWait(1000);
            *readAll = start.readAllRecords();
            QElapsedTimer clock;
            clock.start();
            start.signal(SIGTERM);
            const bool ended = start.waitForEnd(kLongWaitMs);
            const qint64 ms = clock.elapsed();
            *out = start.output();
            return ended && start.exitCode() == 0 ? ms : -1;
        };
        QByteArray out;
        bool readAll = false;
        const qint64 withNoneMs = closeToEnd(&out, &readAll);
        QVERIFY2(withNoneMs >= 0, out.constData());

        // 24 day-long records of many levels, each with a chart list of the
        // user's own; one file under 24 names (hard links), to spare the disk.
        RecordSpec spec;
        spec.rows = 86400;
        spec.extraColumns = 80;
        spec.start = QStringLiteral("2024-03-01 00:00:00");
        const QString first = QDir(group).filePath(QStringLiteral("day00.tsv"));
        QVERIFY(RecordGenerator::write(first, spec));
        QLXSLMHistoryCfg charts;
        charts.add()->listContent = {"LAF", "LCpeak"};
        QJsonArray lists;
        for (int i = 0; i < 24; ++i) {
            const QString path =
                QDir(group).filePath(QStringLiteral("day%1.tsv").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(i == 0 ||
                    ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) == 0);
            lists.append(QJsonObject{{path, charts.toString()}});
        }
        QVERIFY(write(QStringLiteral("nodes.json"), QJsonDocument(lists).toJson(QJsonDocument::Compact)));
        std::map<QString, QByteArray> kept;
        for (const char *name : {"local_manage.json", "nodes.json"}) {
            QFile f(QDir(data).filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            kept[QString::fromLatin1(name)] = f.readAll();
        }

        const qint64 withRecordsMs = closeToEnd(&out, &readAll);
        QVERIFY2(withRecordsMs >= 0, out.constData());
        QVERIFY2(!readAll && !out.contains("local files: every record is in"),
                 "the records were read before the close: the test shows nothing");
        // As with none: within half a second of it, with room for the sanitizers.
        QVERIFY2(withRecordsMs <= withNoneMs + kSlowerBuild * 500,
                 qPrintable(QStringLiteral("ended %1 ms after the close, with no records %2 ms")
                                .arg(withRecordsMs)
                                .arg(withNoneMs)));
        for (const auto &[name, bytes] : kept) {
            QFile f(QDir(data).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(QJsonDocument::fromJson(f.readAll()) == QJsonDocument::fromJson(bytes),
                     qPrintable(name));
        }
        // Every store whole: nothing half-written beside it, no copy put aside.
        for (const QFileInfo &entry : QDir(data).entryInfoList(QDir::Files | QDir::Hidden)) {
            const QString name = entry.fileName();
            if (!name.endsWith(QLatin1String(".json")) && !name.endsWith(QLatin1String(".cfg"))) {
                QVERIFY2(!name.contains(QLatin1String(".json")) && !name.contains(QLatin1String(".cfg")),
                         qPrintable(name));
                continue;
            }
            QFile f(entry.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonParseError error;
            QJsonDocument::fromJson(f.readAll(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(name));
        }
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

    // A start while the holder ends, its exit save slow: the start waits,
    // trying the folder all along, and runs once the holder has ended. Where
    // it told the user in the meantime, its box goes when the holder goes.
    void aStartWhileTheHolderEndsSlowlyRunsOnceItHasEnded_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("told");
        QTest::newRow("six seconds") << 6000 << false;
        QTest::newRow("longer than a start waits before it tells") << 13000 << true;
    }
    void aStartWhileTheHolderEndsSlowlyRunsOnceItHasEnded()
    {
        QFETCH(int, pauseMs);
        QFETCH(bool, told);
        Home home;
        Start::Options slow;
        slow.binary = QStringLiteral(TARVIK_SLOW_EXIT_BINARY);
        slow.arguments = {QString::number(pauseMs)};
        Start holder(home, slow);
        QTRY_VERIFY_WITH_TIMEOUT(holder.showsWindow(), kLongWaitMs);
        holder.signal(SIGTERM);
        QTest::qWait(500);
        Start later(home);
        QTRY_VERIFY_WITH_TIMEOUT(holder.ended(), kLongWaitMs);
        QVERIFY2(holder.output().contains("exit save paused"), holder.output().constData());
        QCOMPARE(holder.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(later.showsWindow(), kLongWaitMs);
        QCOMPARE(later.told(), told);
        QCOMPARE(later.wentOnAfterTold(), told);
        QVERIFY(!later.ended());
        QVERIFY2(later.stop(), later.output().constData());
    }

    // The data folder removed while the program runs: a start finds it held
    // all the same and raises the window. The holder locks the new folder
    // again, so that removing the lock outside it then lets nobody in either.
    void aStartAfterTheDataFolderWasRemovedRaisesTheWindow()
    {
        Home home;
        Start holder(home);
        QTRY_VERIFY_WITH_TIMEOUT(holder.showsWindow(), kLongWaitMs);
        QVERIFY(QDir(home.dataDir()).removeRecursively());
        {
            Start later(home);
            QTRY_VERIFY_WITH_TIMEOUT(later.ended() || later.told() || later.showsWindow(), kLongWaitMs);
            QVERIFY2(later.raised(), later.output().constData());
        }
        const auto heldByHolder = [&] {
            FolderLock::State state;
            return !FolderLock::tryTake(home.dataDir(), &state) && state == FolderLock::State::heldByOther;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heldByHolder(), kLongWaitMs);
        const QStringList outer =
            QDir(home.runtime()).entryList({QStringLiteral("Tarvik-*.lock")}, QDir::Files);
        QCOMPARE(outer.size(), 1);
        QVERIFY(QFile::remove(QDir(home.runtime()).filePath(outer.first())));
        {
            Start later(home);
            QTRY_VERIFY_WITH_TIMEOUT(later.ended() || later.told() || later.showsWindow(), kLongWaitMs);
            QVERIFY2(later.raised(), later.output().constData());
        }
        QTRY_COMPARE(holder.raisesAnswered(), 2);
        QVERIFY(!holder.ended());
        QVERIFY2(holder.stop(), holder.output().constData());
        // Nothing is left outside the folder once it has ended.
        QCOMPARE(QDir(home.runtime()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The data folder and the lock outside it removed together: a start
    // that finds both free asks the channel still there, gives them back to
    // the holder that answers, and raises its window.
    void aStartAfterBothLocksWereRemovedRaisesTheWindow()
    {
        Home home;
        Start holder(home);
        QTRY_VERIFY_WITH_TIMEOUT(holder.showsWindow(), kLongWaitMs);
        const QStringList outer =
            QDir(home.runtime()).entryList({QStringLiteral("Tarvik-*.lock")}, QDir::Files);
        QCOMPARE(outer.size(), 1);
        QVERIFY(QDir(home.dataDir()).removeRecursively());
        QVERIFY(QFile::remove(QDir(home.runtime()).filePath(outer.first())));
        {
            Start later(home);
            QTRY_VERIFY_WITH_TIMEOUT(later.ended() || later.told() || later.showsWindow(), kLongWaitMs);
            QVERIFY2(later.raised(), later.output().constData());
            QVERIFY(!later.showsWindow());
        }
        QTRY_COMPARE(holder.raisesAnswered(), 1);
        QVERIFY(!holder.ended());
        QVERIFY2(holder.stop(), holder.output().constData());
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
