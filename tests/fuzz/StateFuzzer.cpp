// libFuzzer target: hands arbitrary bytes to a new processor as a saved state, then saves it,
// restores that into a second processor and saves again. Aborts (a finding) when a save is not a
// well-formed state, a parameter leaves its range, a saved child's value is not its parameter's
// value, or the round trip changes a value. Where the parser guard passes the input, it also
// checks that the framework's parser builds what the guard found, that the next save holds every
// element and attribute of the input as it came (but for the parameters' values), and that the
// number reader reads every "value" text as the framework does, where the framework's reading is
// sound. It measures what restoring and saving again allocate, and fails when that grows beyond a
// fixed multiple of the state's size; slow inputs and large allocations are findings too, through
// libFuzzer's -timeout and -malloc_limit_mb.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"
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

    /** Restoring a state and saving it again allocate, in all and at most at once, no more than
        a fixed multiple of the state's size (with a fixed allowance for a processor's own small
        states). Where the work grows faster than the state, copying text again and again or
        building more than the state holds, the bytes allocated show it, to the byte and the same
        on every run, where a timeout only catches it once it takes seconds. Measured on states
        at every limit: at most about 110 bytes allocated in all and 60 at once per byte of the
        state, for a text of nothing but empty elements. */
    void checkCostOfRestoreAndSave (size_t stateSize)
    {
        constexpr size_t allowance = 1 << 20;

        if (meter.allocated > 256 * stateSize + allowance || (size_t) meter.peak > 64 * stateSize + allowance)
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
            deepest = juce::jmax (deepest, depthOf (*child));

        return deepest + 1;
    }

    /** Elements (text elements fail the check) and attributes in a tree. */
    void countElements (const juce::XmlElement& element, int& elements, int& attributes)
    {
        if (element.isTextElement())
            fail ("the parser built a text element from a text the guard passed");

        ++elements;
        attributes += element.getNumAttributes();

        for (auto* child : element.getChildIterator())
            countElements (*child, elements, attributes);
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

    /** When the guard passes a text, the parser reads it and builds what the guard found: the
        same elements, nesting and attributes, and no text. Returns the parsed element then, or
        nullptr when the guard refuses the text or the bytes are no saved state. */
    std::unique_ptr<juce::XmlElement> checkGuardAgainstTheParser (const uint8_t* data, size_t size)
    {
        if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
            return nullptr;

        const auto length = (int) lengthField (data);

        if (length <= 0)
            return nullptr;

        const auto* text = reinterpret_cast<const char*> (data + 8);
        const auto findings = XmlParseGuard::examine (text, juce::jmin (length, (int) size - 8));

        if (! findings.safe)
            return nullptr;

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, findings.textLength));

        if (xml == nullptr)
            fail ("the parser refused a text the guard passed");

        int elements = 0, attributes = 0;
        countElements (*xml, elements, attributes);
        const auto depth = depthOf (*xml);

        if (findings.elements != elements || findings.depth != depth || findings.attributes != attributes)
        {
            std::fprintf (stderr, "guard: %d elements, depth %d, %d attributes; parser: %d, %d, %d\n",
                          findings.elements, findings.depth, findings.attributes, elements, depth, attributes);
            fail ("the parser built something else than the guard found");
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
    checkSavedValuesAreTheParameters (saved, first);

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
