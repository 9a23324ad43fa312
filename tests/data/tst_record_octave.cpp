// The octave record parser and its band queries.

#include "data/octave/qlx_oct_history_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QtTest>
#include <bit>
#include <cmath>

namespace {
// Gives the six info lines put ahead of the header in these test files, each a name and a value
// parted by a tab. Callers append the header and the value rows with <<, so the order of the lines
// in the file is the order of the appends.
QStringList info(const char *app)
{
    return {QStringLiteral("AppName\t") + app,
            "SN\tS1",
            "Sensity\t50",
            "TestStartTime\t2024-03-01 10:00:00",
            "TestStopTime\t2024-03-01 10:00:01",
            "TestDurationTime\t1"};
}

// Builds one value row: "40\t50" and 1 give "Value\t40\t50\t2024-03-01 10:00:01". The values must
// hold one cell per column between "Header" and "Time", unless the test wants a row of another
// width.
QString row(const QString &values, int sec)
{
    // The values go in first and the second then fills the lowest marker left, so a percent sign
    // followed by a digit in the values would be taken for a marker.
    return QStringLiteral("Value\t%1\t2024-03-01 10:00:%2").arg(values).arg(sec, 2, 10, QLatin1Char('0'));
}

// The local time that row() writes for the same second, used to compare against the times read
// back; both must keep the same day, hour and minute.
QDateTime at(int sec)
{
    return QDateTime(QDate(2024, 3, 1), QTime(10, 0, sec));
}

// Header of `bands` 1/3-octave bands of one key, values 40, 41 ... per band.
QStringList thirdOctave(int bands)
{
    // The labels come from the generator's own table, so `bands` must not exceed its length: f[b]
    // is not checked below.
    const QList<double> f = RecordGenerator::bandFrequencies(QLXAppType::oct3);
    QString head = QStringLiteral("Header\tLAF");
    QString values = QStringLiteral("30");
    for (int b = 0; b < bands; ++b) {
        head += QStringLiteral("\tLZeq-") + RecordGenerator::bandLabel(f[b]);
        values += QStringLiteral("\t%1").arg(40 + b);
    }
    // The LAF column stands before the bands with the value 30. Two bands thus give the cells 30,
    // 40 and 41 and then the time.
    return {head + QStringLiteral("\tTime"), row(values, 0)};
}
} // namespace

// Each test writes a small tab-separated file, loads it through load() and then looks at the
// record's curves and spectra or asks its band queries. The tests share only the temporary folder
// and the file counter, so they can run in any order.
class TstRecordOctave : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the files, so that a second load in the same test or data row does not overwrite the
    // file of the first.
    int m_files = 0;

    // Writes the lines to a new file and loads it. The result is null when the outcome is not the
    // expected one, so a caller's QVERIFY(r) also checks an expected failure, and the failed
    // record can still be looked at.
    std::unique_ptr<QLXOctHistoryData> load(const QStringList &lines, bool expect = true,
                                            QLXAppType app = QLXAppType::oct1)
    {
        const QString path = m_dir.filePath(QStringLiteral("oct%1.tsv").arg(++m_files));
        writeTestFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        auto r = std::make_unique<QLXOctHistoryData>(QStringLiteral("rec"), QString(), path, app);
        const bool ok = r->loadFile(path);
        if (ok != expect)
            qWarning("load gave %d (%s)", ok, qPrintable(r->loadError()));
        // The move is needed because the conditional makes a new unique_ptr, which cannot be
        // copied from r.
        return ok == expect ? std::move(r) : nullptr;
    }

private Q_SLOTS:
    void bandColumnsBecomeSpectraPerRow();
    void bandFrequencies_data();
    void bandFrequencies();
    void cellsThatAreNoNumbersReadAsZero();
    void cellsReadLikeTheNumberGrammar_data();
    void cellsReadLikeTheNumberGrammar();
    void shortRowFails();
    void bandsAreReadFromTheirOwnColumns();
    void getOctValues_data();
    void getOctValues();
    void getOctFreqPages_data();
    void getOctFreqPages();
};

