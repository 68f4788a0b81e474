/*
 * Checks a look-ahead noise gate engine against fixed numbers, edge cases and a scalar
 * transcription of its per-sample steps that must match it bit for bit. Each test prepares an
 * engine for a rate and channel count, may change its public settings and call updateCoefficients,
 * then feeds blocks through process with an optional side-chain. It then inspects the output and
 * the state the engine exposes: envelopes, gate flag, hold counter, high-pass memory, gain and
 * bypass mix. The helpers cut one buffer into views, so state carries from block to block as it
 * would in a host. Snapshot and bitsOf compare states by bit pattern.
 */
#include <gtest/gtest.h>

#include "GateEngine.h"
#include "TestSignals.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <math.h>

namespace
{
    constexpr double rate48k = 48000.0;

    // Gives the bit pattern of a float, so +0 and -0 differ and two identical NaNs match, unlike
    // == on floats.
    uint32_t bitsOf (float value)
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** Gates a buffer in blocks of blockSize samples (the last one may be shorter). */
    void processInBlocks (GateEngine& engine, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // With 1000 samples in blocks of 512 the sizes are 512 then 488.
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            // The block refers into buffer's storage from start, so the gated samples land in
            // place and the next block continues where this one ended.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            engine.process (block, nullptr);
        }
    }

    /** Gates a buffer one sample at a time, calling probe (index) after each sample. */
    void processPerSample (GateEngine& engine, juce::AudioBuffer<float>& buffer, const std::function<void (int)>& probe)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // A one-sample view lets the probe see the state on the exact sample it changes, which
            // the timing tests count.
            juce::AudioBuffer<float> one (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), i, 1);
            engine.process (one, nullptr);
            probe (i);
        }
    }

    /** The state an empty or ignored call must leave alone, and that two equal runs must share. */
    struct Snapshot
    {
        int writeIndex;
        // gainDb and bypassMix are atomics in the engine and are loaded into plain floats here.
        float meanSquare, fastEnvelopeDb, releaseEnvelopeDb, levelDb, gainDb, bypassMix;
        bool gateOpen;
        int holdCounter;
        // The two high-pass stage outputs followed by their previous inputs, compared as one block
        // of memory.
        float highPass[4];

        explicit Snapshot (const GateEngine& e)
            : writeIndex (e.writeIndex), meanSquare (e.meanSquare), fastEnvelopeDb (e.fastEnvelopeDb),
              releaseEnvelopeDb (e.releaseEnvelopeDb), levelDb (e.levelDb), gainDb (e.gainDb.load()),
              bypassMix (e.bypassMix.load()), gateOpen (e.gateOpen), holdCounter (e.holdCounter),
              highPass { e.highPassOut[0], e.highPassOut[1], e.highPassPrevIn[0], e.highPassPrevIn[1] }
        {
        }

        bool operator== (const Snapshot& o) const
        {
            // Every float goes through bitsOf, so a NaN or a sign change in any follower counts as
            // a difference.
            return writeIndex == o.writeIndex && bitsOf (meanSquare) == bitsOf (o.meanSquare)
                && bitsOf (fastEnvelopeDb) == bitsOf (o.fastEnvelopeDb) && bitsOf (releaseEnvelopeDb) == bitsOf (o.releaseEnvelopeDb)
                && bitsOf (levelDb) == bitsOf (o.levelDb) && bitsOf (gainDb) == bitsOf (o.gainDb)
                && bitsOf (bypassMix) == bitsOf (o.bypassMix) && gateOpen == o.gateOpen && holdCounter == o.holdCounter
                && std::memcmp (highPass, o.highPass, sizeof (highPass)) == 0;
        }
    };

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        // False when the lengths differ; otherwise one channel is compared byte by byte, so NaNs
        // in the same places still match.
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }
}

//==============================================================================
TEST (GateEngineCoefficients, MatchTheDocumentedValuesAt48kHzWithTheConstructionSettings)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);

    // The one-pole form 1 - exp(-1 / (rate × ms / 1000)) gives 1 - exp(-1/48) ≈ 0.020618 for a 1
    // ms attack and 1 - exp(-1/384) ≈ 0.0026008 for an 8 ms detector.
    EXPECT_NEAR (engine.attackCoeff, 0.020618f, 5e-7f);
    EXPECT_NEAR (engine.detectorCoeff, 0.0026008f, 5e-8f);
    // 12 dB over 400 ms is 12 / 0.4 / 48000 = 0.000625 dB per sample; the level falls 1200 / 48000
    // = 0.025 and the fast envelope 12000 / 48000 = 0.25.
    EXPECT_FLOAT_EQ (engine.releaseDbPerSample, 0.000625f);
    EXPECT_FLOAT_EQ (engine.levelFallDbPerSample, 0.025f);
    EXPECT_FLOAT_EQ (engine.fastFallDbPerSample, 0.25f);
    // Opening uses min(attack, 0.5 ms): 1 - exp(-1/24) ≈ 0.040811; soft closing uses 2 ms: 1 -
    // exp(-1/96) ≈ 0.010363.
    EXPECT_NEAR (engine.gainOpenCoeff, 0.040811f, 5e-7f);
    EXPECT_NEAR (engine.gainCloseCoeff, 0.010363f, 5e-7f);
    // 20 ms hold × 48 samples per ms = 960.
    EXPECT_EQ (engine.holdSamples, 960);
    // exp(-2π × 120 / 48000) ≈ 0.98441 for the 120 Hz side-chain high-pass.
    EXPECT_NEAR (engine.highPassCoeff, 0.98441f, 5e-6f);
    EXPECT_NEAR (engine.bypassCoeff, 0.0026008f, 5e-8f);
}

TEST (GateEngineCoefficients, ZeroNegativeAndShortTimesFallBackToTheirLimits)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);
    const float openAtHalfMs = engine.gainOpenCoeff;
    // The release time is floored at 1 ms, which gives 12 / 0.001 / 48000 = 0.25 dB per sample.
    const float releaseAt1Ms = 12.0f / 0.001f / 48000.0f;

    // Zero and negative times both mean instant: each coefficient is exactly 1, so a follower
    // reaches its target in one sample.
    for (float attack : { 0.0f, -5.0f })
    {
        engine.attackMs = attack;
        engine.detectorMs = attack;
        engine.releaseMs = attack;
        engine.updateCoefficients();
        EXPECT_EQ (engine.attackCoeff, 1.0f) << attack;
        EXPECT_EQ (engine.detectorCoeff, 1.0f) << attack;
        EXPECT_EQ (engine.gainOpenCoeff, 1.0f) << attack;
        EXPECT_EQ (engine.releaseDbPerSample, releaseAt1Ms) << attack;
    }

    // A 25 ms attack still opens the gain in 0.5 ms, and 0.3 ms of release is raised to 1 ms.
    engine.attackMs = 25.0f;
    engine.releaseMs = 0.3f;
    engine.hardMode = true;
    engine.holdMs = 0.0f;
    engine.updateCoefficients();
    EXPECT_EQ (engine.gainOpenCoeff, openAtHalfMs) << "the gain never opens slower than in 0.5 ms";
    EXPECT_EQ (engine.gainCloseCoeff, openAtHalfMs) << "hard mode closes in 0.5 ms";
    EXPECT_EQ (engine.releaseDbPerSample, releaseAt1Ms);
    EXPECT_EQ (engine.holdSamples, 0);
}

