#include "StateNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace
{
    /** Significant digits kept from the mantissa, as the framework keeps them (one more than a
        double needs, for rounding); further digits of the integer part only raise the exponent. */
    constexpr int maxSignificantDigits = 18;

    /** Counts of digits and exponents stop growing here: far beyond any exponent that changes
        the result (±309), and far beyond the length of any text, so sums of them cannot wrap. */
    constexpr int64_t saturation = int64_t { 1 } << 48;

    int64_t saturatingTimesTenPlus (int64_t value, int digit) noexcept
    {
        return value >= saturation / 10 ? saturation : value * 10 + digit;
    }

    /** Converts the short form, correctly rounded and whatever the locale, as the C library's
        strtod() does in the "C" locale, to which the framework hands the same form: no digit at all
        gives 0, beyond a double's range infinity, below it zero, both with the sign. */
    double convertShortForm (const char* begin, const char* end, bool negative, bool exponentNegative) noexcept
    {
        constexpr auto infinity = std::numeric_limits<double>::infinity();
        double result = 0.0;
        const auto [ptr, error] = std::from_chars (begin, end, result);
        juce::ignoreUnused (ptr);

        if (error == std::errc::invalid_argument)
            return 0.0;

        if (error == std::errc::result_out_of_range)
            return exponentNegative ? (negative ? -0.0 : 0.0) : (negative ? -infinity : infinity);

        return result;
    }

    /** Writes 0 to 999 as exactly three digits. */
    char* writeThreeDigits (int64_t value, char* out) noexcept
    {
        *out++ = (char) ('0' + value / 100);
        *out++ = (char) ('0' + value / 10 % 10);
        *out++ = (char) ('0' + value % 10);
        return out;
    }
}

double StateNumbers::readDouble (juce::String::CharPointerType text) noexcept
{
    // The text is brought to the short form that the framework itself builds before handing it
    // to the C library: sign, at most 18 significant digits with the decimal point where the text
    // has it, and an exponent of at most three digits. That form is then converted as the C
    // library converts it, so the result is the framework's for every text it reads soundly,
    // rounding included. (JUCE 7's MinGW build reads with an approximate algorithm of its own
    // instead, where JUCE 8 reads through the C library on every build; the reader keeps the C
    // library's reading there too.)
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    constexpr int lowestExponent = std::numeric_limits<double>::min_exponent10 - 1;  // -308
    constexpr int highestExponent = std::numeric_limits<double>::max_exponent10 + 1; //  309

    char buffer[40] = {};
    char* out = buffer;
    bool negative = false;

    text = text.findEndOfWhitespace();
    auto c = *text;

    if (c == '-' || c == '+')
    {
        negative = c == '-';

        if (negative)
            *out++ = '-';

        c = *++text;
    }

    if (c == 'n' || c == 'N')
        return ((text[1] == 'a' || text[1] == 'A') && (text[2] == 'n' || text[2] == 'N'))
                   ? std::numeric_limits<double>::quiet_NaN() : 0.0;

    if (c == 'i' || c == 'I')
        return ((text[1] == 'n' || text[1] == 'N') && (text[2] == 'f' || text[2] == 'F'))
                   ? (negative ? -infinity : infinity) : 0.0;

    int numSignificantDigits = 0;
    int64_t extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;

    for (;;)
    {
        if (text.isDigit())
        {
            const auto digit = (char) text.getAndAdvance();

            if (decimalPointFound)
            {
                if (numSignificantDigits >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (numSignificantDigits >= maxSignificantDigits)
                {
                    extraExponent = juce::jmin (extraExponent + 1, saturation);
                    continue;
                }

                // Zeros before the first significant digit of the integer part are dropped;
                // those after the decimal point are kept and count as significant.
                if (numSignificantDigits == 0 && digit == '0')
                {
                    leadingZeros = true;
                    continue;
                }
            }

            *out++ = digit;
            ++numSignificantDigits;
        }
        else if (! decimalPointFound && *text == '.')
        {
            ++text;
            *out++ = '.';
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && numSignificantDigits == 0)
        return 0.0;

    int64_t exponent = extraExponent;
    c = *text;

    if (c == 'e' || c == 'E')
    {
        bool exponentNegative = false;
        c = *++text;

        if (c == '-' || c == '+')
        {
            exponentNegative = c == '-';
            ++text;
        }

        int64_t written = 0;

        while (text.isDigit())
            written = saturatingTimesTenPlus (written, (int) text.getAndAdvance() - '0');

        exponent += exponentNegative ? -written : written;

        if (exponent < lowestExponent)
            return negative ? -0.0 : 0.0;
    }
    else if (exponent == 0)
    {
        return convertShortForm (buffer, out, negative, false);
    }

    // The framework gives infinity for a written exponent above 309; for more than 309 extra
    // digits without one it reads a number beyond a double's range, so infinity too.
    if (exponent > highestExponent)
        return negative ? -infinity : infinity;

    *out++ = 'e';
    const auto exponentNegative = exponent < 0;

    if (exponentNegative)
        *out++ = '-';

    out = writeThreeDigits (exponentNegative ? -exponent : exponent, out);
    return convertShortForm (buffer, out, negative, exponentNegative);
}

int StateNumbers::readInt (juce::String::CharPointerType text) noexcept
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    const bool negative = *text == '-';

    if (negative || *text == '+')
        ++text;

    int64_t magnitude = 0;

    while (text.isDigit())
        magnitude = saturatingTimesTenPlus (magnitude, (int) text.getAndAdvance() - '0');

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

double StateNumbers::toDouble (const juce::var& value) noexcept
{
    if (value.isString())
        return readDouble (value.toString().getCharPointer());

    return (double) value;
}

int StateNumbers::toInt (const juce::var& value) noexcept
{
    if (value.isString())
        return readInt (value.toString().getCharPointer());

    if (value.isDouble())
    {
        const auto number = (double) value;

        if (std::isnan (number))
            return 0;

        if (number >= 2147483648.0)
            return std::numeric_limits<int>::max();

        if (number <= -2147483649.0)
            return std::numeric_limits<int>::min();

        return (int) number;
    }

    return (int) value;
}
