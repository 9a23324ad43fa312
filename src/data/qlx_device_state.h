#pragma once
// What is known of one meter: its identity and stored settings, the state
// the screens show, its live data objects and its query tickets. The meter
// object (QLXDevice) keeps it current over its stream; the meter list and
// the control client work on this part only, so they need no meter object.

#include "data/fft/qlx_fft_data.h"
#include "data/octave/qlx_oct_data.h"
#include "data/qlx_base_data.h"
#include "data/qlx_commands_out.h"
#include "data/qlx_device_enums.h"
#include "data/qlx_query_tickets.h"
#include "data/slm/qlx_slm_data.h"
#include "data/statistics/qlx_statistics_data.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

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

// Lets whoever started a long request stop it: stop() runs what the request
// left to be run then. Harmless more than once and after the request ended.
class QLXStopToken
{
public:
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        if (auto then = std::exchange(m_onStop, nullptr))
            then();
    }
    bool stopped() const { return m_stopped; }
    // Runs at once when it was stopped already; a later call replaces it.
    void onStop(std::function<void()> then)
    {
        if (m_stopped)
            then();
        else
            m_onStop = std::move(then);
    }

private:
    bool m_stopped = false;
    std::function<void()> m_onStop;
};
using QLXStop = std::shared_ptr<QLXStopToken>;

// How far a long request has come, for whoever waits on it: whether the
// meter took the connection, and how many bytes of the reply have come. Set
// on the UI thread, and shared so it outlives any awaited step.
struct QLXTransferProgress
{
    Observable<bool> connected{false};
    Observable<qint64> received{0};
};
using QLXReceived = std::shared_ptr<QLXTransferProgress>;

class QLXDeviceState : public QObject
{
    Q_OBJECT
public:
    QLXDeviceState(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod, bool enable,
                   QString ipAddr);
    ~QLXDeviceState() override;

    QLXDeviceModel model;
    Observable<QLXDeviceConnectStatus> connectStatus{QLXDeviceConnectStatus::disconnect};
    QLXDeviceConnectMethod connectMethod;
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
    // The newest query of each kind sent to this meter: only its reply is
    // read, so a late answer never brings back a page, a list or a setting
    // that a newer one replaced.
    QLXQueryTickets queries;
    // The commands out to this meter: their controls take no second tap.
    QLXCommandsOut commandsOut;

    // The connection, as the meter list switches it.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual void disconnect() = 0;

    QLXBaseData *getCurData() const;
    QLXBaseData *dataOf(QLXAppType app) const;

    // Takes the meter's own SN (from its system information) for this one,
    // its live data and its cache folder; announced when it differs.
    void adoptSn(const QString &meterSn);

    // The meter's entry in "devices.json".
    ojson toJson() const;

Q_SIGNALS:
    void snChanged();
    // The connection came or went: the meter list counts again.
    void connectionChanged();
};
