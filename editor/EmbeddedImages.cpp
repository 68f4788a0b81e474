#include "EmbeddedImages.h"

// The named resource table is generated at build time from resources/ and linked by each
// executable (not by the shared code), so only its lookup is declared here.
namespace BinaryData
{
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}

juce::Image loadImage (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}
