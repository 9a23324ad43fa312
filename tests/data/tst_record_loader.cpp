// The record loader: parses on its pool, hands each record to the UI thread
// whole, and a record file gives the same times on any of its threads.

#include "data/qlx_page_allocator.h"
#include "data/qlx_read_stop.h"
#include "data/qlx_record_loader.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
QByteArray slmRecord(const QStringList &times)
{
    QStringList lines = {"AppName\tSLM",
                         "DeviceName\tQLX7400",
                         "SN\tS100",
                         "Sensity\t3.16",
                         "CalDate\t2024-01-15",
                         "TestStartTime\t" + times.first(),
                         "TestStopTime\t" + times.last(),
                         "TestDurationTime\t00:00:01",
                         "Header\tLAF\tTime"};
    for (int i = 0; i < times.size(); ++i)
        lines << QStringLiteral("Value\t%1\t%2").arg(40 + i).arg(times[i]);
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The same rows in a statistics record, each value row followed by its
// distributions with its time, as the meter writes them.
QByteArray statisticsRecord(const QStringList &times)
{
    QStringList lines = {"AppName\tSTATISTICS",
                         "SN\tS100",
                         "Sensity\t3.16",
                         "TestStartTime\t" + times.first(),
                         "TestStopTime\t" + times.last(),
                         "TestDurationTime\t00:00:01",
                         "ChartType\tLAF-LN",
                         "Header\tLAF\tTime"};
    for (int i = 0; i < times.size(); ++i)
        lines << QStringLiteral("Value\t%1\t%2").arg(40 + i).arg(times[i])
              << QStringLiteral("LNChartData\t%1\t1.5\t%2").arg(i).arg(times[i])
              << QStringLiteral("SLChartData\t9\t8\t%1").arg(times[i]);
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The times of a statistics record's distributions, in file order; each
// checked to be the distribution of its row.
QList<qint64> distributionTimes(const QLXHistoryData &record)
{
    QList<qint64> out;
    const auto *stats = dynamic_cast<const QLXStatisticsHistoryData *>(&record);
    if (!stats)
        return out;
    const QLXSpectrumTable &table = stats->curveList.spectrumTable;
    for (size_t i = 0; i < table.size(); ++i)
        out << (table.at(i).curve.yValues.value(0) == double(i) ? table.at(i).time.toMSecsSinceEpoch() : -1);
    return out;
}

template <class Record> QLXRecordLoader::Parse parseAs(const QString &path, QLXAppType app)
{
    return [path, app]() -> std::shared_ptr<QLXHistoryData> {
        auto r = std::make_shared<Record>(QStringLiteral("rec"), QStringLiteral("S0"), path, app);
        return r->loadFile(path) ? r : nullptr;
    };
}

QLXRecordLoader::Parse parseSlm(const QString &path)
{
    return parseAs<QLXSLMHistoryData>(path, QLXAppType::slm);
}

QLXRecordLoader::Parse parseStatistics(const QString &path)
{
    return parseAs<QLXStatisticsHistoryData>(path, QLXAppType::statistic);
}

// The stored times of a record's rows (pauses left out).
QList<qint64> rowTimes(const QLXHistoryData &record)
{
    QList<qint64> out;
    const auto &curves = record.recordTimeCurves();
    if (curves.empty())
        return out;
    const QLXTimeAxis &axis = curves.front().times;
    const QLXSlmHistCurveData &c = curves.front();
    for (qsizetype i = 0; i < axis.size(); ++i)
        if (!std::isnan(c.values.at(i)))
            out << axis.msecsAt(i);
    return out;
}

qint64 utc(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}
} // namespace

class TstRecordLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString file(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("rec%1.tsv").arg(++m_files));
        if (!writeTestFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void recordsReachTheUiThreadWhole();
    void destroyingDropsWhatHasNotRun();
    void destroyingStopsTheParsesInFlightAndTheirPieces();
    void parsesTheUserWaitsForGoAheadOfBusyThreads();
    void repeatedAutumnTimeFollowsTheTimeBefore_data();
    void repeatedAutumnTimeFollowsTheTimeBefore();
    void oneFileGivesTheSameTimesOnEveryThread();
    void piecesAreHandedOnInOrderAndAStopLeavesTheRest();
    void aPieceBlockServesTheNextPieceWhileAnyWaits();
    void backgroundParsesAreAdmittedInOrderAfterThoseBeforeAreIn();
    void piecesRunAtTheirCallersPriority();
    void coresBusyWithOtherThreadsAreNotIdle();
};

void TstRecordLoader::recordsReachTheUiThreadWhole()
{
    QLXRecordLoader loader;
    std::atomic<int> offUiThread{0};
    QList<QList<qint64>> times;
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << file(slmRecord(
            {QStringLiteral("2024-03-01 10:00:0%1").arg(i), QStringLiteral("2024-03-01 10:00:1%1").arg(i)}));
    paths << file("not a record\n");
    int done = 0, failed = 0;
    for (const QString &path : paths) {
        const auto parse = parseSlm(path);
        loader.start(
            [parse, &offUiThread] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    ++offUiThread;
                return parse();
            },
            [&](std::shared_ptr<QLXHistoryData> record) {
                QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                ++done;
                if (record)
                    times << rowTimes(*record);
                else
                    ++failed;
            });
    }
    QTRY_COMPARE(done, int(paths.size()));
    QCOMPARE(offUiThread.load(), int(paths.size()));
    QCOMPARE(failed, 1);
    QCOMPARE(loader.pending(), 0);
    for (const auto &t : times) {
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[1] - t[0], qint64(10000));
    }
}

