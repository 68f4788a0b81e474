#include <gtest/gtest.h>

#include "StateNumbers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

    /** Equal as bits, so -0.0 differs from 0.0 and every NaN equals every other. */
    bool sameNumber (double a, double b)
    {
        if (std::isnan (a) || std::isnan (b))
            return std::isnan (a) && std::isnan (b);

        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    double readDouble (const std::string& text)
    {
        return StateNumbers::readDouble (juce::String (text).getCharPointer());
    }

    std::string digits (char first, int count, char rest = '0')
    {
        return std::string (1, first) + std::string ((size_t) count - 1, rest);
    }

    struct DoubleCase
    {
        std::string text;
        double expected;

        /** True when the framework's own reading of the text is sound, so it must give the same. */
        bool frameworkReadsIt;
    };

    void PrintTo (const DoubleCase& c, std::ostream* os)
    {
        *os << '"' << c.text.substr (0, 60) << (c.text.size() > 60 ? "...\"" : "\"");
    }
}

class ReadDouble : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P (ReadDouble, givesTheFrameworksNumberOrTheLimitTheTextDenotes)
{
    const auto& c = GetParam();
    const auto result = readDouble (c.text);

    EXPECT_TRUE (sameNumber (result, c.expected)) << "read " << result << ", expected " << c.expected;

   #if ! (JUCE_MINGW && JUCE_MAJOR_VERSION < 8)
    if (c.frameworkReadsIt)
        EXPECT_TRUE (sameNumber (result, juce::String (c.text).getDoubleValue())) << "the framework reads " << juce::String (c.text).getDoubleValue();
   #endif
}

INSTANTIATE_TEST_SUITE_P (StateNumbers, ReadDouble, ::testing::Values (
    // What a saved state holds, and the rest of the framework's grammar.
    DoubleCase { "-20.0", -20.0, true },
    DoubleCase { "-40.39999771118164", -40.39999771118164, true },
    DoubleCase { " \t\n-20.5 dB", -20.5, true },
    DoubleCase { "+3.25e2", 325.0, true },
    DoubleCase { "0003.5E-1x", 0.35, true },
    DoubleCase { ".5", 0.5, true },
    DoubleCase { "7.", 7.0, true },
    DoubleCase { "1e", 1.0, true },
    DoubleCase { "1e+", 1.0, true },
    DoubleCase { "1e-0000000000000000000000002", 0.01, true },
    DoubleCase { "-0", 0.0, true },
    DoubleCase { "-0.0", -0.0, true },
    DoubleCase { "", 0.0, true },
    DoubleCase { "-", 0.0, true },
    DoubleCase { ".", 0.0, true },
    DoubleCase { "abc", 0.0, true },
    DoubleCase { "e5", 0.0, true },
    DoubleCase { "--1", 0.0, true },
    DoubleCase { "nan", notANumber, true },
    DoubleCase { "-NaN", notANumber, true },
    DoubleCase { "na", 0.0, true },
    DoubleCase { "inf", infinity, true },
    DoubleCase { "-Infinity", -infinity, true },
    DoubleCase { "in", 0.0, true },
    // Where the framework's own rules give a limit: more than 18 significant digits count only
    // in the exponent, and an exponent beyond ±308 is infinity or zero, whatever the mantissa.
    DoubleCase { "12345678901234567890123", 1.2345678901234568e22, true },
    DoubleCase { "0." + std::string (400, '0') + "1", 0.0, true },
    DoubleCase { digits ('1', 400), infinity, true },
    DoubleCase { digits ('4', 401) + "e-400", 4.0, true },
    DoubleCase { "1e309", infinity, true },
    DoubleCase { "0e400", infinity, true },
    DoubleCase { "1e-309", 0.0, true },
    DoubleCase { "0.01e-307", 1.0e-309, true },
    DoubleCase { "-123456789012345678e292", -infinity, true },
    DoubleCase { ".000000000000000001e-308", 0.0, true },
    DoubleCase { "-1e-400", -0.0, true },
    DoubleCase { "2.5e2147483647", infinity, true },
    DoubleCase { "2.5e-2147483647", 0.0, true },
    // Where the framework's reading overflows an int (undefined behaviour) or reads garbage:
    // the limit the text denotes.
    DoubleCase { "1e309000000000000000", infinity, false },
    DoubleCase { "-1e309000000000000000", -infinity, false },
    DoubleCase { "1e-309000000000000000", 0.0, false },
    DoubleCase { "-1e-309000000000000000", -0.0, false },
    DoubleCase { "2.5e2147483648", infinity, false },
    DoubleCase { "2.5e-2147483648", 0.0, false },
    DoubleCase { "1e" + digits ('9', 400), infinity, false },
    DoubleCase { "1e-" + digits ('9', 400), 0.0, false },
    DoubleCase { digits ('1', 400) + "e2147483647", infinity, false },
    DoubleCase { digits ('1', 400) + "e-2147483647", 0.0, true },
    DoubleCase { digits ('1', 1200), infinity, false },
    DoubleCase { "-" + digits ('1', 1200), -infinity, false }));

