#pragma once
// Writes valid record files of every measuring app from a fixed seed: info
// lines, header, value rows one second apart (with chosen pauses, wide and
// short rows, NaN cells), octave bands, statistics distributions and FFT
// spectra, levels with one or two decimals, "\n" or "\r\n" line ends. Every value can be recomputed from the
// spec, so tests compare parsed records against it without storing them.

#include "data/qlx_chart_type.h"
#include "utils/qlx_app_type.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <set>
#include <vector>

struct RecordSpec
{
    QLXAppType app = QLXAppType::slm;
    int rows = 10;
    quint32 seed = 1;
    QString start = QStringLiteral("2024-03-01 10:00:00"); // wall-clock time of row 0
    bool crlf = false;
    QMap<int, int> pauses;   // row -> seconds missing before it (its step is 1 + that)
    std::set<int> wideRows;  // rows with one value cell more, before the time
    std::set<int> shortRows; // rows with the field of column 2 left empty
    int nanEvery = 0;        // every n-th value cell of a row is "NaN" (0: none)
    int decimals = 1;        // of every level: 1 (tenths) or 2 (hundredths)
    int extraColumns = 0;    // level columns "X1", "X2" ... after the app's keys
    QString sn = QStringLiteral("QLX7400-0001");
    QString sensity = QStringLiteral("3.16");
    QLXLnType lnType = QLXLnType::ln;             // statistics: the kind named by "ChartType"
    int lnValues = 100;                           // statistics: values of an "LNChartData" row
    int slValues = 60;                            // statistics: values of an "SLChartData" row
    int fftBins = 64;                             // FFT: bins of each spectrum line
    bool fftSpectra = true;                       // FFT: write the four spectrum lines
    QString displayContent = QStringLiteral("A"); // FFT: "" writes no DisplayContent line
};

class RecordGenerator
{
public:
    static QByteArray generate(const RecordSpec &spec);
    static bool write(const QString &path, const RecordSpec &spec);

    // The header cells, "Header" and the time column included.
    static QStringList header(const RecordSpec &spec);
    // Index of the first time-curve column of the header (the "LAF" column).
    static int firstCurveColumn(const RecordSpec &spec);
    // The band columns' keys and frequencies of an octave record.
    static QStringList bandKeys();
    static QList<double> bandFrequencies(QLXAppType app);
    static QString bandLabel(double hz);

    // Epoch ms of row `row` (wall-clock taken as UTC, as in the tests).
    static qint64 rowTime(const RecordSpec &spec, int row);
    static QString rowTimeText(const RecordSpec &spec, int row);
    // The value written in header column `column` of a row (NaN for "NaN").
    static double cellValue(const RecordSpec &spec, int row, int column);
    // Value `index` of a row's distribution of kind `type`.
    static double distributionValue(const RecordSpec &spec, int row, QLXLnType type, int index);
    // Bin `bin` (from 1) of FFT spectrum `spectrum` (0 Lp, 1 Leq, 2 LMax, 3 LMin).
    static double binValue(const RecordSpec &spec, int spectrum, int bin);

    // A row a second through the night of a change of summer time (Berlin
    // and New York, spring and autumn), the rows truly a second apart: from
    // a meter kept on standard time, whose written times run on through the
    // change (`ownClock`), or from one that follows the zone (a jump ahead in
    // spring, the hour again in autumn).
    struct ChangeNight
    {
        QByteArray name;
        QByteArray zone;
        RecordSpec spec;
        bool ownClock;
    };
    static std::vector<ChangeNight> changeNights(QLXAppType app = QLXAppType::slm);
};
