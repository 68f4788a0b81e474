#pragma once

#include "StateLimits.h"

#include <string_view>

/** Decides whether the text of a saved state may be given to the framework's XML parser and
    value-tree reader.

    It accepts only well-formed XML of the kind a saved state is, within StateLimits, and refuses
    everything else whole: the framework's parser is lenient, and on some texts that are not
    well-formed, or that use the rest of XML, it reads past its text, recurses without bound, loops
    for ever, expands entities without bound or takes time growing with the square of the text;
    its value-tree reader decodes attributes named "base64:..." into blocks of any size it is told.
    What passes is read by the framework safely, in linear time, and is written back by the next
    save with every element and attribute as it came.

    Accepted, in UTF-8 holding only characters XML allows:
    - before the root element, white space, comments, processing instructions (the XML declaration
      among them) and at most one document type declaration without an internal subset;
    - elements with ASCII names, each attribute at most once, values in either quotes without '<'
      and with no reference but the five predefined entities and character references to
      characters XML allows;
    - inside an element, only white space, comments, processing instructions and elements: no
      text and no CDATA section, which a value tree cannot hold and the next save would lose;
    - no attribute named "base64:...";
    - after the root element, white space, comments and processing instructions.

    Any thread; allocates nothing.
*/
namespace XmlParseGuard
{
    /** What one pass over a text found. */
    struct Findings
    {
        /** False when the framework must not be given the text. */
        bool safe = false;

        /** The length of the text in bytes: up to its first zero byte, or all the bytes given;
            StateLimits::maxTextBytes + 1 for any longer text. */
        int textLength = 0;

        /** Elements in all, and the deepest nesting of elements (the root alone is 1). Where the
            pass stopped as unsafe, as far as it got. */
        int elements = 0;
        int depth = 0;

        /** Attributes in all. */
        int attributes = 0;
    };

    /** Told of every element a pass reads, in document order, as soon as its start tag has
        been read: what the framework's parser must build from a text found safe. Must not throw. */
    class ElementListener
    {
    public:
        virtual ~ElementListener() = default;

        /** The element's name, its depth (the root's is 1) and the names of its attributes in
            the order written, pointing into the text. */
        virtual void element (std::string_view name, int depth,
                              const std::string_view* attributeNames, int numAttributes) = 0;
    };

    /** Checks the text that the framework's getXmlFromBinary would read from numBytes bytes:
        up to the first zero byte. Time linear in the text, and at most StateLimits::maxTextBytes
        + 1 bytes are looked at. A listener, if given, is told of each element read. */
    Findings examine (const char* bytes, int numBytes, ElementListener* listener = nullptr) noexcept;

    /** True when examine() finds the text safe. */
    bool isSafeToParse (const char* bytes, int numBytes) noexcept;
}
