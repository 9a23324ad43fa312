// The common record-file grammar, the history record's shared operations and
// the SLM record parser.

#include "cfg/local_files/qlx_local_node.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_base_data.h"
#include "data/qlx_history_factory.h"
#include "data/slm/qlx_slm_history_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"

#include <QtTest>
#include <cmath>
#include <ctime>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
// Eight tab-separated key lines that open nearly all records built here. TestStopTime lies four
// seconds after TestStartTime, while many tests end their rows earlier, so a check of stopTime
// shows whether the last row or this line supplied it.
const QStringList kInfo = {"AppName\tSLM",
                           "DeviceName\tQLX7400",
                           "SN\tS100",
                           "Sensity\t3.16",
                           "CalDate\t2024-01-15",
                           "TestStartTime\t2024-03-01 10:00:00",
                           "TestStopTime\t2024-03-01 10:00:04",
                           "TestDurationTime\t00:00:04"};

QStringList withInfo(const QStringList &rest)
{
    return kInfo + rest;
}

// Drops the lines that start with prefix and keeps the order of the others. Pass a prefix that
// ends in a tab where a bare key could match more than its own line, as the callers do with
// "SN\t". The list is taken by value, so the caller's copy stays whole.
QStringList without(QStringList lines, const QString &prefix)
{
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); }),
        lines.end());
    return lines;
}

// The cells of values are already joined by tabs, so row("40\t41", "10:00:00") makes four cells:
// Value, 40, 41 and the date with its time. The day is fixed to the one at() uses; rows of other
// days are written out in full by the tests.
QString row(const QString &values, const QString &time)
{
    return QStringLiteral("Value\t") + values + QStringLiteral("\t2024-03-01 ") + time;
}

// Reads the text as local time, so the result depends on the zone of the process. Expected
// instants are built this way instead of as constants, which lets the tests run in different
// zones.
qint64 at(const QString &hms)
{
    return QDateTime::fromString(QStringLiteral("2024-03-01 ") + hms, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toMSecsSinceEpoch();
}
} // namespace

// Each test writes a small record file into a temporary folder, loads it and compares what the
// record then holds. A slot whose name ends in _data fills the table for the slot of the same name
// without that ending, which Qt Test runs once per table row. The folder is shared by all tests of
// a run and goes away with the object.
class TstHistoryData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files that are given no name, so that a later test, or a second file within one
    // test, does not overwrite an earlier one.
    int m_files = 0;

    // Writes the bytes exactly as given, which the cases with broken UTF-8, a cut end or no final
    // line end need. The overload for lines goes through this one.
    QString file(const QByteArray &bytes, const QString &name = QString())
    {
        const QString path =
            m_dir.filePath(name.isEmpty() ? QStringLiteral("rec%1.tsv").arg(++m_files) : name);
        // QVERIFY returns from a void function and so cannot be used in a helper that returns a
        // path. A failed write therefore ends the whole run, since no check after it would mean
        // anything.
        if (!writeTestFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Joins the lines with eol and ends the last one with it too. Pass "\r\n" to get a file with
    // Windows line ends throughout.
    QString file(const QStringList &lines, const char *eol = "\n")
    {
        return file(lines.join(QLatin1String(eol)).toUtf8() + eol);
    }
    // Returns the record when the load went as expected and null when it did not, so QVERIFY on
    // the result checks the outcome itself. With expect false a non-null result is a record that
    // failed to load, and its loadError() can be read. The warning prints the reason, which the
    // null pointer alone would not show.
    std::unique_ptr<QLXSLMHistoryData> load(const QString &path, bool expect = true, const QString &sn = "S0")
    {
        auto r = std::make_unique<QLXSLMHistoryData>(QStringLiteral("rec"), sn, path, QLXAppType::slm);
        const bool ok = r->loadFile(path);
        if (ok != expect)
            qWarning("load gave %d (%s)", ok, qPrintable(r->loadError()));
        // The move has to be written out: inside a conditional expression r is not moved
        // implicitly as it would be in a plain return, and a unique_ptr cannot be copied.
        return ok == expect ? std::move(r) : nullptr;
    }

private Q_SLOTS:
    void parseLineDropsEmptyCellsAndCarriageReturns();
    void loadAppType_data();
    void loadAppType();
    void slmColumnsBecomeCurves();
    void pausesAreFilledWithNaNOnOneSharedAxis();
    void monthLongPauseReadsNaNAtEverySecond();
    void crlfReadsLikeLf();
    void loadFails_data();
    void loadFails();
    void reasonReadsInTheUiLanguage_data();
    void reasonReadsInTheUiLanguage();
    void endlessLineCostsBoundedMemory();
    void rowsOfAnotherWidthAreLeftOut();
    void noValueRowLoadsWithoutCurves();
    void recordWithoutValuesHoldsNoData_data();
    void recordWithoutValuesHoldsNoData();
    void noHeaderLoadsWithoutCurves();
    void infoKeepsTheFirstLineOfAKey();
    void localRecordNeedsAnSnLine();
    void lastHeaderCountsEvenAfterRows();
    void getLastValues_data();
    void getLastValues();
    void windowEndsAreRowsWhereTheClockWentBack();
    void retryAfterFailedLoadStartsClean();
    void wildClockRowsAreKeptAsJumps();
    void slmFailureIsLogged();
    void timesFollowTheLocalZoneAcrossDst();
    void startAndStopKeepTheFileTextsAcrossDst();
};

// Cut at its tabs the text gives six pieces: an empty one, "Ap\rpName", an empty one, "SLM\r\n", a
// blank and an empty one. Three cells remain. A carriage return goes even from the middle of a
// cell, while a line feed stays and a cell of one blank does not count as empty.
void TstHistoryData::parseLineDropsEmptyCellsAndCarriageReturns()
{
    QCOMPARE(QLXBaseData::parseLine(QStringLiteral("\tAp\rpName\t\tSLM\r\n\t \t")),
             (QStringList{"AppName", "SLM\n", " "}));
    QCOMPARE(QLXBaseData::parseLine(QString()), QStringList());
}

// The expected app is an int so that -1 can stand for no result. The names are matched with their
// case: "fft" is passed over, and the search goes on to the next AppName line. A line of three
// cells does not count as an AppName line, and a last line without a line end does.
void TstHistoryData::loadAppType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("app"); // -1: none
    QTest::newRow("slm") << QByteArray("SN\tx\nAppName\tSLM\n") << int(QLXAppType::slm);
    QTest::newRow("1/1") << QByteArray("AppName\t1/1 OCT\r\n") << int(QLXAppType::oct1);
    QTest::newRow("1/3") << QByteArray("AppName\t1/3 OCT") << int(QLXAppType::oct3);
    QTest::newRow("statistics") << QByteArray("AppName\tSTATISTICS\n") << int(QLXAppType::statistic);
    QTest::newRow("unknown then FFT") << QByteArray("AppName\tfft\nAppName\tFFT\n") << int(QLXAppType::fft);
    QTest::newRow("three cells unseen") << QByteArray("AppName\tFFT\tx\n") << -1;
    QTest::newRow("no AppName") << QByteArray("SN\t1\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("invalid UTF-8 before") << QByteArray("SN\t\xff\xfe\nAppName\tSLM\n") << -1;
    // Only the lines up to the app's are read; the parse checks the rest.
    QTest::newRow("invalid UTF-8 after")
        << QByteArray("AppName\tSLM\nSN\t\xff\xfe\n") << int(QLXAppType::slm);
    QTest::newRow("truncated UTF-8 after")
        << QByteArray("AppName\tSLM\nDeviceName\t\xe5\xa3") << int(QLXAppType::slm);
}

// Finding the app and parsing the record are separate steps with different strictness. A file with
// bad bytes after its AppName line still yields an app, but parseRecord must refuse it. The test
// picks out those rows by the bytes 0xff and 0xe5, so a new row with other broken bytes needs its
// own condition here.
void TstHistoryData::loadAppType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, app);
    const QString path = file(bytes);
    const auto found = QLXBaseData::loadAppType(path);
    QCOMPARE(found ? int(*found) : -1, app);
    if (bytes.contains('\xff') || bytes.contains('\xe5'))
        QVERIFY(!LocalNode::parseRecord(QStringLiteral("rec"), path)); // never a record
    QVERIFY(!QLXBaseData::loadAppType(m_dir.filePath(QStringLiteral("missing.tsv"))));
    QVERIFY(!QLXBaseData::loadAppType(m_dir.path())); // a folder is no record file
    QVERIFY(!load(m_dir.path(), false)->loadError().isEmpty());
}

