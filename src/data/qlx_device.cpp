/*
 * Keeps one meter's connection alive and turns its byte stream into live values and queries. A
 * timer opens sockets; received bytes gather in one buffer, from which parseRealData takes frames
 * that dispatchFrame sends on as JSON or spectra. Frames that call for queries return a FollowUp,
 * and runChains lets one chain of queries run at a time while later requests merge into a waiting
 * one. Two timers watch for silence, one dropping the connection and one marking the values stale.
 * Setting an observable or waiting can end the meter's life, so code that goes on afterwards
 * checks a QPointer first.
 */
#include "data/qlx_device.h"

#include "network_device/qlx_http_device.h"
#include "network_device/qlx_network_controller.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

QLXDevice::Timing &QLXDevice::timing()
{
    static Timing t;
    return t;
}

QLXDevice::QLXDevice(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod, bool enableValue,
                     QString ipAddr)
    : QLXDeviceState(model, std::move(sn), connectMethod, enableValue, std::move(ipAddr))
{
    // The enable worker: reacts to every later change of the flag.
    ever(enable, this, [this] {
        // The handler runs for changes only, so a meter constructed as enabled does not start its
        // timer here.
        if (enable.value())
            startTimer();
        else
            stopTimer();
        if (auto *host = QLXDeviceHost::current())
            host->deviceEnableChanged(this);
    });
}

QLXDevice::~QLXDevice()
{
    // No socket or timer may call back into a half-destroyed meter.
    if (reconnectTimer)
        reconnectTimer->stop();
    if (heartbeatTimer)
        heartbeatTimer->stop();
    if (m_staleTimer)
        m_staleTimer->stop();
    if (m_pendingSocket)
        releaseSocket(m_pendingSocket);
    if (socket)
        releaseSocket(socket);
}

QLXHttpDevice *QLXDevice::http()
{
    // Null when there is no network controller. Callers check for this and leave their query out.
    auto *controller = QLXNetworkController::to();
    return controller ? controller->httpDevice.get() : nullptr;
}

void QLXDevice::updateConnectedStatus()
{
    Q_EMIT connectionChanged();
}

// --- Connection -------------------------------------------------------------

void QLXDevice::startTimer()
{
    // A timer from an earlier start is dropped first, so two of them never tick side by side.
    if (reconnectTimer) {
        reconnectTimer->stop();
        reconnectTimer->deleteLater();
    }
    reconnectTimer = new QTimer(this);
    reconnectTimer->setInterval(timing().reconnectMs);
    // The timer keeps running while the meter is connected and then does nothing. After a lost
    // connection the next tick makes a new attempt, and the first attempt also comes one interval
    // after the start.
    connect(reconnectTimer, &QTimer::timeout, this, [this] {
        if (connectStatus.value() != QLXDeviceConnectStatus::connected)
            startTcpSocket();
    });
    reconnectTimer->start();
}

void QLXDevice::stopTimer()
{
    if (reconnectTimer) {
        reconnectTimer->stop();
        reconnectTimer->deleteLater();
        reconnectTimer = nullptr;
    }
    // A disabled meter neither finishes an attempt nor keeps a watchdog.
    abortPendingConnect();
    stopHeartBeat();
    // endConnection sets the status itself and also signals the change; without a socket only the
    // status is left to set.
    if (socket)
        endConnection();
    else
        connectStatus.set(QLXDeviceConnectStatus::disconnect);
}

void QLXDevice::disconnect()
{
    // The reconnect timer is left running, so an enabled meter is tried again at its next tick.
    // stopTimer is the one that ends the attempts.
    abortPendingConnect();
    if (socket) {
        endConnection();
        return;
    }
    connectStatus.set(QLXDeviceConnectStatus::disconnect);
}

