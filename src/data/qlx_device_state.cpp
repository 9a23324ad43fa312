/*
 * Gives one meter's record its data objects and turns its settings and enums into text, numbers
 * and JSON. The constructor builds five data objects from one SN, adoptSn keeps those copies in
 * step with the record's own, and getCurData picks one through dataOf by the app the meter is
 * running. The qlxdevice functions supply screen texts and the numbers toJson stores.
 */
#include "data/qlx_device_state.h"

// In the initialisers `sn` is the parameter, not the member. The member is declared after the data
// objects and is still unset while they are built.
QLXDeviceState::QLXDeviceState(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod,
                               bool enableValue, QString ipAddr)
    : model(model), connectMethod(connectMethod), slmData(std::make_unique<QLXSLMData>(sn)),
      oct1Data(std::make_unique<QLXOctave1Data>(sn)), oct3Data(std::make_unique<QLXOctave3Data>(sn)),
      statisticsData(std::make_unique<QLXStatisticsData>(sn)), fftData(std::make_unique<QLXFFTData>(sn)),
      ip(ipAddr), sn(sn), enable(enableValue)
{
}

QLXDeviceState::~QLXDeviceState() = default;

void QLXDeviceState::adoptSn(const QString &meterSn)
{
    // An unchanged SN emits nothing, so listeners do no needless work.
    if (meterSn == sn)
        return;
    sn = meterSn;
    for (QLXBaseData *d :
         {static_cast<QLXBaseData *>(slmData.get()), static_cast<QLXBaseData *>(oct1Data.get()),
          static_cast<QLXBaseData *>(oct3Data.get()), static_cast<QLXBaseData *>(statisticsData.get()),
          static_cast<QLXBaseData *>(fftData.get())})
        if (d)
            d->sn = meterSn;
    // Emitted last, so a listener that reads any of the data objects already finds the new SN
    // there.
    Q_EMIT snChanged();
}

QLXBaseData *QLXDeviceState::dataOf(QLXAppType app) const
{
    switch (app) {
    case QLXAppType::slm:
        return slmData.get();
    case QLXAppType::statistic:
        return statisticsData.get();
    case QLXAppType::oct1:
        return oct1Data.get();
    case QLXAppType::oct3:
        return oct3Data.get();
    case QLXAppType::fft:
        return fftData.get();
    }
    // Reached only by a value outside the enum; callers then get the sound level data.
    return slmData.get();
}

QLXBaseData *QLXDeviceState::getCurData() const
{
    return dataOf(appType.value());
}

ojson QLXDeviceState::toJson() const
{
    ojson o = ojson::object();
    o["deviceModel"] = qlxdevice::deviceModel(model);
    o["deviceConnectMethod"] = qlxdevice::deviceConnectMethod(connectMethod);
    o["name"] = qlxjson::toStd(name.value());
    o["ip"] = qlxjson::toStd(ip.value());
    o["enable"] = enable.value();
    o["sn"] = qlxjson::toStd(sn);
    o["description"] = qlxjson::toStd(description.value());
    return o;
}

namespace qlxdevice {
QString viewName(QLXDeviceConnectStatus s)
{
    return s == QLXDeviceConnectStatus::connected ? QStringLiteral("已连接") : QStringLiteral("已断开");
}
QString viewName(QLXDeviceModel)
{
    return QStringLiteral("QLX7400");
}
QString viewName(QLXDeviceConnectMethod)
{
    return QStringLiteral("LAN/WLAN");
}
QString viewName(QLXDeviceAutoConnect a)
{
    return a == QLXDeviceAutoConnect::yes ? QStringLiteral("开") : QStringLiteral("关");
}
QString toString(QLXDeviceConnectStatus s)
{
    return s == QLXDeviceConnectStatus::connected ? QStringLiteral("QLXDeviceConnectStatus.connected")
                                                  : QStringLiteral("QLXDeviceConnectStatus.disconnect");
}
int deviceModel(QLXDeviceModel)
{
    // The number goes into the stored entry, so changing it changes what saved lists mean.
    return 0;
}
int deviceConnectMethod(QLXDeviceConnectMethod)
{
    return 0;
}
} // namespace qlxdevice
