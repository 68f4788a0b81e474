#pragma once

/** What the XML text of a saved state may hold: the one place these limits are set.

    XmlParseGuard checks all of them before the framework parses anything, in one pass over the
    text; a state over any of them is refused whole and changes nothing. A restore checks them
    twice: on the text it is given, and on the state as the next save would write it, with every
    parameter's value counted at valueTextBytes and a window size chosen, so that whatever the
    program changes before it saves, what it saves restores again.

    Each limit lies far above what this program writes (about 600 bytes of text, 14 elements, two
    levels, at most two attributes an element, no references) and what a later version of it
    plausibly would. Each one also keeps a cost of the framework's that grows faster than the text
    down to a small, fixed factor per byte, so that restoring a state and every later save take
    time linear in the state's size:
*/
namespace StateLimits
{
    /** Bytes of XML text, up to its first zero byte. Bounds everything below, and the memory a
        restored state takes. */
    inline constexpr int maxTextBytes = 64 * 1024;

    /** Levels of nested elements, the root being the first. The parser recurses once a level,
        and the value tree tells every element below one that is added to it, so that building
        a tree costs each element as many steps as it lies deep. */
    inline constexpr int maxDepth = 32;

    /** Elements in all. Every element's type and attribute names are pooled identifiers, and the
        pool inserts each new name into one sorted array. */
    inline constexpr int maxElements = 1024;

    /** Attributes of one element. Every save sets an element's attributes one by one, and each
        setting searches those set before it. */
    inline constexpr int maxAttributesPerElement = 64;

    /** Attributes in all, for the same pool as maxElements. */
    inline constexpr int maxAttributes = 4096;

    /** References (such as "&amp;" or "&#233;") in one attribute value. The parser appends each
        reference, and each run of text between them, to the value read so far, and every append
        copies the whole value: a value is copied up to 2 × 64 + 1 times, so restoring a state
        allocates up to about 130 bytes for each byte of such a value (the rest of a restore and
        save allocates a few bytes a byte of text). */
    inline constexpr int maxReferencesPerValue = 64;

    /** The text a parameter's value counts as when a restored state is measured as it will be
        saved: more than any number takes as the framework writes it. */
    inline constexpr int valueTextBytes = 32;
}
