#pragma once
// One program per data folder. Who holds the folder is the operating
// system's to say (FolderHold): a holder is never taken over, and a start
// never runs beside one, whatever it answers. The holder also listens on a
// channel that only this user can reach, where a later start asks it to show
// its window before ending; it answers on a thread of its own, so a holder
// still building its window, or saving on its way out, answers at once.

#include "platform/folder_lock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QLXRaiseListener;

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
        unreachable // the holder did not show its window, and the user gave up waiting
    };

    // Waits, each for something that can answer; tests shorten them.
    struct Timing
    {
        int replyMs = 3000;        // for the holder's answer, once it took the call
        int channelWaitMs = 3000;  // for a holder's channel: one just started, or one making it again
        int closingWaitMs = 10000; // for one on its way out to let the folder go
        int channelCheckMs = 1000; // how often the holder looks that its channel and locks are still there
        int askAgainMs = 1000;     // how soon one on its way out is asked again (it may stay)
    };
    static Timing &timing();

    explicit QLXSingleInstance(QString dataFolder, QObject *parent = nullptr);
    ~QLXSingleInstance() override;

    // Takes the folder, at once when nobody holds it; else asks the holder
    // to show its window, and goes on trying the folder for as long as it
    // waits: a holder that ends lets this start in. Where the holder did not
    // show its window in time, `tell` is called once, and the wait goes on
    // until the folder comes free, the holder shows its window after all, or
    // giveUp(); without `tell` the wait ends there. Where no lock can be had
    // at all, the folder is served unless a program answers for it.
    QCoro::Task<Outcome> take(std::function<void()> tell = {});
    // Ends the wait of take(): the user does not wait for the holder.
    void giveUp() { m_gaveUp = true; }
    // Takes the folder and serves it when nobody holds it, without asking
    // anybody; false when another process holds it.
    bool claim();
    bool holdsFolder() const { return m_hold != nullptr; }
    // False once another process holds a lock of the folder: one removed is
    // made again first, where it can be.
    bool folderIsStillOurs();

    // Whether a later start is told that this program is on its way out
    // (from the moment it starts to close); else it is told the window is
    // shown, and raiseRequested follows on this object's thread.
    void setClosing(bool closing);
    // The same from a signal handler, at once, however busy the program's
    // own thread is: closing until setClosing(false).
    static void setClosingBySignal();

    // Asks the holder of the folder to show its window.
    static QCoro::Task<Answer> raiseRunning(QString dataFolder, int timeoutMs = timing().replyMs);

    // The channel's full name (a socket file in the user's runtime folder);
    // empty when this user has no such folder.
    static QString channelName(const QString &dataFolder);
    // The folder's second lock, beside the channel; empty where there is none.
    static QString outerLockName(const QString &dataFolder);

Q_SIGNALS:
    void raiseRequested();
    // Another process took the folder's locks, made anew after something
    // removed them: this program is no longer the folder's writer.
    void folderTaken();

private:
    friend class QLXRaiseListener;
    std::unique_ptr<FolderHold> takeLocks(FolderLock::State *state, QString *why);
    void serve();

    QString m_folder;
    std::unique_ptr<FolderHold> m_hold;
    std::unique_ptr<QThread> m_thread;
    QLXRaiseListener *m_listener = nullptr;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_taken{false};
    bool m_gaveUp = false;
};
