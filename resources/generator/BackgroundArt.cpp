#include "Artwork.h"
#include "StrokeFont.h"

#include <array>
#include <string>

// The pedal face: a brushed-aluminium enclosure with rounded, bevelled edges, four screws,
// printed legends, a washer under the threshold knob, an LED in a chrome bezel, a rubber
// footswitch pad and a recessed meter window. All positions are in the picture's pixels
// (632 x 836); the editor places its knob, LED glow, meter and version text over them.
namespace artwork
{
namespace
{

constexpr int width = 632;
constexpr int height = 836;
constexpr int samplesPerPixel = 3;          // each pixel averages 3 x 3 samples
constexpr double sampleSize = 1.0 / samplesPerPixel;

// The enclosure fills the picture. Its rounded edge shows between the outline and the flat top;
// the camera stands a little towards the top, so more of the top edge shows than of the bottom.
constexpr double cornerRadius = 26.0;
constexpr double topLeft = 11.0, topTop = 14.0, topRight = 621.0, topBottom = 828.0, topCorner = 17.0;

// The editor's elements, as centres and sizes in pixels.
constexpr double knobX = 318.0, knobY = 207.0;            // knob box (244, 133, 148, 148)
constexpr double knobRadius = 71.5;                       // the knob picture's round body
constexpr double washerRadius = 80.0;
constexpr double ledX = 319.0, ledY = 478.0;              // LED square (299, 458, 40, 40)
constexpr double bezelRadius = 20.0, lensRadius = 12.5;
constexpr double switchX = 322.0, switchY = 575.0;        // footswitch area (269, 522, 106, 106)
constexpr double switchHalf = 53.0, switchCorner = 18.0;
constexpr double slotX = 318.0, slotY = 660.0;            // meter slot (188, 648, 260, 24)
constexpr double slotHalfWidth = 130.0, slotHalfHeight = 12.0, slotCorner = 4.0;
constexpr double screwRadius = 9.0;

const std::array<std::array<double, 3>, 4> screws { { { 30.0, 30.0, 0.31 }, { 602.0, 30.0, 1.17 },
                                                      { 30.0, 782.0, 0.83 }, { 602.0, 782.0, 0.05 } } };

const Rgb aluminium { 0.700, 0.712, 0.728 };
const Rgb blackInk { 0.070, 0.071, 0.078 };
const Rgb redInk { 0.560, 0.080, 0.055 };

struct Layer
{
    double cover = 0.0;     // 0 to 1: how much of the sample the element covers
    Rgb colour;
};

Rgb over (Rgb below, const Layer& layer)
{
    return mix (below, layer.colour, layer.cover);
}

/** Darkening under an object whose (offset) outline has the signed distance d. */
double shadowAmount (double d, double softness, double strength)
{
    return strength * (1.0 - smoothStep (-softness, softness, d));
}

template <typename DistanceFunction>
Vec3 outwardGradient (DistanceFunction distance, double x, double y)
{
    constexpr double h = 0.2;
    const auto gx = distance (x + h, y) - distance (x - h, y);
    const auto gy = distance (x, y + h) - distance (x, y - h);
    const auto size = length (gx, gy);
    return size > 0.0 ? Vec3 { gx / size, gy / size, 0.0 } : Vec3 {};
}

/** Slope of a quarter-round edge profile, t = 0 at the outer foot to 1 where it meets the top. */
double roundedEdgeSlope (double t)
{
    const auto rise = std::sqrt (std::max (0.0, 1.0 - square (1.0 - t)));
    return std::min (4.0, (1.0 - t) / std::max (rise, 0.05));
}

double enclosureDistance (double x, double y)
{
    return roundedBoxDistance (x, y, width * 0.5, height * 0.5, width * 0.5, height * 0.5, cornerRadius);
}

/** Signed distance to the flat top of the enclosure (negative on it). */
double flatTopDistance (double x, double y)
{
    return roundedBoxDistance (x, y, (topLeft + topRight) * 0.5, (topTop + topBottom) * 0.5,
                               (topRight - topLeft) * 0.5, (topBottom - topTop) * 0.5, topCorner);
}

double switchDistance (double x, double y)
{
    return roundedBoxDistance (x, y, switchX, switchY, switchHalf, switchHalf, switchCorner);
}

double slotDistance (double x, double y)
{
    return roundedBoxDistance (x, y, slotX, slotY, slotHalfWidth, slotHalfHeight, slotCorner);
}

class BackgroundPainter
{
public:
    BackgroundPainter()
        : brushed ((size_t) (width * height)),
          blackMask (width * samplesPerPixel, height * samplesPerPixel, samplesPerPixel),
          redMask (width * samplesPerPixel, height * samplesPerPixel, samplesPerPixel),
          lightWear (width * samplesPerPixel, height * samplesPerPixel, samplesPerPixel),
          darkWear (width * samplesPerPixel, height * samplesPerPixel, samplesPerPixel)
    {
        makeBrushedTexture();
        printLegends();
        scatterWear();
    }

