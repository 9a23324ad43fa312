// Record files read in pieces on several threads give the very record that
// one thread reading them in order gives: generated files of every kind,
// with pieces starting at every row (pauses, clock jumps, times that go back,
// odd rows and marker lines among them), the seed corpus of the record fuzz
// targets, and big files split the default way. A check that keeps nothing
// gives the answer of a load.

#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/qlx_page_allocator.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "support/record_fingerprint.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QDirIterator>
#include <QTimeZone>
#include <QtTest>
#ifdef Q_OS_LINUX
#include <malloc.h>
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(RecordSpec)

namespace {
QByteArray loadWith(QLXAppType app, const QString &path, const QLXRecordSplit &split)
{
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), QStringLiteral("S0"), path);
    record->split = split;
    const bool ok = record->loadFile(path);
    return recordFingerprint(*record, ok);
}

// Pieces of about `bytes`, as many as that makes.
QLXRecordSplit everyFew(qint64 bytes)
{
    return {0, bytes, 1 << 20};
}

// One thread against pieces starting at every line, and at a few coarser steps.
bool sameInPieces(QLXAppType app, const QString &path)
{
    const QByteArray whole = loadWith(app, path, QLXRecordSplit::never());
    for (qint64 bytes : {1, 50, 333, 4096}) {
        if (loadWith(app, path, everyFew(bytes)) != whole) {
            qWarning("%s differs in pieces of %lld bytes", qPrintable(path), qlonglong(bytes));
            return false;
        }
    }
    return true;
}

#ifdef Q_OS_LINUX
// The memory the process holds now, with what the heap keeps free given back.
qint64 residentBytes()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
#endif
} // namespace

class TstRecordSplit : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void piecesGiveTheOneThreadRecord_data();
    void piecesGiveTheOneThreadRecord();
    void corpusGivesTheOneThreadRecord_data();
    void corpusGivesTheOneThreadRecord();
    void bigFilesSplitByDefault_data();
    void bigFilesSplitByDefault();
    void autumnNightGivesOnePointPerRow_data();
    void autumnNightGivesOnePointPerRow();
    void autumnEdgesGiveTheTrueInstants_data();
    void autumnEdgesGiveTheTrueInstants();
    void changeNightGivesTheWrittenSteps_data();
    void changeNightGivesTheWrittenSteps();
    void checkGivesTheAnswerOfALoad_data();
    void checkGivesTheAnswerOfALoad();
    void shortRecordsCountWhatTheyHold_data();
    void shortRecordsCountWhatTheyHold();
};

void TstRecordSplit::piecesGiveTheOneThreadRecord_data()
{
    QTest::addColumn<RecordSpec>("spec");
    for (QLXAppType app : kAllAppTypes) {
        const QByteArray name = qlxapp::cfgKey(app).toLatin1();
        RecordSpec plain;
        plain.app = app;
        plain.rows = 40;
        plain.fftBins = 30;
        QTest::newRow(name + " plain") << plain;

        RecordSpec times = plain;
        times.seed = 3;
        // A pause, a clock jump of 40 days, time going back, a pause after it,
        // and 19- and 16-day pauses that pass the bound together only.
        times.pauses = {{5, 3}, {9, 40 * 86400}, {12, -600}, {13, 7}, {20, 19 * 86400}, {30, 16 * 86400}};
        times.nanEvery = 5;
        times.crlf = true;
        QTest::newRow(name + " pauses, jumps, time back, crlf, NaN") << times;

        RecordSpec odd = plain;
        odd.seed = 9;
        odd.wideRows = {3, 17};
        odd.shortRows = {8, 25};
        odd.decimals = 2;
        QTest::newRow(name + " wide and short rows, two decimals") << odd;
    }
    RecordSpec sl;
    sl.app = QLXAppType::statistic;
    sl.rows = 30;
    sl.lnType = QLXLnType::sl;
    QTest::newRow("statistics SL") << sl;
    // Rows so wide that a piece holds a few of them; NaN cells make some
    // pieces keep eight bytes a value.
    for (QLXAppType app : {QLXAppType::slm, QLXAppType::statistic}) {
        RecordSpec wide;
        wide.app = app;
        wide.rows = 12;
        wide.extraColumns = 3000;
        wide.nanEvery = 1000;
        QTest::newRow(qlxapp::cfgKey(app).toLatin1() + " 3,000 columns") << wide;
    }
}