void TstRecordLoader::destroyingDropsWhatHasNotRun()
{
    int delivered = 0;
    {
        QLXRecordLoader loader;
        const QString path = file(slmRecord({"2024-03-01 10:00:00", "2024-03-01 10:00:01"}));
        for (int i = 0; i < 40; ++i)
            loader.start(parseSlm(path), [&](std::shared_ptr<QLXHistoryData>) { ++delivered; });
    }
    // The loader waited for the parses that ran; no done step follows it.
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
}

// The program quits while long records parse, in pieces on several threads
// and in one go, for the start-up and for the user: every parse stops at its
// next look, with nothing delivered, and the loader is gone long before the
// records would have been read.
void TstRecordLoader::destroyingStopsTheParsesInFlightAndTheirPieces()
{
    RecordSpec spec;
    spec.rows = 600000;
    const QString path = m_dir.filePath(QStringLiteral("long.tsv"));
    QVERIFY(RecordGenerator::write(path, spec));
    const auto record = [path](bool inPieces) {
        auto r = std::make_shared<QLXSLMHistoryData>(QStringLiteral("rec"), QStringLiteral("S0"), path,
                                                     QLXAppType::slm);
        r->split = inPieces ? QLXRecordSplit{0, qint64(1) << 20, 64} : QLXRecordSplit::never();
        return r;
    };
    // One parse of it on this thread, which is not niced as the pool's are.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(record(false)->loadFile(path));
    const qint64 oneParseMs = clock.elapsed();

    std::atomic<int> started{0}, stopped{0}, loaded{0};
    int parses = 0, delivered = 0;
    qint64 goneMs = 0;
    {
        QLXRecordLoader loader;
        const auto parse = [&, record](bool inPieces) -> QLXRecordLoader::Parse {
            return [&, record, inPieces]() -> std::shared_ptr<QLXHistoryData> {
                const auto r = record(inPieces);
                ++started;
                if (r->loadFile(path))
                    ++loaded;
                else if (QLXReadStop::asked() && r->loadError().contains(QStringLiteral("stopped")))
                    ++stopped;
                return nullptr;
            };
        };
        const auto count = [&](std::shared_ptr<QLXHistoryData>) { ++delivered; };
        for (int i = 0; i < loader.backgroundThreads(); ++i, ++parses)
            loader.start(parse(i % 2 == 0), count);
        for (const bool inPieces : {true, false}) {
            loader.start(parse(inPieces), count, QLXRecordLoader::For::user);
            ++parses;
        }
        QDeadlineTimer deadline(30000);
        while (started < parses && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCOMPARE(started.load(), parses);
        clock.restart();
    }
    goneMs = clock.elapsed();
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
    QCOMPARE(loaded.load(), 0);
    QCOMPARE(stopped.load(), parses);
    // Stopped, not read to the end: gone in less than one parse takes on a
    // thread that is not niced (the few thousand rows each reads after the
    // stop take a few milliseconds; a busy machine adds its waits for a core).
    QVERIFY2(
        goneMs < oneParseMs,
        qPrintable(QStringLiteral("gone after %1 ms, one parse takes %2 ms").arg(goneMs).arg(oneParseMs)));
}

// Every thread busy with long parses (the start-up parse of day-long
// records): an import and a hurried record still parse at once.
void TstRecordLoader::parsesTheUserWaitsForGoAheadOfBusyThreads()
{
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void release()
        {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
        }
        ~Gate() { release(); } // also when a check fails: the loader waits for its workers
    } gate;
    std::atomic<int> busy{0};
    QLXRecordLoader loader; // after the gate: gone first
    const QString path = file(slmRecord({"2024-03-01 10:00:00", "2024-03-01 10:00:01"}));
    const auto parse = parseSlm(path);
    const auto longParse = [&, parse] {
        ++busy;
        std::unique_lock lock(gate.mutex);
        gate.opened.wait(lock, [&] { return gate.open; });
        return parse();
    };
    const int threads = QThread::idealThreadCount() + 4; // more than any pool here
    int background = 0;
    for (int i = 0; i < threads; ++i)
        loader.start(longParse, [&](std::shared_ptr<QLXHistoryData>) { ++background; });
    bool hurriedDone = false, importDone = false;
    const quint64 queued =
        loader.start(parse, [&](std::shared_ptr<QLXHistoryData> r) { hurriedDone = r != nullptr; });
    QTRY_VERIFY(busy.load() > 0);
    loader.start(
        parse, [&](std::shared_ptr<QLXHistoryData> r) { importDone = r != nullptr; },
        QLXRecordLoader::For::user);
    loader.hurry(queued);
    QTRY_VERIFY_WITH_TIMEOUT(importDone && hurriedDone, 20000);
    QCOMPARE(background, 0);
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(background, threads, 20000);
}

