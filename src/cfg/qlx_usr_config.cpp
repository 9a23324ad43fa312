#include "cfg/qlx_usr_config.h"

#include "cfg/qlx_local_file.h"
#include "platform/registry.h"
#include "utils/qlx_logger.h"

#include <algorithm>

QLXUsrConfig::Timing &QLXUsrConfig::timing()
{
    static Timing t;
    return t;
}

QLXUsrConfig::QLXUsrConfig(int logLevelValue, int languageValue, int themeValue)
    : logLevel(logLevelValue), language(languageValue), theme(themeValue), m_store(fileName())
{
    // Made from what was read (or from the defaults where nothing could be).
    m_store.setLoaded();
    m_store.setResetLabel(QStringLiteral("用户设置"));
    everAll({logLevel.notifier(), language.notifier(), theme.notifier()}, this, [this] { syncToLocal(); });
    // The translator and the font family read the language through the published copy.
    QLXSettingsLanguage::publish(this, language.value());
    ever(language, this, [this] {
        QLXSettingsLanguage::publish(this, language.value());
        Registry::locale().set(qlxLanguageLocaleName(qlxLanguageFromIndex(language.value())));
    });
    // The timer only wakes the check; whether the requests have been quiet
    // long enough is the clock's to say.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_counter.notifier(), &ObservableNotifier::changed, this, [this] {
        m_lastRequestMs = timing().elapsedMs();
        m_debounce->start(timing().debounceMs);
    });
    connect(m_debounce, &QTimer::timeout, this, &QLXUsrConfig::onQuietCheck);
    startAutoSync();
}

QLXUsrConfig::~QLXUsrConfig()
{
    QLXSettingsLanguage::withdraw(this);
}

QLXUsrConfig::Values QLXUsrConfig::readValues(const ojson &object)
{
    Values values;
    if (!object.is_object())
        return values;
    const struct
    {
        const char *key;
        int *value;
        bool isLanguage;
    } keys[] = {{"logLevel", &values.logLevel, false},
                {"language", &values.language, true},
                {"theme", &values.theme, false}};
    for (const auto &k : keys) {
        const auto it = object.find(k.key);
        if (it == object.end())
            continue;
        const std::optional<int> v = asT<int>(*it);
        // An index we have no language for would leave the UI without texts.
        if (v && (!k.isLanguage || (*v >= 0 && *v < kLanguageCount)))
            *k.value = *v;
        else
            values.unusable << QString::fromLatin1(k.key);
    }
    return values;
}

std::unique_ptr<QLXUsrConfig> QLXUsrConfig::fromJson(const ojson &object, bool *repaired)
{
    if (!object.is_object())
        return nullptr;
    const Values values = readValues(object);
    if (!values.unusable.isEmpty())
        qlxlog::warning(QStringLiteral("usrConfig.cfg: unusable %1, default taken")
                            .arg(values.unusable.join(QStringLiteral(", "))));
    if (repaired)
        *repaired = !values.unusable.isEmpty();
    return std::make_unique<QLXUsrConfig>(values.logLevel, values.language, values.theme);
}

ojson QLXUsrConfig::toJson() const
{
    ojson o = ojson::object();
    o["logLevel"] = logLevel.value();
    o["language"] = language.value();
    o["theme"] = theme.value();
    return o;
}

QString QLXUsrConfig::toString() const
{
    return qlxjson::toQString(toJson().dump());
}

void QLXUsrConfig::syncToLocal()
{
    m_store.markOwed();
    m_counter.set(m_counter.value() + 1);
}

void QLXUsrConfig::rewriteLater()
{
    m_store.markDue();
    m_counter.set(m_counter.value() + 1);
}

void QLXUsrConfig::onQuietCheck()
{
    const qint64 quiet = timing().elapsedMs() - m_lastRequestMs;
    const int wanted = timing().debounceMs;
    if (quiet >= 0 && quiet < wanted) {
        m_debounce->start(int(wanted - quiet));
        return;
    }
    _syncToLocal();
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

QCoro::Task<bool> QLXUsrConfig::_writeToFile(bool autoSave)
{
    co_return writeNow(autoSave ? QLXSaveKind::periodic : QLXSaveKind::requested);
}

bool QLXUsrConfig::writeNow(QLXSaveKind kind)
{
    bool ok = false;
    do {
        m_rerun = false;
        m_writing = true;
        // A failed write stays owed (or due): the next save, the periodic one
        // and the exit save try it again.
        ok = m_store.write({{QLXLocalFile::get(fileName()).path(), toString().toUtf8()}}, kind);
        if (ok) {
            m_lastSyncTime = timing().now();
            ++m_writeCount;
        }
        m_writing = false;
        qlxlog::info(
            QStringLiteral("usrConfig save (%1): %2")
                .arg(kind == QLXSaveKind::periodic ? QStringLiteral("auto") : QStringLiteral("manual"),
                     ok ? QStringLiteral("ok") : QStringLiteral("failed")));
    } while (m_rerun);
    return ok;
}

void QLXUsrConfig::startAutoSync()
{
    if (m_autoStarted)
        return;
    m_autoStarted = true;
    m_autoTimer = new QTimer(this);
    // A coarse timer may fire a little early, and a tick at 59.97 s would
    // read as 59 whole seconds and put the save off by a whole interval.
    m_autoTimer->setTimerType(Qt::PreciseTimer);
    m_autoTimer->setInterval(timing().autoSyncMs);
    connect(m_autoTimer, &QTimer::timeout, this, &QLXUsrConfig::onAutoSyncTick);
    m_autoStart = timing().now();
    m_autoTimer->start();
}

QDateTime QLXUsrConfig::lastSyncTime()
{
    return lastSyncTime(timing().now());
}

QDateTime QLXUsrConfig::lastSyncTime(const QDateTime &now)
{
    if (!m_lastSyncTime)
        m_lastSyncTime = now;
    return *m_lastSyncTime;
}

void QLXUsrConfig::onAutoSyncTick()
{
    if (m_writing)
        return;
    // Ages are measured at the tick's place in the timer's schedule, so the
    // few milliseconds by which one tick comes later than the next cannot
    // turn 60 s between two ticks into 59.
    const qint64 interval = std::max(1, timing().autoSyncMs);
    const qint64 sinceStart = m_autoStart.msecsTo(timing().now());
    const qint64 ticks = std::max<qint64>(1, (sinceStart + interval / 2) / interval);
    const QDateTime tickTime = m_autoStart.addMSecs(ticks * interval);
    const qint64 age = lastSyncTime(tickTime).secsTo(tickTime);
    if (age >= timing().autoSyncMinAgeSec)
        writeNow(QLXSaveKind::periodic);
}

void QLXUsrConfig::retryFailedSave()
{
    if (m_store.needsWrite() && !m_writing)
        writeNow(QLXSaveKind::periodic);
}

bool QLXUsrConfig::flushPending()
{
    if (!m_store.needsWrite())
        return true;
    m_debounce->stop();
    return writeNow(QLXSaveKind::exit);
}