    Picture paint() const
    {
        Picture picture (width, height);
        Random grain (3);

        for (int py = 0; py < height; ++py)
        {
            for (int px = 0; px < width; ++px)
            {
                Rgb sum;

                for (int sy = 0; sy < samplesPerPixel; ++sy)
                    for (int sx = 0; sx < samplesPerPixel; ++sx)
                        sum = sum + shade (px * samplesPerPixel + sx, py * samplesPerPixel + sy);

                // A trace of sensor noise, different in each channel.
                const Rgb noise { grain.nextSigned(), grain.nextSigned(), grain.nextSigned() };
                picture.colour[(size_t) (py * width + px)] = sum * (1.0 / (samplesPerPixel * samplesPerPixel)) + noise * 0.006;
            }
        }

        return picture;
    }

private:
    Light light;
    std::vector<double> brushed;    // -1 to 1, one value per pixel
    Mask blackMask, redMask;
    Mask lightWear, darkWear;       // hairline scratches and dust that catch or block the light

    //==============================================================================
    void makeBrushedTexture()
    {
        Random grain (7);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Long horizontal streaks (each row its own), some shorter ones, fine grain, and a
                // faint slow variation across rows so neighbouring rows are not all alike.
                const auto longStreaks = valueNoise (x / 55.0, y, 11);
                const auto shortStreaks = valueNoise (x / 11.0, y, 12);
                const auto bands = valueNoise (x / 160.0, y / 6.0, 13);
                brushed[(size_t) (y * width + x)] = 0.45 * longStreaks + 0.25 * shortStreaks + 0.2 * bands
                                                  + 0.1 * grain.nextSigned();
            }
        }
    }

    void printLegends()
    {
        const auto centre = width * 0.5;

        printText (blackMask, "TESMAR", centre, 38.0, { 13.0, 0.17, 0.62 }, TextAlign::centre);
        printText (redMask, "DENOISER", centre, 714.0, { 36.0, 0.185, 0.14 }, TextAlign::centre);
        printText (blackMask, "LOOK-AHEAD NOISE GATE", centre, 764.0, { 8.5, 0.15, 0.42 }, TextAlign::centre);

        // The threshold scale: eleven ticks from 7:30 (-90 dB) over the top to 4:30 (0 dB).
        for (int i = 0; i <= 20; ++i)
        {
            const auto angle = (225.0 + 13.5 * i) * pi / 180.0;
            const auto major = i % 2 == 0;
            const auto inner = 88.0, outer = major ? 98.0 : 93.5;
            const auto dx = sine (angle), dy = -cosine (angle);
            blackMask.addCapsule (knobX + dx * inner, knobY + dy * inner, knobX + dx * outer, knobY + dy * outer,
                                  major ? 1.05 : 0.75);
        }

        const TextStyle scaleStyle { 8.5, 0.15, 0.1 };
        const auto labelRadius = 110.0;
        const auto diagonal = labelRadius * std::sqrt (0.5);
        printText (blackMask, "-90", knobX - diagonal, knobY + diagonal - 4.25, scaleStyle, TextAlign::centre);
        printText (blackMask, "-45", knobX, knobY - labelRadius - 4.25, scaleStyle, TextAlign::centre);
        printText (blackMask, "0", knobX + diagonal, knobY + diagonal - 4.25, scaleStyle, TextAlign::centre);

        printText (blackMask, "THRESHOLD", knobX, 292.0, { 11.0, 0.15, 0.34 }, TextAlign::centre);
        printText (blackMask, "GAIN REDUCTION", slotX, 684.0, { 7.5, 0.15, 0.42 }, TextAlign::centre);
    }

