/*
 * Exercises TesmarGateAudioProcessor as a host would: its fixed answers, the bus layouts it
 * accepts, the latency it reports for the lookahead, and the path audio takes through
 * processBlock. Parameters written with setParameter reach the gate engine (processor.gate) only
 * on the next processBlock. Most tests therefore set values, prepare, and run blocks through
 * processOnce before reading the engine's state. Side-chain tests build layouts with makeLayout,
 * whose second argument is the side-chain set. They expect side-chain channels to leave
 * processBlock silent while the detector follows the selected source.
 */
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"
#include "TestSignals.h"

#include <memory>

using processortest::makeLayout;
using processortest::rawValue;
using processortest::setParameter;

namespace
{
    /** Counts the host notifications that carry the latency flag. */
    struct LatencyListener final : juce::AudioProcessorListener
    {
        // Parameter changes are not counted; only the override below records anything.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            // Other change flags, such as name, program or parameter info, are ignored.
            if (details.latencyChanged)
            {
                ++latencyNotifications;
                lastLatency = processor->getLatencySamples();
            }
        }

        int latencyNotifications = 0;
        // Stays −1 until the first latency notification, so a test can tell whether any arrived.
        int lastLatency = -1;
    };

    /** Processes one block of the given channels and returns the block as it came out. */
    juce::AudioBuffer<float> processOnce (TesmarGateAudioProcessor& processor,
                                          const std::vector<std::vector<float>>& channels)
    {
        auto buffer = testsignals::makeBuffer (channels);
        // The processor takes no MIDI, so an empty buffer is enough.
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // processBlock works in place, so the returned buffer is the output.
        return buffer;
    }

    // Channel sets shared by the tests. The disabled set has zero channels, which is how a
    // switched-off side-chain bus is expressed.
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto disabled = juce::AudioChannelSet::disabled();
}

//==============================================================================
TEST (ProcessorShape, NewProcessorAnswersTheFixedQuestions)
{
    TesmarGateAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tesmar Denoiser");
    // Zero before prepareToPlay, even though the default lookahead is 3 ms; the latency is only
    // computed when preparing.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Only program 0 exists: selecting 3 is ignored, and the rename below does not change the
    // name.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");

    // The out-of-range indices −1 and 7 still return "Default".
    for (const auto index : { 0, -1, 7 })
        EXPECT_EQ (processor.getProgramName (index), "Default") << index;
}

TEST (ProcessorShape, SidechainBusIsStereoButDisabledByDefault)
{
    TesmarGateAudioProcessor processor;

    // Two input buses (main and side chain) against one output bus.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");

    // Only the main pair counts while the side-chain bus is disabled.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 1)->getDefaultLayout(), stereo);
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
}

TEST (ProcessorShape, BypassParameterIsTheTreesBypassAndStartsOff)
{
    TesmarGateAudioProcessor processor;

    ASSERT_NE (processor.getBypassParameter(), nullptr);
    // The host's bypass must be the tree's own "bypass" object, so the host toggle and the
    // parameter stay one value.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    EXPECT_EQ (processor.getBypassParameter()->getValue(), 0.0f);
}

TEST (ProcessorShape, EachCreateEditorCallGivesANewEditor)
{
    TesmarGateAudioProcessor processor;
    // Each call returns a new editor owned by the caller; the unique_ptrs delete both at the end
    // of the test.
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getAudioProcessor(), &processor);
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool accepted;
};

static void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusLayouts, AcceptsEqualMonoOrStereoMainsWithAnOptionalMonoOrStereoSidechain)
{
    TesmarGateAudioProcessor processor;
    EXPECT_EQ (processor.isBusesLayoutSupported (GetParam().layout), GetParam().accepted);
}

