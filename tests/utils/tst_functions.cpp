// The shared number, label, name and file helpers.
#include "platform/ui_hooks.h"
#include "support/held_sync.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <cmath>

namespace {
// Scripted answers for the file dialogs. A test fills the public fields first, installs the object
// and then reads back what the code asked for. No override awaits anything, so a picker is not
// held up waiting for a user.
class FakeDialogs : public FileDialogs
{
public:
    QString chosen;
    // Used from the second opening on. Once the list is empty, saveFile falls back to `chosen`
    // again.
    QStringList thenChosen; // what later openings of the dialog give, in turn
    QString seenName, seenTitle, seenExt;
    // Grows by one name per opening and is not cleared, so its size also tells saveFile which
    // opening this is.
    QStringList seenNames;
    QStringList files;
    QList<Replace> answers; // to "replace?", in turn; cancel once they run out
    QStringList asked;
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return files; }
    QCoro::Task<QString> saveFile(QString title, QString name, QString ext) override
    {
        seenTitle = title;
        seenName = name;
        // Must come before the answer is picked: the size test below counts the current opening.
        // At the first opening the size is 1 and `chosen` is given; from 2 on, `thenChosen` is
        // used.
        seenNames << name;
        seenExt = ext;
        // With `chosen` "x" and `thenChosen` {"y"}, the openings give "x", "y" and then "x" again,
        // since takeFirst uses an entry up.
        QString answer = seenNames.size() > 1 && !thenChosen.isEmpty() ? thenChosen.takeFirst() : chosen;
        co_return answer;
    }
    QCoro::Task<Replace> askReplace(QString path) override
    {
        // Noted before the answer is looked up, so a question that falls through to cancel is
        // recorded too.
        asked << path;
        // Cancel as the fallback ends the exchange: code that asks more often than the test
        // planned gets no second "choose again" and cannot loop.
        co_return answers.isEmpty() ? Replace::cancel : answers.takeFirst();
    }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};
// The whole file, or a marker text if it cannot be opened. The marker keeps a missing file from
// passing as an empty one, so a comparison with the expected bytes fails and shows why.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
} // namespace
// Lets a list of answers be a column of test data, stored with addColumn and read back with
// QFETCH. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<FileDialogs::Replace>)

class TstFunctions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then the slot without
    // the suffix runs once for each row. Renaming one of a pair without the other breaks the link.
    void strToDouble_data();
    void strToDouble();
    void stringAsFixed_data();
    void stringAsFixed();
    void everyHundredthRoundsAsWritten();
    void stringAsFixedRejectsNonNumbers();
    void trimTrailingZeros_data();
    void trimTrailingZeros();
    void formatBytes_data();
    void formatBytes();
    void convertHzDouble();
    void bytesToFloat();
    void appNames();
    void ipAddresses_data();
    void ipAddresses();
    void saveFilePicker();
    void savePathKeepsTheTypedName_data();
    void savePathKeepsTheTypedName();
    void replaceIsAskedAboutThePathWritten_data();
    void replaceIsAskedAboutThePathWritten();
    void visibleText_data();
    void visibleText();
    void fitFileName_data();
    void fitFileName();
    void fittedNamesStayApart();
    void openFilePickerHandsOverInOrder();
    void csvFile();
    void csvShortColumnWritesNothing();
    void pdfColour();
};

// Text that is not a number as a whole is expected to give 0, not an error and not the part that
// could be read. Blanks around the number are allowed, blanks inside it are not.
void TstFunctions::strToDouble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << QStringLiteral("") << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
    QTest::newRow("blanks around") << QStringLiteral("  12.5 \t") << 12.5;
    QTest::newRow("sign") << QStringLiteral("+3") << 3.0;
    QTest::newRow("negative") << QStringLiteral("-45.25") << -45.25;
    QTest::newRow("leading dot") << QStringLiteral(".5") << 0.5;
    QTest::newRow("trailing dot") << QStringLiteral("5.") << 5.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0;
    QTest::newRow("exponent sign") << QStringLiteral("2.5E-1") << 0.25;
    // The point is the one decimal sign. "1,5" gives neither 1.5 nor the leading 1, but 0 like
    // other unreadable text.
    QTest::newRow("comma") << QStringLiteral("1,5") << 0.0;
    QTest::newRow("hex") << QStringLiteral("0x10") << 0.0;
    QTest::newRow("lone sign") << QStringLiteral("-") << 0.0;
    QTest::newRow("bare exponent") << QStringLiteral("1e") << 0.0;
    QTest::newRow("infinity") << QStringLiteral("-Infinity") << -qInf();
    QTest::newRow("inner blank") << QStringLiteral("1 2") << 0.0;
    // 1e400 is beyond the largest double, about 1.8e308. The result is infinity, which keeps "too
    // large" apart from the 0 given for unreadable text.
    QTest::newRow("huge") << QStringLiteral("1e400") << qInf();
}

void TstFunctions::strToDouble()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(QLXFunctions::strToDouble(text), value);
    // NaN is unequal to everything, itself included, so it is tested with isnan. The check does
    // not depend on the row and simply repeats with each one.
    QVERIFY(std::isnan(QLXFunctions::strToDouble(QStringLiteral("NaN"))));
}

