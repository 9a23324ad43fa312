// Generated record files of every measuring app, read back and compared with
// what the generator wrote.

#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "support/record_generator.h"
#include "utils/qlx_functions.h"

#include <QtTest>
#include <cmath>

// Lets QTest::addColumn and QFETCH carry a RecordSpec through the test table.
Q_DECLARE_METATYPE(RecordSpec)

namespace {
// NaN is unequal even to itself, so two NaN cells need their own case. Other values must match
// exactly, with no tolerance: the reader has to arrive at the very double the generator gives.
bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Both octave types share one class and differ only in the app passed on. There is no default
// label, so a compiler that checks switches can point out an app type that has no case here.
std::unique_ptr<QLXHistoryData> makeRecord(QLXAppType app, const QString &path)
{
    switch (app) {
    case QLXAppType::slm:
        return std::make_unique<QLXSLMHistoryData>("rec", QString(), path, app);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return std::make_unique<QLXOctHistoryData>("rec", QString(), path, app);
    case QLXAppType::statistic:
        return std::make_unique<QLXStatisticsHistoryData>("rec", QString(), path, app);
    case QLXAppType::fft:
        return std::make_unique<QLXFFTHistoryData>("rec", QString(), path, app);
    }
    return nullptr;
}

// The rows of the header's width, which alone feed the time curves.
std::vector<int> fullRows(const RecordSpec &spec)
{
    // With 50 rows, row 5 wide and rows 6 and 40 short, 47 remain and row 7 follows row 4. The
    // comparison then expects the time between those two to be filled like a pause.
    std::vector<int> rows;
    for (int r = 0; r < spec.rows; ++r)
        if (!spec.wideRows.count(r) && !spec.shortRows.count(r))
            rows.push_back(r);
    return rows;
}

// Compares every time curve point by point, pauses included.
bool checkTimeCurves(const std::vector<QLXSlmHistCurveData> &curves, const RecordSpec &spec)
{
    const QStringList head = RecordGenerator::header(spec);
    const std::vector<int> rows = fullRows(spec);
    // Octave band columns give spectra, not curves; they follow the others.
    qsizetype columns = head.size() - 2;
    // Each band key has one column per frequency, so the product of both counts is taken off. The
    // 2 already taken off stands for the row label and the time cell.
    if (spec.app == QLXAppType::oct1 || spec.app == QLXAppType::oct3)
        columns -= RecordGenerator::bandKeys().size() * RecordGenerator::bandFrequencies(spec.app).size();
    if (curves.size() != size_t(columns)) {
        qWarning("%zu curves for %lld columns", curves.size(), qlonglong(columns));
        return false;
    }
    for (size_t c = 0; c < curves.size(); ++c) {
        const auto &curve = curves[c];
        // The + 1 skips the row label in the header. All curves must use the first one's time
        // storage, not merely equal times.
        if (curve.name != head[qsizetype(c) + 1] || !curve.times.sharesStorageWith(curves[0].times))
            return false;
        // Here i walks the points of the curve, fill points included, while k walks only the rows
        // of full width.
        qsizetype i = 0;
        qint64 last = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            const qint64 t = RecordGenerator::rowTime(spec, rows[k]);
            // Each whole second missing between two rows must be a NaN point. For rows at 10 s and
            // 15 s, fill starts at 4000 and steps down to 1000, which expects points at 11, 12, 13
            // and 14 s. Rows one second apart give 0 and no fill, and nothing is filled before the
            // first row.
            for (qint64 fill = k ? t - last - 1000 : 0; fill >= 1000; fill -= 1000, ++i)
                if (!std::isnan(curve.values[i]) || curve.times.msecsAt(i) != t - fill)
                    return false;
            if (i >= curve.values.size() || curve.times.msecsAt(i) != t ||
                !sameValue(curve.values[i], RecordGenerator::cellValue(spec, rows[k], int(c) + 1))) {
                qWarning("curve %s differs at point %lld", qPrintable(curve.name), qlonglong(i));
                return false;
            }
            ++i;
            last = t;
        }
        // Points left over after the last row are an error too, in the values as well as in the
        // times.
        if (i != curve.values.size() || i != curve.times.size())
            return false;
    }
    return true;
}
} // namespace

class TstRecordGenerated : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void generatedRecordsLoad_data();
    void generatedRecordsLoad();
};

void TstRecordGenerated::generatedRecordsLoad_data()
{
    QTest::addColumn<RecordSpec>("spec");
    QTest::addColumn<bool>("loads");
    for (QLXAppType app : kAllAppTypes) {
        const QByteArray name = qlxapp::cfgKey(app).toLatin1();
        RecordSpec plain;
        plain.app = app;
        plain.rows = 50;
        QTest::newRow(name + " plain") << plain << true;

        RecordSpec rich = plain;
        rich.seed = 7;
        rich.crlf = true;
        rich.pauses = {{10, 1}, {20, 5}, {21, 0}, {30, 3600}};
        rich.nanEvery = 7;
        // Starts half a minute before midnight, so that the rows run on into the next day, month
        // and year.
        rich.start = QStringLiteral("2024-12-31 23:59:30");
        QTest::newRow(name + " crlf, pauses, NaN, new year") << rich << true;

        // Rows with more or fewer cells than the header. Where they are tolerated they stay out of
        // the time curves; for the other apps the whole load is expected to fail.
        RecordSpec odd = plain;
        odd.wideRows = {5};
        odd.shortRows = {6, 40};
        // SLM and octave rows must reach the header's time cell.
        const bool lenient = app == QLXAppType::statistic || app == QLXAppType::fft;
        QTest::newRow(name + " wide and short rows") << odd << lenient;

        RecordSpec hundredths = plain;
        hundredths.decimals = 2;
        hundredths.seed = 5;
        QTest::newRow(name + " two decimals") << hundredths << true;
    }
}

