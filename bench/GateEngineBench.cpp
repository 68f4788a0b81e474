// Cost of gating stereo 48 kHz audio in 512-frame blocks, in time per stereo frame
// ("time_per_frame"), for the gate engine and two references measured on the same signals:
//   floor      only the three transcendental calls the engine makes per frame (sqrt, log10, pow);
//   NoiseGate  juce::dsp::NoiseGate at comparable settings.
// Each iteration copies one block of the signal into a work buffer (as a host would hand it over),
// then gates it; the engine also recomputes its coefficients per block, as its owner does.

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "GateEngine.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double benchSampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int signalLength = 4 * 48000;

    enum class Signal
    {
        bursts,      // -10 dBFS sine bursts (60 ms on, 140 ms off) over a -60 dBFS noise floor: the gate opens and closes
        steadyOpen,  // a -20 dBFS sine over the noise floor: the gate stays open
        steadyClosed // the -60 dBFS noise floor alone: the gate stays closed, the expander works
    };

    juce::AudioBuffer<float> makeSignal (Signal signal)
    {
        std::vector<std::vector<float>> channels;

        for (uint32_t seed : { 1u, 2u })
        {
            auto floor = testsignals::noise (signalLength, 0.001f, seed);

            if (signal == Signal::bursts)
            {
                floor = testsignals::bursts ({ benchSampleRate, 440.0 + 110.0 * seed, 0.3f, 60.0, 140.0, 0.001f, seed }, signalLength);
            }
            else if (signal == Signal::steadyOpen)
            {
                const auto tone = testsignals::sine (1000.0, benchSampleRate, signalLength, 0.1f);

                for (size_t i = 0; i < floor.size(); ++i)
                    floor[i] += tone[i];
            }

            channels.push_back (std::move (floor));
        }

        return testsignals::makeBuffer (channels);
    }

    const juce::AudioBuffer<float>& signalFor (Signal signal)
    {
        static const juce::AudioBuffer<float> signals[] = { makeSignal (Signal::bursts),
                                                            makeSignal (Signal::steadyOpen),
                                                            makeSignal (Signal::steadyClosed) };
        return signals[(int) signal];
    }

    /** Hands out consecutive blocks of a signal, wrapping at its end. */
    struct BlockSource
    {
        explicit BlockSource (Signal signal) : input (signalFor (signal)) {}

        juce::AudioBuffer<float>& next()
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);

            position += blockSize;

            if (position + blockSize > input.getNumSamples())
                position = 0;

            return block;
        }

        const juce::AudioBuffer<float>& input;
        juce::AudioBuffer<float> block { 2, blockSize };
        int position = 0;
    };

    /** Reports the CPU time per stereo frame ("time_per_frame", shown in ns) and frames per second. */
    void reportPerFrame (benchmark::State& state)
    {
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
        state.counters["time_per_frame"] = benchmark::Counter (blockSize,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void gateEngine (benchmark::State& state, Signal signal)
    {
        const juce::ScopedNoDenormals noDenormals;
        BlockSource source (signal);
        GateEngine engine;
        engine.prepare (benchSampleRate, 2);

        for (auto _ : state)
        {
            auto& block = source.next();

            // The owner writes every setting and recomputes the coefficients once per block.
            engine.thresholdDb = -55.0f;
            engine.hysteresisDb = 3.0f;
            engine.rangeDb = 70.0f;
            engine.attackMs = 1.0f;
            engine.holdMs = 20.0f;
            engine.releaseMs = 400.0f;
            engine.lookaheadMs = 3.0f;
            engine.scHighPassHz = 120.0f;
            engine.detectorMs = 8.0f;
            engine.adaptAmount = 1.0f;
            engine.hardMode = false;
            engine.updateCoefficients();
            engine.bypassTarget = 0.0f;

            engine.process (block, nullptr);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        reportPerFrame (state);
    }

    // Only the engine's three transcendental calls per frame, on a mono mix of the same signal:
    // the square root of a square, the log of that amplitude (when positive) and a power of ten.
    void transcendentalFloor (benchmark::State& state, Signal signal)
    {
        const juce::ScopedNoDenormals noDenormals;
        BlockSource source (signal);

        for (auto _ : state)
        {
            auto& block = source.next();
            const float* left = block.getReadPointer (0);
            const float* right = block.getReadPointer (1);
            float sum = 0.0f;

            for (int i = 0; i < blockSize; ++i)
            {
                const float x = (left[i] + right[i]) * 0.5f;
                const float amplitude = std::sqrt (x * x);
                const float levelDb = amplitude > 0.0f ? std::log10 (amplitude) * 20.0f : -140.0f;
                sum += levelDb + std::pow (10.0f, levelDb * 0.05f);
            }

            benchmark::DoNotOptimize (sum);
        }

        reportPerFrame (state);
    }

    void juceNoiseGate (benchmark::State& state, Signal signal)
    {
        const juce::ScopedNoDenormals noDenormals;
        BlockSource source (signal);
        juce::dsp::NoiseGate<float> gate;
        gate.setThreshold (-55.0f);
        gate.setRatio (4.0f);
        gate.setAttack (1.0f);
        gate.setRelease (400.0f);
        gate.prepare ({ benchSampleRate, (juce::uint32) blockSize, 2 });

        for (auto _ : state)
        {
            auto& block = source.next();
            juce::dsp::AudioBlock<float> audioBlock (block);
            gate.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        reportPerFrame (state);
    }
}

BENCHMARK_CAPTURE (gateEngine, bursts, Signal::bursts);
BENCHMARK_CAPTURE (transcendentalFloor, bursts, Signal::bursts);
BENCHMARK_CAPTURE (juceNoiseGate, bursts, Signal::bursts);
BENCHMARK_CAPTURE (gateEngine, steadyOpen, Signal::steadyOpen);
BENCHMARK_CAPTURE (transcendentalFloor, steadyOpen, Signal::steadyOpen);
BENCHMARK_CAPTURE (juceNoiseGate, steadyOpen, Signal::steadyOpen);
BENCHMARK_CAPTURE (gateEngine, steadyClosed, Signal::steadyClosed);
BENCHMARK_CAPTURE (transcendentalFloor, steadyClosed, Signal::steadyClosed);
BENCHMARK_CAPTURE (juceNoiseGate, steadyClosed, Signal::steadyClosed);
