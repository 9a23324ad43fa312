#pragma once
// One writer per data folder: the first start holds a lock file in the folder
// and a local server named after the folder; a later start on the same folder
// asks that one to bring its window to the front, and ends.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class QLXSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        held,       // this process is the folder's one writer
        taken,      // a running program holds the folder
        unavailable // no lock can be made there (a read-only folder): nothing is held
    };

    // What the program holding the folder answers a later start.
    enum class Answer {
        none,   // nothing answered
        shown,  // its window is in front
        closing // it is on its way out: the folder is free soon
    };

    explicit QLXSingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~QLXSingleInstance() override;

    // Takes the folder; a lock left by a process that is gone is taken over.
    Claim claim();
    // The same, waiting up to `waitMs` for a holder that is closing.
    QCoro::Task<Claim> claimOnceFree(int waitMs);

    // Whether a later start is told the window is shown (raiseRequested) or
    // that this program is closing; shown when unset.
    void setShowsWindow(std::function<bool()> showsWindow) { m_showsWindow = std::move(showsWindow); }

    // Asks the program holding the folder to show its window.
    static QCoro::Task<Answer> raiseRunning(QString dataFolder, int timeoutMs = 3000);

    // Derived from the folder, so programs on different folders (tests with
    // their own HOME) never meet.
    static QString serverName(const QString &dataFolder);
    static QString lockFileName() { return QStringLiteral("instance.lock"); }

Q_SIGNALS:
    void raiseRequested();

private:
    void listen();
    void answer();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<bool()> m_showsWindow;
};
