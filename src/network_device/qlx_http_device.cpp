#include "network_device/qlx_http_device.h"

#include "cfg/qlx_json_utils.h"
#include "data/fft/qlx_fft_real_sd_data.h"
#include "data/octave/qlx_oct_real_sd_data.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "data/statistics/qlx_statistic_real_sd_data.h"
#include "network_device/qlx_http_exchange.h"
#include "network_device/qlx_record_reply.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/signal_wait.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QPointer>
#include <QUrl>
#include <stdexcept>
#include <string>

namespace {

constexpr int kToastMs = 2000;

// Texts for the user (translation keys).
constexpr const char *kUnreachable = "无法连接到设备";
constexpr const char *kUnreadable = "无法读取设备的回复";

// A reply that does not hold what the operation reads; never leaves this file.
class ReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A body that is no JSON object at all: told as a reply that could not be read.
class NotJson : public ReplyError
{
public:
    NotJson() : ReplyError("reply is not a JSON object") {}
};

[[noreturn]] void fail(const std::string &what)
{
    throw ReplyError(what);
}

[[noreturn]] void wrongKind(const char *key, const char *kind)
{
    fail(std::string("key \"") + key + "\" is not " + kind);
}

void logFailure(const char *operation, const QString &why)
{
    qlxlog::info(QStringLiteral("http %1 failed: %2").arg(QString::fromLatin1(operation), why));
}

ojson parseObject(const QByteArray &body)
{
    ojson j = ojson::parse(body.cbegin(), body.cend(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw NotJson();
    return j;
}

const ojson *maybe(const ojson &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const ojson &need(const ojson &object, const char *key)
{
    const ojson *v = maybe(object, key);
    if (!v)
        fail(std::string("missing key \"") + key + "\"");
    return *v;
}

// Meters differ in where a reply's fields stand: at the top level, or inside
// a "data" object ({"result":0,"msg":"","data":{...}}). The top level wins.
const ojson *field(const ojson &reply, const char *key)
{
    if (const ojson *v = maybe(reply, key))
        return v;
    const ojson *data = maybe(reply, "data");
    return data && data->is_object() ? maybe(*data, key) : nullptr;
}

const ojson &needField(const ojson &reply, const char *key)
{
    const ojson *v = field(reply, key);
    if (!v)
        fail(std::string("missing key \"") + key + "\"");
    return *v;
}

QString textOf(const ojson &v, const char *key)
{
    if (!v.is_string())
        wrongKind(key, "a text");
    return qlxjson::toQString(v.get_ref<const std::string &>());
}

int intOf(const ojson &v, const char *key)
{
    if (v.is_number_unsigned()) {
        if (v.get<unsigned long long>() > unsigned(INT_MAX))
            wrongKind(key, "an int");
        return int(v.get<unsigned long long>());
    }
    if (!v.is_number_integer())
        wrongKind(key, "an integer");
    const long long x = v.get<long long>();
    if (x < INT_MIN || x > INT_MAX)
        wrongKind(key, "an int");
    return int(x);
}

// Meters write whole reals without a fraction too ("LAFLimit": 80).
double realOf(const ojson &v, const char *key)
{
    if (!v.is_number())
        wrongKind(key, "a number");
    return v.get<double>();
}

bool boolOf(const ojson &v, const char *key)
{
    if (!v.is_boolean())
        wrongKind(key, "a bool");
    return v.get<bool>();
}

const ojson &objectOf(const ojson &v, const char *key)
{
    if (!v.is_object())
        wrongKind(key, "an object");
    return v;
}

const ojson &arrayOf(const ojson &v, const char *key)
{
    if (!v.is_array())
        wrongKind(key, "an array");
    return v;
}

QString needText(const ojson &o, const char *key)
{
    return textOf(need(o, key), key);
}

QString needFieldText(const ojson &reply, const char *key)
{
    return textOf(needField(reply, key), key);
}

bool resultOk(const ojson &reply)
{
    const ojson *r = maybe(reply, "result");
    return r && r->is_number_integer() && r->get<long long>() == 0;
}

// The error text under `key` of a reply, when it is a JSON object holding one.
std::optional<QString> failureText(const QByteArray &body, const char *key)
{
    try {
        return needFieldText(parseObject(body), key);
    } catch (const ReplyError &) {
        return std::nullopt;
    }
}

// The failure's text for the user.
QString errorOf(const std::exception &e)
{
    if (dynamic_cast<const NotJson *>(&e))
        return QString::fromUtf8(kUnreadable);
    return QString::fromUtf8(e.what());
}

void setText(const QLXErrorText &errorText, const QString &text)
{
    if (errorText)
        errorText->set(text);
}

void fillSdData(QLXSdData &record, const ojson &item)
{
    record.name = needText(item, "name");
    record.startTime = needText(item, "StartTime");
    record.stopTime = needText(item, "StopTime");
    record.testTime = needText(item, "TestTime");
    record.id = intOf(need(item, "id"), "id");
}

std::shared_ptr<QLXSdData> makeAppSdData(QLXAppType app, const ojson &item)
{
    std::shared_ptr<QLXSdData> record;
    switch (app) {
    case QLXAppType::slm:
        record = std::make_shared<QLXSlmRealSdData>();
        break;
    case QLXAppType::statistic:
        record = std::make_shared<QLXStatisticRealSdData>();
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        record = std::make_shared<QLXOctRealSdData>();
        break;
    case QLXAppType::fft:
        record = std::make_shared<QLXFFTRealSdData>();
        break;
    }
    fillSdData(*record, objectOf(item, "list"));
    return record;
}

QString deviceIp(const QLXDeviceState *device)
{
    return device->ip.value();
}

// What a query was for, noted when it is sent: its reply is applied only
// while the meter is still there at the same address and, by the query's
// rule, no newer query of its kind stands in the way.
class Asked
{
public:
    enum class Rule {
        addressOnly,   // nothing newer can replace it (a record's file)
        newestSent,    // what a screen shows as asked: only the newest query counts
        newestApplied, // the meter's own values: any reply not older than the one applied
    };

    Asked(QLXDeviceState *device, Rule rule, QLXQueryKind kind = QLXQueryKind::sysInfo, int target = 0)
        : m_device(device), m_ip(device->ip.value()), m_rule(rule), m_kind(kind), m_target(target),
          m_ticket(rule == Rule::addressOnly ? 0 : device->queries.take(kind, target))
    {
    }

    QLXDeviceState *device() const { return m_device; }
    bool meterGone() const { return !m_device; }

    // Why the reply is not wanted any more; nothing while it still is.
    std::optional<QString> stale() const
    {
        if (!m_device)
            return QStringLiteral("the meter was removed");
        if (m_device->ip.value() != m_ip)
            return QStringLiteral("the meter's address changed from %1").arg(m_ip);
        const QLXQueryTickets &q = m_device->queries;
        if (m_rule == Rule::newestSent && !q.isNewest(m_kind, m_target, m_ticket))
            return QStringLiteral("a newer query was sent");
        if (m_rule == Rule::newestApplied && q.isOutdated(m_kind, m_target, m_ticket))
            return QStringLiteral("a newer reply was applied");
        return std::nullopt;
    }

    // A newer reply of its kind was applied already: what the asker wanted is there.
    bool overtaken() const
    {
        return m_device && m_rule == Rule::newestApplied &&
               m_device->queries.isOutdated(m_kind, m_target, m_ticket);
    }

    void applied() const
    {
        if (m_device && m_rule == Rule::newestApplied)
            m_device->queries.markApplied(m_kind, m_target, m_ticket);
    }

private:
    QPointer<QLXDeviceState> m_device;
    QString m_ip;
    Rule m_rule;
    QLXQueryKind m_kind;
    int m_target;
    quint64 m_ticket;
};

// True (and logged) when the reply to `asked` came too late to be applied.
bool dropLate(const char *operation, const Asked &asked)
{
    const std::optional<QString> why = asked.stale();
    if (why)
        logFailure(operation, QStringLiteral("reply dropped: ") + *why);
    return why.has_value();
}

QString cacheRoot()
{
    return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("cache"));
}

// --- What each reply changes; a ReplyError means the reply was unreadable. ---

void applySysInfo(QLXDeviceState *device, const ojson &reply)
{
    std::optional<double> sensitivity;
    if (const ojson *v = field(reply, "sensitivity")) {
        if (v->is_number())
            sensitivity = v->get<double>();
        else
            sensitivity = QLXFunctions::parseNumber(textOf(*v, "sensitivity"));
        if (!sensitivity)
            wrongKind("sensitivity", "a number");
    }
    std::optional<QString> sn;
    if (const ojson *v = field(reply, "sn"))
        sn = textOf(*v, "sn");
    if (sensitivity)
        device->sensitivity.set(*sensitivity);
    if (sn)
        device->adoptSn(*sn);
}

void applyDeviceStatus(QLXDeviceState *device, const ojson &reply)
{
    const int status = intOf(needField(reply, "status"), "status");
    const QString app = needFieldText(reply, "app").toUpper();
    if (auto s = qlxdevice::statusFromIndex(status))
        device->deviceStatus.set(*s);
    if (auto a = QLXFunctions::getAppByHttpName(app))
        device->appType.set(*a);
}

void applySdPage(QLXDeviceState *device, QLXAppType app, int page, const ojson &reply)
{
    const ojson &data = objectOf(need(reply, "data"), "data");
    const int total = intOf(need(data, "total"), "total");
    const ojson &list = arrayOf(need(data, "list"), "list");
    // Index and total live in the SLM page for every app.
    device->slmData->sdList.total.set(total);
    device->slmData->sdList.page.set(page);
    if (app == QLXAppType::statistic) {
        std::vector<std::shared_ptr<QLXStatisticRealSdData>> items;
        for (const ojson &entry : list) {
            const ojson &item = objectOf(entry, "list");
            auto record = std::make_shared<QLXStatisticRealSdData>();
            fillSdData(*record, item);
            record->exposureA = needText(item, "LAE");
            record->percentile10 = needText(item, "LAF 10");
            record->percentile5 = needText(item, "LAF 5");
            record->percentile50 = needText(item, "LAF 50");
            record->percentile90 = needText(item, "LAF 90");
            record->percentile95 = needText(item, "LAF 95");
            items.push_back(std::move(record));
        }
        device->statisticsData->sdList.items.assign(std::move(items));
    } else {
        std::vector<std::shared_ptr<QLXSlmRealSdData>> items;
        for (const ojson &entry : list) {
            const ojson &item = objectOf(entry, "list");
            auto record = std::make_shared<QLXSlmRealSdData>();
            fillSdData(*record, item);
            record->leqA = needText(item, "LAeq");
            record->peakA = needText(item, "LApeak");
            record->leqC = needText(item, "LCeq");
            record->peakC = needText(item, "LCpeak");
            record->leqZ = needText(item, "LZeq");
            record->peakZ = needText(item, "LZpeak");
            items.push_back(std::move(record));
        }
        device->slmData->sdList.items.assign(std::move(items));
    }
}

void applyAppSdData(QLXDeviceState *device, QLXAppType app, const ojson &reply)
{
    const ojson &data = objectOf(need(reply, "data"), "data");
    const ojson &list = arrayOf(need(data, "list"), "list");
    std::vector<std::shared_ptr<QLXSdData>> records;
    records.reserve(list.size());
    for (const ojson &item : list)
        records.push_back(makeAppSdData(app, item));
    device->dataOf(app)->appSdData.assign(std::move(records));
}

// Apps are applied one by one: those before an unreadable one keep their values.
void applyTestModes(QLXDeviceState *device, const ojson &reply)
{
    for (QLXAppType app : kAllAppTypes) {
        const std::string name = qlxjson::toStd(qlxapp::deviceName(app));
        const ojson *v = field(reply, name.c_str());
        if (!v)
            continue;
        const ojson &o = objectOf(*v, name.c_str());
        std::optional<QLXTestMode> mode;
        if (const ojson *m = maybe(o, "TestMode")) {
            const auto index = qlxjson::parseInteger(qlxjson::toStd(textOf(*m, "TestMode")));
            mode = index && *index >= 0 && *index <= 3 ? qlxdevice::testModeFromIndex(int(*index))
                                                       : std::nullopt;
            if (!mode)
                wrongKind("TestMode", "a test mode");
        }
        TestModeCfg cfg;
        cfg.intervalTime = needText(o, "IntervalTime");
        cfg.lafLimit = realOf(need(o, "LAFLimit"), "LAFLimit");
        cfg.startTime = needText(o, "StartTime");
        cfg.testRepeatCount = intOf(need(o, "TestRepeatCount"), "TestRepeatCount");
        cfg.testRepeatForeverMode = boolOf(need(o, "TestRepeatForeverMode"), "TestRepeatForeverMode");
        cfg.testTime = needText(o, "TestTime");
        QLXBaseData *data = device->dataOf(app);
        if (mode)
            data->testMode.set(*mode);
        data->testModeCfg = cfg;
    }
}

void applyCalibrationRecords(QLXDeviceState *device, const ojson &reply)
{
    std::vector<std::shared_ptr<CalibrationRecord>> records;
    const ojson *data = maybe(reply, "data");
    if (data && !data->is_string()) {
        for (const ojson &entry : arrayOf(*data, "data")) {
            const ojson &item = objectOf(entry, "data");
            auto record = std::make_shared<CalibrationRecord>();
            record->sensitivity = realOf(need(item, "calibrationVal"), "calibrationVal");
            record->id = intOf(need(item, "id"), "id");
            record->dateTime = needText(item, "dateTime");
            records.push_back(std::move(record));
        }
    }
    if (auto *to = QLXHttpDeliveries::current())
        to->calibrationRecordsRead(device, std::move(records));
}

ojson intArray(const QList<int> &values)
{
    ojson a = ojson::array();
    for (int v : values)
        a.push_back(v);
    return a;
}

QByteArray dump(const ojson &body)
{
    const std::string s = body.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

void noteNoAnswer(const QLXNoAnswer &noAnswer, const QLXHttpReply &reply)
{
    if (noAnswer)
        *noAnswer = reply.unanswered();
}

// A POST whose reply says no more than "result"; a refusal's "msg", when
// asked for, goes into `refusal`.
bool resultOnly(const char *operation, const QLXHttpReply &reply, const QLXNoAnswer &noAnswer = {},
                const QLXErrorText &refusal = {})
{
    noteNoAnswer(noAnswer, reply);
    if (reply.status == 0)
        return false;
    if (reply.status != 200) {
        logFailure(operation, QStringLiteral("status %1").arg(reply.status));
        return false;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj))
            return true;
        logFailure(operation, QString::fromUtf8(reply.body));
        if (const ojson *msg = field(obj, "msg"); refusal && msg && msg->is_string())
            setText(refusal, textOf(*msg, "msg"));
    } catch (const ReplyError &e) {
        logFailure(operation, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace

QLXHttpDevice::Timing &QLXHttpDevice::timing()
{
    static Timing t;
    return t;
}

QLXHttpDevice::QLXHttpDevice() = default;
QLXHttpDevice::~QLXHttpDevice() = default;

QString QLXHttpDevice::getUrlStr(const QString &path, const QString &ip)
{
    return QStringLiteral("http://") + ip + QLatin1Char(':') + QString::number(timing().port) +
           QLatin1Char('/') + path;
}

QString QLXHttpDevice::trimGetParams(const std::vector<std::pair<QString, QString>> &params)
{
    QString out;
    for (const auto &[key, value] : params) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += key + QLatin1Char('=');
        for (QChar c : value) {
            switch (c.unicode()) {
            case '&':
            case '=':
            case '#':
            case '+':
            case '%':
            case '?':
                out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
                break;
            default:
                out += c;
            }
        }
    }
    return out;
}

QString QLXHttpDevice::getError(const QString &msg)
{
    if (msg == QLatin1String("MENU app") || msg == QLatin1String("not test page"))
        return QStringLiteral("失败，请切换到测量界面");
    if (msg == QLatin1String("testing"))
        return QStringLiteral("测试中，列表刷新失败");
    return msg;
}

QString QLXHttpDevice::trimError(const QLXHttpReply &failed)
{
    if (failed.status != 0)
        return failed.error;
    switch (failed.failure) {
    case QLXHttpFailure::timedOut:
        return QStringLiteral("连接超时");
    case QLXHttpFailure::unreachable:
        return QString::fromUtf8(kUnreachable);
    case QLXHttpFailure::dropped:
    case QLXHttpFailure::none:
        return QStringLiteral("连接中断");
    case QLXHttpFailure::stopped:
        return QString();
    case QLXHttpFailure::other:
        break;
    }
    return QString::fromUtf8(kUnreadable);
}

namespace {

// Runs one exchange to its end. It stops when `owner` (the meter) is
// destroyed, closing its connection at once, and when `stop` is stopped.
QCoro::Task<QLXHttpReply> runExchange(QLXHttpExchange::Request request, const QObject *owner,
                                      QLXStop stop = {})
{
    auto *exchange = new QLXHttpExchange(std::move(request));
    QPointer<QLXHttpExchange> guard(exchange);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, exchange,
                         [exchange] { exchange->stop(QStringLiteral("the meter was removed")); });
    if (stop)
        stop->onStop([guard] {
            if (guard)
                guard->stop(QStringLiteral("stopped"));
        });
    exchange->start();
    if (!exchange->isDone())
        co_await awaitSignal(exchange, &QLXHttpExchange::finished);
    QLXHttpReply result;
    if (guard) {
        result = guard->reply();
        guard->deleteLater(); // it may still be inside the signal that woke us
    } else {
        result.error = QStringLiteral("request dropped");
        result.failure = QLXHttpFailure::dropped;
    }
    co_return result;
}

QLXHttpExchange::Request requestFor(QByteArray method, const QString &uri)
{
    QLXHttpExchange::Request request;
    request.method = std::move(method);
    // Characters that may not stand in a URI (spaces) are encoded here; what
    // trimGetParams left ("/", "=", "&", escapes) stays as it is.
    request.url = QUrl(uri, QUrl::TolerantMode);
    request.idleTimeoutMs = QLXHttpDevice::timing().transferTimeoutMs;
    request.connectTimeoutMs = QLXHttpDevice::timing().connectTimeoutMs;
    request.keepAlive = QLXHttpDevice::timing().keepAlive;
    return request;
}

} // namespace

QCoro::Task<QLXHttpReply> QLXHttpDevice::httpGetRequest(QString uri, const QObject *owner)
{
    QLXHttpExchange::Request request = requestFor("GET", uri);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    // A meter's record lists run to a few MB.
    request.maxReplyBytes = 64 * 1024 * 1024;
    QLXHttpReply result = co_await runExchange(std::move(request), owner);
    if (result.status == 0)
        logFailure("GET", uri + QStringLiteral(": ") + result.error);
    co_return result;
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::sendPost(QString uri, QByteArray body, const QObject *owner)
{
    QLXHttpExchange::Request request = requestFor("POST", uri);
    // The content type any client gives a text body.
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")}};
    request.body = std::move(body);
    QLXHttpReply result = co_await runExchange(std::move(request), owner);
    if (result.status == 0)
        logFailure("POST", uri + QStringLiteral(": ") + result.error);
    co_return result;
}

QCoro::Task<std::optional<QLXHttpReply>> QLXHttpDevice::httpPostRequest(QString uri, QByteArray body,
                                                                        const QObject *owner)
{
    QLXHttpReply result = co_await sendPost(std::move(uri), std::move(body), owner);
    if (result.status == 0)
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<bool> QLXHttpDevice::querySysInfo(QLXDeviceState *device)
{
    if (!device)
        co_return false;
    const Asked asked(device, Asked::Rule::newestApplied, QLXQueryKind::sysInfo);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/device/v1/sysInfo"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url, device);
    if (dropLate("sysInfo", asked) || reply.status == 0)
        co_return false;
    if (reply.status != 200) {
        const auto message = failureText(reply.body, "message");
        logFailure("sysInfo", QStringLiteral("status %1").arg(reply.status));
        if (message)
            QLXFunctions::showToast(*message, kToastMs);
        co_return false;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj)) {
            applySysInfo(device, obj);
            asked.applied();
        } else {
            logFailure("sysInfo", QString::fromUtf8(reply.body));
        }
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("sysInfo", QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::queryDeviceStatus(QLXDeviceState *device)
{
    if (!device)
        co_return false;
    const Asked asked(device, Asked::Rule::newestApplied, QLXQueryKind::status);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/device/v1/status?"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url, device);
    if (dropLate("status", asked) || reply.status == 0)
        co_return false;
    if (reply.status != 200) {
        const auto msg = failureText(reply.body, "msg");
        logFailure("status", QStringLiteral("status %1").arg(reply.status));
        if (msg)
            QLXFunctions::showToast(getError(*msg), kToastMs);
        co_return false;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj)) {
            applyDeviceStatus(device, obj);
            asked.applied();
            co_return true;
        }
        logFailure("status", QString::fromUtf8(reply.body));
    } catch (const ReplyError &e) {
        logFailure("status", QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::querySDData(QLXDeviceState *device, int page, QLXErrorText errorText)
{
    if (!device)
        co_return false;
    const QLXAppType app = device->appType.value();
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)},
        {QStringLiteral("startTime"), QStringLiteral("20200101000000")},
        {QStringLiteral("endTime"), QStringLiteral("30200101000000")},
        {QStringLiteral("limit"), QString::number(kSdPageSize)},
        {QStringLiteral("page"), QString::number(page)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historylist?"), deviceIp(device)) + trimGetParams(params);
    // The page index and total are shared by the apps' tables: one ticket for all.
    const Asked asked(device, Asked::Rule::newestSent, QLXQueryKind::sdPage);
    QLXHttpReply reply = co_await httpGetRequest(url, device);
    // Dropped replies leave the error text empty: nothing failed that the
    // asker should show or undo. A page of an app the meter has left would
    // fill the new app's table; a reply to an older query would bring back
    // the page the table has left.
    if (dropLate("historylist", asked))
        co_return false;
    if (device->appType.value() != app) {
        logFailure("historylist", QStringLiteral("dropped, the meter left %1").arg(qlxapp::deviceName(app)));
        co_return false;
    }
    if (reply.status != 0 && reply.status != 200) {
        logFailure("historylist", QStringLiteral("status %1").arg(reply.status));
        setText(errorText, QStringLiteral("HTTP %1").arg(reply.status));
        co_return false;
    }
    if (reply.status == 200) {
        try {
            const ojson obj = parseObject(reply.body);
            if (resultOk(obj)) {
                applySdPage(device, app, page, obj);
                co_return true;
            }
            const QString msg = needFieldText(obj, "msg");
            logFailure("historylist", msg);
            // A refusal without a reason still says that the list did not come,
            // never that the meter could not be reached.
            const QString text = getError(msg);
            setText(errorText, text.isEmpty() ? QStringLiteral("列表刷新失败") : text);
            co_return false;
        } catch (const ReplyError &e) {
            logFailure("historylist", QString::fromUtf8(e.what()));
            reply.error = errorOf(e);
        }
    }
    const QString text = trimError(reply);
    setText(errorText, text);
    QLXFunctions::showToast(text, kToastMs);
    co_return false;
}

QCoro::Task<void> QLXHttpDevice::queryAppSDData(QLXDeviceState *device, QLXAppType app)
{
    if (!device)
        co_return;
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historyAll?"), deviceIp(device)) + trimGetParams(params);
    // A list asked for before a newer one (the meter said its records
    // changed) would bring back the records as they were.
    const Asked asked(device, Asked::Rule::newestSent, QLXQueryKind::appSdList, int(app));
    const QLXHttpReply reply = co_await httpGetRequest(url, device);
    if (dropLate("historyAll", asked) || reply.status == 0)
        co_return;
    if (reply.status != 200) {
        const auto msg = failureText(reply.body, "msg");
        logFailure("historyAll", QStringLiteral("status %1").arg(reply.status));
        if (msg)
            QLXFunctions::showToast(getError(*msg), kToastMs);
        co_return;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj))
            applyAppSdData(device, app, obj);
        else
            logFailure("historyAll", QString::fromUtf8(reply.body));
    } catch (const ReplyError &e) {
        logFailure("historyAll", QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> QLXHttpDevice::queryAllSDData(QLXDeviceState *device)
{
    QPointer<QLXDeviceState> guard(device);
    for (QLXAppType app : kAllAppTypes) {
        if (!guard)
            co_return true;
        co_await queryAppSDData(device, app);
    }
    if (guard) {
        if (auto *to = QLXHttpDeliveries::current())
            to->recordListsRead(device);
    }
    co_return true;
}

namespace {

QString downloadFailure(const QString &why)
{
    return QLXReportData::getTranslateStr(QStringLiteral("下载失败")) + QStringLiteral(": ") +
           QLXReportData::getTranslateStr(why);
}

// The reply holds a record to keep: the one shape a download commits.
bool holdsRecord(const ojson &reply)
{
    const ojson *tsv = field(reply, "tsv");
    return resultOk(reply) && tsv && tsv->is_string();
}

// One record download: the reply's bytes go through the reader into the
// record's file as they arrive, within a bound on the reply's size. Nothing
// replaces the file there unless the whole record came. It all runs on the
// exchange's own thread; the caller reads the outcome once that has ended.
class RecordDownload
{
public:
    enum class Stop { none, tooLarge, writeFailed, unreadable };

    RecordDownload(const QString &path, qint64 limit)
        : m_file(path), m_limit(limit),
          m_reader(
              [this](const char *data, qsizetype size) {
                  return (m_file.isOpen() || m_file.open(&saveError)) && m_file.write(data, size, &saveError);
              },
              [this] {
                  m_file.cancel(); // the next piece starts a new file
                  return true;
              })
    {
    }

    // False stops the exchange: the record cannot be taken.
    bool head(int status, qint64 contentLength)
    {
        m_status = status;
        if (status == 200 && contentLength > m_limit)
            return halt(Stop::tooLarge);
        return true;
    }

    bool body(QByteArrayView bytes)
    {
        if (m_status != 200)
            return true; // only the status is told
        m_received += bytes.size();
        if (m_received > m_limit)
            return halt(Stop::tooLarge);
        // The socket hands on whatever has come, often a few KB: read and
        // written in bigger pieces, the record goes through faster. A big
        // piece goes through as it is.
        if (m_pending.isEmpty() && bytes.size() >= kPiece / 4)
            return feed(bytes);
        m_pending.append(bytes);
        return m_pending.size() < kPiece || drain();
    }

    // Reads what is still held back; false when the reading stopped.
    bool drain()
    {
        const bool fed = feed(m_pending);
        m_pending.clear();
        return fed;
    }

    // After the last byte: the rest of the reply is read and, when it holds
    // a record, the file takes its place.
    void end(const QLXHttpReply &reply)
    {
        if (reply.status != 200 || !drain())
            return;
        read = m_reader.finish();
        if (!read || !holdsRecord(m_reader.object()))
            return;
        // An empty record still replaces what was there.
        if ((!m_file.isOpen() && !m_file.open(&saveError)) || !m_file.commit(&saveError))
            stop = Stop::writeFailed;
        else
            committed = true;
    }

    const QLXRecordReplyReader &reader() const { return m_reader; }

    Stop stop = Stop::none;
    FileIo::SaveError saveError;
    bool read = false;      // the whole reply was read as one JSON object
    bool committed = false; // and its record replaced the file

private:
    static constexpr qsizetype kPiece = 1024 * 1024;

    bool feed(QByteArrayView bytes)
    {
        if (stop != Stop::none)
            return false;
        if (!bytes.isEmpty() && !m_reader.feed(bytes))
            return halt(m_reader.sinkFailed() ? Stop::writeFailed : Stop::unreadable);
        return true;
    }

    bool halt(Stop why)
    {
        stop = why;
        m_file.cancel();
        return false;
    }

    FileIo::SaveStream m_file;
    qint64 m_limit;
    qint64 m_received = 0;
    int m_status = 0;
    QByteArray m_pending;
    QLXRecordReplyReader m_reader;
};

} // namespace

QCoro::Task<bool> QLXHttpDevice::downLoadSDFile(QLXDeviceState *device, QLXAppType app, QString localPath,
                                                QString recordName, QLXErrorText errorText, QLXStop stop,
                                                QLXReceived received)
{
    if (!device)
        co_return false;
    // Whatever the caller built, a record never lands outside the cache.
    if (!isPathInside(cacheRoot(), localPath)) {
        logFailure("historyInfo", QStringLiteral("refused path %1").arg(localPath));
        setText(errorText, QStringLiteral("文件加载失败"));
        co_return false;
    }
    const Asked asked(device, Asked::Rule::addressOnly);
    const std::vector<std::pair<QString, QString>> params = {{QStringLiteral("app"), qlxapp::deviceName(app)},
                                                             {QStringLiteral("file"), recordName}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historyInfo?"), deviceIp(device)) + trimGetParams(params);
    auto download = std::make_shared<RecordDownload>(localPath, timing().maxRecordReplyBytes);
    QLXHttpExchange::Request request = requestFor("GET", url);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    // A big record may take the meter a while to start sending: the download
    // waits as long as its connection stands, or until the user stops it.
    request.idleTimeoutMs = 0;
    // A record runs to hundreds of MB: read, decoded and written beside the
    // window's thread, which hears only of the bytes so far and of the end.
    request.ownThread = true;
    request.onHead = [download](int status, qint64 length) { return download->head(status, length); };
    request.onBody = [download](QByteArrayView bytes) { return download->body(bytes); };
    request.onEnd = [download](const QLXHttpReply &r) { download->end(r); };
    if (received) {
        request.onProgress = [received](qint64 bytes) { received->received.set(bytes); };
        request.onConnected = [received] { received->connected.set(true); };
    }
    // The record is kept on the exchange's thread once the whole reply is
    // in. A reply from the meter's old address is not its record: a change
    // of address stops the download, and a stop before the end keeps nothing.
    const auto halt = std::make_shared<QLXStopToken>();
    if (stop)
        stop->onStop([halt] { halt->stop(); });
    QObject watch;
    ever(device->ip, &watch, [halt] { halt->stop(); });
    QLXHttpReply reply = co_await runExchange(std::move(request), device, halt);
    if (asked.meterGone())
        co_return false;
    if (!download->committed && dropLate("historyInfo", asked)) {
        setText(errorText, QStringLiteral("下载失败"));
        co_return false;
    }
    if (reply.failure == QLXHttpFailure::stopped && download->stop == RecordDownload::Stop::none) {
        logFailure("historyInfo", QStringLiteral("%1: %2").arg(recordName, reply.error));
        co_return false; // the user stopped it: nothing to tell
    }
    using Stop = RecordDownload::Stop;
    switch (download->stop) {
    case Stop::tooLarge:
        logFailure(
            "historyInfo",
            QStringLiteral("%1 is larger than %2 bytes").arg(recordName).arg(timing().maxRecordReplyBytes));
        setText(errorText, downloadFailure(QStringLiteral("记录超过下载大小上限")));
        co_return false;
    case Stop::writeFailed:
        logFailure("historyInfo", download->saveError.text);
        setText(errorText, QLXReportData::getTranslateStr(QStringLiteral("文件加载失败")) +
                               QStringLiteral(": ") +
                               QLXFunctions::saveErrorText(localPath, download->saveError));
        co_return false;
    case Stop::unreadable:
        logFailure("historyInfo", qlxjson::toQString(download->reader().error()));
        setText(errorText, QString::fromUtf8(kUnreadable));
        co_return false;
    case Stop::none:
        break;
    }
    if (reply.status == 0) {
        logFailure("historyInfo", reply.error);
        // Once the meter was reached, a failure cut the record off on the way.
        setText(errorText, reply.failure == QLXHttpFailure::dropped
                               ? downloadFailure(QStringLiteral("连接中断"))
                               : trimError(reply));
        co_return false;
    }
    if (reply.status != 200) {
        logFailure("historyInfo", QStringLiteral("status %1").arg(reply.status));
        setText(errorText, QStringLiteral("下载失败"));
        co_return false;
    }
    const QLXRecordReplyReader &reader = download->reader();
    if (!download->read) {
        logFailure("historyInfo", qlxjson::toQString(reader.error()));
        // A reply that ends with its connection inside its object was cut off
        // on the way; one that came whole is simply unreadable.
        setText(errorText, reader.endedEarly() && !reply.framed ? downloadFailure(QStringLiteral("连接中断"))
                                                                : QString::fromUtf8(kUnreadable));
        co_return false;
    }
    try {
        const ojson &obj = reader.object();
        if (!resultOk(obj)) {
            const QString msg = needFieldText(obj, "msg");
            logFailure("historyInfo", msg);
            const QString text = getError(msg);
            setText(errorText, text.isEmpty() ? QStringLiteral("下载失败") : text);
            co_return false;
        }
        const ojson *tsv = field(obj, "tsv");
        if (!tsv) {
            // Reporting success here would leave an older record on screen.
            logFailure("historyInfo", QStringLiteral("no \"tsv\" for %1").arg(recordName));
            setText(errorText, QStringLiteral("文件加载失败"));
            co_return false;
        }
        if (!tsv->is_string())
            wrongKind("tsv", "a text");
    } catch (const ReplyError &e) {
        logFailure("historyInfo", QString::fromUtf8(e.what()));
        setText(errorText, errorOf(e));
        co_return false;
    }
    // A file that could not take the record stopped it above.
    co_return download->committed;
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::postDeleteHistory(QLXDeviceState *device, QString app, QList<int> ids,
                                                           QStringList names)
{
    ojson body = ojson::object();
    body["ids"] = intArray(ids);
    ojson nameList = ojson::array();
    for (const QString &n : names)
        nameList.push_back(qlxjson::toStd(n));
    body["names"] = std::move(nameList);
    body["app"] = qlxjson::toStd(app);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/data/v1/deletehistoryitem?"), deviceIp(device));
    const QByteArray payload = dump(body);
    co_return co_await sendPost(url, payload, device);
}

QCoro::Task<bool> QLXHttpDevice::deleteHistory(QLXDeviceState *device, QString app, QList<int> ids,
                                               QStringList names, QLXNoAnswer noAnswer, QLXErrorText refusal)
{
    if (!device)
        co_return false;
    const QLXHttpReply reply = co_await postDeleteHistory(device, app, ids, names);
    co_return resultOnly("deletehistoryitem", reply, noAnswer, refusal);
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::postState(QLXDeviceState *device, QLXDeviceStatus status)
{
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("state"), QString::number(int(status))}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/state?"), deviceIp(device)) + trimGetParams(params);
    co_return co_await sendPost(url, QByteArray(), device);
}

QCoro::Task<bool> QLXHttpDevice::setState(QLXDeviceState *device, QLXDeviceStatus status,
                                          QLXErrorText errorText, QLXNoAnswer noAnswer)
{
    if (!device)
        co_return false;
    QPointer<QLXDeviceState> guard(device);
    const QLXHttpReply reply = co_await postState(device, status);
    if (!guard)
        co_return false;
    noteNoAnswer(noAnswer, reply);
    if (reply.status == 0) {
        // Only a time-out is told as one; a dropped connection is the run
        // control's own failure, which the caller names.
        setText(errorText, reply.timedOut ? trimError(reply) : QString());
        co_return false;
    }
    if (reply.status != 200) {
        logFailure("state", QStringLiteral("status %1").arg(reply.status));
        co_return false;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj))
            co_return true;
        const QString msg = needFieldText(obj, "msg");
        logFailure("state", msg);
        setText(errorText, getError(msg));
    } catch (const ReplyError &e) {
        logFailure("state", QString::fromUtf8(e.what()));
        setText(errorText, errorOf(e));
    }
    co_return false;
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::postChangeApp(QLXDeviceState *device, QLXAppType app)
{
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/app/v1/changeApp?"), deviceIp(device)) + trimGetParams(params);
    co_return co_await sendPost(url, QByteArray(), device);
}

QCoro::Task<bool> QLXHttpDevice::switchApp(QLXDeviceState *device, QLXAppType app, QLXNoAnswer noAnswer)
{
    if (!device)
        co_return false;
    const QLXHttpReply reply = co_await postChangeApp(device, app);
    noteNoAnswer(noAnswer, reply);
    // The meter tells its new app in the next live-values frame.
    if (reply.status != 0 && reply.status != 200)
        logFailure("changeApp", QStringLiteral("status %1").arg(reply.status));
    co_return reply.status == 200;
}

QCoro::Task<bool> QLXHttpDevice::queryTestMode(QLXDeviceState *device)
{
    if (!device)
        co_return false;
    const Asked asked(device, Asked::Rule::newestApplied, QLXQueryKind::testMode);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/gettestmode"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url, device);
    if (asked.meterGone())
        co_return false;
    // Older than the test modes already read: those are the ones to show.
    if (dropLate("gettestmode", asked))
        co_return asked.overtaken();
    if (reply.status == 0)
        co_return false;
    if (reply.status != 200) {
        logFailure("gettestmode", QStringLiteral("status %1").arg(reply.status));
        co_return true;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj)) {
            // Marked before the values go in: apps applied before a bad one stay.
            asked.applied();
            applyTestModes(device, obj);
        } else {
            logFailure("gettestmode", QString::fromUtf8(reply.body));
        }
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("gettestmode", QString::fromUtf8(e.what()));
    }
    co_return false;
}
QCoro::Task<QLXHttpReply> QLXHttpDevice::postTestModeCfg(QLXDeviceState *device, QLXAppType app, TestModeCfg cfg)
{
    ojson body = ojson::object();
    body["app"] = qlxjson::toStd(qlxapp::deviceName(app));
    body["TestTime"] = qlxjson::toStd(cfg.testTime);
    body["IntervalTime"] = qlxjson::toStd(cfg.intervalTime);
    body["TestRepeatForeverMode"] = cfg.testRepeatForeverMode;
    body["TestRepeatCount"] = cfg.testRepeatCount;
    body["LAFLimit"] = cfg.lafLimit;
    body["StartTime"] = qlxjson::toStd(cfg.startTime);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/settestcfg?"), deviceIp(device));
    const QByteArray payload = dump(body);
    co_return co_await sendPost(url, payload, device);
}

QCoro::Task<bool> QLXHttpDevice::updateTestModeCfg(QLXDeviceState *device, QLXAppType app, TestModeCfg cfg,
                                                   QLXNoAnswer noAnswer, QLXErrorText refusal)
{
    if (!device)
        co_return false;
    const QLXHttpReply reply = co_await postTestModeCfg(device, app, std::move(cfg));
    co_return resultOnly("settestcfg", reply, noAnswer, refusal);
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::postChangeTestMode(QLXDeviceState *device, QLXTestMode mode)
{
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("testmode"), QString::number(int(mode))}};
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/changetestmode?"), deviceIp(device)) +
                        trimGetParams(params);
    co_return co_await sendPost(url, QByteArray(), device);
}

QCoro::Task<bool> QLXHttpDevice::changeTestMode(QLXDeviceState *device, QLXTestMode mode,
                                                QLXNoAnswer noAnswer, QLXErrorText refusal)
{
    if (!device)
        co_return false;
    const QLXHttpReply reply = co_await postChangeTestMode(device, mode);
    co_return resultOnly("changetestmode", reply, noAnswer, refusal);
}

QCoro::Task<bool> QLXHttpDevice::queryCalibrationRecords(QLXDeviceState *device)
{
    if (!device)
        co_return false;
    // The hub holds one page's records: only the newest query's reply is
    // read, and none after the page that asked is gone.
    QLXHttpDeliveries *to = QLXHttpDeliveries::current();
    const quint64 ticket = to ? to->newCalibrationQuery() : 0;
    const Asked asked(device, Asked::Rule::addressOnly);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/getcalibrationlist"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url, device);
    if (dropLate("getcalibrationlist", asked))
        co_return false;
    to = QLXHttpDeliveries::current();
    if (to && !to->isNewestCalibrationQuery(ticket)) {
        logFailure("getcalibrationlist",
                   QStringLiteral("reply dropped: another calibration page asked since"));
        co_return false;
    }
    if (reply.status == 0)
        co_return false;
    if (reply.status != 200) {
        logFailure("getcalibrationlist", QStringLiteral("status %1").arg(reply.status));
        co_return true;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj))
            applyCalibrationRecords(device, obj);
        else
            logFailure("getcalibrationlist", QString::fromUtf8(reply.body));
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("getcalibrationlist", QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<QLXHttpReply> QLXHttpDevice::postDeleteCalibration(QLXDeviceState *device, QList<int> ids)
{
    ojson body = ojson::object();
    body["ids"] = intArray(ids);
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/app/v1/deletecalibrationitem?"), deviceIp(device));
    const QByteArray payload = dump(body);
    co_return co_await sendPost(url, payload, device);
}

QCoro::Task<bool> QLXHttpDevice::deleteCalibrationRecords(QLXDeviceState *device, QList<int> ids,
                                                          QLXNoAnswer noAnswer)
{
    if (!device)
        co_return false;
    const QLXHttpReply reply = co_await postDeleteCalibration(device, ids);
    co_return resultOnly("deletecalibrationitem", reply, noAnswer);
}

QCoro::Task<void> QLXHttpDevice::queryAfterConnect(QLXDeviceState *device, std::function<bool()> goOn)
{
    QPointer<QLXDeviceState> guard(device);
    auto next = [&guard, &goOn] { return guard && (!goOn || goOn()); };
    if (!next())
        co_return;
    co_await querySysInfo(device);
    if (!next())
        co_return;
    co_await queryDeviceStatus(device);
    if (!next())
        co_return;
    // Nobody shows this text: the tables ask again when the user pages.
    const QLXErrorText unread = makeErrorText();
    co_await querySDData(device, 0, unread);
    if (!next())
        co_return;
    co_await queryAllSDData(device);
    if (!next())
        co_return;
    co_await queryTestMode(device);
}
