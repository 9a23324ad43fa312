#include "data/qlx_device.h"

#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "utils/qlx_functions.h"

#include <QDir>
#include <QTcpSocket>

QLXDevice::Timing &QLXDevice::timing()
{
    static Timing t;
    return t;
}

QLXDevice::QLXDevice(QLXDeviceModel model, QString sn, QLXDeviceConnectMethod connectMethod, bool enableValue,
                     QString ipAddr)
    : model(model), connectMethod(connectMethod), slmData(std::make_unique<QLXSLMData>(sn)),
      oct1Data(std::make_unique<QLXOctave1Data>(sn)), oct3Data(std::make_unique<QLXOctave3Data>(sn)),
      statisticsData(std::make_unique<QLXStatisticsData>(sn)), fftData(std::make_unique<QLXFFTData>(sn)),
      ip(ipAddr), sn(sn), enable(enableValue)
{
}

QLXDevice::~QLXDevice() = default;

void QLXDevice::startTimer() {}
void QLXDevice::stopTimer() {}
void QLXDevice::disconnect() {}
void QLXDevice::startTcpSocket() {}
void QLXDevice::startHeartBeat() {}
QCoro::Task<void> QLXDevice::queryAfterConnect()
{
    co_return;
}

QLXBaseData *QLXDevice::dataOf(QLXAppType app) const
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
    return slmData.get();
}

QLXBaseData *QLXDevice::getCurData() const
{
    return dataOf(appType.value());
}
QString QLXDevice::getLatestRealData(const QString &) const
{
    return QStringLiteral("-");
}
QList<double> QLXDevice::getOctFreq(int) const
{
    return {};
}
QStringList QLXDevice::getOctValues(const QStringList &names, double) const
{
    return QStringList(names.size(), QStringLiteral("-"));
}
const ObservableList<std::shared_ptr<QLXSdData>> &QLXDevice::getAppSdData(QLXAppType app) const
{
    return dataOf(app)->appSdData;
}
std::shared_ptr<QLXBaseData> QLXDevice::getCacheHistoryData(const QString &, const QString &) const
{
    return {};
}
void QLXDevice::addCacheHistoryData(std::shared_ptr<QLXBaseData>, const QString &) {}

QString QLXDevice::getRealNodeHistoryFileName(QLXAppType app, const QString &recordName) const
{
    const QString cache = QDir(AppPaths::appDataDir()).filePath(QStringLiteral("cache"));
    return QDir(cache).filePath(safePathComponent(sn) + QLatin1Char('/') + qlxapp::cacheFolder(app) +
                                QLatin1Char('/') + safePathComponent(recordName + QStringLiteral(".tsv")));
}

QCoro::Task<bool> QLXDevice::downLoadHistoryData(QLXAppType, QString, QString, QLXErrorText)
{
    co_return false;
}
void QLXDevice::jumpToHistory(QLXAppType, const QString &) {}
QLXDeviceModel QLXDevice::intToDeviceModel(int)
{
    return QLXDeviceModel::devQlx7400;
}
QLXDeviceConnectMethod QLXDevice::intToConnectMethod(int)
{
    return QLXDeviceConnectMethod::newWork;
}
void QLXDevice::onBytesReceived(QByteArrayView) {}
QCoro::Task<void> QLXDevice::parseRealData()
{
    co_return;
}
QCoro::Task<void> QLXDevice::parseListData(QByteArray)
{
    co_return;
}
quint16 QLXDevice::calculateCRC(QByteArrayView)
{
    return 0;
}
qsizetype QLXDevice::findByteSequence(QByteArrayView, QByteArrayView)
{
    return -1;
}
void QLXDevice::parseStatisticsValue(const ojson &) {}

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
    return 0;
}
int deviceConnectMethod(QLXDeviceConnectMethod)
{
    return 0;
}
} // namespace qlxdevice
