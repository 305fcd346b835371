/*
 * Checks when the editor's images are decoded and that processors share one decoded set. Opening
 * an editor starts decoding in the background, so each test that counts or inspects images first
 * waits for that work to end. The counts are exact: the fixed images plus those of the one theme
 * in use.
 */
#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "support/WebServiceFixture.h"

namespace
{
constexpr int decodeWaitMs = 30000;
// Indexed by theme: 0 is the default one, 1 the alternate one, which has one image more.
constexpr int numThemeImages[2] { 4, 5 };

std::unique_ptr<juce::AudioProcessorEditor> openEditor (VorlaneAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
}

// The address serves to tell whether two images share the same pixels and is not for reading them.
// It stays meaningful only while the image's pixel data is alive.
const juce::uint8* pixelsOf (const juce::Image& image)
{
    return juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data;
}
} // namespace

class EditorImages : public WebServiceFixture
{
protected:
    // Call this before opening the editor, since the theme set at that moment decides what is
    // decoded. The null undo manager keeps the change out of any undo history.
    void chooseAlternateTheme() const { processor->apvts.state.setProperty ("unitBaseAltActive", true, nullptr); }

    void expectFixedSlotsAndThemeDecoded (const VorlaneAudioProcessor& owner, bool alternate) const
    {
        for (int slot = 0; slot < SharedGuiImages::numFixedImages; ++slot)
            EXPECT_TRUE (SharedGuiImages::isDecoded (owner.uiImages[slot])) << "slot " << slot;
        // The theme is looked up in the shared cache, while the fixed slots above and the knob
        // sheet below are the processor's own image members.
        const auto& theme = owner.sharedImages->getThemeImages (alternate);
        for (const auto* image : { &theme.knobSpriteSheet, &theme.knobLightsSheet, &theme.backgroundImage,
                                   &theme.glimmetFrames })
            EXPECT_TRUE (SharedGuiImages::isDecoded (*image));
        EXPECT_TRUE (SharedGuiImages::isDecoded (alternate ? owner.knobSpriteSheetAlt : owner.knobSpriteSheet));
    }
};

TEST_F (EditorImages, CreatingTheEditorDecodesTheFixedSlotsAndTheChosenTheme)
{
    chooseAlternateTheme();
    // Creating a processor alone must decode nothing.
    EXPECT_EQ (processor->sharedImages->countDecodedImages(), 0);
    auto editor = openEditor (*processor);
    ASSERT_TRUE (processor->sharedImages->waitForDecodeAhead (decodeWaitMs));

    expectFixedSlotsAndThemeDecoded (*processor, true);
    EXPECT_FALSE (processor->sharedImages->isThemeLoaded (false));
    // An exact count also catches a stray image of the theme that was not chosen.
    EXPECT_EQ (processor->sharedImages->countDecodedImages(), SharedGuiImages::numFixedImages + numThemeImages[1]);
    for (const auto* image : { &processor->knobSpriteSheetAlt, &processor->backgroundImageAlt, &processor->glimmetFramesAlt })
        EXPECT_TRUE (SharedGuiImages::isDecoded (*image));
}

TEST_F (EditorImages, TwoInstancesAndTheirEditorsShareOneDecodedSet)
{
    VorlaneAudioProcessor other;
    auto first = openEditor (*processor);
    auto second = openEditor (other);
    // Waiting through one processor is enough for both, because they use the same cache.
    ASSERT_TRUE (processor->sharedImages->waitForDecodeAhead (decodeWaitMs));

    expectFixedSlotsAndThemeDecoded (other, false);
    EXPECT_EQ (other.sharedImages->countDecodedImages(), SharedGuiImages::numFixedImages + numThemeImages[0]);
    // Equal addresses prove that the pixels are shared and not merely decoded twice with the same
    // result.
    EXPECT_EQ (pixelsOf (processor->uiImages[0]), pixelsOf (other.uiImages[0]));
    EXPECT_EQ (pixelsOf (processor->knobLightsSheet), pixelsOf (other.knobLightsSheet));

    first.reset();
    auto third = openEditor (*processor);
    ASSERT_TRUE (processor->sharedImages->waitForDecodeAhead (decodeWaitMs));
    // Reopening an editor must find the set already there, so the count is unchanged.
    EXPECT_EQ (processor->sharedImages->countDecodedImages(), SharedGuiImages::numFixedImages + numThemeImages[0]);
}

TEST_F (EditorImages, ClosingEverythingWhileDecodingLeavesAFreshCacheForTheNext)
{
    auto processorWithEditor = std::make_unique<VorlaneAudioProcessor>();
    auto editor = openEditor (*processorWithEditor);
    // Closed without waiting, so decoding may still be running when the editor and then its
    // processor go.
    editor.reset();
    processorWithEditor.reset();
    // The fixture's processor must go as well, or it would keep the shared set alive and the next
    // processor would not start from an empty one.
    processor.reset();
    VorlaneAudioProcessor later;
    EXPECT_EQ (later.sharedImages->countDecodedImages(), 0);
}
