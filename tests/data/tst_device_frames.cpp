// The meter's data stream frames: the checksum, the splitter over chunks of
// any size (with the false syncs and the buffer bound), and the dispatch of
// each kind of frame into the meter's state and live data objects.

#include "data/fft/qlx_fft_convert.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "platform/registry.h"
#include "support/frame_builder.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>
#include <random>

namespace fb = framebuilder;
using json = fb::json;

namespace {
// Builds one sound-level frame whose single entry is LAF. Each one that is handled appends its
// value to the LAF curve, so tests give frames different numbers and read back which arrived, and
// in what order.
QByteArray slm(double laf)
{
    return fb::liveValues(QStringLiteral("SLM"), json{{"LAF", laf}});
}

// The LAF curve exists only once a value has been stored, so a null series is read as an empty
// list and tests can ask before the first frame.
QList<double> lafValues(const QLXDevice &d)
{
    const QLXTimeSeriesCurve *c = d.slmData->getSeries(QStringLiteral("LAF"));
    return c ? c->values : QList<double>();
}

// A meter without a socket, fed by hand. Members are destroyed in reverse order, so the spy and
// the device go before env; keep env first. hub is a plain pointer that the constructor body sets,
// after env is up.
struct Fixture
{
    TestEnv env;
    QLXData *hub;
    std::unique_ptr<QLXDevice> device;
    std::unique_ptr<QSignalSpy> events;

    Fixture()
    {
        // The registry takes over the object and hands back a plain pointer, so the fixture must
        // not delete it.
        hub = Registry::put(std::make_unique<QLXData>());
        // With the enable flag off and no timer or socket started, the bytes passed to feed() are
        // the only input the device gets.
        device =
            std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, QStringLiteral("SN1"),
                                        QLXDeviceConnectMethod::newWork, false, QStringLiteral("127.0.0.1"));
        // Counts the live-data events on the hub. Tests use it to tell a frame that counted from
        // one that was dropped, even where no value was stored.
        events = std::make_unique<QSignalSpy>(&hub->realDataEventBus, &QLXRealDataEventBus::fired);
    }
    // Enters where received bytes enter the device. The work is done before the call returns, so
    // tests check results at once without waiting on the event loop.
    void feed(const QByteArray &bytes) { device->onBytesReceived(bytes); }
    // Counts stored LAF values, not frames as such: a frame that is handled but leaves no LAF
    // value is not seen here.
    int frames() const { return int(lafValues(*device).size()); }
};
} // namespace

class TstDeviceFrames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crcCheckValue();
    void crcTableMatchesBitwise();
    void findByteSequence();
    // Qt Test calls the slot with the _data suffix first to fill a table, then runs the slot of
    // the plain name once for each row.
    void splitter_data();
    void splitter();
    void bufferDropsBytesWithoutSync();
    void falseLengthsNeitherLoopNorStall();
    void liveValuesLowerCaseAppAndNoDatatype();
    void liveValuesRouteByDatatype();
    void unknownAppStillTicks();
    void droppedLiveValuesDoNotTick();
    void statisticsSingleValuesDividedByTen();
    void appChangeResetsRecordPage();
    void status_data();
    void status();
    void sensitivity_data();
    void sensitivity();
    void fftFrames();
    void otherBinaryKindIgnored();
    void unreadablePayloadsAreDroppedAndStreamGoesOn();
    void queryFramesKeepTheOrder();
    void octaveTableQueries();
};

void TstDeviceFrames::crcCheckValue()
{
    QCOMPARE(QLXDevice::calculateCRC(QByteArrayView("123456789")), quint16(0x29B1));
    // With no bytes the checksum is its start value, so an empty view is valid input and not an
    // error.
    QCOMPARE(QLXDevice::calculateCRC(QByteArrayView()), quint16(0xFFFF));
}

