/*
 * Generates the text of a record file from a RecordSpec and tells tests which values and times to
 * expect in it. Every level comes from a hash of seed, row, stream and index, so nothing is
 * stored: generate() and the value functions work out the same number independently. Row times are
 * wall-clock seconds, with the spec's pauses added, and never pass through a time zone. A change
 * to the hash, the column order or the numbering of streams must reach both the writer and the
 * value functions.
 */
#include "support/record_generator.h"

#include "support/test_env.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {
// The order of these lists is the order of the columns, and the position of a key goes into the
// hash of its values. "LAF" has to stay first, since firstCurveColumn() relies on it.
const QStringList kSlmKeys = {"LAF",    "LAS",    "LAI",    "LCF",    "LCS",    "LCI",    "LZF",    "LZS",
                              "LZI",    "LAeq",   "LCeq",   "LZeq",   "LApeak", "LCpeak", "LZpeak", "LAFMax",
                              "LAFMin", "LASMax", "LASMin", "LAIMax", "LAIMin", "LCFMax", "LCFMin", "LCSMax",
                              "LCSMin", "LZFMax", "LZFMin", "LAE",    "LCE",    "LZE"};
const QStringList kOctKeys = {"LAF", "LAS", "LAI",  "LCF",  "LCS",  "LCI",    "LZF",
                              "LZS", "LZI", "LAeq", "LCeq", "LZeq", "LApeak", "LCpeak"};
const QStringList kStatKeys = {
    "LAF",    "LAS",    "LAI",    "LCF",    "LCS",    "LCI",    "LZF",    "LZS",    "LZI",    "LAF 5",
    "LAF 10", "LAF 50", "LAF 90", "LAF 95", "LAE",    "EA",     "LAFSD",  "LASSD",  "LAISD",  "LCFSD",
    "LCSSD",  "LCISD",  "LZFSD",  "LZSSD",  "LZISD",  "LAeq",   "LApeak", "LAFMax", "LAFMin", "LASMax",
    "LASMin", "LAIMax", "LAIMin", "LCeq",   "LCpeak", "LCFMax", "LCFMin", "LCSMax", "LCSMin", "LCIMax",
    "LCIMin", "LZeq",   "LZpeak", "LZFMax", "LZFMin", "LZSMax", "LZSMin", "LZIMax", "LZIMin"};
const QStringList kFftKeys = {"LAF", "LAS", "LCF", "LZF", "LAeq", "LCeq", "LZeq", "LAFMax", "LAFMin"};
const char *const kSpectra[] = {"Lp", "Leq", "LMax", "LMin"};

// The SplitMix64 step: neighbouring inputs give unrelated outputs, and the unsigned arithmetic
// wraps by design.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A level from 30 to 119.9 (or 119.99) dB in steps of the last decimal,
// fixed by seed and position: its value times 10 (or 100).
int steps(const RecordSpec &spec, int row, int stream, int index)
{
    // The low byte holds the stream, so the streams of one seed stay apart: 0 for row cells, 1 and
    // 2 for the LN and SL distributions, 3 to 6 for the four spectra. Row and index are mixed in
    // one after the other, so swapping them gives another value.
    const quint64 h =
        mix(mix(mix(quint64(spec.seed) << 8 | quint64(stream)) ^ quint64(row)) ^ quint64(index));
    return spec.decimals == 2 ? 3000 + int(h % 9000) : 300 + int(h % 900);
}

double levelOf(const RecordSpec &spec, int steps)
{
    // Dividing a whole number by 10 or 100 gives the double nearest to the decimal, the same one a
    // correctly rounding parser gets from the text of appendLevel(). Tests can therefore compare
    // exactly.
    return spec.decimals == 2 ? steps / 100.0 : steps / 10.0;
}

