#include "data/qlx_record_loader.h"

#include "data/qlx_read_stop.h"
#include "platform/observable.h"
#include "platform/signal_wait.h"

#include <QRunnable>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <optional>
#include <thread>
#include <time.h>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
// The parse threads of ours that run now, and those of them that give way
// to the user (the start-up parse's).
std::atomic<int> g_running{0};
std::atomic<int> g_givingWay{0};

struct Running
{
    bool givesWay;
    explicit Running(bool way) : givesWay(way)
    {
        ++g_running;
        if (givesWay)
            ++g_givingWay;
    }
    ~Running()
    {
        --g_running;
        if (givesWay)
            --g_givingWay;
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

// The start-up parse gives way to the UI thread and the parses a user waits
// for: its threads run niced. Never undone (an unprivileged thread cannot),
// so only threads that run nothing else call it.
void yieldToTheUser()
{
#ifdef Q_OS_LINUX
    thread_local bool niced = false;
    if (!niced) {
        niced = true;
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    }
#endif
}
} // namespace

class QLXRecordLoader::Job : public QRunnable
{
public:
    Job(QLXRecordLoader *owner, quint64 ticket, Parse parse, QLXReadStop::Flag stop)
        : m_owner(owner), m_ticket(ticket), m_parse(std::move(parse)), m_stop(std::move(stop))
    {
        setAutoDelete(false); // the loader owns its jobs
    }

    // Hands what the UI thread wrote (the parse and its captures) to the
    // worker. The pool's lock already orders it, but that lock is inside Qt,
    // where ThreadSanitizer cannot see it; this pair shows it the order.
    void publish() { m_published.store(true, std::memory_order_release); }
    // Before publish(): the user waits for this parse.
    void setForUser() { m_forUser = true; }

    void run() override
    {
        (void)m_published.load(std::memory_order_acquire);
        t_forUser = m_forUser;
        t_givesWay = !m_forUser;
        if (t_givesWay)
            yieldToTheUser(); // a thread of the background pool
        try {
            const Running running(!m_forUser);
            const QLXReadStop stop(m_stop);
            m_result = m_parse();
        } catch (...) {
            m_result = nullptr; // a parse that throws is a file that does not parse
        }
        m_parse = nullptr; // what it captured goes with the worker's part
        t_forUser = false;
        t_givesWay = false;
        m_owner->finished(this);
    }

