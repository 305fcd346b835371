/*
 * Gives an image its size and format from the PNG header alone and puts off the decoding.
 * createImage parses the header; the overrides that need pixels go through decodedPixels, which
 * decodes once and then forwards to the ordinary pixel data it keeps. An atomic flag lets later
 * callers skip the once-guard.
 */
#include "LazyPngPixelData.h"

#include <cstring>

namespace
{
struct PngHeader
{
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
};

juce::uint32 bigEndian32 (const juce::uint8* bytes)
{
    return juce::ByteOrder::bigEndianInt (bytes);
}

// Reads IHDR and walks the chunks before the first IDAT for a tRNS, which is
// what decides, as in the framework's decoder, whether the pixels get alpha.
std::optional<PngHeader> readPngHeader (const juce::uint8* bytes, size_t numBytes)
{
    static constexpr juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    constexpr size_t chunkOverhead = 12;
    constexpr int largestSide = 1 << 16;

    // The shortest accepted input is 33 bytes: 8 of signature plus an IHDR chunk of 12 bytes
    // overhead and 13 of data. The fixed offsets read below all lie inside that.
    if (numBytes < sizeof (signature) + chunkOverhead + 13 || std::memcmp (bytes, signature, sizeof (signature)) != 0
        || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;

    PngHeader header;
    const auto width = bigEndian32 (bytes + 16);
    const auto height = bigEndian32 (bytes + 20);
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return std::nullopt;
    header.width = (int) width;
    header.height = (int) height;
    // Byte 25 is the colour type, whose bit 4 marks an alpha channel: types 4 and 6 have it, type
    // 2 does not.
    header.hasAlpha = (bytes[25] & 4) != 0;

    for (size_t offset = sizeof (signature); offset + chunkOverhead <= numBytes;)
    {
        const auto length = (size_t) bigEndian32 (bytes + offset);
        const auto* type = bytes + offset + 4;
        if (std::memcmp (type, "IDAT", 4) == 0)
            return header;
        if (std::memcmp (type, "tRNS", 4) == 0)
            header.hasAlpha = true;
        // Compared by subtraction, so a huge length cannot wrap the sum; the loop condition keeps
        // the right side from going below zero. A 13-byte IHDR moves the offset from 8 to 33.
        if (length > numBytes - offset - chunkOverhead)
            break;
        offset += chunkOverhead + length;
    }
    // Without an IDAT chunk there is nothing to decode, so the header counts as unreadable.
    return std::nullopt;
}
} // namespace

LazyPngPixelData::LazyPngPixelData (juce::Image::PixelFormat format, int w, int h, const void* data, size_t size)
    : juce::ImagePixelData (format, w, h), pngData (data), numBytes (size)
{
}

juce::Image LazyPngPixelData::createImage (const void* data, size_t size)
{
    if (data == nullptr)
        return {};
    const auto header = readPngHeader (static_cast<const juce::uint8*> (data), size);
    if (! header)
        return {};
    const auto format = header->hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
    return juce::Image (new LazyPngPixelData (format, header->width, header->height, data, size));
}

bool LazyPngPixelData::isDecoded (const juce::Image& image)
{
    // The acquire pairs with the release store in decodedPixels: whoever sees true also sees the
    // finished pixels.
    if (auto* lazy = dynamic_cast<LazyPngPixelData*> (image.getPixelData()))
        return lazy->decoded.load (std::memory_order_acquire);
    return image.isValid();
}

void LazyPngPixelData::decode (const juce::Image& image)
{
    if (auto* lazy = dynamic_cast<LazyPngPixelData*> (image.getPixelData()))
        lazy->decodedPixels();
}

juce::ImagePixelData& LazyPngPixelData::decodedPixels()
{
    if (! decoded.load (std::memory_order_acquire))
    {
        std::call_once (decodeOnce, [this] {
            juce::MemoryInputStream stream (pngData, numBytes, false);
            auto image = juce::PNGImageFormat().decodeImage (stream);
            // Pixels that cannot be read show as transparent rather than change the image's size or format.
            if (image.getWidth() != width || image.getHeight() != height)
                image = juce::Image (pixelFormat, width, height, true);
            else if (image.getFormat() != pixelFormat)
                image = image.convertedToFormat (pixelFormat);
            // The pointer is stored before the flag, because a reader that sees the flag uses the
            // pointer without entering call_once.
            pixels = image.getPixelData();
            decoded.store (true, std::memory_order_release);
        });
    }
    return *pixels;
}

std::unique_ptr<juce::LowLevelGraphicsContext> LazyPngPixelData::createLowLevelContext()
{
    return decodedPixels().createLowLevelContext();
}

juce::ImagePixelData::Ptr LazyPngPixelData::clone()
{
    // The copy is ordinary pixel data, no longer lazy, so cloning forces the decode.
    return decodedPixels().clone();
}

std::unique_ptr<juce::ImageType> LazyPngPixelData::createType() const
{
    return std::make_unique<juce::NativeImageType>();
}

void LazyPngPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                              juce::Image::BitmapData::ReadWriteMode mode)
{
    decodedPixels().initialiseBitmapData (bitmap, x, y, mode);
}
