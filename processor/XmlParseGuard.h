#pragma once

#include <juce_core/juce_core.h>

/** Decides whether the text of a saved state may be given to the framework's XML parser.

    The parser (juce::parseXML) is trusted with every well-formed document and with most that are
    not, but a few texts make it misbehave: it recurses once per level of nesting and so runs off
    the end of the stack on deep nesting; it loops for ever on a processing instruction followed by
    text inside an element; it expands the entities of a document type declaration recursively;
    it reads past the end of its text on a character reference cut off by the end, and on broken
    UTF-8; and it takes time growing with the square of the text on an entity in content that no
    ';' follows. The guard steps through the text exactly as the parser does, without building anything,
    and refuses only those texts. Any thread; allocates only for the rare entity that the parser
    re-reads as markup.
*/
namespace XmlParseGuard
{
    /** Deepest nesting of elements accepted: a saved state has two levels. */
    inline constexpr int maxDepth = 256;

    /** What a dry run of the parser over a text found. */
    struct Findings
    {
        /** False when the parser must not be given the text. */
        bool safe = true;

        /** The deepest nesting of elements whose content the parser read (an element holding
            only empty elements counts 1). Where the run stopped as unsafe, as far as it got. */
        int depth = 0;

        /** The number of elements (not text) the parser creates. */
        int elements = 0;
    };

    /** Steps through the text as juce::parseXML does. The text must be valid UTF-8. */
    Findings examine (const juce::String& text);

    /** True when the bytes, read as juce::String::fromUTF8 reads them (up to numBytes or the
        first zero byte), are strict UTF-8 and examine() finds them safe. */
    bool isSafeToParse (const char* bytes, int numBytes);
}