void TstRecordLoader::repeatedAutumnTimeFollowsTheTimeBefore_data()
{
    // Berlin repeats 02:00-02:59 on 2024-10-27: first at +02:00, then at +01:00.
    // A repeated time is its second occurrence once the record has passed its
    // first by more than a small step back.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<qint64>>("expected");
    const qint64 half = utc("2024-10-27 00:30:00");   // 02:30 at +02:00
    const qint64 second = utc("2024-10-27 01:30:00"); // 02:30 at +01:00
    QTest::newRow("alone") << QStringList{"2024-10-27 02:30:00"} << QList<qint64>{half};
    QTest::newRow("after 01:59:59") << QStringList{"2024-10-27 01:59:59", "2024-10-27 02:30:00"}
                                    << QList<qint64>{utc("2024-10-26 23:59:59"), half};
    QTest::newRow("after 03:00:00") << QStringList{"2024-10-27 03:00:00", "2024-10-27 02:30:00"}
                                    << QList<qint64>{utc("2024-10-27 02:00:00"), second};
    QTest::newRow("after a summer time") << QStringList{"2024-10-20 12:00:00", "2024-10-27 02:30:00"}
                                         << QList<qint64>{utc("2024-10-20 10:00:00"), half};
    QTest::newRow("after a winter time") << QStringList{"2024-10-27 12:00:00", "2024-10-27 02:30:00"}
                                         << QList<qint64>{utc("2024-10-27 11:00:00"), second};
    QTest::newRow("both ends of the hour")
        << QStringList{"2024-10-27 02:00:00", "2024-10-27 02:59:59"}
        << QList<qint64>{utc("2024-10-27 00:00:00"), utc("2024-10-27 00:59:59")};
    QTest::newRow("the clock goes back")
        << QStringList{"2024-10-27 02:59:59", "2024-10-27 02:00:00", "2024-10-27 02:00:01"}
        << QList<qint64>{utc("2024-10-27 00:59:59"), utc("2024-10-27 01:00:00"), utc("2024-10-27 01:00:01")};
    QTest::newRow("a row written twice")
        << QStringList{"2024-10-27 02:30:00", "2024-10-27 02:30:00"} << QList<qint64>{half, half};
    QTest::newRow("a step back of a few seconds")
        << QStringList{"2024-10-27 02:30:09", "2024-10-27 02:30:05", "2024-10-27 02:30:06"}
        << QList<qint64>{utc("2024-10-27 00:30:09"), utc("2024-10-27 00:30:05"), utc("2024-10-27 00:30:06")};
    QTest::newRow("hourly rows") << QStringList{"2024-10-27 01:00:00", "2024-10-27 02:00:00",
                                                "2024-10-27 02:00:00", "2024-10-27 03:00:00"}
                                 << QList<qint64>{utc("2024-10-26 23:00:00"), utc("2024-10-27 00:00:00"),
                                                  utc("2024-10-27 01:00:00"), utc("2024-10-27 02:00:00")};
    // 03:00 is an hour after 02:00 at +01:00, two after 02:00 at +02:00.
    QTest::newRow("hourly rows from the second pass on")
        << QStringList{"2024-10-27 02:00:00", "2024-10-27 03:00:00", "2024-10-27 04:00:00"}
        << QList<qint64>{utc("2024-10-27 01:00:00"), utc("2024-10-27 02:00:00"), utc("2024-10-27 03:00:00")};
    QTest::newRow("hourly rows from the first pass on")
        << QStringList{"2024-10-27 02:00:00", "2024-10-27 02:00:00", "2024-10-27 03:00:00",
                       "2024-10-27 04:00:00"}
        << QList<qint64>{utc("2024-10-27 00:00:00"), utc("2024-10-27 01:00:00"), utc("2024-10-27 02:00:00"),
                         utc("2024-10-27 03:00:00")};
    // A run of repeated times that a row an hour and a second later ends.
    QTest::newRow("starting after the change")
        << QStringList{"2024-10-27 02:59:59", "2024-10-27 03:00:00"}
        << QList<qint64>{utc("2024-10-27 01:59:59"), utc("2024-10-27 02:00:00")};
    // Times the spring change skips keep the offset from before it, as always.
    QTest::newRow("skipped in spring")
        << QStringList{"2024-03-31 02:30:00"} << QList<qint64>{utc("2024-03-31 01:30:00")};
}

