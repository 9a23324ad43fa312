// Measuring apps, stored-record kinds and the curve classes.

#include "data/fft/qlx_fft_real_sd_data.h"
#include "data/octave/qlx_oct_real_sd_data.h"
#include "data/qlx_base_data.h"
#include "data/qlx_chart_type.h"
#include "data/qlx_hist_curve_list.h"
#include "data/qlx_paginated_list.h"
#include "data/qlx_series_curve.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "data/qlx_time_series_curve.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "data/statistics/qlx_statistic_real_sd_data.h"
#include "utils/qlx_app_type.h"

#include <QtTest>
#include <cmath>

namespace {
// Adds nothing to the base but its constructors, so a test on it sees just what the base class
// sets up.
class PlainData : public QLXBaseData
{
public:
    using QLXBaseData::QLXBaseData;
};

// Gives a time counted from one fixed start, in whole seconds plus milliseconds. For example,
// at(0, 1500) is 10:00:01.5. Fixed times keep the results independent of the clock.
QDateTime at(int secs, int ms = 0)
{
    return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)).addSecs(secs).addMSecs(ms);
}
} // namespace

// Checks the fixed names of the apps and enums, the starting values of records, and how the curve
// classes store points. Each test builds its own objects, so the slots share no state and may run
// in any order.
class TstCurves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appNames_data();
    void appNames();
    void enumTextForms();
    void newBaseDataHasFreshDefaults();
    void storedRecordDefaults();
    void timeSeriesKeepsLast61Points();
    void setDataPairsOnlyCommonLength();
    void setDataSharesTheGivenLists();
    void checkPauseData_data();
    void checkPauseData();
    void checkPauseDataOnEmptyCurveAddsNothing();
    void checkPauseDataRejectsAbsurdGap();
};

void TstCurves::appNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("cfg");
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("view");
    // The index is fixed by position: statistic is 1 and comes before the two octave apps. The
    // octave device names contain a slash, while their cache folder names do not and can therefore
    // be a single folder.
    QTest::newRow("slm") << 0 << "SLM"
                         << "slm"
                         << "SLM"
                         << "声级计";
    QTest::newRow("statistic") << 1 << "STATISTICS"
                               << "statistics"
                               << "STATISTICS"
                               << "统计分析";
    QTest::newRow("oct1") << 2 << "1/1 OCT"
                          << "oct1"
                          << "1OCT"
                          << "1/1 倍频程";
    QTest::newRow("oct3") << 3 << "1/3 OCT"
                          << "oct3"
                          << "3OCT"
                          << "1/3 倍频程";
    QTest::newRow("fft") << 4 << "FFT"
                         << "fft"
                         << "FFT"
                         << "频谱分析";
}

void TstCurves::appNames()
{
    QFETCH(int, index);
    const auto app = qlxapp::fromIndex(index);
    // The check ends the test when there is no app for the index, so the dereferences below are
    // not reached with an empty result.
    QVERIFY(app);
    QCOMPARE(qlxapp::index(*app), index);
    QFETCH(QString, device);
    QFETCH(QString, cfg);
    QFETCH(QString, cache);
    QFETCH(QString, view);
    QCOMPARE(qlxapp::deviceName(*app), device);
    QCOMPARE(qlxapp::cfgKey(*app), cfg);
    QCOMPARE(qlxapp::cacheFolder(*app), cache);
    QCOMPARE(qlxapp::viewName(*app), view);
}

