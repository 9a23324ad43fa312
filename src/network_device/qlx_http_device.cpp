#include "network_device/qlx_http_device.h"

#include "cfg/qlx_json_utils.h"
#include "data/fft/qlx_fft_real_sd_data.h"
#include "data/octave/qlx_oct_real_sd_data.h"
#include "data/qlx_data.h"
#include "data/slm/qlx_slm_real_sd_data.h"
#include "data/statistics/qlx_statistic_real_sd_data.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <stdexcept>
#include <string>

namespace {

constexpr int kToastMs = 2000;

// A reply that does not hold what the operation reads; never leaves this file.
class ReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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
        fail("reply is not a JSON object");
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

QString errorOf(const std::exception &e)
{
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

QString deviceIp(const QLXDevice *device)
{
    return device->ip.value();
}

QString cacheRoot()
{
    return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("cache"));
}

// --- What each reply changes; a ReplyError means the reply was unreadable. ---

void applySysInfo(QLXDevice *device, const ojson &reply)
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

void applyDeviceStatus(QLXDevice *device, const ojson &reply)
{
    const int status = intOf(needField(reply, "status"), "status");
    const QString app = needFieldText(reply, "app").toUpper();
    if (auto s = qlxdevice::statusFromIndex(status))
        device->deviceStatus.set(*s);
    if (auto a = QLXFunctions::getAppByHttpName(app))
        device->appType.set(*a);
}

void applySdPage(QLXDevice *device, QLXAppType app, int page, const ojson &reply)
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

void applyAppSdData(QLXDevice *device, QLXAppType app, const ojson &reply)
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
void applyTestModes(QLXDevice *device, const ojson &reply)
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

void applyCalibrationRecords(QLXDevice *device, const ojson &reply)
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
    QLXData *hub = QLXData::to();
    if (!hub)
        return;
    hub->calibrationDevice = device;
    hub->calibrationRecords.assign(std::move(records));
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

// A POST whose reply says no more than "result".
bool resultOnly(const char *operation, const std::optional<QLXHttpReply> &reply)
{
    if (!reply)
        return false;
    if (reply->status != 200) {
        logFailure(operation, QStringLiteral("status %1").arg(reply->status));
        return false;
    }
    try {
        if (resultOk(parseObject(reply->body)))
            return true;
        logFailure(operation, QString::fromUtf8(reply->body));
    } catch (const ReplyError &e) {
        logFailure(operation, errorOf(e));
    }
    return false;
}

} // namespace

QLXHttpDevice::Timing &QLXHttpDevice::timing()
{
    static Timing t;
    return t;
}

QLXHttpDevice::QLXHttpDevice() : m_manager(std::make_unique<QNetworkAccessManager>()) {}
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
    // Qt reports no operating-system code, and every failure inside the
    // client means the meter could not be reached in time.
    if (failed.status == 0)
        return QStringLiteral("连接超时");
    return failed.error;
}

namespace {

QNetworkRequest makeRequest(const QString &uri)
{
    // Characters that may not stand in a URI (spaces) are encoded here; what
    // trimGetParams left ("/", "=", "&", escapes) stays as it is.
    QNetworkRequest request(QUrl(uri, QUrl::TolerantMode));
    request.setTransferTimeout(QLXHttpDevice::timing().transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QCoro::Task<QLXHttpReply> finishReply(QNetworkReply *raw)
{
    QPointer<QNetworkReply> reply(raw);
    co_await raw;
    QLXHttpReply out;
    if (!reply) {
        out.error = QStringLiteral("request dropped");
        co_return out;
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Network and proxy errors (below 201) and protocol errors (301-399) mean
    // no usable reply; the others come with the meter's status and body.
    const bool failed =
        !status.isValid() ||
        (error != QNetworkReply::NoError &&
         (error < QNetworkReply::ContentAccessDenied ||
          (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure)));
    if (failed) {
        out.error = reply->errorString();
        out.timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        co_return out;
    }
    out.status = status.toInt();
    out.body = reply->readAll();
    co_return out;
}

} // namespace

QCoro::Task<QLXHttpReply> QLXHttpDevice::httpGetRequest(QString uri)
{
    QNetworkRequest request = makeRequest(uri);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_manager->get(request);
    QLXHttpReply result = co_await finishReply(reply);
    if (result.status == 0)
        logFailure("GET", uri + QStringLiteral(": ") + result.error);
    co_return result;
}

QCoro::Task<std::optional<QLXHttpReply>> QLXHttpDevice::httpPostRequest(QString uri, QByteArray body)
{
    QNetworkRequest request = makeRequest(uri);
    // The content type any client gives a text body.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    QNetworkReply *reply = m_manager->post(request, body);
    QLXHttpReply result = co_await finishReply(reply);
    if (result.status == 0) {
        logFailure("POST", uri + QStringLiteral(": ") + result.error);
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<bool> QLXHttpDevice::querySysInfo(QLXDevice *device)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/device/v1/sysInfo"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard || reply.status == 0)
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
        if (resultOk(obj))
            applySysInfo(device, obj);
        else
            logFailure("sysInfo", QString::fromUtf8(reply.body));
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("sysInfo", errorOf(e));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::queryDeviceStatus(QLXDevice *device)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/device/v1/status?"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard || reply.status == 0)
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
            co_return true;
        }
        logFailure("status", QString::fromUtf8(reply.body));
    } catch (const ReplyError &e) {
        logFailure("status", errorOf(e));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::querySDData(QLXDevice *device, int page, QLXErrorText errorText)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const QLXAppType app = device->appType.value();
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)},
        {QStringLiteral("startTime"), QStringLiteral("20200101000000")},
        {QStringLiteral("endTime"), QStringLiteral("30200101000000")},
        {QStringLiteral("limit"), QString::number(kSdPageSize)},
        {QStringLiteral("page"), QString::number(page)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historylist?"), deviceIp(device)) + trimGetParams(params);
    const quint64 ticket = ++device->sdPageQueries;
    QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard)
        co_return false;
    // Dropped replies leave the error text empty: nothing failed that the
    // asker should show or undo. A page of an app the meter has left would
    // fill the new app's table; a reply to an older query would bring back
    // the page the table has left.
    if (device->appType.value() != app) {
        logFailure("historylist", QStringLiteral("dropped, the meter left %1").arg(qlxapp::deviceName(app)));
        co_return false;
    }
    if (device->sdPageQueries != ticket) {
        logFailure("historylist",
                   QStringLiteral("dropped, page %1 was asked for before a later query").arg(page));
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
            // A refusal without a reason still says that the page did not come.
            const QString text = getError(msg);
            setText(errorText, text.isEmpty() ? QStringLiteral("连接超时") : text);
            co_return false;
        } catch (const ReplyError &e) {
            logFailure("historylist", errorOf(e));
            reply.error = errorOf(e);
        }
    }
    const QString text = trimError(reply);
    setText(errorText, text);
    QLXFunctions::showToast(text, kToastMs);
    co_return false;
}