void TstDeviceFrames::crcTableMatchesBitwise()
{
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Lengths one below, at and one above 16 and 32 would show a slip at a block edge. Length 1
    // also makes the view that starts one byte in empty.
    for (qsizetype len : {1, 2, 15, 16, 17, 31, 32, 33, 100, 1023, 96000}) {
        QByteArray b(len, '\0');
        for (auto &c : b)
            c = char(byte(gen));
        const quint16 expected = fb::crc16(b);
        QCOMPARE(QLXDevice::calculateCRC(b), expected);
        QCOMPARE(QLXFrameSplitter::crc16Bitwise(b), expected);
        // Unaligned starts go through the same path.
        QCOMPARE(QLXDevice::calculateCRC(QByteArrayView(b).sliced(1)), fb::crc16(b.mid(1)));
    }
}

void TstDeviceFrames::findByteSequence()
{
    const QByteArray sync("\xAA\xBB", 2);
    // The 0xAA at index 2 is followed by 0x01, so the search has to go on to the full pair at
    // index 4.
    QCOMPARE(QLXDevice::findByteSequence(QByteArray("xy\xAA\x01\xAA\xBBz"), sync), qsizetype(4));
    // Half a sync at the very end is no match; keeping that byte for the next chunk is a separate
    // matter, tested with the buffer.
    QCOMPARE(QLXDevice::findByteSequence(QByteArray("xy\xAA"), sync), qsizetype(-1));
    QCOMPARE(QLXDevice::findByteSequence(QByteArray(), sync), qsizetype(-1));
}

void TstDeviceFrames::splitter_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    // Running totals, one entry for each chunk: {0, 2} means nothing after the first chunk and two
    // frames in all after the second. The list must be as long as the chunk list, since both are
    // read with the same index.
    QTest::addColumn<QList<int>>("framesAfterChunk");
    QTest::addColumn<QList<double>>("values");

    const QByteArray f1 = slm(1), f2 = slm(2), f3 = slm(3);
    // The last piece takes whatever the division leaves over: 50 bytes would be cut into 16, 16
    // and 18.
    const qsizetype third = f1.size() / 3;
    QTest::newRow("three chunks") << QList<QByteArray>{f1.left(third), f1.mid(third, third),
                                                       f1.mid(2 * third)}
                                  << QList<int>{0, 0, 1} << QList<double>{1};
    QTest::newRow("two frames in a chunk")
        << QList<QByteArray>{f1 + f2} << QList<int>{2} << QList<double>{1, 2};
    // The stray 0xAA stands right before the frame's own 0xAA, so the splitter sees AA AA BB. It
    // must drop one byte there and not two, or it would lose the real sync.
    QTest::newRow("bytes before a sync")
        << QList<QByteArray>{fb::garbage(50) + QByteArray("\xAA\x01\xAA", 3) + f1} << QList<int>{1}
        << QList<double>{1};
    // A failed checksum ends the work for that chunk. The sound f2 behind it stays buffered and
    // comes out with f3, which is why the total jumps from 0 to 2.
    QTest::newRow("bad CRC: next frame waits for the next chunk")
        << QList<QByteArray>{fb::withBadCrc(f1) + f2, f3} << QList<int>{0, 2} << QList<double>{2, 3};
    // Here the bad frame is alone in its chunk, so the next frame is handled as soon as its own
    // chunk comes.
    QTest::newRow("rest of a bad frame skipped")
        << QList<QByteArray>{fb::withBadCrc(f1), f2} << QList<int>{0, 1} << QList<double>{2};
    // The first chunk ends in the first sync byte and the second begins with the other one, so the
    // match is found only if that last byte was kept.
    QTest::newRow("sync split across chunks")
        << QList<QByteArray>{fb::garbage(20) + QByteArray(1, char(0xAA)), f1.mid(1)} << QList<int>{0, 1}
        << QList<double>{1};
    QTest::newRow("frame after a frame waits")
        << QList<QByteArray>{f1 + f2.left(10), f2.mid(10)} << QList<int>{1, 2} << QList<double>{1, 2};

    // Declared lengths no frame can have are false syncs: dropped, and the
    // next frame in the same chunk is handled at once.
    QTest::newRow("length 0") << QList<QByteArray>{fb::withDeclaredLength(f1, 0) + f2} << QList<int>{1}
                              << QList<double>{2};
    // A bare sync has no frame body behind it. Were 11 taken as a length, the bytes of f2 would be
    // used up as its contents.
    QTest::newRow("length 11") << QList<QByteArray>{fb::bareSync(11) + f2} << QList<int>{1}
                               << QList<double>{2};
    // One byte over the limit, 1048577, is refused, while the row for exactly 1048576 waits; the
    // limit itself is still allowed.
    QTest::newRow("length above 1 MiB")
        << QList<QByteArray>{fb::bareSync((1 << 20) + 1) + f2} << QList<int>{1} << QList<double>{2};
    QTest::newRow("largest 24-bit length")
        << QList<QByteArray>{fb::bareSync(0xFFFFFF) + f2} << QList<int>{1} << QList<double>{2};
    // 1 MiB itself is a length a frame may have: it waits for its bytes.
    QTest::newRow("length of 1 MiB waits")
        << QList<QByteArray>{fb::bareSync(1 << 20) + f2} << QList<int>{0} << QList<double>{};

    QList<QByteArray> bytes = fb::chunks(f1 + f2, 1);
    QList<int> counts;
    // After chunk i, i + 1 bytes have come. With two frames of 50 bytes the total turns to 1 at i
    // = 49 and to 2 at i = 99, so a frame is due on its very last byte, neither sooner nor later.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        counts.append(int(i + 1 >= f1.size()) + int(i + 1 >= f1.size() + f2.size()));
    QTest::newRow("one byte at a time") << bytes << counts << QList<double>{1, 2};
}