void TstCurves::enumTextForms()
{
    QCOMPARE(qlxapp::toString(QLXAppType::oct3), QStringLiteral("QLXAppType.oct3"));
    QCOMPARE(qlxchart::toString(QLXChartType::stepArea), QStringLiteral("QLXChartType.stepArea"));
    QCOMPARE(qlxchart::toString(QLXLnType::sl), QStringLiteral("QLXLnType.sl"));
    QCOMPARE(qlxdevice::toString(QLXDeviceStatus::resume), QStringLiteral("QLXDeviceStatus.resume"));
    // The enumerator has a trailing underscore because auto is a C++ keyword; the text form drops
    // it.
    QCOMPARE(qlxdevice::toString(QLXTestMode::auto_), QStringLiteral("QLXTestMode.auto"));
    QCOMPARE(qlxdevice::statusFromIndex(2), std::optional(QLXDeviceStatus::pause));
    // For status, app and chart type the first index past the end gives an empty result, and so
    // does a negative index for the last enum.
    QVERIFY(!qlxdevice::statusFromIndex(4));
    QVERIFY(!qlxapp::fromIndex(5));
    QVERIFY(!qlxchart::chartTypeFromIndex(4));
    QVERIFY(!qlxchart::lnTypeFromIndex(-1));
}

void TstCurves::newBaseDataHasFreshDefaults()
{
    PlainData a(QString(), QStringLiteral("SN1"));
    PlainData b(QString(), QStringLiteral("SN2"));
    QCOMPARE(a.name, QString());
    QCOMPARE(a.sn, QStringLiteral("SN1"));
    QCOMPARE(a.testMode.value(), QLXTestMode::manual);
    QVERIFY(a.testModeCfg.intervalTime.isEmpty() && a.testModeCfg.startTime.isEmpty() &&
            a.testModeCfg.testTime.isEmpty());
    QCOMPARE(a.testModeCfg.lafLimit, 0.0);
    QCOMPARE(a.testModeCfg.testRepeatCount, 0);
    QCOMPARE(a.testModeCfg.testRepeatForeverMode, false);
    QVERIFY(a.historyCache.isEmpty() && a.appSdData.isEmpty());

    // Only the first object is changed. The second must stay empty, which shows that the lists and
    // the mode settings are not shared between objects.
    a.appSdData.append(std::make_shared<QLXOctRealSdData>());
    a.testModeCfg.testTime = QStringLiteral("00:01:00");
    QVERIFY(b.appSdData.isEmpty());
    QVERIFY(b.testModeCfg.testTime.isEmpty());
}

void TstCurves::storedRecordDefaults()
{
    QLXSlmRealSdData slm;
    // A record starts with id -1, so it cannot be mistaken for one with id 0.
    QCOMPARE(slm.id, -1);
    QVERIFY(slm.name.isEmpty() && slm.leqA.isEmpty() && slm.peakZ.isEmpty());
    QLXStatisticRealSdData st;
    QVERIFY(st.percentile5.isEmpty() && st.exposureA.isEmpty());
    QCOMPARE(QLXFFTRealSdData().id, -1);

    PaginatedList<QLXSlmRealSdData> page;
    QCOMPARE(page.page.value(), 0);
    QCOMPARE(page.total.value(), 0);
    QVERIFY(page.items.isEmpty());
}

void TstCurves::timeSeriesKeepsLast61Points()
{
    QLXTimeSeriesCurve c(QStringLiteral("LAF"));
    // Fills the curve exactly to its limit, with points from 0 to 60 seconds; none may be dropped
    // yet.
    for (int i = 0; i < 61; ++i)
        c.addData(at(i), i);
    QCOMPARE(c.values.size(), 61);
    QCOMPARE(c.times.size(), 61);

    // The point after that pushes out the oldest value together with its time. Both lists now
    // start at second 1, so value and time at the same index still belong together.
    c.addData(at(61), 61);
    QCOMPARE(c.values.size(), 61);
    QCOMPARE(c.times.size(), 61);
    QCOMPARE(c.values.first(), 1.0);
    QCOMPARE(c.times.first(), at(1));
    QCOMPARE(c.values.last(), 61.0);
    QCOMPARE(c.times.last(), at(61));

    // A NaN takes a place like any other value. It is checked with isnan because NaN does not
    // compare equal even to itself.
    c.addData(at(62), std::nan(""));
    QVERIFY(std::isnan(c.values.last()));
    QCOMPARE(c.values.size(), 61);
}

