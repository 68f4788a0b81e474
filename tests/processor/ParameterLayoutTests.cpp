/*
 * Checks the parameter layout a host sees in a new TesmarGateAudioProcessor against
 * parameterTable: the count, the order, the identifiers, the classes and the choices, then for
 * each row its name, label, normalised default and default text. Further tests set values through
 * the host and read them back in plain units with rawValue. They check where normalised 0.5 lands,
 * that values snap to each range's interval, and that the gate engine already holds the defaults
 * before any block runs. Host index i must carry parameterTable[i].id, so a new parameter goes
 * into the table at its host index.
 */
#include <gtest/gtest.h>

#include "ProcessorTestHelpers.h"

using processortest::rawValue;
using processortest::setParameter;

namespace
{
    /** One parameter as a host sees it in a new processor. */
    struct ParameterRow
    {
        // Serves both as the tree's parameter ID and as the generated test name, so it must stay a
        // valid identifier.
        const char* id;
        const char* name;
        const char* label;
        float defaultValue;      // in the parameter's own units
        // On a linear range this is (default − min) / (max − min). Threshold's halfway value of
        // −45 and its default of −55 at 0.3889 fit a −90..0 range, since 35 / 90 = 0.3889.
        float normalisedDefault; // as the host sees it
        // The decimals differ per parameter, for example "1.00" for attack but "20" for hold.
        const char* defaultText;
    };

    // Lets gtest name a failing row by its id instead of dumping the struct's bytes.
    void PrintTo (const ParameterRow& row, std::ostream* os) { *os << row.id; }

    const ParameterRow parameterTable[] = {
        { "threshold",  "Threshold",    "dB",  -55.0f,  0.3889f, "-55.0" },
        { "range",      "Range",        "dB",   70.0f,  0.7778f, "70.0" },
        { "hysteresis", "Hysteresis",   "dB",    3.0f,  0.25f,   "3.0" },
        { "attack",     "Attack",       " ms",   1.0f,  0.2959f, "1.00" },
        { "hold",       "Hold",         " ms",  20.0f,  0.2f,    "20" },
        { "release",    "Release",      " ms", 400.0f,  0.5167f, "400" },
        { "lookahead",  "Lookahead",    " ms",   3.0f,  0.3f,    "3.0" },
        { "schp",       "SC High Pass", "Hz",  120.0f,  0.4564f, "120" },
        { "detector",   "Detector",     " ms",   8.0f,  0.2414f, "8.0" },
        { "adapt",      "Adapt",        "%",   100.0f,  1.0f,    "100" },
        { "mode",       "Mode",         "",      0.0f,  0.0f,    "Transparent" },
        { "scsource",   "Detect",       "",      0.0f,  0.0f,    "Internal" },
        { "bypass",     "Bypass",       "",      0.0f,  0.0f,    "Off" },
    };

    // Thirteen rows; the first test requires the processor to expose exactly this many parameters.
    constexpr int numParameters = (int) std::size (parameterTable);
}

TEST (ParameterLayout, HostSeesThirteenParametersWithUniqueIdentifiersInTableOrder)
{
    TesmarGateAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), numParameters);

    juce::StringArray ids;

    for (int i = 0; i < numParameters; ++i)
    {
        // The identifier lives on AudioProcessorParameterWithID, so every host parameter must be
        // one; ASSERT stops the test before a null pointer is dereferenced.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterIndex(), i);
        EXPECT_EQ (withId->paramID, parameterTable[i].id) << "host index " << i;
        // JUCE's version hint must be 1 on every parameter.
        EXPECT_EQ (withId->getVersionHint(), 1) << parameterTable[i].id;
        // Duplicates are dropped here, so the count checked below equals numParameters only when
        // all the ids differ.
        ids.addIfNotAlreadyThere (withId->paramID);
    }

    EXPECT_EQ (ids.size(), numParameters);
}

TEST (ParameterLayout, ParametersHaveTheirClassesAndChoices)
{
    TesmarGateAudioProcessor processor;

    // Host indices 0 to 9 are the ten continuous rows of the table, threshold through adapt.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (processor.getParameters()[i]), nullptr) << i;

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("mode"));
    auto* scsource = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("scsource"));
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (scsource, nullptr);
    EXPECT_EQ (mode->choices, (juce::StringArray { "Transparent", "Hard" }));
    EXPECT_EQ (scsource->choices, (juce::StringArray { "Internal", "Sidechain" }));
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter ("bypass")), nullptr);
}

class ParameterDefaults : public ::testing::TestWithParam<ParameterRow>
{
};