void TstRecordOctave::bandColumnsBecomeSpectraPerRow()
{
    auto r =
        load(info("1/1 OCT") << "Header\tLAF\tLAeq\tLAeq-31.5Hz\tLAeq-63Hz\tLAFMax-31.5Hz\tLAFMax-63Hz\tTime"
                             << row("40\t41\t50\t51\t60\t61", 0) << row("42\t43\t52\t53\t62\t63", 1));
    QVERIFY(r);
    const auto &tc = r->curveList.timeCurves;
    // Only the columns without a frequency become time curves; the four band columns appear in the
    // spectra instead.
    QCOMPARE(tc.size(), size_t(2));
    QCOMPARE(tc[0].name, QStringLiteral("LAF"));
    QCOMPARE(tc[1].name, QStringLiteral("LAeq"));
    QCOMPARE(tc[1].values, (QList<double>{41, 43}));
    const auto &sp = r->curveList.spectrumTable;
    QCOMPARE(sp.size(), size_t(4));
    // Spectra are ordered by row first and by key within a row: two keys in two rows make four.
    const char *names[] = {"LAeq", "LAFMax", "LAeq", "LAFMax"};
    const QList<double> ys[] = {{50, 51}, {60, 61}, {52, 53}, {62, 63}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(sp[i].name, QString::fromLatin1(names[i]));
        QCOMPARE(sp[i].curve.name, sp[i].name);
        // With two spectra a row, i / 2 is the row: 0 and 1 belong to second 0, 2 and 3 to second
        // 1.
        QCOMPARE(sp[i].time, at(i / 2));
        QCOMPARE(sp[i].curve.xValues, (QList<double>{31.5, 63}));
        QCOMPARE(sp[i].curve.yValues, ys[i]);
        QCOMPARE(sp[i].curve.points, (QList<QPointF>{{31.5, ys[i][0]}, {63, ys[i][1]}}));
        QCOMPARE(sp[i].curve.xValues.constData(), sp[0].curve.xValues.constData()); // shared
    }
    // The level of the second row is given with one decimal, while a band column is no time curve
    // and gives an empty text.
    QCOMPARE(r->getLastValues({"LAeq", "LAeq-31.5Hz"}, "2024-03-01 10:00:01"), (QStringList{"43.0", ""}));
}

void TstRecordOctave::bandFrequencies_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<double>("hz");
    QTest::newRow("kHz") << "LAeq-1kHz" << true << true << 1000.0;
    QTest::newRow("decimal kHz") << "LAeq-1.25kHz" << true << true << 1250.0;
    // A band column whose frequency cannot be read fails the load only once there is a value row;
    // the next case has the same header without a row and loads.
    QTest::newRow("no frequency") << "LAeq-abcHz" << true << false << 0.0;
    QTest::newRow("no frequency, no row") << "LAeq-abcHz" << false << true << 0.0;
}

void TstRecordOctave::bandFrequencies()
{
    QFETCH(QString, column);
    QFETCH(bool, withRow);
    QFETCH(bool, loads);
    QFETCH(double, hz);
    QStringList lines = info("1/3 OCT") << "Header\tLAF\t" + column + "\tTime";
    if (withRow)
        lines << row("40\t50", 0);
    auto r = load(lines, loads);
    QVERIFY(r);
    if (loads && withRow)
        QCOMPARE(r->curveList.spectrumTable.at(0).curve.xValues, QList<double>{hz});
    if (!withRow)
        QVERIFY(r->curveList.spectrumTable.empty() && r->curveList.timeCurves.empty());
}

void TstRecordOctave::cellsThatAreNoNumbersReadAsZero()
{
    auto r = load(info("1/1 OCT") << "Header\tLAF\tLAeq-63Hz\tLAeq-125Hz\tTime" << row("x\tNaN\t-", 0));
    QVERIFY(r);
    QCOMPARE(r->curveList.timeCurves[0].values, QList<double>{0});
    const QList<double> y = r->curveList.spectrumTable[0].curve.yValues;
    // The text NaN is a number to the parser and stays NaN, unlike "x" and "-", which become 0.
    QVERIFY(std::isnan(y[0]));
    QCOMPARE(y[1], 0.0);

    // Without an LAF column only a file without value rows loads.
    QVERIFY(load(info("1/1 OCT") << "Header\tLAS\tLAeq-63Hz\tTime" << row("40\t50", 0), false));
    auto empty = load(info("1/1 OCT") << "Header\tLAS\tLAeq-63Hz\tTime");
    QVERIFY(empty && empty->curveList.spectrumTable.empty());
}