void TstCurves::setDataPairsOnlyCommonLength()
{
    QLXSeriesCurve c(QStringLiteral("LAeq"));
    // Both lists are kept at full length, but points are made for the shorter length: 5 x values
    // and 3 y values give 3 points.
    c.setData({1, 2, 3, 4, 5}, {10, 20, 30});
    QCOMPARE(c.xValues.size(), 5);
    QCOMPARE(c.yValues.size(), 3);
    QCOMPARE(c.points, (QList<QPointF>{{1, 10}, {2, 20}, {3, 30}}));

    // Now x is the shorter list. The three earlier points are replaced, not added to.
    c.setData({7}, {70, 80});
    QCOMPARE(c.points, (QList<QPointF>{{7, 70}}));
}

void TstCurves::setDataSharesTheGivenLists()
{
    QList<double> xs{1, 2}, ys{3, 4};
    QLXSeriesCurve c;
    c.setData(xs, ys);
    // QList shares its data until one copy is written to, and constData does not force a copy.
    // Equal addresses therefore show that the values were not duplicated.
    QCOMPARE(c.xValues.constData(), xs.constData());
    QCOMPARE(c.yValues.constData(), ys.constData());
}

void TstCurves::checkPauseData_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("nanPoints");
    // The expected count is the number of whole seconds in the gap minus one, and at least zero.
    // 5900 ms has 5 whole seconds and gives 4 points, while 1500 ms gives none. A time before the
    // last point also gives none.
    QTest::newRow("1 s apart") << 1000 << 0;
    QTest::newRow("1.5 s") << 1500 << 0;
    QTest::newRow("2 s") << 2000 << 1;
    QTest::newRow("3 s") << 3000 << 2;
    QTest::newRow("5 s") << 5000 << 4;
    QTest::newRow("5.9 s") << 5900 << 4;
    QTest::newRow("earlier") << -4000 << 0;
}

void TstCurves::checkPauseData()
{
    QFETCH(int, gapMs);
    QFETCH(int, nanPoints);
    QLXSlmHistCurveData c(QStringLiteral("LAF"));
    c.values.append(40);
    c.times.append(at(0));
    c.checkPauseData(at(0, gapMs));
    // The new row's own time is not added; the curve grows by the filler points alone.
    QCOMPARE(c.values.size(), 1 + nanPoints);
    QCOMPARE(c.times.size(), 1 + nanPoints);
    // The fillers lie one second apart after the last real point, each with NaN as its value,
    // which marks a gap rather than a level.
    for (int k = 1; k <= nanPoints; ++k) {
        QVERIFY(std::isnan(c.values[k]));
        QCOMPARE(c.times[k], at(k));
    }
}

void TstCurves::checkPauseDataOnEmptyCurveAddsNothing()
{
    QLXSlmHistCurveData c(QStringLiteral("LAF"));
    // Without a last point there is nothing to measure a gap from, however late the given time is.
    c.checkPauseData(at(100000));
    QVERIFY(c.values.isEmpty() && c.times.isEmpty());

    QLXHistCurveList list;
    QVERIFY(list.spectra.empty() && list.timeCurves.empty());
}

void TstCurves::checkPauseDataRejectsAbsurdGap()
{
    // A row time decades later is a clock jump: it must not fill memory.
    QLXSlmHistCurveData c(QStringLiteral("LAF"));
    c.values.append(40);
    c.times.append(at(0));
    // Thirty years in one-second steps would be more than 900 million filler points. The call
    // answers false and leaves both lists as they were.
    QVERIFY(!c.checkPauseData(at(0).addYears(30)));
    QCOMPARE(c.values.size(), 1);
    QCOMPARE(c.times.size(), 1);
}

QTEST_GUILESS_MAIN(TstCurves)
#include "tst_curves.moc"
