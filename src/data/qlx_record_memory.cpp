/*
 * Holds the parsed data of history records to a byte budget by having the least wanted ones
 * release it. Loading, showing, unpinning and a new budget each end in trim(), which adds up the
 * tracked bytes and drops records until they fit. Entries refer to records weakly, so tracking one
 * does not keep it alive. Parses in flight reserve shares that reserve() weighs against the same
 * budget, though trim() counts tracked records only. Nothing here locks, so all calls belong on
 * one thread.
 */
#include "data/qlx_record_memory.h"

#include "data/qlx_history_data.h"
#include "utils/qlx_logger.h"

#include <algorithm>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

QLXRecordMemory &QLXRecordMemory::instance()
{
    static QLXRecordMemory memory;
    return memory;
}

qint64 QLXRecordMemory::defaultBudget()
{
    constexpr qint64 kGb = qint64(1) << 30;
    qint64 machine = 0;
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        machine = qint64(status.ullTotalPhys);
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        machine = qint64(pages) * qint64(page);
#endif
    // A 2 GB machine gets 512 MB and a 16 GB machine 1 GB; an unknown size also gets 1 GB.
    return machine > 0 ? std::min(kGb, machine / 4) : kGb;
}

void QLXRecordMemory::setBudget(qint64 bytes)
{
    m_budget = bytes;
    trim();
}

QLXRecordMemory::Entry *QLXRecordMemory::find(const QLXHistoryData *record)
{
    // The address alone is not enough: a new record may lie where a destroyed one was, so an
    // expired entry does not match.
    for (Entry &e : m_entries)
        if (e.key == record && !e.record.expired())
            return &e;
    return nullptr;
}

// The reference points into m_entries, so callers finish with it before trim() erases from the
// vector. The size is taken anew each time, since a record parsed again may differ.
QLXRecordMemory::Entry &QLXRecordMemory::track(const std::shared_ptr<QLXHistoryData> &record)
{
    Entry *e = find(record.get());
    if (!e) {
        m_entries.push_back({record, record.get()});
        e = &m_entries.back();
    }
    e->bytes = qint64(record->dataBytes());
    return *e;
}

void QLXRecordMemory::loaded(const std::shared_ptr<QLXHistoryData> &record)
{
    if (!record || record->isReleased()) // only checked: it holds nothing
        return;
    Entry &e = track(record);
    e.shownAt = ++m_clock;
    e.rank = -1;
    // Set before trim(), so the newcomer survives even when it alone exceeds the budget.
    m_lastLoaded = record;
    trim();
}

void QLXRecordMemory::loadedAtStart(const std::shared_ptr<QLXHistoryData> &record, int rank)
{
    if (!record || record->isReleased())
        return;
    // Not on its way to the screen: the last one in may go like any other.
    Entry &e = track(record);
    // Clamped because a negative rank marks a record the user has already wanted.
    e.rank = std::max(0, rank);
    trim();
}

void QLXRecordMemory::shown(const std::shared_ptr<QLXHistoryData> &record)
{
    m_onScreen = record;
    m_lastLoaded.reset();
    if (Entry *e = record ? find(record.get()) : nullptr) {
        e->shownAt = ++m_clock;
        e->rank = -1;
    }
    trim();
}

QLXRecordMemory::Pin::Pin(std::shared_ptr<QLXHistoryData> record) : m_record(std::move(record))
{
    if (Entry *e = m_record ? instance().find(m_record.get()) : nullptr)
        ++e->pins;
}

QLXRecordMemory::Pin::~Pin()
{
    if (Entry *e = m_record ? instance().find(m_record.get()) : nullptr) {
        --e->pins;
        instance().trim();
    }
}

QLXRecordMemory::Pin &QLXRecordMemory::Pin::operator=(Pin &&other) noexcept
{
    if (this != &other) {
        // The old pin moves into a local that ends after m_record is replaced, so its count drops
        // and trim() runs with the new record in place.
        Pin gone(std::move(*this));
        m_record = std::move(other.m_record);
    }
    return *this;
}

QLXRecordMemory::Room &QLXRecordMemory::Room::operator=(Room &&other) noexcept
{
    if (this != &other) {
        release();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void QLXRecordMemory::Room::release()
{
    if (m_bytes > 0)
        instance().unreserve(std::exchange(m_bytes, 0));
}

QLXRecordMemory::Room QLXRecordMemory::reserve(qint64 bytes)
{
    // At least one byte, because a Room of zero bytes reads as refused.
    bytes = std::max<qint64>(bytes, 1);
    // With a budget of 1000, 600 in memory and 300 reserved, 100 still fits and 101 does not.
    // Nothing is dropped to make room.
    if (inMemory() + m_reserved + bytes > m_budget)
        return Room();
    m_reserved += bytes;
    return Room(bytes);
}

void QLXRecordMemory::unreserve(qint64 bytes)
{
    m_reserved -= bytes;
}

qint64 QLXRecordMemory::reserved() const
{
    return m_reserved;
}

qint64 QLXRecordMemory::inMemory() const
{
    qint64 total = 0;
    for (const Entry &e : m_entries)
        if (!e.record.expired())
            total += e.bytes;
    return total;
}

void QLXRecordMemory::clear()
{
    // Reservations stay counted, since living Rooms will still give theirs back.
    m_entries.clear();
    m_onScreen.reset();
    m_lastLoaded.reset();
}

void QLXRecordMemory::trim()
{
    // Records that are gone free their memory themselves.
    std::erase_if(m_entries, [](const Entry &e) { return e.record.expired(); });
    qint64 total = inMemory();
    const auto onScreen = m_onScreen.lock();
    const auto lastLoaded = m_lastLoaded.lock();
    bool dropped = false;
    // Unshown start-up records first, the lowest in the tree first; then the
    // least recently shown.
    const auto goesBefore = [](const Entry &a, const Entry &b) {
        if ((a.rank >= 0) != (b.rank >= 0))
            return a.rank >= 0;
        // Rank 5 goes before rank 2; among shown records, clock 3 goes before clock 7.
        return a.rank >= 0 ? a.rank > b.rank : a.shownAt < b.shownAt;
    };
    while (total > m_budget) {
        Entry *oldest = nullptr;
        for (Entry &e : m_entries)
            if (e.pins == 0 && e.key != onScreen.get() && e.key != lastLoaded.get() &&
                (!oldest || goesBefore(e, *oldest)))
                oldest = &e;
        if (!oldest)
            break; // all of it on screen or being exported
        if (auto record = oldest->record.lock()) {
            qlxlog::info(QStringLiteral("record %1 leaves memory (%2 MB), to be read again when opened")
                             .arg(record->path)
                             .arg(double(oldest->bytes) / 1e6, 0, 'f', 1));
            record->releaseData();
        }
        // Subtracted before the erase, which leaves the pointer invalid.
        total -= oldest->bytes;
        m_entries.erase(m_entries.begin() + (oldest - m_entries.data()));
        dropped = true;
    }
#if defined(__GLIBC__)
    // Freed blocks of the dropped record go back to the system, not to a
    // heap that a record of another size cannot use.
    if (dropped)
        malloc_trim(0);
#else
    Q_UNUSED(dropped);
#endif
}
