// Opening a device tree node: a stored record comes from memory, from the
// device record cache, or is downloaded into it first.
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/qlx_record_loader.h"
#include "data/qlx_record_memory.h"
#include "platform/ui_hooks.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {
QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// The loading overlay, closed on every way out; the user's 取消 stops `stop`.
class LoadingGuard
{
public:
    explicit LoadingGuard(const QLXStop &stop)
    {
        if (auto &show = UiHooks::instance().showLoading)
            m_close = show([stop] { stop->stop(); }, m_detail);
    }
    ~LoadingGuard() { close(); }
    void close()
    {
        if (m_close) {
            auto c = std::move(m_close);
            m_close = nullptr;
            c();
        }
    }
    // The line under the overlay's text.
    const std::shared_ptr<Observable<QString>> &detail() const { return m_detail; }

private:
    std::shared_ptr<Observable<QString>> m_detail = std::make_shared<Observable<QString>>();
    std::function<void()> m_close;
};

// While a record comes from its meter, the loading line says that the
// connection is being made, then tells the bytes so far and, once nothing
// has come for a while, for how long: a stalled meter no longer looks like a
// slow one, nor one still being reached like a stalled one, and the user can
// give it up with 取消.
class DownloadNotice
{
public:
    explicit DownloadNotice(std::shared_ptr<Observable<QString>> detail) : m_detail(std::move(detail))
    {
        m_quiet.start();
        const auto heard = [this] {
            m_quiet.restart();
            show();
        };
        // Nothing can come before the meter took the connection.
        ever(m_progress->connected, &m_tick, heard);
        ever(m_progress->received, &m_tick, heard);
        m_tick.setInterval(std::min(1000, QLXData::timing().quietNoticeMs));
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { show(); });
        m_tick.start();
        show();
    }
    // What follows (the parse) is no download.
    ~DownloadNotice() { m_detail->set(QString()); }
    const QLXReceived &received() const { return m_progress; }

private:
    void show()
    {
        if (!m_progress->connected.value()) {
            m_detail->set(QLXSettingsLanguage::translate(QStringLiteral("正在连接设备...")));
            return;
        }
        QStringList lines;
        if (const qint64 n = m_progress->received.value(); n > 0)
            lines << QLXSettingsLanguage::translate(QStringLiteral("已接收 %1"))
                         .arg(QLXFunctions::formatBytes(n));
        if (const qint64 quiet = m_quiet.elapsed(); quiet >= QLXData::timing().quietNoticeMs)
            lines << QLXSettingsLanguage::translate(QStringLiteral("%1 秒未收到数据"))
                         .arg(std::max<qint64>(1, quiet / 1000));
        m_detail->set(lines.join(QLatin1Char('\n')));
    }

    std::shared_ptr<Observable<QString>> m_detail;
    QLXReceived m_progress = std::make_shared<QLXTransferProgress>();
    QElapsedTimer m_quiet; // since the last bytes came, or the connection was made
    QTimer m_tick;
};
} // namespace

QCoro::Task<bool> QLXData::hitTestRealViewSelectedData(QLXDeviceNodePtr node)
{
    if (!node)
        co_return false;
    qlxlog::info(QStringLiteral("open node %1").arg(node->text));
    const quint64 open = ++m_opens;
    // The user may give up the open while it waits on the meter.
    const auto stop = std::make_shared<QLXStopToken>();
    // After each wait: the meter may be gone, the user may have stopped the
    // open or opened something else, which this must not replace.
    const auto overtaken = [this, open, stop, name = node->text] {
        if (stop->stopped()) {
            qlxlog::info(QStringLiteral("open of %1 stopped by the user").arg(name));
            return true;
        }
        if (m_opens == open)
            return false;
        qlxlog::info(QStringLiteral("open of %1 dropped: another node was opened since").arg(name));
        return true;
    };
    if (node->isRecord() && node->device && node->hasParent) {
        QPointer<QLXDevice> device = node->device;
        const QString name = node->text;
        const QString folder = node->parentText();
        auto cached = std::dynamic_pointer_cast<QLXHistoryData>(device->getCacheHistoryData(name, folder));
        if (cached && !cached->isReleased()) {
            device->historyData.set(cached);
        } else {
            const auto app = QLXFunctions::getAppByViewName(folder);
            if (!app)
                co_return false;
            LoadingGuard loading(stop);
            const QString path = device->getRealNodeHistoryFileName(*app, name);
            if (!QFileInfo::exists(path)) {
                co_await pause(timing().beforeDownloadMs);
                if (!device || overtaken())
                    co_return false;
                auto errorText = makeErrorText();
                bool ok = false;
                {
                    const DownloadNotice notice(loading.detail());
                    ok = co_await device->downLoadHistoryData(*app, path, name, errorText, stop,
                                                              notice.received());
                }
                if (!device || overtaken())
                    co_return false;
                if (!ok) {
                    loading.close();
                    // The user may have looked away from a long wait.
                    QLXFunctions::showLastingToast(errorText->value());
                    co_return false;
                }
                co_await pause(timing().afterDownloadMs);
                if (!device || overtaken())
                    co_return false;
            }
            if (!QFileInfo::exists(path)) {
                // Nothing to show: never leave an older record of another app on screen.
                loading.close();
                QLXFunctions::showLastingToast(QStringLiteral("文件加载失败"));
                co_return false;
            }
            // Parsed on the loader's threads: the window keeps answering meanwhile.
            auto why = std::make_shared<QString>();
            const QLXRecordLoader::Parse parse = [app = *app, name, sn = device->sn, path, why] {
                auto record = qlxCreateHistoryData(app, name, sn, path);
                record->meterRecordName = name;
                if (record->loadFile(path))
                    return record;
                *why = record->loadError();
                return std::shared_ptr<QLXHistoryData>();
            };
            if (!m_loader)
                m_loader = std::make_unique<QLXRecordLoader>();
            auto record = co_await m_loader->parsed(parse, QLXRecordLoader::For::user);
            if (!device || overtaken())
                co_return false;
            if (!record) {
                co_await pause(timing().retryParseMs);
                if (!device || overtaken())
                    co_return false;
                record = co_await m_loader->parsed(parse, QLXRecordLoader::For::user);
                if (!device || overtaken())
                    co_return false;
            }
            if (!record) {
                QLXFunctions::showLastingToast(QStringLiteral("文件加载失败"));
                qlxlog::info(QStringLiteral("record %1 does not parse: %2").arg(path, *why));
                // A broken cached file would fail every later open: download it anew next time.
                QFile::remove(path);
                co_return false;
            }
            // A record whose data left memory takes the new data in place.
            if (cached && cached->adoptData(*record))
                record = cached;
            else
                device->addCacheHistoryData(record, folder);
            QLXRecordMemory::instance().loaded(record);
            if (device->historyData.value() == record)
                device->historyData.refresh();
            else
                device->historyData.set(record);
        }
    }
    workSpaceViewType.set(QLXWorkSpaceViewType::real);
    selectedLocalNode.set(nullptr);
    if (auto *config = QLXConfig::to(); config && config->usrConfig)
        config->usrConfig->mainViewIndex.set(0);
    co_return true;
}
