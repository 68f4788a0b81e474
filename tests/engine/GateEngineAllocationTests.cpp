// Counts every heap allocation made while the engine gates audio. In a plain build the global
// allocation functions are replaced (in this executable only), forwarding to malloc and free. The
// sanitizers bring their own allocation functions, so there the count comes from the sanitizer
// allocator's malloc hook instead, which sees operator new as well as malloc.

#include <gtest/gtest.h>

#include "GateEngine.h"
#include "TestSignals.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TESMAR_SANITIZER_ALLOCATOR 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TESMAR_SANITIZER_ALLOCATOR 1
#endif

#if TESMAR_SANITIZER_ALLOCATOR
 #include <sanitizer/allocator_interface.h>
#elif defined(_WIN32)
 #include <malloc.h>
#endif

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<int> allocations { 0 };

    void countAllocation()
    {
        if (counting.load())
            allocations.fetch_add (1);
    }

#if TESMAR_SANITIZER_ALLOCATOR
    void onMalloc (const volatile void*, size_t) { countAllocation(); }
    void onFree (const volatile void*) {}
#else
    void* allocate (std::size_t size)
    {
        countAllocation();

        if (void* p = std::malloc (size != 0 ? size : 1))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countAllocation();

        const auto align = std::max ((std::size_t) alignment, sizeof (void*));
        void* p = nullptr;

       #if defined(_WIN32)
        p = _aligned_malloc (size != 0 ? size : 1, align);
       #else
        if (posix_memalign (&p, align, size != 0 ? size : 1) != 0)
            p = nullptr;
       #endif

        if (p != nullptr)
            return p;

        throw std::bad_alloc();
    }

    void freeAligned (void* p)
    {
       #if defined(_WIN32)
        _aligned_free (p);
       #else
        std::free (p);
       #endif
    }
#endif

    /** Counts the heap allocations made while it exists. */
    struct AllocationCounter
    {
        AllocationCounter()
        {
            allocations.store (0);
            counting.store (true);
        }

        ~AllocationCounter() { counting.store (false); }

        int count() const { return allocations.load(); }
    };
}

#if ! TESMAR_SANITIZER_ALLOCATOR
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { freeAligned (p); }
#endif

TEST (GateEngineRealTime, ProcessMakesNoHeapAllocationWhilePrepareDoes)
{
#if TESMAR_SANITIZER_ALLOCATOR
    ASSERT_NE (__sanitizer_install_malloc_and_free_hooks (onMalloc, onFree), 0);
#endif

    GateEngine engine;

    {
        AllocationCounter counter;
        engine.prepare (48000.0, 2);
        EXPECT_GT (counter.count(), 0) << "the counter sees the delay lines being allocated";
    }

    const int length = 48000;
    auto main = testsignals::makeBuffer ({ testsignals::bursts ({}, length), testsignals::noise (length, 0.01f, 4) });
    auto sidechain = testsignals::makeBuffer (testsignals::bursts ({ 48000.0, 800.0, 0.4f, 20.0, 60.0, 0.001f, 9 }, length), 2);
    juce::AudioBuffer<float> mainBlock, sidechainBlock;

    AllocationCounter counter;

    for (int start = 0, block = 0; start + 512 <= length; start += 512, ++block)
    {
        engine.thresholdDb = block % 2 == 0 ? -40.0f : -50.0f;
        engine.hardMode = block % 3 == 0;
        engine.bypassTarget = block % 20 < 10 ? 0.0f : 1.0f;
        engine.updateCoefficients();

        mainBlock.setDataToReferTo (main.getArrayOfWritePointers(), 2, start, 512);
        sidechainBlock.setDataToReferTo (sidechain.getArrayOfWritePointers(), 2, start, 512);
        engine.process (mainBlock, block % 4 == 0 ? &sidechainBlock : nullptr);
    }

    EXPECT_EQ (counter.count(), 0);
}