// Follows one plain record through all the fields a load fills. The curves take the names and
// order of the header cells between "Header" and "Time", and the values of each column go to its
// curve in row order.
void TstHistoryData::slmColumnsBecomeCurves()
{
    // Built as a record of another app: an "AppName" of "slm" makes it SLM.
    const QString path = file(withInfo({"AppName\tslm", "Header\tLAF\tLAS\tTime",
                                        row("40.1\t41.2", "10:00:00"), row("42.25\t-43.5", "10:00:01")}),
                              "\n");
    QLXSLMHistoryData r(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::fft);
    QVERIFY2(r.loadFile(path), qPrintable(r.loadError()));
    QCOMPARE(r.appType, QLXAppType::slm);
    QCOMPARE(r.curves.size(), size_t(2));
    QCOMPARE(r.curves[0].name, QStringLiteral("LAF"));
    QCOMPARE(r.curves[1].name, QStringLiteral("LAS"));
    QCOMPARE(r.curves[0].values, (QList<double>{40.1, 42.25}));
    QCOMPARE(r.curves[1].values, (QList<double>{41.2, -43.5}));
    QCOMPARE(r.curves[0].times.size(), 2);
    QCOMPARE(r.curves[0].times[1], QDateTime::fromMSecsSinceEpoch(at("10:00:01")));
    QCOMPARE(r.header, (QStringList{"Header", "LAF", "LAS", "Time"}));
    // The serial number of the file replaces the "S0" given to the constructor.
    QCOMPARE(r.sn, QStringLiteral("S100"));
    // The file says 3.16; the record keeps the text rounded to one decimal.
    QCOMPARE(r.sensitivity, QStringLiteral("3.2"));
    QCOMPARE(r.deviceName, QStringLiteral("QLX7400"));
    QCOMPARE(r.calDate, QStringLiteral("2024-01-15"));
    QCOMPARE(r.testDurationTime, QStringLiteral("00:00:04"));
    QCOMPARE(r.startTime, QStringLiteral("2024-03-01 10:00:00"));
    // The stop time comes from the last row at 10:00:01, not from the file's TestStopTime of
    // 10:00:04. The window texts and the range from 0 to 1 second follow the rows as well.
    QCOMPARE(r.stopTime, QStringLiteral("2024-03-01 10:00:01"));
    QCOMPARE(r.rangeStartText.value(), r.startTime);
    QCOMPARE(r.rangeStopText.value(), r.stopTime);
    QCOMPARE(r.rangeStart.value(), 0.0);
    QCOMPARE(r.rangeEnd.value(), 1.0);
    // The second AppName line, "slm", does not replace the first in info. The size of 8 also shows
    // that the header and the value rows are not stored as info entries.
    QCOMPARE(r.info.value(QStringLiteral("AppName")), QStringLiteral("SLM"));
    QCOMPARE(r.info.size(), 8);
    QVERIFY(r.loadError().isEmpty());
    // The record's own chart list starts with its kind's default chart.
    QVERIFY(r.historyCfg);
    QCOMPARE(r.historyCfg->list.size(), 1);
    QVERIFY(r.toString().startsWith(QStringLiteral("{\"list\":[")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.load(QStringLiteral("[1]")));

    QLXSLMHistoryData named(QStringLiteral("x"), QString(), QStringLiteral("/a/b/rec01.tsv"),
                            QLXAppType::slm);
    QCOMPARE(named.shortName(), QStringLiteral("rec01"));
}

// Rows at seconds 0, 1 and 4 give five points: indexes 2 and 3 are the empty seconds 2 and 3, and
// the third row lands at index 4. An index into a curve is therefore not a row number once a
// record has a pause.
void TstHistoryData::pausesAreFilledWithNaNOnOneSharedAxis()
{
    auto r = load(file(withInfo({"Header\tLAF\tLAS\tTime", row("40\t50", "10:00:00"),
                                 row("41\t51", "10:00:01"), row("NaN\t 52 ", "10:00:04")})));
    QVERIFY(r);
    for (const auto &c : r->curves) {
        QCOMPARE(c.values.size(), 5);
        QCOMPARE(c.times.size(), 5);
        QVERIFY(std::isnan(c.values[2]) && std::isnan(c.values[3]));
        QCOMPARE(c.times.msecsAt(2), at("10:00:02"));
        QCOMPARE(c.times.msecsAt(3), at("10:00:03"));
        QCOMPARE(c.times.msecsAt(4), at("10:00:04"));
    }
    QVERIFY(std::isnan(r->curves[0].values[4])); // a "NaN" cell is a gap, not a failure
    QCOMPARE(r->curves[1].values[4], 52.0);      // blanks around a number are allowed
    // The curves of a record use one time axis between them. Later code may change one curve's
    // times only because the axis is copied on write, which the append below proves.
    QVERIFY(r->curves[0].times.sharesStorageWith(r->curves[1].times));

    // A curve changed afterwards copies the axis instead of changing its siblings.
    r->curves[0].times.appendMSecs(at("10:00:05"));
    QCOMPARE(r->curves[1].times.size(), 5);
}

void TstHistoryData::monthLongPauseReadsNaNAtEverySecond()
{
    // Five rows, a pause of just under the 31-day bound, five rows: every
    // second of the pause reads as a NaN point with its own time, while the
    // pause is stored as one run of seconds.
    constexpr qint64 kPause = 31LL * 86400 - 1; // NaN seconds between rows 4 and 5
    // The last row before the pause is at 1 March 10:00:04 and has index 4. Point i of the pause
    // is then i - 4 seconds later, so index 5 reads 10:00:05.
    const qint64 t4 = at("10:00:04");
    QStringList lines = withInfo({"Header\tLAF\tLAS\tTime"});
    for (int i = 0; i < 5; ++i)
        lines << row(QStringLiteral("%1\t%2").arg(40 + i).arg(50 + i), QStringLiteral("10:00:0%1").arg(i));
    // The rows go on at 1 April 10:00:04, 31 days after the row before, because i - 1 gives the
    // seconds 4 to 8. The gap is 2678400 seconds, which leaves 2678399 empty ones between the two
    // rows.
    for (int i = 5; i < 10; ++i)
        lines << QStringLiteral("Value\t%1\t%2\t2024-04-01 10:00:0%3").arg(40 + i).arg(50 + i).arg(i - 1);
    auto r = load(file(lines));
    QVERIFY(r);
    const qint64 points = 10 + kPause;
    for (const auto &c : r->curves) {
        QCOMPARE(c.values.size(), points);
        QCOMPARE(c.times.size(), points);
        // These are the first two points of the pause, one in its middle and its last one. With
        // 2678409 points in all, the five rows after the pause fill the indexes from points - 5
        // on, so points - 6 is still NaN.
        for (qint64 i : {qint64(5), qint64(6), points / 2, points - 6}) {
            QVERIFY(std::isnan(c.values[i]));
            QCOMPARE(c.times.msecsAt(i), t4 + (i - 4) * 1000);
        }
        QCOMPARE(c.values[points - 5], c.name == QLatin1String("LAF") ? 45.0 : 55.0);
        QCOMPARE(c.times.msecsAt(points - 1), at("10:00:04") + (kPause + 5) * 1000);
        // One day after t4 lies inside the pause and is found at index 4 + 86400. Half a second
        // later there is no point, and the lookup must say so instead of taking a neighbour.
        QCOMPARE(c.times.indexOf(t4 + 86400000), qsizetype(4 + 86400));
        QCOMPARE(c.times.indexOf(t4 + 86400500), qsizetype(-1));
    }
    QCOMPARE(r->getLastValues({"LAF", "LAS"}, "2024-03-16 10:00:00"), (QStringList{"NaN", "NaN"}));
    QCOMPARE(r->getLastValues({"LAF", "LAS"}, "2024-04-01 10:00:08"), (QStringList{"49.0", "59.0"}));
    QCOMPARE(r->stopTime, QStringLiteral("2024-04-01 10:00:08"));
}

// A carriage return left at a line end would sit in the last cell, which is the time of a row or
// the value of an info line. Comparing times, info and testDurationTime between the two files
// covers both places. Rows at seconds 0 and 3 make four points.
void TstHistoryData::crlfReadsLikeLf()
{
    const QStringList lines =
        withInfo({"Header\tLAF\tTime", row("40.5", "10:00:00"), row("41.5", "10:00:03")});
    auto lf = load(file(lines, "\n"));
    auto crlf = load(file(lines, "\r\n"));
    QVERIFY(lf && crlf);
    QCOMPARE(crlf->curves.size(), size_t(1));
    QCOMPARE(crlf->curves[0].times, lf->curves[0].times);
    QCOMPARE(crlf->curves[0].values.size(), 4);
    QCOMPARE(crlf->curves[0].values.last(), 41.5);
    QCOMPARE(crlf->info, lf->info);
    QCOMPARE(crlf->testDurationTime, QStringLiteral("00:00:04"));
}

// Each row pairs a broken file with a piece of text its reason must contain. An empty file reports
// TestStartTime, so that is the first missing line to be named. A decimal comma in Sensity is
// refused rather than read as 3.
void TstHistoryData::loadFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    auto text = [](const QStringList &lines) { return lines.join(QLatin1Char('\n')).toUtf8() + '\n'; };
    const QString head = QStringLiteral("Header\tLAF\tLAS\tTime");
    const QString ok = row("40\t41", "10:00:00");
    QTest::newRow("empty file") << QByteArray() << "TestStartTime";
    QTest::newRow("no TestStartTime")
        << text(without(withInfo({head, ok}), "TestStartTime")) << "TestStartTime";
    QTest::newRow("no TestStopTime") << text(without(withInfo({head, ok}), "TestStopTime")) << "TestStopTime";
    QTest::newRow("no TestDurationTime")
        << text(without(withInfo({head, ok}), "TestDurationTime")) << "TestDurationTime";
    QTest::newRow("no Sensity") << text(without(withInfo({head, ok}), "Sensity")) << "Sensity";
    QTest::newRow("Sensity not a number")
        << text(without(withInfo({head, ok}), "Sensity") << "Sensity\t3,16") << "Sensity";
    QTest::newRow("value not a number") << text(withInfo({head, ok, row("-\t41", "10:00:01")})) << "LAF";
    QTest::newRow("short row") << text(withInfo({head, ok, row("41", "10:00:01")})) << "cells";
    // The header has its time in the fourth cell. In this five-cell row the fourth cell is "42",
    // so the row fails on its time and not on its width.
    QTest::newRow("wide row reads its time from a value")
        << text(withInfo({head, ok, row("40\t41\t42", "10:00:01")})) << "not a time";
    QTest::newRow("bad time") << text(withInfo({head, "Value\t40\t41\t2024-03-01 10:0:01"})) << "not a time";
    QTest::newRow("impossible date") << text(withInfo({head, "Value\t40\t41\t2024-02-30 10:00:01"}))
                                     << "not a time";
    QTest::newRow("invalid UTF-8") << text(withInfo({head, ok})) + "DeviceName\t\xc3\x28\n"
                                   << "UTF-8";
    QByteArray truncated = text(withInfo({head, ok, row("42\t43", "10:00:01")}));
    // Twelve bytes are the line feed and the last eleven characters of the time, which leaves
    // "2024-03-" in the time cell.
    truncated.chop(12);
    QTest::newRow("truncated in a row") << truncated << "not a time";
    QByteArray cutInfo = text(kInfo);
    // Six bytes past its start the key is cut to "TestSt", so no TestStopTime line exists any
    // more, while TestStartTime before it is whole.
    cutInfo.truncate(cutInfo.indexOf("TestStopTime") + 6);
    QTest::newRow("truncated in the info lines") << cutInfo << "TestStopTime";
    QTest::newRow("a line of tabs beyond the bound")
        << text(withInfo({head, ok})) + QByteArray(int(QLXRecordLines::kMaxLine) + 10, '\t') + "\n" +
               text({ok})
        << "line 11 is longer than 16 MB";
}

