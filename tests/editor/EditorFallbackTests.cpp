// Built against a resource table that holds only "knob_png", so the editor cannot load its
// background and runs as the vector panel.

#include <gtest/gtest.h>

#include "EditorTestAccess.h"
#include "Palette.h"
#include "ParameterIDs.h"
#include "XErrorHandler.h"

using Access = EditorTestAccess;
using namespace EditorTestHelpers;

namespace
{
    using Editor = TesmarGateAudioProcessorEditor;
    using Areas = std::vector<juce::Rectangle<int>>;

    // Builds an int rectangle from x, y, width and height, so expected bounds read as one call.
    juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }
}

// A saved size of 100 percent and bypass at 1 are both set before the editor exists. The expected
// 300 x 320, stored percent 75 and unlit bypass show that the vector panel reads neither.
TEST (FallbackPanel, opensAsAFixedPanelWhateverSizeIsSavedAndIgnoresTheBypassState)
{
    TesmarGateAudioProcessor processor;
    processor.setUiSizePercent (100);
    processor.parameters.getParameter (ParameterIDs::bypass)->setValueNotifyingHost (1.0f);

    Editor editor (processor);

    EXPECT_FALSE (Access::hasBackground (editor));
    EXPECT_EQ (editor.getWidth(), 300);
    EXPECT_EQ (editor.getHeight(), 320);
    EXPECT_EQ (Access::uiSizePercent (editor), 75);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_FALSE (Access::bypassedShown (editor));
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_TRUE (knobImage.isValid());

    auto& knob = Access::knob (editor);
    EXPECT_TRUE (knob.label.isVisible());
    EXPECT_EQ (knob.label.getText(), "Threshold");
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 90);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 18);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    // Compared with a default-constructed Slider, so the knob keeps the framework's default start
    // angle.
    EXPECT_EQ (knob.slider.getRotaryParameters().startAngleRadians, juce::Slider().getRotaryParameters().startAngleRadians);

    // The x of 55 is (300 − 16 − 16 − 190) / 2 + 16. That is the 190-wide block centred inside a
    // 16-pixel margin on each side.
    EXPECT_EQ (knob.label.getBounds(), rect (55, 51, 190, 16));
    EXPECT_EQ (knob.slider.getBounds(), rect (55, 67, 190, 190));
}

// One window size and the label bounds expected at that size. The slider's bounds are derived from
// the label in the test.
struct FallbackLayoutCase
{
    int width, height;
    juce::Rectangle<int> label;
};

