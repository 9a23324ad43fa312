#include "cfg/qlx_real_global_setup.h"

#include "data/qlx_real_cfgs.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QTimer>

QLXRealGlobalSetup::QLXRealGlobalSetup()
    : slmCfg(std::make_unique<QLXSlmCfg>()), oct1Cfg(std::make_unique<QLXOctCfg>(QStringLiteral("oct1"))),
      oct3Cfg(std::make_unique<QLXOctCfg>(QStringLiteral("oct3"))),
      statisticsCfg(std::make_unique<QLXStatisticsCfg>()), fftCfg(std::make_unique<QLXFFTCfg>())
{
    configs = {slmCfg.get(), oct1Cfg.get(), oct3Cfg.get(), statisticsCfg.get(), fftCfg.get()};
}

QLXRealGlobalSetup::~QLXRealGlobalSetup() = default;

QString QLXRealGlobalSetup::getCfgFileName() const { return QDir(AppPaths::appDataDir()).filePath(fileName()); }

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

void keepUnreadFile(const QString &path, const QString &why)
{
    const bool kept = FileIo::keepBadCopy(path);
    qlxlog::warning(QStringLiteral("realCfg.json: %1; %2")
                        .arg(why, kept ? QStringLiteral("kept as realCfg.json.bad")
                                       : QStringLiteral("could not keep a copy")));
}
} // namespace

QCoro::Task<void> QLXRealGlobalSetup::load()
{
    const QString path = getCfgFileName();
    if (!QFileInfo::exists(path))
        co_return;
    QString err;
    auto bytes = FileIo::readFile(path, &err);
    if (!bytes) {
        qlxlog::info(QStringLiteral("realCfg.json: %1").arg(err));
        co_return;
    }
    ojson root = ojson::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (!root.is_object()) {
        keepUnreadFile(path, QStringLiteral("not a JSON object, defaults kept"));
        co_return;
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
    if (!broken.isEmpty())
        keepUnreadFile(path, QStringLiteral("left at defaults: %1").arg(broken.join(QStringLiteral(", "))));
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

QString QLXRealGlobalSetup::toString() const { return qlxjson::toQString(toJson().dump()); }

bool QLXRealGlobalSetup::writeNow()
{
    m_writing = true;
    FileIo::SaveError error;
    bool ok = false;
    const QString path = getCfgFileName();
    try {
        const QByteArray text = toString().toUtf8();
        ok = FileIo::saveToFile(path, text, &error, FileIo::SaveMode::durable);
    } catch (const std::exception &e) {
        error.text = QString::fromUtf8(e.what());
    }
    if (ok)
        ++m_writeCount;
    else
        QLXFunctions::showSaveError(path, error);
    m_writing = false;
    return ok;
}

QCoro::Task<void> QLXRealGlobalSetup::syncToLocal()
{
    // Requests of one event-loop step share one write, taken with the newest
    // content; each caller completes once that write is done.
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            writeNow();
            Q_EMIT written();
        });
    }
    co_await qCoro(this, &QLXRealGlobalSetup::written);
}
