#pragma once

#include "Shading.h"

// The two pictures of the pedal editor, painted from scratch.
namespace artwork
{

/** The pedal face seen from above, 632 x 836, opaque. */
Picture paintBackground();

/** The threshold knob seen from above, 148 x 148, round, with transparent corners and its
    pointer at 12 o'clock. */
Picture paintKnob();

} // namespace artwork
