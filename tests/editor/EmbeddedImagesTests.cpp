/*
 * Checks the images compiled into the binary: each named resource must match its file on disk, be
 * a PNG with only core chunks and valid CRCs, and decode to its stated size. Small local helpers
 * parse the PNG by hand: readBigEndian reads fields, readChunks walks the chunks after the
 * signature and crc32 checks each one. The lookup tests show that names are matched through
 * nameHash alone, so a name that only shares the hash still finds the entry, while near-miss names
 * give null. The last tests state what the editor's painting relies on in the knob and background
 * pictures.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"
#include "EmbeddedImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/** The table's name hash: 31 x hash + byte, the byte read as a signed char, modulo 2^32. */
std::uint32_t nameHash (const char* name)
{
    // For "ab": 31 × 97 + 98 = 3105.
    std::uint32_t hash = 0;

    for (; *name != 0; ++name)
        hash = 31u * hash + (std::uint32_t) (std::int32_t) (signed char) *name;

    return hash;
}

std::uint32_t readBigEndian (const std::uint8_t* p)
{
    // PNG stores chunk lengths, CRCs and IHDR sizes big-endian.
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

std::uint32_t crc32 (const std::uint8_t* data, size_t size)
{
    // The reflected CRC-32 used by PNG: start with all ones, xor with all ones at the end.
    std::uint32_t crc = 0xffffffffu;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return crc ^ 0xffffffffu;
}

struct Chunk
{
    std::string type;
    std::uint32_t length = 0;
    bool crcValid = false;
};

/** Splits PNG bytes after the signature into chunks; stops at anything that overruns the data. */
std::vector<Chunk> readChunks (const std::uint8_t* data, size_t size, size_t& endOfLastChunk)
{
    std::vector<Chunk> chunks;
    // Skips the 8-byte PNG signature.
    size_t offset = 8;

    // Each chunk needs 12 bytes besides its data: 4 of length, 4 of type and 4 of CRC.
    while (offset + 12 <= size)
    {
        const auto length = readBigEndian (data + offset);

        // A chunk that would run past the data ends the scan, leaving endOfLastChunk short of
        // size.
        if (offset + 12 + length > size)
            break;

        Chunk chunk;
        chunk.type.assign ((const char*) data + offset + 4, 4);
        chunk.length = length;
        // The CRC covers the type and the data, not the length field.
        chunk.crcValid = crc32 (data + offset + 4, length + 4) == readBigEndian (data + offset + 8 + length);
        chunks.push_back (chunk);
        offset += 12 + length;
    }

    // Equals size only when the chunks fill the data exactly.
    endOfLastChunk = offset;
    return chunks;
}

juce::MemoryBlock committedFile (const char* fileName)
{
    juce::MemoryBlock block;
    // A file that cannot be read leaves the block empty, which the caller reports.
    juce::File (TESMAR_RESOURCES_DIR).getChildFile (fileName).loadFileAsData (block);
    return block;
}

struct ResourceCase
{
    const char* resourceName;
    const char* fileName;
    std::uint32_t hash;
    int width, height;
    int colourType;
};

void PrintTo (const ResourceCase& c, std::ostream* out)
{
    *out << c.resourceName;
}

class EmbeddedResource : public ::testing::TestWithParam<ResourceCase> {};

// Colour type 2 is RGB and 6 is RGB with alpha, both at bit depth 8.
const ResourceCase resources[] = {
    { "background_png", "background.png", 0x551aef98u, 632, 836, 2 },
    { "knob_png",       "knob.png",       0xe90704e0u, 148, 148, 6 },
};

} // namespace

