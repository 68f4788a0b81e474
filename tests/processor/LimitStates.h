#pragma once

// Saved states at the limits of what a state may hold (processor/StateLimits.h), and states built
// to cost a restore as much as the limits allow or to be refused at the least cost: one
// definition for the tests of the limits, the state benchmark and the state fuzzer's seeds
// (tests/fuzz/LimitSeeds.cpp), so that all three follow the limits when they change.

#include "ProcessorTestHelpers.h"
#include "StateLimits.h"

#include <algorithm>
#include <string>
#include <vector>

namespace limitstates
{
    inline std::string repeat (const std::string& text, int times)
    {
        std::string result;

        for (int i = 0; i < times; ++i)
            result += text;

        return result;
    }

    /** The "PARAM" children of a new processor, in ascending order of id, values as the
        framework writes a double as text. */
    inline const std::string defaultChildren =
        "<PARAM id=\"adapt\" value=\"100.0\"/>"
        "<PARAM id=\"attack\" value=\"1.0\"/>"
        "<PARAM id=\"bypass\" value=\"0.0\"/>"
        "<PARAM id=\"detector\" value=\"8.0\"/>"
        "<PARAM id=\"hold\" value=\"20.0\"/>"
        "<PARAM id=\"hysteresis\" value=\"3.0\"/>"
        "<PARAM id=\"lookahead\" value=\"3.0\"/>"
        "<PARAM id=\"mode\" value=\"0.0\"/>"
        "<PARAM id=\"range\" value=\"70.0\"/>"
        "<PARAM id=\"release\" value=\"400.0\"/>"
        "<PARAM id=\"schp\" value=\"120.0\"/>"
        "<PARAM id=\"scsource\" value=\"0.0\"/>"
        "<PARAM id=\"threshold\" value=\"-55.0\"/>";

    /** What the default state with a window size chosen holds. */
    inline constexpr int defaultElements = 14, defaultAttributes = 27;

    /** The text of a new processor's state with a window size chosen and more inside its root,
        written as the framework writes it, so that a restore followed by a save gives the same
        text back. */
    inline std::string defaultStateWith (const std::string& more)
    {
        return processortest::xmlDeclaration + "<PARAMS uiSizePercent=\"100\">" + defaultChildren + more + "</PARAMS>";
    }

    /** How much longer that text is with each parameter's value counted at its longest, as a
        restore counts the state it will save. */
    inline int longestValuesGrowth()
    {
        int growth = 0;

        for (auto at = defaultChildren.find ("value=\""); at != std::string::npos; at = defaultChildren.find ("value=\"", at + 1))
        {
            const auto start = at + 7;
            growth += StateLimits::valueTextBytes - (int) (defaultChildren.find ('"', start) - start);
        }

        return growth;
    }

    /** The longest text a state may hold as given, and as a restore counts it saved. */
    inline int longestText()        { return StateLimits::maxTextBytes; }
    inline int longestTextAsSaved() { return StateLimits::maxTextBytes - longestValuesGrowth(); }

    /** An element with the attributes a<first>="" to a<first + n - 1>="". */
    inline std::string elementWithAttributes (int numAttributes, int first = 0)
    {
        std::string element = "<e";

        for (int i = first; i < first + numAttributes; ++i)
            element += " a" + std::to_string (i) + "=\"\"";

        return element + "/>";
    }

    /** Elements holding numAttributes attributes in all, as many to an element as allowed, every
        name new: the pool of names grows with each. */
    inline std::string elementsWithAttributes (int numAttributes)
    {
        std::string elements;

        for (int first = 0; first < numAttributes; first += StateLimits::maxAttributesPerElement)
            elements += elementWithAttributes (std::min (numAttributes - first, StateLimits::maxAttributesPerElement), first);

        return elements;
    }

    /** A chain of elements numLevels deep. */
    inline std::string nested (int numLevels)
    {
        return repeat ("<a>", numLevels - 1) + "<a/>" + repeat ("</a>", numLevels - 1);
    }

