#pragma once

#include <juce_graphics/juce_graphics.h>

/** Makes the editor's fonts: the default typeface at the given height and style.
    JUCE 8 builds fonts from juce::FontOptions; JUCE 7 has no FontOptions, and its Font
    constructor takes the same height and style flags. */
inline juce::Font makeFont (float height, int styleFlags)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
   #else
    return juce::Font (height, styleFlags);
   #endif
}
