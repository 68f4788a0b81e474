/*
 * Checks the palette, GateLookAndFeel's colour scheme and the two ways it draws a rotary knob.
 * With a knob picture set, knobImageTransform and drawKnobImage turn and centre it in the slider's
 * box; with an empty picture, drawRotarySlider draws a vector knob of arcs, body and pointer. Each
 * drawing is rendered into a cleared software image and read back pixel by pixel. KnobPictureScope
 * swaps the process-wide knobImage for one test and restores it, so the order of tests does not
 * change which path is drawn.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "GateLookAndFeel.h"
#include "Palette.h"

#include <functional>

namespace
{

// The editor's rotary range; its middle, 2π, leaves the picture upright.
constexpr float editorStartAngle = 3.92699075f;     // 5 pi / 4
constexpr float editorEndAngle = 8.63937950f;       // 11 pi / 4

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // A cleared ARGB software image, so every pixel starts at alpha 0 and any drawing shows.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        // Scoped so the Graphics is gone before the image is returned.
        juce::Graphics g (image);
        draw (g);
    }

    return image;
}

// True only if every pixel has alpha 0.
bool isClear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Each of alpha, red, green and blue must be within the tolerance.
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    // Returns an AssertionResult so a failure prints both colours.
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

/** A stand-in knob picture: opaque grey with a red mark at the top centre, so its position and
    turn can be read back from a rendering. */
juce::Image markedKnobPicture()
{
    // The red mark covers x 64 to 83 and y 4 to 33: centred across, with its middle at (74, 19),
    // 55 pixels above the picture's centre.
    return render (148, 148, [] (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::grey);
        g.setColour (juce::Colours::red);
        g.fillRect (64, 4, 20, 30);
    });
}

/** Sets the process-wide knob picture for one test and puts the previous one back afterwards. */
class KnobPictureScope
{
public:
    // Copies the current picture and puts it back in the destructor, which also runs when an
    // ASSERT ends a test early.
    explicit KnobPictureScope (juce::Image picture) : saved (knobImage)   { knobImage = std::move (picture); }
    ~KnobPictureScope()                                                   { knobImage = saved; }

private:
    juce::Image saved;
};

} // namespace

//==============================================================================
TEST (Palette, HoldsTheEditorColoursAndTheShadesDerivedFromThePanel)
{
    // windowFillColour equals panelColour.darker (0.4); the brighter shades reappear below as the
    // combo box outline, the arc track and the top of the knob body.
    const struct
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    } cases[] = {
        { "panelColour",               panelColour,                 0xff262c33 },
        { "textColour",                textColour,                  0xffd8dee6 },
        { "amberColour",               amberColour,                 0xffffd426 },
        { "greenColour",               greenColour,                 0xff4ad6a0 },
        { "hotColour",                 hotColour,                   0xffff5a3c },
        { "windowFillColour",          windowFillColour,            0xff1b1f24 },
        { "panelColour.brighter 0.3",  panelColour.brighter (0.3f), 0xff585c62 },
        { "panelColour.brighter 0.15", panelColour.brighter (0.15f), 0xff42474d },
        { "panelColour.brighter 0.25", panelColour.brighter (0.25f), 0xff51565b },
        { "panelColour.darker 0.4",    panelColour.darker (0.4f),   0xff1b1f24 },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

TEST (GateLookAndFeel, SetsItsEightColoursAndKeepsTheRestOfTheDefaultScheme)
{
    GateLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 defaults;

    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::Slider::textBoxTextColourId,    0xffd8dee6 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Label::textColourId,            0xffd8dee6 },
        { juce::ComboBox::backgroundColourId,   0xff262c33 },
        { juce::ComboBox::textColourId,         0xffd8dee6 },
        { juce::ComboBox::outlineColourId,      0xff585c62 },
        { juce::PopupMenu::backgroundColourId,  0xff262c33 },
        { juce::PopupMenu::textColourId,        0xffd8dee6 },
    };

    for (auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // Colours it does not set must still match a fresh LookAndFeel_V4.
    for (auto id : { (int) juce::Slider::thumbColourId, (int) juce::Slider::rotarySliderFillColourId,
                     (int) juce::Label::backgroundColourId, (int) juce::ResizableWindow::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), defaults.findColour (id)) << std::hex << id;
}

