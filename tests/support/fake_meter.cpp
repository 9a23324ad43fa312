/*
 * Plays a meter on a loopback address: it answers HTTP requests with JSON, pushes live and event
 * frames over a stream and announces itself by UDP. The constructor fills the records,
 * calibrations and test settings, and start() opens the ports and sets the timers going. A request
 * enters at handle(), which gets its reply from answer() and then reshapes, cuts or delays it as
 * set for its path. Commands change the same status, running app, settings and lists that later
 * replies and live frames read, and some of them also push a frame, so a client can learn of the
 * change without asking.
 */
#include "support/fake_meter.h"

#include "support/frame_builder.h"

#include <QDateTime>
#include <QTextStream>
#include <QtMath>

namespace fb = framebuilder;

namespace {

// The bytes are copied with their explicit length, so the result outlives the local string.
QByteArray dump(const nlohmann::ordered_json &j)
{
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string str(const QString &s)
{
    return s.toStdString();
}

// `body` has to be an object or null, since a key is set on it. "result" is written last and so
// overrides a field of that name; with no argument the reply is just {"result":0}.
TestHttpResponse ok(nlohmann::ordered_json body = nlohmann::ordered_json::object())
{
    body["result"] = 0;
    return TestHttpResponse::json(dump(body));
}

// A refusal is an answered request whose body carries result 1 and a reason. A path the meter
// doesn't serve is told apart from it by std::nullopt in answer().
TestHttpResponse refused(const QString &msg)
{
    nlohmann::ordered_json body = {{"result", 1}, {"msg", str(msg)}};
    return TestHttpResponse::json(dump(body));
}

// Matches the whole name regardless of case. Callers turn std::nullopt into a refusal, which also
// covers a request that named no app.
std::optional<QLXAppType> appByDeviceName(const QString &name)
{
    for (QLXAppType app : kAllAppTypes)
        if (qlxapp::deviceName(app).compare(name, Qt::CaseInsensitive) == 0)
            return app;
    return std::nullopt;
}

QString fixed1(double v)
{
    return QString::number(v, 'f', 1);
}

// 3725 seconds give "01:02:05": 3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5. Hours don't wrap at a
// day, and two digits is only their least width.
QString duration(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Prepares the whole state but opens no port and starts no timer; both wait for start(), so the
// HTTP handler is in place before the first request can come.
FakeMeter::FakeMeter(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    for (QLXAppType app : kAllAppTypes) {
        QList<FakeMeterRecord> list;
        for (int i = 0; i < m_options.recordsPerApp; ++i) {
            FakeMeterRecord r;
            r.id = i + 1;
            r.name =
                QStringLiteral("%1-%2").arg(qlxapp::cacheFolder(app)).arg(i + 1, 3, 10, QLatin1Char('0'));
            r.spec.app = app;
            r.spec.rows = m_options.recordRows;
            // The index leaves room for 100 seeds per app: the third record of the app with index
            // 2 gets 203. With more records than that, seeds of neighbouring apps would coincide.
            r.spec.seed = quint32(qlxapp::index(app) * 100 + i + 1);
            r.spec.sn = m_options.sn;
            // The remainders keep day and minute valid for any number of records: i = 30 gives 3
            // March, 10:30. A start time comes back only after 420 records, the least common
            // multiple of 28 and 60.
            r.spec.start = QDateTime(QDate(2024, 3, 1 + i % 28), QTime(10, i % 60, 0), Qt::UTC)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            list.append(r);
        }
        m_records.insert(app, list);
        m_testCfgs.insert(app, TestCfg{});
    }
    // Gives ids 1 to 3 the values 3.10, 3.13 and 3.16, dated on the first three days of February.
    for (int i = 0; i < 3; ++i)
        m_calibrations.append({i + 1, 3.1 + 0.03 * i,
                               QStringLiteral("2024-02-%1 09:00:00").arg(i + 1, 2, 10, QLatin1Char('0'))});
    m_app = m_options.app;
    m_http.setHandler([this](const TestHttpRequest &r) { return handle(r); });
    m_liveTimer.setInterval(m_options.liveIntervalMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &FakeMeter::sendLiveFrame);
    m_discoveryTimer.setInterval(m_options.discoveryIntervalMs);
    connect(&m_discoveryTimer, &QTimer::timeout, this, &FakeMeter::sendDiscovery);
}

FakeMeter::~FakeMeter() = default;

// Checks the address before any port is opened, then brings up HTTP, the stream and discovery in
// turn, stopping at the first failure. `error` may be null and is written only on failure.
bool FakeMeter::start(QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString where = m_options.address.toString();
    // isLoopback() accepts ::1 as well, so the protocol is checked too.
    if (!m_options.address.isLoopback() || m_options.address.protocol() != QAbstractSocket::IPv4Protocol)
        return failed(QStringLiteral("%1 is not a 127.0.0.x address").arg(where));
    if (!m_http.listen(m_options.address, m_options.httpPort))
        return failed(QStringLiteral("cannot serve HTTP on %1:%2").arg(where).arg(m_options.httpPort));
    if (!m_stream.listen(m_options.address, m_options.streamPort))
        return failed(
            QStringLiteral("cannot serve the stream on %1:%2").arg(where).arg(m_options.streamPort));
    // A zero port or an interval of zero or less turns discovery off. Binding to port 0 lets the
    // system choose the sending port, and the first datagram goes out at once instead of one
    // interval later.
    if (m_options.discoveryPort != 0 && m_options.discoveryIntervalMs > 0) {
        if (!m_udp.bind(m_options.address, 0))
            return failed(QStringLiteral("cannot bind UDP on %1").arg(where));
        m_discoveryTimer.start();
        sendDiscovery();
    }
    // Without an interval no frames come by themselves, but runApp() still sends its own.
    if (m_options.liveIntervalMs > 0)
        m_liveTimer.start();
    return true;
}

// The shared empty list gives an app without an entry something to refer to. The reference
// otherwise points into m_records, so it shows later deletions.
const QList<FakeMeterRecord> &FakeMeter::records(QLXAppType app) const
{
    static const QList<FakeMeterRecord> none;
    const auto it = m_records.constFind(app);
    return it == m_records.constEnd() ? none : *it;
}

QByteArray FakeMeter::recordText(const FakeMeterRecord &record)
{
    return RecordGenerator::generate(record.spec);
}

// The path must be spelled as answer() compares it, with no leading slash, as in
// "Q7400/api/device/v1/status".
int FakeMeter::requestCount(const QByteArray &path) const
{
    int n = 0;
    for (const auto &r : m_http.requests())
        if (r.path == path)
            ++n;
    return n;
}

// Names discovery under the same condition by which start() runs it. The record count is the
// configured one and doesn't fall when records are deleted.
QString FakeMeter::describe() const
{
    const QString where = m_options.address.toString();
    QString out;
    QTextStream s(&out);
    s << "meter " << m_options.sn << " on " << where << ": HTTP " << where << ':' << httpPort() << ", stream "
      << where << ':' << streamPort();
    if (m_options.discoveryPort != 0 && m_options.discoveryIntervalMs > 0)
        s << ", discovery to 127.0.0.1:" << m_options.discoveryPort;
    s << ", " << m_options.recordsPerApp << " records per app";
    return out;
}

QByteArray FakeMeter::discoveryDatagram() const
{
    const json j = {{"deviceId", str(m_options.sn)},
                    {"deviceName", "QLX7400"},
                    {"deviceType", "QLX7400"},
                    {"manufacturerName", "Tarvik"}};
    return dump(j);
}

void FakeMeter::sendDiscovery()
{
    m_udp.writeDatagram(discoveryDatagram(), QHostAddress::LocalHost, m_options.discoveryPort);
}

// The base swings between 50 and 60 with a period of about 31 ticks, and the other levels keep a
// fixed distance from it. At tick 0 LAF is 55 and LApeak 67.
FakeMeter::json FakeMeter::levels(int tick)
{
    // Levels that move a little each second, so a live chart shows a curve.
    const double base = 55 + 5 * qSin(tick / 5.0);
    json j = json::object();
    j["LAF"] = base;
    j["LAS"] = base - 0.5;
    j["LAI"] = base + 0.8;
    j["LAeq"] = base - 1.0;
    j["LApeak"] = base + 12;
    j["LCF"] = base + 3;
    j["LCeq"] = base + 2;
    j["LCpeak"] = base + 15;
    j["LZF"] = base + 5;
    j["LZeq"] = base + 4;
    j["LZpeak"] = base + 17;
    return j;
}

// The slm app gets a single frame, sent without the last argument. The others start with the same
// levels under 0, and the band, spectrum and statistic apps add a second frame with their own
// data.
QList<QByteArray> FakeMeter::liveFrames(QLXAppType app, int tick)
{
    const QString name = qlxapp::deviceName(app);
    if (app == QLXAppType::slm)
        return {fb::liveValues(name, levels(tick))};
    QList<QByteArray> out{fb::liveValues(name, levels(tick), 0)};
    if (app == QLXAppType::oct1 || app == QLXAppType::oct3) {
        json bands = json::object();
        int i = 0;
        // Values step by 3 over seven bands and then start again, with up to 1 added by the tick:
        // the ninth band at tick 4 gets 40 + 1 * 3 + 1 * 0.5 = 43.5.
        for (double hz : RecordGenerator::bandFrequencies(app))
            bands[str(RecordGenerator::bandLabel(hz))] = 40 + (i++ % 7) * 3 + (tick % 3) * 0.5;
        out << fb::liveValues(name, json{{"LAF", bands}, {"LAeq", bands}}, 1);
    } else if (app == QLXAppType::fft) {
        const float b = float(30 + tick % 5);
        out << fb::fftFrame(
            {fb::rampSpectrum(b), fb::rampSpectrum(b + 1), fb::rampSpectrum(b + 2), fb::rampSpectrum(b - 1)},
            94.0f);
    } else if (app == QLXAppType::statistic) {
        // The distributions in percent per level class, and a statistical
        // level in tenths of a decibel as the meter writes it beside them.
        json ln = json::array(), sl = json::array();
        for (int k = 0; k < 100; ++k)
            ln.push_back(100 - k);
        for (int k = 0; k < 60; ++k)
            sl.push_back((k + tick) % 10);
        // "LAF 90" runs from 520 to 529, so at tick 13 it is 523, meaning 52.3 dB.
        out << fb::liveValues(name, json{{"LAFLN", ln}, {"LAFSL", sl}, {"LAF 90", 520 + tick % 10}}, 1);
    }
    return out;
}

// m_app is set first because the frame is built from it. With no stream client just the state
// changes, and the status request then reports the new app.
void FakeMeter::runApp(QLXAppType app)
{
    m_app = app;
    sendLiveFrame(); // the app tells its change in its next frame
}

// Takes any value; the range is checked by the HTTP command in answer() before it calls this.
void FakeMeter::setStatus(int status)
{
    m_status = status;
    m_stream.send(fb::statusFrame(m_status));
}

// The tick advances even with no client, so one that connects later joins the curve where it has
// got to. A call from runApp() moves it on as well.
void FakeMeter::sendLiveFrame()
{
    ++m_tick;
    if (!m_stream.client())
        return;
    for (const QByteArray &frame : liveFrames(m_app, m_tick))
        m_stream.send(frame);
}

// The order matters: the body is reshaped before it is cut, so the cut counts bytes of the final
// body, and the delay is set last because a stalled reply replaces the whole response. A 404
// passes through with neither.
std::optional<TestHttpResponse> FakeMeter::handle(const TestHttpRequest &request)
{
    std::optional<TestHttpResponse> response = answer(request);
    if (response && m_options.fieldsInData)
        response->body = TestHttpResponse::fieldsInData(response->body);
    if (!response)
        return response;
    // -1 stands for no stall, while 0 is a real cut that sends the head alone. With 200 bytes on
    // the wire, 50 of them body, a cut of 10 sends the first 160.
    if (const qsizetype cut = m_stalls.value(request.path, -1); cut >= 0) {
        const QByteArray whole = response->wire();
        *response = TestHttpResponse::rawBytes(whole.left(whole.size() - response->body.size() + cut), true);
    }
    response->delayMs = m_delays.value(request.path, 0);
    return response;
}

// Routes by exact path. If a query name is repeated, its last value counts.
std::optional<TestHttpResponse> FakeMeter::answer(const TestHttpRequest &request)
{
    QMap<QString, QString> query;
    for (const auto &[k, v] : request.queryItems())
        query.insert(k, v);
    const QByteArray &p = request.path;
    const bool get = request.method == "GET";
    if (get && p == "Q7400/api/device/v1/sysInfo")
        return ok({{"sn", str(m_options.sn)}, {"sensitivity", "3.16"}});
    if (get && p == "Q7400/api/device/v1/status")
        return ok({{"status", m_status}, {"app", str(qlxapp::deviceName(m_app))}});
    if (get && p == "Q7400/api/data/v1/historylist")
        return historyList(query);
    if (get && p == "Q7400/api/data/v1/historyAll")
        return historyAll(query);
    if (get && p == "Q7400/api/data/v1/historyInfo")
        return historyInfo(query);
    if (get && p == "Q7400/api/app/v1/gettestmode")
        return testModes();
    if (get && p == "Q7400/api/app/v1/getcalibrationlist")
        return calibrationList();
    // Ends the GET requests here, so a command path asked for with GET gets a 404 and changes
    // nothing. Below this line the method isn't looked at again.
    if (get)
        return std::nullopt; // 404
    if (p == "Q7400/api/data/v1/deletehistoryitem")
        return deleteHistory(request.body);
    if (p == "Q7400/api/data/v1/state") {
        bool valid = false;
        // A missing or non-numeric state leaves `valid` false and is refused, not read as 0.
        const int state = query.value(QStringLiteral("state")).toInt(&valid);
        if (!valid || state < 0 || state > 3)
            return refused(QStringLiteral("bad state"));
        setStatus(state);
        return ok();
    }
    if (p == "Q7400/api/app/v1/changeApp") {
        const auto app = appByDeviceName(query.value(QStringLiteral("app")));
        if (!app)
            return refused(QStringLiteral("unknown app"));
        // Status 1 and 2 both block a change of app, whereas historyList() refuses only at 1.
        if (m_status == 1 || m_status == 2)
            return refused(QStringLiteral("testing"));
        runApp(*app);
        return ok();
    }
    if (p == "Q7400/api/app/v1/settestcfg")
        return setTestCfg(request.body);
    if (p == "Q7400/api/app/v1/changetestmode") {
        bool valid = false;
        const int mode = query.value(QStringLiteral("testmode")).toInt(&valid);
        if (!valid || mode < 0 || mode > 3)
            return refused(QStringLiteral("bad test mode"));
        // The mode belongs to the app running now; the other apps keep theirs.
        m_testCfgs[m_app].mode = mode;
        m_stream.send(fb::testModeChanged());
        return ok();
    }
    if (p == "Q7400/api/app/v1/deletecalibrationitem")
        return deleteCalibration(request.body);
    return std::nullopt;
}

// A record's rows count as seconds: 90 rows from 10:00:00 give StopTime 10:01:30 and TestTime
// "00:01:30". The start is parsed with the format the constructor wrote it in, and the two must
// stay alike.
FakeMeter::json FakeMeter::listEntry(QLXAppType app, const FakeMeterRecord &record, bool withValues) const
{
    const QDateTime start = QDateTime::fromString(record.spec.start, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    json item = {
        {"name", str(record.name)},
        {"StartTime", str(record.spec.start)},
        {"StopTime", str(start.addSecs(record.spec.rows).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))},
        {"TestTime", str(duration(record.spec.rows))},
        {"id", record.id}};
    if (withValues) {
        // Levels follow from the id, so a test can work them out: record 3 has LAeq "63.0" and
        // LApeak "75.0", or "LAF 10" at "67.0" in the statistic app.
        const double v = 60 + record.id;
        if (app == QLXAppType::statistic) {
            item["LAE"] = str(fixed1(v + 13));
            item["LAF 10"] = str(fixed1(v + 4));
            item["LAF 5"] = str(fixed1(v + 5));
            item["LAF 50"] = str(fixed1(v));
            item["LAF 90"] = str(fixed1(v - 4));
            item["LAF 95"] = str(fixed1(v - 5));
        } else {
            item["LAeq"] = str(fixed1(v));
            item["LApeak"] = str(fixed1(v + 12));
            item["LCeq"] = str(fixed1(v + 2));
            item["LCpeak"] = str(fixed1(v + 14));
            item["LZeq"] = str(fixed1(v + 4));
            item["LZpeak"] = str(fixed1(v + 16));
        }
    }
    return item;
}

// Pages count from 0: with 12 records, page 2 and limit 5 give the last two. "total" stays the
// full count, and a page past the end has an empty list. A missing limit means 5; an unreadable
// one becomes 1.
TestHttpResponse FakeMeter::historyList(const QMap<QString, QString> &query)
{
    const auto app = appByDeviceName(query.value(QStringLiteral("app")));
    if (!app)
        return refused(QStringLiteral("unknown app"));
    if (m_status == 1)
        return refused(QStringLiteral("testing"));
    const int limit = qMax(1, query.value(QStringLiteral("limit"), QStringLiteral("5")).toInt());
    const int page = qMax(0, query.value(QStringLiteral("page")).toInt());
    const auto &list = records(*app);
    json items = json::array();
    for (qsizetype i = qsizetype(page) * limit; i < list.size() && i < qsizetype(page + 1) * limit; ++i)
        items.push_back(listEntry(*app, list[i], true));
    return ok({{"data", {{"total", list.size()}, {"list", std::move(items)}}}});
}

// Returns every record at once, without levels or a total, and unlike historyList() also while the
// status is 1.
TestHttpResponse FakeMeter::historyAll(const QMap<QString, QString> &query)
{
    const auto app = appByDeviceName(query.value(QStringLiteral("app")));
    if (!app)
        return refused(QStringLiteral("unknown app"));
    json items = json::array();
    for (const auto &r : records(*app))
        items.push_back(listEntry(*app, r, false));
    return ok({{"data", {{"list", std::move(items)}}}});
}

// The name must match exactly, case included, as the lists give it. The text travels as a JSON
// string, so it has to be valid UTF-8, or dump() throws.
TestHttpResponse FakeMeter::historyInfo(const QMap<QString, QString> &query)
{
    const auto app = appByDeviceName(query.value(QStringLiteral("app")));
    if (!app)
        return refused(QStringLiteral("unknown app"));
    const QString file = query.value(QStringLiteral("file"));
    for (const auto &r : records(*app)) {
        if (r.name == file) {
            const QByteArray text = recordText(r);
            return ok({{"tsv", std::string(text.constData(), size_t(text.size()))}});
        }
    }
    return refused(QStringLiteral("file not found"));
}

TestHttpResponse FakeMeter::deleteHistory(const QByteArray &body)
{
    // With exceptions turned off, malformed text yields a discarded value, which is no object and
    // so ends in the refusal below.
    const json j = json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!j.is_object() || !j.contains("app") || !j["app"].is_string())
        return refused(QStringLiteral("bad request"));
    const auto app = appByDeviceName(QString::fromStdString(j["app"].get<std::string>()));
    if (!app)
        return refused(QStringLiteral("unknown app"));
    QList<int> ids;
    QStringList names;
    if (j.contains("ids") && j["ids"].is_array())
        for (const auto &v : j["ids"])
            if (v.is_number_integer())
                ids << v.get<int>();
    if (j.contains("names") && j["names"].is_array())
        for (const auto &v : j["names"])
            if (v.is_string())
                names << QString::fromStdString(v.get<std::string>());
    // A record goes if either its id or its name is listed. The rest keep their ids, so gaps
    // remain. Listing nothing that exists still succeeds and still sends the change frame.
    m_records[*app].removeIf(
        [&](const FakeMeterRecord &r) { return ids.contains(r.id) || names.contains(r.name); });
    m_stream.send(fb::recordListChanged(qlxapp::deviceName(*app)));
    return ok();
}

// Reports every app, not just the running one. TestMode goes out as a string, while the repeat
// count and the limit stay numbers.
TestHttpResponse FakeMeter::testModes() const
{
    json body = json::object();
    for (QLXAppType app : kAllAppTypes) {
        const TestCfg &c = m_testCfgs.value(app);
        body[str(qlxapp::deviceName(app))] = {{"TestMode", std::to_string(c.mode)},
                                              {"IntervalTime", str(c.intervalTime)},
                                              {"LAFLimit", c.lafLimit},
                                              {"StartTime", str(c.startTime)},
                                              {"TestRepeatCount", c.repeatCount},
                                              {"TestRepeatForeverMode", c.repeatForever},
                                              {"TestTime", str(c.testTime)}};
    }
    return ok(std::move(body));
}

// Updates in part: it starts from the stored settings and replaces those whose key is present with
// the right type, so a wrongly typed value is skipped without a refusal. The mode isn't read here;
// it changes through changetestmode.
TestHttpResponse FakeMeter::setTestCfg(const QByteArray &body)
{
    const json j = json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!j.is_object() || !j.contains("app") || !j["app"].is_string())
        return refused(QStringLiteral("bad request"));
    const auto app = appByDeviceName(QString::fromStdString(j["app"].get<std::string>()));
    if (!app)
        return refused(QStringLiteral("unknown app"));
    TestCfg c = m_testCfgs.value(*app);
    auto text = [&](const char *key, QString &out) {
        if (j.contains(key) && j[key].is_string())
            out = QString::fromStdString(j[key].get<std::string>());
    };
    text("TestTime", c.testTime);
    text("IntervalTime", c.intervalTime);
    text("StartTime", c.startTime);
    if (j.contains("LAFLimit") && j["LAFLimit"].is_number())
        c.lafLimit = j["LAFLimit"].get<double>();
    if (j.contains("TestRepeatCount") && j["TestRepeatCount"].is_number_integer())
        c.repeatCount = j["TestRepeatCount"].get<int>();
    if (j.contains("TestRepeatForeverMode") && j["TestRepeatForeverMode"].is_boolean())
        c.repeatForever = j["TestRepeatForeverMode"].get<bool>();
    m_testCfgs[*app] = c;
    return ok();
}

TestHttpResponse FakeMeter::calibrationList() const
{
    json data = json::array();
    for (const auto &c : m_calibrations)
        data.push_back({{"calibrationVal", c.value}, {"id", c.id}, {"dateTime", str(c.dateTime)}});
    return ok({{"data", std::move(data)}});
}

// Unknown ids and entries that aren't integers are passed over, and an empty array succeeds
// without removing anything. Unlike deleteHistory(), it sends no frame, so a client sees the
// change by asking for the list again.
TestHttpResponse FakeMeter::deleteCalibration(const QByteArray &body)
{
    const json j = json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!j.is_object() || !j.contains("ids") || !j["ids"].is_array())
        return refused(QStringLiteral("bad request"));
    QList<int> ids;
    for (const auto &v : j["ids"])
        if (v.is_number_integer())
            ids << v.get<int>();
    m_calibrations.removeIf([&](const FakeMeterCalibration &c) { return ids.contains(c.id); });
    return ok();
}
