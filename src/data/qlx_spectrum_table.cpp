/*
 * Stores many spectra compactly as entries holding a time, a name index, an x-list index and a
 * pointer to the levels, which lie in one of two block pools: 16-bit codes or doubles. Names and x
 * lists are registered first, and the indices they return are what `append` takes. Full curve
 * objects are built from an entry only on request. Since entries point straight into the pools,
 * any step that moves or hands over a block must keep those pointers right. A flag tracks whether
 * times never step back, which decides between binary search and a full scan.
 */
#include "data/qlx_spectrum_table.h"

#include "data/qlx_level_code.h"

#include <algorithm>
#include <bit>
#include <limits>

int QLXSpectrumTable::addName(const QString &name)
{
    m_names.append(name);
    return int(m_names.size()) - 1;
}

void QLXSpectrumTable::setName(int name, const QString &text)
{
    m_names[name] = text;
}

// True only when an entry uses the name: one registered without rows does not count. The same text
// may be registered twice, so the search goes on after an unused match.
bool QLXSpectrumTable::hasName(const QString &name) const
{
    for (qsizetype n = 0; n < m_names.size(); ++n) {
        if (m_names[n] != name)
            continue;
        // Rows repeat their quantities in one order, so an entry of it comes early.
        for (const Entry &e : m_entries)
            if (e.name == int(n))
                return true;
    }
    return false;
}

int QLXSpectrumTable::addX(QList<double> x)
{
    // Spectra with the same bands share one list.
    for (size_t i = 0; i < m_x.size(); ++i)
        if (m_x[i] == x)
            return int(i);
    m_x.push_back(std::move(x));
    return int(m_x.size()) - 1;
}

// The x list 0, 1, ..., n-1 for spectra without bands of their own, made once per length and found
// again through the map.
int QLXSpectrumTable::positions(qsizetype n)
{
    auto it = m_positions.find(n);
    if (it == m_positions.end()) {
        QList<double> x(n);
        for (qsizetype i = 0; i < n; ++i)
            x[i] = double(i);
        m_x.push_back(std::move(x));
        it = m_positions.emplace(n, int(m_x.size()) - 1).first;
    }
    return it->second;
}

void QLXSpectrumTable::reserve(size_t entries)
{
    m_entries.reserve(entries);
}

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// `x` must be an index from `addX` or `positions`, and `levels` must hold as many values as that
// list. One value that does not fit the code sends the whole spectrum to the doubles.
void QLXSpectrumTable::append(int name, int x, qint64 msecs, const double *levels)
{
    const size_t n = size_t(m_x[size_t(x)].size());
    m_scratch.resize(n);
    const bool compact = qlxlevel::encodeAll(levels, n, m_scratch.data());
    const void *at;
    if (compact) {
        qint16 *p = m_codes.take(n);
        std::copy(m_scratch.begin(), m_scratch.end(), p);
        at = p;
    } else {
        double *p = m_doubles.take(n);
        std::copy(levels, levels + n, p);
        at = p;
    }
    // Equal times keep the order; only a step back ends it.
    if (!m_entries.empty() && msecs < m_entries.back().msecs)
        m_sorted = false;
    m_entries.push_back({msecs, at, name, x, compact ? 0u : 1u});
}

QLXHistCurveData QLXSpectrumTable::at(size_t i) const
{
    const Entry &e = m_entries[i];
    const QList<double> &x = m_x[size_t(e.x)];
    QList<double> y(x.size(), kNaN);
    if (e.wide) {
        const auto *p = static_cast<const double *>(e.levels);
        std::copy(p, p + x.size(), y.begin());
    } else {
        const auto *p = static_cast<const qint16 *>(e.levels);
        for (qsizetype k = 0; k < x.size(); ++k)
            y[k] = qlxlevel::decode(p[k]);
    }
    QLXHistCurveData d;
    d.name = m_names[e.name];
    d.time = QDateTime::fromMSecsSinceEpoch(e.msecs);
    d.curve.name = d.name;
    d.curve.setData(x, std::move(y));
    return d;
}

