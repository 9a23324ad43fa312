// The record download's reply reader: whatever the pieces the network hands
// over, the record it writes is the "tsv" text a whole-reply JSON parse
// gives, and the rest of the reply reads the same.

#include "network_device/qlx_record_reply.h"

#include <QtTest>

// Checks a streaming JSON reader against a whole parse of the same reply. Table rows supply
// replies; readInPieces() cuts each into pieces, feeds them to a new QLXRecordReplyReader and
// gathers what comes out, and the test compares that with what ojson::parse() gives. Two further
// tests drive the reader directly, one with a sink that refuses data and one with a reply of eight
// megabytes. No state is shared between tests, since each run builds its own reader.
class TstRecordReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsLikeAWholeParse_data();
    void readsLikeAWholeParse();
    void sinkFailureStopsTheReading();
    void largeRecordIsHandedOnInPieces();
    void everyEscapeAtEveryOffsetOfALongRecord_data();
    void everyEscapeAtEveryOffsetOfALongRecord();
};

namespace {
// What one run over a reply gave. `rest` is filled only when `ok` is true; the other members are
// set for failed runs too.
struct Outcome
{
    bool ok = false;
    QByteArray record;
    bool recordSeen = false;
    std::string rest; // the reply without its record, as JSON
    bool endedEarly = false;
};

// `piece` must be above zero for a reply that isn't empty, or the loop below would never advance.
Outcome readInPieces(const QByteArray &reply, qsizetype piece)
{
    Outcome out;
    QLXRecordReplyReader reader(
        [&out](const char *data, qsizetype size) {
            out.record.append(data, size);
            return true;
        },
        [&out] {
            // Drops what was collected so far. If a copy inside "data" has been handed on before
            // the top-level record turns up, the output would otherwise hold both texts run
            // together.
            out.record.clear();
            return true;
        });
    bool ok = true;
    // The last piece is shortened to what is left: 10 bytes in pieces of 7 go in as 7 and 3. The
    // loop ends at the first piece the reader refuses.
    for (qsizetype at = 0; ok && at < reply.size(); at += piece)
        ok = reader.feed(QByteArrayView(reply).sliced(at, std::min(piece, reply.size() - at)));
    // After a refused piece the short circuit skips finish(), so `ok` means that every piece and
    // the end were accepted.
    out.ok = ok && reader.finish();
    out.recordSeen = reader.recordSeen();
    out.endedEarly = reader.endedEarly();
    if (out.ok)
        out.rest = reader.object().dump();
    return out;
}
} // namespace

