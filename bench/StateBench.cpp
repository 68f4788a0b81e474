// Cost of restoring a saved state and saving it again (setStateInformation, then
// getStateInformation into the same block), for the default state and for states built to be
// expensive, each at a tenth of the text limit, at the limit, and at 1 MiB. Each is named for
// what it holds; "accepted" is 1 where the restore takes the state and 0 where it refuses it.
//
// Refused whole by what they hold: an attribute named "base64:..." declaring 400 MB; a tag
// followed by comment and instruction openers that never end; a document type with many tokens
// and many references to an entity it does not declare; one attribute value made of character
// references; one element with many attributes. Accepted, at what the limits allow: elements of
// 64 attributes, every name new; values of the most references allowed; the most elements; the
// deepest nesting.

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "StateLimits.h"
#include "XmlParseGuard.h"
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

    std::string binaryAttribute (int length)
    {
        return repeatedTo (length, "<PARAMS base64:x=\"400000000.", "A", "\"/>");
    }

    std::string unterminatedOpeners (int length)
    {
        return repeatedTo (length, "<PARAMS uiSizePercent=\"50\" ", "<!--x=\"<?x=\"", "");
    }

    std::string unknownEntities (int length)
    {
        const auto half = length / 2;
        return repeatedTo (half, "<!DOCTYPE PARAMS [", "a ", "]>")
             + repeatedTo (length - half, "<PARAMS x=\"", "&b;", "\"/>");
    }

    std::string characterReferences (int length)
    {
        return repeatedTo (length, "<PARAMS x=\"", "&#65;", "\"/>");
    }

    std::string attributesOfOneElement (int length)
    {
        std::string text = "<PARAMS";

        for (int i = 0; text.size() + 16 < (size_t) length; ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    }

    /** Up to `length` bytes of more text for the default state, in pieces that each hold the
        given number of units, ending when any limit would be passed. */
    template <typename MakePiece>
    std::string acceptedPieces (int length, MakePiece&& makePiece)
    {
        std::string more;

        for (int i = 0;; ++i)
        {
            const auto piece = makePiece (i);
            const auto candidate = defaultTextWith (more + piece);

            if ((int) candidate.size() > length || ! XmlParseGuard::isSafeToParse (candidate.data(), (int) candidate.size()))
                return defaultTextWith (more);

            more += piece;
        }
    }

    std::string newAttributeNames (int length)
    {
        return acceptedPieces (length, [] (int piece)
        {
            std::string element = "<e";

            for (int i = 0; i < StateLimits::maxAttributesPerElement; ++i)
                element += " n" + std::to_string (piece * StateLimits::maxAttributesPerElement + i) + "=\"\"";

            return element + "/>";
        });
    }

    std::string mostReferences (int length)
    {
        return acceptedPieces (length, [] (int)
        {
            std::string element = "<e v=\"";

            for (int i = 0; i < StateLimits::maxReferencesPerValue; ++i)
                element += "&#233;";

            return element + "\"/>";
        });
    }

    std::string mostElements (int length)
    {
        return acceptedPieces (length, [] (int) { return std::string ("<e/>"); });
    }

    std::string deepestNesting (int length)
    {
        // Chains of nested elements, each as deep as allowed below the root.
        const auto levels = StateLimits::maxDepth - 1;
        std::string chain;

        for (int i = 0; i < levels - 1; ++i)
            chain += "<a>";

        chain += "<a/>";

        for (int i = 0; i < levels - 1; ++i)
            chain += "</a>";

        return acceptedPieces (length, [&chain] (int) { return chain; });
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
        state.counters["accepted"] = XmlParseGuard::isSafeToParse (text.data(), (int) text.size()) ? 1.0 : 0.0;
        state.SetBytesProcessed (state.iterations() * (int64_t) bytes.size());
    }

    void stateSizes (benchmark::internal::Benchmark* benchmark)
    {
        benchmark->Arg (StateLimits::maxTextBytes / 10)->Arg (StateLimits::maxTextBytes)->Arg (1 << 20);
    }

    void acceptedSizes (benchmark::internal::Benchmark* benchmark)
    {
        benchmark->Arg (StateLimits::maxTextBytes / 10)->Arg (StateLimits::maxTextBytes);
    }

    std::string defaultState (int) { return defaultText(); }
}

BENCHMARK_CAPTURE (restoreAndSave, defaultState, defaultState)->Arg (0);
BENCHMARK_CAPTURE (restoreAndSave, binaryAttribute, binaryAttribute)->Apply (stateSizes);
BENCHMARK_CAPTURE (restoreAndSave, unterminatedOpeners, unterminatedOpeners)->Apply (stateSizes);
BENCHMARK_CAPTURE (restoreAndSave, unknownEntities, unknownEntities)->Apply (stateSizes);
BENCHMARK_CAPTURE (restoreAndSave, characterReferences, characterReferences)->Apply (stateSizes);
BENCHMARK_CAPTURE (restoreAndSave, attributesOfOneElement, attributesOfOneElement)->Apply (stateSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedNewAttributeNames, newAttributeNames)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostReferences, mostReferences)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedMostElements, mostElements)->Apply (acceptedSizes);
BENCHMARK_CAPTURE (restoreAndSave, acceptedDeepestNesting, deepestNesting)->Apply (acceptedSizes);
