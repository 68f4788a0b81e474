#include "XmlParseGuard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// Why the check takes time linear in the text: it reads the text in two passes, each with a
// position that only moves forward. The first checks the characters; the second the structure,
// with no recursion and no going back: each search for the end of something (a comment, a
// processing instruction, a quoted value, a tag) starts where its opening ended and either finds
// the end, going on from there, or stops the whole check at the end of the text. Apart from the
// two passes, each attribute name is compared with the names before it in its element, at most
// StateLimits::maxAttributesPerElement - 1 of them: a fixed factor per byte.

namespace
{
    /** True for a code point that XML 1.0 allows in a document. */
    constexpr bool isXmlCharacter (uint32_t c) noexcept
    {
        return c == 0x9 || c == 0xa || c == 0xd
            || (c >= 0x20 && c <= 0xd7ff)
            || (c >= 0xe000 && c <= 0xfffd)
            || (c >= 0x10000 && c <= 0x10ffff);
    }

    /** True when the bytes are UTF-8 as the standard defines it (no stray continuation byte, no
        truncated sequence, no overlong form, no surrogate, nothing above U+10FFFF) and every
        character is one XML allows. */
    bool isXmlText (const unsigned char* p, const unsigned char* end) noexcept
    {
        while (p < end)
        {
            const auto lead = *p++;

            if (lead < 0x80)
            {
                if (! isXmlCharacter (lead))
                    return false;

                continue;
            }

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

            if (codePoint < smallest || ! isXmlCharacter (codePoint))
                return false;
        }

        return true;
    }

