/*
 * Checks that a lazily decoded PNG image behaves like one decoded at once, by building both from
 * the same bytes and comparing size, format and pixels. The pictures are made in memory by
 * patternImage and encodePng, or taken from the embedded resources. Tests that look at the moment
 * of decoding ask isDecoded, and the order matters there, since reading a pixel triggers the
 * decoding.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "processor/LazyPngPixelData.h"
#include "processor/SharedGuiImages.h"

namespace
{
juce::Image lazyFromBytes (const juce::MemoryBlock& bytes)
{
    return LazyPngPixelData::createImage (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Bounds and format are compared first, because the row length in bytes is taken from the first
// image and must hold for both. Rows are compared one at a time, as the distance between rows may
// include padding that is not pixel data.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) (a.getWidth() * first.pixelStride)) != 0)
            return false;
    return true;
}

// The factors keep every channel inside a byte: red ends at 36 * 7 = 252, green at 22 * 11 = 242,
// and alpha runs from 40 to 220 for ARGB. The odd sizes and varying values make shifted or swapped
// rows and columns visible.
juce::Image patternImage (juce::Image::PixelFormat format)
{
    juce::Image image (format, 37, 23, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) (x + y),
                                                  (juce::uint8) (format == juce::Image::ARGB ? 40 + x * 5 : 255)));
    return image;
}
} // namespace

TEST (LazyPngPixelData, SizeAndFormatAreKnownWithoutDecoding)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto bytes = encodePng (patternImage (format));
        const auto eager = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        const auto lazy = lazyFromBytes (bytes);
        ASSERT_TRUE (lazy.isValid());
        EXPECT_EQ (lazy.getBounds(), eager.getBounds());
        EXPECT_EQ (lazy.getFormat(), eager.getFormat());
        // Asked last, so that it also proves that reading the bounds and the format did not
        // decode.
        EXPECT_FALSE (LazyPngPixelData::isDecoded (lazy));
    }
}

TEST (LazyPngPixelData, ReadingDrawingOrCopyingGivesTheDecodedPixels)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        const auto bytes = encodePng (patternImage (format));
        const auto eager = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());

        const auto read = lazyFromBytes (bytes);
        EXPECT_EQ (read.getPixelAt (5, 7), eager.getPixelAt (5, 7));
        EXPECT_TRUE (LazyPngPixelData::isDecoded (read));
        EXPECT_TRUE (samePixels (read, eager));

        // From here each check makes a new lazy image, so drawing, copying and clipping each have
        // to trigger the decoding themselves instead of finding it done by an earlier read.
        juce::Image canvas (juce::Image::ARGB, 37, 23, true);
        juce::Image expected (juce::Image::ARGB, 37, 23, true);
        juce::Graphics (canvas).drawImageAt (lazyFromBytes (bytes), 0, 0);
        juce::Graphics (expected).drawImageAt (eager, 0, 0);
        EXPECT_TRUE (samePixels (canvas, expected));

        EXPECT_TRUE (samePixels (lazyFromBytes (bytes).createCopy(), eager));
        EXPECT_TRUE (samePixels (lazyFromBytes (bytes).getClippedImage ({ 3, 4, 10, 10 }).createCopy(),
                                 eager.getClippedImage ({ 3, 4, 10, 10 }).createCopy()));
    }
}

TEST (LazyPngPixelData, DrawingIntoItKeepsTheDrawing)
{
    const auto bytes = encodePng (patternImage (juce::Image::ARGB));
    auto lazy = lazyFromBytes (bytes);
    juce::Graphics (lazy).fillAll (juce::Colours::red);
    EXPECT_EQ (lazy.getPixelAt (10, 10), juce::Colours::red);
}

TEST (LazyPngPixelData, BytesWithoutAPngHeaderGiveANullImage)
{
    const auto bytes = encodePng (patternImage (juce::Image::ARGB));
    juce::MemoryBlock noSignature (bytes);
    noSignature[1] = 'X';
    // 20 bytes end inside the header chunk, right after the width. 33 bytes are the 8 byte
    // signature and the whole 25 byte header chunk with nothing behind it, and that is refused as
    // well.
    juce::MemoryBlock cutInHeader (bytes.getData(), 20);
    juce::MemoryBlock noImageData (bytes.getData(), 33);
    for (const auto* block : { &noSignature, &cutInHeader, &noImageData })
        EXPECT_TRUE (lazyFromBytes (*block).isNull());
    EXPECT_TRUE (LazyPngPixelData::createImage (nullptr, 100).isNull());
}

TEST (LazyPngPixelData, EveryEmbeddedPictureMatchesItsEagerDecoding)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (! name.endsWith ("_png"))
            continue;
        const auto lazy = SharedGuiImages::lazyResource (name.toRawUTF8());
        const auto eager = SharedGuiImages::decodeResource (name.toRawUTF8());
        // Must hold before the comparisons, because two null images would agree in bounds and
        // format.
        ASSERT_TRUE (eager.isValid()) << name;
        EXPECT_EQ (lazy.getBounds(), eager.getBounds()) << name;
        EXPECT_EQ (lazy.getFormat(), eager.getFormat()) << name;
        EXPECT_TRUE (samePixels (lazy, eager)) << name;
    }
}
