/*
 * Checks the gate plugin's editor by building it on a processor and inspecting its size, knob,
 * stored UI percentage, layout and painted pixels. EditorTestAccess reaches the editor's private
 * state (knob, meter fill, readout alpha, bypass flag), so tests can set what paint reads without
 * running the timer. The size tests follow one path: a percent in the processor's state tree is
 * read when the editor is constructed, applyUiSize resizes and may store it, and
 * getStateInformation carries it into the next run. The painting fixture fixes the editor at 100 %
 * so snapshot pixels line up with the background artwork.
 */
#include <gtest/gtest.h>

#include "EditorTestAccess.h"
#include "EmbeddedImages.h"
#include "GateLookAndFeel.h"
#include "Palette.h"
#include "ParameterIDs.h"

using Access = EditorTestAccess;
using namespace EditorTestHelpers;

namespace
{
    using Editor = TesmarGateAudioProcessorEditor;

    // Builds an integer rectangle so the expected bounds in the tables read as x, y, width,
    // height.
    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }

    // Moves a parameter to a plain value: convertTo0to1 maps it through the parameter's range to
    // the normalised value setValueNotifyingHost takes, which reaches the knob's attachment and
    // the readout's paint code.
    void setParameter (TesmarGateAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

//==============================================================================
TEST (EditorObject, opensAtThreeQuartersResizableBetweenHalfAndFullSizeWhenNothingIsSaved)
{
    // Nothing is stored in the state tree yet, so the editor opens at its default percent; the
    // processor is declared first and so outlives the editor.
    TesmarGateAudioProcessor processor;
    Editor editor (processor);

    EXPECT_TRUE (Access::hasBackground (editor));
    // 75 % of the 632 by 836 base size: 632 × 0.75 = 474 and 836 × 0.75 = 627.
    EXPECT_EQ (editor.getWidth(), 474);
    EXPECT_EQ (editor.getHeight(), 627);
    EXPECT_EQ (Access::uiSizePercent (editor), 75);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Equals 632 / 836 rounded to float and widened to double, so the exact comparison depends on
    // that rounding.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.7559808492660522);
    // The limits are the 50 % size (316 by 418) and the 100 % size (632 by 836).
    EXPECT_EQ (constrainer->getMinimumWidth(), 316);
    EXPECT_EQ (constrainer->getMinimumHeight(), 418);
    EXPECT_EQ (constrainer->getMaximumWidth(), 632);
    EXPECT_EQ (constrainer->getMaximumHeight(), 836);

    // The editor's timer runs every 33 ms, about 30 ticks a second.
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 33);
    // Constructing an editor leaves the process-wide knobImage loaded.
    EXPECT_TRUE (knobImage.isValid());
}

TEST (EditorObject, imageModeKnobTurnsThroughThreeQuartersOfACircleWithoutLabelOrTextBox)
{
    TesmarGateAudioProcessor processor;
    Editor editor (processor);

    ASSERT_EQ (Access::numKnobs (editor), 1u);
    auto& knob = Access::knob (editor);

    // In image mode the label keeps its text but is hidden with an empty area, and the slider has
    // no text box, so only the picture shows.
    EXPECT_FALSE (knob.label.isVisible());
    EXPECT_EQ (knob.label.getText(), "Threshold");
    EXPECT_TRUE (knob.label.getBounds().isEmpty());
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    const auto rotary = knob.slider.getRotaryParameters();
    // 5π/4 to 11π/4 radians is a 3π/2 sweep, three quarters of a turn; stopAtEnd keeps a drag from
    // wrapping past either end.
    EXPECT_EQ (rotary.startAngleRadians, 3.92699075f);
    EXPECT_EQ (rotary.endAngleRadians, 8.63937950f);
    EXPECT_TRUE (rotary.stopAtEnd);

    // The knob follows the "threshold" parameter through its attachment.
    setParameter (processor, ParameterIDs::threshold, -30.0f);
    // The tolerance covers the round trip through the normalised float value.
    EXPECT_NEAR (knob.slider.getValue(), -30.0, 1.0e-4);
    // The slider uses the editor's look-and-feel object, so GateLookAndFeel draws it.
    EXPECT_EQ (&editor.getLookAndFeel(), &knob.slider.getLookAndFeel());
}

TEST (EditorObject, showsTheBypassStateAtConstruction)
{
    TesmarGateAudioProcessor processor;
    // Bypass is on before the editor exists, so the shown state must come from the constructor
    // itself.
    setParameter (processor, ParameterIDs::bypass, 1.0f);

    Editor editor (processor);
    EXPECT_TRUE (Access::bypassedShown (editor));
}