void TstDeviceFrames::splitter()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, framesAfterChunk);
    QFETCH(QList<double>, values);
    Fixture fx;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        fx.feed(chunks[i]);
        // Checked after each chunk, because a frame handled too late would still give the right
        // list at the end.
        QCOMPARE(fx.frames(), framesAfterChunk[i]);
    }
    QCOMPARE(lafValues(*fx.device), values);
}

void TstDeviceFrames::bufferDropsBytesWithoutSync()
{
    Fixture fx;
    // 32 chunks of 64 KiB make 2 MiB, twice the largest frame length, and each has its own seed.
    // The buffer must be empty after each one, so noise cannot add up.
    for (int i = 0; i < 32; ++i) {
        fx.feed(fb::garbage(64 * 1024, quint32(i + 1)));
        QCOMPARE(fx.device->receiveBufferSize(), qsizetype(0));
    }
    // A last 0xAA is kept: it may begin a sync.
    fx.feed(fb::garbage(1000) + QByteArray(1, char(0xAA)));
    QCOMPARE(fx.device->receiveBufferSize(), qsizetype(1));
    // The first byte is left out because the buffer already holds that 0xAA; sending it again
    // would not test the kept byte.
    fx.feed(slm(7).mid(1));
    QCOMPARE(lafValues(*fx.device), QList<double>{7});
    QCOMPARE(fx.device->receiveBufferSize(), qsizetype(0));

    // A frame under way keeps its own bytes only, however long it takes.
    const QByteArray fft = fb::fftFrame(
        {fb::rampSpectrum(1), fb::rampSpectrum(2), fb::rampSpectrum(3), fb::rampSpectrum(4)}, 90.f);
    // The 5000 bytes ahead of the sync are dropped at once, which leaves exactly the 200000 bytes
    // of the unfinished frame.
    fx.feed(fb::garbage(5000) + fft.left(200000));
    QCOMPARE(fx.device->receiveBufferSize(), qsizetype(200000));
    fx.feed(fft.mid(200000));
    QCOMPARE(fx.device->receiveBufferSize(), qsizetype(0));
    QCOMPARE(fx.device->fftData->curves.size(), size_t(4));
}