void TstRecordLoader::repeatedAutumnTimeFollowsTheTimeBefore()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<qint64>, expected);
    ZoneScope zone("Europe/Berlin");
    QLXRecordLoader loader;
    QList<qint64> got, gotStatistics, distributions;
    int loaded = 0;
    loader.start(parseSlm(file(slmRecord(rows))), [&](std::shared_ptr<QLXHistoryData> record) {
        loaded += record != nullptr;
        if (record)
            got = rowTimes(*record);
    });
    // A distribution after its value row is at the row's instant.
    loader.start(parseStatistics(file(statisticsRecord(rows))), [&](std::shared_ptr<QLXHistoryData> record) {
        loaded += record != nullptr;
        if (record) {
            gotStatistics = rowTimes(*record);
            distributions = distributionTimes(*record);
        }
    });
    loader.finishAll();
    QCOMPARE(loaded, 2);
    QCOMPARE(got, expected);
    QCOMPARE(gotStatistics, expected);
    QCOMPARE(distributions, expected);
}

void TstRecordLoader::oneFileGivesTheSameTimesOnEveryThread()
{
    // The autumn night of a meter that follows the change: 02:xx twice. Other
    // records, of summer and winter times, load on the same threads between.
    ZoneScope zone("Europe/Berlin");
    QStringList night;
    for (const char *t : {"2024-10-27 01:59:58", "2024-10-27 01:59:59", "2024-10-27 02:00:00",
                          "2024-10-27 02:30:00", "2024-10-27 02:59:59", "2024-10-27 02:00:00",
                          "2024-10-27 02:30:00", "2024-10-27 02:59:59", "2024-10-27 03:00:00"})
        night << QString::fromLatin1(t);
    const QString nightFile = file(slmRecord(night));
    const QString summer = file(slmRecord({"2024-07-01 02:30:00", "2024-07-01 02:30:01"}));
    const QString winter = file(slmRecord({"2024-12-01 02:30:00", "2024-12-01 02:30:01"}));
    const QString lone = file(slmRecord({"2024-10-27 02:30:00"}));

    const QList<qint64> expected = {
        utc("2024-10-26 23:59:58"), utc("2024-10-26 23:59:59"), utc("2024-10-27 00:00:00"),
        utc("2024-10-27 00:30:00"), utc("2024-10-27 00:59:59"), utc("2024-10-27 01:00:00"),
        utc("2024-10-27 01:30:00"), utc("2024-10-27 01:59:59"), utc("2024-10-27 02:00:00")};
    QCOMPARE(rowTimes(*parseSlm(nightFile)()), expected); // on this thread

    QLXRecordLoader loader;
    QList<QList<qint64>> results;
    int failed = 0;
    const QString others[] = {summer, winter, lone};
    for (int i = 0; i < 42; ++i) {
        loader.start(parseSlm(nightFile), [&](std::shared_ptr<QLXHistoryData> record) {
            if (record)
                results << rowTimes(*record);
            else
                ++failed;
        });
        loader.start(parseSlm(others[i % 3]), {});
    }
    loader.finishAll();
    QCOMPARE(failed, 0);
    QCOMPARE(results.size(), 42);
    for (const auto &r : results)
        QCOMPARE(r, expected);
}

