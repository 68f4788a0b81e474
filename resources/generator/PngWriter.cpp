/*
 * Turns raw 8-bit pixels into PNG bytes and saves them to disk. encodePng writes the signature and
 * an IHDR chunk, then runs the pixels through filterRows, which puts a filter-type byte before
 * each row, and through compress, which deflates everything in one call. The deflated bytes become
 * a single IDAT chunk, followed by an empty IEND. appendChunk frames each chunk as length, type,
 * data and CRC, with integers written big-endian. If compress fails it returns an empty vector,
 * and encodePng then returns an empty vector too.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace artwork
{
namespace
{

void appendBigEndian (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Writes the most significant byte first, which is how PNG stores integers; for example, 148
    // becomes 00 00 00 94.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (value >> shift));
}

void appendChunk (std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    appendBigEndian (out, (std::uint32_t) data.size());
    // The length field is written before this point, so the CRC range that starts here leaves it
    // out.
    const auto typeStart = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());

    // The CRC covers the chunk type and its data.
    auto crc = crc32 (0L, Z_NULL, 0);
    crc = crc32 (crc, out.data() + typeStart, (uInt) (out.size() - typeStart));
    appendBigEndian (out, (std::uint32_t) crc);
}

// Picks whichever neighbour is closest to left + up - upLeft, and prefers left, then up, on ties.
// For example, left 10, up 20 and upLeft 15 give p = 15 and distances 5, 5 and 0, so upLeft is
// chosen.
int paeth (int left, int up, int upLeft)
{
    const auto p = left + up - upLeft;
    const auto pa = std::abs (p - left), pb = std::abs (p - up), pc = std::abs (p - upLeft);

    if (pa <= pb && pa <= pc)
        return left;

    return pb <= pc ? up : upLeft;
}

/** Filters every row with each of the five PNG filters and keeps the one whose bytes, read as
    signed values, have the smallest sum of magnitudes (the usual heuristic for photographs). */
std::vector<std::uint8_t> filterRows (int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    const auto stride = (size_t) width * (size_t) channels;
    std::vector<std::uint8_t> filtered;
    filtered.reserve ((stride + 1) * (size_t) height);
    std::vector<std::uint8_t> candidate (stride);
    std::vector<std::uint8_t> best (stride);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = pixels.data() + stride * (size_t) y;
        // The first row has no row above, so up and upLeft are read as 0 there.
        const auto* above = y > 0 ? row - stride : nullptr;
        // Starts at the largest possible value, so type 0 always wins the first comparison.
        auto bestScore = ~0ULL;
        std::uint8_t bestType = 0;

        for (std::uint8_t type = 0; type < 5; ++type)
        {
            unsigned long long score = 0;

            for (size_t i = 0; i < stride; ++i)
            {
                // Stepping back by channels reaches the same channel of the previous pixel. The
                // first pixel's bytes have no left neighbour and use 0.
                const int left = i >= (size_t) channels ? row[i - (size_t) channels] : 0;
                const int up = above != nullptr ? above[i] : 0;
                const int upLeft = (above != nullptr && i >= (size_t) channels) ? above[i - (size_t) channels] : 0;
                int predicted = 0;

                switch (type)
                {
                    case 1:  predicted = left; break;
                    case 2:  predicted = up; break;
                    case 3:  predicted = (left + up) / 2; break;
                    case 4:  predicted = paeth (left, up, upLeft); break;
                    default: break;
                }

                // The cast wraps the difference modulo 256, which is the arithmetic PNG filters
                // require.
                candidate[i] = (std::uint8_t) (row[i] - predicted);
                // Reading the byte as signed makes 255 score 1, not 255, so small negative
                // residues count as small.
                score += (unsigned long long) std::abs ((int) (std::int8_t) candidate[i]);
            }

            // The strict comparison keeps the lowest filter type when scores tie.
            if (score < bestScore)
            {
                bestScore = score;
                bestType = type;
                // Swapping avoids a copy. The buffer that candidate receives is fully overwritten
                // on the next pass.
                best.swap (candidate);
            }
        }

        filtered.push_back (bestType);
        filtered.insert (filtered.end(), best.begin(), best.end());
    }

    return filtered;
}

std::vector<std::uint8_t> compress (const std::vector<std::uint8_t>& data)
{
    z_stream stream {};

    // Window bits of 15 select the zlib wrapper that IDAT data needs.
    if (deflateInit2 (&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};

    // deflateBound makes the buffer large enough for the whole output, so one Z_FINISH call is
    // enough.
    std::vector<std::uint8_t> out (deflateBound (&stream, (uLong) data.size()));
    stream.next_in = const_cast<Bytef*> (data.data());
    stream.avail_in = (uInt) data.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt) out.size();

    const auto result = deflate (&stream, Z_FINISH);
    out.resize (stream.total_out);
    deflateEnd (&stream);

    return result == Z_STREAM_END ? out : std::vector<std::uint8_t> {};
}

} // namespace

std::vector<std::uint8_t> encodePng (int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    std::vector<std::uint8_t> header;
    appendBigEndian (header, (std::uint32_t) width);
    appendBigEndian (header, (std::uint32_t) height);
    header.push_back (8);                                   // bit depth
    header.push_back (channels == 4 ? 6 : 2);               // colour type: RGBA or RGB
    header.push_back (0);                                   // compression: deflate
    header.push_back (0);                                   // filter method: adaptive
    header.push_back (0);                                   // not interlaced
    appendChunk (png, "IHDR", header);

    const auto compressed = compress (filterRows (width, height, channels, pixels));

    if (compressed.empty())
        return {};

    appendChunk (png, "IDAT", compressed);
    // IEND carries no data, so its CRC covers the type alone.
    appendChunk (png, "IEND", {});
    return png;
}

bool writeFile (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    const auto written = std::fwrite (bytes.data(), 1, bytes.size(), file);
    // fclose flushes buffered bytes, so a failed close also counts as a failed write.
    const auto closed = std::fclose (file) == 0;
    return written == bytes.size() && closed;
}

} // namespace artwork
