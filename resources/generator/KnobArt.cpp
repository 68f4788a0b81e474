#include "Artwork.h"

// The threshold knob: black anodised aluminium with a fluted skirt, a bright machined chamfer
// and a dark spun-metal cap carrying a white pointer line at 12 o'clock. The knob is round and
// opaque; outside it the picture is fully transparent. The editor turns the picture, so its
// lighting is kept mostly symmetric about the centre.
namespace artwork
{
namespace
{

constexpr int size = 148;
constexpr int samplesPerPixel = 4;
constexpr double centre = size * 0.5;
constexpr double outerRadius = 71.5;
constexpr double chamferOuter = 57.0, chamferInner = 51.5;
constexpr double flutes = 40.0;

struct Sample
{
    double alpha = 0.0;
    Rgb colour;
};

Sample shadeKnob (double x, double y, const Light& light)
{
    const auto sampleSize = 1.0 / samplesPerPixel;
    const auto dx = x - centre, dy = y - centre;
    const auto r = length (dx, dy);
    const auto alpha = coverage (r - outerRadius, sampleSize);

    if (alpha <= 0.0)
        return {};

    const Vec3 radial { dx / std::max (r, 1.0e-9), dy / std::max (r, 1.0e-9), 0.0 };
    const Vec3 tangential { -radial.y, radial.x, 0.0 };
    const auto angle = angleOf (dy, dx);
    Rgb colour;

    if (r >= chamferOuter)
    {
        // The skirt: rounded flutes all round, the outer edge rolling off.
        const auto flute = sine (angle * flutes);
        const auto edge = smoothStep (outerRadius - 4.5, outerRadius, r);
        const auto top = smoothStep (chamferOuter + 2.0, chamferOuter, r);
        const auto normal = normalised (tangential * (0.32 * flute * (1.0 - edge))
                                        + radial * (2.2 * edge * edge - 0.6 * top) + Vec3 { 0.0, 0.0, 1.0 });
        const auto groove = 1.0 - 0.25 * smoothStep (0.75, 1.0, std::abs (cosine (angle * flutes * 0.5)));
        colour = Rgb { 0.062, 0.063, 0.068 } * (light.diffuse (normal, 0.4) * groove)
               + grey (0.16 * light.specular (normal, 18) + 0.07 * light.reflection (normal));
        colour = colour * (1.0 - 0.35 * smoothStep (outerRadius - 1.2, outerRadius, r));
    }
    else if (r >= chamferInner)
    {
        // The machined chamfer between skirt and cap: bare bright aluminium.
        const auto normal = normalised (radial * 0.75 + Vec3 { 0.0, 0.0, 1.0 });
        const auto turning = valueNoise (r * 6.0, 0.5, 51);
        colour = Rgb { 0.56, 0.57, 0.59 } * (0.45 * light.diffuse (normal, 0.3) * (1.0 + 0.05 * turning))
               + Rgb { 0.80, 0.81, 0.83 } * (0.55 * light.reflection (normal));
        const auto rim = smoothStep (chamferInner, chamferInner + 0.8, r) * smoothStep (chamferOuter, chamferOuter - 0.8, r);
        colour = colour * (0.6 + 0.4 * rim);
    }
    else
    {
        // The cap: dark spun metal with fine concentric marks and a soft bow-tie sheen.
        const auto grooves = 0.6 * valueNoise (r * 3.1, 0.5, 52) + 0.4 * valueNoise (r * 9.0, 0.5, 53);
        const auto lightAngle = angleOf (light.toLight.y, light.toLight.x);
        const auto sheen = powi (std::abs (cosine (angle - lightAngle)), 8);
        const auto dish = Vec3 { -dx / 900.0, -dy / 900.0, 1.0 };
        const auto normal = normalised (dish);
        colour = Rgb { 0.105, 0.107, 0.115 } * (light.diffuse (normal, 0.4) * (1.0 + 0.12 * grooves))
               + grey (0.10 * sheen * (1.0 + 0.6 * grooves) + 0.04 * (1.0 - r / chamferInner));

        // The pointer: a white line from near the middle towards 12 o'clock.
        const auto pointer = segmentDistance (x, y, centre, centre - 14.0, centre, centre - 47.0) - 2.1;

        if (pointer < sampleSize)
        {
            const auto paint = Rgb { 0.93, 0.925, 0.90 } * (0.92 + 0.08 * light.diffuse (normal, 0.4));
            colour = mix (colour, paint, coverage (pointer, sampleSize));
        }

        colour = colour * (1.0 - 0.45 * smoothStep (chamferInner - 1.5, chamferInner, r));
    }

    return { alpha, colour };
}

} // namespace

Picture paintKnob()
{
    Picture picture (size, size);
    // The editor turns the picture with the knob's value, so the knob is lit almost from above:
    // its highlights then look right at every turn.
    const Light light ({ -0.28, -0.34, 0.9 });
    const auto samples = samplesPerPixel * samplesPerPixel;

    for (int py = 0; py < size; ++py)
    {
        for (int px = 0; px < size; ++px)
        {
            Rgb premultiplied;
            auto alpha = 0.0;

            for (int sy = 0; sy < samplesPerPixel; ++sy)
            {
                for (int sx = 0; sx < samplesPerPixel; ++sx)
                {
                    const auto sample = shadeKnob (px + (sx + 0.5) / samplesPerPixel,
                                                   py + (sy + 0.5) / samplesPerPixel, light);
                    premultiplied = premultiplied + sample.colour * sample.alpha;
                    alpha += sample.alpha;
                }
            }

            const auto index = (size_t) (py * size + px);
            picture.alpha[index] = alpha / samples;
            picture.colour[index] = alpha > 0.0 ? premultiplied * (1.0 / alpha) : Rgb {};
        }
    }

    return picture;
}

} // namespace artwork
