// What a user waits for between a click on a record not in memory and its
// charts: its first load, in a fresh process as the program does it at
// start-up or when a record is opened. Prints the load time, the throughput,
// the process's peak memory and the part of it the load added, against the
// file size, the CPU time of all its threads and the threads there are after
// it (more than one: it was read in pieces). Run it once per figure (a
// second load in the same process would find a warm heap). By default a big
// file is read in pieces on the cores idle at that moment, as the program
// does; "one" reads it in one go on one thread, for comparison; "pieces=N"
// reads it in N pieces, "bytes=N" in pieces of about N bytes, whatever the
// cores do; "check" only checks that it parses, as the start-up parse does
// past the memory budget.
//
//   bench_record_load slm|statistics|oct1|oct3|fft FILE [one|pieces=N|bytes=N|check]
//
// bench/record_load_figures.sh writes the 24-hour records and runs it;
// bench/record_wide_figures.sh does the same for very wide rows.

#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The threads of this process; the piece threads live on for a while
// after a load read in pieces.
int threads()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    char line[256];
    int n = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &n) == 1)
            break;
    if (f)
        std::fclose(f);
    return n;
}

// User and system time of every thread so far.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s slm|statistics|oct1|oct3|fft FILE [one|pieces=N|bytes=N|check]\n",
                     argv[0]);
        return 2;
    }
    const QLXAppType app = std::strcmp(argv[1], "statistics") == 0 ? QLXAppType::statistic
                           : std::strcmp(argv[1], "oct1") == 0     ? QLXAppType::oct1
                           : std::strcmp(argv[1], "oct3") == 0     ? QLXAppType::oct3
                           : std::strcmp(argv[1], "fft") == 0      ? QLXAppType::fft
                                                                   : QLXAppType::slm;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (argc == 4 && std::strcmp(argv[3], "one") == 0)
        QLXHistoryData::defaultSplit() = QLXRecordSplit::never();
    else if (argc == 4 && std::strncmp(argv[3], "pieces=", 7) == 0)
        QLXHistoryData::defaultSplit() = {0, 1, std::atoi(argv[3] + 7)};
    else if (argc == 4 && std::strncmp(argv[3], "bytes=", 6) == 0)
        QLXHistoryData::defaultSplit() = {0, std::atoll(argv[3] + 6), 1 << 20};
    const bool check = argc == 4 && std::strcmp(argv[3], "check") == 0;
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const long beforeKb = peakKb();
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), QString(), path);
    const bool ok = check ? record->checkFile(path) : record->loadFile(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpuBefore;
    if (!ok) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(record->loadError()));
        return 1;
    }
    const double peakMb = double(peakKb()) * 1024 / 1e6;
    const double grownMb = double(peakKb() - beforeKb) * 1024 / 1e6;
    const double keptMb = double(record->dataBytes()) / 1e6;
    // One line, its fields by position for the figures script.
    std::printf(
        "%s: %.1f ms; file %.1f MB; %.0f MB/s; process peak %.1f MB (%.2f x file); grown by the load %.1f "
        "MB (%.2f x file); record data %.1f MB; cpu %.1f ms; threads %d\n",
        argv[1], ms, fileMb, fileMb / (ms / 1e3), peakMb, peakMb / fileMb, grownMb, grownMb / fileMb, keptMb,
        cpu, threads());
    return 0;
}
