#pragma once
// One managed sound level meter: its identity, the state the screens show,
// one live data object per measuring app, and its data stream (TCP to port
// 9050, kept by a reconnect timer and dropped by a watchdog when silent).

#include "data/qlx_device_state.h"
#include "data/qlx_frame_splitter.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

class QTcpSocket;
class QLXHttpDevice;

class QLXDevice;

// What a meter tells the screens' hub: the hub installs itself here while it
// runs, so the meter object needs neither the hub nor the configuration.
class QLXDeviceHost
{
public:
    virtual ~QLXDeviceHost() = default;
    // The enable flag changed: the shown trees filter again.
    virtual void deviceEnableChanged(QLXDevice *device) = 0;
    // A frame of live values was read.
    virtual void realDataArrived(QLXDevice *device) = 0;
    // The record list of one app came in again after the meter announced it.
    virtual void appRecordsChanged(QLXDevice *device, QLXAppType app) = 0;
    // Shows the record in the tree, as if the user had picked it.
    virtual void jumpToRecord(QLXDevice *device, QLXAppType app, const QString &recordName) = 0;

    static QLXDeviceHost *current() { return s_current; }
    static void install(QLXDeviceHost *host) { s_current = host; }
    // Only the host that is installed takes itself out.
    static void uninstall(QLXDeviceHost *host)
    {
        if (s_current == host)
            s_current = nullptr;
    }

private:
    static inline QLXDeviceHost *s_current = nullptr;
};

class QLXDevice : public QLXDeviceState
{
    Q_OBJECT
public:
    // Intervals and the stream port; tests shorten and move them.
    struct Timing
    {
        int reconnectMs = 8000;
        int heartbeatMs = 10000;
        quint16 streamPort = 9050;
        // Live values older than this (or three usual frame gaps, if longer)
        // are shown as stale.
        int staleMs = 3000;
    };
    static Timing &timing();

    QLXDevice(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod, bool enable,
              QString ipAddr = QString());
    ~QLXDevice() override;

    Observable<std::shared_ptr<QLXBaseData>> historyData; // the record the tree shows
    Observable<bool> realDataTick{false};
    // No live-values frame for longer than the stream usually leaves
    // between two: the shown values are old. Cleared by the next frame.
    Observable<bool> realStale{false};
    QTimer *reconnectTimer = nullptr;
    QTimer *heartbeatTimer = nullptr;
    QPointer<QTcpSocket> socket;
    bool hasReceivedData = false;

    // Connection.
    void startTimer() override;
    void stopTimer() override;
    void disconnect() override;
    void startTcpSocket();
    void startHeartBeat();
    QCoro::Task<void> queryAfterConnect();

    // Live values and records.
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
                                          QLXErrorText errorText, QLXStop stop = {},
                                          QLXReceived received = {});
    void jumpToHistory(QLXAppType app, const QString &recordName);

    static QLXDeviceModel intToDeviceModel(int number);
    static QLXDeviceConnectMethod intToConnectMethod(int number);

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

    // What a query chain is to read; asks that wait for a running chain merge.
    struct ChainAsk
    {
        bool afterConnect = false; // everything: it covers the rest
        bool sdPage = false;
        QList<QLXAppType> apps; // record lists, in the order asked
        bool testModes = false;
        bool isEmpty() const { return !afterConnect && !sdPage && apps.isEmpty() && !testModes; }
        void merge(const ChainAsk &other);
    };
    // One chain per meter at a time: an ask while one waits for the meter
    // runs after it, merged with the others, so a meter that stops answering
    // is not sent a pile of requests, nor a burst when it answers again.
    QCoro::Task<void> runChains(ChainAsk ask);
    QCoro::Task<void> runChain(ChainAsk ask);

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
    void updateConnectedStatus();

    // Live-values frames: the gap since the last, the usual gap, staleness.
    void liveFrameBegins();
    void liveFrameEnded();
    void markStale();
    int staleAfterMs() const;

    QLXFrameSplitter m_receiveBuffer;
    QTimer *m_staleTimer = nullptr;
    QElapsedTimer m_sinceLive;
    std::array<qint64, 8> m_liveGaps{};
    int m_liveGapCount = 0;
    QPointer<QTcpSocket> m_pendingSocket; // an attempt not yet connected
    int m_connectAttempts = 0;
    bool m_chainRunning = false;
    ChainAsk m_waitingChain;
};