//==============================================================================
struct PrepareCase
{
    double sampleRate;
    int channels;
    double expectedRate;
    int expectedLength;
    int expectedLines;
};

class GateEnginePrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (GateEnginePrepare, SizesTheDelayLinesAndFallsBackOnBadRatesAndChannelCounts)
{
    const auto& c = GetParam();
    GateEngine engine;
    // A non-default range shows that the starting gain is -range and not a fixed value.
    engine.rangeDb = 50.0f;
    engine.prepare (c.sampleRate, c.channels);

    EXPECT_EQ (engine.sampleRate, c.expectedRate);
    EXPECT_EQ (engine.numChannels, c.expectedLines);
    EXPECT_EQ (engine.delayLength, c.expectedLength);
    // ASSERT, so the loop below never checks a wrong set of lines.
    ASSERT_EQ ((int) engine.delayLines.size(), c.expectedLines);

    for (const auto& line : engine.delayLines)
        EXPECT_EQ ((int) line.size(), c.expectedLength);

    EXPECT_EQ (engine.writeIndex, 0);
    EXPECT_EQ (engine.gainDb.load(), -50.0f) << "the gate starts fully closed";
    // The hold is recomputed from the rate actually used, e.g. 0.02 × 44100 = 882 samples.
    EXPECT_EQ (engine.holdSamples, (int) std::lround (0.02 * c.expectedRate));
}

// Lengths are ceil(rate × 10 ms) + 2: 482 at 48 kHz, 443 at 44.1 kHz, 962 at 96 kHz. Zero,
// negative, NaN and infinite rates fall back to 48 kHz, and zero or negative channel counts to one
// line.
INSTANTIATE_TEST_SUITE_P (Rates, GateEnginePrepare,
                          ::testing::Values (PrepareCase { 48000.0, 2, 48000.0, 482, 2 },
                                             PrepareCase { 44100.0, 2, 44100.0, 443, 2 },
                                             PrepareCase { 96000.0, 1, 96000.0, 962, 1 },
                                             PrepareCase { 0.0, 2, 48000.0, 482, 2 },
                                             PrepareCase { -44100.0, 1, 48000.0, 482, 1 },
                                             PrepareCase { std::numeric_limits<double>::quiet_NaN(), 2, 48000.0, 482, 2 },
                                             PrepareCase { std::numeric_limits<double>::infinity(), 2, 48000.0, 482, 2 },
                                             PrepareCase { 48000.0, 0, 48000.0, 482, 1 },
                                             PrepareCase { 44100.0, -3, 44100.0, 443, 1 }));

//==============================================================================
struct LookaheadCase
{
    double sampleRate;
    float lookaheadMs;
    int expectedDelay;
};

class GateEngineLookahead : public ::testing::TestWithParam<LookaheadCase> {};

// With range 0 the gain is exactly 1 throughout, so the output is the input moved by the look-ahead.
TEST_P (GateEngineLookahead, DelaysTheAudioByTheLookaheadAndRangeZeroKeepsUnityGain)
{
    const auto& c = GetParam();
    GateEngine engine;
    // Range 0 holds the gain at exactly 0 dB, a factor of exactly 1, so samples are moved but not
    // scaled.
    engine.rangeDb = 0.0f;
    engine.lookaheadMs = c.lookaheadMs;
    engine.prepare (c.sampleRate, 2);

    const int length = 2000, position = 700;
    // An impulse followed by noise, copied to both channels: a wrong shift shows on nearly every
    // sample.
    auto input = testsignals::join ({ testsignals::impulse (length, position, 0.8f),
                                      testsignals::noise (length, 0.01f, 7) });
    auto buffer = testsignals::makeBuffer (input, 2);

    for (int start = 0; start < buffer.getNumSamples(); start += 100)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 100);
        engine.process (block, nullptr);
        ASSERT_EQ (engine.gainDb.load(), 0.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i >= c.expectedDelay ? input[(size_t) (i - c.expectedDelay)] : 0.0f)
                << "channel " << ch << " sample " << i;
}

// The delay is lround(look-ahead × rate / 1000) capped at delayLength - 1. 3 ms at 48 kHz is 144,
// 10 ms at 44.1 kHz is 441, and 1.01 ms rounds 48.48 to 48. 50 ms would be 2400 but stops at 481,
// and a negative look-ahead gives no delay.
INSTANTIATE_TEST_SUITE_P (Delays, GateEngineLookahead,
                          ::testing::Values (LookaheadCase { 48000.0, 3.0f, 144 },
                                             LookaheadCase { 44100.0, 10.0f, 441 },
                                             LookaheadCase { 48000.0, 0.0f, 0 },
                                             LookaheadCase { 48000.0, 1.01f, 48 },
                                             LookaheadCase { 48000.0, 50.0f, 481 },
                                             LookaheadCase { 48000.0, -2.0f, 0 }));

//==============================================================================
struct HoldCase
{
    float holdMs;
    // Counts from the closing sample up to the first sample whose target has left 0 dB.
    int closedSamplesUntilTarget; // the sample on which the gate closes is the first
};

class GateEngineHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P (GateEngineHold, KeepsTheGainOpenForTheHoldTimeAfterTheGateCloses)
{
    const auto& c = GetParam();
    GateEngine engine;
    engine.holdMs = c.holdMs;
    engine.releaseMs = 1.0f; // the release envelope follows the level, so the target falls at once
    engine.prepare (rate48k, 1);

    auto buffer = testsignals::makeBuffer (testsignals::join ({ testsignals::sine (1000.0, rate48k, 9600, 0.1f),
                                                                std::vector<float> (48000, 0.0f) }), 1);
    int closedAt = -1, targetAt = -1;
    bool wasOpen = false;
    float previousGain = 0.0f;

    processPerSample (engine, buffer, [&] (int i)
    {
        const float gain = engine.gainDb.load();

        // Only the first open-to-closed change counts, and only after the gate has been open once.
        if (closedAt < 0 && wasOpen && ! engine.gateOpen)
            closedAt = i;

        // The target is 0 dB while the hold lasts, so the first falling gain marks the sample on
        // which it switched to the expander.
        if (closedAt >= 0 && targetAt < 0 && gain < previousGain)
            targetAt = i;

        wasOpen = wasOpen || engine.gateOpen;
        previousGain = gain;
    });

    ASSERT_GE (closedAt, 0) << "the gate never closed";
    ASSERT_GE (targetAt, 0) << "the gain never fell";
    EXPECT_EQ (targetAt - closedAt + 1, c.closedSamplesUntilTarget);
}

