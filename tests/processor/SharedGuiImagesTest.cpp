/*
 * Checks that the processors alive at one time draw on a single image cache, and that the cache
 * does its work late. Loading a theme set hands out image objects whose size is already known,
 * while the pixels are decoded at the first drawing. The tests tell sharing from copying by
 * comparing addresses of pixel data, and read the cache's counters and flags to see what has been
 * loaded or decoded. The cache goes away with its last user, so the number of processors alive at
 * each point matters.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/PluginProcessor.h"

namespace
{
// Serves as an identity to compare, not as access to the pixels. The pointer holds no reference,
// so the image must stay alive for as long as the address has to mean something.
const void* bitmapOf (const juce::Image& image)
{
    return image.getPixelData();
}
} // namespace

TEST (SharedGuiImages, LiveInstancesShareOneDecodedBitmap)
{
    VorlaneAudioProcessor first;
    VorlaneAudioProcessor second;
    ASSERT_TRUE (first.uiImages[0].isValid());
    EXPECT_EQ (bitmapOf (first.uiImages[0]), bitmapOf (second.uiImages[0]));
    EXPECT_EQ (bitmapOf (first.uiImages[0]), bitmapOf (first.sharedImages->images[0]));
    // Dereferenced first, so that the shared cache itself is compared and not each processor's own
    // handle to it.
    EXPECT_EQ (&*first.sharedImages, &*second.sharedImages);
    for (int slot = 0; slot < SharedGuiImages::numFixedImages; ++slot)
        EXPECT_EQ (bitmapOf (first.uiImages[slot]), bitmapOf (second.uiImages[slot])) << "slot " << slot;
}

TEST (SharedGuiImages, AnInstanceAfterAllOthersAreGoneDecodesAgain)
{
    // Outlives the processor on purpose: it keeps the old pixel data allocated, so the later
    // instance can't get the same address by chance and make the comparison fail.
    juce::Image fromEarlierCache;
    {
        VorlaneAudioProcessor processor;
        fromEarlierCache = processor.uiImages[0];
        processor.ensureThemeAssetsLoaded (false);
    }
    VorlaneAudioProcessor later;
    ASSERT_TRUE (later.uiImages[0].isValid());
    EXPECT_NE (bitmapOf (later.uiImages[0]), bitmapOf (fromEarlierCache));
    EXPECT_FALSE (later.sharedImages->isThemeLoaded (false));
}

TEST (SharedGuiImages, ThemeSetIsDecodedOnceOnFirstRequest)
{
    VorlaneAudioProcessor first;
    EXPECT_FALSE (first.sharedImages->isThemeLoaded (true));
    EXPECT_FALSE (first.knobSpriteSheetAlt.isValid());

    first.ensureThemeAssetsLoaded (true);
    EXPECT_TRUE (first.sharedImages->isThemeLoaded (true));
    // The two theme sets load separately; asking for one must leave the other untouched.
    EXPECT_FALSE (first.sharedImages->isThemeLoaded (false));
    for (const auto* image : { &first.knobSpriteSheetAlt, &first.knobLightsSheetAlt, &first.backgroundImageAlt,
                               &first.glimmetFramesAlt, &first.altThemeExtraImage })
        EXPECT_TRUE (image->isValid());

    VorlaneAudioProcessor second;
    second.ensureThemeAssetsLoaded (true);
    EXPECT_EQ (bitmapOf (second.knobSpriteSheetAlt), bitmapOf (first.knobSpriteSheetAlt));
    EXPECT_EQ (bitmapOf (second.backgroundImageAlt), bitmapOf (first.backgroundImageAlt));
    EXPECT_EQ (bitmapOf (second.altThemeExtraImage), bitmapOf (first.altThemeExtraImage));

    // A repeated request must keep the bitmaps already handed out, not replace them.
    first.ensureThemeAssetsLoaded (true);
    EXPECT_EQ (bitmapOf (first.glimmetFramesAlt), bitmapOf (second.glimmetFramesAlt));
}

TEST (SharedGuiImages, DefaultThemeLeavesTheAlternateMembersEmpty)
{
    VorlaneAudioProcessor processor;
    processor.ensureThemeAssetsLoaded (false);
    for (const auto* image : { &processor.knobSpriteSheet, &processor.knobLightsSheet, &processor.backgroundImage,
                               &processor.glimmetFrames })
        EXPECT_TRUE (image->isValid());
    for (const auto* image : { &processor.knobSpriteSheetAlt, &processor.knobLightsSheetAlt,
                               &processor.backgroundImageAlt, &processor.glimmetFramesAlt, &processor.altThemeExtraImage })
        EXPECT_FALSE (image->isValid());
}

TEST (SharedGuiImages, ConcurrentFirstRequestsDecodeTheSetOnce)
{
    SharedGuiImages cache;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed; the joins make the results visible here.
    std::vector<const void*> seen (4);
    std::vector<std::thread> threads;
    // Indices 0 and 2 ask for one set and 1 and 3 for the other, so each set has two threads
    // racing for its first load.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&, i] { seen[i] = bitmapOf (cache.getThemeImages (i % 2 == 0).knobSpriteSheet); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (seen[0], seen[2]);
    EXPECT_EQ (seen[1], seen[3]);
    EXPECT_NE (seen[0], seen[1]);
}

TEST (SharedGuiImages, FallbackDrawingIsTheEmblemAtItsViewBox)
{
    VorlaneAudioProcessor processor;
    ASSERT_NE (processor.glimmetFallbackDrawing, nullptr);
    const auto bounds = processor.glimmetFallbackDrawing->getDrawableBounds();
    EXPECT_GT (bounds.getWidth(), 200.0f);
    EXPECT_LE (bounds.getRight(), 408.0f);
    EXPECT_LE (bounds.getBottom(), 367.0f);
    // The content area belongs to DrawableComposite, not to the base class. It is the full 408 x
    // 367 frame, whereas the bounds above cover only what is drawn.
    auto* composite = dynamic_cast<juce::DrawableComposite*> (processor.glimmetFallbackDrawing.get());
    ASSERT_NE (composite, nullptr);
    EXPECT_EQ (composite->getContentArea(), juce::Rectangle<float> (0.0f, 0.0f, 408.0f, 367.0f));
}

TEST (SharedGuiImages, MissingResourceGivesANullImage)
{
    EXPECT_TRUE (SharedGuiImages::decodeResource ("no_such_resource_png").isNull());
    EXPECT_TRUE (SharedGuiImages::decodeResource ("").isNull());
}

namespace
{
// Opaque, bright pixels: the lit parts of an icon.
int litPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Alpha runs from 0 to 255 and brightness from 0 to 1. A white pixel at half opacity,
            // alpha 128, is not counted.
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() > 200 && pixel.getBrightness() > 0.85f)
                ++count;
        }
    return count;
}
} // namespace

TEST (SharedGuiImages, TooltipsSlotFifteenIsTheLitIconAndSixteenTheUnlitOne)
{
    VorlaneAudioProcessor processor;
    const auto& on = processor.uiImages[15];
    const auto& off = processor.uiImages[16];
    ASSERT_TRUE (on.isValid());
    ASSERT_TRUE (off.isValid());
    EXPECT_GT (litPixels (on), 100);
    EXPECT_EQ (litPixels (off), 0);
}

namespace
{
// The processor used for saving is gone when this returns, so it doesn't hold the cache open for
// the test that restores the block.
juce::MemoryBlock stateChoosingAlternateTheme()
{
    VorlaneAudioProcessor saved;
    saved.apvts.state.setProperty ("unitBaseAltActive", true, nullptr);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    return block;
}
} // namespace

TEST (SharedGuiImages, ConstructingAndRestoringDecodeNoPicture)
{
    const auto state = stateChoosingAlternateTheme();
    VorlaneAudioProcessor processor;
    EXPECT_EQ (processor.sharedImages->countDecodedImages(), 0);
    EXPECT_TRUE (processor.uiImages[38].isValid());
    // The width is known although the count of decoded images is still zero.
    EXPECT_EQ (processor.uiImages[38].getWidth(), 3240);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Loaded means that the set's image objects exist; the count at the end shows that their
    // pixels are still not decoded.
    EXPECT_TRUE (processor.sharedImages->isThemeLoaded (true));
    processor.ensureThemeAssetsLoaded (true);
    EXPECT_EQ (processor.knobLightsSheetAlt.getHeight(), 42592);
    EXPECT_EQ (processor.sharedImages->countDecodedImages(), 0);
}

TEST (SharedGuiImages, AnImageIsDecodedOnceForEveryInstanceOnItsFirstDrawing)
{
    VorlaneAudioProcessor first;
    VorlaneAudioProcessor second;
    juce::Image canvas (juce::Image::ARGB, 64, 64, true);
    // Drawing is what triggers the decoding, and it goes through the first processor only; the
    // checks then look at the second one's image.
    juce::Graphics (canvas).drawImageAt (first.uiImages[13], 0, 0);
    EXPECT_TRUE (SharedGuiImages::isDecoded (second.uiImages[13]));
    EXPECT_EQ (first.sharedImages->countDecodedImages(), 1);

    const juce::Image::BitmapData a (first.uiImages[13], juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second.uiImages[13], juce::Image::BitmapData::readOnly);
    // Equal addresses of the mapped pixels show one shared buffer, not two equal copies.
    EXPECT_EQ (a.data, b.data);
}
