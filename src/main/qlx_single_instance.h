#pragma once
// One program per data folder. Who holds the folder is the operating
// system's to say (FolderLock): a holder is never taken over, and a start
// never runs beside one, whatever it answers. The holder also listens on a
// channel that only this user can reach, where a later start asks it to show
// its window before ending.

#include "platform/folder_lock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QTimer;

class QLXSingleInstance : public QObject
{
    Q_OBJECT
public:
    // What the holder of a folder answers a later start.
    enum class Answer {
        none,    // no channel to reach it on, or none that this user made
        shown,   // its window is in front
        closing, // it is on its way out (it said so, or hung up)
        silent   // it took the call and said nothing in time
    };

    // What a start on the folder comes to.
    enum class Outcome {
        serving,    // this program holds the folder
        raised,     // the holder shows its window: this start ends
        unreachable // the holder did not show its window: this start ends too
    };

    // Waits, each for something that can answer; tests shorten them.
    struct Timing
    {
        int replyMs = 3000;         // for the holder's answer, once it took the call
        int channelWaitMs = 3000;   // for a holder's channel: one just started, or one making it again
        int closingWaitMs = 10000;  // for one on its way out to let the folder go
        int channelCheckMs = 1000;  // how often the holder looks that its channel is still there
    };
    static Timing &timing();

    explicit QLXSingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~QLXSingleInstance() override;

    // Takes the folder, at once when nobody holds it; else asks the holder
    // to show its window. Where no lock can be had at all, the folder is
    // served unless a program answers for it.
    QCoro::Task<Outcome> take();
    // Takes the folder and serves it when nobody holds it, without asking
    // anybody; false when another process holds it.
    bool claim();
    bool holdsFolder() const { return m_lock != nullptr; }

    // Whether a later start is told the window is shown (raiseRequested) or
    // that this program is closing; shown when unset.
    void setShowsWindow(std::function<bool()> showsWindow) { m_showsWindow = std::move(showsWindow); }

    // Asks the holder of the folder to show its window.
    static QCoro::Task<Answer> raiseRunning(QString dataFolder, int timeoutMs = timing().replyMs);

    // The channel's full name (a socket file in the user's runtime folder);
    // empty when this user has no such folder.
    static QString channelName(const QString &dataFolder);

Q_SIGNALS:
    void raiseRequested();

private:
    void serve();
    void checkChannel();
    void answer();

    QString m_folder;
    std::unique_ptr<FolderLock> m_lock;
    QLocalServer *m_server = nullptr;
    QTimer *m_channelCheck = nullptr;
    quint64 m_channelInode = 0; // the channel's socket file, as made
    bool m_channelLost = false;
    std::function<bool()> m_showsWindow;
};
