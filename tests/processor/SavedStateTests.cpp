/*
 * Tests how TesmarGateAudioProcessor writes and restores its saved state: the exact bytes of a
 * fresh save, round trips between processors, how restored values, attributes and unknown children
 * come back in the next save, and a long list of malformed or hostile byte strings that must
 * change nothing. Expected bytes are built by hand with binaryState and xmlDeclaration, not by the
 * framework, so a change in the framework's writer shows up as a failure. Each test sets a
 * processor's values through the host path, captures or feeds bytes through getStateInformation
 * and setStateInformation, then reads parameters back as raw values and compares the next save.
 * Three parameterised suites cover rejected inputs, size limits from limitstates, and number
 * parsing.
 */
#include <gtest/gtest.h>

#include "LimitStates.h"
#include "ProcessorTestHelpers.h"
#include "StateLimits.h"
#include "XmlParseGuard.h"

#include <algorithm>
#include <vector>

using processortest::binaryState;
using processortest::rawValue;
using processortest::restoreState;
using processortest::saveState;
using processortest::setParameter;
using processortest::xmlDeclaration;
using limitstates::defaultChildren;
using limitstates::repeat;

namespace
{
    // The thirteen parameter ids checked one by one in the round trip and the
    // one-child-per-parameter test; a parameter missing from this list is left out of both checks.
    const char* const allIds[] = { "threshold", "range", "hysteresis", "attack", "hold", "release", "lookahead",
                                   "schp", "detector", "adapt", "mode", "scsource", "bypass" };

    /** The text of a saved state (without the header and the zero byte). */
    std::string xmlTextOf (const std::string& bytes)
    {
        // Skips the 8-byte header (4 magic bytes and the 4-byte length) and drops the last byte,
        // whether or not it is the zero; a 20-byte state gives bytes 8 to 18. Nine bytes or fewer
        // means no text and gives an empty string.
        return bytes.size() > 9 ? bytes.substr (8, bytes.size() - 9) : std::string();
    }

    // Overwrites bytes 4 to 7 with the length, least significant byte first, so 100000
    // (0x000186A0) becomes A0 86 01 00; the string must already hold at least 8 bytes.
    void writeLengthField (std::string& bytes, uint32_t length)
    {
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
    }

    /** A processor whose every value differs from its default, with a window size chosen. */
    void moveAwayFromDefaults (TesmarGateAudioProcessor& processor)
    {
        // RejectedState later checks that the threshold is still exactly -40.5, so this value is
        // the marker that a refused state left things alone.
        setParameter (processor, "threshold", -40.5f);
        setParameter (processor, "range", 45.3f);
        setParameter (processor, "hysteresis", 6.2f);
        setParameter (processor, "attack", 2.37f);
        setParameter (processor, "hold", 150.0f);
        setParameter (processor, "release", 1234.0f);
        setParameter (processor, "lookahead", 7.4f);
        setParameter (processor, "schp", 333.0f);
        setParameter (processor, "detector", 12.6f);
        setParameter (processor, "adapt", 42.0f);
        setParameter (processor, "mode", 1.0f);
        setParameter (processor, "scsource", 1.0f);
        setParameter (processor, "bypass", 1.0f);
        // RejectedState expects 100 after a refused restore; RoundTrip replaces it with 50
        // afterwards.
        processor.setUiSizePercent (100);
    }
}

TEST (SavedState, NewProcessorWritesExactlyTheExpectedBytes)
{
    TesmarGateAudioProcessor processor;
    const auto expected = binaryState (xmlDeclaration + "<PARAMS>" + defaultChildren + "</PARAMS>");
    const auto saved = saveState (processor);

    EXPECT_EQ (saved, expected);
    // Asserted rather than expected so that back() below is never called on an empty string.
    ASSERT_GE (saved.size(), 9u);
    EXPECT_EQ (saved.substr (0, 4), "VC2!");
    EXPECT_EQ (saved.back(), '\0');
}

TEST (SavedState, ChosenWindowSizeIsWrittenAsARootAttribute)
{
    TesmarGateAudioProcessor processor;
    // A fresh processor writes no root attribute at all, so setting the size is what makes it
    // appear.
    processor.setUiSizePercent (50);

    EXPECT_EQ (saveState (processor),
               binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"50\">" + defaultChildren + "</PARAMS>"));
}

