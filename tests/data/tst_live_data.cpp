// The live data objects: NaN rules by meter status, band spectra, statistics
// distributions and the FFT level conversion.

#include "data/fft/qlx_fft_convert.h"
#include "data/fft/qlx_fft_data.h"
#include "data/octave/qlx_oct_data.h"
#include "data/slm/qlx_slm_data.h"
#include "data/statistics/qlx_statistics_data.h"
#include "utils/qlx_functions.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

// Feeds small JSON payloads and raw float bytes to the sound level, octave, statistics and FFT
// data objects and checks the curves they leave behind. Each test builds its own object, calls
// updateCurves once or more, then reads back through getSeries or getLatestRealData, so no state
// passes between tests. Tests with a companion slot ending in _data run once per row of its table;
// registering QLXDeviceStatus as a metatype lets a status be a column there. The FFT tests also
// check the fast spectrum conversion against the single-bin formula, which serves as the
// reference.
Q_DECLARE_METATYPE(QLXDeviceStatus)

namespace {
// Packs floats as the FFT payload carries them: four bytes each, lowest byte first. Shifting the
// bit pattern instead of copying memory gives the same bytes on a host of either byte order. For
// example 0.5f is 0x3f000000 and becomes 00 00 00 3f.
QByteArray floatsLe(const std::vector<float> &values)
{
    QByteArray b(qsizetype(values.size() * 4), '\0');
    for (size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[i]);
        for (int k = 0; k < 4; ++k)
            b[qsizetype(4 * i + size_t(k))] = char((bits >> (8 * k)) & 0xff);
    }
    return b;
}
} // namespace

// QtTest runs the private slots in declaration order. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name without the suffix, so the two
// names must change together.
class TstLiveData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slmNanByStatusAndKey_data();
    void slmNanByStatusAndKey();
    void slmIdlePayloadGivesTileTexts();
    void slmCurvesKeepArrivalOrderAndSlide();
    void slmNonNumberThrowsAfterEarlierEntries();
    void latestRealData_data();
    void latestRealData();
    void octaveBandsSortedByFrequency();
    void octaveBlanksRunningKeysOnlyWhenIdle_data();
    void octaveBlanksRunningKeysOnlyWhenIdle();
    void octaveMalformedBandsThrow();
    void convertToFreq_data();
    void convertToFreq();
    void statisticsTakesOnlyDistributions();
    void statisticsErrorEndsPassQuietly();
    void fftConversionCases();
    void fftFastPathMatchesPlainFormula();
    void fftSpecialValues();
    void fftShortLastGroupKeepsPreviousSpectrum();
    void fftKeepsAReaderCopyIntact();
};

// Crosses four statuses with fourteen keys, 56 rows. The nine time-weighted names keep their value
// in every status; the other keys keep it only while running.
void TstLiveData::slmNanByStatusAndKey_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("nan");
    const QStringList timeWeighted = {"LAF", "LAS", "LAI", "LCF", "LCS", "LCI", "LZF", "LZS", "LZI"};
    // The lower-case "laf" belongs here because the match is case-sensitive: only the exact "LAF"
    // counts as time-weighted.
    const QStringList running = {"LAeq", "LCpeak", "LAFmax", "laf", "LAE"};
    const std::pair<QLXDeviceStatus, const char *> statuses[] = {{QLXDeviceStatus::idle, "idle"},
                                                                 {QLXDeviceStatus::running, "running"},
                                                                 {QLXDeviceStatus::pause, "pause"},
                                                                 {QLXDeviceStatus::resume, "resume"}};
    for (const auto &[st, stName] : statuses) {
        for (const QString &k : timeWeighted)
            QTest::addRow("%s %s", stName, qPrintable(k)) << st << k << false;
        for (const QString &k : running)
            QTest::addRow("%s %s", stName, qPrintable(k)) << st << k << (st != QLXDeviceStatus::running);
    }
}

void TstLiveData::slmNanByStatusAndKey()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(QString, key);
    QFETCH(bool, nan);
    QLXSLMData d(QStringLiteral("SN"));
    ojson payload;
    payload[qlxjson::toStd(key)] = 50.5;
    d.updateCurves(status, payload);
    QLXTimeSeriesCurve *c = d.getSeries(key);
    QVERIFY(c);
    // A blanked value is still stored as a point, so the curve has one entry whether it holds 50.5
    // or NaN.
    QCOMPARE(c->values.size(), 1);
    QCOMPARE(std::isnan(c->values[0]), nan);
    if (!nan)
        QCOMPARE(c->values[0], 50.5);
    // The key rule is a fixed list of exceptions: whatever is not one of these nine names counts
    // as a running key, unknown names included.
    QCOMPARE(QLXSLMData::isRunningKey(key),
             !QStringList({"LAF", "LAS", "LAI", "LCF", "LCS", "LCI", "LZF", "LZS", "LZI"}).contains(key));
}