//==============================================================================
struct SavedSizeCase
{
    // The raw value put in the state tree: an int, or a string as a restored state holds it.
    juce::var stored;
    int expectedPercent, expectedWidth, expectedHeight;
};

// Names each case in gtest output by its stored value, marked when it is text, and the percent it
// should open at.
void PrintTo (const SavedSizeCase& c, std::ostream* os)
{
    *os << (c.stored.isString() ? "text " : "") << c.stored.toString() << " opens at " << c.expectedPercent << "%";
}

class SavedSize : public ::testing::TestWithParam<SavedSizeCase> {};

TEST_P (SavedSize, opensAtTheSavedSizeOrAtThreeQuartersForAnythingElse)
{
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    // The property is set before construction with no undo manager, so the constructor is what
    // reads it.
    processor.parameters.state.setProperty (StateIDs::uiSizePercent, c.stored, nullptr);

    Editor editor (processor);

    EXPECT_EQ (Access::uiSizePercent (editor), c.expectedPercent);
    EXPECT_EQ (editor.getWidth(), c.expectedWidth);
    EXPECT_EQ (editor.getHeight(), c.expectedHeight);
    // getSavedUiSizePercent gives the checked percent, not the raw stored value.
    EXPECT_EQ (editor.getSavedUiSizePercent(), c.expectedPercent);

    // Opening never rewrites the stored value, good or bad.
    EXPECT_TRUE (processor.getUiSizePercent().equalsWithSameType (c.stored));
}

// Among these cases only 50, 75 and 100 open at their own size; 60, 0, -50 and 150 fall back to
// 75, as do " 50.9" reading as 50 (kept), "1e2" reading as 1 and the out-of-range texts.
INSTANTIATE_TEST_SUITE_P (EditorObject, SavedSize, ::testing::Values (
    SavedSizeCase { 50, 50, 316, 418 },
    SavedSizeCase { 75, 75, 474, 627 },
    SavedSizeCase { 100, 100, 632, 836 },
    SavedSizeCase { "100", 100, 632, 836 },
    SavedSizeCase { 60, 75, 474, 627 },
    SavedSizeCase { 0, 75, 474, 627 },
    SavedSizeCase { -50, 75, 474, 627 },
    SavedSizeCase { 150, 75, 474, 627 },
    SavedSizeCase { "large", 75, 474, 627 },
    // Restored text is read as the framework reads an int (leading whitespace, a sign, digits up
    // to the first other character); a number beyond an int gives its nearest end, where the
    // C library's reading is undefined (glibc wraps "4294967346" to 50).
    SavedSizeCase { " 50.9", 50, 316, 418 },
    SavedSizeCase { "1e2", 75, 474, 627 },
    SavedSizeCase { "+100", 100, 632, 836 },
    SavedSizeCase { "4294967346", 75, 474, 627 },
    SavedSizeCase { "-2147483648", 75, 474, 627 },
    SavedSizeCase { "-99999999999999999999999999", 75, 474, 627 }));

TEST (EditorObject, sizeChosenInOneRunOpensTheEditorOfTheNextRun)
{
    // Holds the serialised state after the first processor and editor are gone.
    juce::MemoryBlock saved;

    {
        TesmarGateAudioProcessor processor;
        Editor editor (processor);
        // Passing true stores 100 in the processor's state, so getStateInformation writes it out.
        editor.applyUiSize (100, true);
        // Saved while the editor still exists; leaving the block destroys the editor and then its
        // processor.
        processor.getStateInformation (saved);
    }

    // A restored state holds the property as text; the editor reads it as the number.
    TesmarGateAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Makes sure the text path is the one under test, not a stored int.
    ASSERT_TRUE (restored.getUiSizePercent().isString());

    Editor editor (restored);
    EXPECT_EQ (editor.getWidth(), 632);
    EXPECT_EQ (editor.getHeight(), 836);
    EXPECT_EQ (Access::uiSizePercent (editor), 100);
}

