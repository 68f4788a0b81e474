// libFuzzer target: hands arbitrary bytes to a new processor as a saved state, then saves it,
// restores that into a second processor and saves again. Aborts (a finding) when a save is not a
// well-formed state, a parameter leaves its range, a saved child's value is not its parameter's
// value, or the round trip changes a value. Beside that it checks the restore path's two helpers
// against the framework where the framework can be trusted: the parser guard's dry run must find
// the elements and nesting that the parser builds, and the number reader must read every "value"
// text of the input as the framework does, where the framework's reading is sound.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "StateNumbers.h"
#include "XmlParseGuard.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

/** The lowest stack address this thread has reached, kept by the coverage instrumentation
    (-fsanitize=fuzzer on Linux includes -fsanitize-coverage=stack-depth). libFuzzer takes its
    distance from the stack where it calls the target as a feature of each input. */
extern "C" __attribute__ ((tls_model ("initial-exec"))) thread_local uintptr_t __sancov_lowest_stack;

namespace
{
    /** Set when TESMAR_FUZZ_FIXED_STACK_DEPTH is "1": every input then reports the same stack
        depth. The depth libFuzzer measures moves by a few bytes with the alignment of the stack
        where the process starts (AddressSanitizer aligns frames to 32 bytes), that is with the
        size of the environment, so runs from a fixed seed would differ from one environment to
        the next. */
    bool fixedStackDepth = false;

    /** Takes the stack-depth mark as it is when made (the instrumentation has lowered it to the
        frame of the function that makes it, a fixed distance from libFuzzer's) and, with
        fixedStackDepth, puts it back when destroyed, which hides how deep the work went. */
    struct StackDepthMark
    {
        const uintptr_t atStart = __sancov_lowest_stack;

        ~StackDepthMark()
        {
            if (fixedStackDepth)
                __sancov_lowest_stack = atStart;
        }
    };

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }

    /** The length field of a saved state: bytes 4 to 7, little-endian. */
    uint32_t lengthField (const uint8_t* bytes)
    {
        return (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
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

        const auto length = lengthField (bytes);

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

    /** Every parameter's last child in a saved state holds the parameter's value (the one the
        parameter tree follows), and every child naming a parameter holds a number in its range. */
    void checkSavedValuesAreTheParameters (const juce::MemoryBlock& block, const TesmarGateAudioProcessor& processor)
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));

        for (auto* parameter : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const juce::XmlElement* last = nullptr;

            for (auto* child : xml->getChildIterator())
            {
                if (child->getStringAttribute ("id") != ranged.paramID)
                    continue;

                const auto value = child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

                if (! (value >= ranged.getNormalisableRange().start && value <= ranged.getNormalisableRange().end))
                    fail ("a saved child holds a value outside its parameter's range");

                last = child;
            }

            if (last != nullptr && (float) last->getDoubleAttribute ("value") != processor.parameters.getRawParameterValue (ranged.paramID)->load())
            {
                std::fprintf (stderr, "%s\n", xml->toString().toRawUTF8());
                fail ("a saved child's value is not its parameter's value");
            }
        }
    }

    int depthOf (const juce::XmlElement& element)
    {
        int deepest = 0;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, depthOf (*child));

        return deepest + 1;
    }

    int elementsIn (const juce::XmlElement& element)
    {
        int count = 1;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                count += elementsIn (*child);

        return count;
    }

    /** True when the framework reads the text as a double without undefined behaviour: no more
        than nine digits after an exponent's leading zeros, and a mantissa far too short for its
        extra digits to carry the exponent past an int. */
    bool frameworkReadsSoundly (const juce::String& text)
    {
        if (text.length() > 1000)
            return false;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c != 'e' && c != 'E')
                continue;

            if (*p == '-' || *p == '+')
                ++p;

            while (*p == '0')
                ++p;

            int digits = 0;

            while (p.isDigit())
            {
                ++p;
                ++digits;
            }

            if (digits > 9)
                return false;
        }

        return true;
    }

    /** The guard's dry run finds what the parser builds: when the guard lets the text through
        and the parser accepts it, the same number of elements, and the nesting of the elements
        whose content was read (the deepest element may have had none). The number reader reads
        each "value" of a parameter's child as the framework does, where that reading is sound. */
    void checkRestoreHelpersAgainstTheFramework (const uint8_t* data, size_t size)
    {
        if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
            return;

        const auto length = (int) lengthField (data);

        if (length <= 0)
            return;

        const auto* text = reinterpret_cast<const char*> (data + 8);
        const auto numBytes = juce::jmin (length, (int) size - 8);

        if (! XmlParseGuard::isSafeToParse (text, numBytes))
            return;

        const auto string = juce::String::fromUTF8 (text, numBytes);
        const auto findings = XmlParseGuard::examine (string);
        const auto xml = juce::parseXML (string);

        if (xml == nullptr)
            return;

        const auto depth = depthOf (*xml);

        if (findings.elements != elementsIn (*xml) || findings.depth > depth || findings.depth < depth - 1)
        {
            std::fprintf (stderr, "guard: %d elements, depth %d; parser: %d elements, depth %d\n",
                          findings.elements, findings.depth, elementsIn (*xml), depth);
            fail ("the parser guard's dry run differs from the parser");
        }

        for (auto* child : xml->getChildIterator())
        {
            if (! child->hasAttribute ("value"))
                continue;

            const auto& value = child->getStringAttribute ("value");

            if (! frameworkReadsSoundly (value))
                continue;

            const auto ours = StateNumbers::readDouble (value.getCharPointer());
            const auto framework = value.getDoubleValue();

            if (std::memcmp (&ours, &framework, sizeof (double)) != 0 && ! (std::isnan (ours) && std::isnan (framework)))
            {
                std::fprintf (stderr, "\"%s\": ours %.17g, the framework's %.17g\n", value.toRawUTF8(), ours, framework);
                fail ("the number reader differs from the framework");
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

    if (const auto* fixed = std::getenv ("TESMAR_FUZZ_FIXED_STACK_DEPTH"))
        fixedStackDepth = std::strcmp (fixed, "1") == 0;

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    // Made first, so destroyed last, after the processors.
    const StackDepthMark stackDepthMark;

    checkRestoreHelpersAgainstTheFramework (data, size);

    TesmarGateAudioProcessor first;
    first.setStateInformation (data, (int) size);
    checkValuesInRange (first);

    const auto saved = save (first);
    checkSavedState (saved, first);
    checkSavedValuesAreTheParameters (saved, first);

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
