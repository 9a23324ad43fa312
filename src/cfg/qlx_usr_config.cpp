#include "cfg/qlx_usr_config.h"

#include "cfg/qlx_local_file.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

QLXLanguageType qlxLanguageFromIndex(int index)
{
    return index == 1 ? QLXLanguageType::englishUS : QLXLanguageType::chineseSimplified;
}

QString qlxLanguageDisplayName(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("English(US)") : QStringLiteral("简体中文");
}
QString qlxLanguageCode(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("en") : QStringLiteral("zh");
}
QString qlxCountryCode(QLXLanguageType t)
{
    return t == QLXLanguageType::englishUS ? QStringLiteral("US") : QStringLiteral("CN");
}
QString qlxLanguageLocaleName(QLXLanguageType t) { return qlxLanguageCode(t) + QLatin1Char('_') + qlxCountryCode(t); }

QLXUsrConfig::Timing &QLXUsrConfig::timing()
{
    static Timing t;
    return t;
}

QLXUsrConfig::QLXUsrConfig(int logLevelValue, int languageValue, int themeValue)
    : logLevel(logLevelValue), language(languageValue), theme(themeValue)
{
    everAll({logLevel.notifier(), language.notifier(), theme.notifier()}, this, [this] { syncToLocal(); });
    ever(language, this, [this] {
        Registry::locale().set(qlxLanguageLocaleName(qlxLanguageFromIndex(language.value())));
    });
    m_debounce = debounce(m_counter, timing().debounceMs, this, [this] { _syncToLocal(); });
    startAutoSync();
}

QLXUsrConfig::~QLXUsrConfig() = default;

std::unique_ptr<QLXUsrConfig> QLXUsrConfig::fromJson(const ojson &object)
{
    if (!object.is_object())
        return nullptr;
    int values[3] = {0, 0, 0};
    const char *keys[3] = {"logLevel", "language", "theme"};
    for (int i = 0; i < 3; ++i) {
        auto it = object.find(keys[i]);
        if (it == object.end())
            continue;
        auto v = asT<int>(*it);
        if (!v)
            return nullptr;
        values[i] = *v;
    }
    // An index we have no language for would leave the UI without texts.
    if (values[1] < 0 || values[1] >= kLanguageCount)
        return nullptr;
    return std::make_unique<QLXUsrConfig>(values[0], values[1], values[2]);
}

ojson QLXUsrConfig::toJson() const
{
    ojson o = ojson::object();
    o["logLevel"] = logLevel.value();
    o["language"] = language.value();
    o["theme"] = theme.value();
    return o;
}

QString QLXUsrConfig::toString() const { return qlxjson::toQString(toJson().dump()); }

void QLXUsrConfig::syncToLocal()
{
    m_pending = true;
    m_counter.set(m_counter.value() + 1);
}

QCoro::Task<void> QLXUsrConfig::_syncToLocal()
{
    if (m_writing) {
        // Not dropped: one more write follows the running one.
        qlxlog::warning(QStringLiteral("usrConfig save asked for during a write: queued"));
        m_rerun = true;
        co_return;
    }
    co_await _writeToFile(false);
}

QCoro::Task<bool> QLXUsrConfig::_writeToFile(bool autoSave) { co_return writeNow(autoSave); }

bool QLXUsrConfig::writeNow(bool autoSave)
{
    bool ok = false;
    do {
        m_rerun = false;
        m_writing = true;
        m_pending = false;
        FileIo::SaveError error;
        const QString path = QLXLocalFile::get(fileName()).path();
        ok = FileIo::saveToFile(path, toString().toUtf8(), &error, FileIo::SaveMode::durable);
        if (ok) {
            m_lastSyncTime = QDateTime::currentDateTime();
            ++m_writeCount;
        } else if (!autoSave || !m_failing) {
            // The periodic save retries every minute: one message per run of failures.
            QLXFunctions::showSaveError(path, error);
        }
        m_failing = !ok;
        m_writing = false;
        qlxlog::info(QStringLiteral("usrConfig save (%1): %2")
                         .arg(autoSave ? QStringLiteral("auto") : QStringLiteral("manual"),
                              ok ? QStringLiteral("ok") : error.text));
    } while (m_rerun);
    return ok;
}

void QLXUsrConfig::startAutoSync()
{
    if (m_autoStarted)
        return;
    m_autoStarted = true;
    m_autoTimer = new QTimer(this);
    m_autoTimer->setInterval(timing().autoSyncMs);
    connect(m_autoTimer, &QTimer::timeout, this, &QLXUsrConfig::onAutoSyncTick);
    m_autoTimer->start();
}

QDateTime QLXUsrConfig::lastSyncTime()
{
    if (!m_lastSyncTime)
        m_lastSyncTime = QDateTime::currentDateTime();
    return *m_lastSyncTime;
}

void QLXUsrConfig::onAutoSyncTick()
{
    if (m_writing)
        return;
    const qint64 age = lastSyncTime().secsTo(QDateTime::currentDateTime());
    if (age >= timing().autoSyncMinAgeSec)
        writeNow(true);
}

void QLXUsrConfig::flushPending()
{
    if (!m_pending)
        return;
    m_debounce->stop();
    writeNow(false);
}
