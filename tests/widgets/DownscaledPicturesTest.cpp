/*
 * Feeds drawn pictures to DownscaledPictures and checks the pixels that come back. scaledDown is
 * tested for its filtering, once on fine stripes and once on a solid block with a clear border.
 * The cached route through of is tested for reuse of a result and for its renewal after the source
 * is redrawn.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "widgets/DownscaledPictures.h"

namespace
{
// One-pixel black and white columns: a single resample to a small size keeps some and drops
// others; a filtered reduction gives an even grey.
juce::Image stripes (int width, int height)
{
    // Left uncleared because the loops write each pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, x % 2 == 0 ? juce::Colours::black : juce::Colours::white);
    return image;
}

// Starts from reversed extremes, so an image without pixels yields -1, which would pass an upper
// limit. The size assertion before its use rules that out.
float brightnessSpread (const juce::Image& image)
{
    float lowest = 1.0f, highest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto b = image.getPixelAt (x, y).getBrightness();
            lowest = juce::jmin (lowest, b);
            highest = juce::jmax (highest, b);
        }
    return highest - lowest;
}
} // namespace

TEST (DownscaledPictures, FinePrintBecomesAnEvenToneInsteadOfAliasing)
{
    struct Case
    {
        int width, height, toWidth, toHeight;
    };
    for (const auto& row : { Case { 400, 100, 60, 15 }, Case { 481, 151, 72, 23 }, Case { 168, 46, 25, 7 },
                             Case { 168, 46, 84, 23 }, Case { 301, 99, 150, 49 } })
    {
        const auto scaled = DownscaledPictures::scaledDown (stripes (row.width, row.height), row.toWidth, row.toHeight);
        ASSERT_EQ (scaled.getBounds(), juce::Rectangle<int> (row.toWidth, row.toHeight));
        EXPECT_LT (brightnessSpread (scaled), 0.2f) << row.width << " to " << row.toWidth;
    }
}

TEST (DownscaledPictures, KeepsATransparentBorderTransparentAndASolidMiddleSolid)
{
    juce::Image picture (juce::Image::ARGB, 518, 258, true);
    juce::Graphics (picture).fillAll (juce::Colours::transparentBlack);
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colours::white);
        // The clear border is 16 px wide: at 78 of 518 px it shrinks to about 2.4 px, so the
        // outermost pixel must still be clear.
        g.fillRect (picture.getBounds().reduced (16));
    }
    for (const auto& size : { juce::Point<int> (78, 39), juce::Point<int> (130, 65), juce::Point<int> (259, 129) })
    {
        const auto scaled = DownscaledPictures::scaledDown (picture, size.x, size.y);
        EXPECT_TRUE (scaled.getBounds().reduced (1).contains (UiSnapshot::alphaBounds (scaled))) << size.x;
        EXPECT_EQ (UiSnapshot::colourAt (scaled, size.x / 2, size.y / 2), juce::Colours::white) << size.x;
    }
}

TEST (DownscaledPictures, MakesEachSizeOnceAndAgainAfterThePicturesPixelsChange)
{
    juce::Image picture (juce::Image::ARGB, 200, 100, true);
    juce::Graphics (picture).fillAll (juce::Colours::red);

    const auto first = DownscaledPictures::of (picture, 50, 25);
    // Compares the identity of the pixel data, not colours, so an equal but newly made copy would
    // fail.
    EXPECT_EQ (DownscaledPictures::of (picture, 50, 25).getPixelData(), first.getPixelData()) << "kept";
    EXPECT_EQ (UiSnapshot::colourAt (first, 10, 10), juce::Colours::red);

    const auto other = DownscaledPictures::of (picture, 60, 30);
    EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (60, 30));

    // Draws into the same image object, so a cache that went by the object alone would still
    // return red.
    juce::Graphics (picture).fillAll (juce::Colours::blue);
    EXPECT_EQ (UiSnapshot::colourAt (DownscaledPictures::of (picture, 60, 30), 10, 10), juce::Colours::blue)
        << "made again from the new pixels";
}
