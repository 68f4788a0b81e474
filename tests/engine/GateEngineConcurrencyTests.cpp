/*
 * Runs the engine on a second thread while the test thread keeps reading the two atomics the
 * meters use, so ThreadSanitizer can watch both sides. The audio thread makes four passes over one
 * second of tone bursts in 512-sample blocks. The atomic flag ends the reading loop once the audio
 * thread is done. join comes before the checks, so every value read belongs to a finished run.
 */
#include <gtest/gtest.h>

#include "GateEngine.h"
#include "TestSignals.h"

#include <atomic>
#include <thread>

// The audio thread gates blocks while the message thread polls gainDb and bypassMix, as the
// editor's timer does; under ThreadSanitizer this must show no data race.
TEST (GateEngineConcurrency, MeterValuesCanBeReadWhileTheAudioThreadGates)
{
    GateEngine engine;
    engine.prepare (48000.0, 2);

    const int length = 48000;
    auto input = testsignals::makeBuffer (testsignals::bursts ({ 48000.0, 440.0, 0.5f, 20.0, 40.0, 0.001f, 3 }, length), 2);
    // Stops the reader once the audio thread's last block is done; a plain bool here would itself
    // be a race.
    std::atomic<bool> running { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);

        for (int pass = 0; pass < 4; ++pass)
        {
            for (int start = 0, index = 0; start + 512 <= length; start += 512, ++index)
            {
                // Flips the bypass target every 15 blocks so bypassMix keeps moving while it is
                // read.
                engine.bypassTarget = index % 30 < 15 ? 0.0f : 1.0f;
                engine.updateCoefficients();
                block.copyFrom (0, 0, input, 0, start, 512);
                block.copyFrom (1, 0, input, 1, start, 512);
                engine.process (block, nullptr);
            }
        }

        running.store (false);
    });

    float lowestGain = 0.0f, highestMix = 0.0f;
    long reads = 0;

    while (running.load())
    {
        // Relaxed loads are enough: the test needs untorn values, not ordering with other memory.
        const float gain = engine.gainDb.load (std::memory_order_relaxed);
        const float mix = engine.bypassMix.load (std::memory_order_relaxed);
        lowestGain = std::min (lowestGain, gain);
        highestMix = std::max (highestMix, mix);
        ++reads;
    }

    audio.join();

    EXPECT_GT (reads, 0);
    // Any value read must lie between -range and 0 dB, and the mix no higher than 1.
    EXPECT_GE (lowestGain, -engine.rangeDb);
    EXPECT_LE (highestMix, 1.0f);
}
