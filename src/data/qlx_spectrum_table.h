#pragma once
// The spectra or distributions of a record, many per record (one per value
// row and quantity): kept as one time per entry and the levels of all
// entries in large blocks, not as one object per entry. Levels of at most
// two decimals (what meters write) take two bytes each (qlxlevel), others
// eight; a level reads back as exactly the double that was stored. An entry is made
// a QLXHistCurveData when it is read; find() keeps the ones it made, so the
// pointer it gives stays valid while the record holds its data.

#include "data/qlx_hist_curve_data.h"
#include "data/qlx_page_allocator.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QLXSpectrumTable
{
public:
    QLXSpectrumTable() = default;
    QLXSpectrumTable(const QLXSpectrumTable &) = delete;
    QLXSpectrumTable &operator=(const QLXSpectrumTable &) = delete;
    QLXSpectrumTable(QLXSpectrumTable &&) noexcept = default;
    QLXSpectrumTable &operator=(QLXSpectrumTable &&) noexcept = default;

    // A name for entries to use; returns its number.
    int addName(const QString &name);
    void setName(int name, const QString &text);
    // x values for entries to use (shared by all of them); returns their number.
    int addX(QList<double> x);
    // x = 0, 1, 2 ... n - 1, one list per length.
    int positions(qsizetype n);

    // A new entry with one level per x value.
    void append(int name, int x, qint64 msecs, const double *levels);
    void reserve(size_t entries);

    size_t size() const { return m_entries.size(); }
    size_t capacity() const { return m_entries.capacity(); }
    bool empty() const { return m_entries.empty(); }
    // Entry i as a curve (its levels copied, its x values shared).
    QLXHistCurveData at(size_t i) const;
    QLXHistCurveData operator[](size_t i) const { return at(i); }
    QLXHistCurveData front() const { return at(0); }
    QLXHistCurveData back() const { return at(size() - 1); }
    const QList<double> &xOf(size_t i) const { return m_x[size_t(m_entries[i].x)]; }

    // The number of names and of x lists, in the order they were added.
    int nameCount() const { return int(m_names.size()); }
    int xCount() const { return int(m_x.size()); }
    const QList<double> &xList(int x) const { return m_x[size_t(x)]; }
    // A table with these names and x lists and no entries.
    QLXSpectrumTable layoutCopy() const;
    // Moves the entries of `other` after these, its name i becoming names[i]
    // and its x list j xs[j] of this table; their levels are not copied.
    void appendTable(QLXSpectrumTable &&other, const std::vector<int> &names, const std::vector<int> &xs);
    // Gives back the room its last blocks leave unused, and its entries' when
    // that is more than an eighth, where the table was filled: a table read
    // on another thread then leaves no hole there.
    void trim();
    // The memory the entries and their levels take.
    size_t memoryBytes() const;

    // The entry named `name` whose time is `time` (a local time; a UTC or
    // invalid time matches nothing), or null: the first, or with `pass` n the
    // (n + 1)-th in file order, where a clock set back wrote that time again.
    const QLXHistCurveData *find(const QString &name, const QDateTime &time, int pass = 0) const;
    // Whether any entry is named `name`.
    bool hasName(const QString &name) const;

    void clear();

private:
    struct Entry
    {
        qint64 msecs;
        const void *levels; // qlxlevel codes, or doubles when `wide`
        int name;
        int x : 31;
        unsigned wide : 1;
    };
    // Levels live in blocks that never move, so entries point into them.
    template <class T> struct Pool
    {
        static constexpr size_t kBlock = size_t(1) << 16;
        std::vector<std::unique_ptr<T[]>> blocks;
        size_t used = 0;
        size_t size = 0;
        T *take(size_t n)
        {
            if (blocks.empty() || size - used < n) {
                size = std::max(kBlock, n);
                blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
                bytesHeld += size * sizeof(T);
                used = 0;
            }
            T *p = blocks.back().get() + used;
            used += n;
            return p;
        }
        // Takes the blocks of `other`; what is left of the last block here is not used again.
        void adopt(Pool &&other)
        {
            if (other.blocks.empty())
                return;
            for (auto &b : other.blocks)
                blocks.push_back(std::move(b));
            bytesHeld += other.bytesHeld;
            used = other.used;
            size = other.size;
            other = Pool();
        }
        size_t bytes() const { return bytesHeld; }
        size_t bytesHeld = 0;
    };
    // Gives back what the last block of a pool leaves unused: its levels
    // move to a block of their size, and the entries that point there follow.
    // Mapped when big: the entries of a piece read on another thread go back
    // to the system at its join.
    using Entries = QLXPageVector<Entry>;
    template <class T> static void trimLast(Pool<T> &pool, Entries &entries, bool wide);

    Entries m_entries;
    QStringList m_names;
    std::vector<QList<double>> m_x;
    std::map<qsizetype, int> m_positions;
    Pool<qint16> m_codes;
    Pool<double> m_doubles;
    std::vector<qint16> m_scratch;
    bool m_sorted = true; // entry times never go back: the entries of one time lie together
    mutable std::unordered_map<size_t, std::unique_ptr<QLXHistCurveData>> m_made;
};
