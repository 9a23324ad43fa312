#pragma once
// One writer per data folder: the program that holds the folder is the one
// that answers on a local server named after the folder; it also holds a lock
// file there where one can be made. A later start on the same folder asks
// that one to bring its window to the front, and ends.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QTimer;

class QLXSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        held,       // the lock is this program's
        taken,      // a lock file is in the way
        unavailable // no lock can be made there (a full disk, a read-only folder)
    };

    // What the program holding the folder answers a later start.
    enum class Answer {
        none,    // nobody serves the folder
        shown,   // its window is in front
        closing, // it is on its way out: the folder is free soon
        silent   // it took the call and said nothing in time
    };

    // What a start on the folder comes to.
    enum class Outcome {
        serving,    // this program holds the folder, with a lock where one could be made
        raised,     // the one that holds it shows its window: this start ends
        unreachable // one holds it and did not show its window
    };

    // Waits; tests shorten them.
    struct Timing
    {
        int replyMs = 3000;         // for the answer of the one that holds the folder
        int closingWaitMs = 10000;  // for one that is closing to let go
        int liveLockGraceMs = 1500; // for the start that holds a fresh lock to serve
        int lockRetryMs = 5000;     // between tries to make a lock that could not be made
    };
    static Timing &timing();

    explicit QLXSingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~QLXSingleInstance() override;

    // Takes the folder unless a program answers for it. A lock whose holder
    // does not answer is taken over, whatever the file holds; where no lock
    // can be made (a full disk, a directory in the way) the folder is served
    // all the same, and the lock made once it can be.
    QCoro::Task<Outcome> take();
    // Makes the lock and, when made, serves the folder; nothing is taken over.
    Claim claim();
    bool holdsLock() const { return m_lock != nullptr; }

    // Whether a later start is told the window is shown (raiseRequested) or
    // that this program is closing; shown when unset.
    void setShowsWindow(std::function<bool()> showsWindow) { m_showsWindow = std::move(showsWindow); }

    // Asks the program holding the folder to show its window.
    static QCoro::Task<Answer> raiseRunning(QString dataFolder, int timeoutMs = timing().replyMs);

    // Derived from the folder, so programs on different folders (tests with
    // their own HOME) never meet.
    static QString serverName(const QString &dataFolder);
    static QString lockFileName() { return QStringLiteral("instance.lock"); }

Q_SIGNALS:
    void raiseRequested();

private:
    QString lockPath() const;
    Claim lock();
    bool lockIsHeldNow() const;
    bool removeLeftLock();
    void serve();
    void retryLock();
    void answer();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QTimer *m_lockRetry = nullptr;
    std::function<bool()> m_showsWindow;
};
