// libFuzzer target: hands arbitrary bytes to a new processor as a saved state, then saves it,
// restores that into a second processor and saves again. Aborts (a finding) when a save is not a
// well-formed state, a parameter leaves its range, or the round trip changes a value.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }

    juce::MemoryBlock save (TesmarGateAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** A saved state: magic, length field of the total minus 9, a zero byte at the end, text that
        parses to a root named "PARAMS" in some letter case with a child for every parameter. */
    void checkSavedState (const juce::MemoryBlock& block, const TesmarGateAudioProcessor& processor)
    {
        const auto size = block.getSize();

        if (size <= 9)
            fail ("saved state too short");

        const auto* bytes = static_cast<const uint8_t*> (block.getData());

        if (std::memcmp (bytes, "VC2!", 4) != 0)
            fail ("saved state without magic");

        const auto length = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);

        if (length != size - 9 || bytes[size - 1] != 0)
            fail ("saved state with a wrong length field or no zero byte");

        const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length));

        if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
            fail ("saved state does not parse to a PARAMS root");

        for (auto* parameter : processor.getParameters())
        {
            const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;

            if (xml->getChildByAttribute ("id", id) == nullptr)
            {
                std::fprintf (stderr, "%s\n", xml->toString().toRawUTF8());
                fail ("saved state lacks a parameter's child");
            }
        }
    }

    void checkValuesInRange (const TesmarGateAudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const auto& range = ranged.getNormalisableRange();
            const auto value = processor.parameters.getRawParameterValue (ranged.paramID)->load();

            if (! std::isfinite (value) || value < range.start || value > range.end)
                fail ("a parameter left its range");
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree starts a timer, which needs the message manager. Never shut down: the
    // framework's own static objects may be gone by the time a static initialiser would do it.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    TesmarGateAudioProcessor first;
    first.setStateInformation (data, (int) size);
    checkValuesInRange (first);

    const auto saved = save (first);
    checkSavedState (saved, first);

    TesmarGateAudioProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    checkValuesInRange (second);

    for (auto* parameter : first.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;

        if (first.parameters.getRawParameterValue (id)->load() != second.parameters.getRawParameterValue (id)->load())
            fail ("a value changed on the round trip");
    }

    if (first.getUiSizePercent().toString() != second.getUiSizePercent().toString())
        fail ("uiSizePercent changed on the round trip");

    if (const auto again = save (second); again != saved)
    {
        std::fprintf (stderr, "first:  %s\nsecond: %s\n",
                      juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9).toRawUTF8(),
                      juce::String::fromUTF8 (static_cast<const char*> (again.getData()) + 8, (int) again.getSize() - 9).toRawUTF8());
        fail ("saving the restored state gave other bytes");
    }

    return 0;
}