void QLXDevice::startTcpSocket()
{
    // An attempt has no time-out of its own; one still under way is not
    // doubled, so two connections never feed the one receive buffer.
    if (m_pendingSocket)
        return;
    auto *s = new QTcpSocket(this);
    // Noted before connectToHost, because the handlers below tell a current attempt from an old
    // one by comparing their own socket with this member.
    m_pendingSocket = s;
    ++m_connectAttempts;
    connect(s, &QTcpSocket::connected, this, [this, s] { onSocketConnected(s); });
    connect(s, &QTcpSocket::readyRead, this, [this, s] { onSocketReadyRead(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { onSocketEnded(s); });
    // A failing connection can raise both signals. The first one leads to releaseSocket, which
    // cuts the connections to this meter, so the second is not handled again.
    connect(s, &QTcpSocket::errorOccurred, this, [this, s] { onSocketEnded(s); });
    s->connectToHost(ip.value(), timing().streamPort);
}

void QLXDevice::onSocketConnected(QTcpSocket *s)
{
    // An attempt that was given up or replaced in the meantime must not become the current
    // connection.
    if (s != m_pendingSocket) {
        releaseSocket(s);
        return;
    }
    m_pendingSocket = nullptr;
    if (socket && socket != s)
        releaseSocket(socket);
    // Kept before the status changes, so whoever reacts to it finds this one.
    socket = s;
    // Listeners run inside the status change and might delete this meter, so it is checked before
    // any member is used again.
    QPointer<QLXDevice> self(this);
    connectStatus.set(QLXDeviceConnectStatus::connected);
    if (!self)
        return;
    updateConnectedStatus();
    queryAfterConnect(); // runs beside the stream
    // The query chain runs up to its first wait before it returns, so the meter or the socket may
    // have changed here too.
    if (!self || socket != s)
        return;
    startHeartBeat();
    // The tail of a frame from the previous connection would otherwise be joined to the first
    // bytes of this one.
    m_receiveBuffer.clear();
    // Bytes that came during the steps above may have had their signal already, so they are
    // fetched here and don't wait for the next chunk.
    if (s->bytesAvailable() > 0)
        onSocketReadyRead(s);
}

void QLXDevice::onSocketReadyRead(QTcpSocket *s)
{
    if (s != socket) {
        s->readAll(); // a connection that is no longer ours feeds nothing
        return;
    }
    const QByteArray chunk = s->readAll();
    if (!chunk.isEmpty())
        onBytesReceived(chunk);
}

void QLXDevice::onSocketEnded(QTcpSocket *s)
{
    if (s == m_pendingSocket) {
        // A failed attempt is dropped silently; the next tick tries again.
        m_pendingSocket = nullptr;
        releaseSocket(s);
        return;
    }
    if (s != socket) {
        releaseSocket(s); // an old connection never touches a newer one
        return;
    }
    endConnection();
}

void QLXDevice::endConnection()
{
    // Watchdogs stop and the socket is cleared before the status is set, so a listener that reacts
    // to the disconnect finds no socket and may start a new attempt.
    stopHeartBeat();
    if (m_staleTimer)
        m_staleTimer->stop();
    if (socket)
        releaseSocket(socket);
    socket = nullptr;
    QPointer<QLXDevice> self(this);
    connectStatus.set(QLXDeviceConnectStatus::disconnect);
    if (self)
        updateConnectedStatus();
}

void QLXDevice::abortPendingConnect()
{
    if (m_pendingSocket) {
        QTcpSocket *s = m_pendingSocket;
        // The member is cleared before the release, so nothing that runs meanwhile takes the dying
        // socket for an attempt under way.
        m_pendingSocket = nullptr;
        releaseSocket(s);
    }
}

void QLXDevice::releaseSocket(QTcpSocket *s)
{
    // Signals are cut before abort(), which can emit disconnected and would re-enter
    // onSocketEnded. Deletion is deferred because this may run inside one of the socket's own
    // signals.
    QObject::disconnect(s, nullptr, this, nullptr);
    s->abort();
    s->deleteLater();
}

void QLXDevice::startHeartBeat()
{
    stopHeartBeat();
    heartbeatTimer = new QTimer(this);
    heartbeatTimer->setInterval(timing().heartbeatMs);
    connect(heartbeatTimer, &QTimer::timeout, this, &QLXDevice::onHeartBeatTick);
    heartbeatTimer->start();
}

void QLXDevice::stopHeartBeat()
{
    if (heartbeatTimer) {
        heartbeatTimer->stop();
        heartbeatTimer->deleteLater();
        heartbeatTimer = nullptr;
    }
}

void QLXDevice::onHeartBeatTick()
{
    // A timer that outlived its connection stops itself and does not judge the silence.
    if (connectStatus.value() != QLXDeviceConnectStatus::connected) {
        stopHeartBeat();
        return;
    }
    // The flag covers one interval, so a drop comes after between one and two intervals of
    // silence. With 1000 ms and the last byte at 100 ms, the tick at 1000 clears the flag and the
    // tick at 2000 drops the connection.
    if (!hasReceivedData) {
        qlxlog::info(QStringLiteral("meter %1 silent for %2 ms: connection dropped")
                         .arg(sn)
                         .arg(timing().heartbeatMs));
        hasReceivedData = false;
        endConnection();
        return;
    }
    hasReceivedData = false;
}

QCoro::Task<void> QLXDevice::queryAfterConnect()
{
    ChainAsk ask;
    ask.afterConnect = true;
    co_await runChains(std::move(ask));
}

// --- Live values and records -------------------------------------------------

QString QLXDevice::getLatestRealData(const QString &key) const
{
    return slmData->getLatestRealData(deviceStatus.value(), key);
}

QList<double> QLXDevice::getOctFreq(int page) const
{
    static const QList<double> oct1 = {16, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    static const QList<double> oct3 = {10,   12.5, 16,   20,    25,    31.5,  40,   50,   63,
                                       80,   100,  125,  160,   200,   250,   315,  400,  500,
                                       630,  800,  1000, 1250,  1600,  2000,  2500, 3150, 4000,
                                       5000, 6300, 8000, 10000, 12500, 16000, 20000};
    // One-octave bands fit on a single page, so the page number is ignored there. The 34
    // third-octave bands split into 12, 12 and 10: page 0 holds 10 to 125 Hz, page 1 holds 160 to
    // 2000 Hz, and any other number gives 2500 to 20000 Hz.
    switch (appType.value()) {
    case QLXAppType::oct1:
        return oct1;
    case QLXAppType::oct3:
        if (page == 0)
            return oct3.mid(0, 12);
        if (page == 1)
            return oct3.mid(12, 12);
        return oct3.mid(24);
    default:
        return {};
    }
}

QStringList QLXDevice::getOctValues(const QStringList &curveNames, double bandHz) const
{
    // The dash stands for each way a value can be missing: an app without octaves, an unknown
    // curve, a band not in the curve, or a value that is not a number. The result has one text per
    // curve name, in the same order.
    const QString none = QStringLiteral("-");
    const QLXOctData *data = nullptr;
    if (appType.value() == QLXAppType::oct1)
        data = oct1Data.get();
    else if (appType.value() == QLXAppType::oct3)
        data = oct3Data.get();
    QStringList out;
    out.reserve(curveNames.size());
    for (const QString &curveName : curveNames) {
        const QLXSeriesCurve *c = data ? data->getSeries(curveName) : nullptr;
        QString text = none;
        if (c) {
            // The shorter of the two lists sets the limit, so a curve with unequal lists is not
            // read past its end.
            const qsizetype n = std::min(c->xValues.size(), c->yValues.size());
            for (qsizetype i = 0; i < n; ++i) {
                // The comparison is exact, so bandHz should be a value as getOctFreq gives it:
                // 31.5 finds its band, 31.4 gives the dash.
                if (c->xValues[i] == bandHz) {
                    if (!std::isnan(c->yValues[i]))
                        text = QLXFunctions::formatFixed1(c->yValues[i]) + QStringLiteral(" dB");
                    break;
                }
            }
        }
        out.append(text);
    }
    return out;
}

const ObservableList<std::shared_ptr<QLXSdData>> &QLXDevice::getAppSdData(QLXAppType app) const
{
    return dataOf(app)->appSdData;
}

std::shared_ptr<QLXBaseData> QLXDevice::getCacheHistoryData(const QString &recordName,
                                                            const QString &folderText) const
{
    // Records are cached per app and the folder text is the key to the app, so the same record
    // name in two folders stays two records. The record found may have released its data; the
    // caller has to check.
    const std::optional<QLXAppType> app = QLXFunctions::getAppByViewName(folderText);
    if (!app)
        return {};
    for (const auto &record : dataOf(*app)->historyCache.items())
        if (record && record->name == recordName)
            return record;
    return {};
}

void QLXDevice::addCacheHistoryData(std::shared_ptr<QLXBaseData> record, const QString &folderText)
{
    const std::optional<QLXAppType> app = QLXFunctions::getAppByViewName(folderText);
    if (!app || !record) {
        qlxlog::info(QStringLiteral("opened record kept nowhere: no app folder %1").arg(folderText));
        return;
    }
    dataOf(*app)->historyCache.append(std::move(record));
}

QString QLXDevice::getRealNodeHistoryFileName(QLXAppType app, const QString &recordName) const
{
    const QString cache = QDir(AppPaths::appDataDir()).filePath(QStringLiteral("cache"));
    // Gives cache, then the sn, the app's folder and the record file. Texts that come from the
    // meter pass through safePathComponent, and the suffix is added first so that the whole file
    // name is treated.
    return QDir(cache).filePath(safePathComponent(sn) + QLatin1Char('/') + qlxapp::cacheFolder(app) +
                                QLatin1Char('/') + safePathComponent(recordName + QStringLiteral(".tsv")));
}

QCoro::Task<bool> QLXDevice::downLoadHistoryData(QLXAppType app, QString localPath, QString recordName,
                                                 QLXErrorText errorText, QLXStop stop, QLXReceived received)
{
    auto *h = http();
    // Without a control client the download fails at once and errorText stays as the caller made
    // it.
    if (!h)
        co_return false;
    const bool ok = co_await h->downLoadSDFile(this, app, localPath, recordName, errorText, std::move(stop),
                                               std::move(received));
    co_return ok;
}

void QLXDevice::jumpToHistory(QLXAppType app, const QString &recordName)
{
    if (auto *host = QLXDeviceHost::current())
        host->jumpToRecord(this, app, recordName);
}

QLXDeviceModel QLXDevice::intToDeviceModel(int)
{
    return QLXDeviceModel::devQlx7400; // the only model; unknown numbers fall back to it
}

QLXDeviceConnectMethod QLXDevice::intToConnectMethod(int)
{
    return QLXDeviceConnectMethod::newWork;
}

// --- Data stream frames ------------------------------------------------------

void QLXDevice::onBytesReceived(QByteArrayView chunk)
{
    // Any bytes count as a sign of life for the heartbeat, even if they never make up a complete
    // frame.
    hasReceivedData = true;
    m_receiveBuffer.append(chunk);
    parseRealData(); // the stream is not paused while a frame waits for replies
}

QCoro::Task<void> QLXDevice::parseRealData()
{
    if (m_receiveBuffer.size() < QLXFrameSplitter::kMinBuffered)
        co_return;
    QPointer<QLXDevice> self(this);
    for (;;) {
        // Each call takes the next frame out of the shared buffer. When a new chunk starts a
        // second run while this one waits, the two share the remaining frames and none is handled
        // twice.
        const QLXFrameSplitter::Result r = m_receiveBuffer.next();
        switch (r.step) {
        case QLXFrameSplitter::Step::needMore:
            co_return;
        case QLXFrameSplitter::Step::badCrc:
            // The rest is looked at when the next chunk arrives.
            qlxlog::error(QStringLiteral("meter %1: frame of %2 bytes failed its CRC and was dropped")
                              .arg(sn)
                              .arg(r.declaredLength));
            co_return;
        case QLXFrameSplitter::Step::badLength:
            qlxlog::error(QStringLiteral("meter %1: sync with impossible length %2 dropped")
                              .arg(sn)
                              .arg(r.declaredLength));
            // This continues the outer loop: after an impossible length the remaining bytes are
            // searched at once, unlike after a failed CRC.
            continue;
        case QLXFrameSplitter::Step::frame:
            break;
        }
        // The frame is read in place; only the waiting steps outlive it.
        const FollowUp followUp = dispatchFrame(r.frame);
        // Dispatching informs listeners, and one of them may have deleted the meter whose buffer
        // this loop reads.
        if (!self)
            co_return;
        if (followUp.kind != FollowUp::none) {
            co_await runFollowUp(followUp);
            if (!self)
                co_return;
        }
    }
}

QCoro::Task<void> QLXDevice::parseListData(QByteArray frame)
{
    // Takes one frame that is already complete, bypassing the splitter and its checks. The frame
    // is held by value, so it lives as long as this coroutine.
    const FollowUp followUp = dispatchFrame(frame);
    if (followUp.kind != FollowUp::none)
        co_await runFollowUp(followUp);
}

quint16 QLXDevice::calculateCRC(QByteArrayView bytes)
{
    return QLXFrameSplitter::crc16(bytes);
}

qsizetype QLXDevice::findByteSequence(QByteArrayView bytes, QByteArrayView pattern)
{
    return QLXFrameSplitter::findByteSequence(bytes, pattern);
}

QLXDevice::FollowUp QLXDevice::dispatchFrame(QByteArrayView frame)
{
    // The fixed offsets and the slice below count on this minimum length.
    if (frame.size() < QLXFrameSplitter::kMinFrameSize) {
        qlxlog::info(QStringLiteral("meter %1: frame of %2 bytes is too short").arg(sn).arg(frame.size()));
        return {};
    }
    // Read as unsigned, since a byte above 127 could otherwise come out negative where char is
    // signed.
    const auto *u = reinterpret_cast<const unsigned char *>(frame.data());
    const int command = u[5];
    const int payloadType = u[6];
    const int binaryKind = u[7];
    // Zero marks a JSON payload. Of the other payloads only kind 4 is handled, as spectra, and the
    // rest are ignored.
    if (payloadType != 0) {
        if (binaryKind == 4)
            dispatchFft(frame);
        return {};
    }
    // The payload lies between the header and the last four bytes: a frame 104 bytes longer than
    // the header carries 100 bytes of JSON.
    return dispatchJson(command, frame.sliced(QLXFrameSplitter::kHeaderSize,
                                              frame.size() - QLXFrameSplitter::kHeaderSize - 4));
}

namespace {
const ojson &requireObject(const ojson &parent, const char *key)
{
    // A missing key makes at() throw, just as a wrong type does below, so dispatchJson handles
    // both in its one catch. The reference returned lives as long as the parent.
    const ojson &v = parent.at(key);
    if (!v.is_object())
        throw std::invalid_argument(std::string("\"") + key + "\" is not an object");
    return v;
}

long long requireInteger(const ojson &parent, const char *key)
{
    const ojson &v = parent.at(key);
    // The type has to be an integer as written: 1 is accepted, 1.0 is not.
    if (!v.is_number_integer())
        throw std::invalid_argument(std::string("\"") + key + "\" is not an integer");
    return v.get<long long>();
}

QString requireText(const ojson &parent, const char *key)
{
    const ojson &v = parent.at(key);
    if (!v.is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    return qlxjson::toQString(v.get_ref<const std::string &>());
}

bool isDistributionKey(const std::string &key)
{
    return key.find("SL") != std::string::npos || key.find("LN") != std::string::npos;
}
} // namespace

QLXDevice::FollowUp QLXDevice::dispatchJson(int command, QByteArrayView payload)
{
    // Exceptions are off for the parse, so malformed text comes back as a discarded value and is
    // dropped together with payloads that are no object.
    const ojson j = ojson::parse(payload.begin(), payload.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        qlxlog::info(QStringLiteral("meter %1: command %2 frame dropped: payload is not a JSON object")
                         .arg(sn)
                         .arg(command));
        return {};
    }
    // A handler that throws ends the frame but not the stream. Whatever it had already set, such
    // as the current app, stays set.
    try {
        switch (command) {
        case 0:
            dispatchLiveValues(j);
            return {};
        case 1: {
            const long long status = requireInteger(requireObject(j, "data"), "status");
            // The range is checked before the optional is dereferenced; a status outside 0 to 3
            // leaves the old one in place without a log line.
            if (status >= 0 && status <= 3)
                deviceStatus.set(*qlxdevice::statusFromIndex(int(status)));
            return {};
        }
        case 2: {
            const ojson &data = requireObject(j, "data");
            // A missing value is accepted silently, whereas one of the wrong type drops the frame
            // with a log line.
            const auto it = data.find("sensitivity");
            if (it == data.end())
                return {};
            // A whole number means the same real number.
            if (!it->is_number())
                throw std::invalid_argument("\"sensitivity\" is not a number");
            // The number goes through its formatted text and back, so the stored value is exactly
            // the one that text shows.
            sensitivity.set(QLXFunctions::formatFixed1(it->get<double>()).toDouble());
            return {};
        }
        case 3: {
            const QString app = requireText(j, "app");
            // The queries are only named here and run later by runFollowUp, because they wait for
            // replies and the frame's view does not last that long. An unknown app name leaves the
            // app empty, and then just the page is queried.
            return {FollowUp::recordListChanged, QLXFunctions::getAppByHttpName(app)};
        }
        case 5:
            return {FollowUp::testModeChanged, std::nullopt};
        default:
            return {};
        }
    } catch (const std::exception &e) {
        qlxlog::info(QStringLiteral("meter %1: command %2 frame dropped: %3")
                         .arg(sn)
                         .arg(command)
                         .arg(QString::fromUtf8(e.what())));
    }
    return {};
}

void QLXDevice::enterApp(QLXAppType app)
{
    if (appType.value() == app)
        return;
    // The page goes back first: the views built for the new app ask for the
    // page they find, and that must be its first.
    slmData->sdList.page.set(0);
    appType.set(app);
}

void QLXDevice::dispatchLiveValues(const ojson &payload)
{
    const QLXAppType before = appType.value();
    const QString app = requireText(payload, "app").toUpper();
    const QLXDeviceStatus status = deviceStatus.value();
    // The gap is measured once the app text has been read. A frame that throws further down never
    // reaches liveFrameEnded, so it does not put off the stale mark.
    liveFrameBegins();
    if (app == QLatin1String("SLM")) {
        enterApp(QLXAppType::slm);
        slmData->updateCurves(status, requireObject(payload, "data"));
    } else if (app == QLatin1String("1/1 OCT") || app == QLatin1String("1/3 OCT")) {
        const bool third = app == QLatin1String("1/3 OCT");
        enterApp(third ? QLXAppType::oct3 : QLXAppType::oct1);
        // Type 0 carries level values for slmData and type 1 the octave bands. Other types change
        // no curve but still count as a live frame.
        const long long dataType = requireInteger(payload, "datatype");
        if (dataType == 0)
            slmData->updateCurves(status, requireObject(payload, "data"));
        else if (dataType == 1)
            (third ? static_cast<QLXOctData *>(oct3Data.get()) : oct1Data.get())
                ->updateCurves(status, requireObject(payload, "data"));
    } else if (app == QLatin1String("STATISTICS")) {
        enterApp(QLXAppType::statistic);
        const long long dataType = requireInteger(payload, "datatype");
        if (dataType == 0) {
            slmData->updateCurves(status, requireObject(payload, "data"));
        } else if (dataType == 1) {
            const ojson &data = requireObject(payload, "data");
            statisticsData->updateCurves(data);
            // Distribution entries, whose keys contain SL or LN, have gone to statisticsData
            // above. The remaining single values are copied out, because parseStatisticsValue
            // stops at the first entry that is no number.
            ojson single = ojson::object();
            for (const auto &[key, value] : data.items())
                if (!isDistributionKey(key))
                    single[key] = value;
            parseStatisticsValue(single);
        }
    } else if (app == QLatin1String("FFT")) {
        enterApp(QLXAppType::fft);
        if (requireInteger(payload, "datatype") == 0)
            slmData->updateCurves(status, requireObject(payload, "data"));
    }

    const QLXAppType now = appType.value();
    // Compares the app before and after the frame, so the record list is queried only on a switch
    // between the two octave apps, in either direction.
    if ((before == QLXAppType::oct1 && now == QLXAppType::oct3) ||
        (before == QLXAppType::oct3 && now == QLXAppType::oct1)) {
        if (auto *h = http()) {
            QLXErrorText unread = makeErrorText();
            h->querySDData(this, 0, unread); // not waited for
        }
    }
    liveFrameEnded();
    realDataTick.set(!realDataTick.value());
    if (auto *host = QLXDeviceHost::current())
        host->realDataArrived(this);
}

int QLXDevice::staleAfterMs() const
{
    // The median of the recent gaps between frames that came in time.
    std::array<qint64, 8> gaps = m_liveGaps;
    const int n = m_liveGapCount;
    qint64 usual = 0;
    if (n > 0) {
        // Sorting works on a copy, since m_liveGaps must keep its order of arrival for the oldest
        // gap to drop out.
        std::nth_element(gaps.begin(), gaps.begin() + n / 2, gaps.begin() + n);
        usual = gaps[n / 2];
    }
    // Three usual gaps without a frame count as stale, but never less than staleMs. Gaps of 1000,
    // 1000, 1200 and 9000 ms have 1200 at index 2, which gives 3600 ms, and the 9000 has no
    // influence.
    return int(std::max<qint64>(timing().staleMs, 3 * usual));
}

void QLXDevice::liveFrameBegins()
{
    // The first frame has no predecessor, so it starts the clock and records no gap.
    if (!m_sinceLive.isValid()) {
        m_sinceLive.start();
        return;
    }
    // The gap is judged against the limit before it is stored, so a long silence cannot raise the
    // limit it is measured by.
    const qint64 gap = m_sinceLive.restart();
    // Once the stream's pace is known, the level curves are not joined
    // across a silence longer than it allows.
    if (m_liveGapCount >= 2 && gap > staleAfterMs())
        slmData->breakLines();
    // Every gap counts: a slow stream's pace is learned, and one silence
    // does not move the median.
    if (m_liveGapCount < int(m_liveGaps.size())) {
        m_liveGaps[m_liveGapCount++] = gap;
    } else {
        // With the list full, the gaps move down by one place: the oldest is lost and the newest
        // goes to the end.
        std::move(m_liveGaps.begin() + 1, m_liveGaps.end(), m_liveGaps.begin());
        m_liveGaps.back() = gap;
    }
}

void QLXDevice::liveFrameEnded()
{
    if (!m_staleTimer) {
        m_staleTimer = new QTimer(this);
        m_staleTimer->setSingleShot(true);
        connect(m_staleTimer, &QTimer::timeout, this, &QLXDevice::markStale);
    }
    // Starting a running timer begins its time anew, so it fires only when no further frame ends
    // within the limit, which is worked out again for each frame.
    m_staleTimer->start(staleAfterMs());
    slmData->stale = false;
    realStale.set(false);
}

void QLXDevice::markStale()
{
    // Without a connection the disconnected status already tells the views enough, so the values
    // are not marked as well.
    if (connectStatus.value() != QLXDeviceConnectStatus::connected)
        return;
    qlxlog::info(QStringLiteral("meter %1: no live values for %2 ms").arg(sn).arg(staleAfterMs()));
    slmData->stale = true;
    realStale.set(true);
    // The views read the live values again, and show them as old.
    realDataTick.set(!realDataTick.value());
}

void QLXDevice::dispatchFft(QByteArrayView frame)
{
    static constexpr qsizetype kFftFrameSize = 384016;
    static constexpr qsizetype kSpectrumBytes = 96000;
    static constexpr qsizetype kRefOffset = 384008;
    // The spectra are read before anyone is told of the app change: the
    // frame is a view into the receive buffer, and a listener must not be
    // able to move it under us.
    if (frame.size() == kFftFrameSize) {
        static const QString names[4] = {QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"),
                                         QStringLiteral("LMin")};
        const double ref = QLXFunctions::bytesToFloat(frame.data() + kRefOffset);
        // The four spectra follow the header back to back in the order of names. LMax, at index 2,
        // starts 192000 bytes after the header.
        for (int i = 0; i < 4; ++i)
            fftData->updateCurves(
                names[i], frame.sliced(QLXFrameSplitter::kHeaderSize + kSpectrumBytes * i, kSpectrumBytes),
                ref);
    }
    // Reached for a frame of any length: one of another size changes no spectrum but still shows
    // that the meter is in this app.
    enterApp(QLXAppType::fft);
}

QCoro::Task<void> QLXDevice::runFollowUp(FollowUp followUp)
{
    ChainAsk ask;
    if (followUp.kind == FollowUp::testModeChanged) {
        ask.testModes = true;
    } else {
        ask.sdPage = true;
        // The app is added only if its name was recognised; the page is asked for in either case.
        if (followUp.app)
            ask.apps << *followUp.app;
    }
    co_await runChains(std::move(ask));
}

void QLXDevice::ChainAsk::merge(const ChainAsk &other)
{
    afterConnect = afterConnect || other.afterConnect;
    // The queries after a connect take the place of all others, so the finer requests are cleared.
    // Otherwise the lists are united: a waiting slm merged with slm and fft gives slm and fft.
    if (afterConnect) {
        *this = ChainAsk();
        afterConnect = true;
        return;
    }
    sdPage = sdPage || other.sdPage;
    for (QLXAppType app : other.apps)
        if (!apps.contains(app))
            apps << app;
    testModes = testModes || other.testModes;
}

QCoro::Task<void> QLXDevice::runChains(ChainAsk ask)
{
    if (m_chainRunning) {
        // The request is left for the running chain and this call returns at once, so waiting on
        // it does not mean that its queries are done.
        m_waitingChain.merge(ask);
        qlxlog::info(QStringLiteral("meter %1: queries wait for the ones still under way").arg(sn));
        co_return;
    }
    m_chainRunning = true;
    QPointer<QLXDevice> self(this);
    for (;;) {
        co_await runChain(std::move(ask));
        if (!self)
            co_return;
        if (m_waitingChain.isEmpty())
            break;
        // The waiting slot is emptied before its content runs, so requests that come in during
        // that run gather in a fresh one and get a round of their own.
        ask = std::exchange(m_waitingChain, ChainAsk());
    }
    m_chainRunning = false;
}

QCoro::Task<void> QLXDevice::runChain(ChainAsk ask)
{
    QPointer<QLXDevice> self(this);
    if (ask.afterConnect) {
        // A newer connect asks for all of it again, so this one ends at its
        // next step; so does one whose connection ended (the next connect asks).
        auto goOn = [self] {
            // The meter is tested first, since the client calls this between its waits, when the
            // meter may already be deleted.
            return self && !self->m_waitingChain.afterConnect &&
                   self->connectStatus.value() == QLXDeviceConnectStatus::connected;
        };
        // The control client owns the order of the queries after a connect.
        if (auto *h = http())
            co_await h->queryAfterConnect(this, goOn);
        co_return;
    }
    // The page query asks for the records of the current app.
    if (auto *h = http(); h && (ask.sdPage || !ask.apps.isEmpty())) {
        QLXErrorText unread = makeErrorText();
        co_await h->querySDData(this, 0, unread);
    }
    // The list belongs to this coroutine's own parameter, so it survives the waits, and as_const
    // keeps the loop from detaching it. The meter is checked again around each query.
    for (QLXAppType app : std::as_const(ask.apps)) {
        if (!self)
            co_return;
        if (auto *h = http())
            co_await h->queryAppSDData(this, app);
        if (!self)
            co_return;
        if (auto *host = QLXDeviceHost::current())
            host->appRecordsChanged(this, app);
    }
    if (self && ask.testModes)
        if (auto *h = http())
            co_await h->queryTestMode(this);
}

void QLXDevice::parseStatisticsValue(const ojson &values)
{
    if (!values.is_object())
        return;
    // One time for the whole frame, so the points of its different series line up.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[key, value] : values.items()) {
        if (!value.is_number())
            return; // the points already added stay
        // Values arrive in tenths: 653 is stored as 65.3.
        slmData->getOrCreateSeries(qlxjson::toQString(key))->addData(now, value.get<double>() / 10.0);
    }
}