void TstRecordOctave::cellsReadLikeTheNumberGrammar_data()
{
    QTest::addColumn<QString>("cell");
    // The expected values are not listed, since the test works them out from the cell; a new case
    // needs only its text. It must hold no tab or line break, which would change the columns or
    // rows of the file.
    for (const char *cell : {"45.3",      "-12.7",    "+5",         "0",      "-0",       "-0.0",
                             "409.5",     "409.6",    "-409.5",     "4095.9", "12345678", "123456789",
                             "1234567.8", "0.000001", "00000045.3", ".5",     "5.",       "-.5",
                             "1e3",       "1E-2",     "4.5.6",      "45,3",   "-",        "+",
                             "x",         "NaN",      "inf",        "-inf",   "0x1F",     "99.95",
                             "45.35",     "1.25",     "12:30",      "4 5",    "\u0663",   "9999999999999999"})
        QTest::newRow(cell) << QString::fromUtf8(cell);
    QTest::newRow("arabic digits") << QStringLiteral("\u0664\u0665");
}

// Levels are read by a short path for plain decimals and kept in a compact
// form: both must give the very double the full number grammar gives (0 for
// no number), for ordinary columns and bands, in rows of the header's width
// and in wider ones.
void TstRecordOctave::cellsReadLikeTheNumberGrammar()
{
    QFETCH(QString, cell);
    const double expected = QLXFunctions::parseNumber(cell).value_or(0.0);
    // Comparing bits tells 0.0 from -0.0, which == would call equal. NaN can have many bit
    // patterns, so there one NaN is as good as another.
    auto same = [&](double v) {
        return std::bit_cast<quint64>(v) == std::bit_cast<quint64>(expected) ||
               (std::isnan(v) && std::isnan(expected));
    };
    // One copy each for LAF, LAeq and LAeq-63Hz. The second row gets one more cell after its time,
    // which makes it wider than the header and must not stop the load.
    const QString cells = QStringList(3, cell).join(QLatin1Char('\t'));
    auto r = load(info("1/1 OCT") << "Header\tLAF\tLAeq\tLAeq-63Hz\tTime" << row(cells, 0)
                                  << row(cells, 1) + QStringLiteral("\textra"));
    QVERIFY(r);
    for (const auto &c : r->curveList.timeCurves)
        QVERIFY2(same(c.values.at(0)), qPrintable(c.name));
    const auto &sp = r->curveList.spectrumTable;
    QCOMPARE(sp.size(), size_t(2));
    for (size_t i = 0; i < sp.size(); ++i)
        QVERIFY2(same(sp[i].curve.yValues.at(0)),
                 qPrintable(QString::number(sp[i].curve.yValues.at(0), 'g', 17)));
}

void TstRecordOctave::shortRowFails()
{
    // An empty field shifts the cells left: one cell short of the header.
    auto r = load(info("1/1 OCT") << "Header\tLAF\tLAeq-63Hz\tTime" << row("40\t50", 0) << row("41\t\t", 1),
                  false);
    QVERIFY(r);
    // The first row was whole, yet the failed load leaves no spectrum of it either.
    QVERIFY(r->curveList.spectrumTable.empty());
}

void TstRecordOctave::bandsAreReadFromTheirOwnColumns()
{
    // An ordinary column between band columns neither shifts the bands nor
    // joins a spectrum.
    auto r =
        load(info("1/1 OCT") << "Header\tLAF\tLAeq-63Hz\tLAS\tLAeq-125Hz\tTime" << row("40\t50\t41\t51", 0));
    QVERIFY(r);
    QCOMPARE(r->curveList.spectrumTable.size(), size_t(1));
    // Cells taken side by side from the first band on would give 50 and 41, the latter being the
    // LAS level.
    QCOMPARE(r->curveList.spectrumTable[0].curve.yValues, (QList<double>{50, 51}));
    QCOMPARE(r->curveList.timeCurves.size(), size_t(2));
    QCOMPARE(r->curveList.timeCurves[1].name, QStringLiteral("LAS"));
}

