// The parse part of what a user waits for on opening a record, warm: the
// first open in a fresh process is bench_record_load's. Load times of the
// record parsers on generated 24-hour records (one row per second), in MB/s
// of file, with the peak memory of one load against the file size. Run a
// Release build on one core. These are warm repeats in one process; `--write
// DIR [DAYS [DECIMALS]]` only writes the records (slm.tsv, oct1.tsv ...) for
// the fresh-process figures of bench_record_load, each kind with levels of
// one and of two decimals (or of DECIMALS only), DAYS days long (1 when not
// given).

#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "support/record_generator.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {
constexpr int kRows = 86400;

QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

RecordSpec specOf(QLXAppType app)
{
    RecordSpec s;
    s.app = app;
    s.rows = kRows;
    s.seed = 42;
    s.start = QStringLiteral("2024-03-01 00:00:00");
    s.slValues = 80;
    s.fftBins = 24000;
    return s;
}

// The record file of an app, written once per run.
const QString &recordPath(QLXAppType app)
{
    static QString paths[5];
    QString &p = paths[int(app)];
    if (p.isEmpty()) {
        p = dir().filePath(qlxapp::cacheFolder(app) + QStringLiteral(".tsv"));
        if (!RecordGenerator::write(p, specOf(app)))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
    }
    return p;
}

std::unique_ptr<QLXHistoryData> makeRecord(QLXAppType app, const QString &path)
{
    switch (app) {
    case QLXAppType::slm:
        return std::make_unique<QLXSLMHistoryData>("rec", QString(), path, app);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return std::make_unique<QLXOctHistoryData>("rec", QString(), path, app);
    case QLXAppType::statistic:
        return std::make_unique<QLXStatisticsHistoryData>("rec", QString(), path, app);
    case QLXAppType::fft:
        return std::make_unique<QLXFFTHistoryData>("rec", QString(), path, app);
    }
    return nullptr;
}

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory that one load adds, in bytes (the record kept).
double peakOfOneLoad(QLXAppType app, const QString &path)
{
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // resets VmHWM to the current resident size
    }
    const long before = statusKb("VmRSS:");
    auto record = makeRecord(app, path);
    if (!record->loadFile(path))
        return -1;
    const long peak = statusKb("VmHWM:");
    return double(peak - before) * 1024.0;
}

void loadRecord(benchmark::State &state, QLXAppType app)
{
    const QString &path = recordPath(app);
    const double bytes = double(QFileInfo(path).size());
    const double peak = peakOfOneLoad(app, path);
    for (auto _ : state) {
        auto record = makeRecord(app, path);
        if (!record->loadFile(path)) {
            state.SkipWithError(qPrintable(record->loadError()));
            break;
        }
        benchmark::DoNotOptimize(record->recordTimeCurves().data());
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak/file"] = peak / bytes;
}

void loadAppType(benchmark::State &state, QLXAppType app)
{
    const QString &path = recordPath(app);
    const double bytes = double(QFileInfo(path).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(QLXBaseData::loadAppType(path));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A record of `days` days, written a day at a time: each day's rows follow
// the day before's, the info lines and an FFT record's spectra come once.
bool writeDays(const QString &path, const RecordSpec &spec, int days)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QDate first = QDate::fromString(spec.start.left(10), Qt::ISODate);
    for (int d = 0; d < days; ++d) {
        RecordSpec day = spec;
        day.start = first.addDays(d).toString(Qt::ISODate) + spec.start.mid(10);
        day.seed = spec.seed + quint32(d);
        if (d + 1 < days) {
            day.fftSpectra = false;
            day.displayContent.clear();
        }
        const QByteArray bytes = RecordGenerator::generate(day);
        qsizetype from = 0;
        if (d > 0 && (from = bytes.indexOf("\nValue\t")) < 0)
            return false;
        from += d > 0 ? 1 : 0;
        if (f.write(bytes.constData() + from, bytes.size() - from) != bytes.size() - from)
            return false;
    }
    return f.flush();
}

// For scale: reading the bytes alone.
void readBytes(benchmark::State &state, QLXAppType app)
{
    const QString &path = recordPath(app);
    const double bytes = double(QFileInfo(path).size());
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll().size());
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK_CAPTURE(loadRecord, slm, QLXAppType::slm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, oct1, QLXAppType::oct1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, oct3, QLXAppType::oct3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, statistic, QLXAppType::statistic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadRecord, fft, QLXAppType::fft)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadAppType, oct3, QLXAppType::oct3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, slm, QLXAppType::slm)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--write") == 0) {
        const int days = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
        const int only = argc > 4 ? std::atoi(argv[4]) : 0;
        // Each kind with levels of one decimal ("slm.tsv") and of two ("slm_2.tsv").
        for (QLXAppType a : kAllAppTypes)
            for (int decimals : {1, 2}) {
                if (only != 0 && decimals != only)
                    continue;
                RecordSpec spec = specOf(a);
                spec.decimals = decimals;
                const QString path = QDir(QString::fromLocal8Bit(argv[2]))
                                         .filePath(qlxapp::cfgKey(a) + (decimals == 2 ? "_2.tsv" : ".tsv"));
                if (!writeDays(path, spec, days)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
            }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
