#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BaseRects.h"
#include "GateLookAndFeel.h"
#include "PluginProcessor.h"

/** The pedal window: the artwork with a turning threshold knob, a threshold read-out, an LED that
    is lit while the plug-in is not bypassed, a 16-segment gain-reduction meter, a footswitch that
    toggles "bypass" and a right-button "Window size" menu (50, 75 or 100 % of 632 × 836).
    When the background picture does not load, the editor is instead a fixed 300 × 320 vector
    panel with the knob and a gain-reduction bar, and ignores presses.

    The editor polls: a 33 ms timer reads the threshold, the knob's hover state, the bypass
    parameter and the gate's gain, and repaints only the element whose picture changed. It works
    through the parameter tree and the engine's two atomics, never through the processor's own
    audio or state operations.

    Everything here runs on the message thread.
*/
class TesmarGateAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                             public juce::Timer
{
public:
    /** The threshold knob: a rotary slider, its caption and the attachment that ties the slider to
        a parameter. The attachment is declared last, so it goes first on destruction. */
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    explicit TesmarGateAudioProcessorEditor (TesmarGateAudioProcessor& processorToEdit);
    ~TesmarGateAudioProcessorEditor() override;

    /** Answers presses: in image mode a right-button press anywhere (the knob included) opens the
        size menu, any other press inside the footswitch area toggles "bypass". Fallback mode
        ignores every press. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Draws the pedal in image mode, the vector panel in fallback mode. */
    void paint (juce::Graphics& g) override;

    /** Places the threshold knob for the mode and the current size. */
    void resized() override;

    /** One poll (every 33 ms): takes over the changed values and repaints what they show. */
    void timerCallback() override;

    /** Sets the window to percent of 632 × 836 (rounded to whole pixels) and, when persist is
        true, stores percent as "uiSizePercent" in the saved state. */
    void applyUiSize (int percent, bool persist);

    /** The stored "uiSizePercent" when it is 50, 75 or 100; otherwise 75. */
    int getSavedUiSizePercent() const;

    /** The base rectangle (x, y, w, h) in pixels at the current width: each value times
        width / 632. */
    juce::Rectangle<float> scaled (float x, float y, float w, float h) const;

    /** Whole-pixel areas that the timer repaints for the LED, the meter (2 pixels larger on every
        side) and the threshold read-out. */
    juce::Rectangle<int> ledRepaintArea() const;
    juce::Rectangle<int> meterRepaintArea() const;
    juce::Rectangle<int> readoutRepaintArea() const;

    /** The area in which a press toggles "bypass"; left and top edges inside, right and bottom
        edges outside. */
    juce::Rectangle<float> footswitchArea() const;

    /** True when the "bypass" parameter exists and its normalised value is above 0.5. */
    bool isBypassed() const;

    /** The text of the version strip: "TESMAR PLUGINS™   v" and the program's version. */
    static juce::String makeVersionText();

private:
    friend struct EditorTestAccess;

    Knob& addKnob (const juce::String& parameterID, const juce::String& labelText);

    void paintImageMode (juce::Graphics& g);
    void paintMeter (juce::Graphics& g);
    void paintFallback (juce::Graphics& g);

    void timerCallbackImageMode();
    void timerCallbackFallbackMode();

    /** Flips "bypass" inside one host change gesture. */
    void toggleBypass();

    /** Opens the "Window size" menu at the pointer without waiting for the choice. */
    void showSizeMenu();

    juce::Rectangle<float> scaled (const BaseRects::Rect& base) const;

    TesmarGateAudioProcessor& processorRef;
    GateLookAndFeel lookAndFeel;
    juce::Image background;
    bool hasBackground = false;
    int uiSizePercent = 75;
    std::vector<std::unique_ptr<Knob>> knobs;
    float displayedGainDb = 0.0f;
    float meterFill = 0.0f;
    float readoutAlpha = 0.0f;
    float lastThreshold = 1.0e9f;
    bool bypassedShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesmarGateAudioProcessorEditor)
};