// Builds a layout with a single input bus and no side-chain bus at all, unlike makeLayout. The
// processor must accept this shape too and judge the mains alone.
static juce::AudioProcessor::BusesLayout mainsOnly (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The rule under test: the input and output mains must match and be mono or stereo, and the side
// chain may be absent, disabled, mono or stereo. Mismatched mains, 5.1, disabled mains, and side
// chains of three or four channels are refused.
INSTANTIATE_TEST_SUITE_P (
    Layouts, BusLayouts,
    ::testing::Values (
        LayoutCase { "StereoNoSidechainBus",     mainsOnly (stereo, stereo), true },
        LayoutCase { "StereoSidechainDisabled",  makeLayout (stereo, disabled), true },
        LayoutCase { "StereoSidechainMono",      makeLayout (stereo, mono), true },
        LayoutCase { "StereoSidechainStereo",    makeLayout (stereo, stereo), true },
        LayoutCase { "MonoSidechainDisabled",    makeLayout (mono, disabled), true },
        LayoutCase { "MonoSidechainMono",        makeLayout (mono, mono), true },
        LayoutCase { "MonoSidechainStereo",      makeLayout (mono, stereo), true },
        LayoutCase { "MonoToStereo",             mainsOnly (mono, stereo), false },
        LayoutCase { "StereoToMono",             mainsOnly (stereo, mono), false },
        LayoutCase { "FivePointOne",             makeLayout (juce::AudioChannelSet::create5point1(), disabled), false },
        LayoutCase { "MainsDisabled",            makeLayout (disabled, disabled), false },
        LayoutCase { "ThreeChannelSidechain",    makeLayout (stereo, juce::AudioChannelSet::createLCR()), false },
        LayoutCase { "DiscreteFourSidechain",    makeLayout (stereo, juce::AudioChannelSet::discreteChannels (4)), false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (BusLayouts, HostCanEnableAMonoSidechain)
{
    TesmarGateAudioProcessor processor;
    // Stereo mains plus a mono side chain give 2 + 1 = 3 input channels.
    EXPECT_TRUE (processor.setBusesLayout (makeLayout (stereo, mono)));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 3);
    // A refused layout makes setBusesLayout return false.
    EXPECT_FALSE (processor.setBusesLayout (mainsOnly (mono, stereo)));
}

//==============================================================================
struct LatencyCase
{
    float lookaheadMs;
    double sampleRate;
    // The lookahead in milliseconds times the rate in kHz, rounded. For example, 3 ms at 44100 Hz
    // is 132.3, which becomes 132.
    int expectedSamples;
};

static void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.lookaheadMs << " ms at " << c.sampleRate << " Hz";
}

class Latency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (Latency, PrepareReportsTheLookaheadInSamples)
{
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    // Set before preparing, because prepareToPlay is where the latency is computed from the
    // lookahead.
    setParameter (processor, ParameterIDs::lookahead, c.lookaheadMs);
    processor.prepareToPlay (c.sampleRate, 512);
    EXPECT_EQ (processor.getLatencySamples(), c.expectedSamples);
}

INSTANTIATE_TEST_SUITE_P (Lookaheads, Latency,
                          ::testing::Values (LatencyCase { 3.0f, 48000.0, 144 },
                                             LatencyCase { 3.0f, 44100.0, 132 },
                                             LatencyCase { 10.0f, 44100.0, 441 },
                                             LatencyCase { 0.0f, 48000.0, 0 },
                                             LatencyCase { 5.0f, 96000.0, 480 },
                                             LatencyCase { 3.0f, 0.0, 144 },      // falls back to 48000 Hz
                                             LatencyCase { 3.0f, -44100.0, 144 }));

TEST (Latency, HostIsNotifiedOncePerChangeOfLookahead)
{
    TesmarGateAudioProcessor processor;
    LatencyListener listener;
    // Registered before prepareToPlay so that prepare's own notification is counted.
    processor.addListener (&listener);

    // The default 3 ms lookahead at 48000 Hz is 144 samples, reported once.
    processor.prepareToPlay (48000.0, 64);
    EXPECT_EQ (listener.latencyNotifications, 1);
    EXPECT_EQ (listener.lastLatency, 144);

    const auto silence = std::vector<float> (64, 0.0f);

    // Blocks with an unchanged lookahead must not notify again.
    for (int block = 0; block < 4; ++block)
        processOnce (processor, { silence, silence });

    EXPECT_EQ (listener.latencyNotifications, 1);

    // 5 ms at 48000 Hz is 240 samples. The change is picked up by the next block and reported only
    // once across the four blocks.
    setParameter (processor, ParameterIDs::lookahead, 5.0f);

    for (int block = 0; block < 4; ++block)
        processOnce (processor, { silence, silence });

    EXPECT_EQ (listener.latencyNotifications, 2);
    EXPECT_EQ (listener.lastLatency, 240);
    EXPECT_EQ (processor.getLatencySamples(), 240);

    // Preparing again at the same rate reports nothing new; bypass never changes the latency.
    processor.prepareToPlay (48000.0, 64);
    setParameter (processor, ParameterIDs::bypass, 1.0f);
    processOnce (processor, { silence, silence });
    EXPECT_EQ (listener.latencyNotifications, 2);

    // The listener is destroyed before the processor, so it has to be removed here or the
    // processor would keep a dangling pointer.
    processor.removeListener (&listener);
}

//==============================================================================
TEST (AudioRoad, PrepareWithBypassOnPassesTheFirstBlockDelayedWithoutFadeIn)
{
    TesmarGateAudioProcessor processor;
    // Bypass is set before prepareToPlay, so preparing must put the mix straight at 1 instead of
    // fading toward it.
    setParameter (processor, ParameterIDs::bypass, 1.0f);
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor.gate.bypassTarget, 1.0f);
    EXPECT_EQ (processor.gate.bypassMix.load(), 1.0f);

    // A quiet signal that keeps the gate closed: only bypass lets it through.
    const auto input = testsignals::noise (512, 0.001f, 7);
    const auto output = processOnce (processor, { input, input });

    for (int ch = 0; ch < 2; ++ch)
    {
        // Even the bypassed signal is delayed by the 144-sample lookahead, and the delay starts
        // cleared, so the first 144 output samples are exact zeros.
        for (int i = 0; i < 144; ++i)
            ASSERT_EQ (output.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;

        // After the delay the output is the input shifted by 144 samples, untouched by the gate.
        for (int i = 144; i < 512; ++i)
            ASSERT_NEAR (output.getSample (ch, i), input[(size_t) (i - 144)], 1.0e-9f)
                << "channel " << ch << " sample " << i;
    }

    // The mix is still 1 after the block, so no fade ran.
    EXPECT_EQ (processor.gate.bypassMix.load(), 1.0f);
}

TEST (AudioRoad, PrepareWithBypassOffStartsClosedAndActive)
{
    TesmarGateAudioProcessor processor;
    setParameter (processor, ParameterIDs::range, 60.0f);
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor.gate.bypassMix.load(), 0.0f);
    // A prepared gate starts fully closed, at a gain of minus the range: here −60 dB.
    EXPECT_EQ (processor.gate.gainDb.load(), -60.0f);
    EXPECT_EQ (processor.gate.numChannels, 2);
    // The channel count comes from the stereo main bus.
    EXPECT_EQ (processor.gate.sampleRate, 48000.0);
}

TEST (AudioRoad, ParametersReachTheEngineAtTheNextBlock)
{
    TesmarGateAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    setParameter (processor, ParameterIDs::threshold, -30.0f);
    setParameter (processor, ParameterIDs::range, 40.0f);
    setParameter (processor, ParameterIDs::hysteresis, 6.0f);
    setParameter (processor, ParameterIDs::attack, 2.5f);
    setParameter (processor, ParameterIDs::hold, 100.0f);
    setParameter (processor, ParameterIDs::release, 1000.0f);
    setParameter (processor, ParameterIDs::lookahead, 7.5f);
    setParameter (processor, ParameterIDs::schp, 300.0f);
    setParameter (processor, ParameterIDs::detector, 20.0f);
    setParameter (processor, ParameterIDs::adapt, 37.0f);
    setParameter (processor, ParameterIDs::mode, 1.0f);
    setParameter (processor, ParameterIDs::bypass, 1.0f);

    EXPECT_EQ (processor.gate.thresholdDb, -55.0f); // nothing moves between blocks

    const auto silence = std::vector<float> (64, 0.0f);
    processOnce (processor, { silence, silence });

    const auto& gate = processor.gate;
    EXPECT_FLOAT_EQ (gate.thresholdDb, -30.0f);
    EXPECT_FLOAT_EQ (gate.rangeDb, 40.0f);
    EXPECT_FLOAT_EQ (gate.hysteresisDb, 6.0f);
    EXPECT_FLOAT_EQ (gate.attackMs, 2.5f);
    EXPECT_FLOAT_EQ (gate.holdMs, 100.0f);
    EXPECT_FLOAT_EQ (gate.releaseMs, 1000.0f);
    EXPECT_FLOAT_EQ (gate.lookaheadMs, 7.5f);
    EXPECT_FLOAT_EQ (gate.scHighPassHz, 300.0f);
    EXPECT_FLOAT_EQ (gate.detectorMs, 20.0f);
    // An exact comparison works because the test forms the same float product, 37 × 0.01, that the
    // engine is expected to store.
    EXPECT_EQ (gate.adaptAmount, 37.0f * 0.01f);
    EXPECT_TRUE (gate.hardMode);
    EXPECT_EQ (gate.bypassTarget, 1.0f);
    // A 100 ms hold at 44100 Hz is 4410 samples.
    EXPECT_EQ (gate.holdSamples, 4410); // coefficients were recomputed from the new settings
    EXPECT_EQ (processor.getLatencySamples(), 331);  // lround (7.5 ms at 44100 Hz = 330.75)
}

//==============================================================================
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** A 1 kHz sine far above the default threshold, and one far below it. */
    std::vector<float> loud (int n = blockSize)  { return testsignals::sine (1000.0, rate, n, 0.1f); }
    // An amplitude of 0.1 is −20 dBFS and 1e-4 is −80 dBFS, on either side of the −55 dB default
    // threshold.
    std::vector<float> quiet (int n = blockSize) { return testsignals::sine (1000.0, rate, n, 1.0e-4f); }

    // Requires exact zeros, not merely small values.
    bool allZero (const juce::AudioBuffer<float>& buffer, int ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;

        return true;
    }
}