void TstRecordOctave::getOctValues_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("hz");
    QTest::addColumn<QStringList>("expected");
    // The second row holds 52.25, an exact tie that is rounded up to 52.3. A NaN level is still
    // shown with its unit, whereas a key without a spectrum gives a dash.
    QTest::newRow("levels") << QStringList{"LAeq", "LAFMax", "LXX"} << at(1) << 63.0
                            << QStringList{"52.3 dB", "NaN dB", "-"};
    QTest::newRow("no spectrum at that time") << QStringList{"LAeq"} << at(5) << 63.0 << QStringList{"-"};
    // The band must match exactly: 64 Hz does not fall back to the 63 Hz band.
    QTest::newRow("band not in the spectrum") << QStringList{"LAeq"} << at(1) << 64.0 << QStringList{"-"};
    // QDateTime calls the two times equal, as they are the same instant, but the lookup also tells
    // local time from UTC.
    QTest::newRow("a UTC time is another time")
        << QStringList{"LAeq"} << at(1).toUTC() << 63.0 << QStringList{"-"};
    QTest::newRow("invalid time") << QStringList{"LAeq"} << QDateTime() << 63.0 << QStringList{"-"};
}

void TstRecordOctave::getOctValues()
{
    QFETCH(QStringList, keys);
    QFETCH(QDateTime, time);
    QFETCH(double, hz);
    QFETCH(QStringList, expected);
    auto r = load(info("1/1 OCT") << "Header\tLAF\tLAeq-31.5Hz\tLAeq-63Hz\tLAFMax-31.5Hz\tLAFMax-63Hz\tTime"
                                  << row("40\t50\t51\t60\t61", 0) << row("40\t50\t52.25\t60\tNaN", 1));
    QVERIFY(r);
    QCOMPARE(r->getOctValues(keys, time, hz), expected);
    // The spectrum of row 2, the second of its row; asked again, the same one.
    const QLXHistCurveData *s = r->getOctSerial(QStringLiteral("LAFMax"), at(1));
    QVERIFY(s);
    QCOMPARE(s->time, at(1));
    QCOMPARE(s->curve.points.size(), 2);
    QCOMPARE(s->curve.yValues[0], 60.0);
    // This compares addresses, so a repeated query must return the same object and not an equal
    // copy.
    QCOMPARE(r->getOctSerial(QStringLiteral("LAFMax"), at(1)), s);
}

void TstRecordOctave::getOctFreqPages_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("first"); // index of the first band of the page
    QTest::addColumn<int>("count");
    QTest::newRow("1/3 page 0") << int(QLXAppType::oct3) << 36 << 0 << 0 << 12;
    QTest::newRow("1/3 page 1") << int(QLXAppType::oct3) << 36 << 1 << 12 << 12;
    QTest::newRow("1/3 page 2") << int(QLXAppType::oct3) << 36 << 2 << 24 << 12;
    // A page number past the last one gives the last page, here again the bands from index 24 on.
    QTest::newRow("1/3 page 5") << int(QLXAppType::oct3) << 36 << 5 << 24 << 12;
    // Fewer bands than the pages assume: a page never reaches past them.
    QTest::newRow("20 bands, page 1") << int(QLXAppType::oct3) << 20 << 1 << 12 << 8;
    // Page 2 would start at index 24, past the 20 bands, and is empty; page 1 above holds the 8
    // left after the first 12.
    QTest::newRow("20 bands, page 2") << int(QLXAppType::oct3) << 20 << 2 << 0 << 0;
    QTest::newRow("5 bands, page 0") << int(QLXAppType::oct3) << 5 << 0 << 0 << 5;
    // For this kind the page number does not matter and all 30 bands come back at once.
    QTest::newRow("1/1 every page") << int(QLXAppType::oct1) << 30 << 1 << 0 << 30;
    QTest::newRow("other app") << int(QLXAppType::slm) << 30 << 0 << 0 << 0;
}

void TstRecordOctave::getOctFreqPages()
{
    QFETCH(int, app);
    QFETCH(int, bands);
    QFETCH(int, page);
    QFETCH(int, first);
    QFETCH(int, count);
    // The info lines name the same app in every case, so the differing results come from the type
    // given to the record.
    auto r = load(info("1/3 OCT") + thirdOctave(bands), true, QLXAppType(app));
    QVERIFY(r);
    const QList<double> all = RecordGenerator::bandFrequencies(QLXAppType::oct3);
    QCOMPARE(r->getOctFreq(page), all.mid(first, count));

    // A record that has loaded no file has no bands to page through, whatever the page.
    QLXOctHistoryData unloaded(QStringLiteral("rec"), QString(), QString(), QLXAppType::oct3);
    QCOMPARE(unloaded.getOctFreq(page), QList<double>());
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstRecordOctave)
#include "tst_record_octave.moc"