    void scatterWear()
    {
        Random random (5);

        for (int i = 0; i < 45; ++i)
        {
            const auto x = 20.0 + random.nextUnit() * (width - 40.0);
            const auto y = 20.0 + random.nextUnit() * (height - 40.0);
            const auto reach = 5.0 + 35.0 * square (random.nextUnit());
            const auto angle = random.nextUnit() * pi;
            const auto radius = 0.15 + 0.2 * random.nextUnit();
            lightWear.addCapsule (x, y, x + reach * cosine (angle), y + reach * sine (angle), radius);
        }

        for (int i = 0; i < 220; ++i)
        {
            const auto x = 12.0 + random.nextUnit() * (width - 24.0);
            const auto y = 12.0 + random.nextUnit() * (height - 24.0);
            const auto radius = 0.25 + 0.55 * square (random.nextUnit());
            auto& mask = random.nextUnit() < 0.6 ? lightWear : darkWear;
            // One draw per statement: the order of evaluation of function arguments is unspecified.
            const auto dx = random.nextSigned() * 0.6;
            const auto dy = random.nextSigned() * 0.6;
            mask.addCapsule (x, y, x + dx, y + dy, radius);
        }
    }

    //==============================================================================
    Rgb shade (int sampleX, int sampleY) const
    {
        const auto x = (sampleX + 0.5) * sampleSize;
        const auto y = (sampleY + 0.5) * sampleSize;
        const auto edge = enclosureDistance (x, y);
        const auto onEnclosure = coverage (edge, sampleSize);

        if (onEnclosure <= 0.0)
            return backdrop (x, y);

        auto colour = face (x, y, sampleX, sampleY, -edge);

        if (onEnclosure < 1.0)
            colour = mix (backdrop (x, y), colour, onEnclosure);

        return colour;
    }

    /** The table the pedal stands on, seen only at the rounded corners. */
    Rgb backdrop (double x, double y) const
    {
        const auto shadow = shadowAmount (enclosureDistance (x - 5.0, y - 7.0), 12.0, 0.7);
        return Rgb { 0.090, 0.092, 0.100 } * ((1.0 - shadow) * (1.0 + 0.08 * valueNoise (x / 3.0, y / 3.0, 21)));
    }

    double brushedAt (double x, double y) const
    {
        const auto ix = std::min (width - 1, std::max (0, (int) x));
        const auto iy = std::min (height - 1, std::max (0, (int) y));
        return brushed[(size_t) (iy * width + ix)];
    }

    /** The top of the enclosure at depth inset from its outer edge, with everything on it. */
    Rgb face (double x, double y, int sampleX, int sampleY, double inset) const
    {
        const auto black = (double) blackMask.at (sampleX, sampleY);
        const auto red = (double) redMask.at (sampleX, sampleY);
        const auto ink = std::min (1.0, black + red);

        auto albedo = aluminium * (1.0 + 0.055 * brushedAt (x, y));
        albedo = mix (albedo, blackInk, black * 0.97);
        albedo = mix (albedo, redInk, red * 0.97);

        // The soft box falls off towards the bottom right; horizontally brushed metal shows a
        // broad upright sheen band where it reflects the light.
        const auto falloff = 1.07 - 0.17 * (0.42 * x / width + 0.58 * y / height);
        const auto sheen = 0.075 * exponential (-square ((x - 150.0 - 0.12 * y) / 135.0))
                         + 0.03 * exponential (-square ((x - 470.0 + 0.05 * y) / 60.0));
        const auto streakSheen = sheen * (1.0 + 0.6 * brushedAt (x, y));

        auto normal = Vec3 { 0.0, 0.0, 1.0 };
        auto edgeShade = 1.0;

        const auto toFlatTop = flatTopDistance (x, y);

        if (toFlatTop > 0.0)
        {
            // On the rounded edge: t runs from 0 at the outline to 1 where the flat top begins.
            const auto t = inset / (inset + toFlatTop);
            const auto outward = outwardGradient (enclosureDistance, x, y);
            normal = normalised (outward * (roundedEdgeSlope (t) * 0.7) + Vec3 { 0.0, 0.0, 1.0 });
            edgeShade = 0.45 + 0.55 * smoothStep (0.0, 1.6, inset);
        }

        const auto flatSpecular = light.specular ({ 0.0, 0.0, 1.0 }, 14);
        // Soft finger-print haze and uneven brushing over large areas, and a vignette of the lens.
        const auto haze = 0.6 * valueNoise (x / 90.0, y / 70.0, 14) + 0.4 * valueNoise (x / 31.0, y / 27.0, 15);
        const auto vignette = 1.0 - 0.10 * square (length ((x - width * 0.45) / width, (y - height * 0.42) / height) * 1.6);

        auto colour = albedo * (falloff * vignette * light.diffuse (normal, 0.3) * edgeShade * (1.0 + 0.018 * haze))
                    + grey (streakSheen * (1.0 - 0.85 * ink) + 0.22 * std::max (0.0, light.specular (normal, 14) - flatSpecular) * (1.0 - ink));

        // The soft box is a little warm, the fill light from the room a little cool.
        const auto warmth = clamp01 (1.0 - 0.9 * (0.5 * x / width + 0.5 * y / height));
        colour = colour * mix (Rgb { 0.985, 0.99, 1.015 }, Rgb { 1.02, 1.005, 0.975 }, warmth);

        colour = colour + grey (0.10 * lightWear.at (sampleX, sampleY)) - grey (0.12 * darkWear.at (sampleX, sampleY));
        colour = colour * (1.0 - shadows (x, y));

        colour = over (colour, washer (x, y));
        colour = over (colour, ledBezel (x, y));
        colour = over (colour, footswitch (x, y));
        colour = over (colour, meterSlot (x, y));

        for (auto& screw : screws)
            colour = over (colour, screwHead (x, y, screw[0], screw[1], screw[2]));

        return colour;
    }