void TstRecordLoader::piecesAreHandedOnInOrderAndAStopLeavesTheRest()
{
    // Uneven pieces, so that later ones end first: each is handed on once,
    // in order, after it and all before it ran.
    {
        constexpr int n = 300;
        std::vector<std::atomic<int>> runs(n);
        std::vector<int> handed;
        bool allBeforeRan = true;
        QLXRecordLoader::runPieces(
            n,
            [&](int k) {
                volatile unsigned spin = 0;
                for (int i = 0; i < (k % 7) * 2000; ++i)
                    spin = spin + 1;
                ++runs[size_t(k)];
            },
            [&](int k) {
                for (int j = 0; j <= k; ++j)
                    allBeforeRan = allBeforeRan && runs[size_t(j)] == 1;
                handed.push_back(k);
                return true;
            });
        QVERIFY(allBeforeRan);
        QCOMPARE(int(handed.size()), n);
        for (int k = 0; k < n; ++k) {
            QCOMPARE(handed[size_t(k)], k);
            QCOMPARE(int(runs[size_t(k)]), 1);
        }
    }
    // A stop at the first: what has not started is not run, and nothing runs
    // once the call is back.
    {
        constexpr int n = 2000;
        std::vector<std::atomic<int>> runs(n);
        std::vector<int> handed;
        QLXRecordLoader::runPieces(
            n,
            [&](int k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++runs[size_t(k)];
            },
            [&](int k) {
                handed.push_back(k);
                return false;
            });
        QCOMPARE(handed, std::vector<int>{0});
        const auto count = [&] {
            std::vector<int> now;
            for (const auto &r : runs)
                now.push_back(r);
            return now;
        };
        const std::vector<int> back = count();
        QVERIFY(std::all_of(back.begin(), back.end(), [](int r) { return r <= 1; }));
        QVERIFY(std::count(back.begin(), back.end(), 0) > 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(count(), back);
    }
}

void TstRecordLoader::aPieceBlockServesTheNextPieceWhileAnyWaits()
{
    QLXPageCache &cache = QLXPageCache::instance();
    using Buffer = QLXPageVector<double>;
    constexpr size_t kValues = 100000; // 800 KB, well above the mapped size
    // A piece of `load` read on a thread of its own; freed where it is joined.
    const auto piece = [](QLXPageCache::Load &load, size_t n) {
        Buffer b;
        std::thread([&] {
            const QLXPageCache::Piece onPiece(load);
            b.assign(n, 1.0);
        }).join();
        return b;
    };
    QCOMPARE(cache.keptBytes(), size_t(0));
    {
        QLXPageCache::Load load(4);
        {
            Buffer b = piece(load, kValues);
        }
        QVERIFY(cache.keptBytes() >= kValues * sizeof(double));
        // The next piece of about that size takes it again, on any thread.
        const quint64 maps = cache.mapCount();
        Buffer again = piece(load, kValues - 1000);
        QCOMPARE(cache.mapCount(), maps);
        QCOMPARE(cache.keptBytes(), size_t(0));
        QCOMPARE(again.size(), kValues - 1000);
        QCOMPARE(again.back(), 1.0);
        again = Buffer();
        // A much smaller one does not hold on to a block far bigger.
        Buffer small = piece(load, kValues / 4);
        QCOMPARE(cache.mapCount(), maps + 1);
        small = Buffer();
        const size_t kept = cache.keptBytes();
        QVERIFY(kept >= (kValues + kValues / 4) * sizeof(double));
        // The record's own blocks go back at once.
        {
            Buffer own(kValues * 3);
        }
        QCOMPARE(cache.keptBytes(), kept);
        // A load that ends, one of its pieces never read, while this one's
        // last piece waits leaves the blocks to it.
        {
            QLXPageCache::Load other(2);
            Buffer b = piece(other, kValues);
        }
        QCOMPARE(cache.keptBytes(), kept);
        // Its last piece started, nothing waits for what is kept.
        Buffer last = piece(load, kValues / 2);
        QCOMPARE(cache.keptBytes(), size_t(0));
        last = Buffer();
        QCOMPARE(cache.keptBytes(), size_t(0));
    }
    // A load stopped before all its pieces started keeps nothing either.
    {
        QLXPageCache::Load load(10);
        Buffer b = piece(load, kValues);
        b = Buffer();
        QVERIFY(cache.keptBytes() > 0);
    }
    QCOMPARE(cache.keptBytes(), size_t(0));
}

// The start-up parse hands its records to the pool in their order, each
// admitted on the UI thread with the done steps of those that ended before
// it run, never more at a time than the pool has threads; a record the user
// waits for goes ahead of them and skips its admission.
void TstRecordLoader::backgroundParsesAreAdmittedInOrderAfterThoseBeforeAreIn()
{
    QLXRecordLoader loader;
    const QString path = file(slmRecord({"2024-03-01 10:00:00", "2024-03-01 10:00:01"}));
    constexpr int n = 24;
    std::atomic<int> running{0}, mostAtOnce{0};
    const auto parse = [&, parse = parseSlm(path)] {
        const int now = ++running;
        int was = mostAtOnce.load();
        while (now > was && !mostAtOnce.compare_exchange_weak(was, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
        return parse();
    };
    std::vector<int> admitted, doneBeforeAdmit;
    int done = 0, backgroundDone = 0;
    bool admittedOffUiThread = false;
    std::vector<quint64> tickets;
    for (int i = 0; i < n; ++i)
        tickets.push_back(loader.start(
            parse,
            [&, i](std::shared_ptr<QLXHistoryData>) {
                ++done;
                backgroundDone += i < n - 1 ? 1 : 0;
            },
            QLXRecordLoader::For::background,
            [&, i] {
                admittedOffUiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                admitted.push_back(i);
                doneBeforeAdmit.push_back(backgroundDone);
            }));
    loader.hurry(tickets.back());
    loader.finishAll();
    QCOMPARE(done, n);
    QVERIFY(!admittedOffUiThread);
    std::vector<int> inOrder(n - 1);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    QCOMPARE(admitted, inOrder); // the hurried one skipped its admission
    // Admitted only with a thread of the pool free: the ones admitted before
    // and not done yet, this one among them, are never more than its threads.
    // (How many ran at once at some moment says nothing: under load a worker
    // may not have begun its parse yet when the next is admitted.)
    const int limit = loader.backgroundThreads();
    QVERIFY(limit >= 1);
    for (int k = 0; k < n - 1; ++k)
        QVERIFY2(k + 1 - doneBeforeAdmit[size_t(k)] <= limit,
                 qPrintable(QStringLiteral("record %1 admitted with %2 done, %3 threads")
                                .arg(k)
                                .arg(doneBeforeAdmit[size_t(k)])
                                .arg(limit)));
    // The hurried one ran beside them: never more than the pool's threads and its own.
    QVERIFY2(mostAtOnce.load() <= limit + 1, qPrintable(QString::number(mostAtOnce.load())));
}

// Pieces of a load run at its thread's priority: niced for the start-up
// parse, as the caller's anywhere else.
void TstRecordLoader::piecesRunAtTheirCallersPriority()
{
#ifdef Q_OS_LINUX
    if (QLXRecordLoader::pieceThreads() == 0)
        QSKIP("one core: no piece runs on another thread");
    const auto niceOfPieces = [] {
        std::mutex mutex;
        std::set<int> nices;
        QLXRecordLoader::runPieces(64, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
            std::lock_guard lock(mutex);
            nices.insert(nice);
        });
        return nices;
    };
    const int own = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    QCOMPARE(niceOfPieces(), std::set<int>{own});
    QLXRecordLoader loader;
    std::set<int> background, user;
    loader.start(
        [&]() -> std::shared_ptr<QLXHistoryData> {
            background = niceOfPieces();
            return nullptr;
        },
        {});
    loader.start(
        [&]() -> std::shared_ptr<QLXHistoryData> {
            user = niceOfPieces();
            return nullptr;
        },
        {}, QLXRecordLoader::For::user);
    loader.finishAll();
    QCOMPARE(background, std::set<int>{10});
    QCOMPARE(user, std::set<int>{own});
#else
    QSKIP("thread priorities are Linux's here");
#endif
}

// Every core busy with a thread of this process: none is idle for a load
// to split into, whatever the rest of the machine does.
void TstRecordLoader::coresBusyWithOtherThreadsAreNotIdle()
{
#ifndef Q_OS_LINUX
    QSKIP("only Linux tells the threads that run on the whole machine");
#endif
    const int cores = QThread::idealThreadCount();
    std::atomic<bool> stop{false};
    std::atomic<int> spinning{0};
    std::vector<std::thread> spinners;
    for (int i = 0; i < cores; ++i)
        spinners.emplace_back([&] {
            ++spinning;
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    while (spinning.load() < cores)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int idle = cores;
    for (int i = 0; i < 5; ++i)
        idle = std::min(idle, QLXRecordLoader::idleCores());
    stop = true;
    for (auto &t : spinners)
        t.join();
    QCOMPARE(idle, 1);
    QCOMPARE(QLXRecordSplit::wherePays().piecesFor(qint64(1) << 30, idle), 1);
}

QTEST_GUILESS_MAIN(TstRecordLoader)
#include "tst_record_loader.moc"