void TstRecordReply::readsLikeAWholeParse_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("record with escapes")
        << QByteArray(
               "{\"result\":0,\"msg\":\"\",\"tsv\":\"AppName\\tSLM\\r\\nLAF\\t\\\"q\\\"\\\\\\/\\b\\f\\n\"}")
        << true;
    QTest::newRow("unicode escapes and raw UTF-8")
        << QStringLiteral(R"({"result":0,"tsv":"\u58f0\u7ea7 \ud83d\ude00 声级 \u00e9"})").toUtf8() << true;
    QTest::newRow("record inside data")
        << QByteArray(R"({"result":0,"msg":"","data":{"x":[1,{"tsv":"not this"}],"tsv":"row\t1"}})") << true;
    QTest::newRow("record key written with an escape")
        << QByteArray(R"({"ts\u0076":"a\tb","result":0})") << true;
    // Only "tsv" at the top or directly inside "data" counts. Both texts here lie elsewhere, so
    // the expected record is empty and they stay in the rest.
    QTest::newRow("nested tsv is not the record")
        << QByteArray(R"({"result":0,"list":{"tsv":"x"},"data":{"data":{"tsv":"y"}}})") << true;
    // The number stays in the rest as 5 and the record stays empty; only a text is taken out.
    QTest::newRow("tsv not a text") << QByteArray(R"({"result":0,"tsv":5})") << true;
    QTest::newRow("empty record") << QByteArray(R"({"result":0,"tsv":""})") << true;
    QTest::newRow("whitespace around")
        << QByteArray(" \r\n{ \"result\" : 1 , \"msg\" : \"MENU app\" }\n") << true;
    QTest::newRow("not an object") << QByteArray(R"([1,2])") << false;
    QTest::newRow("text, not JSON") << QByteArray("AppName\tSLM") << false;
    // The C++ escape puts a real tab byte into the reply, and JSON allows control characters in a
    // text only in escaped form.
    QTest::newRow("raw tab inside the record") << QByteArray("{\"tsv\":\"a\tb\"}") << false;
    QTest::newRow("bad escape") << QByteArray(R"({"tsv":"a\qb"})") << false;
    QTest::newRow("lone high surrogate") << QByteArray(R"({"tsv":"\ud83d x"})") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"({"tsv":"\ude00"})") << false;
    // The top-level record wins over a copy inside "data", in either order.
    QTest::newRow("record, then a copy inside data")
        << QByteArray(R"({"result":0,"tsv":"row\t1","data":{"tsv":"copy\t2","n":1}})") << true;
    QTest::newRow("copy inside data, then the record")
        << QByteArray(R"({"result":0,"data":{"n":1,"tsv":"copy\t2"},"tsv":"row\t1"})") << true;
    // An empty top-level text still wins: the expected record is empty, not "copy".
    QTest::newRow("copy inside data, then an empty record")
        << QByteArray(R"({"data":{"tsv":"copy"},"tsv":""})") << true;
    // Stricter than the whole parse, which accepts a repeated key. The same holds for the repeated
    // key inside "data" below.
    QTest::newRow("two records at the top") << QByteArray(R"({"tsv":"a","tsv":"b"})") << false;
    QTest::newRow("two records inside data") << QByteArray(R"({"data":{"tsv":"a","tsv":"b"}})") << false;
    QTest::newRow("cut off inside the record") << QByteArray("{\"result\":0,\"tsv\":\"AppName\\tSL") << false;
    // Only the closing brace is missing: the record is complete, yet the reply must fail.
    QTest::newRow("cut off after the record")
        << QByteArray(R"({"result":0,"tsv":"AppName"})").chopped(1) << false;
    QTest::newRow("bad number beside the record") << QByteArray(R"({"result":0x,"tsv":"a"})") << false;
    QTest::newRow("more after the object") << QByteArray(R"({"result":0}{})") << false;
    // The brackets balance, so this is valid JSON; it is the reader's limit on depth that has to
    // refuse it.
    QTest::newRow("nested too deeply")
        << QByteArray("{\"a\":") + QByteArray(100, '[') + QByteArray(100, ']') + "}" << false;
}

void TstRecordReply::readsLikeAWholeParse()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    // What a parse of the whole reply gives: the record and the rest.
    const ojson whole = ojson::parse(reply.cbegin(), reply.cend(), nullptr, false);
    QByteArray expectedRecord;
    std::string expectedRest;
    // A row that must fail has no expected values, because the whole parse may accept what the
    // reader refuses.
    if (ok) {
        QVERIFY(whole.is_object());
        ojson rest = whole;
        // The top-level text, else the one inside "data"; both stand as "".
        auto text = [](ojson &in) -> ojson * {
            // The contains() test comes first because operator[] would add a missing key. The
            // pointer leads into `rest`, so writing through it changes what is dumped later.
            return in.is_object() && in.contains("tsv") && in["tsv"].is_string() ? &in["tsv"] : nullptr;
        };
        ojson *top = text(rest);
        ojson *inData = rest.contains("data") ? text(rest["data"]) : nullptr;
        // The text is copied out here, before the loop below blanks both places.
        if (ojson *record = top ? top : inData)
            expectedRecord = QByteArray::fromStdString(record->get<std::string>());
        for (ojson *t : {top, inData})
            if (t)
                *t = "";
        expectedRest = rest.dump();
    }
    // Single bytes split every escape, surrogate pair and UTF-8 sequence; 2 and 7 move the cuts to
    // other places.
    for (qsizetype piece : {reply.size(), qsizetype(1), qsizetype(2), qsizetype(7)}) {
        const Outcome got = readInPieces(reply, piece);
        QVERIFY2(got.ok == ok, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
        if (!ok)
            continue;
        QCOMPARE(got.record, expectedRecord);
        QCOMPARE(got.rest, expectedRest);
    }
    // A reply that stops inside its object is told as cut off.
    const bool cut = QByteArray(QTest::currentDataTag()).startsWith("cut off");
    // The row names matter here: a row whose name starts with "cut off" must report an early end,
    // and every other row, failing or not, must not.
    QCOMPARE(readInPieces(reply, 3).endedEarly, cut);
}

