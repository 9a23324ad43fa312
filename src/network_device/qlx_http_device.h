#pragma once
// The one client of the meters' HTTP control interface (port 9040): builds
// the requests, reads the replies into the model, and turns the meter's and
// the network's failures into texts for the user.

#include "data/qlx_calibration_record.h"
#include "data/qlx_device_enums.h"
#include "data/qlx_device_state.h"
#include "data/qlx_test_mode_cfg.h"
#include "network_device/qlx_http_reply.h"
#include "utils/qlx_app_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Where the client delivers what the screens keep beside the meters: the
// hub installs itself here while it runs.
class QLXHttpDeliveries
{
public:
    virtual ~QLXHttpDeliveries() = default;
    // A calibration query starts: its ticket. Only the newest one's reply
    // is read, and none after the page that asked is gone.
    virtual quint64 newCalibrationQuery() = 0;
    virtual bool isNewestCalibrationQuery(quint64 ticket) const = 0;
    virtual void calibrationRecordsRead(QLXDeviceState *device,
                                        std::vector<std::shared_ptr<CalibrationRecord>> records) = 0;
    // Every record list of the meter came in.
    virtual void recordListsRead(QLXDeviceState *device) = 0;

    static QLXHttpDeliveries *current() { return s_current; }
    static void install(QLXHttpDeliveries *to) { s_current = to; }
    static void uninstall(QLXHttpDeliveries *to)
    {
        if (s_current == to)
            s_current = nullptr;
    }

private:
    static inline QLXHttpDeliveries *s_current = nullptr;
};

// Set by a command whose request went out and got no answer (a time-out, a
// connection that ended before the reply): the meter may have acted on it,
// so its false is no proof that nothing changed. The caller creates it false
// and reads it after a false result.
using QLXNoAnswer = std::shared_ptr<bool>;
inline QLXNoAnswer makeNoAnswer()
{
    return std::make_shared<bool>(false);
}

class QLXHttpDevice
{
public:
    // Port, time-out and the largest record reply; tests move and shorten
    // them.
    struct Timing
    {
        quint16 port = 9040;
        // A query or command that makes no progress for this long fails. A
        // record download has no such limit: it waits as long as its
        // connection stands, or until the user stops it.
        int transferTimeoutMs = 15000;
        // A meter on the local network answers a connect at once; one that
        // has not after this long is not there.
        int connectTimeoutMs = 10000;
        // How soon the system tells that a connection's meter is gone.
        QLXKeepAlive keepAlive;
        // Real records run to a few hundred MB at most; 2 GiB leaves ten
        // times that, and stops an endless reply before it fills the disk.
        qint64 maxRecordReplyBytes = qint64(2) * 1024 * 1024 * 1024;
    };
    static Timing &timing();

    // Records asked for per stored-record page: what the record tables and
    // their pager show.
    static constexpr int kSdPageSize = 5;

    QLXHttpDevice();
    ~QLXHttpDevice();

    static QString getUrlStr(const QString &path, const QString &ip);
    // key=value pairs in order joined by "&"; a value's "&", "=", "#", "+",
    // "%" and "?" are percent-encoded so it cannot change the query, the rest
    // (spaces, "/") is left for the URL parser.
    static QString trimGetParams(const std::vector<std::pair<QString, QString>> &params);
    static QString getError(const QString &msg);
    // A request that failed in the client (status 0): "连接超时" for a
    // time-out only, "无法连接到设备" when the meter was never reached,
    // "连接中断" when the connection ended early, "无法读取设备的回复" for a
    // reply that is no HTTP reply; a reply that came gives its own failure text.
    static QString trimError(const QLXHttpReply &failed);

    // Every request goes out once on a connection of its own (never again
    // when the connection drops) and is stopped, its connection closed at
    // once, when `owner` (the meter) is destroyed.
    QCoro::Task<QLXHttpReply> httpGetRequest(QString uri, const QObject *owner = nullptr);
    // None when the request failed.
    QCoro::Task<std::optional<QLXHttpReply>> httpPostRequest(QString uri, QByteArray body,
                                                             const QObject *owner = nullptr);
    // The same, with the failure (status 0) kept.
    QCoro::Task<QLXHttpReply> sendPost(QString uri, QByteArray body, const QObject *owner = nullptr);