    /** Chains nested as deep as allowed below the root, numElements elements in all. */
    inline std::string deepestChains (int numElements)
    {
        std::string chains;

        for (; numElements > 0; numElements -= StateLimits::maxDepth - 1)
            chains += nested (std::min (numElements, StateLimits::maxDepth - 1));

        return chains;
    }

    /** A default state of the given length, made up by the text before and after a filling of
        'x's. */
    inline std::string stateOfLength (int length, const std::string& before, const std::string& after)
    {
        const auto unfilled = defaultStateWith (before + after);
        return defaultStateWith (before + std::string ((size_t) length - unfilled.size(), 'x') + after);
    }

    /** A default state of the given length with one value of a long run of text, then
        numReferences references, each after a short run, then at most three more characters.
        The framework's reader appends every run and every reference to the value read so far,
        and an append copies the whole value unless it fits in what the value's allocation, a
        multiple of four bytes, has left: the long run, a multiple of four characters, and the
        runs of seven make every append copy, nearly the whole value each time. */
    inline std::string referencesAfterALongRun (int length, int numReferences)
    {
        const auto references = repeat ("xxxxxxx&amp;", numReferences);
        const auto fill = length - (int) defaultStateWith ("<e v=\"" + references + "\"/>").size();
        const std::string longRun ((size_t) (fill / 4 * 4), 'x'), tail ((size_t) (fill % 4), 'x');
        return defaultStateWith ("<e v=\"" + longRun + references + tail + "\"/>");
    }

    /** Elements each with a value of the most references allowed, as many as a text of the
        given length as saved holds. */
    inline std::string valuesOfTheMostReferences (int lengthAsSaved)
    {
        const auto element = "<e v=\"" + repeat ("&#233;", StateLimits::maxReferencesPerValue) + "\"/>";
        const auto room = lengthAsSaved - longestValuesGrowth() - (int) defaultStateWith ({}).size();
        return defaultStateWith (repeat (element, room / (int) element.size()));
    }

    //==============================================================================
    /** A state at one of the limits, what its next save writes, and the same state one past the
        limit. Where the limit is one of the state as saved, the state one past it is within the
        limits as given, and only the restore's check of the state as saved refuses it. */
    struct LimitCase
    {
        const char* name;
        std::string atTheLimit;
        std::string pastTheLimit;
        std::string savedAgain;
        bool limitOfTheStateAsSaved = false;
    };

    inline std::vector<LimitCase> limitCases()
    {
        using namespace StateLimits;

        std::vector<LimitCase> cases {
            // The text as given: a comment takes it to the limit, and the next save leaves it out.
            { "TextLength", stateOfLength (longestText(), "<!--", "-->"), stateOfLength (longestText() + 1, "<!--", "-->"),
                            defaultStateWith ({}) },
            // The text as saved, with each parameter's value at its longest.
            { "TextLengthAsSaved", stateOfLength (longestTextAsSaved(), "<pad x=\"", "\"/>"),
                                   stateOfLength (longestTextAsSaved() + 1, "<pad x=\"", "\"/>"), {}, true },
            { "Depth", defaultStateWith (nested (maxDepth - 1)), defaultStateWith (nested (maxDepth)), {} },
            { "Elements", defaultStateWith (repeat ("<e/>", maxElements - defaultElements)),
                          defaultStateWith (repeat ("<e/>", maxElements - defaultElements + 1)), {} },
            // Every element below the root in chains nested as deep as allowed.
            { "ElementsInTheDeepestChains", defaultStateWith (deepestChains (maxElements - defaultElements)),
                                            defaultStateWith (deepestChains (maxElements - defaultElements + 1)), {} },
            { "AttributesOfOneElement", defaultStateWith (elementWithAttributes (maxAttributesPerElement)),
                                        defaultStateWith (elementWithAttributes (maxAttributesPerElement + 1)), {} },
            { "Attributes", defaultStateWith (elementsWithAttributes (maxAttributes - defaultAttributes)),
                            defaultStateWith (elementsWithAttributes (maxAttributes - defaultAttributes + 1)), {} },
            // One value as long as the text allows, its references after its longest run.
            { "ReferencesInOneValue", referencesAfterALongRun (longestTextAsSaved(), maxReferencesPerValue),
                                      referencesAfterALongRun (longestTextAsSaved(), maxReferencesPerValue + 1), {} },
            // The framework's writer turns each character beyond ASCII into a reference, so the
            // next save would hold one too many: refused, though the text as given holds none.
            { "ReferencesInOneValueAsSaved", defaultStateWith ("<e v=\"" + repeat ("\xc3\xa9", maxReferencesPerValue) + "\"/>"),
                                             defaultStateWith ("<e v=\"" + repeat ("\xc3\xa9", maxReferencesPerValue + 1) + "\"/>"),
                                             defaultStateWith ("<e v=\"" + repeat ("&#233;", maxReferencesPerValue) + "\"/>"), true },
        };

        for (auto& c : cases)
            if (c.savedAgain.empty())
                c.savedAgain = c.atTheLimit;

        return cases;
    }