void TstRecordGenerated::generatedRecordsLoad()
{
    QFETCH(RecordSpec, spec);
    QFETCH(bool, loads);
    // The file is named after the data row, so each has its own. A slash in the tag would be taken
    // for a directory.
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace('/', '_') + ".tsv");
    QVERIFY(RecordGenerator::write(path, spec));
    // The app type must be readable from the file alone, before a record class is chosen for it.
    QCOMPARE(QLXBaseData::loadAppType(path), std::optional(spec.app));
    auto record = makeRecord(spec.app, path);
    QCOMPARE(record->loadFile(path), loads);
    if (!loads)
        return;
    QVERIFY(checkTimeCurves(record->recordTimeCurves(), spec));
    // Levels of one or two decimals take two bytes; NaN cells too.
    for (const auto &c : record->recordTimeCurves())
        QVERIFY(c.values.isCompact());
    QCOMPARE(record->sn, spec.sn);
    QCOMPARE(record->startTime, RecordGenerator::rowTimeText(spec, 0));
    QCOMPARE(record->stopTime, RecordGenerator::rowTimeText(spec, spec.rows - 1));
    const int last = spec.rows - 1;
    QCOMPARE(record->getLastValues({"LAF"}, record->rangeStopText.value()),
             QStringList{QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, last, 1))});

    // The checks above hold for every app; the branches below add what each kind of record stores
    // besides its time curves. An SLM record matches none of them and is finished here.
    if (auto *oct = dynamic_cast<QLXOctHistoryData *>(record.get())) {
        const QStringList keys = RecordGenerator::bandKeys();
        const QList<double> freqs = RecordGenerator::bandFrequencies(spec.app);
        QCOMPARE(oct->curveList.spectrumTable.size(), size_t(spec.rows) * size_t(keys.size()));
        // Counts the columns that are neither label, time nor band. Bands start right after them,
        // so band b of key k is at column 1 + ordinary + k * frequencies + b. With 5 ordinary
        // columns and 10 frequencies, band 2 of key 1 would be column 18.
        const int ordinary = int(RecordGenerator::header(spec).size()) - 2 - int(keys.size() * freqs.size());
        // The first, middle and last rows stand for all: 0, 25 and 49 of 50.
        for (int r : {0, spec.rows / 2, last})
            for (int k = 0; k < keys.size(); ++k) {
                // The table runs row by row with one spectrum per key, so a row's spectra lie side
                // by side. With 3 keys, key 1 of row 2 would be entry 7.
                const QLXHistCurveData s =
                    oct->curveList.spectrumTable[size_t(r) * size_t(keys.size()) + size_t(k)];
                QCOMPARE(s.name, keys[k]);
                QCOMPARE(s.time.toMSecsSinceEpoch(), RecordGenerator::rowTime(spec, r));
                QCOMPARE(s.curve.xValues, freqs);
                for (int b = 0; b < freqs.size(); ++b)
                    QVERIFY(sameValue(
                        s.curve.yValues[b],
                        RecordGenerator::cellValue(spec, r, 1 + ordinary + k * int(freqs.size()) + b)));
            }
        // Every spectrum shares its x values with the first.
        QCOMPARE(oct->curveList.spectrumTable.back().curve.xValues.constData(),
                 oct->curveList.spectrumTable.front().curve.xValues.constData());
    } else if (auto *st = dynamic_cast<QLXStatisticsHistoryData *>(record.get())) {
        QCOMPARE(st->lnType, std::optional(spec.lnType));
        QCOMPARE(st->curveList.spectrumTable.size(), size_t(spec.rows));
        // The number of values depends on which kind of distribution the record holds.
        const int n = spec.lnType == QLXLnType::ln ? spec.lnValues : spec.slValues;
        for (int r : {0, last}) {
            const QLXHistCurveData d = st->curveList.spectrumTable[size_t(r)];
            QCOMPARE(d.name, QStringLiteral("LAF"));
            QCOMPARE(d.curve.yValues.size(), n);
            // The x values of a distribution end at n - 1, whereas the FFT points below end at the
            // number of bins.
            QCOMPARE(d.curve.xValues.last(), double(n - 1));
            for (int i = 0; i < n; ++i)
                QCOMPARE(d.curve.yValues[i], RecordGenerator::distributionValue(spec, r, spec.lnType, i));
        }
    } else if (auto *fft = dynamic_cast<QLXFFTHistoryData *>(record.get())) {
        // An FFT record keeps four spectra for the whole file rather than some for each row, all
        // at the last row's time.
        QCOMPARE(fft->curveList.spectra.size(), size_t(4));
        QCOMPARE(fft->displayContent, spec.displayContent);
        for (int s = 0; s < 4; ++s) {
            const auto &sp = fft->curveList.spectra[size_t(s)];
            QCOMPARE(sp.time.toMSecsSinceEpoch(), RecordGenerator::rowTime(spec, last));
            QCOMPARE(sp.curve.yValues.size(), spec.fftBins);
            QCOMPARE(sp.curve.points.size(), spec.fftBins);
            // Bins count from 1, so the last point's x equals the bin count. Passing s to
            // binValue() also ties each spectrum to its position in the list.
            QCOMPARE(sp.curve.points.last(),
                     QPointF(spec.fftBins, RecordGenerator::binValue(spec, s, spec.fftBins)));
        }
    }
}

QTEST_GUILESS_MAIN(TstRecordGenerated)
#include "tst_record_generated.moc"
