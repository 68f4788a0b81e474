#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small drawing toolkit of the artwork generator: vectors, colours, seeded noise, signed
// distances and the light of the scene. Everything is plain double-precision arithmetic, so
// the pictures come out bit-identical on every run and with every compiler of the project.
namespace artwork
{

constexpr double pi = 3.14159265358979323846;

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+ (Vec3 a, Vec3 b)      { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator- (Vec3 a, Vec3 b)      { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vec3 operator* (Vec3 a, double s)    { return { a.x * s, a.y * s, a.z * s }; }
inline double dot (Vec3 a, Vec3 b)          { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 normalised (Vec3 v)
{
    const auto length = std::sqrt (dot (v, v));
    return length > 0.0 ? v * (1.0 / length) : Vec3 { 0.0, 0.0, 1.0 };
}

/** A colour with red, green and blue from 0 to 1 (values above 1 are clipped when written). */
struct Rgb
{
    double r = 0.0, g = 0.0, b = 0.0;
};

inline Rgb operator+ (Rgb a, Rgb b)         { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline Rgb operator- (Rgb a, Rgb b)         { return { a.r - b.r, a.g - b.g, a.b - b.b }; }
inline Rgb operator* (Rgb a, double s)      { return { a.r * s, a.g * s, a.b * s }; }
inline Rgb operator* (Rgb a, Rgb b)         { return { a.r * b.r, a.g * b.g, a.b * b.b }; }

inline Rgb mix (Rgb a, Rgb b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

inline Rgb grey (double v)                  { return { v, v, v }; }

//==============================================================================
// Elementary functions built from +, -, *, / and sqrt alone, which IEEE 754 rounds exactly on
// every machine: the pictures then depend on no C library's sin, exp or atan2.

/** x to the power of a whole number n >= 0, by repeated squaring. */
inline double powi (double x, int n)
{
    auto result = 1.0;

    for (; n > 0; n >>= 1, x *= x)
        if ((n & 1) != 0)
            result *= x;

    return result;
}

inline double length (double x, double y)   { return std::sqrt (x * x + y * y); }

/** sin (r) and cos (r) for |r| <= pi / 4, by their Taylor series. */
inline void sinCosSmall (double r, double& sine, double& cosine)
{
    const auto r2 = r * r;
    auto s = 0.0, c = 0.0;

    for (int n = 21; n >= 1; n -= 2)            // sin: r - r^3/3! + ... down to r^21/21!
        s = 1.0 - s * r2 / ((n + 1) * (n + 2));

    for (int n = 22; n >= 2; n -= 2)            // cos: 1 - r^2/2! + ... down to r^22/22!
        c = 1.0 - c * r2 / ((n - 1) * n);

    sine = r * s;
    cosine = c;
}

/** sin and cos of any angle in radians: quarter turns are taken off first. */
inline void sinCos (double x, double& sine, double& cosine)
{
    constexpr double halfPi = 1.5707963267948966;
    const auto quarters = std::floor (x / halfPi + 0.5);
    const auto r = x - quarters * halfPi;
    double s, c;
    sinCosSmall (r, s, c);

    switch ((((long long) quarters) % 4 + 4) % 4)
    {
        case 0:  sine = s;  cosine = c;  break;
        case 1:  sine = c;  cosine = -s; break;
        case 2:  sine = -s; cosine = -c; break;
        default: sine = -c; cosine = s;  break;
    }
}

inline double sine (double x)               { double s, c; sinCos (x, s, c); return s; }
inline double cosine (double x)             { double s, c; sinCos (x, s, c); return c; }

/** e to the power x: whole multiples of ln 2 become a power of two, the rest a Taylor series. */
inline double exponential (double x)
{
    constexpr double ln2 = 0.6931471805599453;

    if (x < -700.0)
        return 0.0;

    const auto k = std::floor (x / ln2 + 0.5);
    const auto r = x - k * ln2;
    auto sum = 1.0;

    for (int n = 16; n >= 1; --n)
        sum = 1.0 + sum * r / n;

    return std::ldexp (sum, (int) k);
}

/** The angle of (x, y) in radians, from -pi to pi, as atan2 (y, x) gives it (0 for the origin). */
inline double angleOf (double y, double x)
{
    constexpr double piValue = 3.14159265358979323846;
    constexpr double sqrt3 = 1.7320508075688772;

    const auto ax = std::abs (x), ay = std::abs (y);

    if (ax == 0.0 && ay == 0.0)
        return 0.0;

    // atan (t) for 0 <= t <= 1, moved below tan (pi / 12) with atan t = pi / 6 + atan ((t sqrt3 - 1) / (t + sqrt3)).
    const auto swap = ay > ax;
    auto t = swap ? ax / ay : ay / ax;
    auto offset = 0.0;

    if (t > 0.2679491924311227)
    {
        t = (t * sqrt3 - 1.0) / (t + sqrt3);
        offset = piValue / 6.0;
    }

    const auto t2 = t * t;
    auto series = 0.0;

    for (int n = 31; n >= 1; n -= 2)            // t - t^3/3 + t^5/5 - ... down to t^31/31
        series = 1.0 / n - t2 * series;

    auto angle = offset + t * series;

    if (swap)
        angle = piValue * 0.5 - angle;

    if (x < 0.0)
        angle = piValue - angle;

    return std::signbit (y) ? -angle : angle;
}

//==============================================================================
inline double clamp01 (double v)            { return std::min (1.0, std::max (0.0, v)); }
inline double square (double v)             { return v * v; }

inline double smoothStep (double edge0, double edge1, double v)
{
    const auto t = clamp01 ((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

/** How much of a sample of the given size lies inside a shape, from its signed distance
    (negative inside): a linear ramp one sample wide, centred on the edge. */
inline double coverage (double signedDistance, double sampleSize)
{
    return clamp01 (0.5 - signedDistance / sampleSize);
}

/** Signed distance from (px, py) to a rectangle with rounded corners, given by its centre,
    half width, half height and corner radius; negative inside. */
inline double roundedBoxDistance (double px, double py, double cx, double cy,
                                  double halfWidth, double halfHeight, double radius)
{
    const auto qx = std::abs (px - cx) - (halfWidth - radius);
    const auto qy = std::abs (py - cy) - (halfHeight - radius);
    const auto outside = std::sqrt (square (std::max (qx, 0.0)) + square (std::max (qy, 0.0)));
    return outside + std::min (std::max (qx, qy), 0.0) - radius;
}

/** Distance from (px, py) to the segment from (ax, ay) to (bx, by). */
inline double segmentDistance (double px, double py, double ax, double ay, double bx, double by)
{
    const auto dx = bx - ax, dy = by - ay;
    const auto lengthSquared = dx * dx + dy * dy;
    const auto t = lengthSquared > 0.0 ? clamp01 (((px - ax) * dx + (py - ay) * dy) / lengthSquared) : 0.0;
    return length (px - (ax + t * dx), py - (ay + t * dy));
}

/** Seeded pseudo-random numbers (xorshift64*): the same sequence on every run. */
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}

    std::uint64_t nextBits()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dULL;
    }

    /** Uniform in [0, 1). */
    double nextUnit()       { return (double) (nextBits() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [-1, 1). */
    double nextSigned()     { return nextUnit() * 2.0 - 1.0; }

private:
    std::uint64_t state;
};

/** Hash of an integer lattice point to [-1, 1): the seed of the smooth noise below. */
inline double latticeValue (std::int64_t ix, std::int64_t iy, std::uint64_t seed)
{
    auto h = (std::uint64_t) ix * 0x8da6b343ULL + (std::uint64_t) iy * 0xd8163841ULL + seed * 0xcb1ab31fULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return (double) (h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

/** Smooth value noise in [-1, 1] with one lattice cell per unit. */
inline double valueNoise (double x, double y, std::uint64_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (std::int64_t) fx, iy = (std::int64_t) fy;
    const auto tx = smoothStep (0.0, 1.0, x - fx), ty = smoothStep (0.0, 1.0, y - fy);
    const auto top    = latticeValue (ix, iy, seed)     + (latticeValue (ix + 1, iy, seed)     - latticeValue (ix, iy, seed))     * tx;
    const auto bottom = latticeValue (ix, iy + 1, seed) + (latticeValue (ix + 1, iy + 1, seed) - latticeValue (ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

/** The studio light of the photograph: a soft box above the top left of the pedal. */
struct Light
{
    Light() = default;
    explicit Light (Vec3 direction) : toLight (normalised (direction)) {}

    Vec3 toLight = normalised ({ -0.52, -0.64, 0.62 });
    Vec3 halfway = normalised (toLight + Vec3 { 0.0, 0.0, 1.0 });

    /** Diffuse light on a surface with normal n, scaled so that a flat surface gets 1. */
    double diffuse (Vec3 n, double ambient) const
    {
        return ambient + (1.0 - ambient) * std::max (0.0, dot (n, toLight)) / toLight.z;
    }

    double specular (Vec3 n, int shininess) const
    {
        return powi (std::max (0.0, dot (n, halfway)), shininess);
    }

    /** What a mirror-like surface with normal n reflects of the room: a bright soft box in the
        direction of the light, a dim ceiling, and darkness towards the horizon. */
    double reflection (Vec3 n) const
    {
        const Vec3 view { 0.0, 0.0, 1.0 };
        const auto reflected = n * (2.0 * dot (n, view)) - view;
        const auto towardsBox = std::max (0.0, dot (reflected, toLight));
        return 0.08 + 0.22 * std::max (0.0, reflected.z) + 1.1 * powi (towardsBox, 10)
                    + 0.25 * powi (towardsBox, 3);
    }
};

/** A picture of double-precision colours with optional coverage (alpha), row by row. */
struct Picture
{
    Picture (int w, int h) : width (w), height (h), colour ((size_t) (w * h)), alpha ((size_t) (w * h), 1.0) {}

    int width, height;
    std::vector<Rgb> colour;
    std::vector<double> alpha;
};

/** A coverage mask at the sampling resolution, for printed ink. */
struct Mask
{
    Mask (int w, int h, double samplesPerUnit)
        : width (w), height (h), scale (samplesPerUnit), values ((size_t) (w * h), 0.0f) {}

    float at (int x, int y) const
    {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : values[(size_t) (y * width + x)];
    }

    /** Adds a stroke with round ends, from (ax, ay) to (bx, by) in base units, of the given radius. */
    void addCapsule (double ax, double ay, double bx, double by, double radius)
    {
        const auto sampleSize = 1.0 / scale;
        const auto x0 = std::max (0, (int) std::floor ((std::min (ax, bx) - radius - 1.0) * scale));
        const auto x1 = std::min (width - 1, (int) std::ceil ((std::max (ax, bx) + radius + 1.0) * scale));
        const auto y0 = std::max (0, (int) std::floor ((std::min (ay, by) - radius - 1.0) * scale));
        const auto y1 = std::min (height - 1, (int) std::ceil ((std::max (ay, by) + radius + 1.0) * scale));

        for (int y = y0; y <= y1; ++y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                const auto px = (x + 0.5) / scale, py = (y + 0.5) / scale;
                const auto d = segmentDistance (px, py, ax, ay, bx, by) - radius;
                auto& v = values[(size_t) (y * width + x)];
                v = std::max (v, (float) coverage (d, sampleSize));
            }
        }
    }

    int width, height;
    double scale;
    std::vector<float> values;
};

} // namespace artwork