// The same file goes through loadFile and checkFile on two separate records, and both must give
// the same text. Change the rules of one path and the other has to follow.
void TstHistoryData::loadFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = file(bytes);
    QLXSLMHistoryData r(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::slm);
    QVERIFY(!r.loadFile(path));
    QVERIFY2(r.loadError().contains(reason), qPrintable(r.loadError()));
    // A failed load leaves nothing behind.
    QVERIFY(r.curves.empty() && r.info.isEmpty() && r.header.isEmpty() && r.sensitivity.isEmpty());
    // A failed load must also leave the serial number given at construction, although the file may
    // have carried its own SN line before the line that failed.
    QCOMPARE(r.sn, QStringLiteral("S0"));
    QVERIFY(r.rangeStopText.value().isEmpty());
    // A check, which keeps no value, fails it the same way.
    QLXSLMHistoryData c(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::slm);
    QVERIFY(!c.checkFile(path));
    QCOMPARE(c.loadError(), r.loadError());
}

// Here the whole message is compared in both languages, with its line number. In the first row the
// string literal is split after \0 because a 1 right behind it would be read as part of the octal
// escape. The length of 33 is given because a QByteArray made from the bare literal would end at
// the NUL.
void TstHistoryData::reasonReadsInTheUiLanguage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    auto text = [](const QStringList &lines) { return lines.join(QLatin1Char('\n')).toUtf8() + '\n'; };
    const QString head = QStringLiteral("Header\tLAF\tLAS\tTime");
    const QString ok = row("40\t41", "10:00:00");
    // A NUL byte in a cell is shown as the other hidden characters are.
    QTest::newRow("a cell that is no number")
        << text(withInfo({head, ok})) + QByteArray("Value\t4\0"
                                                   "1\t41\t2024-03-01 10:00:01\n",
                                                   33)
        << QStringLiteral("第 11 行：LAF 不是数字：\"4[U+0000]1\"")
        << QStringLiteral("line 11: LAF is not a number: \"4[U+0000]1\"");
    QTest::newRow("a time that is no time") << text(withInfo({head, "Value\t40\t41\t2024-03-01 10:0:01"}))
                                            << QStringLiteral("第 10 行：不是时间：\"2024-03-01 10:0:01\"")
                                            << QStringLiteral("line 10: not a time: \"2024-03-01 10:0:01\"");
    QTest::newRow("an info line missing")
        << text(without(withInfo({head, ok}), "TestStopTime")) << QStringLiteral("记录没有 TestStopTime 行")
        << QStringLiteral("the record has no TestStopTime line");
    QTest::newRow("not UTF-8") << text(withInfo({head, ok})) + "DeviceName\t\xc3\x28\n"
                               << QStringLiteral("第 11 行不是 UTF-8 文本")
                               << QStringLiteral("line 11 is not UTF-8 text");
}