// One decimal, with halves going away from zero. What counts as a half is decided by the decimal
// digits of the number, not by the binary value nearest to it.
void TstFunctions::stringAsFixed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("half up") << QStringLiteral("45.25") << QStringLiteral("45.3");
    QTest::newRow("half away negative") << QStringLiteral("-45.25") << QStringLiteral("-45.3");
    QTest::newRow("quarter") << QStringLiteral("0.25") << QStringLiteral("0.3");
    QTest::newRow("three quarters") << QStringLiteral("0.75") << QStringLiteral("0.8");
    // Halves as written, whatever the double holds: 0.35 is 0.34999..., 46.45 is 46.4500...1.
    QTest::newRow("written half held below") << QStringLiteral("0.35") << QStringLiteral("0.4");
    QTest::newRow("written half held below, small") << QStringLiteral("0.15") << QStringLiteral("0.2");
    QTest::newRow("written half held above") << QStringLiteral("46.45") << QStringLiteral("46.5");
    QTest::newRow("46.55") << QStringLiteral("46.55") << QStringLiteral("46.6");
    QTest::newRow("-46.55") << QStringLiteral("-46.55") << QStringLiteral("-46.6");
    QTest::newRow("2.65") << QStringLiteral("2.65") << QStringLiteral("2.7");
    QTest::newRow("41.05") << QStringLiteral("41.05") << QStringLiteral("41.1");
    QTest::newRow("0.05") << QStringLiteral("0.05") << QStringLiteral("0.1");
    QTest::newRow("-0.05") << QStringLiteral("-0.05") << QStringLiteral("-0.1");
    // The carry runs through all digits: 99.95 is 999.5 tenths, which rounds to 1000 tenths and
    // gains a digit before the point.
    QTest::newRow("carry") << QStringLiteral("99.95") << QStringLiteral("100.0");
    // Guards against rounding twice. Going to hundredths first would turn 46.549 into 46.55 and
    // then 46.6, while a single step gives 46.5.
    QTest::newRow("more digits below the half") << QStringLiteral("46.549") << QStringLiteral("46.5");
    QTest::newRow("more digits above the half") << QStringLiteral("46.5501") << QStringLiteral("46.6");
    QTest::newRow("a written half with a zero after") << QStringLiteral("46.550") << QStringLiteral("46.6");
    QTest::newRow("exponent") << QStringLiteral("4.655e1") << QStringLiteral("46.6");
    QTest::newRow("small below") << QStringLiteral("0.0049") << QStringLiteral("0.0");
    QTest::newRow("49.87") << QStringLiteral("49.87") << QStringLiteral("49.9");
    QTest::newRow("integer") << QStringLiteral("100") << QStringLiteral("100.0");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0.0");
    // A result of zero carries no sign, whether a small negative number was rounded to it or the
    // input was already a negative zero.
    QTest::newRow("negative rounding to zero") << QStringLiteral("-0.04") << QStringLiteral("0.0");
    QTest::newRow("negative zero") << QStringLiteral("-0.0") << QStringLiteral("0.0");
    // NaN is passed through as text; the CSV test below relies on the same spelling for a missing
    // value.
    QTest::newRow("NaN") << QStringLiteral("NaN") << QStringLiteral("NaN");
    // At this size the expected text switches to exponent form, without a fixed decimal.
    QTest::newRow("large") << QStringLiteral("1e21") << QStringLiteral("1e+21");
    QTest::newRow("below large") << QStringLiteral("123456789.96") << QStringLiteral("123456790.0");
    // Near 1e15 doubles are 0.125 apart, so .25 is held exactly and must still round to .3.
    // Multiplying by ten would pass 2^53, above which a double has no fraction left, so the half
    // would be lost on the way.
    QTest::newRow("quarter at 1e15") << QStringLiteral("1000000000000000.25")
                                     << QStringLiteral("1000000000000000.3");
    // Between 2^50 and 2^51 doubles are 0.25 apart, so .75 is still exact and rounds away from
    // zero to .8.
    QTest::newRow("negative quarter above 2e15")
        << QStringLiteral("-2000000000000000.75") << QStringLiteral("-2000000000000000.8");
    QTest::newRow("half above 2^51") << QStringLiteral("2251799813685248.5")
                                     << QStringLiteral("2251799813685248.5");
}

void TstFunctions::stringAsFixed()
{
    QFETCH(QString, text);
    QFETCH(QString, fixed);
    QCOMPARE(QLXFunctions::stringAsFixed(text), fixed);
}

void TstFunctions::everyHundredthRoundsAsWritten()
{
    // Every level a record keeps as hundredths (qlxlevel), against integer rounding.
    for (int n = -32767; n <= 32767; ++n) {
        // Integer rounding of the magnitude, with halves up: -4655 gives (4655 + 5) / 10 = 466,
        // written "-46.6". No double takes part, so the expected text does not share the rounding
        // error under test.
        const int tenths = (std::abs(n) + 5) / 10;
        // The minus is left out when the tenths come to zero: n = -4 gives (4 + 5) / 10 = 0 and so
        // "0.0".
        const QString expected =
            QStringLiteral("%1%2.%3").arg(n < 0 && tenths > 0 ? "-" : "").arg(tenths / 10).arg(tenths % 10);
        // The division gives the double nearest to the written hundredths, which may lie just
        // beside the half: 35 / 100.0 is slightly under 0.35, yet "0.4" is expected.
        const QString got = QLXFunctions::formatFixed1(double(n) / 100.0);
        // Compared by hand so that the message is built on a mismatch alone and not for all 65535
        // values. QFAIL leaves the function, so the first wrong value is the one reported.
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("%1 hundredths: %2, not %3").arg(n).arg(got, expected)));
    }
}

