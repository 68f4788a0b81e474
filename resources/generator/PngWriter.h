#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit PNG files holding only the signature and the IHDR, IDAT and IEND chunks: no
// gamma, colour-space, size, time or text chunks, so the bytes depend on the pixels alone.
namespace artwork
{

/** Encodes width x height pixels given row by row, channels bytes each: 3 writes colour
    type 2 (RGB), 4 writes colour type 6 (RGBA); never interlaced. */
std::vector<std::uint8_t> encodePng (int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

/** Writes the bytes to the file, replacing it; false when the file cannot be written. */
bool writeFile (const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace artwork