// The reason is kept with the values it names and read in the UI language
// when shown, in English in the log, whichever language the load ran in.
void TstHistoryData::reasonReadsInTheUiLanguage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    // The address of this variable serves as the key under which the language is published, so it
    // has to outlive each publish and the withdraw.
    const int owner = 0;
    // Runs on leaving the function, also when a failed check returns early. Otherwise the
    // published language would stay set for the tests that follow.
    const auto restore = qScopeGuard([&] { QLXSettingsLanguage::withdraw(&owner); });
    const QString path = file(bytes);
    // All four pairs of load and display language are tried. Language 0 shows the Chinese text and
    // 1 the English one. loadError() stays English in each pair, which would fail if the text were
    // built once in the language of the load.
    for (const int loadedIn : {0, 1}) {
        QLXSettingsLanguage::publish(&owner, loadedIn);
        QLXSLMHistoryData r(QStringLiteral("rec"), QStringLiteral("S0"), path, QLXAppType::slm);
        QVERIFY(!r.loadFile(path));
        for (const int shownIn : {0, 1}) {
            QLXSettingsLanguage::publish(&owner, shownIn);
            QCOMPARE(r.loadReason().shown(), shownIn ? english : chinese);
            QCOMPARE(r.loadError(), english);
        }
        QLXMessage why;
        QVERIFY(!LocalNode::parseRecord(QStringLiteral("rec"), path, &why));
        QCOMPARE(why, r.loadReason());
    }
}