void TstFunctions::stringAsFixedRejectsNonNumbers()
{
    // Unlike strToDouble, which gives 0 for such text, formatting refuses it with an exception.
    // "NaN" is no such case: the table above expects it back unchanged.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, QLXFunctions::stringAsFixed(QStringLiteral("x1")));
}

// Zeros are dropped only behind a decimal point, and a point left with nothing after it goes as
// well: "12.00" becomes "12" and not "12.".
void TstFunctions::trimTrailingZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("12.50") << QStringLiteral("12.50") << QStringLiteral("12.5");
    QTest::newRow("12.00") << QStringLiteral("12.00") << QStringLiteral("12");
    QTest::newRow("12.000") << QStringLiteral("12.000") << QStringLiteral("12");
    QTest::newRow("0.0") << QStringLiteral("0.0") << QStringLiteral("0");
    // Without a point the zeros are part of the value; cutting them would turn 1200 into 12.
    QTest::newRow("no point") << QStringLiteral("1200") << QStringLiteral("1200");
    QTest::newRow("lone point") << QStringLiteral(".") << QStringLiteral("");
}

void TstFunctions::trimTrailingZeros()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(QLXFunctions::trimTrailingZeros(text), trimmed);
}

// Units step by 1024. Plain bytes are shown whole, larger units with one decimal.
void TstFunctions::formatBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << QStringLiteral("0 B");
    QTest::newRow("under a KB") << qint64(1023) << QStringLiteral("1023 B");
    QTest::newRow("a KB and a half") << qint64(1536) << QStringLiteral("1.5 KB");
    // 1048575 bytes are 1023.999 KB, which one decimal would show as "1024.0 KB". The expected
    // "1.0 MB" means the unit is chosen with the rounding in mind, not from the raw size alone.
    QTest::newRow("just under a MB") << qint64(1024 * 1024 - 1) << QStringLiteral("1.0 MB");
    // 300 KB are 300 / 1024 = 0.293 MB, so the sum reads 232.3 MB.
    QTest::newRow("a record") << qint64(232) * 1024 * 1024 + 300 * 1024 << QStringLiteral("232.3 MB");
    QTest::newRow("GB") << qint64(5) * 1024 * 1024 * 1024 / 2 << QStringLiteral("2.5 GB");
    // GB is the last unit, so the number simply grows. The cast on the first factor makes the
    // whole product 64 bits wide; as int it would overflow.
    QTest::newRow("no unit past GB") << qint64(3000) * 1024 * 1024 * 1024 << QStringLiteral("3000.0 GB");
}

void TstFunctions::formatBytes()
{
    QFETCH(qint64, bytes);
    // QTEST fetches the expected value from the "text" column itself, so there is no QFETCH for
    // it.
    QTEST(QLXFunctions::formatBytes(bytes), "text");
}

// A "k" multiplies by 1000, with or without "Hz" after it: "1.25kHz" gives 1250 and "20k" gives
// 20000. Text with a unit but no number gives an empty optional, so it cannot be taken for 0 Hz.
void TstFunctions::convertHzDouble()
{
    QCOMPARE(QLXFunctions::convertHzDouble(QStringLiteral("1.25kHz")), std::optional<double>(1250.0));
    QCOMPARE(QLXFunctions::convertHzDouble(QStringLiteral("31.5Hz")), std::optional<double>(31.5));
    QCOMPARE(QLXFunctions::convertHzDouble(QStringLiteral("20k")), std::optional<double>(20000.0));
    QVERIFY(!QLXFunctions::convertHzDouble(QStringLiteral("kHz")));
    QVERIFY(!QLXFunctions::convertHzDouble(QStringLiteral("HZ")));
}

void TstFunctions::bytesToFloat()
{
    // The bytes are little-endian: 00 00 80 3F reads as 0x3F800000, which is 1.0 as a 32-bit
    // float.
    QCOMPARE(QLXFunctions::bytesToFloat(QByteArray::fromHex("0000803F")), 1.0);
    // The first four bytes give 0xBFC00000, which is -1.5. The fifth byte is ignored, so a longer
    // array is accepted.
    QCOMPARE(QLXFunctions::bytesToFloat(QByteArray::fromHex("0000C0BF01")), -1.5);
    // Caught by hand rather than with the exception macro, because the message text is checked as
    // well as the type. QFAIL is reached only if nothing was thrown.
    try {
        QLXFunctions::bytesToFloat(QByteArray::fromHex("000080"));
        QFAIL("no error for three bytes");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("The byte array should be at least 4 bytes long."));
    }
}