TEST_P (EmbeddedResource, YieldsTheWholeCommittedFile)
{
    const auto& c = GetParam();
    // Guards the table's stored hash for this name before the lookup is trusted.
    ASSERT_EQ (nameHash (c.resourceName), c.hash);

    // Starts at -1 so a lookup that leaves size alone would fail the size check.
    int size = -1;
    const auto* data = BinaryData::getNamedResource (c.resourceName, size);
    ASSERT_NE (data, nullptr);

    const auto file = committedFile (c.fileName);
    ASSERT_GT (file.getSize(), 0u) << "cannot read " << c.fileName;
    EXPECT_EQ ((size_t) size, file.getSize());
    // The embedded bytes must match the file byte for byte.
    EXPECT_TRUE (file.matches (data, (size_t) size));
}

TEST_P (EmbeddedResource, IsAPngWithTheExpectedHeaderAndOnlyCoreChunks)
{
    const auto& c = GetParam();
    int size = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (BinaryData::getNamedResource (c.resourceName, size));
    ASSERT_NE (bytes, nullptr);
    // 8 bytes of signature plus 25 for the IHDR chunk (12 of framing, 13 of data).
    ASSERT_GT (size, 8 + 25);

    const std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    EXPECT_EQ (std::memcmp (bytes, signature, 8), 0);

    size_t end = 0;
    const auto chunks = readChunks (bytes, (size_t) size, end);
    ASSERT_GE (chunks.size(), 3u);
    EXPECT_EQ (end, (size_t) size) << "bytes after the last chunk";

    EXPECT_EQ (chunks.front().type, "IHDR");
    EXPECT_EQ (chunks.front().length, 13u);
    EXPECT_EQ (chunks.back().type, "IEND");
    EXPECT_EQ (chunks.back().length, 0u);

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        EXPECT_TRUE (chunks[i].crcValid) << chunks[i].type;

        // Every chunk between IHDR and IEND must be IDAT, so no ancillary chunks are embedded.
        if (i > 0 && i + 1 < chunks.size())
            EXPECT_EQ (chunks[i].type, "IDAT");
    }

    // 16 = 8 of signature + 4 of length + 4 of type: the start of IHDR's data.
    const auto* header = bytes + 16;
    EXPECT_EQ (readBigEndian (header), (std::uint32_t) c.width);
    EXPECT_EQ (readBigEndian (header + 4), (std::uint32_t) c.height);
    EXPECT_EQ (header[8], 8);                   // bit depth
    EXPECT_EQ (header[9], c.colourType);
    EXPECT_EQ (header[10], 0);                  // deflate
    EXPECT_EQ (header[11], 0);                  // adaptive filtering
    EXPECT_EQ (header[12], 0);                  // not interlaced
}

TEST_P (EmbeddedResource, DecodesToAnImageOfItsSize)
{
    const auto& c = GetParam();
    const auto image = loadImage (c.resourceName);

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
    // Only the RGBA picture decodes with an alpha channel.
    EXPECT_EQ (image.hasAlphaChannel(), c.colourType == 6);
}

// gtest names allow only letters, digits and underscores, so each case is named by its file name
// before the dot.
INSTANTIATE_TEST_SUITE_P (BothPictures, EmbeddedResource, ::testing::ValuesIn (resources),
                          [] (const auto& info) { return std::string (info.param.fileName).substr (0, std::string (info.param.fileName).find ('.')); });

//==============================================================================
class ResourceMiss : public ::testing::TestWithParam<const char*> {};

TEST_P (ResourceMiss, GivesNullAndSizeZeroAndANullImage)
{
    const auto* name = GetParam();
    // Starts non-zero so the test sees the miss reset it to 0.
    int size = 12345;

    EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (loadImage (name).isValid());
}

// Near misses: the file names, an empty name, case changes, a trailing space and null.
INSTANTIATE_TEST_SUITE_P (NamesNotInTheTable, ResourceMiss,
                          ::testing::Values ("background.png", "knob.png", "", "Knob_png", "background_pnG",
                                             "knob_png ", (const char*) nullptr));