    /** How much the raised parts darken the face around them (0 none, 1 black). */
    double shadows (double x, double y) const
    {
        auto lit = 1.0;

        for (auto& screw : screws)
        {
            if (std::abs (x - screw[0]) < 20.0 && std::abs (y - screw[1]) < 20.0)
            {
                lit *= 1.0 - shadowAmount (length (x - screw[0] - 1.6, y - screw[1] - 2.2) - screwRadius, 2.2, 0.5);
                lit *= 1.0 - shadowAmount (length (x - screw[0], y - screw[1]) - screwRadius - 0.6, 0.8, 0.35);
            }
        }

        if (std::abs (x - knobX) < 110.0 && std::abs (y - knobY) < 110.0)
        {
            // The knob above the washer throws a soft shadow towards the bottom right.
            lit *= 1.0 - shadowAmount (length (x - knobX - 5.0, y - knobY - 6.5) - knobRadius, 9.0, 0.55);
            lit *= 1.0 - shadowAmount (length (x - knobX - 1.2, y - knobY - 1.6) - washerRadius, 1.6, 0.4);
        }

        if (std::abs (x - ledX) < 32.0 && std::abs (y - ledY) < 32.0)
            lit *= 1.0 - shadowAmount (length (x - ledX - 1.8, y - ledY - 2.4) - bezelRadius, 2.6, 0.5);

        if (std::abs (x - switchX) < 80.0 && std::abs (y - switchY) < 80.0)
        {
            lit *= 1.0 - shadowAmount (switchDistance (x - 4.5, y - 6.5), 10.0, 0.6);
            lit *= 1.0 - shadowAmount (switchDistance (x, y) - 0.5, 1.6, 0.45);
        }

        return 1.0 - lit;
    }