// While open, the counter is reloaded to holdSamples. It drops by one on the closing sample, and
// the target leaves 0 dB when it reaches zero. That takes 960 samples for 20 ms and 96 for 2 ms.
// One sample (1/48 ms) and no hold both give 1.
INSTANTIATE_TEST_SUITE_P (Times, GateEngineHold,
                          ::testing::Values (HoldCase { 20.0f, 960 },
                                             HoldCase { 2.0f, 96 },
                                             HoldCase { 1.0f / 48.0f, 1 },
                                             HoldCase { 0.0f, 1 }));

//==============================================================================
TEST (GateEngineLevels, SilenceKeepsTheGateClosedAtFullRange)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);
    juce::AudioBuffer<float> buffer (2, 512);

    for (int block = 0; block < 100; ++block)
    {
        buffer.clear();
        engine.process (buffer, nullptr);
        // -70 dB is minus the default range, where prepare left it.
        ASSERT_EQ (engine.gainDb.load(), -70.0f);
        // -140 dB is the floor the level reads on zero input.
        ASSERT_EQ (engine.levelDb, -140.0f);
        ASSERT_FALSE (engine.gateOpen);
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        // The engine writes the block even when the result is silence.
        ASSERT_FALSE (buffer.hasBeenCleared()) << "the gated block is marked as written";
    }
}

// The level never reads below -140 dB, so a gate with its threshold there never opens on silence,
// and one that closes only below -140 dB never closes: both comparisons are strict.
TEST (GateEngineLevels, ALevelEqualToTheThresholdOrCloseLevelDoesNotSwitchTheGate)
{
    GateEngine floorThreshold;
    floorThreshold.thresholdDb = -140.0f;
    floorThreshold.prepare (rate48k, 1);
    juce::AudioBuffer<float> silence (1, 4800);
    silence.clear();
    floorThreshold.process (silence, nullptr);
    EXPECT_FALSE (floorThreshold.gateOpen);

    GateEngine floorClose;
    // The close level is -139 - 1 = -140, equal to the floor the level settles to once the tone is
    // gone.
    floorClose.thresholdDb = -139.0f;
    floorClose.hysteresisDb = 1.0f;
    floorClose.prepare (rate48k, 1);
    auto buffer = testsignals::makeBuffer (testsignals::join ({ testsignals::sine (1000.0, rate48k, 4800, 0.1f),
                                                                std::vector<float> (96000, 0.0f) }), 1);
    processInBlocks (floorClose, buffer, 512);
    EXPECT_EQ (floorClose.levelDb, -140.0f);
    EXPECT_TRUE (floorClose.gateOpen);
}

struct QuietSineCase
{
    bool hardMode;
    float expectedGainDb;
    float tolerance;
};

class GateEngineQuietSine : public ::testing::TestWithParam<QuietSineCase> {};

TEST_P (GateEngineQuietSine, SettlesTheExpanderThreeOrNineteenDbPerDbBelowTheCloseLevel)
{
    const auto& c = GetParam();
    GateEngine engine;
    engine.hardMode = c.hardMode;
    engine.prepare (rate48k, 2);

    auto buffer = testsignals::makeBuffer (testsignals::sine (1000.0, rate48k, 96000, testsignals::dbToGain (-80.0)), 2);
    bool everOpen = false;

    for (int start = 0; start < buffer.getNumSamples(); start += 480)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 480);
        engine.process (block, nullptr);
        everOpen = everOpen || engine.gateOpen;
    }

    // An -80 dB tone stays far below the -55 dB threshold, so the result comes from the expander
    // alone.
    EXPECT_FALSE (everOpen);
    EXPECT_NEAR (engine.gainDb.load(), c.expectedGainDb, c.tolerance);
}

// The close level is -55 - 3 = -58, and the release envelope settles near -80. Soft mode gives
// (-80 + 58) × (4 - 1) = -66 dB. Hard mode's (-22) × (20 - 1) = -418 is stopped at -range, exactly
// -70.
INSTANTIATE_TEST_SUITE_P (Modes, GateEngineQuietSine,
                          ::testing::Values (QuietSineCase { false, -66.0f, 0.5f },
                                             QuietSineCase { true, -70.0f, 0.0f }));

//==============================================================================
struct OpeningCase
{
    float attackMs;
    double expectedTimeConstantSamples;
};

class GateEngineOpening : public ::testing::TestWithParam<OpeningCase> {};

// From the sample the gate opens, the gain in dB decays towards 0 geometrically; count the samples
// it takes to fall to 1/e of where it stood.
TEST_P (GateEngineOpening, OpensTheGainWithTheAttackButNeverSlowerThanHalfAMillisecond)
{
    const auto& c = GetParam();
    GateEngine engine;
    engine.attackMs = c.attackMs;
    engine.prepare (rate48k, 1);

    auto buffer = testsignals::makeBuffer (testsignals::sine (1000.0, rate48k, 24000, 0.5f), 1);
    int openedAt = -1, reachedAt = -1;
    float startGain = 0.0f, previousGain = engine.gainDb.load();

    processPerSample (engine, buffer, [&] (int i)
    {
        if (openedAt < 0 && engine.gateOpen)
        {
            openedAt = i;
            // The gain before the opening sample moved it, the point the decay is measured from.
            startGain = previousGain;
        }

        // Gains are negative, so a gain divided by e is closer to 0 and is reached from below.
        if (openedAt >= 0 && reachedAt < 0 && engine.gainDb.load() >= startGain / (float) juce::MathConstants<double>::euler)
            reachedAt = i;

        previousGain = engine.gainDb.load();
    });

    ASSERT_GE (openedAt, 0);
    // Measuring from deep closure keeps the 1/e point clear of rounding.
    ASSERT_LT (startGain, -20.0f) << "the gain was still mostly closed when the gate opened";
    ASSERT_GE (reachedAt, 0);
    EXPECT_NEAR (reachedAt - openedAt + 1, c.expectedTimeConstantSamples, 1.0);
}

// The time constant is rate × min(attack, 0.5) / 1000 samples: 48000 × 0.05 / 1000 = 2.4, and
// every attack from 0.5 ms up gives 24.
INSTANTIATE_TEST_SUITE_P (Attacks, GateEngineOpening,
                          ::testing::Values (OpeningCase { 0.05f, 2.4 },
                                             OpeningCase { 0.5f, 24.0 },
                                             OpeningCase { 1.0f, 24.0 },
                                             OpeningCase { 10.0f, 24.0 }));