    QCoro::Task<bool> querySysInfo(QLXDeviceState *device);
    QCoro::Task<bool> queryDeviceStatus(QLXDeviceState *device);
    // False with `errorText` filled when the page did not come; false with it
    // left empty when the reply was dropped (the meter left the app, or a
    // later page query was sent): then there is nothing to show or undo.
    QCoro::Task<bool> querySDData(QLXDeviceState *device, int page, QLXErrorText errorText);
    QCoro::Task<void> queryAppSDData(QLXDeviceState *device, QLXAppType app);
    QCoro::Task<bool> queryAllSDData(QLXDeviceState *device);
    // Streams the record into `localPath` as it arrives, read and written
    // on a thread of its own; on any failure the file there is left as it
    // was and `errorText` says why. `stop` ends it at once, with the text
    // left empty. `received` follows the connect and the reply's bytes as they come.
    QCoro::Task<bool> downLoadSDFile(QLXDeviceState *device, QLXAppType app, QString localPath,
                                     QString recordName, QLXErrorText errorText, QLXStop stop = {},
                                     QLXReceived received = {});
    // A refusal leaves the meter's own "msg" in `refusal`, as it stands.
    QCoro::Task<bool> deleteHistory(QLXDeviceState *device, QString app, QList<int> ids, QStringList names,
                                    QLXNoAnswer noAnswer = {}, QLXErrorText refusal = {});
    QCoro::Task<bool> setState(QLXDeviceState *device, QLXDeviceStatus status, QLXErrorText errorText,
                               QLXNoAnswer noAnswer = {});
    QCoro::Task<bool> switchApp(QLXDeviceState *device, QLXAppType app, QLXNoAnswer noAnswer = {});
    // True also when a newer test mode reply was read already.
    QCoro::Task<bool> queryTestMode(QLXDeviceState *device);
    // A refusal leaves the meter's own "msg" in `refusal`, as it stands.
    QCoro::Task<bool> updateTestModeCfg(QLXDeviceState *device, QLXAppType app, TestModeCfg cfg,
                                        QLXNoAnswer noAnswer = {}, QLXErrorText refusal = {});
    QCoro::Task<bool> changeTestMode(QLXDeviceState *device, QLXTestMode mode, QLXNoAnswer noAnswer = {},
                                     QLXErrorText refusal = {});
    QCoro::Task<bool> queryCalibrationRecords(QLXDeviceState *device);

    // The state-changing requests as they go, their replies unread: the
    // meter's command path (qlx_meter_command.h) reads them. `device` must be given.
    QCoro::Task<QLXHttpReply> postState(QLXDeviceState *device, QLXDeviceStatus status);
    QCoro::Task<QLXHttpReply> postChangeApp(QLXDeviceState *device, QLXAppType app);
    QCoro::Task<QLXHttpReply> postChangeTestMode(QLXDeviceState *device, QLXTestMode mode);
    QCoro::Task<QLXHttpReply> postTestModeCfg(QLXDeviceState *device, QLXAppType app, TestModeCfg cfg);
    QCoro::Task<QLXHttpReply> postDeleteHistory(QLXDeviceState *device, QString app, QList<int> ids,
                                                QStringList names);
    QCoro::Task<QLXHttpReply> postDeleteCalibration(QLXDeviceState *device, QList<int> ids);
    QCoro::Task<bool> deleteCalibrationRecords(QLXDeviceState *device, QList<int> ids,
                                               QLXNoAnswer noAnswer = {});

    // The queries after a connect, each waiting for the one before and none
    // stopped by an earlier failure: system information, status, the first
    // record page, the five full record lists and the test modes. A step
    // starts only while `goOn` (when given) says so.
    QCoro::Task<void> queryAfterConnect(QLXDeviceState *device, std::function<bool()> goOn = {});
};