    //==============================================================================
    /** A spun-steel washer under the threshold knob; only its rim shows around the knob. */
    Layer washer (double x, double y) const
    {
        const auto dx = x - knobX, dy = y - knobY;
        const auto r = length (dx, dy);

        if (r > washerRadius + 1.0)
            return {};

        const Vec3 radial { dx / std::max (r, 1.0e-9), dy / std::max (r, 1.0e-9), 0.0 };
        const auto rimInset = washerRadius - r;
        auto normal = Vec3 { 0.0, 0.0, 1.0 };

        if (rimInset < 2.5)
            normal = normalised (radial * (roundedEdgeSlope (std::max (0.0, rimInset) / 2.5) * 0.7) + normal);

        // Concentric turning marks, and the bow-tie sheen they give under a light from the top left.
        const auto grooves = 0.6 * valueNoise (r * 2.3, 0.5, 31) + 0.4 * valueNoise (r * 7.0, 0.5, 32);
        const auto lightAngle = angleOf (light.toLight.y, light.toLight.x);
        const auto sheen = powi (std::abs (cosine (angleOf (dy, dx) - lightAngle)), 10);

        auto colour = Rgb { 0.60, 0.61, 0.62 } * (light.diffuse (normal, 0.35) * (1.0 + 0.07 * grooves))
                    + grey (0.22 * sheen * (1.0 + 0.5 * grooves) + 0.35 * light.specular (normal, 30) * (1.0 - normal.z) * 4.0);

        // Under the knob itself: the dark gap where the knob's skirt stands on the washer.
        colour = colour * (1.0 - 0.75 * (1.0 - smoothStep (knobRadius - 0.5, knobRadius + 4.5, r)));
        colour = colour * (1.0 - shadowAmount (length (dx - 5.0, dy - 6.5) - knobRadius, 9.0, 0.55));

        return { coverage (r - washerRadius, sampleSize), colour };
    }

    /** The LED: a domed amber lens, dark while unlit, in a chrome bezel. */
    Layer ledBezel (double x, double y) const
    {
        const auto dx = x - ledX, dy = y - ledY;
        const auto r = length (dx, dy);

        if (r > bezelRadius + 1.0)
            return {};

        const Vec3 radial { dx / std::max (r, 1.0e-9), dy / std::max (r, 1.0e-9), 0.0 };
        Rgb colour;

        if (r >= lensRadius)
        {
            const auto middle = (bezelRadius + lensRadius) * 0.5, halfWidth = (bezelRadius - lensRadius) * 0.5;
            const auto s = std::min (0.97, std::max (-0.97, (r - middle) / halfWidth));
            const auto normal = normalised (radial * s + Vec3 { 0.0, 0.0, std::sqrt (1.0 - s * s) });
            colour = Rgb { 0.86, 0.88, 0.91 } * light.reflection (normal) + grey (0.1 * light.diffuse (normal, 0.2));
            colour = colour * (1.0 - 0.7 * (1.0 - smoothStep (lensRadius, lensRadius + 0.9, r)));
        }
        else
        {
            const auto u = r / lensRadius;
            const auto normal = normalised (radial * (u * 0.85) + Vec3 { 0.0, 0.0, std::sqrt (1.0 - 0.72 * u * u) });
            const auto depth = 1.0 - u * u;
            colour = Rgb { 0.17, 0.075, 0.012 } * (0.55 + 0.45 * depth)
                   + Rgb { 0.22, 0.11, 0.02 } * exponential (-square (length (dx + 1.0, dy + 1.0) / 4.0))
                   + grey (0.85 * light.specular (normal, 90) + 0.12 * light.reflection (normal) - 0.01);
            colour = colour * (1.0 - 0.6 * smoothStep (lensRadius - 1.4, lensRadius, r));
        }

        return { coverage (r - bezelRadius, sampleSize), colour };
    }

    /** The rubber footswitch pad: soft rounded edges and ribs across its top. */
    Layer footswitch (double x, double y) const
    {
        const auto d = switchDistance (x, y);

        if (d > 1.0)
            return {};

        const auto inset = -d;
        const auto outward = outwardGradient (switchDistance, x, y);
        const auto edgeWidth = 11.0;
        auto tilt = Vec3 {};

        if (inset < edgeWidth)
            tilt = outward * (roundedEdgeSlope (std::max (0.0, inset) / edgeWidth) * 0.9);

        // A raised rim round a shallow dish where the foot lands.
        const auto rimInner = 17.0;
        const auto dishInset = inset - rimInner;

        if (dishInset > -3.0 && dishInset < 3.0)
            tilt = tilt + outward * (-0.55 * exponential (-square (dishInset / 1.6)));

        tilt = tilt + Vec3 { -(x - switchX) / 260.0, -(y - switchY) / 260.0, 0.0 } * smoothStep (rimInner, rimInner + 4.0, inset);
        const auto normal = normalised (tilt + Vec3 { 0.0, 0.0, 1.0 });
        const auto speckle = 0.6 * valueNoise (x * 1.7, y * 1.7, 41) + 0.4 * valueNoise (x * 5.0, y * 5.0, 42);
        const auto albedo = Rgb { 0.090, 0.091, 0.097 } * (1.0 + 0.14 * speckle);

        auto colour = albedo * light.diffuse (normal, 0.35)
                    + grey (0.06 * light.specular (normal, 4) + 0.07 * light.specular (normal, 22));
        colour = colour * (0.55 + 0.45 * smoothStep (0.0, 2.0, inset));

        return { coverage (d, sampleSize), colour };
    }

