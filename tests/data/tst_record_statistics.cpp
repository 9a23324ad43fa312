// The statistics record parser, its distributions and value lists.

#include "data/statistics/qlx_statistics_history_data.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// Builds the key and value lines that come ahead of the rows. A null chartType leaves the
// ChartType line out, while an empty but non-null string would still add one, so the failure cases
// pass QString() to get a file without it.
QStringList info(const QString &chartType)
{
    QStringList l = {"AppName\tSTATISTICS",
                     "SN\tS1",
                     "Sensity\t50",
                     "TestStartTime\t2024-03-01 10:00:00",
                     "TestStopTime\t2024-03-01 10:00:01",
                     "TestDurationTime\t1"};
    if (!chartType.isNull())
        l << QStringLiteral("ChartType\t") + chartType;
    return l;
}

// The time cell as it stands in a row, padded to two digits: t(1) gives "2024-03-01 10:00:01".
// Keep sec within 0 to 59.
QString t(int sec)
{
    return QStringLiteral("2024-03-01 10:00:%1").arg(sec, 2, 10, QLatin1Char('0'));
}

// The same second as t(sec), in local time, for comparing with parsed times.
QDateTime at(int sec)
{
    return QDateTime(QDate(2024, 3, 1), QTime(10, 0, sec));
}

// A header, two value rows and LN and SL rows for both seconds.
QStringList body()
{
    // LN rows carry three values and SL rows two, so the length of a kept curve already tells
    // which kind was chosen. The time is the last cell of each row.
    return {"Header\tLAF\tLAF 5\tTime",   "Value\t40\t45\t" + t(0), "LNChartData\t1.0\t2.5\t4.0\t" + t(0),
            "SLChartData\t9\t8\t" + t(0), "Value\t41\t46\t" + t(1), "LNChartData\t1.5\t3.0\t4.5\t" + t(1),
            "SLChartData\t7\t6\t" + t(1)};
}
} // namespace

// Each test puts together a record as text lines, has load() write and parse it, then checks the
// public fields and lookups of the result.
class TstRecordStatistics : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counted up before use, giving st1.tsv, st2.tsv and so on, so that several loads in one test
    // don't overwrite each other's file.
    int m_files = 0;

    // Returns the record when the outcome of loading matches expect, otherwise null. With expect
    // false, a non-null result therefore means that the load failed as wanted, and its loadError()
    // can still be read. Check the pointer before using it.
    std::unique_ptr<QLXStatisticsHistoryData> load(const QStringList &lines, bool expect = true)
    {
        const QString path = m_dir.filePath(QStringLiteral("st%1.tsv").arg(++m_files));
        writeTestFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        auto r = std::make_unique<QLXStatisticsHistoryData>(QStringLiteral("rec"), QString(), path,
                                                            QLXAppType::statistic);
        const bool ok = r->loadFile(path);
        if (ok != expect)
            qWarning("load gave %d (%s)", ok, qPrintable(r->loadError()));
        // The move is needed: the conditional yields a new unique_ptr, which can't be copied from
        // r.
        return ok == expect ? std::move(r) : nullptr;
    }

private Q_SLOTS:
    void chartTypeChoosesTheKeptRows_data();
    void chartTypeChoosesTheKeptRows();
    void chartTypeFailures_data();
    void chartTypeFailures();
    void laterChartTypeSetsTypeAndKind();
    void distributionsNeedCurves();
    void rowsOfAnotherWidthAreLeftOutOfCurves();
    void getLnSerialAndKeyLists();
};

