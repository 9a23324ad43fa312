#pragma once
// Parses record files on a thread pool, one task per file, several at a
// time. A task makes its record object and fills it on its worker; the
// finished record reaches the caller on the UI thread whole, so nothing that
// the UI thread shares is touched by a worker. The background tasks go to
// the pool in the order they were started, no more at a time than it has
// threads, each admitted on the UI thread just before: what it may take is
// decided with the records before it in.

#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QThreadPool>
#include <QtGlobal>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QLXHistoryData;

class QLXRecordLoader
{
public:
    // Runs on a worker: the parsed record, or null when the file does not parse.
    using Parse = std::function<std::shared_ptr<QLXHistoryData>()>;
    // Runs on the UI thread with what the parse gave.
    using Done = std::function<void(std::shared_ptr<QLXHistoryData>)>;
    // Runs on the UI thread right before a background parse goes to a
    // thread, after the done steps of those that ended before.
    using Admit = std::function<void()>;

    QLXRecordLoader();
    // Drops the parses not started yet and stops the running ones, their
    // pieces too, within a few thousand rows (what they read is dropped);
    // no done step runs after this.
    ~QLXRecordLoader();
    QLXRecordLoader(const QLXRecordLoader &) = delete;
    QLXRecordLoader &operator=(const QLXRecordLoader &) = delete;

    // Who waits for a parse: the start-up parse of the tree, or the user (an
    // import, a click on a record not parsed yet), whose parses never queue
    // behind the others'.
    enum class For { background, user };
    // Queues `parse`; `done` follows on the UI thread. The ticket names the task.
    quint64 start(Parse parse, Done done, For wanted = For::background, Admit admit = {});
    // `parse` on the pool, awaited on the UI thread.
    QCoro::Task<std::shared_ptr<QLXHistoryData>> parsed(Parse parse, For wanted = For::background);
    // Gives a task that has not started yet to the user's threads (a record
    // the user waits for).
    void hurry(quint64 ticket);
    // Waits for every task, also those their done steps start, and runs the
    // done steps now.
    void finishAll();
    // Tasks whose done step has not run yet.
    int pending() const { return int(m_jobs.size()); }
    // The most background tasks handed to the pool at once.
    int backgroundThreads() const { return m_pool.maxThreadCount(); }

    // Runs fn(0) .. fn(n - 1), each once, on the threads that every parse
    // shares for the pieces of big files, the calling thread taking its part;
    // returns when all have run. fn must not throw. With `inOrder`, the
    // calling thread also calls inOrder(k) in order of k as soon as fn(0) ..
    // fn(k) have run; once it gives false, the fn not started yet are not run.
    static void runPieces(int n, const std::function<void(int)> &fn,
                          const std::function<bool(int)> &inOrder = {});
    // The threads besides the caller that runPieces may use.
    static int pieceThreads();
    // The cores that ran nothing else lately, the calling thread's own
    // among them: the machine's idle time over the last moments (at least
    // 10 ms, waited for on the calling thread when no look was that
    // recent), not the threads that happen to be runnable now. For a parse
    // the user waits for, the start-up parse's threads count as idle: they
    // give way to it.
    static int idleCores();
    // Starts the look idleCores() takes, so that it need not wait when
    // called once lookAtCoresReady() (the calling thread meanwhile busy
    // with work that is no busy core of another).
    static void startLookAtCores();
    static bool lookAtCoresReady();
    // The calling thread runs a parse the user waits for.
    static bool forUser();

private:
    class Job;
    struct Entry
    {
        std::unique_ptr<Job> job;
        Done done;
        Admit admit;
        bool inPool = false; // handed to the background pool
    };
    void finished(Job *job);
    void deliver();
    // Hands waiting background tasks to the pool while it has a free thread.
    void handOn();

    // Set when the loader goes: every parse of its own, and every piece of
    // one, ends at its next look (QLXReadStop).
    const std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    QThreadPool m_pool;
    // Threads of their own for the parses a user waits for: with every
    // thread above busy with day-long records, one would wait for seconds.
    QThreadPool m_userPool;
    // Lives on the UI thread; a worker's notify queues a delivery there. A
    // signal, not a posted lambda: the lambda would be made on the worker
    // and read on the UI thread, ordered only by Qt's event queue, which
    // ThreadSanitizer cannot see.
    ObservableNotifier m_wake;
    std::map<quint64, Entry> m_jobs;
    std::deque<quint64> m_waiting; // background tasks not handed to the pool yet
    int m_inPool = 0;              // handed and not delivered
    quint64 m_next = 1;
    std::mutex m_mutex; // guards the two below, which workers write
    std::vector<quint64> m_finished;
    bool m_deliveryPosted = false;
};