    quint64 ticket() const { return m_ticket; }
    std::shared_ptr<QLXHistoryData> takeResult() { return std::move(m_result); }

private:
    QLXRecordLoader *m_owner;
    quint64 m_ticket;
    Parse m_parse;
    const QLXReadStop::Flag m_stop;
    std::shared_ptr<QLXHistoryData> m_result;
    std::atomic<bool> m_published{false};
    bool m_forUser = false;

public:
    // The parse on this thread is one the user waits for.
    static thread_local bool t_forUser;
    // The parse on this thread is the start-up parse's, which gives way to
    // the user: its pieces too. Any other caller's pieces run as it does.
    static thread_local bool t_givesWay;
};

thread_local bool QLXRecordLoader::Job::t_forUser = false;
thread_local bool QLXRecordLoader::Job::t_givesWay = false;

QLXRecordLoader::QLXRecordLoader()
{
    // Leave a core to the UI thread; a few day-long records at once are
    // enough to keep the rest busy without piling up memory.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    m_userPool.setMaxThreadCount(2);
    QObject::connect(
        &m_wake, &ObservableNotifier::changed, &m_wake, [this] { deliver(); }, Qt::QueuedConnection);
}

QLXRecordLoader::~QLXRecordLoader()
{
    // A quit does not wait for day-long records: what the running parses
    // read is dropped, and nothing was written for them.
    m_stop->store(true, std::memory_order_relaxed);
    m_waiting.clear();
    m_pool.clear();
    m_userPool.clear();
    m_pool.waitForDone();
    m_userPool.waitForDone();
    // The workers' last writes to the list are behind the lock; taking it
    // once shows ThreadSanitizer they come before the members go.
    std::lock_guard lock(m_mutex);
    m_finished.clear();
}

quint64 QLXRecordLoader::start(Parse parse, Done done, For wanted, Admit admit)
{
    const quint64 ticket = m_next++;
    auto job = std::make_unique<Job>(this, ticket, std::move(parse), m_stop);
    Job *raw = job.get();
    m_jobs.emplace(ticket, Entry{std::move(job), std::move(done), std::move(admit)});
    if (wanted == For::user) {
        raw->setForUser();
        raw->publish();
        m_userPool.start(raw);
    } else {
        m_waiting.push_back(ticket);
        handOn();
    }
    return ticket;
}

void QLXRecordLoader::handOn()
{
    while (m_inPool < m_pool.maxThreadCount() && !m_waiting.empty()) {
        const auto it = m_jobs.find(m_waiting.front());
        m_waiting.pop_front();
        if (it == m_jobs.end())
            continue;
        Entry &entry = it->second;
        if (const Admit admit = std::exchange(entry.admit, nullptr))
            admit();
        entry.inPool = true;
        ++m_inPool;
        entry.job->publish();
        m_pool.start(entry.job.get());
    }
}

QCoro::Task<std::shared_ptr<QLXHistoryData>> QLXRecordLoader::parsed(Parse parse, For wanted)
{
    struct Wait
    {
        ObservableNotifier done;
        std::shared_ptr<QLXHistoryData> record;
        bool finished = false;
    };
    auto wait = std::make_shared<Wait>();
    start(
        std::move(parse),
        [wait](std::shared_ptr<QLXHistoryData> record) {
            wait->record = std::move(record);
            wait->finished = true;
            wait->done.notify();
        },
        wanted);
    if (!wait->finished)
        co_await awaitSignal(&wait->done, &ObservableNotifier::changed);
    co_return std::move(wait->record);
}

void QLXRecordLoader::hurry(quint64 ticket)
{
    const auto it = m_jobs.find(ticket);
    if (it == m_jobs.end())
        return;
    Entry &entry = it->second;
    if (const auto w = std::find(m_waiting.begin(), m_waiting.end(), ticket); w != m_waiting.end()) {
        m_waiting.erase(w);
    } else if (!entry.inPool || !m_pool.tryTake(entry.job.get())) {
        return; // running, or done
    } else {
        entry.inPool = false;
        --m_inPool;
    }
    entry.admit = nullptr; // the user waits for it: no budget of the background's
    Job *job = entry.job.get();
    job->setForUser();
    job->publish();
    m_userPool.start(job);
    handOn();
}

void QLXRecordLoader::finished(Job *job)
{
    std::lock_guard lock(m_mutex);
    m_finished.push_back(job->ticket());
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    m_wake.notify();
}

void QLXRecordLoader::deliver()
{
    std::vector<quint64> tickets;
    {
        std::lock_guard lock(m_mutex);
        tickets.swap(m_finished);
        m_deliveryPosted = false;
    }
    for (const quint64 ticket : tickets) {
        const auto it = m_jobs.find(ticket);
        if (it == m_jobs.end())
            continue;
        Entry entry = std::move(it->second);
        m_jobs.erase(it);
        if (entry.inPool)
            --m_inPool;
        if (entry.done)
            entry.done(entry.job->takeResult());
    }
    handOn();
}

void QLXRecordLoader::finishAll()
{
    while (!m_jobs.empty()) {
        m_pool.waitForDone();
        m_userPool.waitForDone();
        {
            std::lock_guard lock(m_mutex);
            if (m_finished.empty() && m_waiting.empty())
                return; // nothing left that could finish
        }
        deliver(); // and the waiting ones go to the pool
    }
}

namespace {
// Shared by every parse: a core for each, the caller's own besides. The
// start-up parse has threads of its own, niced; the others' never are.
QThreadPool &piecePool(bool forUser = false)
{
    const auto make = [] {
        auto *p = new QThreadPool; // lives to the end: parses may run until then
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        p->setExpiryTimeout(2000);
        return p;
    };
    static QThreadPool *background = make();
    static QThreadPool *user = make();
    return forUser ? *user : *background;
}

// Hands a helper's captures to its pool thread. The pool's lock already
// orders them, but that lock is inside Qt, where ThreadSanitizer cannot see
// it; this pair shows it the order (as Job::publish does for a parse).
std::atomic<quint64> g_helpersHanded{0};
} // namespace

int QLXRecordLoader::pieceThreads()
{
    return QThread::idealThreadCount() > 1 ? piecePool().maxThreadCount() : 0;
}

bool QLXRecordLoader::forUser()
{
    return Job::t_forUser;
}

namespace {
// The machine's idle time (of all its cores, from /proc/uptime, in 10 ms
// steps) at one moment.
struct CpuSample
{
    qint64 wallNs = 0;
    qint64 idleCs = 0; // centiseconds
};

qint64 clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::optional<CpuSample> sampleCpu()
{
#ifdef Q_OS_LINUX
    const int fd = ::open("/proc/uptime", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[96] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long upS = 0, idleS = 0;
    int upCs = 0, idleCs = 0;
    if (n <= 0 || std::sscanf(text, "%lld.%d %lld.%d", &upS, &upCs, &idleS, &idleCs) != 4)
        return std::nullopt;
    return CpuSample{clockNs(CLOCK_MONOTONIC), idleS * 100 + idleCs};
#else
    return std::nullopt;
#endif
}

// The idle time steps by 10 ms of all cores together: a window of 10 ms
// tells the busy cores to about one. Older than a few seconds, it tells
// little of now.
constexpr qint64 kWindowNs = 10'000'000;
constexpr qint64 kStaleNs = 3'000'000'000;
std::mutex g_sampleMutex;
std::optional<CpuSample> g_lastSample;

// The calling thread's CPU time at its last look, and when.
thread_local qint64 t_lookedAtNs = 0;
thread_local qint64 t_lookedCpuNs = 0;

// The cores the machine kept busy lately, on average, the calling thread
// aside: a burst of a browser's threads is not a busy core.
std::optional<double> busyCores(int online)
{
    auto now = sampleCpu();
    if (!now)
        return std::nullopt;
    std::optional<CpuSample> from;
    {
        std::lock_guard lock(g_sampleMutex);
        if (g_lastSample && now->wallNs - g_lastSample->wallNs < kStaleNs)
            from = g_lastSample;
        if (!from || now->wallNs - from->wallNs >= kWindowNs)
            g_lastSample = now;
    }
    if (!from || now->wallNs - from->wallNs < kWindowNs) {
        // No window long enough: it ends after a wait on this thread (a
        // parse's, never the window's), which is no busy core meanwhile.
        if (!from)
            from = now;
        std::this_thread::sleep_for(std::chrono::nanoseconds(kWindowNs - (now->wallNs - from->wallNs)));
        now = sampleCpu();
        if (!now)
            return std::nullopt;
        std::lock_guard lock(g_sampleMutex);
        g_lastSample = now;
    }
    const double wall = double(now->wallNs - from->wallNs);
    if (wall <= 0)
        return std::nullopt;
    const double idle = double(now->idleCs - from->idleCs) * 1e7 / wall;
    // What this thread ran of the window (a parse before this one) is its own core.
    const qint64 cpu = clockNs(CLOCK_THREAD_CPUTIME_ID);
    double self = 0;
    if (t_lookedAtNs > 0 && now->wallNs > t_lookedAtNs)
        self = std::min(1.0, double(cpu - t_lookedCpuNs) / double(now->wallNs - t_lookedAtNs));
    t_lookedAtNs = now->wallNs;
    t_lookedCpuNs = cpu;
    return std::max(0.0, double(online) - idle - self);
}
} // namespace

void QLXRecordLoader::startLookAtCores()
{
    const auto now = sampleCpu();
    if (!now)
        return;
    t_lookedAtNs = now->wallNs;
    t_lookedCpuNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
    std::lock_guard lock(g_sampleMutex);
    if (!g_lastSample || now->wallNs - g_lastSample->wallNs >= kStaleNs)
        g_lastSample = now;
}

bool QLXRecordLoader::lookAtCoresReady()
{
    const qint64 now = clockNs(CLOCK_MONOTONIC);
    std::lock_guard lock(g_sampleMutex);
    return !g_lastSample || now - g_lastSample->wallNs >= kWindowNs;
}

int QLXRecordLoader::idleCores()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    // Ours that give way to this parse.
    const int yielding = Job::t_givesWay ? 0 : g_givingWay.load();
#ifdef Q_OS_LINUX
    const long online = std::max(long(cores), sysconf(_SC_NPROCESSORS_ONLN));
    if (const auto busy = busyCores(int(online))) {
        // The machine's other cores run threads of their own: a share of
        // the busy ones falls on the cores this process may use.
        const double mine = *busy * double(cores) / double(online) - double(yielding);
        return std::clamp(cores - int(std::lround(std::max(0.0, mine))), 1, cores);
    }
#endif
    // Elsewhere only this process's own parses are seen, this one among them.
    return std::clamp(cores - std::max(0, g_running.load() - yielding - 1), 1, cores);
}

void QLXRecordLoader::runPieces(int n, const std::function<void(int)> &fn,
                                const std::function<bool(int)> &inOrder)
{
    // Helpers that start late find nothing left and leave at once; the state
    // is theirs too, so it outlives this call.
    struct State
    {
        const std::function<void(int)> *fn;
        int n;
        std::atomic<int> next{0};
        std::atomic<bool> stopped{false};
        int done = 0;
        std::vector<char> isDone;
        std::mutex mutex;
        std::condition_variable changed;
        // Runs one more if any is left; false when none is.
        bool workOne()
        {
            const int i = next.fetch_add(1);
            if (i >= n)
                return false;
            if (!stopped && !QLXReadStop::asked())
                (*fn)(i);
            std::lock_guard lock(mutex);
            isDone[size_t(i)] = 1;
            ++done;
            changed.notify_all();
            return true;
        }
        void waitAll()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done == n; });
        }
    };
    if (n <= 0)
        return;
    auto state = std::make_shared<State>();
    state->fn = &fn;
    state->n = n;
    state->isDone.assign(size_t(n), 0);
    const int helpers = std::min(n - 1, pieceThreads());
    const bool givesWay = Job::t_givesWay;
    // The helpers stop with the caller's parse.
    const QLXReadStop::Flag stop = QLXReadStop::current();
    for (int h = 0; h < helpers; ++h) {
        std::function<void()> help = [state, givesWay, stop] {
            (void)g_helpersHanded.load(std::memory_order_acquire);
            if (givesWay)
                yieldToTheUser();
            const Running running(givesWay);
            const QLXReadStop stopWith(stop);
            while (state->workOne()) {
            }
        };
        g_helpersHanded.fetch_add(1, std::memory_order_release);
        piecePool(!givesWay).start(std::move(help));
    }
    if (!inOrder) {
        while (state->workOne()) {
        }
        state->waitAll();
        return;
    }
    // Each one is handed on as soon as it and all before it have run, so
    // what they hold is given back while the rest still run.
    try {
        for (int k = 0; k < n;) {
            bool ready;
            {
                std::lock_guard lock(state->mutex);
                ready = state->isDone[size_t(k)] != 0;
            }
            if (ready) {
                if (!inOrder(k++))
                    break;
                continue;
            }
            if (state->workOne())
                continue;
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->isDone[size_t(k)] != 0; });
        }
    } catch (...) {
        state->stopped = true;
        state->waitAll();
        throw;
    }
    state->stopped = true;
    state->waitAll();
}
