// Paints the pedal editor's two pictures and writes them as PNG files:
//   tesmar_artwork_generator OUTPUT_FOLDER
// writes OUTPUT_FOLDER/background.png (632 x 836 RGB) and OUTPUT_FOLDER/knob.png (148 x 148 RGBA).
// The same program always writes the same bytes; the files in resources/ are its output.
#include "Artwork.h"
#include "PngWriter.h"

#include <cstdio>
#include <string>

namespace
{

std::uint8_t toByte (double v)
{
    return (std::uint8_t) std::lround (artwork::clamp01 (v) * 255.0);
}

std::vector<std::uint8_t> toBytes (const artwork::Picture& picture, bool withAlpha)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve (picture.colour.size() * (withAlpha ? 4 : 3));

    for (size_t i = 0; i < picture.colour.size(); ++i)
    {
        const auto alpha = toByte (picture.alpha[i]);
        const auto& c = picture.colour[i];

        // Fully transparent pixels carry no colour, so the corners compress to nothing.
        if (withAlpha && alpha == 0)
        {
            bytes.insert (bytes.end(), { 0, 0, 0, 0 });
            continue;
        }

        bytes.push_back (toByte (c.r));
        bytes.push_back (toByte (c.g));
        bytes.push_back (toByte (c.b));

        if (withAlpha)
            bytes.push_back (alpha);
    }

    return bytes;
}

bool writePicture (const artwork::Picture& picture, bool withAlpha, const std::string& path)
{
    const auto png = artwork::encodePng (picture.width, picture.height, withAlpha ? 4 : 3, toBytes (picture, withAlpha));

    if (png.empty() || ! artwork::writeFile (path, png))
    {
        std::fprintf (stderr, "tesmar_artwork_generator: cannot write %s\n", path.c_str());
        return false;
    }

    return true;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tesmar_artwork_generator OUTPUT_FOLDER\n");
        return 2;
    }

    const std::string folder = argv[1];

    if (! writePicture (artwork::paintBackground(), false, folder + "/background.png"))
        return 1;

    if (! writePicture (artwork::paintKnob(), true, folder + "/knob.png"))
        return 1;

    return 0;
}