struct SidechainCase
{
    const char* name;
    juce::AudioChannelSet sidechainSet; // disabled: the bus is off, as in the standalone host
    float scsource;                     // 0 "Internal", 1 "Sidechain"
    bool mainIsLoud;                    // the side-chain channels carry the other signal
    // Whether the gate should end open (gain within 0.1 dB of unity) or closed (below −60 dB).
    bool expectOpen;
};

static void PrintTo (const SidechainCase& c, std::ostream* os) { *os << c.name; }

class SidechainRouting : public ::testing::TestWithParam<SidechainCase>
{
};

TEST_P (SidechainRouting, DetectorFollowsTheSelectedSourceAndExtraChannelsComeOutSilent)
{
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (stereo, c.sidechainSet)));
    setParameter (processor, ParameterIDs::scsource, c.scsource);
    processor.prepareToPlay (rate, blockSize);

    // This is zero for the disabled set, so that case feeds only the main pair.
    const auto numSidechain = c.sidechainSet.size();
    ASSERT_EQ (processor.getTotalNumInputChannels(), 2 + numSidechain);

    juce::AudioBuffer<float> last;

    // Eight blocks of 512 at 48000 Hz, about 85 ms, give the gate time to settle before the last
    // block is judged.
    for (int block = 0; block < 8; ++block)
    {
        std::vector<std::vector<float>> channels;

        for (int ch = 0; ch < 2; ++ch)
            channels.push_back (c.mainIsLoud ? loud() : quiet());

        for (int ch = 0; ch < numSidechain; ++ch)
            channels.push_back (c.mainIsLoud ? quiet() : loud());

        last = processOnce (processor, channels);

        // Side-chain channels must come out silent in every block, not just the last one.
        for (int ch = 2; ch < 2 + numSidechain; ++ch)
            ASSERT_TRUE (allZero (last, ch)) << "channel " << ch << " in block " << block;
    }

    const auto gainDb = processor.gate.gainDb.load();
    // The main input's sine peak, so outputPeak / mainPeak is the gain actually applied to the
    // main signal.
    const auto mainPeak = c.mainIsLoud ? 0.1f : 1.0e-4f;
    const auto outputPeak = last.getMagnitude (0, 0, blockSize);

    if (c.expectOpen)
    {
        EXPECT_GT (gainDb, -0.1f);
        EXPECT_NEAR (outputPeak / mainPeak, 1.0f, 0.02f);
    }
    else
    {
        // Closed means below −60 dB; the gate's closed gain is minus the range, and the default
        // range is 70 dB.
        EXPECT_LT (gainDb, -60.0f);
        EXPECT_LT (outputPeak / mainPeak, 1.0e-3f);
    }

    // Both main channels are gated alike.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (last.getSample (0, i), last.getSample (1, i));
}

