// Levels in two bytes: every level of at most two decimals within +-327.67,
// written as a meter writes it, reads back from a curve and from a spectrum
// table as exactly the double its text parses to; anything else is kept as
// it was parsed, in eight bytes.

#include "data/qlx_curve_values.h"
#include "data/qlx_level_code.h"
#include "data/qlx_record_reader.h"
#include "data/qlx_spectrum_table.h"
#include "utils/qlx_functions.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <string>

namespace {
bool sameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// The texts of hundredths n: "12.34", and where n allows "12.3", "12.30" and "12".
std::vector<std::string> textsOf(int n)
{
    const char *sign = n < 0 ? "-" : "";
    const int m = std::abs(n);
    std::vector<std::string> out;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d.%02d", sign, m / 100, m % 100);
    out.push_back(buf);
    if (m % 10 == 0) {
        std::snprintf(buf, sizeof buf, "%s%d.%d", sign, m / 100, m / 10 % 10);
        out.push_back(buf);
    }
    if (m % 100 == 0) {
        std::snprintf(buf, sizeof buf, "%s%d", sign, m / 100);
        out.push_back(buf);
    }
    return out;
}

// A cell as a record line holds it: with readable bytes before it.
double parsedCell(const std::string &text)
{
    std::string line(8, '\t');
    line += text;
    double v = std::nan("");
    if (!qlxrecord::readLineCell(std::string_view(line).substr(8), &v))
        return std::nan("1");
    return v;
}
} // namespace

class TstLevelCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyLevelOfTwoDecimalsFitsTwoBytes();
    void otherValuesKeepEightBytes_data();
    void otherValuesKeepEightBytes();
    void blockExtremesAreThoseOfEveryPoint();
};

void TstLevelCode::everyLevelOfTwoDecimalsFitsTwoBytes()
{
    QLXCurveValues curve;
    QLXSpectrumTable table;
    const int name = table.addName(QStringLiteral("LAF"));
    const int x = table.positions(1);
    std::vector<double> parsed;
    for (int n = -32767; n <= 32767; ++n) {
        for (const std::string &text : textsOf(n)) {
            const double v = parsedCell(text);
            // Every reader of the program gives the same double.
            const auto full = QLXFunctions::parseNumber(std::string_view(text));
            QVERIFY2(full && sameBits(*full, v), text.c_str());
            qint16 code = 0;
            QVERIFY2(qlxlevel::encode(v, &code), text.c_str());
            QCOMPARE(int(code), n);
            QVERIFY2(sameBits(qlxlevel::decode(code), v), text.c_str());
            curve.append(v);
            table.append(name, x, qint64(parsed.size()), &v);
            parsed.push_back(v);
        }
    }
    QVERIFY(curve.isCompact());
    QCOMPARE(curve.size(), qsizetype(parsed.size()));
    QVERIFY(curve.memoryBytes() <= 2 * sizeof(qint16) * parsed.size()); // growth room included
    for (size_t i = 0; i < parsed.size(); ++i) {
        QVERIFY(sameBits(curve.at(qsizetype(i)), parsed[i]));
        QVERIFY(sameBits(table.at(i).curve.yValues[0], parsed[i]));
    }
    // An entry of 24 bytes (with room to grow) and two bytes a level, in blocks of 64 K levels.
    QVERIFY(table.memoryBytes() <= parsed.size() * (2 * 24 + 2) + (size_t(1) << 17));
}

void TstLevelCode::otherValuesKeepEightBytes_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("three decimals") << 45.678;
    QTest::newRow("above the range") << 327.68;
    QTest::newRow("below the range") << -327.68;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("huge") << 1e300;
    QTest::newRow("a neighbour of a level") << std::nextafter(45.6, 46.0);
    QTest::newRow("negative NaN") << -std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
}

void TstLevelCode::otherValuesKeepEightBytes()
{
    QFETCH(double, value);
    qint16 code;
    QVERIFY(!qlxlevel::encode(value, &code));
    // A curve and a table that meet one such value keep every value exact.
    const double levels[] = {45.6, value, 50.25, std::numeric_limits<double>::quiet_NaN()};
    QLXCurveValues curve{45.6};
    QVERIFY(curve.isCompact());
    curve.appendStrided(levels + 1, 1, 3);
    curve.appendGap(2);
    curve.append(61.5);
    QVERIFY(!curve.isCompact());
    QLXSpectrumTable table;
    table.append(table.addName(QStringLiteral("LAF")), table.positions(4), 0, levels);
    const QList<double> back = table.at(0).curve.yValues;
    QCOMPARE(curve.size(), 7);
    for (qsizetype i = 0; i < 4; ++i)
        QVERIFY(sameBits(curve.at(i), i == 0 ? 45.6 : levels[i]));
    QVERIFY(std::isnan(curve.at(4)) && std::isnan(curve.at(5))); // the pause
    QVERIFY(sameBits(curve.at(6), 61.5));
    for (int i = 0; i < 4; ++i)
        QVERIFY(sameBits(back[i], levels[i]));
}

void TstLevelCode::blockExtremesAreThoseOfEveryPoint()
{
    // Levels that repeat (the first of equals counts), a stored NaN, a pause
    // over a whole block, and more points after the first call.
    QLXCurveValues curve;
    auto level = [](int i) { return double((i * 37) % 23) / 2; };
    for (int i = 0; i < 100; ++i)
        curve.append(i == 70 ? std::numeric_limits<double>::quiet_NaN() : level(i));
    curve.appendGap(150);
    for (int i = 0; i < 30; ++i)
        curve.append(level(i));
    auto check = [&] {
        const auto &blocks = curve.blockExtremes();
        constexpr qsizetype B = QLXCurveValues::kBlock;
        QCOMPARE(qsizetype(blocks.size()), (curve.size() + B - 1) / B);
        for (qsizetype b = 0; b < qsizetype(blocks.size()); ++b) {
            int lo = -1, hi = -1;
            for (qsizetype i = b * B; i < std::min(curve.size(), (b + 1) * B); ++i) {
                const double v = curve.at(i);
                if (std::isnan(v))
                    continue;
                if (lo < 0 || v < curve.at(b * B + lo))
                    lo = int(i - b * B);
                if (hi < 0 || v > curve.at(b * B + hi))
                    hi = int(i - b * B);
            }
            const QLXCurveValues::Extremes &e = blocks[size_t(b)];
            QCOMPARE(int(e.loAt), lo);
            QCOMPARE(int(e.hiAt), hi);
            if (lo >= 0) {
                QCOMPARE(e.lo, curve.at(b * B + lo));
                QCOMPARE(e.hi, curve.at(b * B + hi));
            }
        }
    };
    check();
    QCOMPARE(int(curve.blockExtremes()[2].loAt), -1); // inside the pause
    for (int i = 0; i < 40; ++i)
        curve.append(100 - i);
    check();
}

QTEST_GUILESS_MAIN(TstLevelCode)
#include "tst_level_code.moc"