QCoro::Task<void> QLXHttpDevice::queryAppSDData(QLXDevice *device, QLXAppType app)
{
    if (!device)
        co_return;
    QPointer<QLXDevice> guard(device);
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historyAll?"), deviceIp(device)) + trimGetParams(params);
    const QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard || reply.status == 0)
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
        logFailure("historyAll", errorOf(e));
    }
}

QCoro::Task<bool> QLXHttpDevice::queryAllSDData(QLXDevice *device)
{
    QPointer<QLXDevice> guard(device);
    for (QLXAppType app : kAllAppTypes) {
        if (!guard)
            co_return true;
        co_await queryAppSDData(device, app);
    }
    if (guard) {
        if (QLXData *hub = QLXData::to())
            hub->updateDeviceHistoryNodes(device);
    }
    co_return true;
}

QCoro::Task<bool> QLXHttpDevice::downLoadSDFile(QLXDevice *device, QLXAppType app, QString localPath,
                                                QString recordName, QLXErrorText errorText)
{
    if (!device)
        co_return false;
    // Whatever the caller built, a record never lands outside the cache.
    if (!isPathInside(cacheRoot(), localPath)) {
        logFailure("historyInfo", QStringLiteral("refused path %1").arg(localPath));
        setText(errorText, QStringLiteral("文件加载失败"));
        co_return false;
    }
    QPointer<QLXDevice> guard(device);
    const std::vector<std::pair<QString, QString>> params = {{QStringLiteral("app"), qlxapp::deviceName(app)},
                                                             {QStringLiteral("file"), recordName}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/historyInfo?"), deviceIp(device)) + trimGetParams(params);
    QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard)
        co_return false;
    if (reply.status == 0) {
        setText(errorText, trimError(reply));
        co_return false;
    }
    if (reply.status != 200) {
        logFailure("historyInfo", QStringLiteral("status %1").arg(reply.status));
        co_return false;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (!resultOk(obj)) {
            const QString msg = needFieldText(obj, "msg");
            logFailure("historyInfo", msg);
            setText(errorText, getError(msg));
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
        const std::string &text = tsv->get_ref<const std::string &>();
        const bool existed = QFileInfo::exists(localPath);
        FileIo::SaveError saveError;
        if (!FileIo::saveToFile(localPath, QByteArray(text.data(), qsizetype(text.size())), &saveError)) {
            logFailure("historyInfo", saveError.text);
            // A cut-off record in the cache would be taken as the whole one next time.
            if (!existed)
                QFile::remove(localPath);
            setText(errorText, QLXReportData::getTranslateStr(QStringLiteral("文件加载失败")) +
                                   QStringLiteral(": ") + QLXFunctions::saveErrorText(localPath, saveError));
            co_return false;
        }
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("historyInfo", errorOf(e));
        reply.error = errorOf(e);
    }
    setText(errorText, trimError(reply));
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::deleteHistory(QLXDevice *device, QString app, QList<int> ids,
                                               QStringList names)
{
    if (!device)
        co_return false;
    ojson body = ojson::object();
    body["ids"] = intArray(ids);
    ojson nameList = ojson::array();
    for (const QString &n : names)
        nameList.push_back(qlxjson::toStd(n));
    body["names"] = std::move(nameList);
    body["app"] = qlxjson::toStd(app);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/data/v1/deletehistoryitem?"), deviceIp(device));
    const QByteArray payload = dump(body);
    const auto reply = co_await httpPostRequest(url, payload);
    co_return resultOnly("deletehistoryitem", reply);
}

QCoro::Task<bool> QLXHttpDevice::setState(QLXDevice *device, QLXDeviceStatus status, QLXErrorText errorText)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("state"), QString::number(int(status))}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/data/v1/state?"), deviceIp(device)) + trimGetParams(params);
    const QByteArray empty;
    const auto reply = co_await httpPostRequest(url, empty);
    if (!guard)
        co_return false;
    if (!reply) {
        setText(errorText, trimError(QLXHttpReply{}));
        co_return false;
    }
    if (reply->status != 200) {
        logFailure("state", QStringLiteral("status %1").arg(reply->status));
        co_return false;
    }
    try {
        const ojson obj = parseObject(reply->body);
        if (resultOk(obj))
            co_return true;
        const QString msg = needFieldText(obj, "msg");
        logFailure("state", msg);
        setText(errorText, getError(msg));
    } catch (const ReplyError &e) {
        logFailure("state", errorOf(e));
        setText(errorText, errorOf(e));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::switchApp(QLXDevice *device, QLXAppType app)
{
    if (!device)
        co_return false;
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("app"), qlxapp::deviceName(app)}};
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/app/v1/changeApp?"), deviceIp(device)) + trimGetParams(params);
    const QByteArray empty;
    const auto reply = co_await httpPostRequest(url, empty);
    // The meter tells its new app in the next live-values frame.
    if (reply && reply->status != 200)
        logFailure("changeApp", QStringLiteral("status %1").arg(reply->status));
    co_return reply && reply->status == 200;
}