TEST (GateEngineOpening, OpenGateSettlesToTheInputDelayedByTheLookahead)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);
    // 144 samples is 3 ms of look-ahead at 48 kHz.
    const int length = 48000, delay = 144;

    const auto left = testsignals::sine (1000.0, rate48k, length, testsignals::dbToGain (-20.0));
    auto right = testsignals::sine (230.0, rate48k, length, testsignals::dbToGain (-26.0));
    const auto hiss = testsignals::noise (length, 0.01f, 3);

    for (int i = 0; i < length; ++i)
        right[(size_t) i] += hiss[(size_t) i];

    auto buffer = testsignals::makeBuffer ({ left, right });
    processInBlocks (engine, buffer, 512);

    EXPECT_TRUE (engine.gateOpen);
    EXPECT_NEAR (engine.gainDb.load(), 0.0f, 1e-6f);

    for (int i = length / 2; i < length; ++i)
    {
        // Exact equality needs the applied factor to be exactly 1 across the second half.
        ASSERT_EQ (buffer.getSample (0, i), left[(size_t) (i - delay)]) << i;
        ASSERT_EQ (buffer.getSample (1, i), right[(size_t) (i - delay)]) << i;
    }
}

//==============================================================================
// A quiet main signal keeps the gate closed; a loud side-chain would open it if it were used.
TEST (GateEngineSidechain, ShortOrChannellessSidechainsAreIgnoredAndTheMainChannelsDetected)
{
    const int length = 9600, blockSize = 480;
    // The noise keeps the level under the -55 dB threshold.
    const auto main = testsignals::makeBuffer ({ testsignals::noise (length, 0.0003f, 11), testsignals::noise (length, 0.0003f, 12) });
    const auto loud = testsignals::sine (500.0, rate48k, length, 0.5f);

    // Each run uses a fresh engine and a copy of main, and returns the gated copy with the final
    // state.
    const auto run = [&] (std::function<const juce::AudioBuffer<float>* (int start)> sidechainFor)
    {
        GateEngine engine;
        engine.prepare (rate48k, 2);
        auto buffer = main;

        for (int start = 0; start < length; start += blockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, blockSize);
            engine.process (block, sidechainFor (start));
        }

        return std::make_pair (buffer, Snapshot (engine));
    };

    const auto detectedOnMain = run ([] (int) { return nullptr; });
    EXPECT_FALSE (detectedOnMain.second.gateOpen);

    juce::AudioBuffer<float> noChannels (0, blockSize);
    // One sample short of the block, so it cannot cover every sample and must be ignored as a
    // whole.
    juce::AudioBuffer<float> shortSidechain (2, blockSize - 1);
    shortSidechain.copyFrom (0, 0, loud.data(), blockSize - 1);
    shortSidechain.copyFrom (1, 0, loud.data(), blockSize - 1);

    // Ignored side-chains must give output and state identical to bit with no side-chain at all.
    for (auto* sidechain : { &noChannels, &shortSidechain })
    {
        const auto result = run ([sidechain] (int) { return sidechain; });
        EXPECT_TRUE (result.second == detectedOnMain.second);
        EXPECT_TRUE (sameBits (result.first, detectedOnMain.first, 0) && sameBits (result.first, detectedOnMain.first, 1));
    }

    // A full-length side-chain is what the detector follows.
    auto fullSidechain = testsignals::makeBuffer (loud, 2);
    juce::AudioBuffer<float> view;
    const auto detectedOnSidechain = run ([&] (int start)
    {
        // The view is moved to each block's slice of the full side-chain.
        view.setDataToReferTo (fullSidechain.getArrayOfWritePointers(), 2, start, blockSize);
        return &view;
    });
    EXPECT_TRUE (detectedOnSidechain.second.gateOpen);
}

//==============================================================================
struct ChannelCase
{
    int preparedChannels;
    int bufferChannels;
    int gatedChannels;
};

class GateEngineChannels : public ::testing::TestWithParam<ChannelCase> {};

// The gated channels come out as from an engine prepared for exactly those channels; any
// further channels come out exactly as they went in.
TEST_P (GateEngineChannels, GatesOnlyThePreparedChannelsAndPassesTheRestUntouched)
{
    const auto& c = GetParam();
    const int length = 12000;
    // Same burst pattern on every channel, with a different noise seed per channel so their sums
    // differ.
    const testsignals::Bursts bursts { rate48k, 440.0, 0.3f, 30.0, 60.0, 0.0005f, 5 };

    std::vector<std::vector<float>> inputs;

    for (int ch = 0; ch < c.bufferChannels; ++ch)
    {
        auto b = bursts;
        b.seed = (uint32_t) (ch + 1);
        inputs.push_back (testsignals::bursts (b, length));
    }

    GateEngine engine;
    engine.prepare (rate48k, c.preparedChannels);
    auto buffer = testsignals::makeBuffer (inputs);
    processInBlocks (engine, buffer, 512);

    GateEngine exact;
    exact.prepare (rate48k, c.gatedChannels);
    // Only the first gatedChannels inputs feed the expected result, so the detector must average
    // just those.
    auto expected = testsignals::makeBuffer (std::vector<std::vector<float>> (inputs.begin(), inputs.begin() + c.gatedChannels));
    processInBlocks (exact, expected, 512);

    for (int ch = 0; ch < c.gatedChannels; ++ch)
        EXPECT_TRUE (sameBits (buffer, expected, ch)) << "gated channel " << ch;

    for (int ch = c.gatedChannels; ch < c.bufferChannels; ++ch)
        EXPECT_EQ (testsignals::channel (buffer, ch), inputs[(size_t) ch]) << "extra channel " << ch;
}

// A three-channel buffer on a one-channel engine gates channel 0 alone. Zero prepared channels
// fall back to one. A one-channel buffer on a two-channel engine gates the one channel it has.
INSTANTIATE_TEST_SUITE_P (Counts, GateEngineChannels,
                          ::testing::Values (ChannelCase { 1, 3, 1 },
                                             ChannelCase { 0, 2, 1 },
                                             ChannelCase { 2, 1, 1 }));

TEST (GateEngineChannels, EmptyBlocksChangeNothing)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);
    auto warmUp = testsignals::makeBuffer (testsignals::sine (1000.0, rate48k, 1000, 0.3f), 2);
    engine.process (warmUp, nullptr);
    // A target away from the current mix makes any processed sample move bypassMix, so a call that
    // did work would show.
    engine.bypassTarget = 1.0f;

    const Snapshot before (engine);
    // Zero samples and zero channels are the two empty shapes; neither may touch the delay lines,
    // the write index or any follower.
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 512);
    engine.process (noSamples, nullptr);
    engine.process (noChannels, nullptr);

    EXPECT_TRUE (Snapshot (engine) == before);
}

