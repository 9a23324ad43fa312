#include "cfg/qlx_config.h"

#include "cfg/qlx_local_file.h"
#include "platform/registry.h"
#include "utils/qlx_logger.h"

QLXConfig::QLXConfig() = default;

QLXConfig::~QLXConfig()
{
    m_retryTimer.reset();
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

    const QString text = co_await QLXLocalFile::get(QLXUsrConfig::fileName()).readAsString();
    if (!text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        const ojson decoded = ojson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        bool repaired = false;
        usrConfig = QLXUsrConfig::fromJson(decoded, &repaired);
        if (!usrConfig)
            qlxlog::info(QStringLiteral("usrConfig.cfg unreadable: defaults used"));
        else if (repaired) // the other keys keep what the user set
            usrConfig->rewriteLater();
    }
    if (!usrConfig) {
        usrConfig = std::make_unique<QLXUsrConfig>();
        const QString path = QLXLocalFile::get(QLXUsrConfig::fileName()).path();
        // A link to a missing file is kept as it is, not followed to make one.
        if (FileIo::isDanglingLink(path))
            m_unreadSettings = path;
        else // the user changed nothing: a file that cannot be written now costs them nothing
            usrConfig->rewriteLater();
    }
    co_return this;
}

void QLXConfig::onReady()
{
    // The saved language (with Qt's own texts) first: a problem a load finds
    // is told in it, with the system's reason too.
    Registry::locale().set(qlxLanguageLocaleName(qlxLanguageFromIndex(usrConfig->language.value())));
    if (!m_unreadSettings.isEmpty())
        usrConfig->keepUnreadFile(m_unreadSettings);
    qlxLocalManage->load();
    qlxDeviceManage->load();
    qlxRealGlobalSetup->load();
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