void TstDeviceFrames::falseLengthsNeitherLoopNorStall()
{
    Fixture fx;
    QByteArray stream;
    // Makes 4000 false syncs in one chunk. The first of each pair runs through lengths 0 to 11,
    // the second starts at 15728640, far above 1 MiB. All must be passed within a single call,
    // since slm(5) comes in the same chunk and nothing follows to wake the splitter.
    for (int i = 0; i < 2000; ++i)
        stream += fb::bareSync(quint32(i % 12)) + fb::bareSync(0xF00000u + quint32(i));
    fx.feed(stream + slm(5));
    QCOMPARE(lafValues(*fx.device), QList<double>{5});
    QCOMPARE(fx.device->receiveBufferSize(), qsizetype(0));
}

void TstDeviceFrames::liveValuesLowerCaseAppAndNoDatatype()
{
    Fixture fx;
    // Set to another app first, so that slm afterwards proves the lower-case name was recognised.
    fx.device->appType.set(QLXAppType::fft);
    fx.feed(fb::liveValues(QStringLiteral("slm"), json{{"LAF", 45.2}, {"LAeq", 50.1}}));
    QCOMPARE(fx.device->appType.value(), QLXAppType::slm);
    QCOMPARE(lafValues(*fx.device), QList<double>{45.2});
    // Idle: the running key is held as NaN.
    QVERIFY(std::isnan(fx.device->slmData->getSeries(QStringLiteral("LAeq"))->values.value(0)));
    QCOMPARE(fx.device->getLatestRealData(QStringLiteral("LAF")), QStringLiteral("45.2"));
    // A value held as NaN is shown as a dash, while the live LAF is given as text with one
    // decimal.
    QCOMPARE(fx.device->getLatestRealData(QStringLiteral("LAeq")), QStringLiteral("-"));
}

void TstDeviceFrames::liveValuesRouteByDatatype()
{
    Fixture fx;
    // 1kHz is written first and also sorts first as text, so the expected 31.5 before 1000 shows
    // that the bands are ordered by frequency.
    const json bands = {{"LZeq", {{"1kHz", 45.0}, {"31.5Hz", 40.0}}}};
    // Data type 0 carries single values, which go to the sound-level curves whatever the app is;
    // data type 1 carries the bands for the app's own object.
    fx.feed(fb::liveValues(QStringLiteral("1/1 OCT"), json{{"LAF", 60.0}}, 0));
    QCOMPARE(fx.device->appType.value(), QLXAppType::oct1);
    QCOMPARE(lafValues(*fx.device), QList<double>{60.0});
    fx.feed(fb::liveValues(QStringLiteral("1/1 OCT"), bands, 1));
    QVERIFY(fx.device->oct1Data->getSeries(QStringLiteral("LZeq")));
    QCOMPARE(fx.device->oct1Data->getSeries(QStringLiteral("LZeq"))->xValues, (QList<double>{31.5, 1000}));
    fx.feed(fb::liveValues(QStringLiteral("1/3 OCT"), bands, 1));
    QCOMPARE(fx.device->appType.value(), QLXAppType::oct3);
    QVERIFY(fx.device->oct3Data->getSeries(QStringLiteral("LZeq")));
    fx.feed(fb::liveValues(QStringLiteral("FFT"), json{{"LAF", 61.0}}, 0));
    QCOMPARE(fx.device->appType.value(), QLXAppType::fft);
    // Another data type changes no data but the frame still counts.
    fx.feed(fb::liveValues(QStringLiteral("FFT"), json{{"LAF", 62.0}}, 1));
    // With data type 0 the value is stored as sent, 63.0. The division by ten belongs to data type
    // 1 of this app.
    fx.feed(fb::liveValues(QStringLiteral("STATISTICS"), json{{"LAF", 63.0}}, 0));
    QCOMPARE(fx.device->appType.value(), QLXAppType::statistic);
    QCOMPARE(lafValues(*fx.device), (QList<double>{60.0, 61.0, 63.0}));
    // Six frames were fed and all six count, including the one whose 62.0 was not stored.
    QCOMPARE(fx.events->size(), 6);
}