void TstRecordSplit::piecesGiveTheOneThreadRecord()
{
    QFETCH(RecordSpec, spec);
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    QVERIFY(RecordGenerator::write(path, spec));
    QVERIFY(sameInPieces(spec.app, path));

    // Lines that change what the rows mean, met inside a piece: a new header
    // after rows, a "ChartType" line, marker and info lines, a bad cell.
    QByteArray bytes = RecordGenerator::generate(spec);
    QList<QByteArray> lines = bytes.split('\n');
    const qsizetype mid = lines.size() / 2;
    lines.insert(mid, "Note\tmidway");
    lines.insert(mid + 3, "LNChartData\t1.0\t2.0\t" + RecordGenerator::rowTimeText(spec, 2).toLatin1());
    lines.insert(mid + 5, "ChartType\tLAF-SL");
    lines.insert(mid + 7, "Value\t??\t" + RecordGenerator::rowTimeText(spec, 3).toLatin1());
    const QString mixed = path + QStringLiteral(".mixed");
    QVERIFY(writeTestFile(mixed, lines.join('\n')));
    QVERIFY(sameInPieces(spec.app, mixed));

    QList<QByteArray> reheaded = bytes.split('\n');
    reheaded.insert(reheaded.size() / 2, RecordGenerator::header(spec).join('\t').toLatin1() + "\tExtra");
    const QString twoHeaders = path + QStringLiteral(".headers");
    QVERIFY(writeTestFile(twoHeaders, reheaded.join('\n')));
    QVERIFY(sameInPieces(spec.app, twoHeaders));
}

void TstRecordSplit::corpusGivesTheOneThreadRecord_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("app");
    const QString corpus = QStringLiteral(TARVIK_SOURCE_DIR "/fuzz/corpus/");
    const std::pair<const char *, QLXAppType> kinds[] = {{"fuzz_record_slm", QLXAppType::slm},
                                                         {"fuzz_record_octave", QLXAppType::oct3},
                                                         {"fuzz_record_statistics", QLXAppType::statistic},
                                                         {"fuzz_record_fft", QLXAppType::fft}};
    int files = 0;
    for (const auto &[folder, app] : kinds) {
        QDirIterator it(corpus + QLatin1String(folder), QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            QTest::newRow(qPrintable(QLatin1String(folder) + QLatin1Char('/') + QFileInfo(file).fileName()))
                << file << int(app);
            ++files;
        }
    }
    QVERIFY(files > 0);
}

void TstRecordSplit::corpusGivesTheOneThreadRecord()
{
    QFETCH(QString, path);
    QFETCH(int, app);
    QVERIFY(sameInPieces(QLXAppType(app), path));
}

void TstRecordSplit::bigFilesSplitByDefault_data()
{
    QTest::addColumn<RecordSpec>("spec");
    for (QLXAppType app : kAllAppTypes) {
        RecordSpec big;
        big.app = app;
        big.seed = 11;
        // Above the size from which files are read in pieces.
        big.rows = app == QLXAppType::statistic ? 5000
                   : app == QLXAppType::fft     ? 70000
                   : app == QLXAppType::oct3    ? 8000
                   : app == QLXAppType::oct1    ? 20000
                                                : 25000;
        big.fftBins = 24000;
        big.pauses = {{big.rows / 3, 120}, {big.rows / 2, 60 * 86400}, {big.rows * 2 / 3, -30}};
        big.decimals = app == QLXAppType::oct3 ? 2 : 1;
        QTest::newRow(qPrintable(qlxapp::cfgKey(app))) << big;
    }
    // Pieces whose columns are handed over whole, with NaN cells among
    // their values and pauses in them.
    RecordSpec nan;
    nan.seed = 5;
    nan.rows = 40000;
    nan.nanEvery = 7;
    nan.pauses = {{9000, 300}, {20000, 1}};
    QTest::newRow("slm with NaN cells") << nan;
    RecordSpec wide;
    wide.rows = 70; // a few rows a piece
    wide.extraColumns = 20000;
    QTest::newRow("slm 20,000 columns") << wide;
}

