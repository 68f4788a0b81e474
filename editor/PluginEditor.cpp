#include "PluginEditor.h"

#include <cmath>

#include "EmbeddedImages.h"
#include "FontHelper.h"
#include "Palette.h"
#include "ParameterIDs.h"
#include "StateNumbers.h"

namespace
{
    /** Window width or height in pixels for a size percentage: percent × 0.01 × the base size,
        in single precision from left to right, rounded to the nearest integer. */
    int sizeForPercent (int percent, float baseSize)
    {
        return juce::roundToInt ((float) percent * 0.01f * baseSize);
    }

    constexpr int sizeMenuPercentages[] = { 50, 75, 100 };

    constexpr int timerIntervalMs = 33;
}

//==============================================================================
TesmarGateAudioProcessorEditor::TesmarGateAudioProcessorEditor (TesmarGateAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit)
{
    setLookAndFeel (&lookAndFeel);

    knobImage = loadImage ("knob_png");
    background = loadImage ("background_png");
    hasBackground = background.isValid();

    auto& knob = addKnob (ParameterIDs::threshold, "Threshold");

    if (hasBackground)
    {
        knob.label.setVisible (false);
        knob.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

        // 5π/4 to 11π/4, clockwise from 12 o'clock: 270° from 7:30 over the top to 4:30.
        knob.slider.setRotaryParameters (static_cast<float> (juce::MathConstants<double>::pi * 1.25),
                                         static_cast<float> (juce::MathConstants<double>::pi * 2.75),
                                         true);

        // A press on the knob also reaches mouseDown (right button: size menu).
        knob.slider.addMouseListener (this, false);

        bypassedShown = isBypassed();

        setResizable (true, false);

        if (auto* sizeConstrainer = getConstrainer())
        {
            sizeConstrainer->setFixedAspectRatio (static_cast<double> (BaseRects::baseWidth / BaseRects::baseHeight));
            sizeConstrainer->setSizeLimits (sizeForPercent (50, BaseRects::baseWidth),
                                        sizeForPercent (50, BaseRects::baseHeight),
                                        sizeForPercent (100, BaseRects::baseWidth),
                                        sizeForPercent (100, BaseRects::baseHeight));
        }

        uiSizePercent = getSavedUiSizePercent();
        setSize (sizeForPercent (uiSizePercent, BaseRects::baseWidth),
                 sizeForPercent (uiSizePercent, BaseRects::baseHeight));
    }
    else
    {
        knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);
        setSize (300, 320);
    }

    startTimer (timerIntervalMs);
}

TesmarGateAudioProcessorEditor::~TesmarGateAudioProcessorEditor()
{
    // The knob's components go with `knobs` before `lookAndFeel` is destroyed; nothing may refer
    // to the look and feel by then. The timer stops with the Timer base.
    setLookAndFeel (nullptr);
}

//==============================================================================
TesmarGateAudioProcessorEditor::Knob& TesmarGateAudioProcessorEditor::addKnob (const juce::String& parameterID,
                                                                              const juce::String& labelText)
{
    auto knob = std::make_unique<Knob>();

    knob->slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 14);
    addAndMakeVisible (knob->slider);

    knob->label.setText (labelText, juce::dontSendNotification);
    knob->label.setJustificationType (juce::Justification::centred);
    knob->label.setFont (makeFont (12.0f, juce::Font::plain));
    addAndMakeVisible (knob->label);

    knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameters,
                                                                                               parameterID,
                                                                                               knob->slider);
    knobs.push_back (std::move (knob));
    return *knobs.back();
}

void TesmarGateAudioProcessorEditor::resized()
{
    if (knobs.empty())
        return;

    auto& knob = *knobs.front();

    if (hasBackground)
    {
        knob.slider.setBounds (scaled (BaseRects::knobBox).getSmallestIntegerContainer());
        return;
    }

    // Fallback panel: header band 34, footer band 46, the knob block centred between them.
    auto area = getLocalBounds();
    area.removeFromTop (34);
    area.removeFromBottom (46);
    auto block = area.reduced (16, 8).withSizeKeepingCentre (190, 206);

    knob.label.setBounds (block.removeFromTop (16));
    knob.slider.setBounds (block);
}

//==============================================================================
void TesmarGateAudioProcessorEditor::applyUiSize (int percent, bool persist)
{
    uiSizePercent = percent;
    setSize (sizeForPercent (percent, BaseRects::baseWidth),
             sizeForPercent (percent, BaseRects::baseHeight));

    if (persist)
        processorRef.setUiSizePercent (percent);
}

int TesmarGateAudioProcessorEditor::getSavedUiSizePercent() const
{
    // An int when this editor stored it, decimal text after a restored state (read without the
    // framework's integer conversion, which misbehaves on "-2147483648"); none gives 0.
    const auto stored = StateNumbers::toInt (processorRef.getUiSizePercent());

    for (auto percent : sizeMenuPercentages)
        if (stored == percent)
            return percent;

    return 75;
}