// The two lookups use separate sets of names, and a name unknown to a lookup gives an empty
// optional instead of a default type.
void TstFunctions::appNames()
{
    QCOMPARE(QLXFunctions::getAppByHttpName(QStringLiteral("1/3 OCT")), std::optional(QLXAppType::oct3));
    QCOMPARE(QLXFunctions::getAppByHttpName(QStringLiteral("STATISTICS")),
             std::optional(QLXAppType::statistic));
    QVERIFY(!QLXFunctions::getAppByHttpName(QStringLiteral("slm")));
    QCOMPARE(QLXFunctions::getAppByViewName(QStringLiteral("频谱分析")), std::optional(QLXAppType::fft));
    // View names are the Chinese texts: the FFT type is found as "频谱分析" above, but not under its
    // Latin abbreviation.
    QVERIFY(!QLXFunctions::getAppByViewName(QStringLiteral("FFT")));
    QCOMPARE(QLXFunctions::getAppImage(QLXAppType::oct1), QStringLiteral("images/octave.png"));
    // No type is valid input here and gives the sound meter picture, so a caller may pass on the
    // result of a failed lookup.
    QCOMPARE(QLXFunctions::getAppImage(std::nullopt), QStringLiteral("images/sound_meter.png"));
    QVERIFY(QLXFunctions::compareNoCase(QStringLiteral("LAeq"), QStringLiteral("laEQ")));
}

// The whole text has to be four decimal parts from 0 to 255. Anything around them, such as a
// blank, a port or a sign, makes it invalid and is not trimmed away.
void TstFunctions::ipAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("192.168.1.10") << true;
    QTest::newRow("zeros") << QStringLiteral("0.0.0.0") << true;
    QTest::newRow("256") << QStringLiteral("192.168.1.256") << false;
    QTest::newRow("three parts") << QStringLiteral("192.168.1") << false;
    QTest::newRow("ipv6") << QStringLiteral("::1") << false;
    QTest::newRow("leading blank") << QStringLiteral(" 192.168.1.10") << false;
    QTest::newRow("port") << QStringLiteral("192.168.1.10:80") << false;
    QTest::newRow("host name") << QStringLiteral("meter.local") << false;
    // A general integer parser would take "+1" as 1, so checking the range of the parts is not
    // enough.
    QTest::newRow("sign") << QStringLiteral("+1.2.3.4") << false;
    // Three points do give four parts here, but one of them is empty, so counting the parts is not
    // enough either.
    QTest::newRow("empty part") << QStringLiteral("1..2.3") << false;
}

void TstFunctions::ipAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(QLXFunctions::isValidIpAddress(text), valid);
}

void TstFunctions::saveFilePicker()
{
    TestEnv env;
    env.startConfig();
    env.startTranslations();
    auto dialogs = std::make_unique<FakeDialogs>();
    // install takes over the ownership, so this plain pointer is the way back to the fake. It is
    // used only while the fake is installed.
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    const QString folder = env.docsDir();
    // What the dialog returns, and the path the picker must give for it. "a.b" keeps its ".b" and
    // gets ".pdf" behind it; an empty answer is a cancelled dialog and stays empty, without an
    // extension.
    for (const auto &[typed, written] :
         std::vector<std::pair<QString, QString>>{{folder + "/report", folder + "/report.pdf"},
                                                  {folder + "/a.b", folder + "/a.b.pdf"},
                                                  {"", ""}}) {
        fake->chosen = typed;
        const auto result = startTask(
            QLXFunctions::saveFilePicker(QStringLiteral("噪声报告-a/b.pdf"), QStringLiteral("pdf")));
        // The fallback "unset" tells a task that has not finished from one that finished with an
        // empty path.
        QCOMPARE(result->value_or(QStringLiteral("unset")), written);
    }
    // The slash in the suggested name would separate a folder from a file, so it is replaced by an
    // underscore before the dialog sees it.
    QCOMPARE(fake->seenName, QStringLiteral("噪声报告-a_b.pdf"));
    // A name over the file system's 255 bytes is suggested shortened.
    const QString longName =
        QStringLiteral("噪声监测报告-") + QString(83, QChar(0x58F0)) + QStringLiteral(".pdf");
    // The name takes 19 + 83 * 3 + 4 = 272 bytes in UTF-8. The dialog still answers with the empty
    // text of the last pass above, so only the suggestion matters here.
    startTask(QLXFunctions::saveFilePicker(longName, QStringLiteral("pdf")));
    // Room is kept for the temporary name written beside it (".XXXXXX").
    QCOMPARE(fake->seenName, QLXFunctions::fitFileName(longName, 248));
    // 248 is 255 less the seven bytes of ".XXXXXX". The limit is in UTF-8 bytes, not characters: a
    // Chinese character counts three.
    QVERIFY(fake->seenName.toUtf8().size() <= 248);
    QCOMPARE(fake->seenTitle, QStringLiteral("保存"));
    QCOMPARE(fake->seenExt, QStringLiteral("pdf"));
    FileDialogs::install(nullptr);
}

