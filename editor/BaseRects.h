#pragma once

/** The editor's base space: 632 × 836 units, the pixel size of the pedal artwork. Every image-mode
    rectangle of the editor is given here in base units (x, y, width, height) and mapped to pixels
    by the editor's scaled(), with the scale factor width / 632. */
namespace BaseRects
{
    struct Rect
    {
        float x, y, w, h;
    };

    inline constexpr float baseWidth  = 632.0f;
    inline constexpr float baseHeight = 836.0f;

    /** The threshold knob's slider (the knob picture is 148 × 148 pixels). */
    inline constexpr Rect knobBox        { 244.0f, 133.0f, 148.0f, 148.0f };

    /** The threshold read-out box; also what is repainted when the read-out changes. */
    inline constexpr Rect readoutArea    { 249.0f, 318.0f, 138.0f, 30.0f };

    /** The LED; the glow is centred on it and sized from its width. */
    inline constexpr Rect ledSquare      { 299.0f, 458.0f, 40.0f, 40.0f };

    /** Everything the LED glow may cover (its largest ellipse is 84 units across). */
    inline constexpr Rect ledRepaint     { 267.0f, 426.0f, 104.0f, 104.0f };

    /** The area in which a press toggles bypass. */
    inline constexpr Rect footswitch     { 269.0f, 522.0f, 106.0f, 106.0f };

    /** The slot of the 16-segment gain-reduction meter. */
    inline constexpr Rect meterSlot      { 188.0f, 648.0f, 260.0f, 24.0f };

    /** The strip along the bottom edge that carries the version text. */
    inline constexpr Rect versionStrip   { 0.0f, 808.0f, 632.0f, 20.0f };
}