// Lets gtest name each case by its window size in failure output instead of dumping raw bytes.
void PrintTo (const FallbackLayoutCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

class FallbackLayout : public ::testing::TestWithParam<FallbackLayoutCase> {};

TEST_P (FallbackLayout, centresTheKnobBlockBetweenHeaderAndFooterWithDivisionTowardsZero)
{
    const auto& c = GetParam();
    TesmarGateAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (c.width, c.height);

    auto& knob = Access::knob (editor);
    EXPECT_EQ (knob.label.getBounds(), c.label);
    // The slider is a 190-pixel square placed directly under the 16-pixel label.
    EXPECT_EQ (knob.slider.getBounds(), rect (c.label.getX(), c.label.getY() + 16, 190, 190));
}

// With division toward zero, 199 gives (167 − 190) / 2 = −11, plus 16 = 5. 150 gives (118 − 190) /
// 2 = −36, plus 16 = −20. Widths narrower than the block give negative x rather than clamping.
INSTANTIATE_TEST_SUITE_P (FallbackPanel, FallbackLayout, ::testing::Values (
    FallbackLayoutCase { 300, 320, rect (55, 51, 190, 16) },
    FallbackLayoutCase { 199, 320, rect (5, 51, 190, 16) },
    FallbackLayoutCase { 150, 320, rect (-20, 51, 190, 16) },
    FallbackLayoutCase { 300, 60, rect (55, -61, 190, 16) },
    FallbackLayoutCase { 300, 20, rect (55, -75, 190, 16) }));

//==============================================================================
class FallbackPainting : public ::testing::Test
{
protected:
    // Sets the value the painter draws from directly, without a timer tick. The snapshot is taken
    // at scale 1, so image pixels match editor coordinates.
    juce::Image paintWith (float gainDb)
    {
        Access::displayedGainDb (editor) = gainDb;
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    /** Pixels of the bar's top row (y 287, above the number's glyphs) from x0 to x1. */
    static juce::Array<juce::uint32> barRow (const juce::Image& image, int x0, int x1)
    {
        // The row is kept as raw ARGB words, so two rows compare exactly, pixel by pixel.
        juce::Array<juce::uint32> row;
        for (int x = x0; x < x1; ++x)
            row.add (argb (image, x, 287));
        return row;
    }

    TesmarGateAudioProcessor processor;
    // Declared after the processor because members are built in order and the editor is built from
    // it.
    Editor editor { processor };
};

TEST_F (FallbackPainting, drawsWindowHeaderAndBarTrackInThePaletteColours)
{
    const auto image = paintWith (0.0f);

    EXPECT_EQ (image.getPixelAt (8, 17), panelColour);           // header, left of the title
    EXPECT_EQ (image.getPixelAt (299, 0), panelColour);
    EXPECT_EQ (image.getPixelAt (8, 34), windowFillColour);      // just below the header
    EXPECT_EQ (image.getPixelAt (8, 200), windowFillColour);
    EXPECT_EQ (image.getPixelAt (20, 287), panelColour);         // bar (16, 286, 268, 22)
    EXPECT_EQ (image.getPixelAt (280, 300), panelColour);
    // Rows 285 and 308 lie just outside the bar, which spans rows 286 to 307.
    EXPECT_EQ (image.getPixelAt (20, 285), windowFillColour);
    EXPECT_EQ (image.getPixelAt (20, 308), windowFillColour);

    // Title (green-free, light text) at the left and subtitle (green) at the right of the header.
    int titlePixels = 0, subtitlePixels = 0;
    // Counts pixels instead of matching glyphs, so the thresholds hold whatever the font renders.
    for (int y = 0; y < 34; ++y)
        for (int x = 16; x < 284; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (x < 150 && c.getBrightness() > 0.6f) ++titlePixels;
            // Green exceeding red by more than 40 picks out the subtitle's green text, not the
            // light title.
            if (x >= 150 && c.getGreen() > c.getRed() + 40) ++subtitlePixels;
        }
    EXPECT_GT (titlePixels, 30);
    EXPECT_GT (subtitlePixels, 20);
}

TEST_F (FallbackPainting, fillsTheBarFromTheLeftByTheReductionOverEightyDecibels)
{
    // The expected fill is green drawn over the panel at alpha byte 217. It is compared with
    // near(), which allows 2 per channel.
    const auto fillColour = blend (panelColour, greenColour, 217);

    auto image = paintWith (-40.0f);                             // 134 of 268 pixels: x 16 to 150
    EXPECT_TRUE (near (image.getPixelAt (100, 287), fillColour));
    EXPECT_TRUE (near (image.getPixelAt (140, 287), fillColour));
    EXPECT_EQ (image.getPixelAt (151, 287), panelColour);

    // −80 dB is the whole range: 80 / 80 × 268 fills the bar to x 284.
    image = paintWith (-80.0f);
    EXPECT_TRUE (near (image.getPixelAt (276, 287), fillColour));
    // −200 paints the same as −80, so the fill stops at the full bar.
    EXPECT_EQ (paintWith (-80.0f).getPixelAt (100, 290), paintWith (-200.0f).getPixelAt (100, 290));

    // 0.05 dB is 0.000625 of the bar: not drawn; 0.1 dB draws a sliver at the left end.
    const auto empty = barRow (paintWith (0.0f), 16, 24);
    EXPECT_EQ (barRow (paintWith (-0.05f), 16, 24), empty);
    EXPECT_NE (barRow (paintWith (-0.1f), 16, 24), empty);
}

TEST_F (FallbackPainting, numberShowsTheReductionWithOneDecimalAtTheRightOfTheBar)
{
    auto numberArea = [] (const juce::Image& image)
    {
        // The clip spans x 160 to 278. createCopy gives it its own pixels, apart from the
        // temporary snapshot.
        return image.getClippedImage (rect (160, 286, 118, 22)).createCopy();
    };

    auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // -12.34 and -12.3 read the same; -12.4 and 0 do not.
    const auto a = numberArea (paintWith (-12.34f));
    // −12.34 rounds to one decimal as −12.3, so the two pixel areas match.
    EXPECT_TRUE (samePixels (a, numberArea (paintWith (-12.3f))));
    EXPECT_FALSE (samePixels (a, numberArea (paintWith (-12.4f))));
    EXPECT_FALSE (samePixels (a, numberArea (paintWith (0.0f))));

    // Light text, right-justified: its last glyph ends within a few pixels of x = 278.
    const auto image = paintWith (0.0f);
    // Finds the rightmost bright pixel across the bar rows. It must fall between 270 and 277 for
    // right-justified text.
    int rightmost = 0;
    for (int y = 286; y < 308; ++y)
        for (int x = 16; x < 300; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                rightmost = juce::jmax (rightmost, x);
    EXPECT_GE (rightmost, 270);
    EXPECT_LT (rightmost, 278);
}

//==============================================================================
class FallbackPolling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the framework's timer stopped, only tick() runs the callback, so each tick's
        // requests are isolated. The recorder only sees requests once the editor is visible.
        editor.stopTimer();
        editor.setVisible (true);
        // The component takes ownership of the recorder.
        editor.setCachedComponentImage (new RepaintRecorder (editor, repaints));
    }

    Areas tick()
    {
        repaints.clear();
        editor.timerCallback();
        return repaints;
    }

    // The editor records into `repaints` until it is gone, so it is declared after it.
    TesmarGateAudioProcessor processor;
    Areas repaints;
    Editor editor { processor };
};

TEST_F (FallbackPolling, repaintsTheBottomBandOnlyForAChangeOfMoreThanAFiftiethOfADecibel)
{
    EXPECT_EQ (tick(), Areas {});

    processor.gate.gainDb.store (-0.05f);
    EXPECT_EQ (tick(), Areas {});
    EXPECT_EQ (Access::displayedGainDb (editor), 0.0f);

    processor.gate.gainDb.store (-0.06f);
    // The band is the bottom 60 rows of the 320-row panel.
    EXPECT_EQ (tick(), Areas { rect (0, 260, 300, 60) });
    EXPECT_EQ (Access::displayedGainDb (editor), -0.06f);

    // Half bypassed: half the reduction.
    processor.gate.gainDb.store (-20.0f);
    // A bypass mix of 0.5 halves the −20 dB reduction to −10.
    processor.gate.bypassMix.store (0.5f);
    EXPECT_EQ (tick(), Areas { rect (0, 260, 300, 60) });
    EXPECT_EQ (Access::displayedGainDb (editor), -10.0f);

    // At 50 rows high, the 60-row bottom band would start at y −10. The expected area is that band
    // clipped to the editor.
    editor.setSize (300, 50);
    processor.gate.gainDb.store (-40.0f);
    EXPECT_EQ (tick(), Areas { rect (0, 0, 300, 50) });
}

TEST_F (FallbackPolling, pollsNeitherThresholdNorBypass)
{
    tick();
    auto* threshold = processor.parameters.getParameter (ParameterIDs::threshold);
    // convertTo0to1 maps −20 dB to the parameter's normalised value, which setValueNotifyingHost
    // expects.
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-20.0f));
    processor.parameters.getParameter (ParameterIDs::bypass)->setValueNotifyingHost (1.0f);

    // The knob repaints itself when the value changes; the timer adds nothing.
    EXPECT_EQ (tick(), Areas {});
    EXPECT_FALSE (Access::bypassedShown (editor));
}

