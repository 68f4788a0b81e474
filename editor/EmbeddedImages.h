#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes one of the pictures built into the program, found by its resource name
    ("background_png" or "knob_png"), through JUCE's image cache: a second load of the same
    resource while the first image is cached shares its pixels. A name that is not in the
    resource table, a null name, or bytes that do not decode give a null image.
    Runs on the message thread. */
juce::Image loadImage (const char* resourceName);
