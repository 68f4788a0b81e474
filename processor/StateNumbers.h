#pragma once

#include <juce_core/juce_core.h>

/** Reads the numbers that a restored state carries as text: the parameters' "value"s and the
    editor's "uiSizePercent".

    The framework's own text-to-number conversions have undefined behaviour on some texts a saved
    state can hold (an exponent with more digits than an int takes, an int beyond the range of
    int), and a restored state is outside input. These readers give the framework's number for
    every text it reads soundly, and the limit the text denotes where its reading is undefined or
    wraps. Any thread; no allocation.
*/
namespace StateNumbers
{
    /** The text as the framework reads a double from text: leading whitespace, an optional sign,
        "nan" or "inf" in any letter case, or digits with an optional decimal point and an optional
        exponent; whatever follows is ignored, and no digits give 0. As there, at most 18
        significant digits count, and an exponent beyond ±308 gives infinity or zero; unlike there,
        any count of digits and any exponent is read without overflow (a huge positive exponent
        gives infinity, a huge negative one zero). */
    double readDouble (juce::String::CharPointerType text) noexcept;

    /** The text as the framework reads an int from text, which it leaves to the C library's
        atoi(): leading whitespace (space, tab, line feed, vertical tab, form feed, carriage
        return), an optional sign, then decimal digits up to the first other character; no digits
        give 0. A number beyond the range of int gives the nearest end of the range, as Windows'
        C library gives it; there the C standard leaves the result undefined, and glibc wraps it
        ("4294967346" gives 50). */
    int readInt (juce::String::CharPointerType text) noexcept;

    /** A property's value as a double: text through readDouble(), other kinds as the framework
        converts them. */
    double toDouble (const juce::var& value) noexcept;

    /** A property's value as an int: text through readInt(), a double rounded towards zero and
        limited to the range of int (not a number gives 0), other kinds as the framework converts
        them. */
    int toInt (const juce::var& value) noexcept;
}
