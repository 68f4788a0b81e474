#include <gtest/gtest.h>

#include "EditorTestAccess.h"
#include "ParameterIDs.h"
#include "XErrorHandler.h"

using Access = EditorTestAccess;
using namespace EditorTestHelpers;

namespace
{
    using Editor = TesmarGateAudioProcessorEditor;
    using Areas = std::vector<juce::Rectangle<int>>;

    /** What the host hears of one parameter: gesture starts, new values and gesture ends. */
    struct HostLog final : juce::AudioProcessorListener
    {
        explicit HostLog (int index) : parameterIndex (index) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == parameterIndex)
                events.add ("value " + juce::String (value));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            if (index == parameterIndex)
                events.add ("begin");
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            if (index == parameterIndex)
                events.add ("end");
        }

        int parameterIndex;
        juce::StringArray events;
    };
}

/** An image-mode editor in a window of its own, with every repaint request it makes recorded.
    The ticks are driven by calling the timer callback; the framework's timer is stopped so that
    it cannot tick in between while messages are dispatched. */
class Polling : public ::testing::Test
{
protected:
    void open (int percent = 75)
    {
        ignoreXErrors();
        editor = std::make_unique<Editor> (processor);
        editor->stopTimer();
        editor->applyUiSize (percent, false);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setCachedComponentImage (new RepaintRecorder (*editor, repaints));
        repaints.clear();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        if (editor != nullptr)
        {
            // Take the pointer off the window so that nothing stays hovered for the next test.
            sendPointerEvent (*editor, { -200.0f, -200.0f }, {}, juce::MouseInputSource::InputSourceType::mouse);
        }

        editor.reset();
        pumpMessages (50);
    }

    Areas tick()
    {
        repaints.clear();
        editor->timerCallback();
        return repaints;
    }

    juce::AudioProcessorParameter& bypass() { return *processor.parameters.getParameter (ParameterIDs::bypass); }
    float bypassValue() { return bypass().getValue(); }

    void setThreshold (float dB)
    {
        auto* threshold = processor.parameters.getParameter (ParameterIDs::threshold);
        threshold->setValueNotifyingHost (threshold->convertTo0to1 (dB));
    }

    juce::Point<float> knobCentre() { return Access::knob (*editor).slider.getBounds().getCentre().toFloat(); }
    juce::Point<float> footswitchCentre() { return editor->footswitchArea().getCentre(); }

    // The editor records into `repaints` until it is gone, so it is declared after it.
    TesmarGateAudioProcessor processor;
    Areas repaints;
    std::unique_ptr<Editor> editor;
};

//==============================================================================
TEST_F (Polling, firstTickRepaintsTheHiddenReadoutAndAnIdleEditorRequestsNothing)
{
    open();
    EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() });

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tick(), Areas {});
}

TEST_F (Polling, thresholdChangeOfOneStepRepaintsTheReadoutButOneHundredthOfADecibelDoesNot)
{
    open();
    setThreshold (-55.0f);
    tick();

    setThreshold (-54.9f);
    EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() });

    // Parameter values move in steps of 0.1 dB; a smaller difference in the value the timer
    // reads is rounding, not a change.
    auto& raw = *processor.parameters.getRawParameterValue (ParameterIDs::threshold);
    const float shown = raw.load();
    raw.store (shown - 0.0099f);
    EXPECT_EQ (tick(), Areas {});
    raw.store (shown + 0.0099f);
    EXPECT_EQ (tick(), Areas {});
    raw.store (shown + 0.011f);
    EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() });
}

TEST_F (Polling, readoutFadesInOverSevenTicksWhileTheKnobIsHoveredAndOutAfterwards)
{
    open();
    tick();

    sendPointerEvent (*editor, knobCentre(), {}, juce::MouseInputSource::InputSourceType::mouse);
    ASSERT_TRUE (Access::knob (*editor).slider.isMouseOverOrDragging (true));

    const float fadeIn[] = { 0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f };
    for (auto alpha : fadeIn)
    {
        EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() });
        EXPECT_NEAR (Access::readoutAlpha (*editor), alpha, 1.0e-5f);
    }

    EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() });
    EXPECT_EQ (Access::readoutAlpha (*editor), 1.0f);
    EXPECT_EQ (tick(), Areas {});

    sendPointerEvent (*editor, { 10.0f, 10.0f }, {}, juce::MouseInputSource::InputSourceType::mouse);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (tick(), Areas { editor->readoutRepaintArea() }) << "tick " << i;

    EXPECT_EQ (Access::readoutAlpha (*editor), 0.0f);
    EXPECT_EQ (tick(), Areas {});
}