void TstLiveData::slmIdlePayloadGivesTileTexts()
{
    for (auto st : {QLXDeviceStatus::idle, QLXDeviceStatus::pause, QLXDeviceStatus::resume}) {
        // A fresh object for each status, so the count of two curves and the last values come from
        // this status alone.
        QLXSLMData d(QStringLiteral("SN"));
        d.updateCurves(st, ojson::parse(R"({"LAF": 45.2, "LAeq": 50.1})"));
        QCOMPARE(d.curves.size(), size_t(2));
        QCOMPARE(d.getSeries("LAF")->values.last(), 45.2);
        QVERIFY(std::isnan(d.getSeries("LAeq")->values.last()));
        QCOMPARE(d.getLatestRealData(st, "LAF"), QStringLiteral("45.2"));
        QCOMPARE(d.getLatestRealData(st, "LAeq"), QStringLiteral("-"));
        // Even once running, the stored NaN point still shows "-".
        QCOMPARE(d.getLatestRealData(QLXDeviceStatus::running, "LAeq"), QStringLiteral("-"));
    }
}

void TstLiveData::slmCurvesKeepArrivalOrderAndSlide()
{
    QLXSLMData d(QStringLiteral("SN"));
    d.updateCurves(QLXDeviceStatus::running, ojson::parse(R"({"LAeq": 1, "LAF": 2.5})"));
    d.updateCurves(QLXDeviceStatus::running, ojson::parse(R"({"LCF": 3, "LAF": 4})"));
    QCOMPARE(d.curves.size(), size_t(3));
    // Curves follow the order of the payload, not of the alphabet: sorted by character code, LAF
    // would come before LAeq, since 'F' precedes 'e'. The second payload adds LCF at the end
    // although it is named there before LAF.
    QCOMPARE(d.curves[0]->name, QStringLiteral("LAeq"));
    QCOMPARE(d.curves[1]->name, QStringLiteral("LAF"));
    QCOMPARE(d.curves[2]->name, QStringLiteral("LCF"));
    QCOMPARE(d.getSeries("LAeq")->values.last(), 1.0); // integers accepted
    QCOMPARE(d.getSeries("LAF")->values, (QList<double>{2.5, 4}));
    // All points of one payload share one time.
    QCOMPARE(d.getSeries("LCF")->times.last(), d.getSeries("LAF")->times.last());
    // LAF already has two points, so these 70 make 72; the curve keeps 61, and the times must be
    // trimmed together with the values or the two lists would no longer pair up.
    for (int i = 0; i < 70; ++i)
        d.updateCurves(QLXDeviceStatus::running, ojson::parse(R"({"LAF": 1})"));
    QCOMPARE(d.getSeries("LAF")->values.size(), 61);
    QCOMPARE(d.getSeries("LAF")->times.size(), 61);
}

// Entries are applied one by one, with no rollback: LAF is stored before the text value of LAS
// throws, and LAI after it is never reached. A caller that catches the exception therefore holds a
// partly updated object.
void TstLiveData::slmNonNumberThrowsAfterEarlierEntries()
{
    QLXSLMData d(QStringLiteral("SN"));
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        d.updateCurves(QLXDeviceStatus::running, ojson::parse(R"({"LAF": 40, "LAS": "x", "LAI": 3})")));
    QVERIFY(d.getSeries("LAF"));
    QVERIFY(!d.getSeries("LAS"));
    QVERIFY(!d.getSeries("LAI"));
    // A payload that is an array instead of an object throws as well.
    QVERIFY_THROWS_EXCEPTION(std::exception, d.updateCurves(QLXDeviceStatus::running, ojson::parse("[1]")));
}

void TstLiveData::latestRealData_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("round") << 45.26 << "45.3";
    // 45.25 is exact in binary, so this is a true tie; rounding half to even would give 45.2. Ties
    // go away from zero, which the negative row confirms with -45.3.
    QTest::newRow("half up") << 45.25 << "45.3";
    QTest::newRow("negative half") << -45.25 << "-45.3";
    QTest::newRow("integer") << 50.0 << "50.0";
}