// The reader must give up on the line once it passes the bound, not collect it up to its end. The
// same file goes to loadFile, loadAppType and parseRecord, since all three read lines from a file
// that may be damaged.
void TstHistoryData::endlessLineCostsBoundedMemory()
{
    // A sparse file of 1.5 GB without a line end, as a broken copy leaves it.
    const QString path = m_dir.filePath(QStringLiteral("sparse.tsv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Growing the file by resize writes no data, so on a file system with sparse files it
        // takes hardly any disk space. It reads as zero bytes, none of which ends a line.
        QVERIFY(f.resize(qint64(1536) << 20));
    }
// AddressSanitizer keeps freed blocks in its quarantine, so the peak says
// nothing about what the reader holds at once there.
#if defined(Q_OS_UNIX) && !defined(__SANITIZE_ADDRESS__)
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
#endif
    auto r = load(path, false);
    QVERIFY(r);
    QVERIFY2(r->loadError().contains(QStringLiteral("line 1 is longer than 16 MB")),
             qPrintable(r->loadError()));
    QVERIFY(!QLXBaseData::loadAppType(path));
    QVERIFY(!LocalNode::parseRecord(QStringLiteral("sparse"), path));
#if defined(Q_OS_UNIX) && !defined(__SANITIZE_ADDRESS__)
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the highest memory use of the process so far and does not fall, so the value
    // taken before the load is subtracted. On Linux it counts kilobytes, which makes the limit 100
    // MB for a file of 1.5 GB.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 100 * 1024, qPrintable(QString::number(after.ru_maxrss)));
#endif
    QFile::remove(path);
}

// The header has four cells and these rows five, with a valid time in the fourth. Compare the wide
// row in loadFails_data, whose fourth cell is a value and which fails the file. With no curve to
// look in, a query still returns one empty text per key.
void TstHistoryData::rowsOfAnotherWidthAreLeftOut()
{
    // Wider rows whose header-time cell is a time count for nothing but their
    // time; a "-" in them does no harm since their cells are never read.
    auto r = load(file(withInfo({"Header\tLAF\tLAS\tTime", "Value\t-\t41\t2024-03-01 10:00:00\textra",
                                 "Value\t-\t41\t2024-03-01 10:00:01\textra"})));
    QVERIFY(r);
    QVERIFY(r->curves.empty());
    QCOMPARE(r->getLastValues({"LAF"}, "2024-03-01 10:00:00"), QStringList{QString()});
    QCOMPARE(r->startTime, QStringLiteral("2024-03-01 10:00:00"));
    QCOMPARE(r->stopTime, QStringLiteral("2024-03-01 10:00:04")); // the file's TestStopTime
}

// Without rows the stop time is the text of the file, taken over as it stands: "end of test" is no
// time, yet the record loads and the window shows it. Asking for values at that text gives an
// empty answer and not an error.
void TstHistoryData::noValueRowLoadsWithoutCurves()
{
    const QStringList lines = without(withInfo({"Header\tLAF\tTime"}), "TestStopTime")
                              << "TestStopTime\tend of test";
    auto r = load(file(lines));
    QVERIFY(r);
    QVERIFY(r->curves.empty());
    QCOMPARE(r->startTime, QStringLiteral("2024-03-01 10:00:00"));
    QCOMPARE(r->stopTime, QStringLiteral("end of test"));
    QCOMPARE(r->rangeStopText.value(), QStringLiteral("end of test"));
    QCOMPARE(r->getLastValues({"LAF"}, r->rangeStopText.value()), QStringList{QString()});
}

// Builds two rows for each of the five apps, one without value rows and one with three, and adds
// one FFT case that has spectrum lines alone. That last case must count as holding no data too.
void TstHistoryData::recordWithoutValuesHoldsNoData_data()
{
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fftSpectra");
    QTest::addColumn<bool>("noData");
    for (QLXAppType app :
         {QLXAppType::slm, QLXAppType::oct1, QLXAppType::oct3, QLXAppType::statistic, QLXAppType::fft}) {
        const QByteArray name = qlxapp::cfgKey(app).toUtf8();
        QTest::addRow("%s, no value row", name.constData()) << app << 0 << false << true;
        QTest::addRow("%s, value rows", name.constData()) << app << 3 << false << false;
    }
    // Without value rows the load reads no spectrum lines either.
    QTest::newRow("fft, spectrum lines without value rows") << QLXAppType::fft << 0 << true << true;
}

// The answer is checked three times: after the load, after releaseData() has dropped the data, and
// after the data is taken over from a second record of the same file. It therefore cannot be
// worked out from the curves in memory at the moment of the call.
void TstHistoryData::recordWithoutValuesHoldsNoData()
{
    QFETCH(QLXAppType, app);
    QFETCH(int, rows);
    QFETCH(bool, fftSpectra);
    QFETCH(bool, noData);
    RecordSpec spec;
    spec.app = app;
    spec.rows = rows;
    spec.fftSpectra = fftSpectra;
    const QString path = file(RecordGenerator::generate(spec));
    auto record = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
    QVERIFY(record && record->loadFile(path));
    QVERIFY(!record->header.isEmpty());
    QCOMPARE(record->holdsNoData(), noData);
    // Out of memory and back, the record still knows.
    record->releaseData();
    QCOMPARE(record->holdsNoData(), noData);
    auto again = qlxCreateHistoryData(app, QStringLiteral("rec"), spec.sn, path);
    QVERIFY(again->loadFile(path) && record->adoptData(*again));
    QCOMPARE(record->holdsNoData(), noData);
}

// The first row has a cell "-" and a time "garbage", either of which would fail the file under a
// header. Without a header the rows are not parsed, so the record loads with no curves.
void TstHistoryData::noHeaderLoadsWithoutCurves()
{
    // Value rows without any header line: nothing to name their columns.
    auto r = load(file(withInfo({row("-\tx", "garbage"), row("40\t41", "10:00:00")})));
    QVERIFY(r);
    QVERIFY(r->curves.empty() && r->header.isEmpty());
}

// A second SN line does not replace the first, so both sn and info keep S100. An AppName line with
// a third cell leaves the entry at SLM, and a line with a single cell has no value and gets no
// entry.
void TstHistoryData::infoKeepsTheFirstLineOfAKey()
{
    auto r = load(file(withInfo(
        {"SN\tSECOND", "AppName\tFFT\tthird cell", "Lone", "Header\tLAF\tTime", row("40", "10:00:00")})));
    QVERIFY(r);
    QCOMPARE(r->sn, QStringLiteral("S100"));
    QCOMPARE(r->info.value(QStringLiteral("SN")), QStringLiteral("S100"));
    QCOMPARE(r->info.value(QStringLiteral("AppName")), QStringLiteral("SLM"));
    QVERIFY(!r->info.contains(QStringLiteral("Lone")));
}

// A record built with an empty serial number has to find one in its file. Without an SN line it
// fails, but the same content loads when the constructor was given a number. The record's own name
// may not be empty either, whatever the file holds.
void TstHistoryData::localRecordNeedsAnSnLine()
{
    const QString withSn = file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00")}));
    QVERIFY(load(withSn, true, QString()));
    QVERIFY(load(file(without(withInfo({}), "SN\t")), false, QString()));
    QVERIFY(load(file(without(withInfo({}), "SN\t")), true, QStringLiteral("given")));

    QLXSLMHistoryData unnamed(QString(), QStringLiteral("S0"), withSn, QLXAppType::slm);
    QVERIFY(!unnamed.loadFile(withSn));
    QVERIFY(unnamed.loadError().contains(QStringLiteral("name")));
}

// Rows cannot be judged as they are read, because a later header may replace the one in force. In
// the second file the row would have "41" as its time under the first header, but fits the last
// one. In the third file the row fits the middle header and is too short for the last, so the load
// fails.
void TstHistoryData::lastHeaderCountsEvenAfterRows()
{
    // Rows before the header, and a header replaced after rows were read:
    // every row is read under the file's last header.
    auto r = load(file(withInfo({row("40\t41", "10:00:00"), "Header\tA\tB\tTime", row("42\t43", "10:00:01"),
                                 "Header\tLAF\tLAS\tTime", row("44\t45", "10:00:02")})));
    QVERIFY(r);
    QCOMPARE(r->curves.size(), size_t(2));
    QCOMPARE(r->curves[0].name, QStringLiteral("LAF"));
    QCOMPARE(r->curves[0].values, (QList<double>{40, 42, 44}));

    // A row that only fails under an earlier header does not fail the file.
    auto s = load(file(withInfo({"Header\tLAF\tTime", row("40\t41", "10:00:00"), "Header\tLAF\tLAS\tTime"})));
    QVERIFY(s);
    QCOMPARE(s->curves.size(), size_t(2));
    // And one that fails under the last header does.
    QVERIFY(load(file(withInfo({"Header\tLAF\tLAS\tTime", row("40", "10:00:00"), "Header\tLAF\tTime",
                                "Header\tLAF\tLAS\tTime"})),
                 false));
}

// One text is expected per key, in the order of the keys, and a key without a curve gives an empty
// one. A pause point gives "NaN", while a time outside the record or one without its date gives
// empty texts.
void TstHistoryData::getLastValues_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("row time") << QStringList{"LAF", "LXX", "LAS"} << "2024-03-01 10:00:01"
                              << QStringList{"52.3", "", "-45.3"};
    QTest::newRow("pause point") << QStringList{"LAF", "LAS"} << "2024-03-01 10:00:02"
                                 << QStringList{"NaN", "NaN"};
    QTest::newRow("no point") << QStringList{"LAF"} << "2024-03-01 11:00:00" << QStringList{""};
    QTest::newRow("time that does not parse")
        << QStringList{"LAF", "LAS"} << "10:00:01" << QStringList{"", ""};
    QTest::newRow("no keys") << QStringList{} << "2024-03-01 10:00:01" << QStringList{};
}

