#include <gtest/gtest.h>

#include "processor/SharedGuiImages.h"
#include "support/UiSnapshot.h"
#include "widgets/WidgetConventions.h"

namespace
{
// The unit's logo, lit, in both colour themes.
const int glowingLogoSlots[] { 8, 10 };

// The picture drawn as a window draws it at the scale, on a transparent image of the drawn size.
juce::Image drawnAt (const juce::Image& picture, float scale)
{
    const int width = Widgets::quarterScaled (picture.getWidth(), scale);
    const int height = Widgets::quarterScaled (picture.getHeight(), scale);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    Widgets::drawImageInto (g, picture, image.getBounds());
    return image;
}
} // namespace

TEST (ArtworkGlow, FadesToNothingBeforeThePicturesEdgeOnEverySide)
{
    SharedGuiImages cache;
    for (const int slot : glowingLogoSlots)
    {
        const auto name = "slot " + juce::String (slot);
        const auto& picture = cache.images[slot];
        ASSERT_TRUE (picture.isValid()) << name;
        EXPECT_TRUE (picture.getBounds().reduced (8).contains (UiSnapshot::alphaBounds (picture)))
            << name << ": alpha reaches " << UiSnapshot::alphaBounds (picture).toString();
        for (const auto scale : { 0.6f, 0.8f, 1.0f, 1.4f, 2.0f })
        {
            const auto drawn = drawnAt (picture, scale);
            EXPECT_TRUE (drawn.getBounds().reduced (1).contains (UiSnapshot::alphaBounds (drawn)))
                << name << " at " << scale << ": alpha reaches " << UiSnapshot::alphaBounds (drawn).toString()
                << " of " << drawn.getBounds().toString();
        }
    }
}

// Along the middle row of the lettering, from the picture's left edge inwards, the glow rises in
// small steps until it meets the letters: a blur, not a stack of hard-edged rings.
TEST (ArtworkGlow, RisesSmoothlyTowardsTheLettering)
{
    SharedGuiImages cache;
    for (const int slot : glowingLogoSlots)
    {
        const auto& logo = cache.images[slot];
        const auto letters = UiSnapshot::alphaBounds (logo, 250);
        const int row = letters.getY() + letters.getHeight() / 4;
        int previous = 0, lit = 0;
        for (int x = 0; x < logo.getWidth() && previous < 160; ++x)
        {
            const int alpha = logo.getPixelAt (x, row).getAlpha();
            EXPECT_LE (alpha - previous, 24) << "slot " << slot << " at x " << x;
            lit += alpha > 0 ? 1 : 0;
            previous = alpha;
        }
        EXPECT_GT (lit, 12) << "slot " << slot << ": the glow spreads before the letters";
    }
}
