// libFuzzer target: hands arbitrary bytes to a new processor as a saved state, then saves it,
// restores that into a second processor and saves again. Aborts (a finding) when a save is not a
// well-formed state, a parameter leaves its range, a parameter or its saved child does not hold
// the value worked out from the input (its default where the input is refused), or the round trip
// changes a value. Where the parser guard passes the input, it also checks that the framework's
// parser builds, element by element, what the guard read, that the next save holds every element
// and attribute of the input as it came (but for the parameters' values), and that the number
// reader reads every "value" text as the framework does, where the framework's reading is sound.
// It measures what restoring and saving again allocate, and fails when that grows beyond a fixed
// multiple of the state's size; slow inputs and large allocations are findings too, through
// libFuzzer's -timeout and -malloc_limit_mb.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
#include "StateLimits.h"
#include "StateNumbers.h"
#include "XmlParseGuard.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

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

    /** Set when TESMAR_FUZZ_REPORT_COST is "1": each input's cost is printed, so that the cost
        of chosen states can be measured (run the fuzzer on their files). */
    bool reportCost = false;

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

    /** What this thread allocates while `on`: bytes in all, and the most bytes alive at once
        (counted from where the metering started). Kept by the sanitizer's allocation hooks. */
    struct AllocationMeter
    {
        bool on;
        size_t allocated;
        std::ptrdiff_t live, peak;
    };

    __attribute__ ((tls_model ("initial-exec"))) thread_local AllocationMeter meter {};

    void meterAllocation (const volatile void*, size_t size)
    {
        if (! meter.on)
            return;

        meter.allocated += size;
        meter.live += (std::ptrdiff_t) size;
        meter.peak = std::max (meter.peak, meter.live);
    }

    void meterFree (const volatile void* block)
    {
        if (meter.on && block != nullptr)
            meter.live -= (std::ptrdiff_t) __sanitizer_get_allocated_size (const_cast<const void*> (block));
    }

    void startMetering() { meter = { true, 0, 0, 0 }; }
    void stopMetering()  { meter.on = false; }

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }

    /** What restoring a state and saving it again may allocate for each byte of the state, in
        all and at most at once, beyond a fixed allowance for a processor's own small states.
        StateLimits keeps every cost of the framework's linear in the state; the costliest it
        allows is a value whose references follow a long run of text, which the parser copies up to
        2 × maxReferencesPerValue + 1 times. Measured on the seeds at every limit (corpus/limit-*):
        at most 136 bytes in all and 58 at once a byte of the state. Work that grows faster than
        the state (text copied again and again, more built than the state holds) goes past these
        bounds long before it takes seconds, and shows to the byte, the same on every run. */
    constexpr size_t allocatedPerByte = 256, livePerByte = 64, allowance = 1 << 20;

    static_assert (2 * StateLimits::maxReferencesPerValue + 1 < allocatedPerByte,
                   "the limit on references lets the parser's copies alone go past the cost bound");

    void checkCostOfRestoreAndSave (size_t stateSize)
    {
        if (reportCost)
            std::fprintf (stderr, "cost: a state of %zu bytes: %zu bytes allocated in all (%.1f a byte), %td at most at once (%.1f a byte)\n",
                          stateSize, meter.allocated, (double) meter.allocated / (double) stateSize,
                          meter.peak, (double) meter.peak / (double) stateSize);

        if (meter.allocated > allocatedPerByte * stateSize + allowance || (size_t) meter.peak > livePerByte * stateSize + allowance)
        {
            std::fprintf (stderr, "a state of %zu bytes: %zu bytes allocated in all, %td at most at once\n",
                          stateSize, meter.allocated, meter.peak);
            fail ("restoring and saving again allocated too much for the state's size");
        }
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

    /** The last of the root's children whose "id" names the parameter: the one the parameter
        tree follows, whatever its tag. */
    const juce::XmlElement* followedChild (const juce::XmlElement& root, const juce::String& paramID)
    {
        const juce::XmlElement* last = nullptr;

        for (auto* child : root.getChildIterator())
            if (child->getStringAttribute ("id") == paramID)
                last = child;

        return last;
    }

    /** What a parameter must hold, in its own units, after a new processor restored the input:
        where the restore took the input and the parameter's followed child has a "value" that is
        a number, that number brought into the parameter's range and onto its steps; otherwise its
        default. Worked out from the input alone, so that a restore following another child, or a
        save writing a value other than the restored one, shows. */
    float expectedValue (const juce::RangedAudioParameter& parameter, const juce::XmlElement* taken)
    {
        const auto* child = taken != nullptr ? followedChild (*taken, parameter.paramID) : nullptr;
        const auto number = child != nullptr && child->hasAttribute ("value")
                                ? StateNumbers::readDouble (child->getStringAttribute ("value").getCharPointer())
                                : std::numeric_limits<double>::quiet_NaN();
        const auto normalised = std::isnan (number) ? parameter.getDefaultValue() : parameter.convertTo0to1 ((float) number);
        return parameter.convertFrom0to1 (normalised);
    }

    /** Equal but for the last bits of a float: the parameter tree converts a value to its
        normalised form and back more than once. */
    bool nearlyEqual (float a, float b)
    {
        return std::abs (a - b) <= 1.0e-6f * std::max (1.0f, std::abs (b));
    }

    /** Every parameter holds the value worked out from the input, and so does its followed child
        in the saved state; every child naming a parameter holds a number in the parameter's range. */
    void checkParametersTookTheInput (const juce::XmlElement* taken, const juce::MemoryBlock& block,
                                      const TesmarGateAudioProcessor& processor)
    {
        const auto saved = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));

        for (auto* parameter : processor.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const auto& range = ranged.getNormalisableRange();
            const auto expected = expectedValue (ranged, taken);
            const auto held = processor.parameters.getRawParameterValue (ranged.paramID)->load();

            for (auto* child : saved->getChildIterator())
            {
                if (child->getStringAttribute ("id") != ranged.paramID)
                    continue;

                const auto value = child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

                if (! (value >= range.start && value <= range.end))
                    fail ("a saved child holds a value outside its parameter's range");
            }

            const auto savedValue = (float) followedChild (*saved, ranged.paramID)->getDoubleAttribute ("value");

            if (! nearlyEqual (held, expected) || ! nearlyEqual (savedValue, expected))
            {
                std::fprintf (stderr, "%s: expected %.9g from the input, the parameter holds %.9g, the save writes %.9g\n",
                              ranged.paramID.toRawUTF8(), (double) expected, (double) held, (double) savedValue);
                fail ("a parameter or its saved child does not hold the value the input gives it");
            }
        }
    }

    /** One element as the guard read it or as the parser built it. */
    struct ElementShape
    {
        juce::String name;
        int depth = 0;
        juce::StringArray attributeNames;

        bool operator== (const ElementShape& other) const
        {
            return name == other.name && depth == other.depth && attributeNames == other.attributeNames;
        }

        juce::String describe() const
        {
            return "<" + name + "> at depth " + juce::String (depth) + " with attributes ["
                 + attributeNames.joinIntoString (" ") + "]";
        }
    };

    /** The elements the guard reads, in document order. */
    struct GuardElements final : XmlParseGuard::ElementListener
    {
        std::vector<ElementShape> elements;

        void element (std::string_view name, int depth, const std::string_view* attributeNames, int numAttributes) override
        {
            const auto toString = [] (std::string_view text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); };
            ElementShape shape { toString (name), depth, {} };

            for (int i = 0; i < numAttributes; ++i)
                shape.attributeNames.add (toString (attributeNames[i]));

            elements.push_back (std::move (shape));
        }
    };

    /** The elements of a parsed tree in document order; a text element fails the check. */
    void collectParsedElements (const juce::XmlElement& element, int depth, std::vector<ElementShape>& elements)
    {
        if (element.isTextElement())
            fail ("the parser built a text element from a text the guard passed");

        ElementShape shape { element.getTagName(), depth, {} };

        for (int i = 0; i < element.getNumAttributes(); ++i)
            shape.attributeNames.add (element.getAttributeName (i));

        elements.push_back (std::move (shape));

        for (auto* child : element.getChildIterator())
            collectParsedElements (*child, depth + 1, elements);
    }

    /** True when the framework reads the text as a double soundly, however long it is. It
        reads whitespace, a sign, "nan" or "inf", or digits with an optional decimal point and
        exponent, and goes wrong in two places only: an exponent of more than nine digits after
        its leading zeros overflows an int (undefined behaviour), and without an exponent, more
        than 999 digits of the integer part beyond its first 18 significant ones make an exponent
        that it writes as three digits, wrongly. */
    bool frameworkReadsSoundly (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        // An optional sign and leading zeros, then how many digits follow.
        const auto digitsAfterSignAndZeros = [&p]
        {
            if (*p == '-' || *p == '+')
                ++p;

            while (*p == '0')
                ++p;

            int digits = 0;

            for (; p.isDigit(); ++p)
                ++digits;

            return digits;
        };

        const auto integerDigits = digitsAfterSignAndZeros();

        if (*p == '.')
            for (++p; p.isDigit(); ++p) {}

        if (*p != 'e' && *p != 'E')
            return integerDigits - 18 <= 999;

        ++p;
        return digitsAfterSignAndZeros() <= 9;
    }

    /** When the guard passes a text, the parser reads it and builds what the guard read: the
        same elements in the same order, each with the same name, depth and attribute names, and
        no text. Returns the parsed element then, or nullptr when the guard refuses the text or
        the bytes are no saved state. */
    std::unique_ptr<juce::XmlElement> checkGuardAgainstTheParser (const uint8_t* data, size_t size)
    {
        if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
            return nullptr;

        const auto length = (int) lengthField (data);

        if (length <= 0)
            return nullptr;

        const auto* text = reinterpret_cast<const char*> (data + 8);
        GuardElements guardElements;
        const auto findings = XmlParseGuard::examine (text, juce::jmin (length, (int) size - 8), &guardElements);

        if (! findings.safe)
            return nullptr;

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, findings.textLength));

        if (xml == nullptr)
            fail ("the parser refused a text the guard passed");

        std::vector<ElementShape> parsed;
        collectParsedElements (*xml, 1, parsed);
        const auto& guard = guardElements.elements;

        for (size_t i = 0; i < std::max (guard.size(), parsed.size()); ++i)
        {
            if (i < guard.size() && i < parsed.size() && guard[i] == parsed[i])
                continue;

            std::fprintf (stderr, "element %zu: the guard read %s, the parser built %s\n", i,
                          i < guard.size() ? guard[i].describe().toRawUTF8() : "nothing",
                          i < parsed.size() ? parsed[i].describe().toRawUTF8() : "nothing");
            fail ("the parser built something else than the guard read");
        }

        return xml;
    }

    /** The number reader reads each "value" of the root's children as the framework does, where
        the framework's reading is sound. */
    void checkNumberReaderAgainstTheFramework (const juce::XmlElement& input)
    {
        for (auto* child : input.getChildIterator())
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

    /** The same tag and the same attributes in the same order with the same values; where the
        element may hold a new "value" (a root's child that names a parameter), that one may
        differ, and is added at the end when the element had none. */
    void checkTagAndAttributesKept (const juce::XmlElement& input, const juce::XmlElement& saved, bool mayHoldNewValue)
    {
        if (input.getTagName() != saved.getTagName())
            fail ("a tag was saved again as another");

        const auto numInput = input.getNumAttributes();
        const auto addsValue = mayHoldNewValue && ! input.hasAttribute ("value");

        if (saved.getNumAttributes() != numInput + (addsValue ? 1 : 0))
            fail ("an element was saved again with other attributes");

        for (int i = 0; i < numInput; ++i)
        {
            const auto& name = input.getAttributeName (i);

            if (saved.getAttributeName (i) != name
                || (saved.getAttributeValue (i) != input.getAttributeValue (i) && ! (mayHoldNewValue && name == "value")))
            {
                std::fprintf (stderr, "%s=\"%s\" saved again as %s=\"%s\"\n", name.toRawUTF8(), input.getAttributeValue (i).toRawUTF8(),
                              saved.getAttributeName (i).toRawUTF8(), saved.getAttributeValue (i).toRawUTF8());
                fail ("an attribute was saved again as another");
            }
        }

        if (addsValue && saved.getAttributeName (numInput) != "value")
            fail ("a parameter's child was saved again without its value");
    }

    /** An element saved again as it came, with all it holds. */
    void checkKeptAsItCame (const juce::XmlElement& input, const juce::XmlElement& saved, bool mayHoldNewValue)
    {
        checkTagAndAttributesKept (input, saved, mayHoldNewValue);

        if (input.getNumChildElements() != saved.getNumChildElements())
            fail ("an element was saved again with other children");

        for (auto *in = input.getFirstChildElement(), *out = saved.getFirstChildElement(); in != nullptr;
             in = in->getNextElement(), out = out->getNextElement())
            checkKeptAsItCame (*in, *out, false);
    }

    /** After a restore, the next save holds the restored root as it came, with each child in its
        place, and after them only children for the parameters that had none. */
    void checkRestoredStateKeptAsItCame (const juce::XmlElement& input, const juce::MemoryBlock& block,
                                         TesmarGateAudioProcessor& processor)
    {
        const auto saved = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
        const auto namesParameter = [&processor] (const juce::XmlElement& child)
        {
            return processor.parameters.getParameter (child.getStringAttribute ("id")) != nullptr;
        };

        checkTagAndAttributesKept (input, *saved, false);
        auto* out = saved->getFirstChildElement();

        for (auto* in : input.getChildIterator())
        {
            if (out == nullptr)
                fail ("a child of the root was lost");

            checkKeptAsItCame (*in, *out, namesParameter (*in));
            out = out->getNextElement();
        }

        for (; out != nullptr; out = out->getNextElement())
            if (! out->hasTagName ("PARAM") || ! namesParameter (*out) || out->getNumAttributes() != 2 || out->getNumChildElements() != 0)
                fail ("the save added a child other than a parameter's");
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

    __sanitizer_install_malloc_and_free_hooks (meterAllocation, meterFree);

    const auto isSet = [] (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr && std::strcmp (value, "1") == 0;
    };

    fixedStackDepth = isSet ("TESMAR_FUZZ_FIXED_STACK_DEPTH");
    reportCost = isSet ("TESMAR_FUZZ_REPORT_COST");

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    // Made first, so destroyed last, after the processors.
    const StackDepthMark stackDepthMark;

    const auto input = checkGuardAgainstTheParser (data, size);

    if (input != nullptr)
        checkNumberReaderAgainstTheFramework (*input);

    // The first processor starts with a window size set as a number: a restore that takes the
    // state replaces it with the text the state holds, or with none.
    TesmarGateAudioProcessor first;
    first.setUiSizePercent (-1);

    startMetering();
    first.setStateInformation (data, (int) size);
    const auto saved = save (first);
    stopMetering();

    checkCostOfRestoreAndSave (size);

    checkValuesInRange (first);
    const auto taken = ! first.getUiSizePercent().isInt();

    if (taken && input == nullptr)
        fail ("a state the guard refuses was taken");

    checkSavedState (saved, first);
    checkParametersTookTheInput (taken ? input.get() : nullptr, saved, first);

    if (taken)
        checkRestoredStateKeptAsItCame (*input, saved, first);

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
