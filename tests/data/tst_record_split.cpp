// Record files read in pieces on several threads give the very record that
// one thread reading them in order gives: generated files of every kind,
// with pieces starting at every row (pauses, clock jumps, times that go back,
// odd rows and marker lines among them), the seed corpus of the record fuzz
// targets, and big files split the default way.

#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "support/record_fingerprint.h"
#include "support/record_generator.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QtTest>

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
}

void TstRecordSplit::bigFilesSplitByDefault()
{
    QFETCH(RecordSpec, spec);
    const QString path = m_dir.filePath(QStringLiteral("big_") + qlxapp::cfgKey(spec.app));
    QVERIFY(RecordGenerator::write(path, spec));
    QVERIFY(QFileInfo(path).size() >= QLXRecordSplit().minFileBytes);
    QCOMPARE(loadWith(spec.app, path, QLXRecordSplit()), loadWith(spec.app, path, QLXRecordSplit::never()));
}

QTEST_GUILESS_MAIN(TstRecordSplit)
#include "tst_record_split.moc"