// The wanted extension is added unless the name already ends in it, and another ending is kept as
// part of the name. Dots and spaces at the end are removed first.
void TstFunctions::savePathKeepsTheTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/d/x"
                                  << "pdf"
                                  << "/d/x.pdf";
    QTest::newRow("its extension") << "/d/x.pdf"
                                   << "pdf"
                                   << "/d/x.pdf";
    // Letter case is ignored in the comparison and the typed spelling is kept, so the result is
    // neither "x.PDF.pdf" nor "x.pdf".
    QTest::newRow("its extension in capitals") << "/d/x.PDF"
                                               << "pdf"
                                               << "/d/x.PDF";
    // The ".5m" belongs to the position. Replacing whatever follows the last dot would give
    // "P1.csv" and make different positions share one file.
    QTest::newRow("a position") << "/d/P1.5m"
                                << "csv"
                                << "/d/P1.5m.csv";
    QTest::newRow("another extension") << "/d/y.txt"
                                       << "pdf"
                                       << "/d/y.txt.pdf";
    QTest::newRow("a date") << "/d/2026.10.25"
                            << "png"
                            << "/d/2026.10.25.png";
    // An extension left empty is replaced; spaces at the end are not seen.
    QTest::newRow("a dot at the end") << "/d/名字."
                                      << "csv"
                                      << "/d/名字.csv";
    QTest::newRow("spaces at the end") << "/d/y  "
                                       << "png"
                                       << "/d/y.png";
    QTest::newRow("dots and spaces at the end") << "/d/x. ."
                                                << "pdf"
                                                << "/d/x.pdf";
    // The space has to go before the extension is looked for; otherwise ".csv" would not be found
    // at the end and would be added twice.
    QTest::newRow("the extension and a space") << "/d/x.csv "
                                               << "csv"
                                               << "/d/x.csv";
    QTest::newRow("a dot at the start") << "/d/.hidden"
                                        << "pdf"
                                        << "/d/.hidden.pdf";
    // Only the last part of the path is examined, so a dot in a folder name does not count as an
    // extension.
    QTest::newRow("a dot in the folder") << "/d.x/name"
                                         << "pdf"
                                         << "/d.x/name.pdf";
    QTest::newRow("the extension inside") << "/d/a.pdf.png"
                                          << "pdf"
                                          << "/d/a.pdf.png.pdf";
    const QString name = QStringLiteral("测点1.5m-") + QString(239, QLatin1Char('x'));
    // Guards the premise of the row below: 6 bytes for the two Chinese characters, 5 for "1.5m-"
    // and 239 for the rest make 250.
    QCOMPARE(name.toUtf8().size(), 250);
    // With ".csv" the name has 254 bytes. That is under 255 but over the 248 that leave room for a
    // temporary name, so it must be shortened, and the extension must survive.
    QTest::newRow("250 bytes: fitted with the extension")
        << "/d/" + name << "csv"
        << "/d/" + QLXFunctions::fitFileName(name + ".csv", 248);
}

void TstFunctions::savePathKeepsTheTypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, extension);
    QFETCH(QString, written);
    const QString path = QLXFunctions::savePathFor(typed, extension);
    QCOMPARE(path, written);
    QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 248);
    // Compared without case because a typed ".PDF" is kept as it is.
    QVERIFY(path.endsWith("." + extension, Qt::CaseInsensitive));
}

void TstFunctions::replaceIsAskedAboutThePathWritten_data()
{
    // Names in one folder; the dialog gives `typed`, then `later` at each new opening.
    QTest::addColumn<QString>("typed");
    // Empty text in this list stands for a dialog cancelled at that opening.
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QList<FileDialogs::Replace>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("result");        // "": nothing to write
    QTest::addColumn<QStringList>("suggested"); // what the dialog offered, opening by opening
    using R = FileDialogs::Replace;
    // The suggestions of a run in which the dialog opens a single time: just the default name
    // given to the picker.
    const QStringList once{"r.csv"};
    // "P1.csv" is there as a trap: it would be hit if ".5m" were taken for an extension. The path
    // written is free, so no question is expected.
    QTest::newRow("nothing there") << "P1.5m" << QStringList{} << QStringList{"P1.csv"} << QList<R>{}
                                   << QStringList{} << "P1.5m.csv" << once;
    // The typed name exists, but the file to be written is "P1.5m.csv". Asking about the typed
    // path would be a question about a file that is not touched.
    QTest::newRow("the typed name there, not the one written")
        << "P1.5m" << QStringList{} << QStringList{"P1.5m"} << QList<R>{} << QStringList{} << "P1.5m.csv"
        << once;
    QTest::newRow("the one written there: yes")
        << "P1.5m" << QStringList{} << QStringList{"P1.5m.csv"} << QList<R>{R::replace}
        << QStringList{"P1.5m.csv"} << "P1.5m.csv" << once;
    // Cancel at the question ends the whole save with an empty path. The dialog is not opened
    // again, unlike after "choose again".
    QTest::newRow("the one written there: cancel")
        << "x" << QStringList{} << QStringList{"x.csv"} << QList<R>{R::cancel} << QStringList{"x.csv"} << ""
        << once;
    // "No" goes back to the dialog, which offers what was typed.
    QTest::newRow("no, then another name")
        << "x" << QStringList{"y"} << QStringList{"x.csv"} << QList<R>{R::chooseAgain} << QStringList{"x.csv"}
        << "y.csv" << QStringList{"r.csv", "x"};
    QTest::newRow("no, then the dialog cancelled")
        << "x" << QStringList{""} << QStringList{"x.csv"} << QList<R>{R::chooseAgain} << QStringList{"x.csv"}
        << "" << QStringList{"r.csv", "x"};
    // Choosing the same name again is no consent to replace it: the question comes a second time,
    // which is why "x.csv" is listed twice.
    QTest::newRow("no, then the same name: yes")
        << "x" << QStringList{"x"} << QStringList{"x.csv"} << QList<R>{R::chooseAgain, R::replace}
        << QStringList{"x.csv", "x.csv"} << "x.csv" << QStringList{"r.csv", "x"};
}