TEST (SavedState, SavingReplacesTheBlockRatherThanAppending)
{
    TesmarGateAudioProcessor processor;
    // The block starts with 27 stale bytes; if saving appended to them, the result would begin
    // with that text and differ from a save into an empty block.
    juce::MemoryBlock block ("leftover bytes that must go", 27);
    processor.getStateInformation (block);

    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), block.getSize()), saveState (processor));
}

TEST (SavedState, RoundTripGivesASecondProcessorTheSameValuesAndWindowSize)
{
    TesmarGateAudioProcessor first;
    moveAwayFromDefaults (first);
    // Replaces the 100 set by moveAwayFromDefaults, so the round trip carries a non-default size.
    first.setUiSizePercent (50);

    TesmarGateAudioProcessor second;
    restoreState (second, saveState (first));

    for (const auto* id : allIds)
        EXPECT_EQ (rawValue (second, id), rawValue (first, id)) << id;

    // A restored property holds text; the editor converts it when it reads it.
    EXPECT_EQ (second.getUiSizePercent().toString(), "50");
    // The int conversion of the restored text "50" must give 50, which is what the editor relies
    // on.
    EXPECT_EQ ((int) second.getUiSizePercent(), 50);
    // Byte equality also covers the order of children and attributes, not only the values.
    EXPECT_EQ (saveState (second), saveState (first));
}

