#pragma once

#include "Shading.h"

#include <string>

// The lettering printed on the pedal: a monoline capital alphabet of our own, drawn as strokes
// with round ends, so the artwork needs no font file and renders the same everywhere.
namespace artwork
{

enum class TextAlign
{
    left,
    centre,
    right
};

struct TextStyle
{
    double capHeight = 10.0;    // height of a capital letter, base units
    double weight = 0.13;       // stroke width as a fraction of the cap height
    double tracking = 0.0;      // extra space between letters, as a fraction of the cap height
};

/** Width in base units of a line of text in the given style. Unknown characters count as spaces. */
double textWidth (const std::string& text, const TextStyle& style);

/** Prints one line of capitals, digits, '-', '.' and spaces into the mask; (x, top) is the
    anchor of the line's cap-height box, at its left edge, centre or right edge. */
void printText (Mask& mask, const std::string& text, double x, double top, const TextStyle& style,
                TextAlign align);

} // namespace artwork