void TstLiveData::latestRealData()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QLXSLMData d(QStringLiteral("SN"));
    // With no curve yet the text is "-", not an empty string or an exception.
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::running, "LAF"), QStringLiteral("-"));
    ojson p;
    p["LAF"] = value;
    p["LAeq"] = value;
    d.updateCurves(QLXDeviceStatus::running, p);
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::running, "LAF"), text);
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::idle, "LAF"), text);
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::running, "LAeq"), text);
    // The stored LAeq point is a real number here, yet the status passed in alone turns the text
    // into "-". LAF with the idle status above still shows its number.
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::pause, "LAeq"), QStringLiteral("-"));
    QCOMPARE(d.getLatestRealData(QLXDeviceStatus::running, "LCF"), QStringLiteral("-"));
}

// Bands arrive in any order and are sorted by the frequency their label parses to, with each level
// moving along with its band. Sorting the labels as text would put "1kHz" before "31.5Hz".
void TstLiveData::octaveBandsSortedByFrequency()
{
    QLXOctave1Data d(QStringLiteral("SN"));
    d.updateCurves(QLXDeviceStatus::running,
                   ojson::parse(R"({"LAF": {"1kHz": 30.5, "31.5Hz": 10.5, "500Hz": 20.5}})"));
    QLXSeriesCurve *c = d.getSeries("LAF");
    QVERIFY(c);
    QCOMPARE(c->xValues, (QList<double>{31.5, 500, 1000}));
    QCOMPARE(c->yValues, (QList<double>{10.5, 20.5, 30.5}));
    QCOMPARE(c->points.size(), 3);

    // The next payload replaces the spectrum; the curve object stays.
    d.updateCurves(QLXDeviceStatus::running, ojson::parse(R"({"LAF": {"16K": 1.5, "12.5kHz": 2}})"));
    QCOMPARE(d.curves.size(), size_t(1));
    // The pointer taken before the second update must still be valid, since the checks below read
    // the new spectrum through it.
    QCOMPARE(d.getSeries("LAF"), c);
    QCOMPARE(c->xValues, (QList<double>{12500, 16000}));
    QCOMPARE(c->yValues, (QList<double>{2, 1.5}));
}

void TstLiveData::octaveBlanksRunningKeysOnlyWhenIdle_data()
{
    QTest::addColumn<QLXDeviceStatus>("status");
    QTest::addColumn<bool>("blank");
    QTest::newRow("idle") << QLXDeviceStatus::idle << true;
    QTest::newRow("running") << QLXDeviceStatus::running << false;
    // Unlike the sound level curves, which blank running keys in pause and resume too, band
    // spectra blank them only when idle.
    QTest::newRow("pause") << QLXDeviceStatus::pause << false;
    QTest::newRow("resume") << QLXDeviceStatus::resume << false;
}

void TstLiveData::octaveBlanksRunningKeysOnlyWhenIdle()
{
    QFETCH(QLXDeviceStatus, status);
    QFETCH(bool, blank);
    QLXOctave3Data d(QStringLiteral("SN"));
    d.updateCurves(status,
                   ojson::parse(R"({"LAeq": {"100Hz": 40.5, "200Hz": 41.5}, "LAF": {"100Hz": 30.5}})"));
    const auto *eq = d.getSeries("LAeq");
    // Blanking touches the levels only; the band frequencies stay, so the spectrum keeps its axis.
    QCOMPARE(eq->xValues, (QList<double>{100, 200}));
    for (double y : eq->yValues)
        QCOMPARE(std::isnan(y), blank);
    QCOMPARE(d.getSeries("LAF")->yValues, QList<double>{30.5});
}

// LAF, read before the malformed entry, stays. A failing key leaves no curve behind, whether its
// value is not an object or one of its bands is not a number.
void TstLiveData::octaveMalformedBandsThrow()
{
    QLXOctave1Data d(QStringLiteral("SN"));
    QVERIFY_THROWS_EXCEPTION(
        std::exception, d.updateCurves(QLXDeviceStatus::running,
                                       ojson::parse(R"({"LAF": {"1kHz": 1.5}, "LAS": [1], "LAI": {}})")));
    QVERIFY(d.getSeries("LAF"));
    QVERIFY(!d.getSeries("LAS"));
    QVERIFY_THROWS_EXCEPTION(std::exception, d.updateCurves(QLXDeviceStatus::running,
                                                            ojson::parse(R"({"LAS": {"1kHz": "loud"}})")));
    QVERIFY(!d.getSeries("LAS"));
}

void TstLiveData::convertToFreq_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("hz");
    QTest::newRow("31.5Hz") << "31.5Hz" << 31.5;
    QTest::newRow("1kHz") << "1kHz" << 1000.0;
    QTest::newRow("12.5kHz") << "12.5kHz" << 12500.0;
    // A bare "K" multiplies by 1000 just as "kHz" does, and a label without a unit is taken as
    // hertz. Text with no number gives 0 and does not throw.
    QTest::newRow("16K") << "16K" << 16000.0;
    QTest::newRow("8000") << "8000" << 8000.0;
    QTest::newRow("garbage") << "abc" << 0.0;
}