void TstRecordSplit::bigFilesSplitByDefault()
{
    QFETCH(RecordSpec, spec);
    const QString path = m_dir.filePath(QStringLiteral("big_") + qlxapp::cfgKey(spec.app) +
                                        QString::number(spec.extraColumns));
    QVERIFY(RecordGenerator::write(path, spec));
    QVERIFY(QFileInfo(path).size() >= QLXRecordSplit().minFileBytes);
    auto load = [&](const QLXRecordSplit &split) {
        auto record = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path);
        record->split = split;
        const bool ok = record->loadFile(path);
        return std::make_pair(recordFingerprint(*record, ok), record->dataBytes());
    };
    const auto one = load(QLXRecordSplit::never());
    // The record read in pieces keeps no more than the one read in one go,
    // also where the room for the rows to come was guessed hundreds of times.
    for (const QLXRecordSplit &split : {QLXRecordSplit(), QLXRecordSplit{0, 1, 32}, everyFew(64 << 10)}) {
        const auto pieces = load(split);
        QCOMPARE(pieces.first, one.first);
        // What the pieces' buffers left for the pieces after them is given back.
        QCOMPARE(QLXPageCache::instance().keptBytes(), size_t(0));
        QVERIFY2(double(pieces.second) <= 1.1 * double(one.second),
                 qPrintable(QStringLiteral("%1 bytes in pieces of %2 bytes (at most %3) against %4 in one go")
                                .arg(pieces.second)
                                .arg(split.pieceBytes)
                                .arg(split.maxPieces)
                                .arg(one.second)));
    }
}

void TstRecordSplit::autumnNightGivesOnePointPerRow_data()
{
    // One row a second straight through the night the clock goes back an
    // hour: the hour's times are written twice, 7,320 rows in all.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordSpec>("spec");
    const std::pair<const char *, const char *> nights[] = {{"Europe/Berlin", "2024-10-27 01:59:00"},
                                                            {"America/New_York", "2024-11-03 00:59:00"}};
    for (const auto &[zone, start] : nights) {
        RecordSpec night;
        night.start = QString::fromLatin1(start);
        night.rows = 7320;
        night.pauses = {{3660, -3600}}; // the second pass of the hour from row 3660 on
        QTest::newRow(zone) << QByteArray(zone) << night;
        RecordSpec big = night;
        big.extraColumns = 100; // above the size from which files are read in pieces
        QTest::newRow(QByteArray(zone) + " in pieces") << QByteArray(zone) << big;
    }
}

