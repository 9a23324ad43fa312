#pragma once
// The user's settings, kept in "usrConfig.cfg": saved 1 s after the last
// change and rewritten by a periodic save; a language change switches the UI.

#include "cfg/qlx_json_utils.h"
#include "cfg/qlx_store_guard.h"
#include "platform/observable.h"
#include "utils/qlx_languages.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLXUsrConfig : public QObject
{
    Q_OBJECT
public:
    // Intervals; tests shorten them before creating the settings.
    struct Timing
    {
        int debounceMs = 1000;
        int autoSyncMs = 60000;
        int autoSyncMinAgeSec = 60;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // Measures the quiet period: a clock that never steps back.
        std::function<qint64()> elapsedMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    };
    static Timing &timing();
    static QString fileName() { return QStringLiteral("usrConfig.cfg"); }

    explicit QLXUsrConfig(int logLevel = 0, int language = 0, int theme = 0);
    ~QLXUsrConfig() override;

    Observable<int> logLevel;
    Observable<int> language;
    Observable<int> theme;
    Observable<int> menuCollapsed{0};
    Observable<int> mainViewIndex{0};

    // The three saved values of a decoded file: a key whose value cannot be
    // used (no integer, beyond 32 bits, a language we do not have) takes its
    // default alone, and is named in `unusable`.
    struct Values
    {
        int logLevel = 0;
        int language = 0;
        int theme = 0;
        QStringList unusable;
    };
    static Values readValues(const ojson &object);
    // nullptr when `object` is no object; `repaired` tells that a key took
    // its default, so the file should be written again.
    static std::unique_ptr<QLXUsrConfig> fromJson(const ojson &object, bool *repaired = nullptr);
    ojson toJson() const;
    QString toString() const;

    // Asks for a save of a change; it is written once the requests have been
    // quiet for 1 s.
    void syncToLocal();
    // The same for a file that should be written though the user changed
    // nothing (defaults, repaired values): a failure then asks nothing.
    void rewriteLater();
    // The file at `path` could not be read: it is not replaced until its
    // ".bad" copy is made. Read before there is a window, so the user is told
    // of a copy that cannot be made by tellUnreadFile(), once there is one.
    void keepUnreadFile(const QString &path) { m_store.keepBadCopyLater(path); }
    void tellUnreadFile() { m_store.keepOwedCopies(); }
    // The file it was read from: written back should it go.
    void noteReadFrom(const QString &path) { m_store.noteRead(path); }
    // Writes at once what is waiting (a file gone, a failed save).
    void retryFailedSave();
    QCoro::Task<void> _syncToLocal();
    QCoro::Task<bool> _writeToFile(bool autoSave);
    void startAutoSync();
    // Writes a save still waiting, in the debounce or after a failure, at once
    // (the program is closing); false when it failed (see store()).
    bool flushPending();

    bool isWriting() const { return m_writing; }
    bool hasPendingSave() const { return m_store.needsWrite(); }
    const QLXStoreGuard &store() const { return m_store; }
    int writeCount() const { return m_writeCount; }
    QDateTime lastSyncTime(); // now, at the first read before any save

private:
    void onAutoSyncTick();
    void onQuietCheck();
    QDateTime lastSyncTime(const QDateTime &now);
    bool writeNow(QLXSaveKind kind);

    Observable<int> m_counter{0};
    QTimer *m_debounce = nullptr;
    QTimer *m_autoTimer = nullptr;
    qint64 m_lastRequestMs = 0; // on the quiet period's clock
    std::optional<QDateTime> m_lastSyncTime;
    QDateTime m_autoStart;
    bool m_writing = false;
    bool m_rerun = false;
    bool m_autoStarted = false;
    int m_writeCount = 0;
    QLXStoreGuard m_store;
};