    //==============================================================================
    // Families of states built to be costly, at tenths of their limit (10 is the limit): the
    // text of each, without the header.

    /** The text length at the given tenths of the limit. */
    inline int textBytes (int tenths) { return StateLimits::maxTextBytes / 10 * tenths; }

    /** prefix, then as many units as fit in a text of `length` bytes with the suffix. */
    inline std::string repeatedTo (int length, const std::string& prefix, const std::string& unit, const std::string& suffix)
    {
        auto text = prefix;

        while (text.size() + unit.size() + suffix.size() <= (size_t) length)
            text += unit;

        return text + suffix;
    }

    // Refused, each by what it holds, whatever its length: an attribute named "base64:..."
    // declaring 400 MB; a tag followed by comment and instruction openers that never end; a
    // document type with many tokens and many references to an entity it does not declare; one
    // value made of character references; one element with many attributes.

    inline std::string binaryAttribute (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS base64:x=\"400000000.", "A", "\"/>");
    }

    inline std::string unterminatedOpeners (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS uiSizePercent=\"50\" ", "<!--x=\"<?x=\"", "");
    }

    inline std::string unknownEntities (int tenths)
    {
        const auto half = textBytes (tenths) / 2;
        return repeatedTo (half, "<!DOCTYPE PARAMS [", "a ", "]>")
             + repeatedTo (half, "<PARAMS x=\"", "&b;", "\"/>");
    }

    inline std::string characterReferences (int tenths)
    {
        return repeatedTo (textBytes (tenths), "<PARAMS x=\"", "&#65;", "\"/>");
    }

    inline std::string attributesOfOneElement (int tenths)
    {
        std::string text = "<PARAMS";

        for (int i = 0; text.size() + 16 < (size_t) textBytes (tenths); ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    }

    // Accepted, each costing what the limits let it: attributes, every name new, up to the limit
    // on attributes in all; values of the most references allowed, up to the limit on the text
    // as saved; one value of the most references after a long run, as long as the text allows;
    // empty elements up to the limit on elements; chains as deep as allowed, up to the same limit.

    inline std::string newAttributeNames (int tenths)
    {
        return defaultStateWith (elementsWithAttributes ((StateLimits::maxAttributes - defaultAttributes) * tenths / 10));
    }

    inline std::string mostReferences (int tenths)
    {
        return valuesOfTheMostReferences (longestTextAsSaved() * tenths / 10);
    }

    inline std::string mostReferencesAfterALongRun (int tenths)
    {
        return referencesAfterALongRun (longestTextAsSaved() * tenths / 10, StateLimits::maxReferencesPerValue);
    }

    inline std::string mostElements (int tenths)
    {
        return defaultStateWith (repeat ("<e/>", (StateLimits::maxElements - defaultElements) * tenths / 10));
    }

    inline std::string deepestNesting (int tenths)
    {
        return defaultStateWith (deepestChains ((StateLimits::maxElements - defaultElements) * tenths / 10));
    }
}