void appendLevel(std::string &out, const RecordSpec &spec, int t)
{
    // Digits are taken from the integer, which avoids rounding and locale: 7503 at two decimals
    // becomes "75.03", 757 at one decimal "75.7". Any other value of decimals counts as one.
    const int scale = spec.decimals == 2 ? 100 : 10;
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, t / scale);
    out.append(buf, r.ptr);
    out.push_back('.');
    if (scale == 100)
        out.push_back(char('0' + t / 10 % 10));
    out.push_back(char('0' + t % 10));
}

qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Counts years from March, so the leap day comes last and January and February belong to the
    // year before. 1970-01-01 becomes year 1969, day 306 of it, and the result is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // For months after February the -3 turns into a large unsigned number, and the sum wraps back
    // to m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

qint64 wallSeconds(const QString &text)
{
    const QByteArray b = text.toLatin1();
    // Fields are read at fixed positions of "yyyy-MM-dd hh:mm:ss"; one that is missing or not a
    // number counts as 0.
    auto num = [&](int at, int len) { return b.mid(at, len).toInt(); };
    return daysFromCivil(num(0, 4), unsigned(num(5, 2)), unsigned(num(8, 2))) * 86400 + num(11, 2) * 3600 +
           num(14, 2) * 60 + num(17, 2);
}

void appendTime(std::string &out, qint64 secs)
{
    // The reverse of daysFromCivil(). Division and remainder round toward zero, so secs must not
    // be negative.
    qint64 z = secs / 86400 + 719468;
    const qint64 sod = secs % 86400;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives 10, which the lines below turn into January 1 of
    // the following year.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = qint64(yoe) + era * 400 + (m <= 2);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", (long long)y, m, d,
                  (long long)(sod / 3600), (long long)(sod / 60 % 60), (long long)(sod % 60));
    out.append(buf);
}

qint64 rowSeconds(const RecordSpec &spec, int row)
{
    // Rows are one second apart. A pause moves its own row and all later ones, and a negative one
    // sets the clock back. Stopping at the first later key needs the keys in ascending order.
    qint64 s = wallSeconds(spec.start) + row;
    for (auto it = spec.pauses.cbegin(); it != spec.pauses.cend() && it.key() <= row; ++it)
        s += it.value();
    return s;
}

const char *appName(QLXAppType app)
{
    switch (app) {
    case QLXAppType::slm:
        return "SLM";
    case QLXAppType::statistic:
        return "STATISTICS";
    case QLXAppType::oct1:
        return "1/1 OCT";
    case QLXAppType::oct3:
        return "1/3 OCT";
    case QLXAppType::fft:
        return "FFT";
    }
    return "";
}
} // namespace

QStringList RecordGenerator::bandKeys()
{
    return {QStringLiteral("LAeq"), QStringLiteral("LAFMax"), QStringLiteral("LAFMin")};
}