TEST (EditorObject, applyUiSizeResizesAndStoresOnlyWhenAskedTo)
{
    TesmarGateAudioProcessor processor;
    // Set before the listener is attached, so this change is not counted.
    processor.setUiSizePercent (100);

    // Counts every property change on the state tree.
    struct PropertyCounter final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;
    processor.parameters.state.addListener (&counter);

    {
        Editor editor (processor);
        // false resizes only; the stored 100 stays.
        editor.applyUiSize (50, false);
        EXPECT_EQ (editor.getWidth(), 316);
        EXPECT_EQ (editor.getHeight(), 418);
        EXPECT_EQ (Access::uiSizePercent (editor), 50);
        EXPECT_EQ ((int) processor.getUiSizePercent(), 100);

        // Storing the value already stored resizes but tells the tree's listeners nothing.
        editor.applyUiSize (100, true);
        EXPECT_EQ (editor.getWidth(), 632);
        EXPECT_EQ (counter.changes, 0);

        // A different value is stored, and listeners hear exactly one change.
        editor.applyUiSize (50, true);
        EXPECT_EQ (counter.changes, 1);
    }

    // A new editor opens at 50 %, the value stored last, not the 100 % set at the start.
    Editor next (processor);
    EXPECT_EQ (next.getWidth(), 316);
    // Removed here because counter, declared after the processor, is destroyed before it.
    processor.parameters.state.removeListener (&counter);
}

TEST (EditorObject, hostResizeFollowsTheWidthButKeepsTheChosenPercentage)
{
    TesmarGateAudioProcessor processor;
    Editor editor (processor);
    // Not stored; only the editor's percent changes.
    editor.applyUiSize (100, false);

    // A host size off the 50/75/100 steps: the scale is 500 / 632 ≈ 0.791.
    editor.setSize (500, 661);

    // Knob base 244, 133, 148, 148 scales to x 193.04, y 105.2, right 310.1, bottom 222.3; the
    // smallest whole-pixel container is 193, 105, 118, 118.
    EXPECT_EQ (Access::knob (editor).slider.getBounds(), rect (193, 105, 118, 118));
    // scaled maps base units to pixels by the current width, so base x 632 lands at 500.
    EXPECT_EQ (editor.scaled (632.0f, 0.0f, 0.0f, 0.0f).getX(), 500.0f);
    // The host resize leaves the chosen percent at 100.
    EXPECT_EQ (Access::uiSizePercent (editor), 100);
    EXPECT_TRUE (Access::knob (editor).label.getBounds().isEmpty());
}

TEST (EditorObject, keepsTheKnobImageOfTheLatestConstructionAfterEditorsAreGone)
{
    TesmarGateAudioProcessor processor;
    auto first = std::make_unique<Editor> (processor);
    // The second editor is the latest construction, so its load is what knobImage holds.
    auto second = std::make_unique<Editor> (processor);

    const auto expected = loadImage ("knob_png");
    // Same pixel data as a fresh load of the resource.
    EXPECT_EQ (knobImage.getPixelData(), expected.getPixelData());

    first.reset();
    second.reset();
    // The image outlives every editor that loaded it.
    EXPECT_TRUE (knobImage.isValid());
}

//==============================================================================
struct GeometryCase
{
    // Editor size, then the expected whole-pixel areas, and the footswitch area in unrounded
    // floats.
    int width, height;
    juce::Rectangle<int> knob, readout, led, meter;
    juce::Rectangle<float> footswitch;
};

// Cases are named by width alone, as each width has its own height.
void PrintTo (const GeometryCase& c, std::ostream* os)
{
    *os << "width " << c.width;
}

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P (Geometry, wholePixelAreasAreTheSmallestContainersOfTheScaledBaseRectangles)
{
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    Editor editor (processor);
    // Sized directly, not through applyUiSize, so only the layout code is exercised.
    editor.setSize (c.width, c.height);

    EXPECT_EQ (Access::knob (editor).slider.getBounds(), c.knob);
    EXPECT_EQ (editor.readoutRepaintArea(), c.readout);
    EXPECT_EQ (editor.ledRepaintArea(), c.led);
    EXPECT_EQ (editor.meterRepaintArea(), c.meter);
    EXPECT_EQ (editor.footswitchArea(), c.footswitch);
}

// At 474 (scale 0.75) knob base 244, 133, 148, 148 becomes 183, 99.75, 111, 111: the container
// runs from 99 down to 211, so 111 by 112; the footswitch keeps its fractions, 269 × 0.75 =
// 201.75.
INSTANTIATE_TEST_SUITE_P (EditorObject, Geometry, ::testing::Values (
    GeometryCase { 632, 836, rect (244, 133, 148, 148), rect (249, 318, 138, 30), rect (267, 426, 104, 104),
                   rect (186, 646, 264, 28), { 269.0f, 522.0f, 106.0f, 106.0f } },
    GeometryCase { 474, 627, rect (183, 99, 111, 112), rect (186, 238, 105, 23), rect (200, 319, 79, 79),
                   rect (139, 484, 199, 22), { 201.75f, 391.5f, 79.5f, 79.5f } },
    GeometryCase { 316, 418, rect (122, 66, 74, 75), rect (124, 159, 70, 15), rect (133, 213, 53, 52),
                   rect (92, 322, 134, 16), { 134.5f, 261.0f, 53.0f, 53.0f } }));