void TstRecordSplit::autumnNightGivesOnePointPerRow()
{
    QFETCH(QByteArray, zone);
    QFETCH(RecordSpec, spec);
    ZoneScope scope(zone.constData());
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    QVERIFY(RecordGenerator::write(path, spec));
    const bool big = spec.extraColumns > 0;
    QCOMPARE(QFileInfo(path).size() >= QLXRecordSplit().minFileBytes, big);

    auto record = qlxCreateHistoryData(QLXAppType::slm, QStringLiteral("rec"), QStringLiteral("S0"), path);
    record->split = QLXRecordSplit::never();
    QVERIFY2(record->loadFile(path), qPrintable(record->loadError()));
    const auto &curves = record->recordTimeCurves();
    QVERIFY(!curves.empty());
    const QLXSlmHistCurveData &laf = curves.front();
    QCOMPARE(laf.times.size(), qsizetype(spec.rows));
    QCOMPARE(laf.values.size(), qsizetype(spec.rows));
    const qint64 first =
        QDateTime::fromString(spec.start, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toMSecsSinceEpoch();
    for (int i = 0; i < spec.rows; ++i) {
        if (laf.times.msecsAt(i) != first + i * 1000LL ||
            laf.values.at(i) != RecordGenerator::cellValue(spec, i, 1))
            QFAIL(qPrintable(QStringLiteral("row %1 (%2) is not its own second")
                                 .arg(i)
                                 .arg(RecordGenerator::rowTimeText(spec, i))));
    }
    // Half past in the first pass (row 1860) and in the second (row 5460):
    // one text, two instants.
    const QString halfPast = RecordGenerator::rowTimeText(spec, 1860);
    QCOMPARE(RecordGenerator::rowTimeText(spec, 5460), halfPast);
    const auto value = [&](int row) {
        return QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, 1));
    };
    QCOMPARE(record->getLastValues({"LAF"}, QDateTime::fromMSecsSinceEpoch(first + 5460 * 1000LL)),
             QStringList{value(5460)});
    QCOMPARE(record->getLastValues({"LAF"}, QDateTime::fromMSecsSinceEpoch(first + 1860 * 1000LL)),
             QStringList{value(1860)});
    QCOMPARE(record->getLastValues({"LAF"}, halfPast), QStringList{value(1860)});

    // Every layout of pieces gives the same record, pieces that start
    // inside the repeated hour included.
    const QByteArray whole = recordFingerprint(*record, true);
    if (big)
        QCOMPARE(loadWith(QLXAppType::slm, path, QLXRecordSplit()), whole);
    for (qint64 bytes : {4096, 100000, 700000})
        QCOMPARE(loadWith(QLXAppType::slm, path, everyFew(bytes)), whole);
}