//==============================================================================
struct TransformCase
{
    const char* description;
    int x, y, width, height;
    float angle;
    float expected[6];      // mat00, mat01, mat02, mat10, mat11, mat12
};

class KnobPictureTransform : public ::testing::TestWithParam<TransformCase> {};

TEST_P (KnobPictureTransform, TurnsAboutThePictureCentreScalesToTheSmallerSideAndCentres)
{
    const auto& c = GetParam();
    // The picture is 148 square, so its centre is (74, 74).
    const auto t = knobImageTransform (c.x, c.y, c.width, c.height, c.angle, 148, 148);
    const float actual[] = { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 };

    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (actual[i], c.expected[i], 1.0e-4f) << c.description << ", element " << i;
}

// A 300 by 148 box fits a 148 square shifted (300 - 148) / 2 = 76 across; a quarter turn has cos 0
// and sin 1, so mat02 = 74 - 0 + 74 = 148 and mat12 = 74 - 74 - 0 = 0.
INSTANTIATE_TEST_SUITE_P (Boxes, KnobPictureTransform, ::testing::Values (
    TransformCase { "148 square at angle 0 is the identity", 0, 0, 148, 148, 0.0f, { 1, 0, 0, 0, 1, 0 } },
    TransformCase { "wide box centres horizontally", 0, 0, 300, 148, 0.0f, { 1, 0, 76, 0, 1, 0 } },
    TransformCase { "tall box centres vertically", 0, 0, 148, 300, 0.0f, { 1, 0, 0, 0, 1, 76 } },
    TransformCase { "74 square halves the picture", 0, 0, 74, 74, 0.0f, { 0.5f, 0, 0, 0, 0.5f, 0 } },
    TransformCase { "quarter turn about the centre", 0, 0, 148, 148, juce::MathConstants<float>::halfPi,
                    { 0, -1, 148, 1, 0, 0 } },
    TransformCase { "middle of the editor's range is upright", 0, 0, 148, 148,
                    editorStartAngle + 0.5f * (editorEndAngle - editorStartAngle), { 1, 0, 0, 0, 1, 0 } },
    // size 120, k = 120 / 148, translation (10 + 100 - 60, 20 + 60 - 60) = (50, 20), c = cos 1,
    // s = sin 1: mat02 = k (74 - 74c + 74s) + 50, mat12 = k (74 - 74s - 74c) + 20.
    TransformCase { "offset box with a turn", 10, 20, 200, 120, 1.0f,
                    { 0.43808295f, -0.68227377f, 128.07012f, 0.68227377f, 0.43808295f, -2.9063974f } }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

//==============================================================================
TEST (DrawKnobImage, ReturnsFalseAndDrawsNothingWithoutAPicture)
{
    KnobPictureScope scope ({});
    auto drawn = true;
    // drawn starts true so a false result must come from the call.
    const auto image = render (148, 148, [&drawn] (juce::Graphics& g) { drawn = drawKnobImage (g, 0, 0, 148, 148, 0.0f); });

    EXPECT_FALSE (drawn);
    EXPECT_TRUE (isClear (image));
}

TEST (DrawKnobImage, DrawsThePictureTurnedAndCentredInTheBox)
{
    KnobPictureScope scope (markedKnobPicture());

    for (auto angle : { 0.0f, juce::MathConstants<float>::pi })
    {
        auto drawn = false;
        // In the 300 by 148 box the picture spans x 76 to 223; the mark sits at x 140 to 159, y 4
        // to 33 at angle 0, and at y 114 to 143 after a half turn.
        const auto image = render (300, 148, [&] (juce::Graphics& g) { drawn = drawKnobImage (g, 0, 0, 300, 148, angle); });
        const auto markAtTop = angle == 0.0f;

        EXPECT_TRUE (drawn);
        EXPECT_EQ (image.getPixelAt (150, 15), markAtTop ? juce::Colours::red : juce::Colours::grey) << angle;
        EXPECT_EQ (image.getPixelAt (150, 132), markAtTop ? juce::Colours::grey : juce::Colours::red) << angle;
        EXPECT_EQ (image.getPixelAt (77, 74), juce::Colours::grey);
        EXPECT_EQ (image.getPixelAt (74, 74).getAlpha(), 0) << "left of the centred square";
        EXPECT_EQ (image.getPixelAt (226, 74).getAlpha(), 0) << "right of the centred square";
    }

    auto drawn = false;
    const auto clipped = render (148, 148, [&drawn] (juce::Graphics& g)
    {
        // An empty clip leaves nothing visible to draw into.
        g.reduceClipRegion (juce::Rectangle<int>());
        drawn = drawKnobImage (g, 0, 0, 148, 148, 0.0f);
    });

    EXPECT_TRUE (drawn) << "an empty clip still counts as drawn";
    EXPECT_TRUE (isClear (clipped));
}

TEST (GateLookAndFeel, TurnsThePictureToTheSliderPosition)
{
    KnobPictureScope scope (markedKnobPicture());
    GateLookAndFeel lookAndFeel;
    juce::Slider slider;

    const auto drawAt = [&] (float position)
    {
        return render (148, 148, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, 0, 0, 148, 148, position, editorStartAngle, editorEndAngle, slider);
        });
    };

    // The mark's centre sits 55 pixels above the picture's centre.
    const auto markAt = [] (float angle)
    {
        return juce::Point<int> (juce::roundToInt (74.0f + 55.0f * std::sin (angle)),
                                 juce::roundToInt (74.0f - 55.0f * std::cos (angle)));
    };

    for (auto position : { 0.0f, 0.5f, 1.0f })
    {
        const auto image = drawAt (position);
        // Position maps linearly into the range; 0.5 gives 2π, so the mark is back at the top.
        const auto angle = editorStartAngle + position * (editorEndAngle - editorStartAngle);
        const auto mark = markAt (angle);
        EXPECT_EQ (image.getPixelAt (mark.x, mark.y), juce::Colours::red) << position;
        // The centre stays grey at every position, as the picture turns about it.
        EXPECT_EQ (image.getPixelAt (74, 74), juce::Colours::grey) << position;
    }
}