//==============================================================================
// Painting at 100 %, where base units are pixels and the background is drawn pixel for pixel.
class PedalPainting : public ::testing::Test
{
protected:
    // Fixes the editor at 100 % without storing it, and loads the artwork for comparison; a failed
    // ASSERT here stops the test.
    void SetUp() override
    {
        editor = std::make_unique<Editor> (processor);
        editor->applyUiSize (100, false);
        background = loadImage ("background_png");
        ASSERT_TRUE (background.isValid());
    }

    // Renders the whole editor at scale 1.0, so snapshot pixels match artwork pixels one to one.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::Colour backgroundAt (int x, int y) const { return background.getPixelAt (x, y); }

    // Centre pixel of meter segment i: inner rectangle (193.28, 653.28, 249.44, 13.44),
    // segment width 12.784, gap 2.993.
    static juce::Point<int> segmentCentre (int i)
    {
        // Step is 12.784 + 2.993 = 15.777 and 6.392 is half a segment; for i = 8: 193.28 + 126.216
        // + 6.392 = 325.888, floored to 325. y 660 lies in the slot's 653.28 to 666.72.
        return { (int) std::floor (193.28f + (float) i * (12.784f + 2.993f) + 6.392f), 660 };
    }

    // Declared before editor, so it is destroyed after it.
    TesmarGateAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    juce::Image background;
};

TEST_F (PedalPainting, drawsTheBackgroundAcrossTheWholeEditor)
{
    // With bypass shown, each sampled point, corners included, must equal the artwork pixel for
    // pixel.
    Access::bypassedShown (*editor) = true;
    const auto image = snapshot();

    for (auto [x, y] : { std::pair { 0, 0 }, { 631, 0 }, { 0, 835 }, { 631, 835 }, { 100, 400 }, { 500, 700 } })
        EXPECT_EQ (image.getPixelAt (x, y), backgroundAt (x, y)) << x << ", " << y;
}

TEST_F (PedalPainting, ledGlowsWhileActiveAndIsDarkWhileBypassed)
{
    // LED centre (319, 478), diameter 40: (319, 463) is on the opaque LED outside the highlight;
    // (319, 440) in the outer halo only; (319, 451) in both halos; (319, 478) under the highlight.
    Access::bypassedShown (*editor) = false;
    const auto lit = snapshot();

    // The opaque LED body shows amber exactly.
    EXPECT_EQ (lit.getPixelAt (319, 463), amberColour);
    // The outer halo adds amber at alpha byte 46 over the artwork.
    EXPECT_TRUE (near (lit.getPixelAt (319, 440), blend (backgroundAt (319, 440), amberColour, 46)));
    EXPECT_TRUE (near (lit.getPixelAt (319, 478), blend (amberColour, juce::Colours::white, 140)));
    EXPECT_NE (lit.getPixelAt (319, 451), backgroundAt (319, 451));
    EXPECT_EQ (lit.getPixelAt (319, 432), backgroundAt (319, 432)) << "outside the largest halo";

    Access::bypassedShown (*editor) = true;
    const auto dark = snapshot();

    // Bypassed, every sampled point shows the plain artwork: no body, halo or highlight.
    for (int y : { 440, 451, 463, 478 })
        EXPECT_EQ (dark.getPixelAt (319, y), backgroundAt (319, y)) << y;
}

TEST_F (PedalPainting, meterLightsSegmentsFromTheLeftAndPartlyLightsTheLastOne)
{
    // An unlit segment is the artwork with white at alpha byte 11.
    auto darkSegment = [this] (juce::Point<int> p)
    {
        return blend (backgroundAt (p.x, p.y), juce::Colours::white, 11);
    };

    // With 16 segments, 0.5 lights 8: segments 0 to 7 amber, 8 to 15 dark.
    Access::meterFill (*editor) = 0.5f;
    auto image = snapshot();

    for (int i = 0; i < 16; ++i)
    {
        const auto p = segmentCentre (i);
        if (i < 8)
            EXPECT_EQ (image.getPixelAt (p.x, p.y), amberColour) << "segment " << i;
        else
            EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), darkSegment (p))) << "segment " << i;
    }

    // Half of segment 8: amber at alpha 0.25 + 0.75 × 0.5 (byte 159).
    Access::meterFill (*editor) = 0.53125f;
    image = snapshot();
    // 0.53125 × 16 = 8.5, so segment 8 is half lit and 9 stays dark.
    const auto p8 = segmentCentre (8);
    EXPECT_TRUE (near (image.getPixelAt (p8.x, p8.y), blend (backgroundAt (p8.x, p8.y), amberColour, 159)));
    const auto p9 = segmentCentre (9);
    EXPECT_TRUE (near (image.getPixelAt (p9.x, p9.y), darkSegment (p9)));

    // Between segments the artwork shows through.
    EXPECT_EQ (image.getPixelAt (207, 660), backgroundAt (207, 660));
}

