/*
 * Hands out blocks of mapped memory, each with a header in front holding its mapped size and
 * whether a piece took it. take() reuses a kept block or maps a new one, give() reads the header
 * to choose between keeping and unmapping, and wait() empties the list once no piece waits. One
 * mutex guards the list and the counters; mapping and unmapping run outside it.
 */
#include "data/qlx_page_allocator.h"

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

namespace {
// Room for the header; 64 bytes keep what follows aligned for any element.
constexpr size_t kHeader = 64;
constexpr size_t kGrain = size_t(64) << 10;

void *mapBlock(size_t bytes)
{
#ifdef Q_OS_UNIX
    void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
#else
    return ::operator new(bytes);
#endif
}

void unmapBlock(void *base, size_t bytes)
{
#ifdef Q_OS_UNIX
    ::munmap(base, bytes);
#else
    Q_UNUSED(bytes);
    ::operator delete(base);
#endif
}
} // namespace

thread_local bool QLXPageCache::t_piece = false;

QLXPageCache &QLXPageCache::instance()
{
    static QLXPageCache *cache = new QLXPageCache; // blocks may be freed until the very end
    return *cache;
}

void *QLXPageCache::take(size_t bytes)
{
    static_assert(sizeof(Header) <= kHeader);
    // Keeps the header and the rounding below from wrapping around to a small size.
    if (bytes > size_t(-1) - kHeader - kGrain)
        throw std::bad_alloc();
    const size_t need = bytes + kHeader;
    void *base = nullptr;
    size_t size = 0;
    {
        std::lock_guard lock(m_mutex);
        // The smallest kept block that fits without leaving much unused: a
        // piece's buffers are about the size of the last piece's.
        auto best = m_kept.end();
        // For a need of 1024 KB, blocks from 1024 KB to 1344 KB qualify.
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->bytes >= need && it->bytes - need <= need / 4 + kGrain &&
                (best == m_kept.end() || it->bytes < best->bytes))
                best = it;
        if (best != m_kept.end()) {
            base = best->base;
            size = best->bytes;
            m_keptBytes -= size;
            *best = m_kept.back();
            m_kept.pop_back();
        } else {
            ++m_maps;
        }
    }
    if (!base) {
        // Whole 64 KB steps: 100000 bytes need 100064 with the header and map 131072.
        size = (need + kGrain - 1) / kGrain * kGrain;
        base = mapBlock(size);
    }
    *static_cast<Header *>(base) = Header{size, t_piece};
    return static_cast<char *>(base) + kHeader;
}

void QLXPageCache::give(void *p)
{
    if (!p)
        return;
    void *base = static_cast<char *>(p) - kHeader;
    const Header header = *static_cast<const Header *>(base);
    const size_t size = header.bytes;
    // The mark comes from the thread that took the block, whichever thread frees it.
    if (header.piece && size <= kMaxBlock) {
        std::lock_guard lock(m_mutex);
        // Checked under the lock that wait() holds, so no block joins the list after it was
        // emptied at zero.
        if (m_waiting > 0 && m_keptBytes + size <= kMaxKept) {
            m_kept.push_back({base, size});
            m_keptBytes += size;
            return;
        }
    }
    unmapBlock(base, size);
}

void QLXPageCache::wait(int n)
{
    std::vector<Block> freed;
    {
        std::lock_guard lock(m_mutex);
        m_waiting += n;
        if (m_waiting > 0)
            return;
        freed.swap(m_kept);
        m_keptBytes = 0;
    }
    for (const Block &b : freed)
        unmapBlock(b.base, b.bytes);
}

size_t QLXPageCache::keptBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_keptBytes;
}

quint64 QLXPageCache::mapCount() const
{
    std::lock_guard lock(m_mutex);
    return m_maps;
}