void TstDeviceFrames::unknownAppStillTicks()
{
    Fixture fx;
    // An app and a page other than the starting ones, so that a reset caused by the unknown name
    // would show.
    fx.device->appType.set(QLXAppType::oct1);
    fx.device->slmData->sdList.page.set(2);
    QSignalSpy ticks(fx.device->realDataTick.notifier(), &ObservableNotifier::changed);
    fx.feed(fb::liveValues(QStringLiteral("XYZ"), json{{"LAF", 1.0}}, 1));
    QCOMPARE(fx.device->appType.value(), QLXAppType::oct1);
    QCOMPARE(fx.device->slmData->sdList.page.value(), 2);
    QCOMPARE(ticks.size(), 1);
    QCOMPARE(fx.device->realDataTick.value(), true);
    QCOMPARE(fx.events->size(), 1);
    QCOMPARE(fx.events->at(0).at(0).toInt(), 0);
    // The frame ticked and fired, yet its LAF value was not stored: counting a frame and storing
    // its data are separate steps.
    QCOMPARE(fx.frames(), 0);
}

void TstDeviceFrames::droppedLiveValuesDoNotTick()
{
    Fixture fx;
    // The app is set before the missing data type drops the frame.
    fx.feed(fb::liveValues(QStringLiteral("1/3 OCT"), json{{"LAF", 1.0}}));
    QCOMPARE(fx.device->appType.value(), QLXAppType::oct3);
    fx.feed(fb::liveValues(QStringLiteral("1/1 OCT"), json{{"LAF", 1.0}}, std::nullopt));
    // A data type written as 1.0 is a real number and does not pass for the integer 1.
    fx.feed(fb::jsonTextFrame(fb::Command::liveValues,
                              QByteArrayView(R"({"app":"SLM","datatype":1.0,"data":[]})")));
    fx.feed(fb::jsonTextFrame(fb::Command::liveValues, QByteArrayView(R"({"app":7,"data":{"LAF":1}})")));
    fx.feed(fb::jsonFrame(fb::Command::liveValues,
                          QByteArrayView(R"({"app":"1/1 OCT","datatype":0.5,"data":{}})")));
    // Entries before a bad value stay applied; the frame does not tick.
    fx.feed(fb::liveValues(QStringLiteral("SLM"), json{{"LAF", 3.0}, {"LAS", "x"}}));
    // Only the 3.0 of the last frame is there, so none of the frames before it left a value
    // behind.
    QCOMPARE(lafValues(*fx.device), QList<double>{3.0});
    QCOMPARE(fx.device->realDataTick.value(), false);
    QCOMPARE(fx.events->size(), 0);
}

void TstDeviceFrames::statisticsSingleValuesDividedByTen()
{
    Fixture fx;
    // Plain numbers are taken as tenths, so 652 becomes 65.2 and 701.0 becomes 70.1, and join the
    // sound-level curves. Arrays go to the statistics object undivided.
    fx.feed(fb::liveValues(
        QStringLiteral("STATISTICS"),
        json{{"LAF 90", 652}, {"LAFLN", {1, 2, 3}}, {"LASSL", {4.5, 5.5}}, {"LAF 10", 701.0}}, 1));
    const QLXTimeSeriesCurve *l90 = fx.device->slmData->getSeries(QStringLiteral("LAF 90"));
    QVERIFY(l90);
    QCOMPARE(l90->values, QList<double>{65.2});
    QCOMPARE(fx.device->slmData->getSeries(QStringLiteral("LAF 10"))->values, QList<double>{70.1});
    QVERIFY(!fx.device->slmData->getSeries(QStringLiteral("LAFLN")));
    QCOMPARE(fx.device->statisticsData->getSeries(QStringLiteral("LAFLN"))->yValues,
             (QList<double>{1, 2, 3}));
    QCOMPARE(fx.device->statisticsData->getSeries(QStringLiteral("LASSL"))->yValues,
             (QList<double>{4.5, 5.5}));
    // Single values are never blanked, and a text ends the pass quietly.
    fx.feed(fb::liveValues(QStringLiteral("STATISTICS"),
                           json{{"LAF 90", 600}, {"LAF 10", "x"}, {"LAF 50", 1}}, 1));
    // Entries are taken in the order written: 600 is stored as 60.0, the text ends the pass, and
    // LAF 50 behind it is not reached.
    QCOMPARE(l90->values, (QList<double>{65.2, 60.0}));
    QVERIFY(!fx.device->slmData->getSeries(QStringLiteral("LAF 50")));
    // Both frames count, though the second held a text. A bad value in an SLM frame, by contrast,
    // keeps that frame from firing.
    QCOMPARE(fx.events->size(), 2);
}

