/*
 * Draws lettering into a Mask as round-ended strokes, using a built-in table of glyphs on a
 * 10-unit cap grid that is scaled by capHeight / 10. makeGlyphs fills the table once, glyphs()
 * caches it, and glyphFor looks up a character, falling back to the space glyph. textWidth adds up
 * the glyph advances and gaps. printText uses that width to find the start for the chosen
 * alignment, then advances by the same amounts while it emits one capsule per stroke segment. The
 * two functions must advance identically, or centred and right-aligned text will drift off its
 * anchor.
 */
#include "StrokeFont.h"

#include <map>
#include <utility>

namespace artwork
{
namespace
{

struct Point
{
    double x, y;
};

using Stroke = std::vector<Point>;

// A glyph on a grid where capitals are 10 units high (y down, 0 at the cap line), with its
// advance width before the letter gap.
struct Glyph
{
    double width = 0.0;
    std::vector<Stroke> strokes;
};

// Grid units added after each glyph's width; with capHeight 10 a unit is 1, so letters sit 3 base
// units apart before tracking.
constexpr double letterGap = 3.0;

/** Points along an elliptical arc from startDegrees to endDegrees (0 = right, 90 = down). */
Stroke arc (double cx, double cy, double rx, double ry, double startDegrees, double endDegrees)
{
    // One step per 7.5 degrees, rounded up, and never fewer than 4. A full circle gets 48 segments
    // (49 points); the 78-degree tail of '9' gets ceil(10.4) = 11.
    const auto steps = std::max (4, (int) std::ceil (std::abs (endDegrees - startDegrees) / 7.5));
    Stroke points;

    for (int i = 0; i <= steps; ++i)
    {
        // Steps the angle linearly, so i = 0 and i = steps land exactly on the two end angles. An
        // end below the start walks the arc the other way round, as in C's -40 to -320.
        const auto t = (startDegrees + (endDegrees - startDegrees) * i / steps) * pi / 180.0;
        points.push_back ({ cx + rx * cosine (t), cy + ry * sine (t) });
    }

    return points;
}

// The parts become one polyline, so the last point of each part is joined to the first point of
// the next by a straight segment. That is how 'B' runs from its top bar into its bowl.
Stroke join (std::initializer_list<Stroke> parts)
{
    Stroke joined;

    for (auto& part : parts)
        joined.insert (joined.end(), part.begin(), part.end());

    return joined;
}

std::map<char, Glyph> makeGlyphs()
{
    std::map<char, Glyph> g;

    g['A'] = { 8.0, { { { 0, 10 }, { 4, 0 }, { 8, 10 } }, { { 1.28, 6.8 }, { 6.72, 6.8 } } } };
    g['B'] = { 6.8, { { { 0, 0 }, { 0, 10 } },
                      join ({ { { 0, 0 }, { 3.7, 0 } }, arc (3.7, 2.45, 2.45, 2.45, -90, 90), { { 0, 4.9 } } }),
                      join ({ { { 0, 4.9 }, { 4.0, 4.9 } }, arc (4.0, 7.45, 2.8, 2.55, -90, 90), { { 0, 10 } } }) } };
    g['C'] = { 8.0, { arc (4.4, 5, 4.4, 5, -40, -320) } };
    g['D'] = { 7.8, { { { 0, 0 }, { 0, 10 } },
                      join ({ { { 0, 0 }, { 2.8, 0 } }, arc (2.8, 5, 5, 5, -90, 90), { { 0, 10 } } }) } };
    g['E'] = { 6.0, { { { 6, 0 }, { 0, 0 }, { 0, 10 }, { 6, 10 } }, { { 0, 4.9 }, { 5.2, 4.9 } } } };
    g['F'] = { 6.0, { { { 6, 0 }, { 0, 0 }, { 0, 10 } }, { { 0, 4.9 }, { 5.2, 4.9 } } } };
    g['G'] = { 8.6, { join ({ arc (4.4, 5, 4.4, 5, -40, -360), { { 8.8, 10 } } }), { { 8.8, 5 }, { 5.0, 5 } } } };
    g['H'] = { 7.0, { { { 0, 0 }, { 0, 10 } }, { { 7, 0 }, { 7, 10 } }, { { 0, 5 }, { 7, 5 } } } };
    // Zero width: the stem sits at x = 0 and the advance is just the letter gap.
    g['I'] = { 0.0, { { { 0, 0 }, { 0, 10 } } } };
    g['J'] = { 5.0, { join ({ { { 5, 0 } }, arc (2.5, 7.5, 2.5, 2.5, 0, 180) }) } };
    g['K'] = { 6.6, { { { 0, 0 }, { 0, 10 } }, { { 6.4, 0 }, { 0, 6.3 } }, { { 2.3, 4.1 }, { 6.6, 10 } } } };
    g['L'] = { 5.8, { { { 0, 0 }, { 0, 10 }, { 5.8, 10 } } } };
    g['M'] = { 9.0, { { { 0, 10 }, { 0, 0 }, { 4.5, 7.2 }, { 9, 0 }, { 9, 10 } } } };
    g['N'] = { 7.2, { { { 0, 10 }, { 0, 0 }, { 7.2, 10 }, { 7.2, 0 } } } };
    g['O'] = { 9.2, { arc (4.6, 5, 4.6, 5, 0, 360) } };
    g['P'] = { 6.6, { join ({ { { 0, 10 }, { 0, 0 }, { 3.8, 0 } }, arc (3.8, 2.75, 2.8, 2.75, -90, 90), { { 0, 5.5 } } }) } };
    g['Q'] = { 9.2, { arc (4.6, 5, 4.6, 5, 0, 360), { { 5.6, 7.0 }, { 9.0, 10.4 } } } };
    g['R'] = { 6.9, { join ({ { { 0, 10 }, { 0, 0 }, { 3.8, 0 } }, arc (3.8, 2.75, 2.8, 2.75, -90, 90), { { 0, 5.5 } } }),
                      { { 3.6, 5.5 }, { 6.9, 10 } } } };
    g['S'] = { 6.8, { join ({ arc (3.4, 2.5, 3.2, 2.5, -25, -270), arc (3.4, 7.5, 3.4, 2.5, -90, 155) }) } };
    g['T'] = { 7.0, { { { 0, 0 }, { 7, 0 } }, { { 3.5, 0 }, { 3.5, 10 } } } };
    g['U'] = { 7.0, { join ({ { { 0, 0 } }, arc (3.5, 6.5, 3.5, 3.5, 180, 0), { { 7, 0 } } }) } };
    g['V'] = { 7.6, { { { 0, 0 }, { 3.8, 10 }, { 7.6, 0 } } } };
    g['W'] = { 10.4, { { { 0, 0 }, { 2.6, 10 }, { 5.2, 1.6 }, { 7.8, 10 }, { 10.4, 0 } } } };
    g['X'] = { 7.0, { { { 0, 0 }, { 7, 10 } }, { { 7, 0 }, { 0, 10 } } } };
    g['Y'] = { 7.4, { { { 0, 0 }, { 3.7, 5.2 }, { 7.4, 0 } }, { { 3.7, 5.2 }, { 3.7, 10 } } } };
    g['Z'] = { 6.6, { { { 0, 0 }, { 6.6, 0 }, { 0, 10 }, { 6.6, 10 } } } };

    g['0'] = { 6.4, { arc (3.2, 5, 3.2, 5, 0, 360) } };
    g['1'] = { 3.0, { { { 0, 1.8 }, { 3, 0 }, { 3, 10 } } } };
    g['2'] = { 6.4, { join ({ arc (3.2, 3.05, 3.05, 3.05, -165, 35), { { 0, 10 }, { 6.4, 10 } } }) } };
    g['3'] = { 6.4, { join ({ arc (3.1, 2.55, 3.0, 2.55, -155, 90), arc (3.1, 7.5, 3.3, 2.5, -90, 155) }) } };
    g['4'] = { 6.6, { { { 5, 10 }, { 5, 0 }, { 0, 7 }, { 6.6, 7 } } } };
    g['5'] = { 6.4, { join ({ { { 6, 0 }, { 0.8, 0 }, { 0.4, 4.6 } }, arc (3.2, 6.6, 3.2, 3.4, -130, 150) }) } };
    g['6'] = { 6.4, { arc (3.2, 6.7, 3.2, 3.3, 0, 360), arc (6.4, 6.7, 6.4, 6.7, 180, 258) } };
    g['7'] = { 6.4, { { { 0, 0 }, { 6.4, 0 }, { 2.2, 10 } } } };
    g['8'] = { 6.4, { arc (3.2, 2.5, 2.8, 2.5, 0, 360), arc (3.2, 7.4, 3.2, 2.6, 0, 360) } };
    g['9'] = { 6.4, { arc (3.2, 3.3, 3.2, 3.3, 0, 360), arc (0.0, 3.3, 6.4, 6.7, 0, 78) } };

    g['-'] = { 3.6, { { { 0, 5.6 }, { 3.6, 5.6 } } } };
    // Two equal points make a single zero-length segment at the baseline, which printText still
    // passes to addCapsule.
    g['.'] = { 0.0, { { { 0, 10 }, { 0, 10 } } } };
    // No strokes; only the advance counts.
    g[' '] = { 3.5, {} };

    return g;
}

const std::map<char, Glyph>& glyphs()
{
    // A function-local static, so the table is built once on first use, and that initialisation is
    // thread-safe in C++11.
    static const auto table = makeGlyphs();
    return table;
}

const Glyph& glyphFor (char c)
{
    const auto& table = glyphs();
    const auto found = table.find (c);
    // Lowercase letters and any other unknown characters draw as a space. The at(' ') lookup
    // cannot miss because makeGlyphs always adds ' '.
    return found != table.end() ? found->second : table.at (' ');
}

} // namespace

double textWidth (const std::string& text, const TextStyle& style)
{
    // Example: "AB" at capHeight 10 with no tracking gives unit 1 and width 8 + 3 + 6.8 = 17.8. An
    // empty string gives 0.
    const auto unit = style.capHeight / 10.0;
    auto width = 0.0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        width += glyphFor (text[i]).width * unit;

        // The gap and tracking go only between characters, so the width ends at the last glyph's
        // right edge.
        if (i + 1 < text.size())
            width += letterGap * unit + style.tracking * style.capHeight;
    }

    return width;
}

void printText (Mask& mask, const std::string& text, double x, double top, const TextStyle& style,
                TextAlign align)
{
    const auto unit = style.capHeight / 10.0;
    // Half the stroke width, e.g. 0.5 × 0.13 × 10 = 0.65.
    const auto radius = 0.5 * style.weight * style.capHeight;
    const auto width = textWidth (text, style);
    auto penX = align == TextAlign::left ? x : (align == TextAlign::centre ? x - width * 0.5 : x - width);

    for (auto c : text)
    {
        const auto& glyph = glyphFor (c);

        for (auto& stroke : glyph.strokes)
        {
            // A stroke with fewer than two points draws nothing.
            for (size_t i = 0; i + 1 < stroke.size(); ++i)
            {
                const auto& a = stroke[i];
                const auto& b = stroke[i + 1];
                mask.addCapsule (penX + a.x * unit, top + a.y * unit, penX + b.x * unit, top + b.y * unit, radius);
            }
        }

        // Adds the gap after the last character too. That is harmless, since penX is not used
        // afterwards.
        penX += (glyph.width + letterGap) * unit + style.tracking * style.capHeight;
    }
}

} // namespace artwork