QList<double> RecordGenerator::bandFrequencies(QLXAppType app)
{
    // Every app except oct1 gets the 36 third-octave bands, so callers should ask only for the two
    // octave apps.
    if (app == QLXAppType::oct1)
        return {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    return {12.5, 16,   20,   25,   31.5, 40,    50,    63,    80,    100,   125,   160,
            200,  250,  315,  400,  500,  630,   800,   1000,  1250,  1600,  2000,  2500,
            3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000, 25000, 31500, 40000};
}

QString RecordGenerator::bandLabel(double hz)
{
    // The number is written in its shortest form: 31500 becomes "31.5kHz", 1000 "1kHz" and 12.5
    // "12.5Hz".
    if (hz >= 1000)
        return QString::number(hz / 1000) + QStringLiteral("kHz");
    return QString::number(hz) + QStringLiteral("Hz");
}

QStringList RecordGenerator::header(const RecordSpec &spec)
{
    QStringList h{QStringLiteral("Header")};
    switch (spec.app) {
    case QLXAppType::slm:
        h += kSlmKeys;
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        h += kOctKeys;
        // All bands of one key come before the next key. With 14 keys ahead of them, "LAeq-31.5Hz"
        // of oct1 is column 15 and "LAFMax-31.5Hz" column 25.
        for (const QString &key : bandKeys())
            for (double f : bandFrequencies(spec.app))
                h << key + QLatin1Char('-') + bandLabel(f);
        break;
    case QLXAppType::statistic:
        h += kStatKeys;
        break;
    case QLXAppType::fft:
        h += kFftKeys;
        break;
    }
    for (int i = 1; i <= spec.extraColumns; ++i)
        h << QStringLiteral("X%1").arg(i);
    h << QStringLiteral("Time");
    return h;
}

int RecordGenerator::firstCurveColumn(const RecordSpec &)
{
    return 1; // every layout starts with "LAF"
}

qint64 RecordGenerator::rowTime(const RecordSpec &spec, int row)
{
    // Milliseconds of the wall clock read as if it were UTC, not the instant in the zone where the
    // meter stands.
    return rowSeconds(spec, row) * 1000;
}

QString RecordGenerator::rowTimeText(const RecordSpec &spec, int row)
{
    std::string s;
    appendTime(s, rowSeconds(spec, row));
    return QString::fromStdString(s);
}

double RecordGenerator::cellValue(const RecordSpec &spec, int row, int column)
{
    // The gaps run diagonally: with nanEvery 5, row 7 has them in columns 2, 7, 12 and so on, row
    // 8 one further right. With 1 every cell is NaN. Columns count from 1, as in the header.
    if (spec.nanEvery > 0 && column % spec.nanEvery == row % spec.nanEvery)
        return std::numeric_limits<double>::quiet_NaN();
    return levelOf(spec, steps(spec, row, 0, column));
}

double RecordGenerator::distributionValue(const RecordSpec &spec, int row, QLXLnType type, int index)
{
    return levelOf(spec, steps(spec, row, type == QLXLnType::ln ? 1 : 2, index));
}

double RecordGenerator::binValue(const RecordSpec &spec, int spectrum, int bin)
{
    // Spectra belong to the whole record, so the row is fixed at 0. Bins count from 1, as
    // generate() writes them, while distribution values count from 0.
    return levelOf(spec, steps(spec, 0, 3 + spectrum, bin));
}

QByteArray RecordGenerator::generate(const RecordSpec &spec)
{
    const char *eol = spec.crlf ? "\r\n" : "\n";
    const QStringList head = header(spec);
    // The first cell, "Header", and the last, "Time", are no values.
    const int columns = int(head.size()) - 2; // value cells of a row
    std::string out;
    out.reserve(size_t(spec.rows) * size_t(columns * 6 + 40));
    auto line = [&](std::initializer_list<QString> cells) {
        bool first = true;
        for (const QString &c : cells) {
            if (!first)
                out.push_back('\t');
            first = false;
            out += c.toStdString();
        }
        out += eol;
    };
    std::string startText, stopText;
    appendTime(startText, rowSeconds(spec, 0));
    // A record without rows takes the time of row 0 for its stop as well, which keeps the header
    // complete.
    appendTime(stopText, rowSeconds(spec, std::max(0, spec.rows - 1)));
    line({QStringLiteral("AppName"), QString::fromLatin1(appName(spec.app))});
    line({QStringLiteral("DeviceName"), QStringLiteral("QLX7400")});
    if (!spec.sn.isEmpty())
        line({QStringLiteral("SN"), spec.sn});
    if (!spec.sensity.isEmpty())
        line({QStringLiteral("Sensity"), spec.sensity});
    line({QStringLiteral("CalDate"), QStringLiteral("2024-01-15")});
    line({QStringLiteral("TestStartTime"), QString::fromStdString(startText)});
    line({QStringLiteral("TestStopTime"), QString::fromStdString(stopText)});
    // The duration counts measured seconds and leaves pauses out: 5400 rows give "5399s" even when
    // start and stop lie an hour further apart.
    line({QStringLiteral("TestDurationTime"),
          QString::number(std::max(0, spec.rows - 1)) + QStringLiteral("s")});
    // The type chosen here affects this line alone; both distributions are written after each row.
    if (spec.app == QLXAppType::statistic)
        line({QStringLiteral("ChartType"),
              spec.lnType == QLXLnType::ln ? QStringLiteral("LAF-LN") : QStringLiteral("LAF-SL")});
    out += head.join(QLatin1Char('\t')).toStdString();
    out += eol;

    for (int r = 0; r < spec.rows; ++r) {
        out += "Value";
        const bool shortRow = spec.shortRows.count(r) > 0;
        for (int c = 1; c <= columns; ++c) {
            out.push_back('\t');
            if (shortRow && c == 2)
                continue; // an empty field: the row has one cell less
            // The value serves only to find the NaN cells. The digits come from steps() with the
            // same arguments, so both agree.
            const double v = cellValue(spec, r, c);
            if (std::isnan(v))
                out += "NaN";
            else
                appendLevel(out, spec, steps(spec, r, 0, c));
        }
        // The extra cell pushes the time one column past its heading. cellValue() knows neither
        // this cell nor the field left empty in a short row.
        if (spec.wideRows.count(r))
            out += "\t50.0";
        out.push_back('\t');
        appendTime(out, rowSeconds(spec, r));
        out += eol;
        if (spec.app == QLXAppType::statistic) {
            for (QLXLnType type : {QLXLnType::ln, QLXLnType::sl}) {
                out += type == QLXLnType::ln ? "LNChartData" : "SLChartData";
                const int n = type == QLXLnType::ln ? spec.lnValues : spec.slValues;
                for (int i = 0; i < n; ++i) {
                    out.push_back('\t');
                    appendLevel(out, spec, steps(spec, r, type == QLXLnType::ln ? 1 : 2, i));
                }
                out.push_back('\t');
                appendTime(out, rowSeconds(spec, r));
                out += eol;
            }
        }
    }
    // The spectra follow once after all rows and carry no time. The display line does not depend
    // on them and is written even when they are switched off.
    if (spec.app == QLXAppType::fft) {
        if (spec.fftSpectra)
            for (int s = 0; s < 4; ++s) {
                out += kSpectra[s];
                for (int b = 1; b <= spec.fftBins; ++b) {
                    out.push_back('\t');
                    appendLevel(out, spec, steps(spec, 0, 3 + s, b));
                }
                out += eol;
            }
        if (!spec.displayContent.isEmpty())
            line({QStringLiteral("DisplayContent"), spec.displayContent, QStringLiteral("-")});
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

bool RecordGenerator::write(const QString &path, const RecordSpec &spec)
{
    return writeTestFile(path, generate(spec));
}

std::vector<RecordGenerator::ChangeNight> RecordGenerator::changeNights(QLXAppType app)
{
    struct Night
    {
        const char *zone;
        const char *start; // half an hour before the change
        bool spring;
    };
    std::vector<ChangeNight> out;
    for (const Night &n : {Night{"Europe/Berlin", "2026-03-29 01:30:00", true},
                           Night{"Europe/Berlin", "2026-10-25 01:30:00", false},
                           Night{"America/New_York", "2026-03-08 01:30:00", true},
                           Night{"America/New_York", "2026-11-01 00:30:00", false}}) {
        const QByteArray name = QByteArray(n.zone) + (n.spring ? " spring" : " autumn");
        RecordSpec standard;
        standard.app = app;
        standard.start = QString::fromLatin1(n.start);
        // Two hours without a jump: from 01:30:00 to 03:29:59, in spring straight through the hour
        // that the zone's clocks skip.
        standard.rows = 7200;
        out.push_back({name + ", meter on standard time", n.zone, standard, true});
        RecordSpec follows = standard;
        follows.rows = n.spring ? 5400 : 10800;
        // In spring row 1800 reads 03:00:00 right after 01:59:59. In the Berlin autumn row 5400
        // goes from 02:59:59 back to 02:00:00, so that hour appears twice, and the 10800 rows
        // reach 03:29:59.
        follows.pauses = {{n.spring ? 1800 : 5400, n.spring ? 3600 : -3600}};
        out.push_back({name + ", meter following the zone", n.zone, follows, false});
    }
    return out;
}
