#pragma once

// Memory for the big buffers of a record read on several threads. glibc
// keeps what such a thread frees in the thread's own arena, where the rest
// of the load cannot use it again, so the pieces of a wide record would
// cost their buffers twice at the peak. Blocks of kPageBytes and more are
// mapped here instead and given back to the system when freed. Mapping
// costs more than a malloc: it is for blocks that much work fills.

#include <QtGlobal>

#include <cstddef>
#include <new>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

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
#ifdef Q_OS_UNIX
        if (n * sizeof(T) >= kPageBytes) {
            void *p =
                ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T *>(p);
        }
#endif
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n)
    {
#ifdef Q_OS_UNIX
        if (n * sizeof(T) >= kPageBytes) {
            ::munmap(p, n * sizeof(T));
            return;
        }
#endif
        ::operator delete(p);
    }
    template <class U> bool operator==(const QLXPageAllocator<U, kPageBytes> &) const
    {
        return true;
    }
};

template <class T, size_t kPageBytes = (size_t(64) << 10)>
using QLXPageVector = std::vector<T, QLXPageAllocator<T, kPageBytes>>;
