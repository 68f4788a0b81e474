#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The knob picture that GateLookAndFeel draws, shared by every editor of the process. Null
    until an editor loads it; each new editor replaces it with a fresh load of "knob_png" (a
    null image when that fails). Message thread only. */
extern juce::Image knobImage;

/** The editor's look and feel: the palette's colours for the knob's text box and label (and for
    menus and combo boxes), and the threshold knob drawn as the knob picture turned to the
    slider's value, or, while there is no picture, as a vector knob with arcs, body and pointer.
    Used on the message thread. */
class GateLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    GateLookAndFeel();

    /** Draws the knob in the rotary area (x, y, width, height), turned to the angle that
        sliderPosProportional (0 to 1) gives between the start and end angles (radians,
        clockwise from 12 o'clock). The slider itself is not consulted. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateLookAndFeel)
};

/** Where knobImage goes for a box: turned by angle (radians, clockwise) about the picture's
    centre, scaled uniformly so its width matches the box's smaller side, and moved so that it
    is centred in the box. imageWidth and imageHeight are the picture's size in pixels. */
juce::AffineTransform knobImageTransform (int x, int y, int width, int height, float angle,
                                          int imageWidth, int imageHeight);

/** Draws knobImage into the box (x, y, width, height) turned by angle, with the context's
    current opacity and resampling quality. Returns false, drawing nothing, while knobImage is
    null; true otherwise, even when the clip lets nothing through. */
bool drawKnobImage (juce::Graphics& g, int x, int y, int width, int height, float angle);