//==============================================================================
TEST (GateEngineBypass, FadesToTheDelayedInputWithAnEightMillisecondTimeConstantAndResetSnapsIt)
{
    GateEngine engine;
    engine.prepare (rate48k, 2);
    engine.bypassTarget = 1.0f;

    const int length = 9600;
    const auto input = testsignals::noise (length, 0.001f, 9); // -60 dBFS: the gate stays closed
    auto buffer = testsignals::makeBuffer (input, 2);
    std::vector<float> mix;

    processPerSample (engine, buffer, [&] (int) { mix.push_back (engine.bypassMix.load()); });

    // The 8 ms coefficient is 1 - exp(-1/384) at 48 kHz, so after 384 samples the mix is 1 - e^-1
    // ≈ 0.632.
    EXPECT_NEAR (mix[384 - 1], 1.0f - std::exp (-1.0f), 0.002f) << "one time constant after 8 ms";
    // 1920 samples are five time constants: 1 - e^-5 ≈ 0.993.
    EXPECT_GT (mix[1920 - 1], 0.99f) << "after 40 ms";
    EXPECT_FALSE (engine.gateOpen);
    EXPECT_LT (engine.gainDb.load(), -6.0f);

    // With the mix near 1 the factor (1 - g) × mix + g is near 1, so the output is the input 144
    // samples earlier.
    for (int i = length - 480; i < length; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), input[(size_t) (i - 144)], 1e-4f * std::abs (input[(size_t) (i - 144)])) << i;

    engine.bypassTarget = 0.0f;
    // reset puts the mix straight at its target, with no fade.
    engine.reset();
    EXPECT_EQ (engine.bypassMix.load(), 0.0f);

    engine.bypassTarget = 1.0f;
    engine.reset();
    EXPECT_EQ (engine.bypassMix.load(), 1.0f);
}

TEST (GateEngineLevels, GainAtOrBelowMinus300DbIsExactlyZero)
{
    // The gain starts at -range after prepare and the quiet noise never opens the gate, so from
    // 300 dB up the gain stays at or below -300 dB, where the factor is exactly 0.
    for (float range : { 300.0f, 400.0f })
    {
        GateEngine engine;
        engine.rangeDb = range;
        engine.hardMode = true;
        engine.prepare (rate48k, 1);

        auto buffer = testsignals::makeBuffer (testsignals::noise (4800, 0.00001f, 2), 1);
        processInBlocks (engine, buffer, 256);

        EXPECT_LE (engine.gainDb.load(), -300.0f);
        EXPECT_EQ (buffer.getMagnitude (0, 0, 4800), 0.0f) << range;
    }

    // Just above -300 dB the gain is tiny but not zero.
    GateEngine engine;
    engine.rangeDb = 299.0f;
    engine.hardMode = true;
    engine.prepare (rate48k, 1);
    auto buffer = testsignals::makeBuffer (testsignals::noise (4800, 0.00001f, 2), 1);
    processInBlocks (engine, buffer, 256);
    // At 299 dB the factor is powf(10, -14.95), about 1e-15: tiny, but it leaves nonzero samples.
    EXPECT_GT (buffer.getMagnitude (0, 2000, 2800), 0.0f);
}

//==============================================================================
class GateEngineNonFinite : public ::testing::TestWithParam<float> {};

// One bad sample after silence leaves the detector exactly where a zero sample would have left
// it, so a loud signal afterwards opens the gate on the same sample as if nothing had happened.
TEST_P (GateEngineNonFinite, ABadSampleDoesNotLatchAndALoudSignalReopensTheGateInTheUsualTime)
{
    const int silence = 2400, badAt = silence, delay = 144;
    // 2401 zeros, so badAt is the last silent sample before the tone.
    const auto input = testsignals::join ({ std::vector<float> ((size_t) silence + 1, 0.0f),
                                            testsignals::sine (1000.0, rate48k, 9600, 0.3f) });

    const auto run = [&] (float bad, std::vector<int>& openTimes)
    {
        GateEngine engine;
        engine.prepare (rate48k, 2);
        auto buffer = testsignals::makeBuffer (input, 2);
        // Only channel 0 is bad; the detector averages both channels, so the bad value reaches it.
        buffer.setSample (0, badAt, bad);
        bool wasOpen = false;

        processPerSample (engine, buffer, [&] (int i)
        {
            // Every follower must stay finite after every sample, including the one just after the
            // bad input.
            ASSERT_TRUE (std::isfinite (engine.meanSquare) && std::isfinite (engine.levelDb)
                         && std::isfinite (engine.releaseEnvelopeDb) && std::isfinite (engine.gainDb.load())
                         && std::isfinite (engine.highPassOut[0]) && std::isfinite (engine.highPassOut[1])) << i;

            if (engine.gateOpen && ! wasOpen)
                openTimes.push_back (i);

            wasOpen = engine.gateOpen;
        });

        return std::make_pair (buffer, Snapshot (engine));
    };

    std::vector<int> badOpens, cleanOpens;
    const auto bad = run (GetParam(), badOpens);
    const auto clean = run (0.0f, cleanOpens);

    ASSERT_FALSE (cleanOpens.empty());
    EXPECT_EQ (badOpens, cleanOpens);
    // Final states must match to the bit, not just the opening times.
    EXPECT_TRUE (bad.second == clean.second);

    for (int i = 0; i < bad.first.getNumSamples(); ++i)
        if (i != badAt + delay)
            ASSERT_EQ (bitsOf (bad.first.getSample (0, i)), bitsOf (clean.first.getSample (0, i))) << i;
}

INSTANTIATE_TEST_SUITE_P (Values, GateEngineNonFinite,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             3.0e38f));

TEST (GateEngineNonFinite, ANaNInsideALoudSignalKeepsTheGateOpen)
{
    GateEngine engine;
    engine.prepare (rate48k, 1);
    const int length = 24000, badAt = 12000, delay = 144;
    const auto input = testsignals::sine (1000.0, rate48k, length, 0.3f);
    auto buffer = testsignals::makeBuffer (input, 1);
    buffer.setSample (0, badAt, std::numeric_limits<float>::quiet_NaN());

    processPerSample (engine, buffer, [&] (int i)
    {
        // Once the NaN has passed, the gate stays open and the gain within 1 dB of unity on every
        // sample.
        if (i > badAt)
            ASSERT_TRUE (engine.gateOpen && engine.gainDb.load() > -1.0f) << i;
    });

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (std::isnan (buffer.getSample (0, i)), i == badAt + delay) << i;

    // By the last 10 ms the gain is unity again, so the output matches the delayed input exactly.
    for (int i = length - 480; i < length; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input[(size_t) (i - delay)]) << i;
}

//==============================================================================
// An independent scalar transcription of the gate's per-sample steps, used as an oracle for the
// engine's output and state, to the bit.
namespace
{
    // One value per public setting, with the reference's defaults; applyTo is a template so the
    // same values reach both the engine and the reference.
    struct Settings
    {
        float thresholdDb = -55.0f, hysteresisDb = 3.0f, rangeDb = 70.0f, attackMs = 1.0f, holdMs = 20.0f,
              releaseMs = 400.0f, lookaheadMs = 3.0f, scHighPassHz = 120.0f, detectorMs = 8.0f, adaptAmount = 1.0f;
        bool hardMode = false;
        float bypassTarget = 0.0f;