void TstRecordSplit::autumnEdgesGiveTheTrueInstants_data()
{
    // Nights the clock goes back (an hour, or half an hour on Lord Howe), at
    // the edges of the rule that tells the two passes apart. Row i truly lies
    // at its wall-clock time less the summer offset before row `secondFrom`,
    // less the winter offset (the shift less) from there on; `points` counts
    // them with the NaN seconds of the pauses between. A statistics record
    // writes each value row's distributions right after it, with its time.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordSpec>("spec");
    QTest::addColumn<int>("summerMinutes");
    QTest::addColumn<int>("shiftMinutes");
    QTest::addColumn<int>("secondFrom");
    QTest::addColumn<int>("points");
    struct Night
    {
        const char *zone;
        const char *day;
        const char *repeated; // the first time the change repeats
        int summerMinutes;
        int shiftMinutes;
        int step; // of the record that steps through the night, in seconds
    };
    for (const Night &n : {Night{"Europe/Berlin", "2024-10-27", "02:00:00", 120, 60, 3600},
                           Night{"Australia/Sydney", "2024-04-07", "02:00:00", 660, 60, 3600},
                           Night{"America/New_York", "2024-11-03", "01:00:00", -240, 60, 3600},
                           Night{"Australia/Lord_Howe", "2024-04-07", "01:30:00", 660, 30, 1800}}) {
        const QString day = QString::fromLatin1(n.day) + QLatin1Char(' ');
        const QByteArray zone(n.zone);
        const auto row = [&](const QByteArray &name, const RecordSpec &spec, int secondFrom, int points) {
            QTest::newRow(zone + ' ' + name)
                << zone << spec << n.summerMinutes << n.shiftMinutes << secondFrom << points;
        };
        if (n.shiftMinutes == 60 && QByteArray(n.repeated) == "02:00:00") {
            RecordSpec back; // 01:30 to 03:29:59; 02:30:05 comes right after 02:30:09
            back.start = day + QStringLiteral("01:30:00");
            back.rows = 10805;
            back.pauses = {{3610, -5}, {5405, -3600}};
            row("a step back of four seconds", back, 5405, 10805);
            RecordSpec late; // 02:30 to 03:29:59, all of it after the change
            late.start = day + QStringLiteral("02:30:00");
            late.rows = 3600;
            row("starts in the second pass", late, 0, 3600);
            RecordSpec resumed; // 01:00 to 01:49:59, then 02:30 to 03:29:59 after the change
            resumed.start = day + QStringLiteral("01:00:00");
            resumed.rows = 6600;
            resumed.pauses = {{3000, 2400}};
            row("resumes in the second pass", resumed, 3000, 12600);
            RecordSpec inside = resumed; // 01:50 to 02:09:59, then 02:20 to 03:29:59 after the change
            inside.start = day + QStringLiteral("01:50:00");
            inside.rows = 5400;
            inside.pauses = {{1200, 600}};
            row("resumes in the second pass after a pause in the first", inside, 1200, 9600);
        }
        const QDateTime repeated =
            QDateTime::fromString(day + QLatin1String(n.repeated), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const int gap = n.step - 1;
        for (QLXAppType app : {QLXAppType::slm, QLXAppType::statistic}) {
            const QByteArray kind = QByteArray(app == QLXAppType::slm ? "" : "statistics, ") +
                                    (n.step == 3600 ? "hourly rows" : "rows every half hour");
            RecordSpec steps; // two steps before the repeated time, it twice, two steps after it
            steps.app = app;
            steps.start = repeated.addSecs(-2 * n.step).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            steps.rows = 6;
            steps.pauses = {{1, gap}, {2, gap}, {3, -1}, {4, gap}, {5, gap}};
            row(kind, steps, 3, 5 * n.step + 1);
            RecordSpec second = steps; // from the repeated time's second pass on
            second.start = repeated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            second.pauses = {{1, gap}, {2, gap}, {3, gap}, {4, gap}, {5, gap}};
            row(kind + " from the second pass on", second, 0, 5 * n.step + 1);
        }
    }
    // Rows as far apart as the change or further, one of them in the second
    // pass: each row `step` seconds after the one before, as the zone wrote them.
    struct Far
    {
        const char *zone;
        const char *firstUtc;
        int step;
        int summerMinutes;
        const char *name;
    };
    for (const Far &f : {Far{"Europe/Berlin", "2024-10-26T19:00:00Z", 7200, 120, "2-hour rows"},
                         Far{"Europe/Berlin", "2024-10-26T21:00:00Z", 5400, 120, "90-minute rows"},
                         Far{"Europe/Berlin", "2024-10-25T01:30:00Z", 86400, 120, "daily rows"},
                         Far{"America/New_York", "2024-11-03T00:00:00Z", 7200, -240, "2-hour rows"},
                         Far{"America/New_York", "2024-11-03T03:00:00Z", 5400, -240, "90-minute rows"},
                         Far{"Australia/Lord_Howe", "2024-04-06T12:10:00Z", 3600, 660, "hourly rows"}}) {
        const QTimeZone tz(f.zone);
        const qint64 t0 = QDateTime::fromString(QLatin1String(f.firstUtc), Qt::ISODate).toMSecsSinceEpoch();
        const auto wall = [&](int i) { return QDateTime::fromMSecsSinceEpoch(t0 + i * f.step * 1000LL, tz); };
        for (QLXAppType app : {QLXAppType::slm, QLXAppType::statistic}) {
            RecordSpec spec;
            spec.app = app;
            spec.rows = 5;
            spec.start = wall(0).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            int secondFrom = -1;
            for (int i = 0; i < spec.rows; ++i) {
                if (i > 0)
                    spec.pauses[i] = f.step + wall(i).offsetFromUtc() - wall(i - 1).offsetFromUtc() - 1;
                if (secondFrom < 0 && wall(i).offsetFromUtc() < f.summerMinutes * 60)
                    secondFrom = i;
            }
            const int shift = f.summerMinutes - wall(spec.rows - 1).offsetFromUtc() / 60;
            QTest::newRow(QByteArray(f.zone) + ' ' + (app == QLXAppType::slm ? "" : "statistics, ") + f.name)
                << QByteArray(f.zone) << spec << f.summerMinutes << shift << secondFrom
                << (spec.rows - 1) * f.step + 1;
        }
    }
}

void TstRecordSplit::autumnEdgesGiveTheTrueInstants()
{
    QFETCH(QByteArray, zone);
    QFETCH(RecordSpec, spec);
    QFETCH(int, summerMinutes);
    QFETCH(int, shiftMinutes);
    QFETCH(int, secondFrom);
    QFETCH(int, points);
    ZoneScope scope(zone.constData());
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    QVERIFY(RecordGenerator::write(path, spec));
    auto record = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path);
    record->split = QLXRecordSplit::never();
    QVERIFY2(record->loadFile(path), qPrintable(record->loadError()));
    const QLXTimeAxis &times = record->recordTimeCurves().front().times;
    QCOMPARE(times.storage()->stored.size(), size_t(spec.rows));
    auto shown = [](qint64 ms) { // with the offset, which tells the passes apart
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
        return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
    };
    const auto truth = [&](int i) {
        const int minutes = i < secondFrom ? summerMinutes : summerMinutes - shiftMinutes;
        return RecordGenerator::rowTime(spec, i) - minutes * 60000LL;
    };
    for (int i = 0; i < spec.rows; ++i) {
        if (times.storage()->stored[size_t(i)] != truth(i))
            QFAIL(qPrintable(QStringLiteral("row %1 (%2) is read at %3, not at %4")
                                 .arg(i)
                                 .arg(RecordGenerator::rowTimeText(spec, i),
                                      shown(times.storage()->stored[size_t(i)]), shown(truth(i)))));
    }
    QCOMPARE(times.size(), qsizetype(points));
    if (spec.app == QLXAppType::statistic) {
        // Each row's distribution at the row's own instant, and found there.
        const auto &stats = static_cast<const QLXStatisticsHistoryData &>(*record);
        const QLXSpectrumTable &table = stats.curveList.spectrumTable;
        QCOMPARE(table.size(), size_t(spec.rows));
        for (int i = 0; i < spec.rows; ++i) {
            const double first = RecordGenerator::distributionValue(spec, i, QLXLnType::ln, 0);
            const qint64 at = table.at(size_t(i)).time.toMSecsSinceEpoch();
            if (at != truth(i))
                QFAIL(
                    qPrintable(QStringLiteral("the distribution of row %1 (%2) is at %3, not at %4")
                                   .arg(i)
                                   .arg(RecordGenerator::rowTimeText(spec, i), shown(at), shown(truth(i)))));
            QCOMPARE(table.at(size_t(i)).curve.yValues.first(), first);
            const QLXHistCurveData *found =
                stats.getLnSerial(QStringLiteral("LAF"), QDateTime::fromMSecsSinceEpoch(truth(i)));
            QVERIFY(found);
            QCOMPARE(found->curve.yValues.first(), first);
        }
    }

    // A check tells the same span.
    auto checked = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path);
    QVERIFY(checked->checkFile(path));
    QCOMPARE(checked->startMs, std::optional<qint64>(truth(0)));
    QCOMPARE(checked->stopMs, std::optional<qint64>(truth(spec.rows - 1)));
    QCOMPARE(checked->rowCount(), qint64(points));

    // The same in pieces of every size, some starting inside the repeated hour.
    const QByteArray whole = recordFingerprint(*record, true);
    const qint64 size = QFileInfo(path).size();
    for (qint64 bytes : {qint64(50), qint64(4096), qint64(100000)})
        if (size / bytes < 2000)
            QCOMPARE(loadWith(spec.app, path, everyFew(bytes)), whole);
}