TEST_F (PedalPainting, fullMeterBlendsTheTopSegmentsTowardsHotAndBypassDarkensAll)
{
    Access::meterFill (*editor) = 1.0f;
    auto image = snapshot();

    // Exact ARGB per segment at full fill: segments 0 to 9 equal the amber entry, and from 10 up
    // each value moves further from it.
    const std::pair<int, juce::uint32> expected[] = {
        { 0, 0xffffd426 }, { 9, 0xffffd426 }, { 10, 0xffffd126 }, { 11, 0xffffb92a },
        { 12, 0xffffa12f }, { 13, 0xffff8a33 }, { 14, 0xffff7237 }, { 15, 0xffff5a3b } };

    for (auto [segment, colour] : expected)
    {
        const auto p = segmentCentre (segment);
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), colour) << "segment " << segment;
    }

    // Bypass darkens every segment, even at full fill.
    Access::bypassedShown (*editor) = true;
    image = snapshot();

    for (int i = 0; i < 16; ++i)
    {
        const auto p = segmentCentre (i);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), blend (backgroundAt (p.x, p.y), juce::Colours::white, 11)))
            << "segment " << i;
    }
}

TEST_F (PedalPainting, readoutAppearsOnlyAboveOnePercentOpacityAndShowsTheCurrentThreshold)
{
    // Collects the pixels of the readout's 100 % area, 249, 318, 138 by 30.
    auto readoutPixels = [] (const juce::Image& image)
    {
        juce::Array<juce::uint32> pixels;
        for (int y = 318; y < 348; ++y)
            for (int x = 249; x < 387; ++x)
                pixels.add (argb (image, x, y));
        return pixels;
    };

    Access::readoutAlpha (*editor) = 0.0f;
    const auto hidden = readoutPixels (snapshot());

    // 0.01 paints nothing, so the readout shows only above that alpha.
    Access::readoutAlpha (*editor) = 0.01f;
    EXPECT_EQ (readoutPixels (snapshot()), hidden);

    Access::readoutAlpha (*editor) = 1.0f;
    const auto shown = snapshot();
    EXPECT_NE (readoutPixels (shown), hidden);

    // Box: black at alpha byte 158 (0.62); the left end is a half circle of radius 15 around
    // (264, 333), left of the text.
    EXPECT_TRUE (near (shown.getPixelAt (258, 333), blend (backgroundAt (258, 333), juce::Colours::black, 158)));
    // (250, 319) is about 19.8 pixels from (264, 333), outside the rounded end.
    EXPECT_EQ (shown.getPixelAt (250, 319), backgroundAt (250, 319)) << "outside the rounded end";

    // The text is near-white (alpha byte 235) on the dark box.
    int brightPixels = 0;
    for (int y = 318; y < 348; ++y)
        for (int x = 249; x < 387; ++x)
            if (shown.getPixelAt (x, y).getBrightness() > 0.8f)
                ++brightPixels;
    // Counts pixels brighter than 0.8 as text; more than 20 means text is drawn.
    EXPECT_GT (brightPixels, 20);

    // The text is the parameter's value at paint time.
    setParameter (processor, ParameterIDs::threshold, -12.0f);
    EXPECT_NE (readoutPixels (snapshot()), readoutPixels (shown));
}

TEST_F (PedalPainting, versionStripReadsTheProductAndTheProgramVersion)
{
    // makeVersionText is static; the expected text is decoded as UTF-8, so characters are
    // compared, not raw bytes.
    EXPECT_EQ (Editor::makeVersionText(), juce::String (juce::CharPointer_UTF8 ("TESMAR PLUGINS\xe2\x84\xa2   v0.2.0")));

    // Text in the strip (base 0, 808, 632, 20), centred: pixels that differ from the artwork near
    // the middle, none near the ends.
    const auto image = snapshot();
    int changed = 0, changedAtEnds = 0;

    for (int y = 808; y < 828; ++y)
        for (int x = 0; x < 632; ++x)
            if (! near (image.getPixelAt (x, y), backgroundAt (x, y), 8))
                (x < 150 || x >= 482 ? changedAtEnds : changed)++;

    EXPECT_GT (changed, 50);
    EXPECT_EQ (changedAtEnds, 0);
}
