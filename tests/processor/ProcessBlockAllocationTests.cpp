// A prepared processor allocates nothing per block, except the side-chain scratch buffer growing
// once for a block longer than prepared. The counter sees operator new and the framework's
// malloc-based buffers alike.

#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "ProcessorTestHelpers.h"
#include "TestSignals.h"

using processortest::makeLayout;
using processortest::setParameter;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Processes the buffer and returns how many allocations the call made. */
    long allocationsDuring (TesmarGateAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const auto before = allocationCount();
        processor.processBlock (buffer, midi);
        return allocationCount() - before;
    }

    juce::AudioBuffer<float> signalBlock (int numChannels, int numSamples)
    {
        return testsignals::makeBuffer (testsignals::bursts ({}, numSamples), numChannels);
    }
}

TEST (ProcessBlockAllocation, CounterSeesOperatorNewAndTheFrameworksBuffers)
{
    auto before = allocationCount();
    // Called explicitly, so the compiler may not elide the pair.
    ::operator delete (::operator new (sizeof (int)));
    EXPECT_EQ (allocationCount() - before, 1);

    before = allocationCount();
    juce::AudioBuffer<float> buffer (2, 256);
    EXPECT_GT (allocationCount() - before, 0);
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