// The last case selects the side chain, but its bus is disabled, so detection falls back to the
// loud main and the gate opens.
INSTANTIATE_TEST_SUITE_P (
    Routes, SidechainRouting,
    ::testing::Values (
        SidechainCase { "StereoSidechainSelectedOpensOnLoudSidechain",   stereo,   1.0f, false, true },
        SidechainCase { "StereoSidechainSelectedStaysClosedOnSilentKey", stereo,   1.0f, true,  false },
        SidechainCase { "InternalIgnoresALoudSidechain",                 stereo,   0.0f, false, false },
        SidechainCase { "InternalOpensOnLoudMain",                       stereo,   0.0f, true,  true },
        SidechainCase { "MonoSidechainSelectedOpensOnLoudSidechain",     mono,     1.0f, false, true },
        SidechainCase { "MonoSidechainSelectedStaysClosedOnSilentKey",   mono,     1.0f, true,  false },
        SidechainCase { "SelectedButBusDisabledDetectsTheMain",          disabled, 1.0f, true,  true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AudioRoad, LongerBlockThanPreparedIsDetectedFromTheWholeSidechain)
{
    TesmarGateAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (stereo, stereo)));
    setParameter (processor, ParameterIDs::scsource, 1.0f);
    processor.prepareToPlay (rate, 512);

    // The key is silent for the first 512 samples and loud only in the second half of the block.
    const auto key = testsignals::join ({ std::vector<float> (512, 0.0f), loud (512) });
    // Quiet mains and a key that is loud only in samples 512 to 1023 of this 1024-sample block.
    // The gate can open only if the detector reads past the prepared 512 samples.
    const auto output = processOnce (processor, { quiet (1024), quiet (1024), key, key });

    // Opening shows the detector read the whole side chain, not just its first 512 samples.
    EXPECT_GT (processor.gate.gainDb.load(), -1.0f);
    EXPECT_TRUE (allZero (output, 2));
    EXPECT_TRUE (allZero (output, 3));

    // A later block of the prepared size still works from the grown buffer.
    const auto next = processOnce (processor, { quiet(), quiet(), loud(), loud() });
    // Side-chain channels stay silent in the later block as well.
    EXPECT_GT (processor.gate.gainDb.load(), -0.1f);
    EXPECT_TRUE (allZero (next, 2));
}

TEST (AudioRoad, MidiEventsPassUnchanged)
{
    TesmarGateAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 64), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 511);
    // A copy taken before processing, to compare against afterwards.
    const juce::MidiBuffer before (midi);

    auto buffer = testsignals::makeBuffer (loud(), 2);
    processor.processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());

    // Walks the copy alongside the processed buffer, comparing each event's position and raw
    // bytes.
    auto a = before.cbegin();

    for (const auto event : midi)
    {
        const auto expected = *a++;
        EXPECT_EQ (event.samplePosition, expected.samplePosition);
        ASSERT_EQ (event.numBytes, expected.numBytes);
        EXPECT_EQ (std::memcmp (event.data, expected.data, (size_t) event.numBytes), 0);
    }
}

TEST (AudioRoad, MonoMainIsGatedAsOneChannel)
{
    TesmarGateAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (mono, disabled)));
    processor.prepareToPlay (rate, blockSize);
    // A mono main layout prepares the engine for a single channel.
    EXPECT_EQ (processor.gate.numChannels, 1);

    // The loud mono signal alone must be enough to open the gate.
    for (int block = 0; block < 8; ++block)
        processOnce (processor, { loud() });

    EXPECT_GT (processor.gate.gainDb.load(), -0.1f);
}