// `pass` is how many matching entries to skip: 0 gives the first of that name and time, 1 the
// second. The curve is built on first request and stays owned by the table.
const QLXHistCurveData *QLXSpectrumTable::find(const QString &name, const QDateTime &time, int pass) const
{
    if (!time.isValid() || time.timeSpec() != Qt::LocalTime || m_entries.empty())
        return nullptr;
    const qint64 ms = time.toMSecsSinceEpoch();
    size_t i = 0;
    if (m_sorted)
        i = size_t(std::lower_bound(m_entries.begin(), m_entries.end(), ms,
                                    [](const Entry &e, qint64 v) { return e.msecs < v; }) -
                   m_entries.begin());
    for (; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (e.msecs != ms) {
            if (m_sorted)
                break; // past the entries of that time
            continue;
        }
        // `pass` counts down only when the name matches, because `||` stops at a different name.
        if (m_names[e.name] != name || pass-- > 0)
            continue;
        auto &made = m_made[i];
        if (!made)
            made = std::make_unique<QLXHistCurveData>(at(i));
        return made.get();
    }
    return nullptr;
}

// Replaces the last block by one of just the used size and moves its entries' pointers to the same
// offsets. The old block must live until the copy and the offsets are done.
template <class T> void QLXSpectrumTable::trimLast(Pool<T> &pool, Entries &entries, bool wide)
{
    if (pool.blocks.empty() || pool.used == pool.size)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(pool.blocks.back().get());
    const std::uintptr_t end = from + pool.size * sizeof(T);
    auto block = std::make_unique_for_overwrite<T[]>(std::max<size_t>(pool.used, 1));
    std::copy(pool.blocks.back().get(), pool.blocks.back().get() + pool.used, block.get());
    // The entries of the last block are the last ones of the pool.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (bool(it->wide) != wide)
            continue;
        const auto at = reinterpret_cast<std::uintptr_t>(it->levels);
        if (at < from || at >= end)
            break;
        it->levels = block.get() + (at - from) / sizeof(T);
    }
    pool.bytesHeld -= (pool.size - std::max<size_t>(pool.used, 1)) * sizeof(T);
    pool.size = std::max<size_t>(pool.used, 1);
    pool.blocks.back() = std::move(block);
}

void QLXSpectrumTable::trim()
{
    // Moving all entries for a little room is not worth its peak.
    if (m_entries.capacity() - m_entries.size() > m_entries.capacity() / 8)
        m_entries.shrink_to_fit();
    trimLast(m_codes, m_entries, false);
    trimLast(m_doubles, m_entries, true);
}

// `names` and `xs` translate the other table's indices into this one's: its name k becomes
// `names[k]`.
void QLXSpectrumTable::appendTable(QLXSpectrumTable &&other, const std::vector<int> &names,
                                   const std::vector<int> &xs)
{
    if (other.m_entries.empty())
        return;
    // The levels stay where they are: their blocks change hands, without
    // the room either table's last block leaves.
    trimLast(m_codes, m_entries, false);
    trimLast(m_doubles, m_entries, true);
    trimLast(other.m_codes, other.m_entries, false);
    trimLast(other.m_doubles, other.m_entries, true);
    if (!m_entries.empty() && other.m_entries.front().msecs < m_entries.back().msecs)
        m_sorted = false;
    m_sorted = m_sorted && other.m_sorted;
    // Grows as it goes: room for exactly one more piece each time would
    // copy all entries at every join.
    for (Entry e : other.m_entries) {
        e.name = names[size_t(e.name)];
        e.x = xs[size_t(e.x)];
        m_entries.push_back(e);
    }
    m_codes.adopt(std::move(other.m_codes));
    m_doubles.adopt(std::move(other.m_doubles));
    other.clear();
}

// Copies names and x lists but no entries, so an existing index means the same in both tables.
QLXSpectrumTable QLXSpectrumTable::layoutCopy() const
{
    QLXSpectrumTable t;
    t.m_names = m_names;
    t.m_x = m_x;
    t.m_positions = m_positions;
    return t;
}

size_t QLXSpectrumTable::memoryBytes() const
{
    size_t x = 0;
    for (const auto &list : m_x)
        x += size_t(list.capacity()) * sizeof(double);
    return m_entries.capacity() * sizeof(Entry) + m_codes.bytes() + m_doubles.bytes() + x;
}

void QLXSpectrumTable::clear()
{
    *this = QLXSpectrumTable();
}
