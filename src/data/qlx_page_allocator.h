#pragma once

// Memory for the big buffers of a record read on several threads. glibc
// keeps what such a thread frees in the thread's own arena, where the rest
// of the load cannot use it again, so the pieces of a wide record would
// cost their buffers twice at the peak. Blocks of kPageBytes and more are
// mapped here instead and given back to the system when freed. Mapping
// costs more than a malloc: it is for blocks that much work fills.
//
// While pieces of a record wait to be read (QLXPageCache::Load), the blocks
// of the pieces read so far (taken under QLXPageCache::Piece) are kept for
// them when freed, rather than unmapped: a map and an unmap for every buffer
// of every piece stall the other threads of the process, the UI thread among
// them, and each fresh page is faulted in again. Once no piece waits, what
// is kept goes back, and so does each block freed from then on.

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

class QLXPageCache
{
public:
    static QLXPageCache &instance();

    // At least `bytes` of mapped memory; throws std::bad_alloc.
    void *take(size_t bytes);
    // A block from take().
    void give(void *p);

    class Piece;
    // A record read in `pieces` pieces, each under a Piece of it.
    class Load
    {
    public:
        explicit Load(int pieces) : m_left(pieces) { instance().wait(pieces); }
        ~Load() { instance().wait(-std::max(0, m_left.exchange(0))); }
        Load(const Load &) = delete;
        Load &operator=(const Load &) = delete;

    private:
        friend class Piece;
        std::atomic<int> m_left; // pieces not started yet
    };
    // On the thread that reads a piece of `load`: the blocks it takes
    // meanwhile may be kept when freed.
    class Piece
    {
    public:
        explicit Piece(Load &load) : m_was(t_piece)
        {
            t_piece = true;
            if (load.m_left.fetch_sub(1) > 0)
                instance().wait(-1);
        }
        ~Piece() { t_piece = m_was; }
        Piece(const Piece &) = delete;
        Piece &operator=(const Piece &) = delete;

    private:
        bool m_was;
    };

    // What the kept blocks take, and how often a block was mapped (tests).
    size_t keptBytes() const;
    quint64 mapCount() const;

    // Kept at most, and the largest block kept.
    static constexpr size_t kMaxKept = size_t(64) << 20;
    static constexpr size_t kMaxBlock = size_t(32) << 20;

private:
    struct Block
    {
        void *base;
        size_t bytes;
    };
    // In front of each block.
    struct Header
    {
        size_t bytes; // as mapped
        bool piece;   // taken for a piece
    };
    static thread_local bool t_piece;
    // `n` more pieces wait (fewer, when negative); none left, the kept go.
    void wait(int n);

    mutable std::mutex m_mutex;
    std::vector<Block> m_kept;
    size_t m_keptBytes = 0;
    int m_waiting = 0; // pieces of every load

    quint64 m_maps = 0;
};

template <class T, size_t kPageBytes = (size_t(64) << 10)> struct QLXPageAllocator
{
    using value_type = T;
    template <class U> struct rebind
    {
        using other = QLXPageAllocator<U, kPageBytes>;
    };

    QLXPageAllocator() = default;
    template <class U> QLXPageAllocator(const QLXPageAllocator<U, kPageBytes> &) {}

    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (n * sizeof(T) >= kPageBytes)
            return static_cast<T *>(QLXPageCache::instance().take(n * sizeof(T)));
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) >= kPageBytes) {
            QLXPageCache::instance().give(p);
            return;
        }
        ::operator delete(p);
    }
    template <class U> bool operator==(const QLXPageAllocator<U, kPageBytes> &) const { return true; }
};

template <class T, size_t kPageBytes = (size_t(64) << 10)>
using QLXPageVector = std::vector<T, QLXPageAllocator<T, kPageBytes>>;
