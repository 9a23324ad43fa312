#pragma once
// The thread that writes the files a user saves (reports, pictures, chart
// data): their syncs wait for the disk there, never on the window's thread.
// Jobs run one after another in the order handed over; each one's follow-up
// runs afterwards on the window's thread. What a job reads or writes is
// handed over under the writer's own lock, so the order is one that
// ThreadSanitizer sees.

#include "platform/observable.h"
#include "platform/signal_wait.h"

#include <QCoro/QCoroTask>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BackgroundWriter
{
public:
    // Made on first use, on the window's thread; the thread starts with the first job.
    static BackgroundWriter &instance();

    BackgroundWriter();
    ~BackgroundWriter(); // lets the jobs handed over end, then ends the thread
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // `work` on the writer's thread, then `done` on the window's thread. Both
    // are destroyed on the window's thread, so what they hold (records, chart
    // lists) never goes on the writer's.
    void run(std::function<void()> work, std::function<void()> done = {});

    // `work`'s result, back on the window's thread; `then` is given it as
    // soon as the job is followed up (also inside waitForAll()), before the
    // awaiting step resumes.
    template <class T>
    QCoro::Task<T> result(std::function<T()> work, std::function<void(const T &)> then = {});

    // Jobs handed over and not yet followed up.
    int pending() const { return m_pending; }
    // Blocks until every job handed over has run, then runs their follow-ups:
    // for the close of the program, which must not end a write half-way.
    void waitForAll();

private:
    struct Job
    {
        std::function<void()> work;
        std::function<void()> done;
    };
    void loop();
    void deliver();

    ObservableNotifier m_wake; // on the window's thread: follow-ups are due
    int m_pending = 0;         // the window's thread's own count

    std::mutex m_mutex; // guards what follows, shared with the writer's thread
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    std::vector<Job> m_finished;
    bool m_running = false; // a job is being worked on
    bool m_wakePosted = false;
    bool m_stop = false;
    std::thread m_thread;
};

template <class T>
QCoro::Task<T> BackgroundWriter::result(std::function<T()> work, std::function<void(const T &)> then)
{
    struct Wait
    {
        ObservableNotifier done;
        std::optional<T> value;
        bool finished = false;
    };
    auto wait = std::make_shared<Wait>();
    // Filled on the writer's thread, read back under the lock.
    auto value = std::make_shared<std::optional<T>>();
    run([value, work = std::move(work)] { *value = work(); },
        [wait, value, then = std::move(then)] {
            wait->value = std::move(*value);
            wait->finished = true;
            if (then)
                then(*wait->value);
            wait->done.notify();
        });
    if (!wait->finished)
        co_await awaitSignal(&wait->done, &ObservableNotifier::changed);
    co_return std::move(*wait->value);
}