//==============================================================================
struct MeterCase
{
    float gainDb, bypassMix, expectedFill;
    bool repaints;
};

void PrintTo (const MeterCase& c, std::ostream* os)
{
    *os << "gain " << c.gainDb << " dB, bypass mix " << c.bypassMix;
}

class MeterPolling : public Polling, public ::testing::WithParamInterface<MeterCase> {};

TEST_P (MeterPolling, meterTakesTheGainReductionOverThirtyDecibelsOutsideItsDeadBand)
{
    const auto& c = GetParam();
    open();
    tick();

    processor.gate.bypassMix.store (c.bypassMix);
    processor.gate.gainDb.store (c.gainDb);

    EXPECT_EQ (tick(), c.repaints ? Areas { editor->meterRepaintArea() } : Areas {});
    EXPECT_FLOAT_EQ (Access::meterFill (*editor), c.expectedFill);
}

INSTANTIATE_TEST_SUITE_P (Polling, MeterPolling, ::testing::Values (
    MeterCase { -0.9375f, 0.0f, 0.0f, false },          // exactly 1/32: not more than the dead band
    MeterCase { -1.0f, 0.0f, 1.0f / 30.0f, true },
    MeterCase { -15.0f, 0.0f, 0.5f, true },
    MeterCase { -30.0f, 0.0f, 1.0f, true },
    MeterCase { -60.0f, 0.0f, 1.0f, true },
    MeterCase { -30.0f, 0.5f, 0.5f, true },             // halfway into bypass: half the reduction
    MeterCase { -30.0f, 1.0f, 0.0f, false },
    MeterCase { 6.0f, 0.0f, 0.0f, false }));

TEST_F (Polling, switchingBypassOnRepaintsTheLedThenTheMeterAndTheMeterFollowsTheFade)
{
    open();
    processor.gate.gainDb.store (-30.0f);
    tick();
    ASSERT_EQ (Access::meterFill (*editor), 1.0f);

    bypass().setValueNotifyingHost (1.0f);
    EXPECT_EQ (tick(), (Areas { editor->ledRepaintArea(), editor->meterRepaintArea() }));
    EXPECT_TRUE (Access::bypassedShown (*editor));
    EXPECT_EQ (tick(), Areas {});

    // The engine's cross-fade draws the shown reduction to 0.
    processor.gate.bypassMix.store (0.5f);
    EXPECT_EQ (tick(), Areas { editor->meterRepaintArea() });
    processor.gate.bypassMix.store (1.0f);
    EXPECT_EQ (tick(), Areas { editor->meterRepaintArea() });
    EXPECT_EQ (Access::meterFill (*editor), 0.0f);

    bypass().setValueNotifyingHost (0.0f);
    EXPECT_EQ (tick(), (Areas { editor->ledRepaintArea(), editor->meterRepaintArea() }));
    EXPECT_FALSE (Access::bypassedShown (*editor));
}

TEST_F (Polling, halfwayBypassValueCountsAsActive)
{
    open();
    tick();

    bypass().setValueNotifyingHost (0.5f);
    EXPECT_FALSE (editor->isBypassed());
    EXPECT_EQ (tick(), Areas {});

    click (*editor, footswitchCentre(), leftButton());
    EXPECT_EQ (bypassValue(), 1.0f);
}

//==============================================================================
TEST_F (Polling, footswitchTogglesBypassInsideOneHostGestureAndTwoTogglesBetweenTicksShowNothing)
{
    open();
    tick();

    HostLog host (bypass().getParameterIndex());
    processor.addListener (&host);

    click (*editor, footswitchCentre(), leftButton());
    EXPECT_EQ (bypassValue(), 1.0f);
    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "value 1", "end" }));

    click (*editor, footswitchCentre(), leftButton());
    EXPECT_EQ (bypassValue(), 0.0f);
    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "value 1", "end", "begin", "value 0", "end" }));

    EXPECT_EQ (tick(), Areas {});
    processor.removeListener (&host);
}

TEST_F (Polling, middleButtonOnTheFootswitchTogglesAndPressesElsewhereDoNot)
{
    open();

    click (*editor, footswitchCentre(), middleButton());
    EXPECT_EQ (bypassValue(), 1.0f);

    click (*editor, knobCentre(), leftButton());
    click (*editor, { 20.0f, 20.0f }, leftButton());
    EXPECT_EQ (bypassValue(), 1.0f);
}

struct FootswitchCase
{
    int percent;
    float x, y;
    bool toggles;
};