//==============================================================================
struct VectorKnobCase
{
    int imageWidth, imageHeight;
    int x, y, width, height;
};

class VectorKnob : public ::testing::TestWithParam<VectorKnobCase> {};

// The knob in a box whose smaller side is 200: bounds reduced by 4, radius 96, body radius 88,
// pointer 3 wide from 86 to 37.6 above the centre; at angle 0 with arcs from -135 to +135 degrees.
TEST_P (VectorKnob, DrawsArcsBodyOutlineAndPointerWhereTheyBelong)
{
    const auto& c = GetParam();
    KnobPictureScope scope ({});
    GateLookAndFeel lookAndFeel;
    juce::Slider slider;
    // 3π/4, i.e. 135 degrees, so position 0.5 gives angle 0.
    const auto quarter = juce::MathConstants<float>::pi * 0.75f;

    const auto image = render (c.imageWidth, c.imageHeight, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawRotarySlider (g, c.x, c.y, c.width, c.height, 0.5f, -quarter, quarter, slider);
    });

    // Pixel (dx, dy) from the centre of the box; the centre lies on a pixel corner.
    const auto cx = c.x + c.width / 2, cy = c.y + c.height / 2;
    const auto at = [&] (int dx, int dy) { return image.getPixelAt (cx + dx, cy + dy); };

    // Pointer: x from -1.5 to +1.5, y from -86 to -37.6.
    for (auto dy : { -85, -60, -39 })
    {
        EXPECT_EQ (at (-1, dy), textColour) << dy;
        EXPECT_EQ (at (0, dy), textColour) << dy;
        EXPECT_NE (at (-3, dy), textColour) << dy;
        EXPECT_NE (at (2, dy), textColour) << dy;
    }

    EXPECT_NE (at (0, -36), textColour);

    // Body: a vertical gradient from 0xff51565b at the top to 0xff1b1f24 at the bottom.
    EXPECT_TRUE (coloursClose (at (10, -85), juce::Colour (0xff51565b), 4));
    EXPECT_TRUE (coloursClose (at (10, 84), juce::Colour (0xff1b1f24), 4));
    // Halfway down the body the gradient is about halfway between its two ends.
    EXPECT_TRUE (coloursClose (at (0, 0), juce::Colour (0xff51565b).interpolatedWith (juce::Colour (0xff1b1f24), 0.5f), 3));

    // Outline at radius 88, darker than the body just inside it; then empty space to the arcs.
    EXPECT_LT (at (-89, 0).getPerceivedBrightness(), at (-85, 0).getPerceivedBrightness());
    // The outline's outer edge is antialiased, so it is only partly opaque.
    EXPECT_LT (at (-89, 0).getAlpha(), 255);
    EXPECT_EQ (at (-92, 0).getAlpha(), 0);
    EXPECT_EQ (at (91, 0).getAlpha(), 0);

    // Arcs of radius 96: the value arc covers the left side up to 12 o'clock, the track the rest;
    // nothing between 4:30 and 7:30.
    EXPECT_TRUE (coloursClose (at (-97, 0), greenColour, 6));
    // The track uses panelColour.brighter (0.15) from the palette table.
    EXPECT_TRUE (coloursClose (at (96, 0), juce::Colour (0xff42474d), 6));
    // Straight below the centre lies the 90-degree gap the arcs leave between +135 and -135
    // degrees.
    EXPECT_EQ (at (0, 95).getAlpha(), 0);
    EXPECT_EQ (at (0, 97).getAlpha(), 0);

    EXPECT_EQ (image.getPixelAt (c.x, c.y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (c.imageWidth - 1, c.imageHeight - 1).getAlpha(), 0);
}