void TstDeviceFrames::appChangeResetsRecordPage()
{
    Fixture fx;
    auto &page = fx.device->slmData->sdList.page;
    fx.device->appType.set(QLXAppType::oct1);
    page.set(3);
    // The data is empty on purpose: the app name alone decides about the page, and the same app as
    // before leaves it at 3.
    fx.feed(fb::liveValues(QStringLiteral("1/1 OCT"), json::object(), 1));
    QCOMPARE(page.value(), 3);
    fx.feed(fb::liveValues(QStringLiteral("1/3 OCT"), json::object(), 1));
    QCOMPARE(fx.device->appType.value(), QLXAppType::oct3);
    QCOMPARE(page.value(), 0);
    fx.device->appType.set(QLXAppType::slm);
    // Set after the app, so that the 0 checked below can only come from the frame.
    page.set(4);
    fx.feed(fb::liveValues(QStringLiteral("STATISTICS"), json::object(), 1));
    QCOMPARE(page.value(), 0);
}

void TstDeviceFrames::status_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("expected");
    // The status before each frame. A row that expects it back is one whose payload must change
    // nothing.
    const int running = int(QLXDeviceStatus::running);
    QTest::newRow("0 idle") << QByteArray(R"({"data":{"status":0}})") << 0;
    QTest::newRow("2 pause") << QByteArray(R"({"data":{"status":2}})") << 2;
    QTest::newRow("3 resume") << QByteArray(R"({"data":{"status":3}})") << 3;
    QTest::newRow("7 ignored") << QByteArray(R"({"data":{"status":7}})") << running;
    QTest::newRow("-1 ignored") << QByteArray(R"({"data":{"status":-1}})") << running;
    QTest::newRow("real number dropped") << QByteArray(R"({"data":{"status":2.0}})") << running;
    QTest::newRow("text dropped") << QByteArray(R"({"data":{"status":"2"}})") << running;
    // The status is looked for inside data only; the same key at the top level has no effect.
    QTest::newRow("no data") << QByteArray(R"({"status":2})") << running;
}

void TstDeviceFrames::status()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, expected);
    Fixture fx;
    fx.device->deviceStatus.set(QLXDeviceStatus::running);
    fx.feed(fb::jsonTextFrame(fb::Command::status, payload));
    QCOMPARE(int(fx.device->deviceStatus.value()), expected);
    // Status frames do not tick, whether the value was taken or not; the tick belongs to live
    // values.
    QCOMPARE(fx.device->realDataTick.value(), false);
}

void TstDeviceFrames::sensitivity_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<double>("expected");
    QTest::newRow("49.87") << QByteArray(R"({"data":{"sensitivity":49.87}})") << 49.9;
    // -3.25 is exact in binary, so this is a true tie: it goes to -3.3, where rounding half to
    // even would give -3.2.
    QTest::newRow("exact half away from zero") << QByteArray(R"({"data":{"sensitivity":-3.25}})") << -3.3;
    QTest::newRow("whole number") << QByteArray(R"({"data":{"sensitivity":50}})") << 50.0;
    // 12.3 is the value set before the frame, so this row and the two below expect it to be left
    // alone.
    QTest::newRow("missing") << QByteArray(R"({"data":{}})") << 12.3;
    QTest::newRow("text dropped") << QByteArray(R"({"data":{"sensitivity":"50"}})") << 12.3;
    QTest::newRow("data not an object") << QByteArray(R"({"data":50})") << 12.3;
}

