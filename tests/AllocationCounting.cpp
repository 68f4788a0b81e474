// Counts every heap allocation of the program it is linked into: replaced global operators new and
// delete, and malloc, calloc and realloc wrapped at link time (-Wl,--wrap). Everything forwards to
// the real malloc and free, which the address and undefined-behaviour sanitizers intercept as usual.
// The replacements are process-wide, so only executables of their own link this file.

#include "AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<long> count { 0 };
}

long allocationCount() noexcept
{
    return count.load();
}

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);

    void* __wrap_malloc (std::size_t size)
    {
        count.fetch_add (1, std::memory_order_relaxed);
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t numElements, std::size_t size)
    {
        count.fetch_add (1, std::memory_order_relaxed);
        return __real_calloc (numElements, size);
    }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        count.fetch_add (1, std::memory_order_relaxed);
        return __real_realloc (p, size);
    }
}

namespace
{
    void* countedAllocation (std::size_t size)
    {
        count.fetch_add (1, std::memory_order_relaxed);

        if (auto* p = __real_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                           { return countedAllocation (size); }
void* operator new[] (std::size_t size)                                         { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept          { try { return countedAllocation (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept        { try { return countedAllocation (size); } catch (...) { return nullptr; } }

void operator delete (void* p) noexcept                                         { std::free (p); }
void operator delete[] (void* p) noexcept                                       { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                            { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                          { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                  { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                { std::free (p); }