        template <typename Gate>
        void applyTo (Gate& g) const
        {
            g.thresholdDb = thresholdDb;
            g.hysteresisDb = hysteresisDb;
            g.rangeDb = rangeDb;
            g.attackMs = attackMs;
            g.holdMs = holdMs;
            g.releaseMs = releaseMs;
            g.lookaheadMs = lookaheadMs;
            g.scHighPassHz = scHighPassHz;
            g.detectorMs = detectorMs;
            g.adaptAmount = adaptAmount;
            g.hardMode = hardMode;
            g.bypassTarget = bypassTarget;
        }
    };

    // Runs the gate one sample at a time on raw pointers, in float, with each operation grouped so
    // that it can be compared bitwise. opens and closes count gate changes so the oracle test can
    // confirm that its signal really switched the gate.
    struct ReferenceGate
    {
        float thresholdDb = -55.0f, hysteresisDb = 3.0f, rangeDb = 70.0f, attackMs = 1.0f, holdMs = 20.0f,
              releaseMs = 400.0f, lookaheadMs = 3.0f, scHighPassHz = 120.0f, detectorMs = 8.0f, adaptAmount = 1.0f;
        bool hardMode = false;
        float bypassTarget = 0.0f;

        double sampleRate = 48000.0;
        int numChannels = 2, delayLength = 2, writeIndex = 0;
        std::vector<std::vector<float>> lines;
        // reset overwrites these, setting gainDb to -range.
        float meanSquare = 0.0f, fastEnvelopeDb = -140.0f, releaseEnvelopeDb = -140.0f, levelDb = -140.0f, gainDb = 0.0f;
        bool gateOpen = false;
        int holdCounter = 0, holdSamples = 0;
        float attackCoeff = 0, detectorCoeff = 0, releaseDbPerSample = 0, fastFallDbPerSample = 0, levelFallDbPerSample = 0,
              gainOpenCoeff = 0, gainCloseCoeff = 0, highPassCoeff = 0;
        float highPassOut[2] = {}, highPassPrevIn[2] = {};
        float bypassMix = 0.0f, bypassCoeff = 0.0f;
        int opens = 0, closes = 0;

        void prepare (double sr, int channels)
        {
            // Rates that fail > 0, including NaN, fall back to 48 kHz.
            sampleRate = sr > 0.0 ? sr : 48000.0;
            numChannels = channels < 1 ? 1 : channels;
            // 10 ms of maximum look-ahead plus 2: 482 samples at 48 kHz.
            delayLength = (int) ceil (sampleRate * 0.01) + 2;
            lines.assign ((size_t) numChannels, std::vector<float> ((size_t) delayLength, 0.0f));
            reset();
            updateCoefficients();
        }

        void reset()
        {
            for (auto& line : lines)
                for (auto& s : line)
                    s = 0.0f;

            gainDb = -rangeDb;
            writeIndex = 0;
            meanSquare = 0.0f;
            fastEnvelopeDb = releaseEnvelopeDb = levelDb = -140.0f;
            gateOpen = false;
            holdCounter = 0;
            highPassOut[0] = highPassOut[1] = highPassPrevIn[0] = highPassPrevIn[1] = 0.0f;
            // The bypass mix starts at its target, with no fade.
            bypassMix = bypassTarget;
        }

        float onePole (float t) const
        {
            const float sr = (float) sampleRate;
            // One-pole coefficient for t ms: at 48 kHz, t = 8 gives 1 - exp(-1/384). The float
            // type and this grouping are part of what must match bitwise.
            return 1.0f - expf (-1.0f / ((sr * t) * 0.001f));
        }

        void updateCoefficients()
        {
            const float sr = (float) sampleRate;
            attackCoeff = attackMs > 0.0f ? onePole (attackMs) : 1.0f;
            detectorCoeff = detectorMs > 0.0f ? onePole (detectorMs) : 1.0f;
            // 12 dB per release time, with the time floored at 1 ms.
            releaseDbPerSample = 12.0f / (std::max (releaseMs, 1.0f) * 0.001f) / sr;
            levelFallDbPerSample = 1200.0f / sr;
            fastFallDbPerSample = 12000.0f / sr;
            // The gain never opens slower than 0.5 ms.
            const float a = std::min (0.5f, attackMs);
            gainOpenCoeff = a > 0.0f ? onePole (a) : 1.0f;
            gainCloseCoeff = hardMode ? onePole (0.5f) : onePole (2.0f);
            // Hold time rounded to whole samples; 20 ms at 48 kHz is 960.
            holdSamples = (int) lround ((double) holdMs * 0.001 * sampleRate);
            highPassCoeff = expf (scHighPassHz * -6.2831855f / sr);
            bypassCoeff = onePole (8.0f);
        }

