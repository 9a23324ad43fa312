#pragma once
// One managed sound level meter: its identity, the state the screens show,
// one live data object per measuring app, and its data stream (TCP to port
// 9050, kept by a reconnect timer and dropped by a watchdog when silent).

#include "data/fft/qlx_fft_data.h"
#include "data/octave/qlx_oct_data.h"
#include "data/qlx_base_data.h"
#include "data/qlx_device_enums.h"
#include "data/qlx_frame_splitter.h"
#include "data/qlx_query_tickets.h"
#include "data/slm/qlx_slm_data.h"
#include "data/statistics/qlx_statistics_data.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QTcpSocket;
class QLXHttpDevice;

enum class QLXDeviceConnectStatus { disconnect, connected };
enum class QLXDeviceModel { devQlx7400 };
enum class QLXDeviceConnectMethod { newWork };
enum class QLXDeviceAutoConnect { yes, no };

namespace qlxdevice {
QString viewName(QLXDeviceConnectStatus s); // "已断开", "已连接"
QString viewName(QLXDeviceModel m);         // "QLX7400"
QString viewName(QLXDeviceConnectMethod m); // "LAN/WLAN"
QString viewName(QLXDeviceAutoConnect a);   // "开", "关"
QString toString(QLXDeviceConnectStatus s); // "QLXDeviceConnectStatus.disconnect"
int deviceModel(QLXDeviceModel m);          // stored under "deviceModel"
int deviceConnectMethod(QLXDeviceConnectMethod m);
} // namespace qlxdevice

// An error text the caller creates empty and shows after a false result;
// shared so it outlives any awaited step.
using QLXErrorText = std::shared_ptr<Observable<QString>>;
inline QLXErrorText makeErrorText()
{
    return std::make_shared<Observable<QString>>();
}

class QLXDevice : public QObject
{
    Q_OBJECT
public:
    // Intervals and the stream port; tests shorten and move them.
    struct Timing
    {
        int reconnectMs = 8000;
        int heartbeatMs = 10000;
        quint16 streamPort = 9050;
    };
    static Timing &timing();

    QLXDevice(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod, bool enable,
              QString ipAddr = QString());
    ~QLXDevice() override;

    QLXDeviceModel model;
    Observable<QLXDeviceConnectStatus> connectStatus{QLXDeviceConnectStatus::disconnect};
    QLXDeviceConnectMethod connectMethod;
    Observable<std::shared_ptr<QLXBaseData>> historyData; // the record the tree shows
    Observable<bool> realDataTick{false};
    Observable<QLXAppType> appType{QLXAppType::slm};
    Observable<QLXDeviceStatus> deviceStatus{QLXDeviceStatus::idle};
    std::unique_ptr<QLXSLMData> slmData;
    std::unique_ptr<QLXOctave1Data> oct1Data;
    std::unique_ptr<QLXOctave3Data> oct3Data;
    std::unique_ptr<QLXStatisticsData> statisticsData;
    std::unique_ptr<QLXFFTData> fftData;
    Observable<QString> name;
    Observable<QString> ip;
    QString sn;
    Observable<QString> description;
    Observable<double> sensitivity{0.0};
    Observable<bool> isSelected{false};
    Observable<bool> enable;
    QTimer *reconnectTimer = nullptr;
    QTimer *heartbeatTimer = nullptr;
    QPointer<QTcpSocket> socket;
    bool hasReceivedData = false;
    // The newest query of each kind sent to this meter: only its reply is
    // read, so a late answer never brings back a page, a list or a setting
    // that a newer one replaced.
    QLXQueryTickets queries;

    // Connection.
    void startTimer();
    void stopTimer();
    void disconnect();
    void startTcpSocket();
    void startHeartBeat();
    QCoro::Task<void> queryAfterConnect();

    // Live values and records.
    QLXBaseData *getCurData() const;
    QLXBaseData *dataOf(QLXAppType app) const;
    QString getLatestRealData(const QString &key) const;
    QList<double> getOctFreq(int page) const;
    QStringList getOctValues(const QStringList &curveNames, double bandHz) const;
    const ObservableList<std::shared_ptr<QLXSdData>> &getAppSdData(QLXAppType app) const;
    std::shared_ptr<QLXBaseData> getCacheHistoryData(const QString &recordName,
                                                     const QString &folderText) const;
    void addCacheHistoryData(std::shared_ptr<QLXBaseData> record, const QString &folderText);
    // The record's file in the device record cache (always inside it).
    QString getRealNodeHistoryFileName(QLXAppType app, const QString &recordName) const;
    QCoro::Task<bool> downLoadHistoryData(QLXAppType app, QString localPath, QString recordName,
                                          QLXErrorText errorText);
    void jumpToHistory(QLXAppType app, const QString &recordName);

    static QLXDeviceModel intToDeviceModel(int number);
    static QLXDeviceConnectMethod intToConnectMethod(int number);

    // Takes the meter's own SN (from its system information) for this one,
    // its live data and its cache folder; announced when it differs.
    void adoptSn(const QString &meterSn);

    // The meter's entry in "devices.json".
    ojson toJson() const;
    // A new meter from one entry; throws on a key of the wrong type.
    static std::unique_ptr<QLXDevice> loadJson(const ojson &entry);

    // Data stream frames.
    void onBytesReceived(QByteArrayView chunk); // the receive handler's work
    QCoro::Task<void> parseRealData();
    QCoro::Task<void> parseListData(QByteArray frame);
    static quint16 calculateCRC(QByteArrayView bytes);
    static qsizetype findByteSequence(QByteArrayView bytes, QByteArrayView pattern);
    void parseStatisticsValue(const ojson &values);

    // Test hooks: bytes waiting in the receive buffer, connection attempts
    // started so far, and whether one is still under way.
    qsizetype receiveBufferSize() const { return m_receiveBuffer.size(); }
    int connectAttempts() const { return m_connectAttempts; }
    bool isConnecting() const { return !m_pendingSocket.isNull(); }

Q_SIGNALS:
    void snChanged();

private:
    // What a frame still has to do after its synchronous part: the steps
    // that wait for the meter's HTTP replies.
    struct FollowUp
    {
        enum Kind { none, recordListChanged, testModeChanged } kind = none;
        std::optional<QLXAppType> app;
    };
    // Dispatches a frame in place (the view is not kept past the call).
    FollowUp dispatchFrame(QByteArrayView frame);
    FollowUp dispatchJson(int command, QByteArrayView payload);
    // Makes `app` the current one; a change sends the record page back to its first.
    void enterApp(QLXAppType app);
    void dispatchLiveValues(const ojson &payload);
    void dispatchFft(QByteArrayView frame);
    QCoro::Task<void> runFollowUp(FollowUp followUp);

    void onSocketConnected(QTcpSocket *s);
    void onSocketReadyRead(QTcpSocket *s);
    void onSocketEnded(QTcpSocket *s);
    // The end of the current connection: watchdog off, socket gone, status.
    void endConnection();
    void abortPendingConnect();
    void releaseSocket(QTcpSocket *s);
    void stopHeartBeat();
    void onHeartBeatTick();
    static QLXHttpDevice *http();
    static void updateConnectedStatus();

    QLXFrameSplitter m_receiveBuffer;
    QPointer<QTcpSocket> m_pendingSocket; // an attempt not yet connected
    int m_connectAttempts = 0;
};