void TstDeviceFrames::sensitivity()
{
    QFETCH(QByteArray, payload);
    QFETCH(double, expected);
    Fixture fx;
    fx.device->sensitivity.set(12.3);
    fx.feed(fb::jsonTextFrame(fb::Command::sensitivity, payload));
    QCOMPARE(fx.device->sensitivity.value(), expected);
}

void TstDeviceFrames::fftFrames()
{
    Fixture fx;
    auto &page = fx.device->slmData->sdList.page;
    page.set(5);
    // A payload too short for the spectra still switches the app to FFT and resets the page; it
    // just yields no curves.
    fx.feed(fb::binaryFrame(fb::kFftKind, 1000));
    QCOMPARE(fx.device->appType.value(), QLXAppType::fft);
    QCOMPARE(page.value(), 0);
    QVERIFY(fx.device->fftData->curves.empty());

    const float ref = 94.f;
    // Each spectrum starts from a different value, so curves stored under the wrong name would
    // fail the comparison.
    const std::array<fb::Spectrum, 4> spectra = {fb::rampSpectrum(0.5f), fb::rampSpectrum(1.f),
                                                 fb::rampSpectrum(2.f), fb::rampSpectrum(4.f)};
    const QByteArray frame = fb::fftFrame(spectra, ref);
    QCOMPARE(frame.size(), fb::kFftFrameSize);
    page.set(1);
    for (const QByteArray &c : fb::chunks(frame, 65536))
        fx.feed(c);
    QCOMPARE(page.value(), 1); // already the FFT app
    // In the order of the spectra in the frame; index i ties each name to its source below.
    const char *names[4] = {"Lp", "Leq", "LMax", "LMin"};
    for (int i = 0; i < 4; ++i) {
        const QLXSeriesCurve *c = fx.device->fftData->getSeries(QString::fromLatin1(names[i]));
        QVERIFY(c);
        QCOMPARE(c->yValues.size(), qsizetype(fb::kFftBins));
        // The x axis counts from 1, so the value at index k stands at k + 1 and the last index,
        // 23999, at 24000.
        QCOMPARE(c->xValues.first(), 1.0);
        QCOMPARE(c->xValues.last(), 24000.0);
        for (int bin : {0, 1, 12345, 23999})
            QCOMPARE(c->yValues[bin], qlxfft::convertBin(spectra[size_t(i)][size_t(bin)], ref));
    }
    // The first bin of this ramp is 0.5, so the logarithm is that of 1, which is 0, and only minus
    // 94 is left.
    QCOMPARE(fx.device->fftData->getSeries(QStringLiteral("Lp"))->yValues.first(),
             -ref); // 10·log10(2·0.5) − ref
    // A binary frame neither ticks nor fires the live-data event.
    QCOMPARE(fx.device->realDataTick.value(), false);
    QCOMPARE(fx.events->size(), 0);

    // The next frame replaces the spectra.
    const std::array<fb::Spectrum, 4> next = {fb::rampSpectrum(8.f), fb::rampSpectrum(8.f),
                                              fb::rampSpectrum(8.f), fb::rampSpectrum(8.f)};
    // The sound-level frame behind the spectra shows that the splitter moves on correctly after a
    // large binary frame within one chunk.
    fx.feed(fb::fftFrame(next, 0.f) + slm(1));
    QCOMPARE(fx.device->fftData->getSeries(QStringLiteral("LMin"))->yValues[0], qlxfft::convertBin(8.f, 0.0));
    QCOMPARE(fx.device->fftData->curves.size(), size_t(4));
    QCOMPARE(fx.frames(), 1);
}

void TstDeviceFrames::otherBinaryKindIgnored()
{
    Fixture fx;
    fx.feed(fb::binaryFrame(3, 384016) + fb::frame(0, 2, 5, QByteArray(100, 'x')));
    // Even a short FFT frame would have switched the app, so slm here shows that neither frame was
    // taken for one.
    QCOMPARE(fx.device->appType.value(), QLXAppType::slm);
    QVERIFY(fx.device->fftData->curves.empty());
}

