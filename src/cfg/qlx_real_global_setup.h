#pragma once
// The five live view configurations, saved together in "realCfg.json", and
// the height of the device tree area for this run.

#include "cfg/qlx_real_cfg.h"
#include "cfg/qlx_store_guard.h"
#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QLXSlmCfg;
class QLXOctCfg;
class QLXStatisticsCfg;
class QLXFFTCfg;

class QLXRealGlobalSetup : public QObject
{
    Q_OBJECT
public:
    QLXRealGlobalSetup();
    ~QLXRealGlobalSetup();

    static QString fileName() { return QStringLiteral("realCfg.json"); }

    std::vector<QLXRealCfg *> configs; // slm, oct1, oct3, statistics, fft
    std::unique_ptr<QLXSlmCfg> slmCfg;
    std::unique_ptr<QLXOctCfg> oct1Cfg;
    std::unique_ptr<QLXOctCfg> oct3Cfg;
    std::unique_ptr<QLXStatisticsCfg> statisticsCfg;
    std::unique_ptr<QLXFFTCfg> fftCfg;
    Observable<double> devicesAreaHeight{300.0};

    QString getCfgFileName() const;
    // Until it ran, nothing writes the file: the configurations are defaults.
    QCoro::Task<void> load();
    // Completes when the file holds the configurations as they are now (or
    // the write failed, which stays owed).
    QCoro::Task<void> syncToLocal();
    bool writeNow(QLXSaveKind kind = QLXSaveKind::requested); // the same, at once
    // Writes the configurations when they changed since the load or the last
    // write, or a write is due; false when that failed (see store()).
    bool saveBeforeExit();
    // The periodic save: tries a failed or a due write again.
    void retryFailedSave();
    const QLXStoreGuard &store() const { return m_store; }

    ojson toJson() const;
    QString toString() const;
    int writeCount() const { return m_writeCount; }

Q_SIGNALS:
    void written();

private:
    void keepUnreadFile(const QString &path, const QString &why);
    // The file's bytes when every configuration read from it cleanly.
    std::optional<QByteArray> loadFrom(const QString &path);

    QLXStoreGuard m_store;
    // What the store held right after its load or its last write: what
    // differs from it is the user's change.
    QByteArray m_held;
    bool m_writing = false;
    bool m_scheduled = false;
    int m_writeCount = 0;
};
