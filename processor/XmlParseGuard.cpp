#include "XmlParseGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
    using CharPointer = juce::String::CharPointerType;

    /** The parser's test for a character of a tag or attribute name. */
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static const uint32_t legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        return ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
                   ? ((legalChars[c >> 5] & (uint32_t) (1 << (c & 31))) != 0)
                   : (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.');
    }

    CharPointer findEndOfToken (CharPointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }

    /** True when the bytes are UTF-8 as the standard defines it: no stray continuation byte, no
        truncated sequence, no overlong form, no surrogate, nothing above U+10FFFF. */
    bool isStrictUtf8 (const unsigned char* p, const unsigned char* end) noexcept
    {
        while (p < end)
        {
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            int extra;
            uint32_t codePoint, smallest;

            if (lead >= 0xc2 && lead <= 0xdf)       { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
            else if (lead >= 0xe0 && lead <= 0xef)  { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
            else if (lead >= 0xf0 && lead <= 0xf4)  { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
            else                                    return false;

            if (end - p < extra)
                return false;

            for (int i = 0; i < extra; ++i, ++p)
            {
                if ((*p & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (*p & 0x3fu);
            }

            if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
        }

        return true;
    }

    /** A dry run of juce::XmlDocument over a text: the same steps through the same characters,
        keeping only the position, the parser's out-of-data flag, the nesting depth and the count
        of elements. Each member function mirrors the parser's function of the same name, and
        marks the text unsafe just before the parser would misbehave, so the run itself neither
        recurses deeper than maxDepth nor loops. The parser's error messages change nothing in
        its steps (it carries on after most of them), so they are left out. */
    class DryRun
    {
    public:
        explicit DryRun (const juce::String& textToExamine) : text (textToExamine), input (text.getCharPointer()) {}

        XmlParseGuard::Findings run()
        {
            if (! input.isEmpty() && parseHeader() && parseDTD() && findings.safe)
                readNextElement();

            return findings;
        }

    private:
        void markUnsafe() noexcept    { findings.safe = false; }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        /** Steps over a comment or an instruction: over its opening of the given length, then
            past the closing that follows. Without a closing, sets the out-of-data flag and
            returns false, leaving the position after the opening. */
        bool skipPast (int openingLength, const char* closing)
        {
            input += openingLength;
            const auto closingAt = input.indexOf (juce::CharPointer_ASCII (closing));

            if (closingAt < 0)
            {
                outOfData = true;
                return false;
            }

            input += closingAt + (int) std::strlen (closing);
            return true;
        }

        /** Skips whitespace, comments and processing instructions; true when it skipped an
            instruction. */
        bool skipNextWhiteSpace()
        {
            bool skippedInstruction = false;

            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    break;
                }

                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipPast (4, "-->"))
                            break;

                        continue;
                    }

                    if (input[1] == '?')
                    {
                        if (! skipPast (2, "?>"))
                            break;

                        skippedInstruction = true;
                        continue;
                    }
                }

                break;
            }

            return skippedInstruction;
        }

        bool parseHeader()
        {
            skipNextWhiteSpace();

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

                if (headerEnd.isEmpty())
                    return false;

                input = headerEnd + 2;
                skipNextWhiteSpace();
            }

            return true;
        }

        /** A document type declaration is read as the parser reads it; one that declares an
            entity is unsafe, since the parser expands entities recursively and without bound. */
        bool parseDTD()
        {
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            {
                input += 9;
                const auto dtdStart = input;

                for (int n = 1; n > 0;)
                {
                    const auto c = readNextChar();

                    if (outOfData)
                        return false;

                    if (c == '<')
                        ++n;
                    else if (c == '>')
                        --n;
                }

                if (juce::String (dtdStart, input - 1).containsIgnoreCase ("<!entity"))
                    markUnsafe();
            }

            return true;
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData && findings.safe)
            {
                const auto c = readNextChar();

                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    readEntity (false);
                }
                else
                {
                    for (;;)
                    {
                        const auto character = *input;

                        if (character == quote)
                        {
                            ++input;
                            return;
                        }

                        if (character == '&')
                            break;

                        if (character == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        ++input;
                    }
                }
            }
        }

        /** True where the parser creates an element. */
        bool readNextElement()
        {
            skipNextWhiteSpace();

            if (outOfData || *input != '<')
                return false;

            ++input;
            auto endOfToken = findEndOfToken (input);

            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                endOfToken = findEndOfToken (input);

                if (endOfToken == input)
                    return false;
            }

            ++findings.elements;
            input = endOfToken;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    break;
                }

                if (c == '>')
                {
                    ++input;
                    readChildElements();
                    break;
                }

                if (isIdentifierChar (c))
                {
                    input = findEndOfToken (input);
                    skipNextWhiteSpace();

                    if (readNextChar() != '=')
                        break;

                    skipNextWhiteSpace();
                    const auto nextChar = *input;

                    if (nextChar == '"' || nextChar == '\'')
                    {
                        readQuotedString();

                        if (findings.safe)
                            continue;
                    }
                }

                break;
            }

            return true;
        }

        void readChildElements()
        {
            if (depth == XmlParseGuard::maxDepth)
            {
                markUnsafe();
                return;
            }

            ++depth;
            findings.depth = juce::jmax (findings.depth, depth);
            readChildElementsAtThisDepth();
            --depth;
        }

        void readChildElementsAtThisDepth()
        {
            while (findings.safe)
            {
                const auto preWhitespaceInput = input;
                const auto skippedInstruction = skipNextWhiteSpace();

                if (outOfData)
                    return;

                if (*input == '<')
                {
                    const auto c1 = input[1];

                    if (c1 == '/')
                    {
                        const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                        if (closeTag >= 0)
                            input += closeTag + 1;

                        return;
                    }

                    if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                    {
                        input += 9;

                        for (;;)
                        {
                            const auto c0 = *input;

                            if (c0 == 0)
                            {
                                outOfData = true;
                                break;
                            }

                            if (c0 == ']' && input[1] == ']' && input[2] == '>')
                            {
                                input += 3;
                                break;
                            }

                            ++input;
                        }
                    }
                    else if (! readNextElement())
                    {
                        return;
                    }

                    continue;
                }

                // Text follows. The parser goes back to where the whitespace began and reads a
                // block of text from there, which stops at the first '<' that opens no comment:
                // with a processing instruction in between it reads nothing, goes back to the
                // instruction, skips it again and lands on the same text, for ever.
                if (skippedInstruction)
                {
                    markUnsafe();
                    return;
                }

                input = preWhitespaceInput;

                for (;;)
                {
                    const auto c = *input;

                    if (c == '<')
                    {
                        if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                        {
                            if (! skipPast (4, "-->"))
                                return;

                            continue;
                        }

                        break;
                    }

                    if (c == 0)
                    {
                        outOfData = true;
                        return;
                    }

                    if (c == '&')
                    {
                        readEntity (true);

                        if (! findings.safe)
                            return;
                    }
                    else
                    {
                        for (;; ++input)
                        {
                            auto nextChar = *input;

                            if (nextChar == '\r')
                            {
                                nextChar = '\n';

                                if (input[1] == '\n')
                                    continue;
                            }

                            if (nextChar == '<' || nextChar == '&')
                                break;

                            if (nextChar == 0)
                            {
                                outOfData = true;
                                return;
                            }
                        }
                    }
                }
            }
        }

        /** An entity reference, from its '&'. In an element's content, an unknown entity whose
            name begins with '<' is read again as markup by the parser, at the current depth. */
        void readEntity (bool inContent)
        {
            ++input;

            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)       { input += 4; return; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)      { input += 5; return; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)      { input += 5; return; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)        { input += 3; return; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)        { input += 3; return; }

            if (*input == '#')
            {
                ++input;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;
                    int numChars = 0;

                    while (input[0] != ';')
                    {
                        // Here the parser steps over the end of its text.
                        if (input[0] == 0)
                        {
                            markUnsafe();
                            return;
                        }

                        if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                            break;

                        ++input;
                    }

                    ++input;
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    int numChars = 0;

                    for (;;)
                    {
                        const auto firstChar = input[0];

                        if (firstChar == 0)
                            return;

                        if (firstChar == ';' || ++numChars > 12)
                            break;

                        ++input;
                    }

                    ++input;
                }

                return;
            }

            const auto entityNameStart = input;
            const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

            // Without a ';' after it, an entity in an element's content leaves the parser reading
            // on through the text, searching the rest of it again at every further '&': time
            // that grows with the square of the text. (The document would not parse anyway,
            // unless the entity lies inside an entity name read again as markup.)
            if (closingSemiColon < 0)
            {
                outOfData = true;

                if (inContent)
                    markUnsafe();

                return;
            }

            input += closingSemiColon + 1;

            if (inContent)
            {
                const juce::String entity (entityNameStart, (size_t) closingSemiColon);

                if (entity.startsWithChar ('<') && entity[1] != 0)
                    readEntityAsMarkup (entity);
            }
        }

        void readEntityAsMarkup (const juce::String& entity)
        {
            const auto oldInput = input;
            const auto oldOutOfData = outOfData;

            input = entity.getCharPointer();
            outOfData = false;

            while (findings.safe && readNextElement())
            {
            }

            input = oldInput;
            outOfData = oldOutOfData;
        }

        const juce::String text;
        CharPointer input;
        bool outOfData = false;
        int depth = 0;
        XmlParseGuard::Findings findings;
    };
}

XmlParseGuard::Findings XmlParseGuard::examine (const juce::String& text)
{
    return DryRun (text).run();
}

bool XmlParseGuard::isSafeToParse (const char* bytes, int numBytes)
{
    const auto* begin = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = std::find (begin, begin + juce::jmax (0, numBytes), (unsigned char) 0);

    if (! isStrictUtf8 (begin, end))
        return false;

    return examine (juce::String::fromUTF8 (bytes, (int) (end - begin))).safe;
}