    /** The meter window: a dark glass strip sunk into the face, with a chamfered lip. */
    Layer meterSlot (double x, double y) const
    {
        const auto d = slotDistance (x, y);
        const auto lipWidth = 2.4;

        if (d > lipWidth + 1.0)
            return {};

        const auto inward = outwardGradient (slotDistance, x, y) * -1.0;

        if (d > 0.0)
        {
            // The lip slopes down into the window: dark along the top, catching light along the bottom.
            const auto t = d / lipWidth;
            const auto normal = normalised (inward * (0.9 * (1.0 - t)) + Vec3 { 0.0, 0.0, 1.0 });
            const auto ratio = light.diffuse (normal, 0.3);
            return { (1.0 - smoothStep (0.0, 1.0, t)) * 0.9, aluminium * ratio * 0.95 };
        }

        const auto inset = -d;
        Rgb colour;

        if (inset < 1.3)
        {
            // The window's side walls: the bottom one faces the light.
            const auto normal = normalised (inward * 1.5 + Vec3 { 0.0, 0.0, 0.5 });
            colour = Rgb { 0.10, 0.10, 0.11 } * light.diffuse (normal, 0.15);
        }
        else
        {
            // The glass floor, shaded where the top-left walls stand between it and the light.
            const auto lit = smoothStep (1.0, -1.5, slotDistance (x - 2.4, y - 3.0));
            const auto glint = 0.016 * smoothStep (3.0, 0.0, std::abs ((x - slotX) * 0.06 + (y - slotY) - 2.0));
            colour = Rgb { 0.030, 0.032, 0.038 } * (0.7 + 0.3 * lit) + grey (glint);
        }

        return { coverage (d, sampleSize), colour };
    }

    /** A cross-head screw with a domed steel head, sitting in its hole. */
    Layer screwHead (double x, double y, double cx, double cy, double turn) const
    {
        const auto dx = x - cx, dy = y - cy;
        const auto r = length (dx, dy);

        if (r > screwRadius + 1.5)
            return {};

        if (r > screwRadius)
            return { coverage (r - screwRadius - 0.9, sampleSize) * 0.8, Rgb { 0.05, 0.05, 0.055 } };

        const auto u = dx / screwRadius, v = dy / screwRadius;
        const auto rr = u * u + v * v;
        auto normal = normalised ({ u * (0.25 + 0.7 * rr), v * (0.25 + 0.7 * rr), 1.0 });
        auto colour = Rgb { 0.74, 0.75, 0.77 } * (0.62 * light.diffuse (normal, 0.35) + 0.55 * light.reflection (normal));

        // The cross slot, turned a little differently on every screw.
        const auto c = cosine (turn), s = sine (turn);
        const auto along = dx * c + dy * s, across = -dx * s + dy * c;
        const auto slotHalfLength = 5.6, slotHalfWidth = 1.15;
        const auto arm1 = std::max (std::abs (along) - slotHalfLength, std::abs (across) - slotHalfWidth);
        const auto arm2 = std::max (std::abs (across) - slotHalfLength, std::abs (along) - slotHalfWidth);
        const auto slot = std::min (arm1, arm2);

        if (slot < 0.5)
        {
            // Inside the slot the far wall catches light, the near wall and the bottom are dark.
            const auto towardsLight = -(light.toLight.x * dx + light.toLight.y * dy) / screwRadius;
            const auto wall = Rgb { 0.12, 0.12, 0.13 } * (1.0 + 1.6 * std::max (0.0, towardsLight))
                            * (0.5 + 0.5 * smoothStep (-1.2, 0.0, slot));
            colour = mix (colour, wall, coverage (slot, sampleSize));
        }

        colour = colour * (1.0 - 0.5 * smoothStep (screwRadius - 1.2, screwRadius, r));
        return { coverage (r - screwRadius, sampleSize), colour };
    }
};

} // namespace

Picture paintBackground()
{
    return BackgroundPainter().paint();
}

} // namespace artwork