// The values 52.25 and -45.25 are exact in binary, so they test how a half is rounded to one
// decimal: away from zero, to 52.3 and -45.3. The rows at seconds 1 and 3 make second 2 the pause
// point.
void TstHistoryData::getLastValues()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, time);
    QFETCH(QStringList, expected);
    auto r = load(file(withInfo({"Header\tLAF\tLAS\tTime", row("40\t41", "10:00:00"),
                                 row("52.25\t-45.25", "10:00:01"), row("40\t41", "10:00:03")})));
    QVERIFY(r);
    QCOMPARE(r->getLastValues(keys, time), expected);
}

// Rows 0 to 6 stand at seconds 0, 1, 2, 3, 2, 3 and 4. An instant alone is thus not enough to name
// a row: second 2 is row 2 on pass 0 and row 4 on pass 1. That is why the window keeps row numbers
// next to its times.
void TstHistoryData::windowEndsAreRowsWhereTheClockWentBack()
{
    // The clock goes back two seconds after 10:00:03: 10:00:02 and 10:00:03
    // come twice, their second rows with other values.
    auto r = load(file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00"), row("41", "10:00:01"),
                                 row("42", "10:00:02"), row("43", "10:00:03"), row("52", "10:00:02"),
                                 row("53", "10:00:03"), row("54", "10:00:04")})));
    QVERIFY(r);
    QCOMPARE(r->rowCount(), qint64(7));
    QCOMPARE(r->rangeStartRow.value(), qint64(0));
    QCOMPARE(r->rangeStopRow.value(), qint64(6));
    // A row is told apart from the earlier one of its time by its pass.
    QCOMPARE(r->rowOf(at("10:00:02")), qint64(2));
    QCOMPARE(r->rowTime(4)->time.toMSecsSinceEpoch(), at("10:00:02"));
    QCOMPARE(r->rowTime(4)->pass, 1);
    QCOMPARE(r->rowTime(2)->pass, 0);
    QVERIFY(!r->rowTime(7));

    // Chosen by row, the end is row 4 and its value 52, although rowOf() gives row 2 for the same
    // instant. The next call passes that instant back unchanged, and this must not move the end to
    // row 2.
    r->setWindowRows(1, 4);
    QCOMPARE(r->rangeStopMs.value(), at("10:00:02"));
    QCOMPARE(r->rangeStopText.value(), QStringLiteral("2024-03-01 10:00:02"));
    QCOMPARE(r->getRowValues({"LAF", "LXX"}, r->rangeStopRow.value()), (QStringList{"52.0", ""}));
    // Moving the start by its instant leaves the end on its row.
    r->setWindow(at("10:00:00"), r->rangeStopMs.value());
    QCOMPARE(r->rangeStartRow.value(), qint64(0));
    QCOMPARE(r->rangeStopRow.value(), qint64(4));
    // An end given by a time the record holds twice: its first row.
    r->setWindow(r->rangeStartMs.value(), at("10:00:03"));
    QCOMPARE(r->rangeStopRow.value(), qint64(3));
    // Before and after the rows: counted a second a row from the nearer end.
    r->setWindow(at("09:59:58"), at("10:00:06"));
    QCOMPARE(r->rangeStartRow.value(), qint64(-2));
    QCOMPARE(r->rangeStopRow.value(), qint64(8));
    QCOMPARE(r->rowInstant(8), at("10:00:06"));
    QCOMPARE(r->getRowValues({"LAF"}, 8), QStringList{""});
}