TEST (SavedState, RestoredValuesReachTheHostAndTheEngineAtTheNextBlock)
{
    TesmarGateAudioProcessor source;
    setParameter (source, "threshold", -20.0f);

    TesmarGateAudioProcessor processor;
    // Prepared before the restore so that processBlock below runs on a ready processor.
    processor.prepareToPlay (48000.0, 64);
    restoreState (processor, saveState (source));

    // The host sees the new value at once: 70/90 is -20 placed on a linear range from -90 to 0.
    EXPECT_NEAR (processor.parameters.getParameter ("threshold")->getValue(), 70.0f / 90.0f, 1.0e-6f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The gate's own copy of the threshold is only updated by processing a block, which is why the
    // block is run before this check.
    EXPECT_EQ (processor.gate.thresholdDb, -20.0f);
}

//==============================================================================
namespace
{
    // The base of most rejected and accepted cases: size 75 and threshold -10, both different from
    // what moveAwayFromDefaults sets, so a wrongly accepted state would show.
    const std::string validXml = xmlDeclaration + "<PARAMS uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>";
    const std::string validState = binaryState (validXml);

    // One hostile input; name becomes the test name suffix, so it must be unique and contain only
    // letters, digits and underscores.
    struct RejectedCase
    {
        const char* name;
        std::string bytes;
    };

    // Found by GoogleTest through argument-dependent lookup, so a failure prints the name instead
    // of dumping inputs up to hundreds of kilobytes.
    void PrintTo (const RejectedCase& c, std::ostream* os) { *os << c.name; }

    std::vector<RejectedCase> rejectedCases()
    {
        // Only the first magic byte is wrong; length, text and zero byte are all valid.
        auto wrongMagic = validState;
        wrongMagic[0] = 'X';

        auto zeroLength = validState;
        writeLengthField (zeroLength, 0);

        // Correct length with the top bit added; read as a signed 32-bit number it is negative.
        auto topBitLength = validState;
        writeLengthField (topBitLength, 0x80000000u | (uint32_t) validXml.size());

        auto allOnesLength = validState;
        // All ones is -1 as signed, or just under 4 GiB as unsigned.
        writeLengthField (allOnesLength, 0xffffffffu);

        // Cutting 20 bytes removes the zero byte and 19 characters of text, leaving the document
        // open inside its last tag.
        auto truncated = validState.substr (0, validState.size() - 20);
        // The length is made to match the bytes that remain, so this case tests only the cut-off
        // document and not a wrong length.
        writeLengthField (truncated, (uint32_t) truncated.size() - 8);

        // The first cases damage the binary header, the rest wrap text in a correct header so that
        // only the XML content is at fault.
        return {
            { "Empty", std::string() },
            { "OneByte", std::string ("V") },
            { "EightBytes", validState.substr (0, 8) },
            { "WrongMagic", wrongMagic },
            { "LengthZero", zeroLength },
            { "LengthTopBitSet", topBitLength },
            { "LengthAllOnes", allOnesLength },
            { "NotWellFormedXml", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"></PARAMS>") },
            { "TruncatedDocument", truncated },
            { "NoXmlAtAll", binaryState ("threshold=-10") },
            { "AnotherRootTag", binaryState (xmlDeclaration + "<STATE uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\"/></STATE>") },
            { "RepeatedAttribute", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"detector\" id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "RepeatedRootAttribute", binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"50\" uiSizePercent=\"75\"/>") },
            { "DocumentTypeWithRecursiveEntity", binaryState (xmlDeclaration + "<!DOCTYPE PARAMS [<!ENTITY a \"<x>&a;</x>\">]><PARAMS>&a;<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "ProcessingInstructionInsideTheRoot", binaryState ("<PARAMS><PARAM $" + xmlDeclaration + "$id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "NestedHundredThousandDeep", binaryState ("<PARAMS>" + repeat ("<a>", 100000) + repeat ("</a>", 100000) + "</PARAMS>") },
            { "ParamsAsChildOnly", binaryState (xmlDeclaration + "<ROOT><PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS></ROOT>") },

            // Each of these would make the framework's parser misbehave: run off the stack
            // (nesting one level deeper than allowed, or deep inside an entity name, which the
            // parser reads again as markup), loop for ever (a processing instruction followed by
            // text, also inside such an entity), read past the end of its text (a hexadecimal
            // character reference cut off by the end, in content, in an attribute, in an entity),
            // or search the rest of the text again at every '&' not followed by a ';'.
            { "NestedOneLevelTooDeep", binaryState ("<PARAMS>" + repeat ("<a>", StateLimits::maxDepth) + repeat ("</a>", StateLimits::maxDepth) + "</PARAMS>") },
            { "NestedDeepInsideAnEntityName", binaryState ("<PARAMS>&" + repeat ("<a>", 100000) + ";<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "ProcessingInstructionBeforeText", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/><?pi?> text</PARAMS>") },
            { "ProcessingInstructionBeforeTextInsideAnEntityName", binaryState (xmlDeclaration + "<PARAMS>&<a><?pi?>b</a>;<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "CharacterReferenceCutOffInContent", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/>&#x12") },
            { "CharacterReferenceCutOffInAnAttribute", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/><x a=\"&#x1") },
            { "EntitiesWithoutSemicolonInContent", binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/>" + std::string (100000, '&') + "</PARAMS>") },
            { "CharacterReferenceCutOffInsideAnEntityName", binaryState (xmlDeclaration + "<PARAMS>&<a>&#x1;<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },

            // A value tree holds no text: the next save would lose it.
            { "TextInsideTheRoot", binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"75\">note<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "CdataSection", binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"75\"><![CDATA[a<b]]><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "ReferencesInContent", binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"75\">&#x41;&#65;&amp;<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },

            // The framework decodes an attribute named "base64:..." into a block of the size its
            // text names: the 33-byte state asks for a negative size and ends the program, the
            // second for 400 MB, and the third would be saved again as "0.".
            { "BinaryAttributeOfNegativeSize", binaryState ("<PARAMS base64:x=\"-1.\"/>") },
            { "BinaryAttributeOfHugeSize", binaryState (xmlDeclaration + "<PARAMS base64:x=\"400000000.\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "BinaryAttributeHoldingText", binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\" base64:note=\"v1.2\"/></PARAMS>") },

            // Openers with no end, each followed by what looks like an attribute: an end is looked
            // for once, not again from every opener.
            { "UnterminatedCommentsInATag", binaryState ("<PARAMS uiSizePercent=\"50\" " + repeat ("<!--x=\"", 2000)) },
            { "UnterminatedInstructionsInATag", binaryState ("<PARAMS uiSizePercent=\"50\" " + repeat ("<?x=\"", 2000)) },

            // Entities other than the five predefined ones: the framework looks each one up in
            // the document type's tokens.
            { "DocumentTypeWithInternalSubset", binaryState ("<!DOCTYPE PARAMS [" + repeat ("a ", 1000) + "]><PARAMS uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "UnknownEntitiesInAValue", binaryState ("<!DOCTYPE PARAMS><PARAMS x=\"" + repeat ("&b;", 100) + "\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "PredefinedEntityInCapitals", binaryState (xmlDeclaration + "<PARAMS x=\"&AMP;\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },

            // Character references to what XML does not allow, which the value would not keep.
            { "CharacterReferenceToZero", binaryState (xmlDeclaration + "<PARAMS x=\"a&#0;b\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "CharacterReferenceToASurrogate", binaryState (xmlDeclaration + "<PARAMS x=\"&#xD800;\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "CharacterReferencePastUnicode", binaryState (xmlDeclaration + "<PARAMS x=\"&#1114112;\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
            { "CharacterReferenceWrappingToALetter", binaryState (xmlDeclaration + "<PARAMS x=\"&#4294967361;\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>") },
        };
    }
}

// Empty fixture; each instance gets one RejectedCase through GetParam.
class RejectedState : public ::testing::TestWithParam<RejectedCase>
{
};

// A refused state must be refused whole: no parameter, no window size and no byte of the next save
// may change.
TEST_P (RejectedState, LeavesEveryParameterAndPropertyUnchanged)
{
    TesmarGateAudioProcessor processor;
    moveAwayFromDefaults (processor);
    // Captured after the changes and before the bad bytes, so any partial restore would show as a
    // difference.
    const auto before = saveState (processor);

    const auto& bytes = GetParam().bytes;
    // Calls setStateInformation directly so the empty case passes a null pointer with size zero,
    // which restoreState would not do.
    processor.setStateInformation (bytes.empty() ? nullptr : bytes.data(), (int) bytes.size());

    EXPECT_EQ (saveState (processor), before);
    EXPECT_EQ (rawValue (processor, "threshold"), -40.5f);
    EXPECT_EQ ((int) processor.getUiSizePercent(), 100);
}

// Each case is named after its own name, as in
// BadBytes/RejectedState.LeavesEveryParameterAndPropertyUnchanged/WrongMagic.
INSTANTIATE_TEST_SUITE_P (BadBytes, RejectedState, ::testing::ValuesIn (rejectedCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (SavedState, UnusualButWellFormedStatesAreAccepted)
{
    // The rejected cases above are near misses of the first; the others hold comments, nesting
    // (up to the deepest accepted), many siblings, processing instructions, a document type and
    // references that no saved state has but that are well-formed XML.
    const std::string accepted[] = {
        validXml,
        "<PARAMS uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        "\n  " + validXml,
        xmlDeclaration + "<!-- saved by hand --><PARAMS uiSizePercent=\"75\"><!-- x --><PARAM id=\"threshold\" value=\"-10.0\"/>\n</PARAMS>\n",
        xmlDeclaration + "<PARAMS uiSizePercent=\"75\"><PARAM id=\"threshold\" value=\"-10.0\"><more><deeper/></more></PARAM></PARAMS>",
        xmlDeclaration + "<PARAMS uiSizePercent=\"75\">" + repeat ("<PARAM id=\"unknown\"/>", 300) + "<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        xmlDeclaration + "<PARAMS uiSizePercent=\"75\">" + repeat ("<a>", StateLimits::maxDepth - 1) + repeat ("</a>", StateLimits::maxDepth - 1) + "<PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        xmlDeclaration + "<?app saved-by=\"hand\"?><!DOCTYPE PARAMS><PARAMS uiSizePercent=\"75\"><!-- <?pi?> text --><?pi?> <PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        "<!DOCTYPE PARAMS SYSTEM \"state.dtd\">\n<PARAMS uiSizePercent='75'><PARAM id='threshold' value='-10.0' note=\"&#x3c;&lt;&#233;&quot;&apos;&gt;&amp;\"/></PARAMS>",
    };

    // A fresh processor per text, so one accepted state cannot hide another's failure.
    for (const auto& text : accepted)
    {
        TesmarGateAudioProcessor processor;
        restoreState (processor, binaryState (text));
        EXPECT_EQ (rawValue (processor, "threshold"), -10.0f) << text.substr (0, 120);
        // Compared as text because a restored property holds the attribute's string.
        EXPECT_EQ (processor.getUiSizePercent().toString(), "75") << text.substr (0, 120);
    }
}

//==============================================================================
namespace limitstates
{
    // Defined in limitstates, the namespace of LimitCase, so GoogleTest finds it by
    // argument-dependent lookup.
    void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }
}

class StateLimit : public ::testing::TestWithParam<limitstates::LimitCase>
{
};

// Each limit case gives three texts: one at the limit, what the next save writes for it, and one
// just past it.
TEST_P (StateLimit, StateAtTheLimitIsSavedAgainAsItCameAndOnePastItIsRefused)
{
    const auto& c = GetParam();

    TesmarGateAudioProcessor processor;
    // Set away from -55 so the check below proves the at-the-limit state was taken.
    setParameter (processor, "threshold", -30.0f);
    restoreState (processor, binaryState (c.atTheLimit));

    EXPECT_EQ (rawValue (processor, "threshold"), -55.0f);
    // The state at the limit must survive a save exactly as the case predicts, so a later restore
    // of that save is also within the limit.
    EXPECT_EQ (saveState (processor), binaryState (c.savedAgain));

    // Reset to -30 so that a wrongly accepted past-the-limit state would show as a change back to
    // -55.
    setParameter (processor, "threshold", -30.0f);
    const auto before = saveState (processor);
    restoreState (processor, binaryState (c.pastTheLimit));

    // Past a limit of the state as saved, the text as given is within every limit, and only the
    // check of what the next save would write refuses it.
    EXPECT_EQ (XmlParseGuard::isSafeToParse (c.pastTheLimit.data(), (int) c.pastTheLimit.size()), c.limitOfTheStateAsSaved);

    EXPECT_EQ (rawValue (processor, "threshold"), -30.0f);
    EXPECT_EQ (saveState (processor), before);
}

INSTANTIATE_TEST_SUITE_P (SavedState, StateLimit, ::testing::ValuesIn (limitstates::limitCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (SavedState, LowerCaseRootIsAcceptedAndKeptByLaterSaves)
{
    TesmarGateAudioProcessor processor;
    // The root tag differs from the PARAMS that a fresh save writes, only in case.
    restoreState (processor, binaryState (xmlDeclaration + "<params><PARAM id=\"range\" value=\"20.0\"/></params>"));

    EXPECT_EQ (rawValue (processor, "range"), 20.0f);

    const auto text = xmlTextOf (saveState (processor));
    // rfind from position 0 is a starts-with test: the next save keeps the lower-case root.
    EXPECT_EQ (text.rfind (xmlDeclaration + "<params>", 0), 0u) << text;
    EXPECT_EQ (text.substr (text.size() - 9), "</params>");

    // A second processor takes that state too.
    TesmarGateAudioProcessor second;
    // Restoring that save shows a lower-case root is accepted from the processor's own output, not
    // only from handwritten text.
    restoreState (second, saveState (processor));
    EXPECT_EQ (rawValue (second, "range"), 20.0f);
}

TEST (SavedState, ChildWithoutValueSetsItsParameterToTheDefault)
{
    TesmarGateAudioProcessor processor;
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "mode", 1.0f);

    // Both children name a parameter but carry no value attribute.
    restoreState (processor, binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"threshold\"/><PARAM id=\"mode\"/></PARAMS>"));

    // The threshold's default is -55 and the mode's is index 0, not the -30 and 1 set before.
    EXPECT_EQ (rawValue (processor, "threshold"), -55.0f);
    EXPECT_EQ (rawValue (processor, "mode"), 0.0f);

    // The next save writes the value, as for every other parameter.
    const auto text = xmlTextOf (saveState (processor));
    // The default is then written with an explicit value, so the saved state no longer has
    // valueless children.
    EXPECT_NE (text.find ("<PARAM id=\"threshold\" value=\"-55.0\"/>"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"mode\" value=\"0.0\"/>"), std::string::npos) << text;
}

TEST (SavedState, ValueThatIsNotANumberCountsAsMissingAndInfinitiesAreClamped)
{
    TesmarGateAudioProcessor processor;
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "mode", 1.0f);

    // NaN in either sign counts as missing and gives the default; infinities clamp to the ends of
    // the range; two children for hold are both read.
    restoreState (processor, binaryState (xmlDeclaration
                                          + "<PARAMS><PARAM id=\"threshold\" value=\"nan\"/><PARAM id=\"mode\" value=\"-NaN\"/>"
                                            "<PARAM id=\"range\" value=\"inf\"/><PARAM id=\"release\" value=\"-inf\"/>"
                                            "<PARAM id=\"hold\"/><PARAM id=\"hold\" value=\"nan\"/></PARAMS>"));

    EXPECT_EQ (rawValue (processor, "threshold"), -55.0f);
    EXPECT_EQ (rawValue (processor, "mode"), 0.0f);
    // +inf gives the range's upper end, 90.
    EXPECT_EQ (rawValue (processor, "range"), 90.0f);
    // -inf gives the release's lower end, 20.
    EXPECT_EQ (rawValue (processor, "release"), 20.0f);
    // The first hold child has no value and the second is NaN; both count as missing, giving the
    // default rather than leaving hold untouched.
    EXPECT_EQ (rawValue (processor, "hold"), 20.0f); // every child of a parameter counts, not only the first
}

TEST (SavedState, UnknownIdIsKeptAndParametersWithoutAChildKeepTheirValues)
{
    TesmarGateAudioProcessor processor;
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "hold", 250.0f);

    // The state names an unknown id and one known parameter; every other parameter has no child.
    restoreState (processor, binaryState (xmlDeclaration
                                          + "<PARAMS><PARAM id=\"future\" value=\"1.5\"/>"
                                            "<PARAM id=\"range\" value=\"33.0\"/></PARAMS>"));

    // A parameter with no child keeps its current value rather than falling back to its default.
    EXPECT_EQ (rawValue (processor, "threshold"), -30.0f);
    EXPECT_EQ (rawValue (processor, "hold"), 250.0f);
    EXPECT_EQ (rawValue (processor, "range"), 33.0f);

    // The unknown child is written again, first, as restored; the missing parameters follow it.
    const auto text = xmlTextOf (saveState (processor));
    // The restored children come first in their original order; children for the parameters that
    // had none are added after them.
    EXPECT_EQ (text.rfind (xmlDeclaration + "<PARAMS><PARAM id=\"future\" value=\"1.5\"/><PARAM id=\"range\" value=\"33.0\"/>", 0), 0u) << text;
    EXPECT_NE (text.find ("<PARAM id=\"threshold\" value=\"-30.0\"/>"), std::string::npos) << text;
    EXPECT_NE (text.find ("<PARAM id=\"hold\" value=\"250.0\"/>"), std::string::npos) << text;

    // Every parameter still has exactly one child.
    for (const auto* id : allIds)
    {
        // Matching through the closing quote keeps an id that is a prefix of another from matching
        // it.
        const auto needle = std::string ("<PARAM id=\"") + id + "\"";
        const auto first = text.find (needle);
        EXPECT_NE (first, std::string::npos) << id;
        // A second search starting after the first match must fail, so each id occurs once.
        EXPECT_EQ (text.find (needle, first + 1), std::string::npos) << id;
    }
}

TEST (SavedState, StateWithoutWindowSizeRemovesTheProperty)
{
    TesmarGateAudioProcessor processor;
    processor.setUiSizePercent (75);

    restoreState (processor, binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"range\" value=\"50.0\"/></PARAMS>"));

    // No attribute in the state means no property afterwards, not the old 75.
    EXPECT_TRUE (processor.getUiSizePercent().isVoid());
    EXPECT_EQ (xmlTextOf (saveState (processor)).find ("uiSizePercent"), std::string::npos);
}

TEST (SavedState, OtherRootAttributesAndOddSizesAreTakenAsTheyAre)
{
    TesmarGateAudioProcessor processor;
    // 333 is outside the sizes a user would pick and colour is unknown; both are kept as text.
    restoreState (processor, binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"333\" colour=\"red\"/>"));

    EXPECT_EQ (processor.getUiSizePercent().toString(), "333");
    const auto text = xmlTextOf (saveState (processor));
    EXPECT_NE (text.find ("colour=\"red\""), std::string::npos) << text;
}

// A length far past the end of the bytes is accepted, unlike the all-ones and top-bit lengths
// among the rejected cases.
TEST (SavedState, LengthFieldLargerThanTheBytesPresentStillLoadsTheDocument)
{
    auto bytes = validState;
    // 100000 overwrites the true length of validXml.
    writeLengthField (bytes, 100000);

    TesmarGateAudioProcessor processor;
    restoreState (processor, bytes);

    EXPECT_EQ (rawValue (processor, "threshold"), -10.0f);
    EXPECT_EQ (processor.getUiSizePercent().toString(), "75");
}

TEST (SavedState, StateWithoutTheTrailingZeroByteStillLoads)
{
    auto bytes = validState;
    // Drops the zero byte, so the text ends at the last byte of the block.
    bytes.pop_back();

    TesmarGateAudioProcessor processor;
    restoreState (processor, bytes);
    EXPECT_EQ (rawValue (processor, "threshold"), -10.0f);
}

TEST (SavedState, TextThatIsNotValidUtf8IsIgnored)
{
    // Broken, overlong and surrogate sequences: the parser must not step over the end of the
    // text on them (the address sanitizer watches), and the state changes nothing.
    const std::string cases[] = {
        "<?xml" + std::string (40, '\xff') + " version=\"1.0\"?> <PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        xmlDeclaration + "<PARAMS uiSizePercent=\"\xc3\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",
        xmlDeclaration + "<PARAMS><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>\xf0\x9f",
        xmlDeclaration + "<PARAMS><P\xc1\xad" "AM id=\"range\" value=\"20.0\"/><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>", // overlong
        xmlDeclaration + "<PARAMS uiSizePercent=\"\xed\xa0\x80\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>",            // surrogate
    };

    for (const auto& text : cases)
    {
        TesmarGateAudioProcessor processor;
        setParameter (processor, "threshold", -30.0f);
        restoreState (processor, binaryState (text));
        // Still -30: even the case whose damage lies after the closing root tag is refused as a
        // whole.
        EXPECT_EQ (rawValue (processor, "threshold"), -30.0f);
    }

    // Valid multi-byte text is taken.
    TesmarGateAudioProcessor processor;
    // A well-formed two-byte sequence followed by a four-byte sequence, used as the window size.
    restoreState (processor, binaryState (xmlDeclaration + "<PARAMS uiSizePercent=\"\xc3\xa9\xf0\x9f\x8e\xb8\"><PARAM id=\"threshold\" value=\"-10.0\"/></PARAMS>"));
    EXPECT_EQ (rawValue (processor, "threshold"), -10.0f);
    // Both sides are built from the same UTF-8 bytes, so this checks that the text is kept
    // unchanged.
    EXPECT_EQ (processor.getUiSizePercent().toString(), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xf0\x9f\x8e\xb8")));
}

//==============================================================================
namespace
{
    // One restore of a single value: the parameter id, the value text as written in the state and
    // the raw value expected afterwards.
    struct RestoredNumberCase
    {
        const char* id;
        std::string text;
        float expected;
    };

    // Cuts the text at 40 characters with an ellipsis, since some cases hold over 400 digits.
    void PrintTo (const RestoredNumberCase& c, std::ostream* os)
    {
        *os << c.id << "=\"" << c.text.substr (0, 40) << (c.text.size() > 40 ? "...\"" : "\"");
    }

    std::string oneAndZeros (int numDigits)
    {
        // "1" followed by numDigits - 1 zeros, that is 10 to the power numDigits - 1; numDigits
        // must be at least 1.
        return "1" + std::string ((size_t) numDigits - 1, '0');
    }
}

class RestoredNumber : public ::testing::TestWithParam<RestoredNumberCase>
{
};

// Each text goes through the whole restore path inside a state that holds only that one parameter.
TEST_P (RestoredNumber, setsTheParameterToTheNumberTheTextDenotesWithinItsRange)
{
    // The undefined-behaviour sanitizer watches these restores in the sanitizer build.
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    restoreState (processor, binaryState (xmlDeclaration + "<PARAMS><PARAM id=\"" + c.id + "\" value=\"" + c.text + "\"/></PARAMS>"));

    // Within a few units in the last place: the ends of a skewed range come out of the
    // parameter's own rounding.
    EXPECT_FLOAT_EQ (rawValue (processor, c.id), c.expected);
}

// The cases expect, for example: " -20.5 dB" gives -20.5 despite the space and unit; "abc" gives
// 0, a number in the threshold's range, while "nan" gives the default -55; mode "5" clamps to
// index 1; huge exponents clamp to the range's ends; 10 to the 399 times 10 to the -397 gives 100;
// exponents at and past the 32-bit limits give the attack's ends, 20 and 0.05.
INSTANTIATE_TEST_SUITE_P (SavedState, RestoredNumber, ::testing::Values (
    RestoredNumberCase { "threshold", "-20", -20.0f },
    RestoredNumberCase { "threshold", " -20.5 dB", -20.5f },
    RestoredNumberCase { "release", "1e3", 1000.0f },
    RestoredNumberCase { "threshold", "abc", 0.0f },
    RestoredNumberCase { "threshold", "nan", -55.0f },
    RestoredNumberCase { "mode", "5", 1.0f },
    RestoredNumberCase { "range", "1e309000000000000000", 90.0f },
    RestoredNumberCase { "threshold", "-1e309000000000000000", -90.0f },
    RestoredNumberCase { "range", "-1e-309000000000000000", 0.0f },
    RestoredNumberCase { "hold", "7e-99999999999", 0.0f },
    RestoredNumberCase { "hysteresis", oneAndZeros (400), 12.0f },
    RestoredNumberCase { "release", oneAndZeros (400) + "e-397", 100.0f },
    RestoredNumberCase { "attack", "2.5e2147483647", 20.0f },
    RestoredNumberCase { "attack", "2.5e2147483648", 20.0f },
    RestoredNumberCase { "attack", "2.5e-2147483648", 0.05f },
    RestoredNumberCase { "detector", "1" + std::string (400, '0') + "e2147483647", 30.0f }));

TEST (SavedState, NextSaveWritesEachRestoredParameterAsItsValueAndKeepsEverythingElseAsItCame)
{
    TesmarGateAudioProcessor processor;
    // The range is set to its upper end so that the huge restored value below clamps to the value
    // it already has.
    setParameter (processor, "range", 90.0f);

    // The threshold is at its default (-55) already, and -55.04 lies within its step of it; the
    // range is at its end already. Neither changes, and still their text is not written again.
    restoreState (processor, binaryState (xmlDeclaration
                                          + "<PARAMS uiSizePercent=\" 50x\" colour=\"red\">"
                                            "<PARAM id=\"release\" value=\"1000\"/>"
                                            "<PARAM id=\"mode\" value=\"5\"/>"
                                            "<PARAM id=\"threshold\" value=\"-55.04\"/>"
                                            "<PARAM id=\"range\" value=\"1e309000000000000000\"/>"
                                            "<PARAM id=\"future\" value=\"-20\" note=\"1e309000000000000000\"/>"
                                            "</PARAMS>"));

    // Odd attribute text and the unknown child are written back exactly; each known parameter is
    // written as its current value with one decimal, whatever its text was.
    const auto text = xmlTextOf (saveState (processor));
    EXPECT_EQ (text.rfind (xmlDeclaration
                           + "<PARAMS uiSizePercent=\" 50x\" colour=\"red\">"
                             "<PARAM id=\"release\" value=\"1000.0\"/>"
                             "<PARAM id=\"mode\" value=\"1.0\"/>"
                             "<PARAM id=\"threshold\" value=\"-55.0\"/>"
                             "<PARAM id=\"range\" value=\"90.0\"/>"
                             "<PARAM id=\"future\" value=\"-20\" note=\"1e309000000000000000\"/>"
                             "<PARAM id=\"hysteresis\" value=\"3.0\"/>", 0), 0u) << text;

    // Saved again, the state gives the same bytes.
    TesmarGateAudioProcessor second;
    // A second restore and save gives the same bytes, so the written form does not drift across
    // repeated saves.
    restoreState (second, saveState (processor));
    EXPECT_EQ (saveState (second), saveState (processor));
}