void TstFunctions::replaceIsAskedAboutThePathWritten()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, later);
    QFETCH(QStringList, existing);
    QFETCH(QList<FileDialogs::Replace>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, result);
    QFETCH(QStringList, suggested);
    TestEnv env;
    env.startConfig();
    env.startTranslations();
    const QDir folder(env.docsDir());
    for (const QString &name : existing) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("KEEP ME");
    }
    auto dialogs = std::make_unique<FakeDialogs>();
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    // A failed QCOMPARE or QVERIFY returns from the function at once. The guard removes the fake
    // on those ways out too, so it does not stay installed for later tests.
    const auto uninstall = qScopeGuard([] { FileDialogs::install(nullptr); });
    fake->chosen = folder.filePath(typed);
    // Empty entries stay empty, because filePath of an empty name would give the folder itself and
    // no longer look like a cancelled dialog.
    for (const QString &name : later)
        fake->thenChosen << (name.isEmpty() ? QString() : folder.filePath(name));
    fake->answers = answers;

    const auto got = startTask(QLXFunctions::saveFilePicker(QStringLiteral("r.csv"), QStringLiteral("csv")));
    // Has to come before the double dereference below: the outer pointer leads to an optional,
    // which is empty until the task has finished.
    QVERIFY(got->has_value());
    QCOMPARE(**got, result.isEmpty() ? QString() : folder.filePath(result));
    // Compared by file name only, since the folder belongs to the test environment and is not
    // known to the table.
    QStringList askedNames;
    for (const QString &p : fake->asked)
        askedNames << QFileInfo(p).fileName();
    QCOMPARE(askedNames, asked);
    QStringList offered;
    for (const QString &n : fake->seenNames)
        offered << QFileInfo(n).fileName();
    QCOMPARE(offered, suggested);
    // From the second opening on the suggestion is a full path, so that the dialog comes back to
    // the folder chosen before. It is the typed name, without the added extension.
    if (suggested.size() > 1)
        QCOMPARE(fake->seenNames.at(1), folder.filePath(typed)); // in the folder the user was in
    for (const QString &name : existing)                         // nothing is written here
        QCOMPARE(readAll(folder.filePath(name)), QByteArray("KEEP ME"));
}

// Characters that are invisible or change the writing direction are shown as [U+XXXX], while
// ordinary text, Chinese and emoji stay as they are.
void TstFunctions::visibleText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Site A_01 (2)"
                           << "Site A_01 (2)";
    QTest::newRow("chinese and an emoji")
        << QString::fromUtf8("声级计 \U0001F50A") << QString::fromUtf8("声级计 \U0001F50A");
    // U+202E makes the text after it display from right to left, so a name could look like a
    // different one. Written out, the character is visible and the rest keeps its order.
    QTest::newRow("right-to-left override") << QString::fromUtf8("a_\u202Eevil") << "a_[U+202E]evil";
    QTest::newRow("embedding and pop") << QString::fromUtf8("\u202Ba\u202C") << "[U+202B]a[U+202C]";
    QTest::newRow("isolates") << QString::fromUtf8("\u2066x\u2069\u2067\u2068")
                              << "[U+2066]x[U+2069][U+2067][U+2068]";
    QTest::newRow("marks") << QString::fromUtf8("a\u200Eb\u200Fc\u061C") << "a[U+200E]b[U+200F]c[U+061C]";
    // U+FEFF is put in front as a QChar because fromUtf8 drops a byte order mark at the start of
    // its input, and the row would then lose the character it tests.
    QTest::newRow("zero width and byte order mark")
        << QChar(0xFEFF) + QString::fromUtf8("a\u200Bb\u2060") << "[U+FEFF]a[U+200B]b[U+2060]";
    QTest::newRow("controls and separators")
        << QStringLiteral("a\tb\nc\u2028d") << "a[U+0009]b[U+000A]c[U+2028]d";
    // In UTF-16 this is the pair DB40 DC41. The text has to be read by code point, so that one
    // [U+E0041] comes out and not two surrogate halves.
    QTest::newRow("a tag character outside the basic plane")
        << QString::fromUcs4(U"x\U000E0041") << "x[U+E0041]";
    // Half a pair is no character and has no valid UTF-8 form, so it is built from a QChar. It
    // must be shown, not dropped or joined with the "z".
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + "z"
                                      << "[U+D800]z";
}

void TstFunctions::visibleText()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(QLXFunctions::visibleText(name), shown);
}

