// Counts every heap allocation of this program: replaced global operators new and delete, and
// malloc, calloc and realloc wrapped at link time (-Wl,--wrap), since the framework's buffers
// allocate with malloc. Everything forwards to the real malloc and free, which the sanitizers
// intercept; over-aligned new keeps the library's own (nothing on the audio path uses it).
// The replacements are process-wide, so this file lives in an executable of its own.

#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include "TestSignals.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<long> allocationCount { 0 };
}

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);

    void* __wrap_malloc (std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        return __real_malloc (size);
    }

    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* p, std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        return __real_realloc (p, size);
    }
}

namespace
{
    void* countedAllocation (std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);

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

using processortest::makeLayout;
using processortest::setParameter;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Processes the buffer and returns how many allocations the call made. */
    long allocationsDuring (TesmarGateAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const auto before = allocationCount.load();
        processor.processBlock (buffer, midi);
        return allocationCount.load() - before;
    }

    juce::AudioBuffer<float> signalBlock (int numChannels, int numSamples)
    {
        return testsignals::makeBuffer (testsignals::bursts ({}, numSamples), numChannels);
    }
}

TEST (ProcessBlockAllocation, CounterSeesOperatorNewAndTheFrameworksBuffers)
{
    auto before = allocationCount.load();
    // Called explicitly, so the compiler may not elide the pair.
    ::operator delete (::operator new (sizeof (int)));
    EXPECT_EQ (allocationCount.load() - before, 1);

    before = allocationCount.load();
    juce::AudioBuffer<float> buffer (2, 256);
    EXPECT_GT (allocationCount.load() - before, 0);
}

TEST (ProcessBlockAllocation, PreparedProcessorAllocatesNothingPerBlock)
{
    TesmarGateAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    setParameter (processor, ParameterIDs::scsource, 1.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = signalBlock (4, blockSize);
    auto shorter = signalBlock (4, 100);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10); // events allocate only here

    for (int block = 0; block < 20; ++block)
    {
        // Changes between blocks: a new look-ahead (a latency notification), bypass, mode, source.
        setParameter (processor, ParameterIDs::lookahead, (float) (block % 10));
        setParameter (processor, ParameterIDs::bypass, (float) (block % 2));
        setParameter (processor, ParameterIDs::mode, (float) ((block / 2) % 2));
        setParameter (processor, ParameterIDs::scsource, (float) ((block / 4) % 2));

        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "block " << block;
        EXPECT_EQ (allocationsDuring (processor, shorter, midi), 0) << "short block " << block;
    }
}

TEST (ProcessBlockAllocation, LongerBlockGrowsTheSidechainScratchOnceOnly)
{
    TesmarGateAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    setParameter (processor, ParameterIDs::scsource, 1.0f);
    processor.prepareToPlay (rate, blockSize);

    auto longer = signalBlock (4, 2 * blockSize);
    juce::MidiBuffer midi;

    EXPECT_GT (allocationsDuring (processor, longer, midi), 0);
    EXPECT_EQ (allocationsDuring (processor, longer, midi), 0);

    auto normal = signalBlock (4, blockSize);
    EXPECT_EQ (allocationsDuring (processor, normal, midi), 0);
}

TEST (ProcessBlockAllocation, LongerBlockWithoutSidechainAllocatesNothing)
{
    TesmarGateAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);

    auto longer = signalBlock (2, 4 * blockSize);
    juce::MidiBuffer midi;
    EXPECT_EQ (allocationsDuring (processor, longer, midi), 0);
}
