#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's fixed colours, shared by the look and feel and the editor's painters. Shades
// of panelColour are derived where they are used, with juce::Colour::brighter and darker.

/** Popup-menu and combo-box backgrounds; the fallback panel's header band and bar track. */
const juce::Colour panelColour { 0xff262c33 };

/** Text of the knob's text box and label, menus, the vector knob's pointer and the fallback panel. */
const juce::Colour textColour { 0xffd8dee6 };

/** The LED glow and the lit meter segments. */
const juce::Colour amberColour { 0xffffd426 };

/** The vector knob's value arc; the fallback panel's subtitle and bar fill. */
const juce::Colour greenColour { 0xff4ad6a0 };

/** The colour the meter's top segments blend towards. */
const juce::Colour hotColour { 0xffff5a3c };

/** The fallback window's fill: the same value as panelColour.darker (0.4f). */
const juce::Colour windowFillColour { 0xff1b1f24 };
