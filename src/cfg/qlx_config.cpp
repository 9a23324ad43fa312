#include "cfg/qlx_config.h"

#include "cfg/qlx_local_file.h"
#include "platform/registry.h"
#include "utils/qlx_logger.h"

QLXConfig::QLXConfig() = default;

QLXConfig::~QLXConfig()
{
    // Meters reach the settings while they go; settings go last.
    qlxDeviceManage.reset();
    qlxLocalManage.reset();
    qlxRealGlobalSetup.reset();
    usrConfig.reset();
}

QLXConfig *QLXConfig::to() { return Registry::find<QLXConfig>(); }

QCoro::Task<QLXConfig *> QLXConfig::initConfig()
{
    qlxLocalManage = std::make_unique<QLXLocalManage>();
    qlxDeviceManage = std::make_unique<QLXDeviceManage>();
    qlxRealGlobalSetup = std::make_unique<QLXRealGlobalSetup>();

    const QString text = co_await QLXLocalFile::get(QLXUsrConfig::fileName()).readAsString();
    if (!text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        const ojson decoded = ojson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (decoded.is_object())
            usrConfig = QLXUsrConfig::fromJson(decoded);
        if (!usrConfig)
            qlxlog::info(QStringLiteral("usrConfig.cfg unreadable: defaults used"));
    }
    if (!usrConfig) {
        usrConfig = std::make_unique<QLXUsrConfig>();
        usrConfig->syncToLocal();
    }
    co_return this;
}

void QLXConfig::onReady()
{
    qlxLocalManage->load();
    qlxDeviceManage->load();
    qlxRealGlobalSetup->load();
    Registry::locale().set(qlxLanguageLocaleName(qlxLanguageFromIndex(usrConfig->language.value())));
}

void QLXConfig::saveBeforeExit()
{
    if (qlxLocalManage)
        qlxLocalManage->finishBeforeExit();
    if (qlxRealGlobalSetup)
        qlxRealGlobalSetup->writeNow();
    if (usrConfig)
        usrConfig->flushPending();
}
