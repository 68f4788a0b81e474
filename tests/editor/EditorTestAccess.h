#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginEditor.h"
#include "PluginProcessor.h"

/** Reads and sets the editor's private state for the tests: the knob, the mode and the values
    the painters draw from. */
struct EditorTestAccess
{
    using Editor = TesmarGateAudioProcessorEditor;

    static Editor::Knob& knob (Editor& e)                { return *e.knobs.front(); }
    static std::size_t numKnobs (const Editor& e)        { return e.knobs.size(); }
    static bool hasBackground (const Editor& e)          { return e.hasBackground; }
    static int uiSizePercent (const Editor& e)           { return e.uiSizePercent; }
    static float& meterFill (Editor& e)                  { return e.meterFill; }
    static float& readoutAlpha (Editor& e)               { return e.readoutAlpha; }
    static bool& bypassedShown (Editor& e)               { return e.bypassedShown; }
    static float& displayedGainDb (Editor& e)            { return e.displayedGainDb; }
};

// The message loop's single step on Linux, which JUCE keeps out of its public headers.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
#else
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
#endif

namespace EditorTestHelpers
{
    /** Records every repaint request the editor makes (its own and those its children pass up),
        in the editor's coordinates and in order. JUCE hands each request to the component's
        cached image before anything else; this one keeps the area and ends the request there. */
    class RepaintRecorder final : public juce::CachedComponentImage
    {
    public:
        RepaintRecorder (juce::Component& c, std::vector<juce::Rectangle<int>>& log)
            : component (c), areas (log) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                                { areas.push_back (component.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override  { areas.push_back (area); return false; }
        void releaseResources() override {}

    private:
        juce::Component& component;
        std::vector<juce::Rectangle<int>>& areas;
    };

    /** Runs the message loop for about the given time (asynchronous callbacks such as a popup
        menu's result arrive this way). */
    inline void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
        {
           #if JUCE_MAJOR_VERSION >= 8
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
           #else
            if (! juce::dispatchNextMessageOnSystemQueue (true))
           #endif
                juce::Thread::sleep (1);
        }
    }

    /** Sends pointer events through the window of `component` (which must be on the desktop) as
        the windowing system would: the framework finds the component under the point and hands
        the event to it and to its mouse listeners. position is in the window's coordinates. */
    inline void sendPointerEvent (juce::Component& window,
                                  juce::Point<float> position,
                                  juce::ModifierKeys buttons,
                                  juce::MouseInputSource::InputSourceType type)
    {
        auto* peer = window.getPeer();
        jassert (peer != nullptr);
        peer->handleMouseEvent (type, position, buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    /** The pointer moves to position and presses the given buttons there. */
    inline void press (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        sendPointerEvent (window, position, juce::ModifierKeys(), juce::MouseInputSource::InputSourceType::mouse);
        sendPointerEvent (window, position, buttons, juce::MouseInputSource::InputSourceType::mouse);
    }

    /** Every button goes up at position. */
    inline void release (juce::Component& window, juce::Point<float> position)
    {
        sendPointerEvent (window, position, juce::ModifierKeys(), juce::MouseInputSource::InputSourceType::mouse);
    }

    /** A press with the given buttons and its release at the same point. */
    inline void click (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        press (window, position, buttons);
        release (window, position);
    }

    /** A press event as the framework hands it to `component`'s mouseDown, without going through
        a window (and so without reaching the desktop's global mouse listeners). */
    inline juce::MouseEvent pressEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
    }

    inline juce::ModifierKeys leftButton()   { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    inline juce::ModifierKeys rightButton()  { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    inline juce::ModifierKeys middleButton() { return juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier); }

    inline juce::Array<juce::Component*> desktopWindows()
    {
        juce::Array<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            windows.add (desktop.getComponent (i));

        return windows;
    }

    /** The one desktop window that is not in `before` (such as a popup menu just opened), or null. */
    inline juce::Component* findNewDesktopWindow (const juce::Array<juce::Component*>& before)
    {
        juce::Component* found = nullptr;

        for (auto* window : desktopWindows())
            if (! before.contains (window) && window->isVisible())
                found = window;

        return found;
    }

    struct MenuEntry
    {
        juce::String text;
        bool ticked;

        bool operator== (const MenuEntry& other) const { return text == other.text && ticked == other.ticked; }
    };

    inline std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
    {
        return os << e.text << (e.ticked ? " (ticked)" : "");
    }

    /** The entries of an open popup menu window, top to bottom, as its accessibility reports them. */
    inline std::vector<MenuEntry> menuEntries (juce::Component& menuWindow)
    {
        std::vector<MenuEntry> entries;

        for (auto* child : menuWindow.getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getRole() != juce::AccessibilityRole::ignored)
                    entries.push_back ({ handler->getTitle(), handler->getCurrentState().isChecked() });

        return entries;
    }

    /** Chooses the entry with the given text, as a screen reader's "press" would. */
    inline bool chooseMenuEntry (juce::Component& menuWindow, const juce::String& text)
    {
        for (auto* child : menuWindow.getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getTitle() == text)
                    return handler->getActions().invoke (juce::AccessibilityActionType::press);

        return false;
    }

    /** Colour of a pixel as 0xAARRGGBB. */
    inline juce::uint32 argb (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getARGB();
    }

    /** `over` drawn with the given alpha byte onto the opaque colour `under`, as the software
        renderer blends (each channel within 1 of the exact mix). */
    inline juce::Colour blend (juce::Colour under, juce::Colour over, int alpha)
    {
        auto mix = [alpha] (int a, int b) { return (juce::uint8) juce::roundToInt ((float) a + (float) (b - a) * (float) alpha / 255.0f); };
        return juce::Colour (mix (under.getRed(), over.getRed()),
                             mix (under.getGreen(), over.getGreen()),
                             mix (under.getBlue(), over.getBlue()));
    }

    /** True when every channel of a and b differs by at most tolerance. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }
}