// JUCE 7's MinGW build reads numbers with an approximate algorithm of its own (signed zeros,
// subnormals and the last digit differ), where JUCE 8 reads through the C library on every
// build; the reader keeps the C library's reading, so the comparisons with the framework are
// made only where the framework reads through the C library.
#if ! (JUCE_MINGW && JUCE_MAJOR_VERSION < 8)
TEST (StateNumbers, readDoubleMatchesTheFrameworkOnSeededTextsItReadsSoundly)
{
    // Texts of the framework's grammar with exponents of at most eight digits, where its own
    // reading is sound; the two readings agree to the bit.
    std::mt19937 random (20261212);
    const auto pick = [&random] (const char* choices) { return choices[random() % std::strlen (choices)]; };
    const auto someDigits = [&] (int most)
    {
        std::string text;

        for (auto n = (int) (random() % (unsigned) (most + 1)); --n >= 0;)
            text += pick ("0123456789");

        return text;
    };

    for (int i = 0; i < 20000; ++i)
    {
        std::string text;
        text += random() % 4 == 0 ? " " : "";
        text += random() % 3 == 0 ? std::string (1, pick ("+-")) : std::string();
        text += someDigits (24);
        text += random() % 2 == 0 ? "." + someDigits (24) : std::string();
        text += random() % 2 == 0 ? std::string (1, pick ("eE")) + (random() % 2 == 0 ? std::string (1, pick ("+-")) : std::string()) + someDigits (8)
                                  : std::string();
        text += random() % 4 == 0 ? std::string (1, pick ("x.e-5 ")) : std::string();

        const auto framework = juce::String (text).getDoubleValue();
        ASSERT_TRUE (sameNumber (readDouble (text), framework)) << '"' << text << "\" gives " << readDouble (text) << ", the framework " << framework;
    }
}
#endif

TEST (StateNumbers, readIntTakesASignAndDigitsUpToTheFirstOtherCharacterAndStopsAtTheEndsOfTheRange)
{
    const std::pair<const char*, int> cases[] = {
        { "75", 75 },
        { " \t50abc", 50 },
        { "-50", -50 },
        { "50.9", 50 },
        { "1e2", 1 },
        { "+50", 50 },
        { "\v\f\r 50", 50 },
        { "- 50", 0 },
        { "", 0 },
        { "x50", 0 },
        { "0000000000000000000000000000100", 100 },
        { "2147483647", 2147483647 },
        { "-2147483647", -2147483647 },
        // Beyond an int the C library's reading, which the framework uses, is undefined.
        { "2147483648", std::numeric_limits<int>::max() },
        { "4294967346", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-2147483649", std::numeric_limits<int>::min() },
        { "-99999999999999999999999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (StateNumbers::readInt (juce::String (text).getCharPointer()), expected) << '"' << text << '"';

        // Within the range the framework's own reading is sound and the same.
        if (expected > std::numeric_limits<int>::min() && expected < std::numeric_limits<int>::max())
            EXPECT_EQ (juce::String (text).getIntValue(), expected) << '"' << text << '"';
    }
}

TEST (StateNumbers, propertyValuesOfEveryKindConvertWithoutOverflow)
{
    EXPECT_EQ (StateNumbers::toInt (juce::var ("100")), 100);
    EXPECT_EQ (StateNumbers::toInt (juce::var (75)), 75);
    EXPECT_EQ (StateNumbers::toInt (juce::var (-3.7)), -3);
    EXPECT_EQ (StateNumbers::toInt (juce::var (1.0e300)), std::numeric_limits<int>::max());
    EXPECT_EQ (StateNumbers::toInt (juce::var (-infinity)), std::numeric_limits<int>::min());
    EXPECT_EQ (StateNumbers::toInt (juce::var (notANumber)), 0);
    EXPECT_EQ (StateNumbers::toInt (juce::var()), 0);

    EXPECT_EQ (StateNumbers::toDouble (juce::var ("-20.5")), -20.5);
    EXPECT_EQ (StateNumbers::toDouble (juce::var ("1e309000000000000000")), infinity);
    EXPECT_EQ (StateNumbers::toDouble (juce::var (12)), 12.0);
    EXPECT_EQ (StateNumbers::toDouble (juce::var (2.5)), 2.5);
    EXPECT_EQ (StateNumbers::toDouble (juce::var()), 0.0);
}
