// Cost of one block through the processor's processBlock (thirteen parameter look-ups, the
// engine's coefficient update, the latency check, then the engine) next to the gate engine alone
// doing what its owner does per block (denormals flushed, coefficient update and process), stereo
// 48 kHz, at 64 and 512 frames. The time shown is per block; "frames/s" gives the rate. "ProcessorOverhead" runs
// processBlock on an empty block, where the engine returns at once: what the processor adds.

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "GateEngine.h"
#include "PluginProcessor.h"
#include "TestSignals.h"

namespace
{
    constexpr double processorBenchRate = 48000.0;
    constexpr int processorSignalLength = 2 * 48000;

    /** The parameter tree starts a timer, which needs the message manager. Never shut down: the
        framework's own static objects may be gone by the time a static initialiser would do it. */
    void initialiseJuceOnce()
    {
        static const bool initialised = [] { juce::initialiseJuce_GUI(); return true; }();
        juce::ignoreUnused (initialised);
    }

    /** Sine bursts over a noise floor, so the gate opens and closes. */
    const juce::AudioBuffer<float>& processorBenchSignal()
    {
        static const auto signal = testsignals::makeBuffer (
            { testsignals::bursts ({ processorBenchRate, 440.0, 0.3f, 60.0, 140.0, 0.001f, 11 }, processorSignalLength),
              testsignals::bursts ({ processorBenchRate, 550.0, 0.3f, 60.0, 140.0, 0.001f, 12 }, processorSignalLength) });
        return signal;
    }

    /** Copies consecutive blocks of the signal into one work buffer, as a host hands them over. */
    struct ProcessorBlockSource
    {
        explicit ProcessorBlockSource (int framesPerBlock) : frames (framesPerBlock), block (2, framesPerBlock) {}

        juce::AudioBuffer<float>& next()
        {
            const auto& input = processorBenchSignal();

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, frames);

            position += frames;

            if (position + frames > input.getNumSamples())
                position = 0;

            return block;
        }

        int frames;
        int position = 0;
        juce::AudioBuffer<float> block;
    };

    void BM_ProcessorProcessBlock (benchmark::State& state)
    {
        initialiseJuceOnce();
        const auto frames = (int) state.range (0);

        TesmarGateAudioProcessor processor;
        processor.prepareToPlay (processorBenchRate, frames);
        ProcessorBlockSource source (frames);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            auto& block = source.next();
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        state.counters["frames/s"] = benchmark::Counter ((double) frames, benchmark::Counter::kIsIterationInvariantRate);
    }

    void BM_EngineAlonePerBlock (benchmark::State& state)
    {
        const auto frames = (int) state.range (0);

        GateEngine gate;
        gate.prepare (processorBenchRate, 2);
        ProcessorBlockSource source (frames);

        for (auto _ : state)
        {
            auto& block = source.next();
            const juce::ScopedNoDenormals noDenormals; // as the processor runs it
            gate.updateCoefficients();
            gate.process (block, nullptr);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        state.counters["frames/s"] = benchmark::Counter ((double) frames, benchmark::Counter::kIsIterationInvariantRate);
    }

    void BM_ProcessorOverhead (benchmark::State& state)
    {
        initialiseJuceOnce();

        TesmarGateAudioProcessor processor;
        processor.prepareToPlay (processorBenchRate, 512);
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            processor.processBlock (empty, midi);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (BM_ProcessorProcessBlock)->Arg (64)->Arg (512);
BENCHMARK (BM_EngineAlonePerBlock)->Arg (64)->Arg (512);
BENCHMARK (BM_ProcessorOverhead);