TEST_P (ParameterDefaults, HostSeesNameLabelNormalisedDefaultAndText)
{
    const auto& row = GetParam();
    TesmarGateAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter (row.id);
    ASSERT_NE (parameter, nullptr);

    // The 100-character limit is long enough that no name gets shortened.
    EXPECT_EQ (parameter->getName (100), row.name);
    EXPECT_EQ (parameter->getLabel(), row.label);
    // Both the declared default and the current value are checked, so construction must leave
    // every parameter at its default.
    EXPECT_NEAR (parameter->getDefaultValue(), row.normalisedDefault, 1.0e-4);
    EXPECT_NEAR (parameter->getValue(), row.normalisedDefault, 1.0e-4);
    // Formatting the current value and asking for the current text must give the same string.
    EXPECT_EQ (parameter->getText (parameter->getValue(), 0), row.defaultText);
    EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);

    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_FALSE (parameter->isMetaParameter());
    EXPECT_FALSE (parameter->isOrientationInverted());
    EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

    // The default lies on its range's grid, so setting it again through the host keeps it exactly.
    EXPECT_EQ (rawValue (processor, row.id), row.defaultValue);
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    EXPECT_EQ (rawValue (processor, row.id), row.defaultValue);
}

// Each table row becomes its own test, named after its id.
INSTANTIATE_TEST_SUITE_P (EveryParameter, ParameterDefaults, ::testing::ValuesIn (parameterTable),
                          [] (const auto& info) { return std::string (info.param.id); });

TEST (ParameterLayout, NormalisedHalfLandsMidRangeOnLinearAndLowOnSkewedRanges)
{
    // Linear rows land on their range midpoint. For example, hysteresis 6 is half of a 0..12
    // range, which also puts its default of 3 at 0.25, and detector 15.5 is the middle of 1..30.
    const std::pair<const char*, float> halfway[] = {
        { "threshold", -45.0f }, { "range", 45.0f }, { "hysteresis", 6.0f }, { "lookahead", 5.0f },
        { "detector", 15.5f },   { "adapt", 50.0f },
        { "attack", 3.58f },     { "hold", 125.0f }, { "release", 370.0f }, { "schp", 140.0f },
    };

    TesmarGateAudioProcessor processor;

    for (const auto& [id, expected] : halfway)
    {
        // Written in normalised form as a host would, then read back in plain units.
        processor.parameters.getParameter (id)->setValueNotifyingHost (0.5f);
        EXPECT_NEAR (rawValue (processor, id), expected, 1.0e-4) << id;
    }
}

TEST (ParameterLayout, ValuesSetByTheHostSnapToTheInterval)
{
    // Each case holds the plain value sent, the value expected after snapping, and the text shown
    // for it. For example, release 20.4 becomes 20 and schp 600 is clamped to 500.
    const std::tuple<const char*, float, float, const char*> cases[] = {
        { "threshold", -54.96f, -55.0f, "-55.0" },
        { "attack",      1.004f,  1.0f,  "1.00" },
        { "release",    20.4f,   20.0f,  "20" },
        { "schp",      600.0f,  500.0f,  "500" }, // kept within the range
    };

    TesmarGateAudioProcessor processor;

    for (const auto& [id, set, stored, text] : cases)
    {
        setParameter (processor, id, set);
        EXPECT_NEAR (rawValue (processor, id), stored, 1.0e-5) << id;
        EXPECT_EQ (processor.parameters.getParameter (id)->getCurrentValueAsText(), text) << id;
    }
}

TEST (ParameterLayout, NewEngineAlreadyHoldsTheParameterDefaults)
{
    TesmarGateAudioProcessor processor;
    // This is read before prepareToPlay or any block, so the defaults must already be pushed into
    // the engine at construction.
    const auto& gate = processor.gate;

    EXPECT_EQ (gate.thresholdDb, rawValue (processor, ParameterIDs::threshold));
    EXPECT_EQ (gate.rangeDb, rawValue (processor, ParameterIDs::range));
    EXPECT_EQ (gate.hysteresisDb, rawValue (processor, ParameterIDs::hysteresis));
    EXPECT_EQ (gate.attackMs, rawValue (processor, ParameterIDs::attack));
    EXPECT_EQ (gate.holdMs, rawValue (processor, ParameterIDs::hold));
    EXPECT_EQ (gate.releaseMs, rawValue (processor, ParameterIDs::release));
    EXPECT_EQ (gate.lookaheadMs, rawValue (processor, ParameterIDs::lookahead));
    EXPECT_EQ (gate.scHighPassHz, rawValue (processor, ParameterIDs::schp));
    EXPECT_EQ (gate.detectorMs, rawValue (processor, ParameterIDs::detector));
    // Adapt's 100 % reaches the engine scaled by 0.01, as the next-block test also shows with 37
    // %.
    EXPECT_EQ (gate.adaptAmount, 1.0f);
    // Mode defaults to choice 0, "Transparent", so hardMode starts off.
    EXPECT_FALSE (gate.hardMode);
    EXPECT_EQ (gate.bypassTarget, 0.0f);
    EXPECT_EQ (gate.bypassMix.load(), 0.0f);
}