juce::Rectangle<float> TesmarGateAudioProcessorEditor::scaled (float x, float y, float w, float h) const
{
    const float s = (float) getWidth() / BaseRects::baseWidth;
    return { x * s, y * s, w * s, h * s };
}

juce::Rectangle<float> TesmarGateAudioProcessorEditor::scaled (const BaseRects::Rect& base) const
{
    return scaled (base.x, base.y, base.w, base.h);
}

juce::Rectangle<int> TesmarGateAudioProcessorEditor::ledRepaintArea() const
{
    return scaled (BaseRects::ledRepaint).getSmallestIntegerContainer();
}

juce::Rectangle<int> TesmarGateAudioProcessorEditor::meterRepaintArea() const
{
    return scaled (BaseRects::meterSlot).getSmallestIntegerContainer().expanded (2);
}

juce::Rectangle<int> TesmarGateAudioProcessorEditor::readoutRepaintArea() const
{
    return scaled (BaseRects::readoutArea).getSmallestIntegerContainer();
}

juce::Rectangle<float> TesmarGateAudioProcessorEditor::footswitchArea() const
{
    return scaled (BaseRects::footswitch);
}

//==============================================================================
void TesmarGateAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (hasBackground)
        paintImageMode (g);
    else
        paintFallback (g);
}

void TesmarGateAudioProcessorEditor::paintImageMode (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);

    if (! bypassedShown)
    {
        // LED glow: two soft halos, the LED itself and a small highlight, all centred on the LED.
        const auto led = scaled (BaseRects::ledSquare);
        const float d = led.getWidth();

        g.setColour (amberColour.withAlpha ((juce::uint8) 46));
        g.fillEllipse (led.expanded (0.55f * d));
        g.setColour (amberColour.withAlpha ((juce::uint8) 82));
        g.fillEllipse (led.expanded (0.2f * d));
        g.setColour (amberColour);
        g.fillEllipse (led);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 140));
        g.fillEllipse (led.reduced (0.34f * d));
    }

    paintMeter (g);

    if (readoutAlpha > 0.01f)
    {
        const auto area = scaled (BaseRects::readoutArea);

        g.setColour (juce::Colours::black.withAlpha (readoutAlpha * 0.62f));
        g.fillRoundedRectangle (area, area.getHeight() * 0.5f);

        // The value at paint time, in dB with one decimal.
        const float threshold = processorRef.parameters.getRawParameterValue (ParameterIDs::threshold)->load();

        g.setColour (juce::Colours::white.withAlpha (readoutAlpha * 0.92f));
        g.setFont (makeFont (area.getHeight() * 0.6f, juce::Font::bold));
        g.drawText (juce::String ((double) threshold, 1) + " dB", area, juce::Justification::centred, true);
    }

    const auto strip = scaled (BaseRects::versionStrip);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 107));
    g.setFont (makeFont (strip.getHeight() * 0.72f, juce::Font::plain));
    g.drawText (makeVersionText(), strip, juce::Justification::centred, true);
}

void TesmarGateAudioProcessorEditor::paintMeter (juce::Graphics& g)
{
    constexpr int numSegments = 16;

    const auto slot = scaled (BaseRects::meterSlot);
    const auto inner = slot.reduced (slot.getHeight() * 0.22f);
    const float gap = inner.getWidth() * 0.012f;
    const float segmentWidth = (inner.getWidth() - 15.0f * gap) * 0.0625f;

    const float lit = bypassedShown ? 0.0f : meterFill * (float) numSegments;

    for (int i = 0; i < numSegments; ++i)
    {
        const float t = juce::jlimit (0.0f, 1.0f, lit - (float) i);

        if (t <= 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 11));
        }
        else
        {
            // Amber up to two thirds of the scale, then towards hot red at the top.
            const float pos = (float) i / 15.0f;
            const auto colour = pos < 0.66f ? amberColour
                                            : amberColour.interpolatedWith (hotColour, (pos - 0.66f) / 0.34f);
            g.setColour (colour.withAlpha (0.25f + 0.75f * t));
        }

        g.fillRect (juce::Rectangle<float> (inner.getX() + (float) i * (segmentWidth + gap),
                                            inner.getY(),
                                            segmentWidth,
                                            inner.getHeight()));
    }
}

void TesmarGateAudioProcessorEditor::paintFallback (juce::Graphics& g)
{
    g.fillAll (windowFillColour);

    const auto header = getLocalBounds().removeFromTop (34).toFloat();
    g.setColour (panelColour);
    g.fillRect (header);

    const auto titleArea = header.reduced (16.0f, 0.0f);
    g.setColour (textColour);
    g.setFont (makeFont (17.0f, juce::Font::bold));
    g.drawText ("TESMAR DENOISER", titleArea, juce::Justification::centredLeft, true);

    g.setColour (greenColour);
    g.setFont (makeFont (11.0f, juce::Font::plain));
    g.drawText ("lookahead noise gate", titleArea, juce::Justification::centredRight, true);

    // Gain-reduction bar: full length at 80 dB of reduction, filled from the left.
    const auto bar = getLocalBounds().removeFromBottom (46).reduced (16, 12).toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (bar, 3.0f);

    const float fraction = juce::jlimit (0.0f, 1.0f, -displayedGainDb / 80.0f);

    if (fraction > 0.001f)
    {
        g.setColour (greenColour.withAlpha ((juce::uint8) 217));
        g.fillRoundedRectangle (bar.withWidth (juce::jmax (0.0f, bar.getWidth() * fraction)), 3.0f);
    }

    g.setColour (textColour.withAlpha ((juce::uint8) 204));
    g.setFont (makeFont (11.0f, juce::Font::plain));
    g.drawText (juce::String ((double) displayedGainDb, 1) + " dB GR",
                bar.reduced (6.0f, 0.0f),
                juce::Justification::centredRight,
                true);
}