void TstFunctions::fitFileName_data()
{
    // A shortened name is its start, a mark of the cut ("…", eight hex
    // digits, "…": 14 bytes) and its end; `head` and `tail` are what it keeps.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("tail");       // empty: the name is kept as it is
    const QString voice(120, QChar(0x58F0)); // 3 bytes each
    const QString a300(300, QLatin1Char('a'));
    QTest::newRow("fits") << "report.pdf" << 255 << "report.pdf"
                          << "";
    // 251 + 4 is exactly 255: the limit itself still fits, and the name stays unchanged.
    QTest::newRow("exactly 255 bytes")
        << QString(251, QLatin1Char('a')) + ".pdf" << 255 << QString(251, QLatin1Char('a')) + ".pdf"
        << "";
    // 255 less the mark's 14 bytes leaves 241. The head takes 19 + 33 * 3 = 118 and the tail 39 *
    // 3 + 4 = 121. That makes 239; the two bytes left over cannot hold another 3-byte character.
    QTest::newRow("83 Chinese characters") << "噪声监测报告-" + voice.left(83) + ".pdf" << 255
                                           << "噪声监测报告-" + voice.left(33) << voice.left(39) + ".pdf";
    // A dot with more than letters after it is part of the name.
    QTest::newRow("dot after one letter") << "r." + a300 << 255 << "r." + a300.left(118) << a300.left(121);
    // Of 248 bytes, 234 remain beside the mark: 5 + 37 * 3 = 116 for the head and 37 * 3 + 6 = 117
    // for the tail. The dot in "SN1.2" must not make the rest of the name an extension.
    QTest::newRow("dot in a serial number")
        << "SN1.2" + voice + "-Chart" << 248 << "SN1.2" + voice.left(37) << voice.left(37) + "-Chart";
    QTest::newRow("dot in a serial number, with extension")
        << "SN1.2" + voice + "-Chart.png" << 248 << "SN1.2" + voice.left(36) << voice.left(37) + "-Chart.png";
    // 30 - 14 - 4 for ".png" leaves 12 bytes. The head is "ab" and one character, 5 bytes; the
    // tail has two characters, 6 bytes. One byte stays unused rather than cutting a character.
    QTest::newRow("cut between 3-byte characters, not inside one")
        << "ab" + voice + ".png" << 30 << "ab" + voice.left(1) << voice.left(2) + ".png";
    // A character outside the basic plane is a surrogate pair: never split.
    const QString pair = QString::fromUcs4(U"\U0001F50A");
    QTest::newRow("surrogate pair") << "a" + pair.repeated(10) + ".csv" << 30 << "a" + pair << pair + ".csv";
    // The letter and its combining accent are two code points that form one visible character of
    // three bytes. Cutting between them would leave an accent without its letter.
    QTest::newRow("a mark stays with its letter")
        << QStringLiteral("e\u0301").repeated(10) + ".csv" << 30 << QStringLiteral("e\u0301e\u0301")
        << QStringLiteral("e\u0301e\u0301.csv");
    QTest::newRow("no extension") << QString(300, QLatin1Char('x')) << 255 << QString(120, QLatin1Char('x'))
                                  << QString(121, QLatin1Char('x'));
    // The mark alone needs 14 bytes and the limit is 10, so the name is cut plainly: six letters
    // and the four bytes of ".pdf". With no mark in it, the result is given whole in `head`.
    QTest::newRow("no room for the mark: the start") << "abcdefghij.pdf" << 10 << "abcdef.pdf"
                                                     << "";
}

void TstFunctions::fitFileName()
{
    QFETCH(QString, name);
    QFETCH(int, maxBytes);
    QFETCH(QString, head);
    QFETCH(QString, tail);
    const QString fitted = QLXFunctions::fitFileName(name, maxBytes);
    // An empty tail means the result is known exactly. Otherwise the eight hex digits are not in
    // the table, so only their place and form are checked.
    if (tail.isEmpty()) {
        QCOMPARE(fitted, head);
    } else {
        // The names contain dots and may hold other pattern characters, so both parts are escaped.
        // The anchors make sure that nothing stands before the head or after the tail.
        const QRegularExpression shape(QStringLiteral("^") + QRegularExpression::escape(head) +
                                       QStringLiteral("\u2026[0-9a-f]{8}\u2026") +
                                       QRegularExpression::escape(tail) + QStringLiteral("$"));
        QVERIFY2(shape.match(fitted).hasMatch(), qPrintable(fitted));
    }
    QVERIFY(fitted.toUtf8().size() <= maxBytes);
}

void TstFunctions::fittedNamesStayApart()
{
    // Long names of similar records that differ in one character, at the
    // end, in the middle or at the start, never fit to the same name.
    const QString base = QStringLiteral("噪声监测报告-北区边界夜间测量-") + QString(90, QChar(0x58F0));
    QSet<QString> fitted;
    QStringList names;
    // Fifteen names, three per digit. The base has 314 bytes, so they are all shortened. A digit
    // after 60 characters lies about 176 bytes in, within the part that is cut out, so there only
    // the hex digits of the mark can tell the names apart.
    for (int i = 0; i < 5; ++i) {
        const QString c = QString::number(i);
        names << base + c + QStringLiteral(".pdf")
              << base.left(60) + c + base.mid(60) + QStringLiteral(".pdf")
              << c + base + QStringLiteral(".pdf");
    }
    for (const QString &n : names) {
        const QString f = QLXFunctions::fitFileName(n, 248);
        QVERIFY2(f.toUtf8().size() <= 248 && f.endsWith(QStringLiteral(".pdf")), qPrintable(f));
        fitted.insert(f);
    }
    // The set drops duplicates, so equal sizes mean that no two names were fitted to the same
    // result.
    QCOMPARE(fitted.size(), names.size());
    // The same name fits the same way every time, so a record suggests one name.
    QCOMPARE(QLXFunctions::fitFileName(names.first(), 248), QLXFunctions::fitFileName(names.first(), 248));
}

