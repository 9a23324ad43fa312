#pragma once
// Keeps the parsed data of history records within a memory budget while a
// user browses: when the records in memory take more than the budget, the
// least recently shown drop their data (the record object, its chart list
// and its info lines stay) and are parsed again when opened. The record on
// screen and the records being exported are never dropped. Records that the
// start-up parse brought and nobody has shown yet go first, from the end of
// the tree, so a user who opens the tree from the top finds them in memory.
// The parses in flight count too: each holds room for what it will take
// until its record is counted here. UI thread only.

#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

class QLXHistoryData;

class QLXRecordMemory
{
public:
    static QLXRecordMemory &instance();
    // 1 GB or a quarter of the machine's memory, whichever is less.
    static qint64 defaultBudget();

    qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes);

    // A record whose data has come into memory (parsed, or parsed again),
    // for the user.
    void loaded(const std::shared_ptr<QLXHistoryData> &record);
    // A record the start-up parse brought, at `rank` in the tree's order
    // (0 the first row): kept before those below it until it is shown.
    void loadedAtStart(const std::shared_ptr<QLXHistoryData> &record, int rank);
    // The record now on screen, null for none: its latest showing.
    void shown(const std::shared_ptr<QLXHistoryData> &record);

    // Keeps a record's data in memory for as long as it lives.
    class Pin
    {
    public:
        Pin() = default;
        explicit Pin(std::shared_ptr<QLXHistoryData> record);
        ~Pin();
        Pin(Pin &&other) noexcept : m_record(std::move(other.m_record)) {}
        Pin &operator=(Pin &&other) noexcept;
        Pin(const Pin &) = delete;
        Pin &operator=(const Pin &) = delete;

    private:
        std::shared_ptr<QLXHistoryData> m_record;
    };

    // A share of the budget held by a parse in flight, from before it reads
    // until its record is counted here (loadedAtStart or loaded) or it
    // fails. Empty when there was no room.
    class Room
    {
    public:
        Room() = default;
        ~Room() { release(); }
        Room(Room &&other) noexcept : m_bytes(std::exchange(other.m_bytes, 0)) {}
        Room &operator=(Room &&other) noexcept;
        Room(const Room &) = delete;
        Room &operator=(const Room &) = delete;
        explicit operator bool() const { return m_bytes > 0; }
        void release();

    private:
        friend class QLXRecordMemory;
        explicit Room(qint64 bytes) : m_bytes(bytes) {}
        qint64 m_bytes = 0;
    };
    // Room for a parse that takes `bytes` at its peak, when the records in
    // memory and the other parses in flight leave that much of the budget.
    Room reserve(qint64 bytes);
    // What the parses in flight hold.
    qint64 reserved() const;

    // The data the tracked records hold now.
    qint64 inMemory() const;
    // Forgets every record (tests).
    void clear();

private:
    struct Entry
    {
        std::weak_ptr<QLXHistoryData> record;
        const QLXHistoryData *key = nullptr;
        qint64 bytes = 0;
        quint64 shownAt = 0;
        int pins = 0;
        int rank = -1; // its place in the tree while only the start-up parse wanted it
    };
    Entry *find(const QLXHistoryData *record);
    Entry &track(const std::shared_ptr<QLXHistoryData> &record);
    void trim();
    void unreserve(qint64 bytes);

    std::vector<Entry> m_entries;
    std::weak_ptr<QLXHistoryData> m_onScreen;
    // The record that came in last stays until a record is shown: opened
    // after it left memory, it is on its way to the screen.
    std::weak_ptr<QLXHistoryData> m_lastLoaded;
    qint64 m_budget = defaultBudget();
    quint64 m_clock = 0;
    qint64 m_reserved = 0; // what the parses in flight hold
};