    constexpr bool isSpace (char c) noexcept         { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    constexpr bool isDigit (char c) noexcept         { return c >= '0' && c <= '9'; }
    constexpr bool isLetter (char c) noexcept        { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    constexpr bool isNameStart (char c) noexcept     { return isLetter (c) || c == '_' || c == ':'; }
    constexpr bool isNameCharacter (char c) noexcept { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

    int hexDigitValue (char c) noexcept
    {
        if (isDigit (c))           return c - '0';
        if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')  return c - 'A' + 10;
        return -1;
    }

    /** The structural pass over a text whose characters are already checked. Every member that
        reads something returns false when the text is not accepted there; the pass then ends. */
    class Pass
    {
    public:
        Pass (const char* textBegin, const char* textEnd, XmlParseGuard::Findings& f,
              XmlParseGuard::ElementListener* l) noexcept
            : p (textBegin), end (textEnd), findings (f), listener (l)
        {
        }

        bool run() noexcept
        {
            if (! skipMisc())
                return false;

            if (startsWith ("<!DOCTYPE") && ! (readDocumentType() && skipMisc()))
                return false;

            return readRootElement() && skipMisc() && p == end;
        }

    private:
        /** The byte at an offset from the position, or 0 beyond the end (the text holds no 0). */
        char peek (std::ptrdiff_t offset = 0) const noexcept
        {
            return offset < end - p ? p[offset] : 0;
        }

        bool startsWith (std::string_view literal) const noexcept
        {
            return (size_t) (end - p) >= literal.size() && std::memcmp (p, literal.data(), literal.size()) == 0;
        }

        /** Moves past the next occurrence of the terminator; false, at the end of the text, when
            there is none. */
        bool skipPast (std::string_view terminator) noexcept
        {
            const std::string_view rest (p, (size_t) (end - p));
            const auto found = rest.find (terminator);

            if (found == std::string_view::npos)
            {
                p = end;
                return false;
            }

            p += found + terminator.size();
            return true;
        }

        bool skipSpace() noexcept
        {
            const auto* start = p;

            while (p < end && isSpace (*p))
                ++p;

            return p != start;
        }

        std::string_view readName() noexcept
        {
            const auto* start = p;

            if (isNameStart (peek()))
                while (p < end && isNameCharacter (*p))
                    ++p;

            return { start, (size_t) (p - start) };
        }

        /** White space, comments and processing instructions, as many as follow. A comment may
            not hold "--"; an instruction starts with its target's name. */
        bool skipMisc() noexcept
        {
            for (;;)
            {
                skipSpace();

                if (startsWith ("<!--"))
                {
                    p += 4;

                    if (! skipPast ("--") || peek() != '>')
                        return false;

                    ++p;
                }
                else if (startsWith ("<?"))
                {
                    p += 2;

                    if (readName().empty() || ! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        /** "<!DOCTYPE", its name and up to its '>': no internal subset ('['), and no '<'. */
        bool readDocumentType() noexcept
        {
            p += 9;

            if (! skipSpace() || readName().empty())
                return false;

            for (; p < end; ++p)
            {
                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (*p == '[' || *p == '<')
                    return false;
            }

            return false;
        }

        /** The root element with everything inside it, element by element without recursion:
            the names of the open elements are kept for their end tags. */
        bool readRootElement() noexcept
        {
            if (! readStartTag())
                return false;

            while (depth > 0)
            {
                if (! skipMisc())
                    return false;

                if (startsWith ("</"))
                {
                    if (! readEndTag())
                        return false;
                }
                else if (peek() != '<' || ! readStartTag())
                {
                    return false;
                }
            }

            return true;
        }

        /** '<', a name, its attributes, then "/>" or '>'; after '>' the element is open. */
        bool readStartTag() noexcept
        {
            if (peek() != '<')
                return false;

            ++p;
            const auto name = readName();

            if (name.empty() || ++findings.elements > StateLimits::maxElements || depth == StateLimits::maxDepth)
                return false;

            findings.depth = std::max (findings.depth, depth + 1);
            int numAttributes = 0;

            for (;;)
            {
                const auto spaced = skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;
                    tellListener (name, numAttributes);
                    return true;
                }

                if (peek() == '>')
                {
                    ++p;
                    tellListener (name, numAttributes);
                    openNames[(size_t) depth++] = name;
                    return true;
                }

                if (! spaced || numAttributes == StateLimits::maxAttributesPerElement
                    || ++findings.attributes > StateLimits::maxAttributes)
                    return false;

                const auto attributeName = readName();

                if (attributeName.empty() || attributeName.substr (0, 7) == "base64:")
                    return false;

                for (int i = 0; i < numAttributes; ++i)
                    if (attributeNames[(size_t) i] == attributeName)
                        return false;

                attributeNames[(size_t) numAttributes++] = attributeName;
                skipSpace();

                if (peek() != '=')
                    return false;

                ++p;
                skipSpace();

                if (! readQuotedValue())
                    return false;
            }
        }

        /** Tells the listener, if any, of an element whose start tag has been read. */
        void tellListener (std::string_view name, int numAttributes) const noexcept
        {
            if (listener != nullptr)
                listener->element (name, depth + 1, attributeNames.data(), numAttributes);
        }

        /** "</", the name of the innermost open element, white space, '>'. */
        bool readEndTag() noexcept
        {
            p += 2;

            if (readName() != openNames[(size_t) (depth - 1)])
                return false;

            skipSpace();

            if (peek() != '>')
                return false;

            ++p;
            --depth;
            return true;
        }

        bool readQuotedValue() noexcept
        {
            const auto quote = peek();

            if (quote != '"' && quote != '\'')
                return false;

            ++p;
            int numReferences = 0;

            while (p < end)
            {
                const auto c = *p;

                if (c == quote)
                {
                    ++p;
                    return true;
                }

                if (c == '<')
                    return false;

                if (c == '&')
                {
                    if (++numReferences > StateLimits::maxReferencesPerValue || ! readReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            return false;
        }

        /** One of the five predefined entities, or a character reference with no more digits
            than the framework reads (12 decimal, 8 hexadecimal) to a character XML allows. */
        bool readReference() noexcept
        {
            for (std::string_view entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            {
                if (startsWith (entity))
                {
                    p += entity.size();
                    return true;
                }
            }

            if (! startsWith ("&#"))
                return false;

            p += 2;
            const auto hexadecimal = peek() == 'x';

            if (hexadecimal)
                ++p;

            const auto base = hexadecimal ? 16u : 10u;
            const auto maxDigits = hexadecimal ? 8 : 12;
            uint64_t codePoint = 0;
            int numDigits = 0;

            for (; numDigits <= maxDigits; ++numDigits, ++p)
            {
                const auto digit = hexadecimal ? hexDigitValue (peek()) : (isDigit (peek()) ? peek() - '0' : -1);

                if (digit < 0)
                    break;

                codePoint = codePoint * base + (uint64_t) digit;
            }

            if (numDigits == 0 || numDigits > maxDigits || peek() != ';' || codePoint > 0x10ffff
                || ! isXmlCharacter ((uint32_t) codePoint))
                return false;

            ++p;
            return true;
        }

        const char* p;
        const char* const end;
        XmlParseGuard::Findings& findings;
        XmlParseGuard::ElementListener* const listener;

        int depth = 0;
        std::array<std::string_view, (size_t) StateLimits::maxDepth> openNames;
        std::array<std::string_view, (size_t) StateLimits::maxAttributesPerElement> attributeNames;
    };
}

XmlParseGuard::Findings XmlParseGuard::examine (const char* bytes, int numBytes, ElementListener* listener) noexcept
{
    Findings findings;

    if (bytes == nullptr || numBytes <= 0)
        return findings;

    // Only as far as one byte past the longest text accepted.
    const auto searched = (size_t) std::min (numBytes, StateLimits::maxTextBytes + 1);
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, searched));
    findings.textLength = zero != nullptr ? (int) (zero - bytes) : (int) searched;

    if (findings.textLength == 0 || findings.textLength > StateLimits::maxTextBytes)
        return findings;

    const auto* text = reinterpret_cast<const unsigned char*> (bytes);

    if (! isXmlText (text, text + findings.textLength))
        return findings;

    findings.safe = Pass (bytes, bytes + findings.textLength, findings, listener).run();
    return findings;
}

bool XmlParseGuard::isSafeToParse (const char* bytes, int numBytes) noexcept
{
    return examine (bytes, numBytes).safe;
}
