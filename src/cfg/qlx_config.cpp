#include "cfg/qlx_config.h"

#include "cfg/qlx_local_file.h"
#include "cfg/qlx_stored_json.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "utils/qlx_logger.h"

QLXConfig::QLXConfig() = default;

QLXConfig::~QLXConfig()
{
    m_retryTimer.reset();
    m_lostCheck.reset();
    // Meters reach the settings while they go; settings go last.
    qlxDeviceManage.reset();
    qlxLocalManage.reset();
    qlxRealGlobalSetup.reset();
    usrConfig.reset();
}

QLXConfig *QLXConfig::to()
{
    return Registry::find<QLXConfig>();
}

QCoro::Task<QLXConfig *> QLXConfig::initConfig()
{
    qlxLocalManage = std::make_unique<QLXLocalManage>();
    qlxDeviceManage = std::make_unique<QLXDeviceManage>();
    qlxRealGlobalSetup = std::make_unique<QLXRealGlobalSetup>();
    m_retryTimer = std::make_unique<QTimer>();
    m_retryTimer->setInterval(QLXUsrConfig::timing().autoSyncMs);
    QObject::connect(m_retryTimer.get(), &QTimer::timeout, [this] { retryFailedSaves(); });
    m_retryTimer->start();
    m_lostCheck = std::make_unique<QTimer>();
    m_lostCheck->setInterval(1000);
    QObject::connect(m_lostCheck.get(), &QTimer::timeout, [this] { writeBackLostFiles(); });
    m_lostCheck->start();

    const QString path = QLXLocalFile::get(QLXUsrConfig::fileName()).path();
    const QString text = co_await QLXLocalFile::get(QLXUsrConfig::fileName()).readAsString();
    const bool wasThere = !FileIo::isMissing(path);
    if (!text.isEmpty()) {
        const ojson decoded = qlxjson::parseStored(text.toUtf8());
        bool repaired = false;
        usrConfig = QLXUsrConfig::fromJson(decoded, &repaired);
        if (!usrConfig) {
            qlxlog::info(QStringLiteral("usrConfig.cfg unreadable: defaults used"));
            // Kept as it is beside the defaults that replace it.
            usrConfig = std::make_unique<QLXUsrConfig>();
            usrConfig->keepUnreadFile(path);
            usrConfig->rewriteLater();
        } else if (repaired) { // the other keys keep what the user set
            usrConfig->rewriteLater();
        }
    }
    if (!usrConfig) {
        usrConfig = std::make_unique<QLXUsrConfig>();
        // A file that is there but cannot be read (a link to a missing file,
        // one without read permission) is kept as it is: never replaced until
        // its copy can be made.
        if (!FileIo::isMissing(path) && !FileIo::readFile(path))
            usrConfig->keepUnreadFile(path);
        else // the user changed nothing: a file that cannot be written now costs them nothing
            usrConfig->rewriteLater();
    }
    if (wasThere)
        usrConfig->noteReadFrom(path);
    co_return this;
}

void QLXConfig::onReady()
{
    // The saved language (with Qt's own texts) first: a problem a load finds
    // is told in it, with the system's reason too.
    Registry::locale().set(qlxLanguageLocaleName(qlxLanguageFromIndex(usrConfig->language.value())));
    // Every store a damaged file reset is told in one message.
    QLXStoreGuard::holdResetNews();
    usrConfig->tellUnreadFile();
    qlxLocalManage->load();
    qlxDeviceManage->load();
    qlxRealGlobalSetup->load();
    QLXStoreGuard::tellResetNews();
}

std::vector<QLXSaveFailure> QLXConfig::saveBeforeExit()
{
    std::vector<QLXSaveFailure> failures;
    auto note = [&](bool saved, const QLXStoreGuard &store) {
        if (!saved && store.failure())
            failures.push_back(*store.failure());
    };
    if (qlxLocalManage)
        note(qlxLocalManage->finishBeforeExit(), qlxLocalManage->store());
    if (qlxDeviceManage)
        note(qlxDeviceManage->saveBeforeExit(), qlxDeviceManage->store());
    if (qlxRealGlobalSetup)
        note(qlxRealGlobalSetup->saveBeforeExit(), qlxRealGlobalSetup->store());
    if (usrConfig)
        note(usrConfig->flushPending(), usrConfig->store());
    return failures;
}

void QLXConfig::retryFailedSaves()
{
    // The settings have a periodic save of their own.
    if (qlxLocalManage)
        qlxLocalManage->retryFailedSave();
    if (qlxDeviceManage)
        qlxDeviceManage->retryFailedSave();
    if (qlxRealGlobalSetup)
        qlxRealGlobalSetup->retryFailedSave();
}

void QLXConfig::writeBackLostFiles()
{
    const auto lost = [](const QLXStoreGuard &store) {
        return store.isLoaded() && !store.hasFailed() && store.hasLostFile();
    };
    if (qlxLocalManage && lost(qlxLocalManage->store()))
        qlxLocalManage->retryFailedSave();
    if (qlxDeviceManage && lost(qlxDeviceManage->store()))
        qlxDeviceManage->retryFailedSave();
    if (qlxRealGlobalSetup && lost(qlxRealGlobalSetup->store()))
        qlxRealGlobalSetup->retryFailedSave();
    if (usrConfig && lost(usrConfig->store()))
        usrConfig->retryFailedSave();
}