juce::String TesmarGateAudioProcessorEditor::makeVersionText()
{
    return juce::String ("TESMAR PLUGINS")
         + juce::String::charToString ((juce::juce_wchar) 0x2122)
         + "   v"
         + JucePlugin_VersionString;
}

//==============================================================================
void TesmarGateAudioProcessorEditor::timerCallback()
{
    if (hasBackground)
        timerCallbackImageMode();
    else
        timerCallbackFallbackMode();
}

void TesmarGateAudioProcessorEditor::timerCallbackImageMode()
{
    // The threshold shown by the read-out, in dB; one parameter step (0.1 dB) is enough.
    const float threshold = processorRef.parameters.getRawParameterValue (ParameterIDs::threshold)->load();

    if (std::abs (threshold - lastThreshold) > 0.01f)
    {
        lastThreshold = threshold;
        repaint (readoutRepaintArea());
    }

    // The read-out fades in while the knob is hovered or dragged, out otherwise, by at most
    // 0.15 per tick.
    const bool hovered = ! knobs.empty() && knobs.front()->slider.isMouseOverOrDragging (true);
    const float fadeStep = (hovered ? 1.0f : 0.0f) - readoutAlpha;

    if (std::abs (fadeStep) > 0.001f)
    {
        readoutAlpha += juce::jlimit (-0.15f, 0.15f, fadeStep);
        repaint (readoutRepaintArea());
    }

    // Gain reduction in dB as the audio thread last published it, drawn to 0 while bypassed.
    const float bypassMix = processorRef.gate.bypassMix.load (std::memory_order_relaxed);
    const float gainDb = processorRef.gate.gainDb.load (std::memory_order_relaxed);
    const float reductionDb = (1.0f - bypassMix) * gainDb;

    const bool bypassed = isBypassed();

    if (bypassed != bypassedShown)
    {
        bypassedShown = bypassed;
        repaint (ledRepaintArea());
        repaint (meterRepaintArea());
    }

    // The meter's full scale is 30 dB of reduction; it moves only by more than half a segment.
    const float fill = juce::jlimit (0.0f, 1.0f, -reductionDb / 30.0f);

    if (std::abs (fill - meterFill) > 1.0f / 32.0f)
    {
        meterFill = fill;
        repaint (meterRepaintArea());
    }
}

void TesmarGateAudioProcessorEditor::timerCallbackFallbackMode()
{
    const float bypassMix = processorRef.gate.bypassMix.load (std::memory_order_relaxed);
    const float gainDb = processorRef.gate.gainDb.load (std::memory_order_relaxed);
    const float reductionDb = (1.0f - bypassMix) * gainDb;

    if (std::abs (reductionDb - displayedGainDb) > 0.05f)
    {
        displayedGainDb = reductionDb;

        // The bar's band at the bottom: 60 pixels, or the whole editor when it is lower.
        const int bandHeight = juce::jmin (getHeight(), 60);
        repaint (juce::Rectangle<int> (0, getHeight() - bandHeight, getWidth(), bandHeight));
    }
}

//==============================================================================
bool TesmarGateAudioProcessorEditor::isBypassed() const
{
    if (auto* bypass = processorRef.parameters.getParameter (ParameterIDs::bypass))
        return bypass->getValue() > 0.5f;

    return false;
}

void TesmarGateAudioProcessorEditor::toggleBypass()
{
    auto* bypass = processorRef.parameters.getParameter (ParameterIDs::bypass);

    if (bypass == nullptr)
        return;

    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
    bypass->endChangeGesture();
}

void TesmarGateAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! hasBackground)
        return;

    if (event.mods.isRightButtonDown())
    {
        showSizeMenu();
        return;
    }

    // Presses on the knob arrive relative to the knob's slider.
    if (footswitchArea().contains (event.getEventRelativeTo (this).position))
        toggleBypass();
}

void TesmarGateAudioProcessorEditor::showSizeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Window size");

    for (auto percent : sizeMenuPercentages)
        menu.addItem (percent, juce::String (percent) + "%", true, percent == uiSizePercent);

    // The menu is a desktop window of its own and may outlive the editor (a host can close the
    // editor while it is open): the choice is applied only if the editor still exists.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (nullptr).withMousePosition(),
                        [editor = juce::Component::SafePointer<TesmarGateAudioProcessorEditor> (this)] (int result)
                        {
                            if (editor != nullptr && result > 0)
                                editor->applyUiSize (result, true);
                        });
}
