#include "network_device/qlx_http_device.h"

#include <QNetworkAccessManager>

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
QString QLXHttpDevice::trimGetParams(const std::vector<std::pair<QString, QString>> &)
{
    return QString();
}
QString QLXHttpDevice::getError(const QString &msg)
{
    return msg;
}
QString QLXHttpDevice::trimError(const QLXHttpReply &failed)
{
    return failed.error;
}
QCoro::Task<QLXHttpReply> QLXHttpDevice::httpGetRequest(QString)
{
    co_return QLXHttpReply{};
}
QCoro::Task<std::optional<QLXHttpReply>> QLXHttpDevice::httpPostRequest(QString, QByteArray)
{
    co_return std::nullopt;
}
QCoro::Task<bool> QLXHttpDevice::querySysInfo(QLXDevice *)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::queryDeviceStatus(QLXDevice *)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::querySDData(QLXDevice *, int, QLXErrorText)
{
    co_return false;
}
QCoro::Task<void> QLXHttpDevice::queryAppSDData(QLXDevice *, QLXAppType)
{
    co_return;
}
QCoro::Task<bool> QLXHttpDevice::queryAllSDData(QLXDevice *)
{
    co_return true;
}
QCoro::Task<bool> QLXHttpDevice::downLoadSDFile(QLXDevice *, QLXAppType, QString, QString, QLXErrorText)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::deleteHistory(QLXDevice *, QString, QList<int>, QStringList)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::setState(QLXDevice *, QLXDeviceStatus, QLXErrorText)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::switchApp(QLXDevice *, QLXAppType)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::queryTestMode(QLXDevice *)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::updateTestModeCfg(QLXDevice *, QLXAppType, TestModeCfg)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::changeTestMode(QLXDevice *, QLXTestMode)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::queryCalibrationRecords(QLXDevice *)
{
    co_return false;
}
QCoro::Task<bool> QLXHttpDevice::deleteCalibrationRecords(QLXDevice *, QList<int>)
{
    co_return false;
}