// Both the failed attempt and a success before the next load must leave no rows behind. If values
// were appended to the old ones, the last check would find more than 40 and 41.
void TstHistoryData::retryAfterFailedLoadStartsClean()
{
    // The first attempt fails late (a bad cell in the last row); the retry on
    // the same object after the file is complete must not double anything.
    const QStringList good = withInfo({"Header\tLAF\tTime", row("40", "10:00:00"), row("41", "10:00:01")});
    QStringList bad = good;
    bad.last() = row("?", "10:00:01");
    const QString path = file(bad);
    QLXSLMHistoryData r(QStringLiteral("rec"), QString(), path, QLXAppType::slm);
    QVERIFY(!r.loadFile(path));
    QVERIFY(r.curves.empty() && r.info.isEmpty());
    QVERIFY(writeTestFile(path, good.join(QLatin1Char('\n')).toUtf8()));
    QVERIFY(r.loadFile(path));
    QVERIFY(r.loadFile(path)); // even a second success does not append
    QCOMPARE(r.curves.size(), size_t(1));
    QCOMPARE(r.curves[0].values, (QList<double>{40, 41}));
    QCOMPARE(r.sn, QStringLiteral("S100"));
}

// Covers when a forward step between rows is filled with empty seconds and when it is kept as a
// clock jump. Two limits apply: one for the length of a single pause and one for the empty seconds
// of the whole record.
void TstHistoryData::wildClockRowsAreKeptAsJumps()
{
    QStringList warned;
    const bool wasEnabled = QLXLoggerManager::enabled();
    QLXLoggerManager::setEnabled(true);
    QLXLoggerManager::setSink([&](QLXLogLevel level, const QString &m) {
        if (level == QLXLogLevel::warning)
            warned << m;
    });
    // A row of a clock set wrong, years back among rows of today: the time
    // goes back to it as it comes, and the jump forward after it gets no
    // empty seconds, so the rest of the record still loads.
    auto wild = load(file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00"),
                                    "Value\t41\t2000-01-01 00:00:00", row("42", "10:00:01")})));
    QVERIFY(wild);
    QCOMPARE(wild->curves[0].values, (QList<double>{40, 41, 42}));
    const qint64 y2000 = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    QCOMPARE(wild->clockJumps, (std::vector<QLXClockJump>{{12, y2000, at("10:00:01")}}));
    QCOMPARE(wild->stopTime, QStringLiteral("2024-03-01 10:00:01"));
    QCoreApplication::processEvents();
    QVERIFY2(warned.size() == 1 && warned[0].contains(QStringLiteral("line 12")),
             qPrintable(warned.join('|')));

    // A row years later: the same.
    auto later =
        load(file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00"), "Value\t41\t2031-03-01 10:00:01"})));
    QVERIFY(later);
    QCOMPARE(later->curves[0].values.size(), 2);
    QCOMPARE(later->clockJumps.size(), size_t(1));

    // The bound is each pause's: pauses of 19 and 16 days are both pauses.
    auto two = load(file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00"),
                                   "Value\t41\t2024-03-20 10:00:00", "Value\t42\t2024-04-05 10:00:00"})));
    QVERIFY(two);
    // Pauses of 19 and 16 days add up to 35 days, more than the 31 allowed for a single one, and
    // are still both filled. That gives 3 rows and 1641599 + 1382399 empty seconds. Index 86400 is
    // one day into the first pause.
    QCOMPARE(two->curves[0].values.size(), 3 + (19 * 86400 - 1) + (16 * 86400 - 1));
    QVERIFY(two->clockJumps.empty());
    QVERIFY(std::isnan(two->curves[0].values[86400]));

    // Many long pauses, jumping back and forth: the empty seconds of a record
    // stay bounded in all, the pauses past that are taken as jumps.
    QStringList lines = withInfo({"Header\tLAF\tTime"});
    // Even rows are on 30 March and odd ones on 1 March, so the clock steps back and forth by 29
    // days. The forward steps go from an odd row to the next even one, which makes 19 of them in
    // 40 rows.
    for (int i = 0; i < 40; ++i)
        lines << (i % 2 ? row("40", "10:00:00") : QStringLiteral("Value\t40\t2024-03-30 10:00:00"));
    auto many = load(file(lines));
    QVERIFY(many);
    const qint64 pause = 29 * 86400 - 1;
    // Each pause has 2505599 empty seconds. Three of them, 7516797 points, fit under the record's
    // limit and a fourth does not, so the other 16 forward steps become jumps. A change of
    // kMaxFilledPoints can change the 3 here and in the next check.
    QCOMPARE(many->curves[0].values.size(), 40 + 3 * pause);
    QCOMPARE(many->clockJumps.size(), size_t(19 - 3));
    QVERIFY(many->curves[0].values.size() - 40 <= QLXTimeCurveBuilder::kMaxFilledPoints);

    // A pause of a full day is an ordinary pause.
    auto day =
        load(file(withInfo({"Header\tLAF\tTime", row("40", "10:00:00"), "Value\t41\t2024-03-02 10:00:00"})));
    QVERIFY(day);
    // Two rows and the 86399 empty seconds between them.
    QCOMPARE(day->curves[0].values.size(), 86401);
    QLXLoggerManager::setSink(nullptr);
    QLXLoggerManager::setEnabled(wasEnabled);
}