void TstLiveData::convertToFreq()
{
    QFETCH(QString, label);
    QFETCH(double, hz);
    QCOMPARE(QLXOctData::convertToFreq(label), hz);
}

void TstLiveData::statisticsTakesOnlyDistributions()
{
    QLXStatisticsData d(QStringLiteral("SN"));
    // The plain number under LAF is passed over without ending the pass, since its name marks no
    // distribution. "laflN" is skipped too, so the name match is case-sensitive.
    d.updateCurves(ojson::parse(R"({"LAF": 45, "LAFLN": [1, 2.5, 3], "LAFSL": [7], "laflN": [1]})"));
    QCOMPARE(d.curves.size(), size_t(2));
    QVERIFY(!d.getSeries("LAF"));
    QVERIFY(!d.getSeries("laflN"));
    QLXSeriesCurve *ln = d.getSeries("LAFLN");
    // The x values are the positions in the array, counted from 0, whereas FFT bins are counted
    // from 1.
    QCOMPARE(ln->xValues, (QList<double>{0, 1, 2}));
    QCOMPARE(ln->yValues, (QList<double>{1, 2.5, 3}));
    QCOMPARE(d.getSeries("LAFSL")->yValues, QList<double>{7});

    d.updateCurves(ojson::parse(R"({"LAFLN": [9, 8]})"));
    QCOMPARE(d.getSeries("LAFLN"), ln);
    QCOMPARE(ln->points, (QList<QPointF>{{0, 9}, {1, 8}}));
}

// In contrast to the sound level and octave objects, a bad entry does not throw: BLN ends the
// pass, so ALN before it is kept and CLN after it is not read.
void TstLiveData::statisticsErrorEndsPassQuietly()
{
    QLXStatisticsData d(QStringLiteral("SN"));
    d.updateCurves(ojson::parse(R"({"ALN": [1], "BLN": 5, "CLN": [2]})"));
    QVERIFY(d.getSeries("ALN"));
    QVERIFY(!d.getSeries("BLN"));
    QVERIFY(!d.getSeries("CLN"));
    d.updateCurves(ojson::parse(R"({"ALN": [3, "x"]})"));
    // The array is read in full before the curve changes; the 3 that precedes the bad element does
    // not replace the old 1.
    QCOMPARE(d.getSeries("ALN")->yValues, QList<double>{1});
    // No check follows: the test only needs this non-object payload to return without an
    // exception.
    d.updateCurves(ojson::parse("7"));
}

