/*
 * Sets and clears process-wide state that tests share: the service registry, the application
 * folders, the UI hooks and the TZ variable. A TestEnv must exist before its services are started,
 * since its constructor resets the registry and points the folders at temporary ones. Separate
 * helpers move one end of a record's window and read or write whole files.
 */
#include "support/test_env.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/qlx_history_data.h"
#include "platform/app_paths.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

TestEnv::TestEnv()
{
    Registry::reset();
    AppPaths::setAppDataDir(m_data.path());
    AppPaths::setDocumentsDir(m_docs.path());
    UiHooks::instance() = UiHooks();
}

TestEnv::~TestEnv()
{
    // The registry is reset while the folder paths are still set; the temporary folders go last,
    // as members destroyed after this body.
    Registry::reset();
    UiHooks::instance() = UiHooks();
    AppPaths::setAppDataDir(QString());
    AppPaths::setDocumentsDir(QString());
}

QString TestEnv::dataFile(const QString &name) const
{
    return QDir(m_data.path()).filePath(name);
}

QLXConfig *TestEnv::startConfig()
{
    if (!Registry::find<QLXLoggerManager>())
        Registry::put(std::make_unique<QLXLoggerManager>());
    auto config = std::make_unique<QLXConfig>();
    // initConfig never suspends on real I/O, so it has finished on return.
    config->initConfig();
    // Loaded as the ready step loads them, so that they may be written; the
    // local files tree is loaded by the tests that use it.
    config->qlxDeviceManage->load();
    config->qlxRealGlobalSetup->load();
    // Ownership moves to the registry, so the caller must not delete the returned pointer.
    return Registry::put(std::move(config));
}

void TestEnv::startTranslations()
{
    Registry::setTranslations(QLXLanguages().keys());
    Registry::setFallbackLocale(QStringLiteral("en_US"));
    Registry::locale().set(QStringLiteral("zh_CN"));
    if (!Registry::find<QLXReportData>())
        Registry::put(std::make_unique<QLXReportData>());
}

namespace {
// Text that parseTime() cannot read becomes nullopt, and that is what setWindow() then gets for
// this end.
std::optional<qint64> instantOf(const QString &text)
{
    const auto t = QLXHistoryData::parseTime(text);
    return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
}
} // namespace

void setWindowStart(QLXHistoryData &record, const QString &text)
{
    record.setWindow(instantOf(text), record.rangeStopMs.value());
}

void setWindowStop(QLXHistoryData &record, const QString &text)
{
    record.setWindow(record.rangeStartMs.value(), instantOf(text));
}

bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Both members are read before the body overwrites TZ; m_had tells an unset variable from an empty
// one, so that the destructor can unset it again.
ZoneScope::ZoneScope(const char *zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

ZoneScope::~ZoneScope()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}