void TstRecordSplit::changeNightGivesTheWrittenSteps_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordSpec>("spec");
    QTest::addColumn<bool>("ownClock");
    for (QLXAppType app : {QLXAppType::slm, QLXAppType::statistic})
        for (const auto &n : RecordGenerator::changeNights(app))
            QTest::newRow((app == QLXAppType::slm ? "" : "statistics, ") + n.name)
                << n.zone << n.spec << n.ownClock;
}

void TstRecordSplit::changeNightGivesTheWrittenSteps()
{
    QFETCH(QByteArray, zone);
    QFETCH(RecordSpec, spec);
    QFETCH(bool, ownClock);
    ZoneScope scope(zone.constData());
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_'));
    QVERIFY(RecordGenerator::write(path, spec));
    const qint64 first =
        QDateTime::fromString(spec.start, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toMSecsSinceEpoch();
    const auto check = [&](const QLXRecordSplit &split) {
        auto record = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path);
        record->split = split;
        if (!record->loadFile(path))
            return record->loadError();
        if (record->ownClock.has_value() != ownClock)
            return QStringLiteral("own clock: %1").arg(record->ownClock.has_value());
        const QLXTimeAxis &times = record->recordTimeCurves().front().times;
        if (times.size() != spec.rows)
            return QStringLiteral("%1 points").arg(times.size());
        for (int i = 0; i < spec.rows; ++i)
            if (times.msecsAt(i) != first + i * 1000LL)
                return QStringLiteral("row %1 (%2) is not its own second")
                    .arg(i)
                    .arg(RecordGenerator::rowTimeText(spec, i));
        if (spec.app == QLXAppType::statistic) {
            const QLXSpectrumTable &table =
                static_cast<const QLXStatisticsHistoryData &>(*record).curveList.spectrumTable;
            for (int i = 0; i < spec.rows; ++i)
                if (table.at(size_t(i)).time.toMSecsSinceEpoch() != first + i * 1000LL)
                    return QStringLiteral("the distribution of row %1 is not at its second").arg(i);
        }
        // The ends as written, and a check that tells the same.
        if (record->startTime != RecordGenerator::rowTimeText(spec, 0) ||
            record->stopTime != RecordGenerator::rowTimeText(spec, spec.rows - 1))
            return QStringLiteral("ends %1 to %2").arg(record->startTime, record->stopTime);
        auto checked = qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path);
        if (!checked->checkFile(path) || checked->startMs != record->startMs ||
            checked->stopMs != record->stopMs || checked->rowCount() != record->rowCount() ||
            checked->ownClock != record->ownClock)
            return QStringLiteral("the check differs");
        return QString();
    };
    QCOMPARE(check(QLXRecordSplit::never()), QString());
    for (qint64 bytes : {qint64(4096), qint64(100000), qint64(700000)})
        QCOMPARE(check(everyFew(bytes)), QString());
}