TEST (FallbackPanel, ignoresEveryPress)
{
    ignoreXErrors();
    TesmarGateAudioProcessor processor;
    auto editor = std::make_unique<Editor> (processor);
    editor->setTopLeftPosition (0, 0);
    // Putting the editor on the desktop gives it a peer, which sendPointerEvent needs.
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Taking a snapshot of the windows first lets findNewDesktopWindow detect any popup menu a
    // click opens.
    const auto before = desktopWindows();

    // Nine clicks: left, middle and right buttons, each at the knob side, the bar and the header.
    for (auto buttons : { leftButton(), middleButton(), rightButton() })
        for (auto position : { juce::Point<float> (20.0f, 150.0f), { 8.0f, 290.0f }, { 150.0f, 20.0f } })
            click (*editor, position, buttons);

    EXPECT_EQ (processor.parameters.getParameter (ParameterIDs::bypass)->getValue(), 0.0f);
    EXPECT_EQ (findNewDesktopWindow (before), nullptr);
    // dismissAllActiveMenus returns false when no menu was open.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // The pointer is moved off the window before the editor is destroyed, so nothing stays
    // hovered.
    sendPointerEvent (*editor, { -200.0f, -200.0f }, {}, juce::MouseInputSource::InputSourceType::mouse);
    editor.reset();
}
