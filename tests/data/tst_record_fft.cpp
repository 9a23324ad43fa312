// The FFT record parser.

#include "data/fft/qlx_fft_history_data.h"
#include "support/test_env.h"

#include <QtTest>

namespace {
// The lines each test puts ahead of its own. The list comes back by value, so a test can append to
// the temporary with << and pass the result straight to load().
QStringList info()
{
    return {"AppName\tFFT",
            "SN\tS1",
            "Sensity\t50",
            "TestStartTime\t2024-03-01 10:00:00",
            "TestStopTime\t2024-03-01 10:00:01",
            "TestDurationTime\t1"};
}

// Two level columns and two rows one second apart. The levels differ by row, so a test can tell
// which row a value came from.
QStringList rows()
{
    return {"Header\tLAF\tLAS\tTime", "Value\t40\t50\t2024-03-01 10:00:00",
            "Value\t41\t51\t2024-03-01 10:00:01"};
}
} // namespace

class TstRecordFft : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the files, so that two loads within one test do not write to the same path.
    int m_files = 0;

    // Gives the record when loadFile() answered as expected, and null otherwise. A load that was
    // meant to fail therefore also returns a record, and QVERIFY on the result works for both
    // outcomes.
    std::unique_ptr<QLXFFTHistoryData> load(const QStringList &lines, bool expect = true)
    {
        const QString path = m_dir.filePath(QStringLiteral("fft%1.tsv").arg(++m_files));
        writeTestFile(path, lines.join(QLatin1Char('\n')).toUtf8());
        auto r = std::make_unique<QLXFFTHistoryData>(QStringLiteral("rec"), QString(), path, QLXAppType::fft);
        const bool ok = r->loadFile(path);
        if (ok != expect)
            qWarning("load gave %d (%s)", ok, qPrintable(r->loadError()));
        // The conditional makes a new value rather than naming r alone, so the move has to be
        // written out; a unique_ptr cannot be copied.
        return ok == expect ? std::move(r) : nullptr;
    }

private Q_SLOTS:
    void lastLineOfEachSpectrumCounts();
    void spectraNeedValueRows();
    void wideSpectrum();
    void displayContent_data();
    void displayContent();
    void headerNeedsLaf();
};

void TstRecordFft::lastLineOfEachSpectrumCounts()
{
    // Lp twice, LMin before it, no Leq or LMax: Lp (the second), then LMin.
    auto r = load(info() << "LMin\t1\t2\t3"
                         << "Lp\t9\t9" << rows() << "Lp\t4\tx\t6");
    QVERIFY(r);
    const auto &sp = r->curveList.spectra;
    QCOMPARE(sp.size(), size_t(2));
    QCOMPARE(sp[0].name, QStringLiteral("Lp"));
    // The cell that is not a number reads as 0 and keeps its place, so the 6 stays in the third
    // bin.
    QCOMPARE(sp[0].curve.yValues, (QList<double>{4, 0, 6}));
    QCOMPARE(sp[1].name, QStringLiteral("LMin"));
    QCOMPARE(sp[1].curve.name, QStringLiteral("LMin"));
    QCOMPARE(sp[1].curve.xValues, (QList<double>{1, 2, 3}));
    QCOMPARE(sp[1].curve.xValues.constData(), sp[0].curve.xValues.constData()); // shared
    // Both spectra carry the time of the last value row, even LMin, whose line stands before the
    // rows.
    for (const auto &s : sp)
        QCOMPARE(s.time, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1)));
    QCOMPARE(r->curveList.timeCurves.size(), size_t(2));
    // The time picks the row: 50 belongs to 10:00:00, while the last row has 51.
    QCOMPARE(r->getLastValues({"LAS"}, "2024-03-01 10:00:00"), QStringList{"50.0"});
}

// With a header but no value row the load still succeeds, yet neither spectra nor time curves are
// kept.
void TstRecordFft::spectraNeedValueRows()
{
    auto r = load(info() << "Header\tLAF\tTime"
                         << "Lp\t1\t2"
                         << "Leq\t1\t2");
    QVERIFY(r);
    QVERIFY(r->curveList.spectra.empty() && r->curveList.timeCurves.empty());
}

void TstRecordFft::wideSpectrum()
{
    QString lp = QStringLiteral("Lp");
    // Bin b holds b % 100 and a half: bin 1 is 1.5, and bin 24000 is 0.5 because 24000 % 100 is 0.
    for (int b = 1; b <= 24000; ++b)
        lp += QStringLiteral("\t%1.5").arg(b % 100);
    auto r = load(info() + rows() << lp);
    QVERIFY(r);
    const auto &c = r->curveList.spectra.at(0).curve;
    QCOMPARE(c.points.size(), 24000);
    QCOMPARE(c.points.first(), QPointF(1, 1.5));
    QCOMPARE(c.points.last(), QPointF(24000, 0.5));
}

void TstRecordFft::displayContent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three cells") << "DisplayContent\tA-weighted\t-"
                                 << "A-weighted";
    QTest::newRow("two cells is info") << "DisplayContent\tA-weighted"
                                       << "";
}

void TstRecordFft::displayContent()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // An earlier valid line shows both effects: a three-cell line after it replaces "first", a
    // two-cell line leaves it standing.
    auto r = load(info() << "DisplayContent\tfirst\tx" << line);
    QVERIFY(r);
    QCOMPARE(r->displayContent, expected.isEmpty() ? QStringLiteral("first") : expected);
    auto only = load(info() << line);
    QCOMPARE(only->displayContent, expected);
    // A line is either display content or an info entry, never both.
    QCOMPARE(only->info.contains("DisplayContent"), expected.isEmpty());
}

void TstRecordFft::headerNeedsLaf()
{
    QVERIFY(load(info() << "Header\tLAS\tTime"
                        << "Value\t40\t2024-03-01 10:00:00",
                 false));
    // LAF is present here; the load fails because the time cell has no date.
    QVERIFY(load(info() << "Header\tLAF\tTime"
                        << "Value\t40\t10:00:00",
                 false));
}

QTEST_GUILESS_MAIN(TstRecordFft)
#include "tst_record_fft.moc"