void TstRecordSplit::checkGivesTheAnswerOfALoad_data()
{
    // The seed corpus of the fuzz targets (broken files among them) and
    // generated files with what a check must read: a level that is not a
    // number where levels must be numbers, a distribution row without a
    // time, a clock jump.
    corpusGivesTheOneThreadRecord_data();
    // The line of the n-th row whose first cell is `kind`.
    const auto nth = [](const QList<QByteArray> &lines, const QByteArray &kind, int n) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(kind + '\t') && n-- == 0)
                return i;
        return qsizetype(-1);
    };
    const auto add = [this](const char *name, QLXAppType app, const QByteArray &bytes) {
        const QString path = m_dir.filePath(QStringLiteral("check_") + QLatin1String(name));
        QVERIFY(writeTestFile(path, bytes));
        QTest::newRow(name) << path << int(app);
    };
    for (QLXAppType app : kAllAppTypes) {
        RecordSpec spec;
        spec.app = app;
        spec.rows = 50;
        spec.fftBins = 40;
        spec.pauses = {{10, 5}, {20, 40 * 86400}};
        spec.nanEvery = 7;
        const QByteArray bytes = RecordGenerator::generate(spec);
        add(qPrintable(qlxapp::cfgKey(app)), app, bytes);
        QList<QByteArray> lines = bytes.split('\n');
        const qsizetype at = nth(lines, "Value", 25);
        QByteArray bad = lines[at];
        bad.replace(bad.indexOf('\t', 7) + 1, 4, "4x.5"); // the second level
        lines[at] = bad;
        add(qPrintable(qlxapp::cfgKey(app) + QStringLiteral(" bad level")), app, lines.join('\n'));
    }
    RecordSpec stat;
    stat.app = QLXAppType::statistic;
    stat.rows = 20;
    QList<QByteArray> lines = RecordGenerator::generate(stat).split('\n');
    const qsizetype at = nth(lines, "LNChartData", 5);
    lines[at] = lines[at].left(lines[at].lastIndexOf('\t')) + "\tnoon";
    add("statistics distribution without a time", QLXAppType::statistic, lines.join('\n'));
}

