// The first load of one record file in a fresh process, as the program does
// it at start-up or when a record is opened: prints the load time, the
// throughput, the process's peak memory and the part of it the load added,
// against the file size. Run it once per figure (a second load in the same
// process would find a warm heap). "one" reads the file in one go on one
// thread, for comparison; by default a big file is read in pieces on every
// core, as the program does; "pieces=N" reads it in N pieces, "bytes=N" in
// pieces of about N bytes.
//
//   bench_record_load slm|statistics|oct1|oct3|fft FILE [one|pieces=N|bytes=N]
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s slm|statistics|oct1|oct3|fft FILE [one|pieces=N|bytes=N]\n", argv[0]);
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
        QLXHistoryData::defaultSplit() = {QLXRecordSplit().minFileBytes, 1, std::atoi(argv[3] + 7)};
    else if (argc == 4 && std::strncmp(argv[3], "bytes=", 6) == 0)
        QLXHistoryData::defaultSplit() = {QLXRecordSplit().minFileBytes, std::atoll(argv[3] + 6), 1 << 20};
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const long beforeKb = peakKb();
    QElapsedTimer timer;
    timer.start();
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), QString(), path);
    const bool ok = record->loadFile(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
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
        "MB (%.2f x file); record data %.1f MB\n",
        argv[1], ms, fileMb, fileMb / (ms / 1e3), peakMb, peakMb / fileMb, grownMb, grownMb / fileMb, keptMb);
    return 0;
}