// Both rows load the same body and differ only in ChartType. The kind is carried as an int and
// cast back in the test.
void TstRecordStatistics::chartTypeChoosesTheKeptRows_data()
{
    QTest::addColumn<QString>("chartType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<double>>("firstY");
    QTest::newRow("LN") << "LAF-LN" << int(QLXLnType::ln) << QList<double>{1.0, 2.5, 4.0};
    QTest::newRow("SL") << "LAF-SL" << int(QLXLnType::sl) << QList<double>{9, 8};
}

void TstRecordStatistics::chartTypeChoosesTheKeptRows()
{
    QFETCH(QString, chartType);
    QFETCH(int, kind);
    QFETCH(QList<double>, firstY);
    auto r = load(info(chartType) + body());
    QVERIFY(r);
    QCOMPARE(r->lnType, std::optional(QLXLnType(kind)));
    QCOMPARE(r->dataType, std::optional(QStringLiteral("LAF")));
    QCOMPARE(r->getDataType(), QStringList{"LAF"});
    const auto &d = r->curveList.spectrumTable;
    // The body has four distribution rows; the two of the other kind are not kept, leaving one for
    // each second.
    QCOMPARE(d.size(), size_t(2));
    QCOMPARE(d[0].name, QStringLiteral("LAF"));
    QCOMPARE(d[0].curve.name, QStringLiteral("LAF"));
    QCOMPARE(d[0].time, at(0));
    QCOMPARE(d[1].time, at(1));
    QCOMPARE(d[0].curve.yValues, firstY);
    // The expected x values are plain indexes, 0, 1, 2 for the three LN values.
    QList<double> x;
    for (int i = 0; i < firstY.size(); ++i)
        x << i;
    QCOMPARE(d[0].curve.xValues, x);
    // Compares addresses, not contents. constData() is used because it never detaches the list.
    QCOMPARE(d[1].curve.xValues.constData(), d[0].curve.xValues.constData()); // shared
    // One curve each for LAF and LAF 5; the Time column makes none.
    QCOMPARE(r->curveList.timeCurves.size(), size_t(2));
    QCOMPARE(r->getLastValues(QStringList{"LAF 5"}, t(1)), QStringList{"46.0"});
}

// The reason depends on whether a distribution row is met while no kind is known. If so, that row
// is blamed, even when a valid ChartType follows later; without such rows, a missing or malformed
// ChartType gives the other message.
void TstRecordStatistics::chartTypeFailures_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no ChartType") << info(QString()) + body() << "before the ChartType";
    QTest::newRow("no ChartType, no distribution") << info(QString()) << "no ChartType";
    QTest::newRow("no dash") << info("LAFLN") << "no ChartType";
    QTest::newRow("other kind") << info("LAF-XX") << "no ChartType";
    QTest::newRow("lower case kind") << info("LAF-ln") << "no ChartType";
    QTest::newRow("distribution row first")
        << QStringList{"LNChartData\t1\t2\t" + t(0)} + info("LAF-LN") << "before the ChartType";
}

void TstRecordStatistics::chartTypeFailures()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    auto r = load(lines, false);
    QVERIFY(r);
    QVERIFY2(r->loadError().contains(reason), qPrintable(r->loadError()));
    QVERIFY(!r->lnType && !r->dataType && r->curveList.spectrumTable.empty());
}

void TstRecordStatistics::laterChartTypeSetsTypeAndKind()
{
    auto r = load(info("LAF-LN") << "ChartType\tLAS-SL"
                                 << "ChartType\tnodash" << body());
    QVERIFY(r);
    // The info map keeps the first ChartType, while type and kind follow the last well-formed one.
    // The value without a dash changes neither and doesn't fail the load.
    QCOMPARE(r->info.value("ChartType"), QStringLiteral("LAF-LN"));
    QCOMPARE(r->dataType, std::optional(QStringLiteral("LAS")));
    QCOMPARE(r->lnType, std::optional(QLXLnType::sl));
    QCOMPARE(r->curveList.spectrumTable.at(0).name, QStringLiteral("LAS"));

    // The kind in force when a row is read decides whether it is kept.
    auto mixed = load(info("LAF-LN") << "LNChartData\t1\t2\t" + t(0) << "ChartType\tLAF-SL"
                                     << "LNChartData\t3\t4\t" + t(1) << "Header\tLAF\tTime"
                                     << "Value\t40\t" + t(0));
    QVERIFY(mixed);
    // The LN row at second 1 is read after the switch to SL and dropped; the one at second 0
    // stays, although the kind changed afterwards.
    QCOMPARE(mixed->curveList.spectrumTable.size(), size_t(1));
    QCOMPARE(mixed->curveList.spectrumTable[0].curve.yValues, (QList<double>{1, 2}));
}