//==============================================================================
TEST (ResourceLookup, ComparesOnlyTheHashSoACollidingNameFindsTheEntry)
{
    int expectedSize = 0;
    const auto* knob = BinaryData::getNamedResource ("knob_png", expectedSize);

    // "lO" adds 31 x 'l' + 'O', the same as "kn"; 'r' then 0xEB, read as -21, adds the same as
    // "ng", which only holds when bytes are sign-extended.
    for (const auto* name : { "lOob_png", "knob_pr\xeb" })
    {
        ASSERT_EQ (nameHash (name), nameHash ("knob_png")) << name;

        int size = 0;
        // A colliding name returns the very same data pointer and size.
        EXPECT_EQ (BinaryData::getNamedResource (name, size), knob) << name;
        EXPECT_EQ (size, expectedSize) << name;
    }
}

TEST (ResourceLookup, TwoLoadsOfTheKnobShareTheirPixels)
{
    const auto first = loadImage ("knob_png");
    const auto second = loadImage ("knob_png");

    ASSERT_TRUE (first.isValid());
    // Both loads share one block of pixel data.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

//==============================================================================
// The pictures' contract with the editor that draws over them.

TEST (KnobPicture, IsRoundWithTransparentCornersAndItsPointerAt12)
{
    const auto knob = loadImage ("knob_png");
    ASSERT_TRUE (knob.isValid());

    // The four corners and two points on the diagonal about 76 pixels from the centre (74, 74),
    // beyond the picture's radius.
    for (auto corner : { juce::Point<int> (0, 0), { 147, 0 }, { 0, 147 }, { 147, 147 }, { 20, 20 }, { 127, 127 } })
        EXPECT_EQ (knob.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // Opaque throughout the body, out to near the rim.
    for (int i = 0; i < 64; ++i)
    {
        // 64 directions, each sampled at radii from the centre out to 69.
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 64.0f;
        for (auto radius : { 0.0f, 30.0f, 55.0f, 69.0f })
        {
            const auto x = juce::roundToInt (74.0f + radius * std::sin (angle));
            // Subtracting the cosine makes angle 0 point up.
            const auto y = juce::roundToInt (74.0f - radius * std::cos (angle));
            ASSERT_EQ (knob.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
        }
    }

    // The pointer mark is the brightest thing on the cap, and it points up.
    const auto brightness = [&knob] (int x, int y) { return knob.getPixelAt (x, y).getPerceivedBrightness(); };
    // (74, 40) is 34 pixels above the centre.
    const auto up = brightness (74, 40);
    EXPECT_GT (up, 0.7f);

    // The same distance right, down and left of the centre must be clearly darker.
    for (auto other : { juce::Point<int> (108, 74), { 74, 108 }, { 40, 74 } })
        EXPECT_LT (brightness (other.x, other.y), up - 0.4f) << other.toString();
}

TEST (BackgroundPicture, HasALightPlainVersionStripAndADarkMeterSlot)
{
    const auto background = loadImage ("background_png");
    ASSERT_TRUE (background.isValid());

    // Returns the mean and the standard deviation of perceived brightness over an area.
    const auto statistics = [&background] (juce::Rectangle<int> area)
    {
        double sum = 0.0, sumOfSquares = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto v = (double) background.getPixelAt (x, y).getPerceivedBrightness();
                sum += v;
                sumOfSquares += v * v;
            }

        const auto n = (double) area.getWidth() * area.getHeight();
        const auto mean = sum / n;
        // max guards against a tiny negative variance from rounding.
        return std::make_pair (mean, std::sqrt (std::max (0.0, sumOfSquares / n - mean * mean)));
    };

    // Where the version text goes (the middle of the strip), black at alpha 107 must read well.
    const auto [stripMean, stripSpread] = statistics ({ 150, 808, 332, 20 });
    // The strip must be light and plain enough for dark text.
    EXPECT_GT (stripMean, 0.55);
    EXPECT_LT (stripSpread, 0.05);

    // The meter segments light inside the slot, less its padding.
    const auto [slotMean, slotSpread] = statistics ({ 194, 654, 248, 12 });
    // Only the slot's darkness is required; its spread is not.
    EXPECT_LT (slotMean, 0.1);
    juce::ignoreUnused (slotSpread);
}
