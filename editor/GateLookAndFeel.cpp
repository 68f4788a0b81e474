/*
 * Draws the editor's threshold knob. The constructor sets the palette's colours for text boxes,
 * labels, combo boxes and menus. drawRotarySlider turns the slider position into an angle and
 * first tries drawKnobImage, which paints the process-wide knobImage placed by knobImageTransform.
 * Only while that picture is null does it draw the vector knob instead: track arc, value arc,
 * gradient body and pointer.
 */
#include "GateLookAndFeel.h"

#include "Palette.h"

juce::Image knobImage;

GateLookAndFeel::GateLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, textColour);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ComboBox::backgroundColourId, panelColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::outlineColourId, panelColour.brighter (0.3f));
    setColour (juce::PopupMenu::backgroundColourId, panelColour);
    setColour (juce::PopupMenu::textColourId, textColour);
}

void GateLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider&)
{
    // Linear between the two angles: with the editor's 5π/4 to 11π/4, a position of 0.5 gives 2π,
    // which is 12 o'clock.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    if (drawKnobImage (g, x, y, width, height, angle))
        return;

    // The vector knob, in the box less 4 pixels on every side.
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    const auto radius = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const auto cy = bounds.getY() + bounds.getHeight() * 0.5f;
    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Arcs of radius 0 add nothing, so a box of 8 pixels or less draws none.
    juce::Path track;
    // The track spans the whole range, and the value arc is stroked over it afterwards, so its
    // green covers the track up to the current angle.
    track.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (panelColour.brighter (0.15f));
    g.strokePath (track, arcStroke);

    juce::Path value;
    value.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (greenColour);
    g.strokePath (value, arcStroke);

    // Leaves an 8-pixel gap inside the arcs. For a 100-pixel box: reduced to 92, radius 46, body
    // radius 38, diameter 76.
    const auto knobRadius = radius - 8.0f;

    // A box too small for a body (smaller side 24 pixels or less) shows the arcs only.
    if (knobRadius <= 0.0f)
        return;

    const auto diameter = knobRadius + knobRadius;
    const juce::Rectangle<float> body (cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);

    g.setGradientFill (juce::ColourGradient (panelColour.brighter (0.25f), cx, cy - knobRadius,
                                             panelColour.darker (0.4f), cx, cy + knobRadius, false));
    g.fillEllipse (body);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built upright about the origin, then rotated and only then moved to the
    // centre; translating first would swing it about the box's corner.
    pointer.addRoundedRectangle (-1.5f, 2.0f - knobRadius, 3.0f, knobRadius * 0.55f, 1.5f, 1.5f,
                                 true, true, true, true);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (textColour);
    g.fillPath (pointer);
}

juce::AffineTransform knobImageTransform (int x, int y, int width, int height, float angle,
                                          int imageWidth, int imageHeight)
{
    // Scale comes from the picture's width only, to fit the box's smaller side. For a 200 × 100
    // box at (x, y) and a 148-pixel picture: size 100, scale about 0.676, left x + 50, top y.
    const auto size = (float) juce::jmin (width, height);
    const auto scale = size / (float) imageWidth;
    const auto left = (float) x + (float) width * 0.5f - size * 0.5f;
    const auto top = (float) y + (float) height * 0.5f - size * 0.5f;

    return juce::AffineTransform::rotation (angle, (float) imageWidth * 0.5f, (float) imageHeight * 0.5f)
               .scaled (scale)
               .translated (left, top);
}

bool drawKnobImage (juce::Graphics& g, int x, int y, int width, int height, float angle)
{
    // A null picture makes the caller draw the vector knob.
    if (! knobImage.isValid())
        return false;

    g.drawImageTransformed (knobImage,
                            knobImageTransform (x, y, width, height, angle, knobImage.getWidth(), knobImage.getHeight()),
                            false);
    return true;
}
