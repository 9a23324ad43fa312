#pragma once
// Timing what a user sees in a fresh process: the benchmark runs this same
// binary again as a child in a home folder of its own; the child runs the
// program (runApplication) and prints its figures as "key=value" lines, times
// in milliseconds on the monotonic clock that parent and child share.

#include "cfg/qlx_json_utils.h"
#include "support/record_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace appchild {

inline double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// CPU time of the calling thread.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline void report(const char *key, double value)
{
    std::printf("%s=%.1f\n", key, value);
    std::fflush(stdout);
}

// A day of one row per second, with the large FFT spectra of a real meter.
inline RecordSpec daySpec(QLXAppType app, quint32 seed = 42)
{
    RecordSpec s;
    s.app = app;
    s.rows = 86400;
    s.seed = seed;
    s.start = QStringLiteral("2024-03-01 00:00:00");
    s.slValues = 80;
    s.fftBins = 24000;
    return s;
}

// A home folder for child runs: the program's data folder as Qt finds it
// under XDG_DATA_HOME, and a folder holding the root groups.
class Home
{
public:
    Home() { QDir().mkpath(dataDir()); }
    QString root() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("share/MORVANE/Tarvik")); }
    QString store() const { return m_dir.filePath(QStringLiteral("store")); }

    // "local_manage.json" naming these root groups inside store().
    void writeRoots(const QStringList &groups) const
    {
        ojson list = ojson::array();
        for (const QString &g : groups) {
            QDir().mkpath(QDir(store()).filePath(g));
            list.push_back({{"name", qlxjson::toStd(g)}, {"rootLocalPath", qlxjson::toStd(store())}});
        }
        QFile f(QDir(dataDir()).filePath(QStringLiteral("local_manage.json")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::fromStdString(ojson{{"list", list}}.dump()));
    }

    // Runs `program` with `args` in this home; its "key=value" lines, and
    // "spawn" for the time it was started. With `termAfterMs`, a SIGTERM
    // goes to it that long after its start ("term"), and "ended" is when it
    // ended.
    QMap<QString, double> run(const QString &program, const QStringList &args, int timeoutMs = 120000,
                              int termAfterMs = -1) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
            // The window at its full size, 1920 x 1024, as on a desktop.
            const QString screens = m_dir.filePath(QStringLiteral("screens.json"));
            QFile f(screens);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                        R"( "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})");
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
        }
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QMap<QString, double> out;
        out[QStringLiteral("spawn")] = nowMs();
        p.start(program, args);
        if (termAfterMs >= 0 && !p.waitForFinished(termAfterMs)) {
            out[QStringLiteral("term")] = nowMs();
            p.terminate();
        }
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
        }
        out[QStringLiteral("ended")] = nowMs();
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                out[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};

// The benchmarks' own main: this binary's path for the child runs.
inline QString &self()
{
    static QString path;
    return path;
}

inline int runBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    self() = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace appchild
