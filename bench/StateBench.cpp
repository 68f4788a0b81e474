// Cost of restoring a saved state and saving it again (setStateInformation, then
// getStateInformation into the same block), for the default state and for states built to be
// expensive (tests/processor/LimitStates.h), each at a tenth of a limit and at the limit (the
// argument, in tenths), the refused ones also at 1 MiB. Each is named for what it holds;
// "accepted" is 1 where the restore takes the state and 0 where it refuses it, and "text_bytes"
// is the length of its text.

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "processor/LimitStates.h"
#include "processor/ProcessorTestHelpers.h"

#include <string>

namespace
{
    using namespace limitstates;
    using processortest::binaryState;

    void initialiseJuceOnce()
    {
        static const bool initialised = [] { juce::initialiseJuce_GUI(); return true; }();
        juce::ignoreUnused (initialised);
    }

    void restoreAndSave (benchmark::State& state, std::string (*makeText) (int))
    {
        initialiseJuceOnce();
        const auto text = makeText ((int) state.range (0));
        const auto bytes = binaryState (text);

        TesmarGateAudioProcessor processor;
        juce::MemoryBlock saved;

        for (auto _ : state)
        {
            processor.setStateInformation (bytes.data(), (int) bytes.size());
            processor.getStateInformation (saved);
            benchmark::DoNotOptimize (saved.getData());
        }

        state.counters["text_bytes"] = (double) text.size();
        // A restore that takes the state replaces a window size set as a number with the text
        // the state holds, or with none.
        TesmarGateAudioProcessor probe;
        probe.setUiSizePercent (-1);
        probe.setStateInformation (bytes.data(), (int) bytes.size());

        state.counters["accepted"] = probe.getUiSizePercent().isInt() ? 0.0 : 1.0;
        state.SetBytesProcessed (state.iterations() * (int64_t) bytes.size());
    }

    /** A tenth of the limit, the limit, and (for the refused) 16 times the text limit: 1 MiB. */
    void refusedSizes (benchmark::internal::Benchmark* benchmark)   { benchmark->Arg (1)->Arg (10)->Arg (160); }
    void acceptedSizes (benchmark::internal::Benchmark* benchmark)  { benchmark->Arg (1)->Arg (10); }

    std::string defaultState (int) { return defaultStateWith ({}); }
}

BENCHMARK_CAPTURE (restoreAndSave, defaultState, defaultState)->Arg (0);
BENCHMARK_CAPTURE (restoreAndSave, binaryAttribute, binaryAttribute)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, unterminatedOpeners, unterminatedOpeners)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, unknownEntities, unknownEntities)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, characterReferences, characterReferences)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, attributesOfOneElement, attributesOfOneElement)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedNewAttributeNames, newAttributeNames)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostReferences, mostReferences)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostReferencesAfterALongRun, mostReferencesAfterALongRun)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostElements, mostElements)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedDeepestNesting, deepestNesting)->Apply (acceptedSizes);
