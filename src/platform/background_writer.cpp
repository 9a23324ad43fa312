/*
 * Runs jobs on one thread and brings each finished one back to the window's thread. run() queues a
 * job, loop() works it off with the mutex released and parks it in m_finished, and deliver()
 * empties that list and calls the follow-ups.
 */
#include "platform/background_writer.h"

BackgroundWriter &BackgroundWriter::instance()
{
    static BackgroundWriter writer;
    return writer;
}

BackgroundWriter::BackgroundWriter()
{
    QObject::connect(
        &m_wake, &ObservableNotifier::changed, &m_wake, [this] { deliver(); }, Qt::QueuedConnection);
}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::run(std::function<void()> work, std::function<void()> done)
{
    ++m_pending;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Job{std::move(work), std::move(done)});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_changed.notify_all();
}

void BackgroundWriter::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A stop alone does not end the loop: the queue is emptied first.
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopped, and nothing is left to write
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        if (job.work)
            job.work();
        lock.lock();
        m_running = false;
        m_finished.push_back(std::move(job));
        // One wake-up serves all jobs finished before deliver() runs: three quick jobs post one
        // event, and the swap there takes all three.
        if (!m_wakePosted) {
            m_wakePosted = true;
            m_wake.notify(); // queued to the window's thread
        }
        m_changed.notify_all();
    }
}

void BackgroundWriter::deliver()
{
    std::vector<Job> finished;
    {
        std::lock_guard lock(m_mutex);
        finished.swap(m_finished);
        m_wakePosted = false;
    }
    // The lock is free here, so a follow-up may call run() itself.
    for (Job &job : finished) {
        --m_pending;
        if (job.done)
            job.done();
    }
}

void BackgroundWriter::waitForAll()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_running; });
    }
    // A wake-up still queued from before then finds an empty list and does nothing.
    deliver();
}