void TstDeviceFrames::unreadablePayloadsAreDroppedAndStreamGoesOn()
{
    Fixture fx;
    QByteArray stream;
    // 0xFF cannot occur in UTF-8, so the text is not valid JSON although its brackets and quotes
    // match.
    stream += fb::jsonTextFrame(fb::Command::liveValues, QByteArrayView("{\"app\":\"SL\xFF\",\"data\":{}}"));
    stream += fb::jsonTextFrame(fb::Command::liveValues, QByteArrayView("not json"));
    stream += fb::jsonTextFrame(fb::Command::liveValues, QByteArrayView("[1,2]"));
    stream += fb::jsonTextFrame(fb::Command::liveValues, QByteArrayView(""));
    // The object at the front is well formed, but the text behind it spoils the whole payload; the
    // idle status below shows that the 2 was not applied.
    stream += fb::jsonTextFrame(fb::Command::status, QByteArrayView("{\"data\":{\"status\":2}} trailing"));
    stream += fb::frame(4, 0, 0, "{}");
    stream += fb::frame(9, 0, 0, "{}");
    stream += slm(1);
    // All goes in as one chunk. Unlike a bad checksum, an unreadable payload does not hold back
    // the frames after it, so slm(1) is handled in this same call.
    fx.feed(stream);
    QCOMPARE(lafValues(*fx.device), QList<double>{1});
    QCOMPARE(fx.device->deviceStatus.value(), QLXDeviceStatus::idle);
    QCOMPARE(fx.events->size(), 1);
}

void TstDeviceFrames::queryFramesKeepTheOrder()
{
    // Without the control client registered their queries do nothing; the
    // frames around them are handled in order all the same.
    Fixture fx;
    fx.feed(slm(1) + fb::recordListChanged(QStringLiteral("SLM")) + slm(2) +
            fb::recordListChanged(QStringLiteral("nonsense")) + fb::testModeChanged() + slm(3));
    QCOMPARE(lafValues(*fx.device), (QList<double>{1, 2, 3}));
}

void TstDeviceFrames::octaveTableQueries()
{
    Fixture fx;
    fx.device->appType.set(QLXAppType::oct3);
    QCOMPARE(fx.device->getOctFreq(1),
             (QList<double>{160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000}));
    QCOMPARE(fx.device->getOctFreq(0).size(), qsizetype(12));
    // An index past the end gives the last page: the list starts at 2500, right after the 2000
    // that ends page 1, and has the ten bands that remain.
    QCOMPARE(fx.device->getOctFreq(7),
             (QList<double>{2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000}));
    fx.device->appType.set(QLXAppType::oct1);
    // Idle holds running keys as NaN, as the LAeq check above shows; with the meter running, the
    // LZeq levels come through as numbers.
    fx.device->deviceStatus.set(QLXDeviceStatus::running);
    QCOMPARE(fx.device->getOctFreq(5).size(), qsizetype(11));
    fx.feed(fb::liveValues(QStringLiteral("1/1 OCT"), json{{"LZeq", {{"1kHz", 45.0}, {"2kHz", 50.5}}}}, 1));
    const QStringList names = {QStringLiteral("LZeq"), QStringLiteral("LZF")};
    QCOMPARE(fx.device->getOctValues(names, 1000),
             (QStringList{QStringLiteral("45.0 dB"), QStringLiteral("-")}));
    // The meter sent no 500 Hz band, so LZeq gives a dash here just as LZF, which was not sent at
    // all, does for any band.
    QCOMPARE(fx.device->getOctValues(names, 500), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
    fx.device->appType.set(QLXAppType::slm);
    // The sound-level app has no bands: the frequency list is empty and each name gets a dash,
    // though the LZeq levels were received before.
    QVERIFY(fx.device->getOctFreq(0).isEmpty());
    QCOMPARE(fx.device->getOctValues(names, 1000), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
}

// Runs the tests with a core application, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstDeviceFrames)
#include "tst_device_frames.moc"