void PrintTo (const FootswitchCase& c, std::ostream* os)
{
    *os << c.percent << "% at (" << c.x << ", " << c.y << ")";
}

class FootswitchEdges : public Polling, public ::testing::WithParamInterface<FootswitchCase> {};

TEST_P (FootswitchEdges, leftAndTopEdgesAreInsideRightAndBottomEdgesOutside)
{
    const auto& c = GetParam();
    open (c.percent);

    click (*editor, { c.x, c.y }, leftButton());
    EXPECT_EQ (bypassValue(), c.toggles ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Polling, FootswitchEdges, ::testing::Values (
    FootswitchCase { 100, 269.0f, 522.0f, true },
    FootswitchCase { 100, 374.5f, 627.5f, true },
    FootswitchCase { 100, 375.0f, 522.0f, false },
    FootswitchCase { 100, 269.0f, 628.0f, false },
    FootswitchCase { 100, 268.5f, 560.0f, false },
    FootswitchCase { 75, 201.75f, 400.0f, true },
    FootswitchCase { 75, 281.25f, 400.0f, false },
    FootswitchCase { 75, 240.0f, 391.5f, true },
    FootswitchCase { 75, 240.0f, 471.0f, false },
    FootswitchCase { 50, 134.5f, 261.0f, true },
    FootswitchCase { 50, 187.5f, 300.0f, false },
    FootswitchCase { 50, 150.0f, 314.0f, false },
    FootswitchCase { 50, 187.25f, 313.75f, true }));

//==============================================================================
// A popup menu closes itself when it sees a mouse event while no window of the process has had
// keyboard focus for a few milliseconds, as under a bare X server. So the menu tests choose while
// the right button is still down, press on the knob (whose press reaches the editor after the
// desktop's listeners, the menu among them, have had it), or hand the press to the editor
// directly.
TEST_F (Polling, rightPressOpensTheSizeMenuWithoutTogglingAndTheChoiceResizesAndIsStored)
{
    open();
    auto before = desktopWindows();

    editor->mouseDown (pressEvent (*editor, footswitchCentre(), rightButton()));
    EXPECT_EQ (bypassValue(), 0.0f);

    auto* menu = findNewDesktopWindow (before);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menuEntries (*menu), (std::vector<MenuEntry> { { "Window size", false }, { "50%", false },
                                                               { "75%", true }, { "100%", false } }));

    ASSERT_TRUE (chooseMenuEntry (*menu, "50%"));
    pumpMessages (100);

    EXPECT_EQ (editor->getWidth(), 316);
    EXPECT_EQ (editor->getHeight(), 418);
    EXPECT_EQ (Access::uiSizePercent (*editor), 50);
    EXPECT_TRUE (processor.getUiSizePercent().equalsWithSameType (50));

    // After the host resizes the window, a right press on the knob opens the menu with the tick
    // still on the choice; choosing it again restores its size.
    editor->setSize (500, 661);
    before = desktopWindows();
    press (*editor, knobCentre(), rightButton());

    menu = findNewDesktopWindow (before);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menuEntries (*menu)[1], (MenuEntry { "50%", true }));
    ASSERT_TRUE (chooseMenuEntry (*menu, "50%"));
    pumpMessages (100);

    EXPECT_EQ (editor->getWidth(), 316);
    EXPECT_EQ (bypassValue(), 0.0f);
}

TEST_F (Polling, dismissedSizeMenuChangesNothing)
{
    open();
    const auto before = desktopWindows();
    press (*editor, knobCentre(), rightButton());
    ASSERT_NE (findNewDesktopWindow (before), nullptr);

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (100);

    EXPECT_EQ (editor->getWidth(), 474);
    EXPECT_EQ (Access::uiSizePercent (*editor), 75);
    EXPECT_TRUE (processor.getUiSizePercent().isVoid());
}

TEST_F (Polling, sizeMenuChosenAfterItsEditorIsGoneChangesNothing)
{
    open();
    const auto before = desktopWindows();
    press (*editor, knobCentre(), rightButton());
    auto* menu = findNewDesktopWindow (before);
    ASSERT_NE (menu, nullptr);

    // The host closes the editor while its menu is open; then the user picks a size.
    editor.reset();
    ASSERT_TRUE (chooseMenuEntry (*menu, "100%"));
    pumpMessages (100);

    EXPECT_TRUE (processor.getUiSizePercent().isVoid());

    // A new editor still opens at the default size.
    Editor next (processor);
    EXPECT_EQ (next.getWidth(), 474);
}