void TstRecordStatistics::distributionsNeedCurves()
{
    // Without value rows the distributions are dropped, even broken ones.
    auto noRows = load(info("LAF-LN") << "Header\tLAF\tTime"
                                      << "LNChartData\t1\t2\tlater");
    QVERIFY(noRows);
    QVERIFY(noRows->curveList.spectrumTable.empty() && noRows->curveList.timeCurves.empty());
    QCOMPARE(noRows->lnType, std::optional(QLXLnType::ln));

    // With them, a distribution without a time fails the file.
    QVERIFY(load(info("LAF-LN") + body() << "LNChartData\t1\t2\tlater", false));

    // A marker with only a time is an info line, no distribution; cells that
    // are no numbers read as 0.
    auto r = load(info("LAF-LN") << "Header\tLAF\tTime"
                                 << "Value\t40\t" + t(0) << "LNChartData\t" + t(0)
                                 << "LNChartData\tx\t-\t" + t(0));
    QVERIFY(r);
    QVERIFY(r->info.contains("LNChartData"));
    QCOMPARE(r->curveList.spectrumTable.size(), size_t(1));
    QCOMPARE(r->curveList.spectrumTable[0].curve.yValues, (QList<double>{0, 0}));
}

void TstRecordStatistics::rowsOfAnotherWidthAreLeftOutOfCurves()
{
    // A short row (an empty field) and a wide one are left out, their times
    // still read from their last cells; the header needs an LAF column.
    auto r = load(info("LAF-LN") << "Header\tLAF\tLAS\tTime"
                                 << "Value\t40\t\t" + t(0) << "Value\t41\t51\t" + t(1)
                                 << "Value\t42\t52\t99\t" + t(2) << "Value\tx\t53\t" + t(3));
    QVERIFY(r);
    const auto &laf = r->curveList.timeCurves.at(0);
    const auto &las = r->curveList.timeCurves.at(1);
    // The rows at seconds 0 and 2 are left out, so the kept points lie two seconds apart and a NaN
    // point marks the gap.
    QCOMPARE(las.values.size(), 3); // 10:00:01, a pause point, 10:00:03
    QCOMPARE(las.values[0], 51.0);
    QVERIFY(qIsNaN(las.values[1]));
    QCOMPARE(las.values[2], 53.0);
    // The cell "x" reads as 0 and its row is kept, unlike a row of the wrong width.
    QCOMPARE(laf.values[2], 0.0);
    // The start is the time of the first kept row, not that of the first row or TestStartTime,
    // which are both 10:00:00.
    QCOMPARE(r->startTime, t(1));
}

void TstRecordStatistics::getLnSerialAndKeyLists()
{
    auto r = load(info("LAF-LN") + body());
    QVERIFY(r);
    // The distribution of the second row; asked again, the same one.
    const QLXHistCurveData *d = r->getLnSerial("LAF", at(1));
    QVERIFY(d);
    QCOMPARE(d->time, at(1));
    QCOMPARE(d->curve.yValues, r->curveList.spectrumTable[1].curve.yValues);
    // Compares pointers, so a repeated lookup has to return the very same object.
    QCOMPARE(r->getLnSerial("LAF", at(1)), d);
    QVERIFY(!r->getLnSerial("LAS", at(1)));
    QVERIFY(!r->getLnSerial("LAF", at(2)));
    // The UTC value is the same instant and equals at(1) under QDateTime's ==, yet it finds
    // nothing: callers must pass local time, as the rows are read.
    QVERIFY(!r->getLnSerial("LAF", at(1).toUTC()));

    const QList<QStringList> lists = {
        QLXStatisticsHistoryData::getHistoryLn(), QLXStatisticsHistoryData::getHistorySD(),
        QLXStatisticsHistoryData::getHistoryLeqA(), QLXStatisticsHistoryData::getHistoryLeqC(),
        QLXStatisticsHistoryData::getHistoryLeqZ()};
    for (const QStringList &l : lists)
        QCOMPARE(l.size(), 8);
    QCOMPARE(lists[0].first(), QStringLiteral("LAF 5"));
    QCOMPARE(lists[1].last(), QStringLiteral("LZISD"));
    QCOMPARE(lists[4].at(1), QStringLiteral("LZpeak"));

    QVERIFY(load(info("LAF-LN") << "Header\tLAS\tTime"
                                << "Value\t40\t" + t(0),
                 false));
    // A value row whose last cell is no time fails the whole file, whereas a bad value cell only
    // reads as 0.
    QVERIFY(load(info("LAF-LN") << "Header\tLAF\tTime"
                                << "Value\t40\tnot a time",
                 false));
}

QTEST_GUILESS_MAIN(TstRecordStatistics)
#include "tst_record_statistics.moc"