// Two failures of different kinds, a bad cell and a missing info line, must each give exactly one
// message at info level. The sink drops the other levels, so a failure logged as a warning would
// not be counted.
void TstHistoryData::slmFailureIsLogged()
{
    QStringList logged;
    const bool wasEnabled = QLXLoggerManager::enabled();
    QLXLoggerManager::setEnabled(true);
    QLXLoggerManager::setSink([&](QLXLogLevel level, const QString &m) {
        if (level == QLXLogLevel::info)
            logged << m;
    });
    load(file(withInfo({"Header\tLAF\tTime", row("x", "10:00:00")})), false);
    load(file(without(withInfo({}), "Sensity")), false);
    // The sink writes to the local list by reference, so it is taken out before the checks, which
    // may return early.
    QLXLoggerManager::setSink(nullptr);
    QLXLoggerManager::setEnabled(wasEnabled);
    QCOMPARE(logged.size(), 2);
    QVERIFY(logged[0].startsWith(QStringLiteral("load exception:")));
    QVERIFY(logged[0].contains(QStringLiteral("not a number")));
    QVERIFY(logged[1].contains(QStringLiteral("Sensity")));
}

// The parser has its own way from text to instant and must agree with QDateTime. The texts lie on
// both sides of the two clock changes of 2024 in Berlin and at ordinary times. They leave out the
// hour skipped in March and the one repeated in October, where a text does not name one clear
// instant.
void TstHistoryData::timesFollowTheLocalZoneAcrossDst()
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    QLXRecordTimeParser parser;
    const char *texts[] = {"2024-03-31 01:59:59", "2024-03-31 03:00:00", "2024-03-31 12:00:00",
                           "2024-10-27 01:59:59", "2024-10-27 03:00:00", "2024-07-01 00:00:00",
                           "2024-12-31 23:59:59"};
    for (const char *t : texts) {
        const QDateTime expected = QDateTime::fromString(QString::fromLatin1(t), "yyyy-MM-dd HH:mm:ss");
        QCOMPARE(parser.parse(std::string_view(t)), std::optional<qint64>(expected.toMSecsSinceEpoch()));
    }
    // Across the spring change the clock skips an hour: one second apart.
    QCOMPARE(*parser.parse(std::string_view("2024-03-31 03:00:00")) -
                 *parser.parse(std::string_view("2024-03-31 01:59:59")),
             qint64(1000));
    qputenv("TZ", oldTz);
}

// The rows run from 02:00:09 to 02:00:18 with the values 40 to 49. A text made from the instant of
// such a row would show another hour, so the start, stop and window texts have to come from the
// file. Looking up those texts must lead back to the first and last row.
void TstHistoryData::startAndStopKeepTheFileTextsAcrossDst()
{
    // Rows of a meter clock that does not follow the spring change: 02:00:xx
    // never happens in Berlin that night. The record still starts and stops
    // at the times its file shows, and its window texts find its rows.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QStringList lines = withInfo({"Header\tLAF\tTime"});
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("Value\t%1\t2024-03-31 02:00:%2")
                     .arg(40 + i)
                     .arg(9 + i, 2, 10, QLatin1Char('0'));
    auto r = load(file(lines));
    // The results are copied out, with a fallback for a failed load, so that the old zone is set
    // again before the first check. A check that failed earlier would return and leave the Berlin
    // zone to whatever runs next.
    const QString start = r ? r->startTime : QString();
    const QString stop = r ? r->stopTime : QString();
    const QString range =
        r ? r->rangeStartText.value() + QLatin1Char('|') + r->rangeStopText.value() : QString();
    const QStringList first = r ? r->getLastValues({"LAF"}, r->rangeStartText.value()) : QStringList();
    const QStringList last = r ? r->getLastValues({"LAF"}, r->rangeStopText.value()) : QStringList();
    qputenv("TZ", oldTz);
    // The C library keeps its own copy of the zone, so tzset() has to follow each change of TZ for
    // local time functions to see it.
    tzset();
    QVERIFY(r);
    QCOMPARE(start, QStringLiteral("2024-03-31 02:00:09"));
    QCOMPARE(stop, QStringLiteral("2024-03-31 02:00:18"));
    QCOMPARE(range, start + QLatin1Char('|') + stop);
    QCOMPARE(first, QStringList{"40.0"});
    QCOMPARE(last, QStringList{"49.0"});
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstHistoryData)
#include "tst_history_data.moc"