void TstFunctions::openFilePickerHandsOverInOrder()
{
    auto dialogs = std::make_unique<FakeDialogs>();
    // Set before the move: afterwards `dialogs` is empty, and this test keeps no other pointer to
    // the fake.
    dialogs->files = {QStringLiteral("/a.tsv"), QStringLiteral("/b.tsv")};
    FileDialogs::install(std::move(dialogs));
    QStringList seen;
    // The path is taken by value, so the coroutine has its own copy. The captures live in the
    // lambda object and not in the coroutine, which is why it is a named local that outlasts the
    // task.
    auto collect = [&](QString p) -> QCoro::Task<void> {
        seen << p;
        co_return;
    };
    const auto done = startTask(QLXFunctions::openFilePicker(collect, {QStringLiteral("tsv")}));
    QVERIFY(*done);
    QCOMPARE(seen, (QStringList{QStringLiteral("/a.tsv"), QStringLiteral("/b.tsv")}));
    FileDialogs::install(nullptr);
}

void TstFunctions::csvFile()
{
    TestEnv env;
    const QString path = env.dataFile(QStringLiteral("chart.csv"));
    const QStringList labels{QStringLiteral("10:00:00"), QStringLiteral("10:00:01")};
    // One column with a value and a gap, and one column without values; each inner vector is a
    // column, not a line of the file.
    const std::vector<std::vector<double>> columns{{45.25, NAN}}, emptyColumn{{}};
    // Written and synced off the window's thread, which goes on meanwhile.
    HeldSync held(env.dataDir());
    auto ok = startTask(
        QLXFunctions::saveToString(path, QStringLiteral("Time"), labels, {QStringLiteral("LAF")}, columns));
    // Waits until the save has come as far as its sync and is being held there. Checking earlier
    // would prove nothing, as the save might not have started writing.
    QTRY_COMPARE(held.held(), 1);
    // While the sync is held there must be no result yet: success may be reported only after the
    // data has been synced.
    QVERIFY(!ok->has_value());
    // Has to come before the next wait, which would otherwise run into its timeout with the save
    // still held.
    held.release();
    QTRY_VERIFY(ok->value_or(false));
    // Values go through the one-decimal rounding, so 45.25 becomes 45.3, and a gap is written as
    // NaN. Lines are separated by a line feed, with none after the last.
    QCOMPARE(readTestFile(path), QByteArray("Time,LAF\n10:00:00,45.3\n10:00:01,NaN"));
    // Without labels there are no data lines, and the file is the header alone, again without a
    // line feed at its end. The save still counts as a success.
    ok = startTask(QLXFunctions::saveToString(path, QStringLiteral("Frequency(Hz)"), {},
                                              {QStringLiteral("a,b")}, emptyColumn));
    QTRY_VERIFY(ok->value_or(false));
    QCOMPARE(readTestFile(path), QByteArray("Frequency(Hz),a,b"));
}

void TstFunctions::csvShortColumnWritesNothing()
{
    TestEnv env;
    const QString path = env.dataFile(QStringLiteral("short.csv"));
    QString error;
    // One value for two labels. The lengths must agree, since otherwise the second line would have
    // no value to write.
    const std::vector<std::vector<double>> columns{{1.0}};
    const auto ok = startTask(QLXFunctions::saveToString(path, QStringLiteral("Time"),
                                                         {QStringLiteral("a"), QStringLiteral("b")},
                                                         {QStringLiteral("LAF")}, columns, &error));
    // The fallback is true, so a task that has not finished fails this check as well and is not
    // mistaken for a refused save.
    QVERIFY(!ok->value_or(true));
    QVERIFY(!error.isEmpty());
    // The lengths have to be checked before the file is created; not even a header may be left
    // behind.
    QVERIFY(!QFile::exists(path));
}

void TstFunctions::pdfColour()
{
    // The colour is packed as alpha, red, green, blue from the highest byte down: 80, FF, 00, 33.
    // Each byte is divided by 255, so 0x33 = 51 gives 0.2.
    const QLXPdfColor c = QLXFunctions::convertColorToPdfColor(0x80FF0033u);
    QCOMPARE(c.red, 1.0);
    QCOMPARE(c.green, 0.0);
    QCOMPARE(c.blue, 0x33 / 255.0);
    QCOMPARE(c.alpha, 0x80 / 255.0);
}

// Runs with a core application only: there is an event loop for the waiting checks, but no window
// system is needed, as the dialogs are fakes.
QTEST_GUILESS_MAIN(TstFunctions)
#include "tst_functions.moc"
