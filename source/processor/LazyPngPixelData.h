#pragma once

#include <atomic>
#include <mutex>

#include <juce_graphics/juce_graphics.h>

// The pixels of an embedded PNG, decoded on first use. Until something reads or
// draws them (or asks for them with decode), the image costs its header only:
// its size and format are known, its pixels are not in memory.
class LazyPngPixelData : public juce::ImagePixelData
{
public:
    // A null image when the bytes do not start with a readable PNG header. The
    // bytes must outlive the image (embedded resources do).
    static juce::Image createImage (const void* pngData, size_t numBytes);

    // True for an image whose pixels are in memory: decoded, or never lazy.
    static bool isDecoded (const juce::Image& image);
    // Decodes a lazy image's pixels now (once; a second caller waits for the first).
    static void decode (const juce::Image& image);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    LazyPngPixelData (juce::Image::PixelFormat, int width, int height, const void* pngData, size_t numBytes);

    juce::ImagePixelData& decodedPixels();

    const void* const pngData;
    const size_t numBytes;
    std::once_flag decodeOnce;
    std::atomic<bool> decoded { false };
    juce::ImagePixelData::Ptr pixels;
};
