// Cost of restoring a saved state and saving it again (setStateInformation, then
// getStateInformation into the same block), for the default state and for states built to be
// expensive, each at a tenth of a limit and at the limit (the argument, in tenths). Each is named
// for what it holds; "accepted" is 1 where the restore takes the state and 0 where it refuses it,
// and "text_bytes" is the length of its text.
//
// Refused whole by what they hold, at a tenth of the text limit, at the limit and at 1 MiB: an
// attribute named "base64:..." declaring 400 MB; a tag followed by comment and instruction
// openers that never end; a document type with many tokens and many references to an entity it
// does not declare; one attribute value made of character references; one element with many
// attributes. Accepted: elements of 64 attributes, every name new, up to the limit on attributes
// in all; values of the most references allowed, up to the text limit; empty elements up to the
// limit on elements; chains of elements nested as deep as allowed, up to the limit on elements.

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "StateLimits.h"
#include "processor/ProcessorTestHelpers.h"

#include <string>

namespace
{
    using processortest::binaryState;
    using processortest::xmlDeclaration;

    void initialiseJuceOnce()
    {
        static const bool initialised = [] { juce::initialiseJuce_GUI(); return true; }();
        juce::ignoreUnused (initialised);
    }

    /** The text of a new processor's state. */
    std::string defaultText()
    {
        TesmarGateAudioProcessor processor;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    /** The default state with more inside its root, where its end tag was. */
    std::string defaultTextWith (const std::string& more)
    {
        auto text = defaultText();
        return text.insert (text.size() - std::string ("</PARAMS>").size(), more);
    }

    /** prefix, then as many units as fit in a text of `length` bytes with the suffix. */
    std::string repeatedTo (int length, const std::string& prefix, const std::string& unit, const std::string& suffix)
    {
        auto text = prefix;

        while (text.size() + unit.size() + suffix.size() <= (size_t) length)
            text += unit;

        return text + suffix;
    }

    /** The text length at the given tenths of the limit. */
    int textBytes (int tenths) { return StateLimits::maxTextBytes / 10 * tenths; }

    std::string binaryAttribute (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS base64:x=\"400000000.", "A", "\"/>");
    }

    std::string unterminatedOpeners (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS uiSizePercent=\"50\" ", "<!--x=\"<?x=\"", "");
    }

    std::string unknownEntities (int tenths)
    {
        const auto half = textBytes (tenths) / 2;
        return repeatedTo (half, "<!DOCTYPE PARAMS [", "a ", "]>")
             + repeatedTo (half, "<PARAMS x=\"", "&b;", "\"/>");
    }

    std::string characterReferences (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS x=\"", "&#65;", "\"/>");
    }

    std::string attributesOfOneElement (int tenths)
    {
        std::string text = "<PARAMS";

        for (int i = 0; text.size() + 16 < (size_t) textBytes (tenths); ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    }

    /** The default state with as many of the pieces made by makePiece (called with 0, 1, ...)
        as it takes in all `count` of what they hold, `perPiece` to a piece. */
    template <typename MakePiece>
    std::string defaultTextWithPieces (int count, int perPiece, MakePiece&& makePiece)
    {
        std::string more;

        for (int piece = 0; count > 0; ++piece, count -= perPiece)
            more += makePiece (piece, std::min (count, perPiece));

        return defaultTextWith (more);
    }

    /** Attributes, every name new, 64 to an element, at tenths of the limit on attributes in all
        (less the default state's 26, and the window size that a restore counts as chosen). */
    std::string newAttributeNames (int tenths)
    {
        const auto perElement = StateLimits::maxAttributesPerElement;

        return defaultTextWithPieces ((StateLimits::maxAttributes - 27) / 10 * tenths, perElement, [perElement] (int piece, int count)
        {
            std::string element = "<e";

            for (int i = 0; i < count; ++i)
                element += " n" + std::to_string (piece * perElement + i) + "=\"\"";

            return element + "/>";
        });
    }

    /** Values of the most references allowed, at tenths of the text limit (less room for the
        longest values and a window size, as a restore counts the state). */
    std::string mostReferences (int tenths)
    {
        std::string element = "<e v=\"";

        for (int i = 0; i < StateLimits::maxReferencesPerValue; ++i)
            element += "&#233;";

        element += "\"/>";
        const auto room = textBytes (tenths) - (int) defaultText().size() - 512;
        return defaultTextWithPieces (room / (int) element.size(), 1, [&element] (int, int) { return element; });
    }

    /** Empty elements at tenths of the limit on elements (less the default state's). */
    std::string mostElements (int tenths)
    {
        return defaultTextWithPieces ((StateLimits::maxElements - 14) / 10 * tenths, 1, [] (int, int) { return std::string ("<e/>"); });
    }

    /** Chains of elements each nested as deep as allowed below the root, at tenths of the limit
        on elements. */
    std::string deepestNesting (int tenths)
    {
        const auto levels = StateLimits::maxDepth - 1;

        return defaultTextWithPieces ((StateLimits::maxElements - 14) / 10 * tenths, levels, [] (int, int count)
        {
            std::string chain;

            for (int i = 0; i < count - 1; ++i)
                chain += "<a>";

            chain += "<a/>";

            for (int i = 0; i < count - 1; ++i)
                chain += "</a>";

            return chain;
        });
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

    std::string defaultState (int) { return defaultText(); }
}

BENCHMARK_CAPTURE (restoreAndSave, defaultState, defaultState)->Arg (0);
BENCHMARK_CAPTURE (restoreAndSave, binaryAttribute, binaryAttribute)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, unterminatedOpeners, unterminatedOpeners)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, unknownEntities, unknownEntities)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, characterReferences, characterReferences)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, attributesOfOneElement, attributesOfOneElement)->Apply (refusedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedNewAttributeNames, newAttributeNames)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostReferences, mostReferences)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostElements, mostElements)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedDeepestNesting, deepestNesting)->Apply (acceptedSizes);