void TstLiveData::fftConversionCases()
{
    QLXFFTData d(QStringLiteral("SN"));
    const double ref = 94.0;
    // The level is 10 * log10(2 * bin) - ref: 0.5 gives 10 * log10(1) - 94 = -94, and 5 gives 10 -
    // 94 = -84. Zero of either sign gives 0.0 instead of minus infinity, and a negative bin gives
    // NaN.
    d.updateCurves("Lp", floatsLe({0.f, 0.5f, 5.f, -1.f, -0.f, 1e-12f}), ref);
    QLXSeriesCurve *c = d.getSeries("Lp");
    QVERIFY(c);
    QCOMPARE(c->xValues, (QList<double>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(c->yValues[0], 0.0);
    QCOMPARE(c->yValues[1], -94.0);
    QVERIFY(std::abs(c->yValues[2] - (10.0 * std::log10(10.0) - ref)) < 1e-12);
    QVERIFY(std::isnan(c->yValues[3]));
    QCOMPARE(c->yValues[4], 0.0);
    QVERIFY(std::abs(c->yValues[5] - qlxfft::convertBin(1e-12f, ref)) < 1e-12);
    QCOMPARE(c->points.size(), 6);

    d.updateCurves("Leq", floatsLe({1.f}), 0.0);
    QCOMPARE(d.curves.size(), size_t(2));
    QVERIFY(std::abs(d.getSeries("Leq")->yValues[0] - 10.0 * std::log10(2.0)) < 1e-12);
}

void TstLiveData::fftFastPathMatchesPlainFormula()
{
    // Random bins over the whole range the meter sends, and every float around
    // the points where the fast path switches its reduction: the shown texts
    // (one and three decimals) must be those of the plain formula.
    std::vector<float> bins;
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> exponent(-30.f, 8.f);
    for (int i = 0; i < 200000; ++i)
        bins.push_back(std::pow(10.f, exponent(gen)));
    for (std::uint32_t centre : {0x3f800000u, 0x3fb504f3u, 0x3f3504f3u})
        for (std::uint32_t k = 0; k < 20000; ++k)
            bins.push_back(std::bit_cast<float>(centre - 10000 + k));
    // The largest float would overflow if it were doubled in single precision, so it shows that
    // the conversion works in double.
    bins.push_back(std::numeric_limits<float>::max());
    bins.push_back(std::numeric_limits<float>::min());
    const QByteArray bytes = floatsLe(bins);
    for (double ref : {94.0, 0.0, 130.7}) {
        std::vector<double> out(bins.size());
        qlxfft::convertSpectrum(bytes.constData(), qsizetype(bins.size()), ref, out.data());
        double maxDiff = 0;
        for (size_t i = 0; i < bins.size(); ++i) {
            const double plain = qlxfft::convertBin(bins[i], ref);
            maxDiff = std::max(maxDiff, std::abs(plain - out[i]));
            char a[32], b[32];
            std::snprintf(a, sizeof a, "%.3f", plain);
            std::snprintf(b, sizeof b, "%.3f", out[i]);
            QVERIFY2(std::strcmp(a, b) == 0, qPrintable(QStringLiteral("bin %1").arg(double(bins[i]))));
            QCOMPARE(QLXFunctions::formatFixed1(out[i]), QLXFunctions::formatFixed1(plain));
        }
        // The texts alone could hide an error of a few ten-thousandths, so the raw difference is
        // bounded too. A NaN would not raise maxDiff, because std::max keeps its first argument
        // then; the text comparison catches that case.
        QVERIFY2(maxDiff < 1e-11, qPrintable(QString::number(maxDiff)));
    }
}

void TstLiveData::fftSpecialValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    // A thousand times the smallest subnormal is still subnormal, a range the random bins and the
    // smallest normal float of the previous test do not reach.
    const float denorm = std::numeric_limits<float>::denorm_min() * 1000;
    std::vector<float> bins = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), denorm, -denorm};
    const QByteArray bytes = floatsLe(bins);
    std::vector<double> out(bins.size());
    qlxfft::convertSpectrum(bytes.constData(), qsizetype(bins.size()), 10.0, out.data());
    QVERIFY(std::isinf(out[0]) && out[0] > 0);
    QVERIFY(std::isnan(out[1]));
    QVERIFY(std::isnan(out[2]));
    QCOMPARE(out[3], qlxfft::convertBin(denorm, 10.0));
    QVERIFY(std::isnan(out[4]));
}

// Seven bytes hold one whole float and three stray bytes. The whole update is dropped, including
// the complete first bin: the old levels, 10 * log10(1) - 1 = -1, remain. For a new name no curve
// is created.
void TstLiveData::fftShortLastGroupKeepsPreviousSpectrum()
{
    QLXFFTData d(QStringLiteral("SN"));
    d.updateCurves("Lp", floatsLe({0.5f, 0.5f}), 1.0);
    QByteArray bad = floatsLe({5.f, 5.f});
    bad.chop(1);
    d.updateCurves("Lp", bad, 1.0);
    QCOMPARE(d.getSeries("Lp")->yValues, (QList<double>{-1, -1}));
    d.updateCurves("LMin", bad, 1.0);
    QVERIFY(!d.getSeries("LMin"));
}

void TstLiveData::fftKeepsAReaderCopyIntact()
{
    QLXFFTData d(QStringLiteral("SN"));
    d.updateCurves("Lp", floatsLe({0.5f, 0.5f}), 0.0);
    // QList shares its buffer between copies until one is written. An update that wrote into the
    // old buffer through a raw pointer without detaching would change these held lists as well.
    const QList<double> held = d.getSeries("Lp")->yValues; // a chart keeps the list
    const QList<QPointF> heldPoints = d.getSeries("Lp")->points;
    d.updateCurves("Lp", floatsLe({5.f, 0.f}), 0.0);
    QCOMPARE(held, (QList<double>{0, 0}));
    QCOMPARE(heldPoints, (QList<QPointF>{{1, 0}, {2, 0}}));
    QCOMPARE(d.getSeries("Lp")->yValues[1], 0.0);
    // The curve itself did take the new bins: 5 gives 10 * log10(10) - 0 = 10, within rounding.
    QVERIFY(d.getSeries("Lp")->yValues[0] > 9.9);
}

// The guiless main starts only a QCoreApplication, so the test runs without a display. The moc
// include has to follow because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstLiveData)
#include "tst_live_data.moc"