// The radius comes from the smaller side, so each box gets the same 200-pixel knob at its centre.
INSTANTIATE_TEST_SUITE_P (Boxes, VectorKnob, ::testing::Values (
    VectorKnobCase { 200, 200, 0, 0, 200, 200 },        // the square box
    VectorKnobCase { 300, 200, 0, 0, 300, 200 },        // wider: centred, sized by the height
    VectorKnobCase { 240, 320, 20, 30, 200, 260 }));    // offset and taller

TEST (VectorKnob, ABoxOfEightOrLessDrawsNothing)
{
    KnobPictureScope scope ({});
    GateLookAndFeel lookAndFeel;
    juce::Slider slider;

    // The smaller side is 8 or less in each box, so the radius, half of it less 4, is 0 or below.
    for (auto box : { juce::Rectangle<int> (4, 4, 8, 8), { 4, 4, 8, 60 }, { 4, 4, 60, 5 }, { 4, 4, 0, 0 } })
    {
        const auto image = render (70, 70, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0.7f,
                                          editorStartAngle, editorEndAngle, slider);
        });

        EXPECT_TRUE (isClear (image)) << box.toString();
    }
}

TEST (VectorKnob, ABoxTooSmallForABodyShowsOnlyItsArcs)
{
    KnobPictureScope scope ({});
    GateLookAndFeel lookAndFeel;
    juce::Slider slider;

    // Smaller side 24: radius 8, body radius 0.
    const auto image = render (24, 24, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawRotarySlider (g, 0, 0, 24, 24, 0.5f, editorStartAngle, editorEndAngle, slider);
    });

    // Radius 24 / 2 - 4 = 8 still draws arcs, but the body radius 8 - 8 = 0 leaves no body.
    EXPECT_FALSE (isClear (image));
    // With no body or pointer the centre pixels stay empty.
    EXPECT_EQ (image.getPixelAt (12, 12).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 0);
}