void TstRecordReply::sinkFailureStopsTheReading()
{
    int calls = 0;
    QLXRecordReplyReader reader(
        [&calls](const char *, qsizetype) {
            ++calls;
            return false;
        },
        [] { return true; });
    // The reply stops inside the record, so the refusal comes from the sink and not from the end
    // of the text.
    QVERIFY(!reader.feed(R"({"result":0,"tsv":"AppName\tSLM)"));
    QVERIFY(reader.sinkFailed());
    QVERIFY(!reader.feed(R"("})"));
    QVERIFY(!reader.finish());
    // The second feed() and finish() failed without calling the sink again.
    QCOMPARE(calls, 1);
}

void TstRecordReply::largeRecordIsHandedOnInPieces()
{
    // Eight MB of rows, escaped as a meter sends them.
    QByteArray row = "2024-01-01 10:00:00";
    // The cells run from 40.5 to 79.5, each with a two-byte tab escape before it.
    for (int i = 0; i < 40; ++i)
        row += "\\t" + QByteArray::number(40 + i % 50) + ".5";
    row += "\\r\\n";
    QByteArray reply = R"({"result":0,"msg":"","tsv":")";
    while (reply.size() < 8 * 1024 * 1024)
        reply += row;
    reply += R"("})";
    qsizetype largest = 0;
    qint64 total = 0;
    QLXRecordReplyReader reader(
        [&](const char *, qsizetype size) {
            // Only sizes are kept, so the test holds no decoded copy of the record.
            largest = std::max(largest, size);
            total += size;
            return true;
        },
        [] { return false; });
    for (qsizetype at = 0; at < reply.size(); at += 1024 * 1024)
        QVERIFY(reader.feed(
            QByteArrayView(reply).sliced(at, std::min<qsizetype>(1024 * 1024, reply.size() - at))));
    QVERIFY(reader.finish());
    QVERIFY(largest <= 1024 * 1024);
    const qint64 escapes = reply.count('\\');
    QCOMPARE(total, qint64(reply.size()) - qint64(strlen(R"({"result":0,"msg":"","tsv":""})")) - escapes);
    QCOMPARE(reader.object().dump(), std::string(R"({"result":0,"msg":"","tsv":""})"));
}

void TstRecordReply::everyEscapeAtEveryOffsetOfALongRecord_data()
{
    // Record text as the reply writes it: plain cells of every length
    // between the escapes a meter writes, and now and then every other kind
    // (an escaped backslash, quote or slash, "\b", "\f", "\u" escapes, raw
    // UTF-8), so that each falls at every place of a block a fast path reads.
    const char *const rare[] = {"\\\\",    "\\\"",           "\\/",         "\\b", "\\f",
                                "\\u00e9", "\\ud83d\\ude00", "\xe5\xa3\xb0"};
    QTest::addColumn<QByteArray>("reply");
    for (const bool withRare : {false, true}) {
        QByteArray text;
        quint32 seed = 7;
        // The fixed seed gives the same text on every run, and unsigned overflow wraps by
        // definition. The shift drops the low bits, which repeat soonest in such a generator.
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        while (text.size() < 600 * 1024) {
            // From 0 to 22 digits; with 0, two escapes stand side by side.
            const int cell = int(next() % 23);
            for (int i = 0; i < cell; ++i)
                text += char('0' + next() % 10);
            const quint32 pick = next() % 40;
            // The bound 8 is the number of entries in `rare` and has to change with it.
            if (withRare && pick < 8)
                text += rare[pick];
            else
                text += pick % 5 == 0 ? "\\r\\n" : "\\t";
        }
        QTest::newRow(withRare ? "every escape" : "a meter's escapes")
            << QByteArray("{\"result\":0,\"msg\":\"\",\"tsv\":\"" + text + "\"}");
    }
}

void TstRecordReply::everyEscapeAtEveryOffsetOfALongRecord()
{
    QFETCH(QByteArray, reply);
    const ojson whole = ojson::parse(reply.cbegin(), reply.cend(), nullptr, false);
    QVERIFY(whole.is_object());
    const QByteArray expected = QByteArray::fromStdString(whole["tsv"].get<std::string>());
    // 4093 and 17 are odd, so the cuts drift through every position of blocks whose length is a
    // power of two.
    for (qsizetype piece : {reply.size(), qsizetype(1024 * 1024 + 3), qsizetype(4093), qsizetype(17)}) {
        const Outcome got = readInPieces(reply, piece);
        QVERIFY2(got.ok, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
        QVERIFY2(got.record == expected, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
    }
}

QTEST_GUILESS_MAIN(TstRecordReply)
#include "tst_record_reply.moc"
