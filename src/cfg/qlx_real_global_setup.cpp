#include "cfg/qlx_real_global_setup.h"

#include "cfg/qlx_stored_json.h"
#include "data/qlx_real_cfgs.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/signal_wait.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QTimer>

QLXRealGlobalSetup::QLXRealGlobalSetup()
    : slmCfg(std::make_unique<QLXSlmCfg>()), oct1Cfg(std::make_unique<QLXOctCfg>(QStringLiteral("oct1"))),
      oct3Cfg(std::make_unique<QLXOctCfg>(QStringLiteral("oct3"))),
      statisticsCfg(std::make_unique<QLXStatisticsCfg>()), fftCfg(std::make_unique<QLXFFTCfg>()),
      m_store(fileName())
{
    configs = {slmCfg.get(), oct1Cfg.get(), oct3Cfg.get(), statisticsCfg.get(), fftCfg.get()};
}

QLXRealGlobalSetup::~QLXRealGlobalSetup() = default;

QString QLXRealGlobalSetup::getCfgFileName() const
{
    return QDir(AppPaths::appDataDir()).filePath(fileName());
}

namespace {
// A configuration of the same kind and name, at its defaults.
std::unique_ptr<QLXRealCfg> freshLike(const QLXRealCfg &cfg)
{
    if (dynamic_cast<const QLXSlmCfg *>(&cfg))
        return std::make_unique<QLXSlmCfg>();
    if (dynamic_cast<const QLXOctCfg *>(&cfg))
        return std::make_unique<QLXOctCfg>(cfg.name);
    if (dynamic_cast<const QLXStatisticsCfg *>(&cfg))
        return std::make_unique<QLXStatisticsCfg>();
    return std::make_unique<QLXFFTCfg>();
}
} // namespace

void QLXRealGlobalSetup::keepUnreadFile(const QString &path, const QString &why)
{
    qlxlog::warning(QStringLiteral("realCfg.json: %1").arg(why));
    m_store.keepBadCopy(path, QStringLiteral("实时视图配置"));
}

QCoro::Task<void> QLXRealGlobalSetup::load()
{
    m_store.setLoaded(); // every way out below leaves the store writable
    m_store.noteRead(getCfgFileName());
    const std::optional<QByteArray> clean = loadFrom(getCfgFileName());
    // Only what changes from here on is the user's to lose. A file never
    // written, read in part or in another form is written when it can be,
    // without asking anybody.
    m_held = toString().toUtf8();
    if (clean != m_held)
        m_store.markDue();
    co_return;
}

std::optional<QByteArray> QLXRealGlobalSetup::loadFrom(const QString &path)
{
    if (FileIo::isMissing(path))
        return std::nullopt;
    QString err;
    auto bytes = FileIo::readFile(path, &err);
    if (!bytes) {
        keepUnreadFile(path, err);
        return std::nullopt;
    }
    ojson root = qlxjson::parseStored(*bytes);
    if (!root.is_object()) {
        keepUnreadFile(path, QStringLiteral("not a JSON object, defaults kept"));
        return std::nullopt;
    }
    // Each configuration loads whole or not at all: one broken entry keeps its
    // defaults and leaves the user's other layouts loaded. An entry is tried on
    // a fresh object first, so the live one (which screens hold) never ends
    // up half loaded.
    QStringList broken;
    for (QLXRealCfg *cfg : configs) {
        auto it = root.find(qlxjson::toStd(cfg->name));
        if (it == root.end() || it->is_null())
            continue;
        const auto trial = freshLike(*cfg);
        if (!tryCatch([&] { trial->loadJson(*it); }) || !tryCatch([&] { cfg->loadJson(*it); }))
            broken << cfg->name;
    }
    if (!broken.isEmpty()) {
        keepUnreadFile(path, QStringLiteral("left at defaults: %1").arg(broken.join(QStringLiteral(", "))));
        return std::nullopt;
    }
    return bytes;
}

ojson QLXRealGlobalSetup::toJson() const
{
    ojson o = ojson::object();
    for (QLXRealCfg *cfg : configs) {
        const std::string key = qlxjson::toStd(cfg->name);
        if (!o.contains(key))
            o[key] = cfg->toJson();
    }
    return o;
}

QString QLXRealGlobalSetup::toString() const
{
    return qlxjson::toQString(toJson().dump());
}

bool QLXRealGlobalSetup::writeNow(QLXSaveKind kind)
{
    m_writing = true;
    const QString path = getCfgFileName();
    QByteArray text;
    const bool ok = m_store.write(
        path,
        [&] {
            text = toString().toUtf8();
            // The screens change the configurations in place: what differs
            // from what was held is a change of the user's, owed until written.
            if (text != m_held)
                m_store.markOwed();
            return std::vector<QLXStoreGuard::File>{{path, text}};
        },
        kind);
    if (ok) {
        m_held = text;
        ++m_writeCount;
    }
    m_writing = false;
    return ok;
}

bool QLXRealGlobalSetup::saveBeforeExit()
{
    // The screens change the configurations in place and not every change
    // asks for a save: what differs from what was held is written.
    if (!m_store.isLoaded() || (!m_store.needsWrite() && toString().toUtf8() == m_held))
        return true;
    return writeNow(QLXSaveKind::exit);
}

void QLXRealGlobalSetup::retryFailedSave()
{
    if (m_store.needsWrite() && !m_writing)
        writeNow(QLXSaveKind::periodic);
}

QCoro::Task<void> QLXRealGlobalSetup::syncToLocal()
{
    // Requests of one event-loop step share one write, taken with the newest
    // content; each caller completes once that write is done. Whether it
    // holds a change of the user's is told by the content (the close button
    // asks for a save whatever changed).
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            writeNow();
            Q_EMIT written();
        });
    }
    co_await awaitSignal(this, &QLXRealGlobalSetup::written);
}