        void process (float* const* main, int mainChannels, int n, const float* const* sc, int scChannels, int scSamples)
        {
            // Only channels both in the buffer and prepared are gated; the rest are left
            // untouched.
            const int nch = std::min (mainChannels, numChannels);

            // Empty blocks return before any state changes.
            if (n <= 0 || nch <= 0)
                return;

            // The side-chain is used only if it has channels and covers the whole block; otherwise
            // the main channels are detected.
            const int scCh = (sc != nullptr && scSamples >= n) ? scChannels : 0;
            // The cap keeps the read position within one lap behind the write position.
            const int delay = (int) std::min (lround ((double) lookaheadMs * 0.001 * sampleRate), (long) delayLength - 1);
            const float closeDb = thresholdDb - hysteresisDb;
            // Expander slope minus one: 3 dB of attenuation per dB in soft mode, 19 in hard mode.
            const float ratio = hardMode ? 20.0f : 4.0f;

            for (int i = 0; i < n; ++i)
            {
                float x;

                // The detector input is the average of the chosen channels.
                if (scCh > 0)
                {
                    x = sc[0][i];
                    for (int ch = 1; ch < scCh; ++ch)
                        x = x + sc[ch][i];
                    x = x / (float) scCh;
                }
                else
                {
                    x = main[0][i];
                    for (int ch = 1; ch < nch; ++ch)
                        x = x + main[ch][i];
                    x = x / (float) nch;
                }

                // Two equal first-order high-pass stages in series, y = a × y_prev + x - x_prev,
                // each keeping its last input and output.
                const float y1 = highPassCoeff * highPassOut[0] + (x - highPassPrevIn[0]);
                highPassPrevIn[0] = x;
                highPassOut[0] = y1;
                const float y2 = highPassCoeff * highPassOut[1] + (y1 - highPassPrevIn[1]);
                highPassPrevIn[1] = y1;
                highPassOut[1] = y2;

                // Mean-square follower with the detector time constant.
                meanSquare = (y2 * y2 - meanSquare) * detectorCoeff + meanSquare;

                // √2 turns RMS into the peak of a sine, so a sine of peak A reads 20 log10(A) dB.
                const float amplitude = sqrtf (std::max (meanSquare, 0.0f)) * 1.4142137f;
                // Zero mean square and anything quieter read as the -140 dB floor.
                const float L = amplitude > 0.0f ? std::max (20.0f * log10f (amplitude), -140.0f) : -140.0f;

                // The level rises with the attack and falls 1200 dB per second, never below the
                // current reading.
                if (L > levelDb)
                    levelDb = (L - levelDb) * attackCoeff + levelDb;
                else
                    levelDb = std::max (levelDb - levelFallDbPerSample, L);

                // Strict comparisons and else-if allow at most one change per sample.
                if (! gateOpen && levelDb > thresholdDb)
                {
                    gateOpen = true;
                    ++opens;
                }
                else if (gateOpen && levelDb < closeDb)
                {
                    gateOpen = false;
                    ++closes;
                }

                // Both envelopes follow the level capped at the threshold, so a loud signal cannot
                // push them above it.
                const float m = std::min (thresholdDb, L);

                if (m > fastEnvelopeDb)
                    fastEnvelopeDb = (m - fastEnvelopeDb) * attackCoeff + fastEnvelopeDb;
                else
                    fastEnvelopeDb = std::max (fastEnvelopeDb - fastFallDbPerSample, m);

                if (m > releaseEnvelopeDb)
                    releaseEnvelopeDb = (m - releaseEnvelopeDb) * attackCoeff + releaseEnvelopeDb;
                else
                    releaseEnvelopeDb = std::max (releaseEnvelopeDb - (std::max (releaseEnvelopeDb - fastEnvelopeDb, 0.0f) * adaptAmount + 1.0f) * releaseDbPerSample, m);

                // Zero above the close level; below it, the shortfall times (ratio - 1), limited
                // to -range.
                const float expander = std::max (std::min (releaseEnvelopeDb - closeDb, 0.0f) * (ratio - 1.0f), -rangeDb);
                float T;

                if (gateOpen)
                {
                    // While open, the target is 0 dB and the hold is kept full.
                    holdCounter = holdSamples;
                    T = 0.0f;
                }
                else if (holdCounter > 0)
                {
                    holdCounter -= 1;
                    // The sample on which the counter reaches zero already takes the expander
                    // target.
                    T = holdCounter > 0 ? 0.0f : expander;
                }
                else
                {
                    T = expander;
                }

                // Rising toward the target uses the open coefficient; falling uses the close one.
                const float c = T > gainDb ? gainOpenCoeff : gainCloseCoeff;
                gainDb = (T - gainDb) * c + gainDb;

                // At or below -300 dB the factor is exactly 0.
                const float g = gainDb > -300.0f ? powf (10.0f, gainDb * 0.05f) : 0.0f;

                bypassMix = (bypassTarget - bypassMix) * bypassCoeff + bypassMix;
                // The bypass mix pulls the factor toward 1.
                const float gain = (1.0f - g) * bypassMix + g;

                for (int ch = 0; ch < nch; ++ch)
                {
                    // Written before it is read, so a delay of 0 returns the current sample.
                    lines[(size_t) ch][(size_t) writeIndex] = main[ch][i];
                    int r = writeIndex - delay;
                    if (r < 0)
                        r += delayLength;
                    main[ch][i] = gain * lines[(size_t) ch][(size_t) r];
                }

                // The write index wraps at delayLength, where it stays in range for the next
                // block.
                writeIndex += 1;
                if (writeIndex == delayLength)
                    writeIndex = 0;
            }
        }
    };

    void expectSameState (const GateEngine& e, const ReferenceGate& r, const std::string& where)
    {
        EXPECT_EQ (e.writeIndex, r.writeIndex) << where;
        EXPECT_EQ (e.gateOpen, r.gateOpen) << where;
        EXPECT_EQ (e.holdCounter, r.holdCounter) << where;
        EXPECT_EQ (e.holdSamples, r.holdSamples) << where;
        EXPECT_EQ (e.delayLength, r.delayLength) << where;

        const std::pair<const char*, std::pair<float, float>> floats[] = {
            { "meanSquare", { e.meanSquare, r.meanSquare } },
            { "fastEnvelopeDb", { e.fastEnvelopeDb, r.fastEnvelopeDb } },
            { "releaseEnvelopeDb", { e.releaseEnvelopeDb, r.releaseEnvelopeDb } },
            { "levelDb", { e.levelDb, r.levelDb } },
            { "gainDb", { e.gainDb.load(), r.gainDb } },
            { "bypassMix", { e.bypassMix.load(), r.bypassMix } },
            { "highPassOut[0]", { e.highPassOut[0], r.highPassOut[0] } },
            { "highPassOut[1]", { e.highPassOut[1], r.highPassOut[1] } },
            { "highPassPrevIn[0]", { e.highPassPrevIn[0], r.highPassPrevIn[0] } },
            { "highPassPrevIn[1]", { e.highPassPrevIn[1], r.highPassPrevIn[1] } },
            { "attackCoeff", { e.attackCoeff, r.attackCoeff } },
            { "detectorCoeff", { e.detectorCoeff, r.detectorCoeff } },
            { "releaseDbPerSample", { e.releaseDbPerSample, r.releaseDbPerSample } },
            { "fastFallDbPerSample", { e.fastFallDbPerSample, r.fastFallDbPerSample } },
            { "levelFallDbPerSample", { e.levelFallDbPerSample, r.levelFallDbPerSample } },
            { "gainOpenCoeff", { e.gainOpenCoeff, r.gainOpenCoeff } },
            { "gainCloseCoeff", { e.gainCloseCoeff, r.gainCloseCoeff } },
            { "highPassCoeff", { e.highPassCoeff, r.highPassCoeff } },
            { "bypassCoeff", { e.bypassCoeff, r.bypassCoeff } },
        };

        for (const auto& [name, values] : floats)
            EXPECT_EQ (bitsOf (values.first), bitsOf (values.second)) << name << " " << values.first << " vs " << values.second << " " << where;

        ASSERT_EQ (e.delayLines.size(), r.lines.size()) << where;

        // Vector == compares delay-line floats with ==, so a NaN in a line fails.
        for (size_t ch = 0; ch < r.lines.size(); ++ch)
            EXPECT_TRUE (e.delayLines[ch] == r.lines[ch]) << "delay line " << ch << " " << where;
    }

    struct OracleCase
    {
        const char* name;
        double sampleRate;
        int preparedChannels;
        int bufferChannels;
        int sidechainChannels; // 0: no side-chain
        std::vector<int> blockSizes;
        // Called with each block's index, so settings can change from block to block.
        std::function<Settings (int block)> settings;
    };

    std::vector<float> burstsFor (double sampleRate, uint32_t seed, double burstMs, double gapMs, int length)
    {
        // Each seed gets its own pitch: seed 1 gives 470 Hz and seed 7 gives 1490 Hz.
        return testsignals::bursts ({ sampleRate, 300.0 + 170.0 * seed, 0.25f, burstMs, gapMs, 0.0007f, seed }, length);
    }
}

class GateEngineOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P (GateEngineOracle, OutputAndStateMatchAStraightTranscriptionToTheBit)
{
    const auto& c = GetParam();
    // Signals use the same 48 kHz fallback as prepare for a zero rate.
    const double rate = c.sampleRate > 0.0 ? c.sampleRate : 48000.0;
    // At least 4096 samples or 750 ms: 36000 at 48 kHz, 4096 at 1 kHz.
    const int length = std::max (4096, (int) (0.75 * rate));

    std::vector<std::vector<float>> main, sidechain;

    for (int ch = 0; ch < c.bufferChannels; ++ch)
        main.push_back (burstsFor (rate, (uint32_t) ch + 1, 40.0, 110.0, length));

    for (int ch = 0; ch < c.sidechainChannels; ++ch)
        sidechain.push_back (burstsFor (rate, (uint32_t) ch + 7, 25.0, 70.0, length));

    GateEngine engine;
    ReferenceGate reference;
    c.settings (0).applyTo (engine);
    c.settings (0).applyTo (reference);
    engine.prepare (c.sampleRate, c.preparedChannels);
    reference.prepare (c.sampleRate, c.preparedChannels);
    expectSameState (engine, reference, "after prepare");

    auto engineBuffer = testsignals::makeBuffer (main);
    auto referenceBuffer = testsignals::makeBuffer (main);
    auto sidechainBuffer = testsignals::makeBuffer (sidechain);

    int start = 0;

    for (int block = 0; start < length; ++block)
    {
        // Block sizes cycle through the list; the last block is cut to what remains.
        const int n = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], length - start);
        const auto settings = c.settings (block);

        // Both gates get the same settings and coefficient update before each block, in the same
        // order.
        settings.applyTo (engine);
        engine.updateCoefficients();
        settings.applyTo (reference);
        reference.updateCoefficients();

        juce::AudioBuffer<float> engineBlock (engineBuffer.getArrayOfWritePointers(), c.bufferChannels, start, n);
        juce::AudioBuffer<float> scBlock;

        if (c.sidechainChannels > 0)
            scBlock.setDataToReferTo (sidechainBuffer.getArrayOfWritePointers(), c.sidechainChannels, start, n);

        engine.process (engineBlock, c.sidechainChannels > 0 ? &scBlock : nullptr);

        // Eight slots hold any buffer or side-chain channel count used here; the largest is 3.
        float* referenceChannels[8];
        const float* referenceSidechain[8];

        for (int ch = 0; ch < c.bufferChannels; ++ch)
            referenceChannels[ch] = referenceBuffer.getWritePointer (ch, start);

        for (int ch = 0; ch < c.sidechainChannels; ++ch)
            referenceSidechain[ch] = sidechainBuffer.getReadPointer (ch, start);

        // The side-chain's length is given as n, so whether it is used depends only on its channel
        // count.
        reference.process (referenceChannels, c.bufferChannels, n,
                           c.sidechainChannels > 0 ? referenceSidechain : nullptr, c.sidechainChannels, n);

        expectSameState (engine, reference, "after block " + std::to_string (block));

        // Stops at the first block that differs, so the report names where the two gates parted.
        if (::testing::Test::HasFailure())
            return;

        start += n;
    }

    for (int ch = 0; ch < c.bufferChannels; ++ch)
        EXPECT_TRUE (sameBits (engineBuffer, referenceBuffer, ch)) << "channel " << ch;

    // At least three opens and three closes show the bursts exercised both switches.
    EXPECT_GE (reference.opens, 3) << "the signal opens the gate several times";
    EXPECT_GE (reference.closes, 3) << "the signal closes the gate several times";
}

INSTANTIATE_TEST_SUITE_P (
    Settings, GateEngineOracle,
    ::testing::Values (
        OracleCase { "ConstructionSettingsStereo", 48000.0, 2, 2, 0, { 512 }, [] (int) { return Settings {}; } },
        OracleCase { "HardModeNoHoldNoLookaheadMonoAt44k", 44100.0, 1, 1, 0, { 1, 37, 480, 1000, 3 }, [] (int)
                     {
                         Settings s;
                         s.hardMode = true;
                         s.holdMs = 0.0f;
                         s.lookaheadMs = 0.0f;
                         s.attackMs = 0.05f;
                         s.releaseMs = 30.0f;
                         s.adaptAmount = 0.0f;
                         s.thresholdDb = -35.0f;
                         s.hysteresisDb = 6.0f;
                         s.rangeDb = 40.0f;
                         return s;
                     } },
        OracleCase { "StereoSidechainZeroTimesAndBypassFades", 48000.0, 2, 2, 2, { 256, 64 }, [] (int block)
                     {
                         Settings s;
                         // Zero times make those coefficients 1, and 0.5 ms of release is raised
                         // to 1 ms.
                         s.attackMs = 0.0f;
                         s.detectorMs = 0.0f;
                         s.releaseMs = 0.5f;
                         s.scHighPassHz = 20.0f;
                         s.lookaheadMs = 10.0f;
                         s.holdMs = 5.3f;
                         s.adaptAmount = 0.37f;
                         s.thresholdDb = -30.0f;
                         // The bypass target flips every 40 blocks, so the mix fades both ways
                         // mid-run.
                         s.bypassTarget = (block / 40) % 2 == 1 ? 1.0f : 0.0f;
                         return s;
                     } },
        OracleCase { "MovingSettingsExtraChannelThreeChannelSidechainAt96k", 96000.0, 2, 3, 3, { 128 }, [] (int block)
                     {
                         Settings s;
                         // The threshold steps from -60 to -33 dB in 3 dB steps, one step per
                         // block.
                         s.thresholdDb = -60.0f + (float) (block % 10) * 3.0f;
                         s.hysteresisDb = 0.0f;
                         // 25 ms at 96 kHz would be 2400 samples but is capped at 961.
                         s.lookaheadMs = 25.0f;
                         s.rangeDb = 100.0f;
                         s.detectorMs = 3.0f;
                         s.scHighPassHz = 1000.0f;
                         // Hard mode toggles every 50 blocks, changing the close coefficient and
                         // the ratio mid-run.
                         s.hardMode = (block / 50) % 2 == 1;
                         s.adaptAmount = 2.5f;
                         s.releaseMs = 80.0f;
                         return s;
                     } },
        OracleCase { "BadRateAndNoChannelsPrepared", 0.0, 0, 2, 0, { 300 }, [] (int) { return Settings {}; } },
        OracleCase { "DelayLineShorterThanABlockAt1kHz", 1000.0, 2, 2, 0, { 512, 7, 100 }, [] (int)
                     {
                         Settings s;
                         // At 1 kHz the line is 10 + 2 = 12 samples and 11 ms is 11 samples, the
                         // cap, so a 512-sample block wraps the line many times.
                         s.lookaheadMs = 11.0f;
                         s.holdMs = 5.0f;
                         return s;
                     } }),
    [] (const ::testing::TestParamInfo<OracleCase>& info) { return std::string (info.param.name); });