QCoro::Task<bool> QLXHttpDevice::queryTestMode(QLXDevice *device)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/gettestmode"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard || reply.status == 0)
        co_return false;
    if (reply.status != 200) {
        logFailure("gettestmode", QStringLiteral("status %1").arg(reply.status));
        co_return true;
    }
    try {
        const ojson obj = parseObject(reply.body);
        if (resultOk(obj))
            applyTestModes(device, obj);
        else
            logFailure("gettestmode", QString::fromUtf8(reply.body));
        co_return true;
    } catch (const ReplyError &e) {
        logFailure("gettestmode", errorOf(e));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::updateTestModeCfg(QLXDevice *device, QLXAppType app, TestModeCfg cfg)
{
    if (!device)
        co_return false;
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
    const auto reply = co_await httpPostRequest(url, payload);
    co_return resultOnly("settestcfg", reply);
}

QCoro::Task<bool> QLXHttpDevice::changeTestMode(QLXDevice *device, QLXTestMode mode)
{
    if (!device)
        co_return false;
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("testmode"), QString::number(int(mode))}};
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/changetestmode?"), deviceIp(device)) +
                        trimGetParams(params);
    const QByteArray empty;
    const auto reply = co_await httpPostRequest(url, empty);
    co_return resultOnly("changetestmode", reply);
}

QCoro::Task<bool> QLXHttpDevice::queryCalibrationRecords(QLXDevice *device)
{
    if (!device)
        co_return false;
    QPointer<QLXDevice> guard(device);
    const QString url = getUrlStr(QStringLiteral("Q7400/api/app/v1/getcalibrationlist"), deviceIp(device));
    const QLXHttpReply reply = co_await httpGetRequest(url);
    if (!guard || reply.status == 0)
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
        logFailure("getcalibrationlist", errorOf(e));
    }
    co_return false;
}

QCoro::Task<bool> QLXHttpDevice::deleteCalibrationRecords(QLXDevice *device, QList<int> ids)
{
    if (!device)
        co_return false;
    ojson body = ojson::object();
    body["ids"] = intArray(ids);
    const QString url =
        getUrlStr(QStringLiteral("Q7400/api/app/v1/deletecalibrationitem?"), deviceIp(device));
    const QByteArray payload = dump(body);
    const auto reply = co_await httpPostRequest(url, payload);
    co_return resultOnly("deletecalibrationitem", reply);
}

QCoro::Task<void> QLXHttpDevice::queryAfterConnect(QLXDevice *device)
{
    QPointer<QLXDevice> guard(device);
    if (!guard)
        co_return;
    co_await querySysInfo(device);
    if (!guard)
        co_return;
    co_await queryDeviceStatus(device);
    if (!guard)
        co_return;
    // Nobody shows this text: the tables ask again when the user pages.
    const QLXErrorText unread = makeErrorText();
    co_await querySDData(device, 0, unread);
    if (!guard)
        co_return;
    co_await queryAllSDData(device);
    if (!guard)
        co_return;
    co_await queryTestMode(device);
}