void TstRecordSplit::checkGivesTheAnswerOfALoad()
{
    QFETCH(QString, path);
    QFETCH(int, app);
    const auto make = [&] {
        auto r = qlxCreateHistoryData(QLXAppType(app), QStringLiteral("rec"), QStringLiteral("S0"), path);
        r->split = QLXRecordSplit::never();
        return r;
    };
    const auto loaded = make();
    const bool ok = loaded->loadFile(path);
    const auto checked = make();
    QCOMPARE(checked->checkFile(path), ok);
    QCOMPARE(checked->loadError(), loaded->loadError());
    if (!ok)
        return;
    // Nothing kept but what a record out of memory keeps.
    QVERIFY(checked->isReleased());
    QCOMPARE(checked->dataBytes(), size_t(0));
    QCOMPARE(checked->info, loaded->info);
    QCOMPARE(checked->header, loaded->header);
    QCOMPARE(checked->startTime, loaded->startTime);
    QCOMPARE(checked->stopTime, loaded->stopTime);
    QCOMPARE(checked->startMs, loaded->startMs);
    QCOMPARE(checked->stopMs, loaded->stopMs);
    QCOMPARE(checked->rangeStartMs.value(), loaded->rangeStartMs.value());
    QCOMPARE(checked->rangeStopMs.value(), loaded->rangeStopMs.value());
    QCOMPARE(checked->rowCount(), loaded->rowCount());
    QCOMPARE(checked->rangeStartRow.value(), loaded->rangeStartRow.value());
    QCOMPARE(checked->rangeStopRow.value(), loaded->rangeStopRow.value());
    QCOMPARE(checked->rangeStopText.value(), loaded->rangeStopText.value());
    QCOMPARE(checked->clockJumps, loaded->clockJumps);
    // Opened, it takes a load's data and is that load's record.
    const auto fresh = make();
    QVERIFY(fresh->loadFile(path));
    QVERIFY(checked->adoptData(*fresh));
    QCOMPARE(recordFingerprint(*checked, true), recordFingerprint(*loaded, true));
}

void TstRecordSplit::shortRecordsCountWhatTheyHold_data()
{
    QTest::addColumn<RecordSpec>("spec");
    for (QLXAppType app : kAllAppTypes) {
        RecordSpec spec;
        spec.app = app;
        spec.rows = 5;
        QTest::newRow(qlxapp::cfgKey(app).toLatin1()) << spec;
    }
}

void TstRecordSplit::shortRecordsCountWhatTheyHold()
{
#if !defined(Q_OS_LINUX)
    QSKIP("reads the process's memory from /proc");
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators keep and hand back memory their own way.
    QSKIP("the process's growth is the sanitizer allocator's");
#else
    QFETCH(RecordSpec, spec);
    const QString path = m_dir.filePath(QStringLiteral("short_") + qlxapp::cfgKey(spec.app));
    QVERIFY(RecordGenerator::write(path, spec));
    std::vector<std::shared_ptr<QLXHistoryData>> records;
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    qint64 counted = 0;
    for (int i = 0; i < 300; ++i) {
        records.push_back(qlxCreateHistoryData(spec.app, QStringLiteral("rec"), QStringLiteral("S0"), path));
        QVERIFY(records.back()->loadFile(path));
        counted += qint64(records.back()->dataBytes());
    }
    const qint64 grown = residentBytes() - before;
    QVERIFY2(counted <= 2 * std::max<qint64>(grown, 0),
             qPrintable(QStringLiteral("300 records count %1 bytes; the process grew by %2")
                            .arg(counted)
                            .arg(grown)));
#endif
}

QTEST_GUILESS_MAIN(TstRecordSplit)
#include "tst_record_split.moc"
