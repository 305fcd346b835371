/*
 * Helpers the widgets share for hover reports, fonts, picture drawing and keyboard focus. The
 * drawing functions apply one size rule, isDrawable, before they touch the context, and
 * drawCentredQuarterImage works out a whole-pixel rectangle and hands it to the integer
 * drawImageInto.
 */
#include "widgets/WidgetConventions.h"

#include "widgets/DownscaledPictures.h"

namespace Widgets
{
void reportHover (const HoverCallback& onHover, bool entered, const juce::String& tooltipKey)
{
    if (onHover)
        onHover (entered, tooltipKey, entered ? hoverEnterCode : hoverExitCode);
}

juce::Font makeFont (EmbeddedFonts::Face face, float pointHeight, float extraKerning)
{
    const auto typeface = EmbeddedFonts::get (face);
    const auto base = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    return base.withPointHeight (pointHeight).withExtraKerningFactor (extraKerning);
}

bool isDrawable (const juce::Image& image, float drawnWidth, float drawnHeight)
{
    return image.isValid() && drawnWidth >= 1.0f && drawnHeight >= 1.0f;
}

// A picture outside the clip still gives true: it passed the size rule, and only the clip kept it
// off the screen.
bool drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> destination)
{
    if (! isDrawable (image, (float) destination.getWidth(), (float) destination.getHeight()))
        return false;
    // Scaling an image outside a clip of several small areas still costs its whole size.
    if (! g.clipRegionIntersects (destination))
        return true;
    // One shorter side is enough: a 200 x 100 image drawn at 100 x 100 counts as smaller.
    const bool smaller = destination.getWidth() < image.getWidth() || destination.getHeight() < image.getHeight();
    // At any other factor the destination's size in units is not its size in pixels, so a copy
    // prepared at that size would be scaled again.
    if (smaller && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        g.drawImageAt (DownscaledPictures::of (image, destination.getWidth(), destination.getHeight()),
                       destination.getX(), destination.getY());
        return true;
    }
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), 0,
                 0, image.getWidth(), image.getHeight());
    return true;
}

bool drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination)
{
    if (! isDrawable (image, destination.getWidth(), destination.getHeight()))
        return false;
    // Widened to whole pixels so partly covered edges count: 10.6 to 20.2 is tested as 10 to 21.
    if (! g.clipRegionIntersects (destination.getSmallestIntegerContainer()))
        return true;
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (destination.getWidth() / (float) image.getWidth(),
                                                          destination.getHeight() / (float) image.getHeight())
                                .translated (destination.getX(), destination.getY()));
    return true;
}

bool drawCentredQuarterImage (juce::Graphics& g, const juce::Image& image, float scale, int boxWidth, int boxHeight)
{
    // Written as a negated comparison so that a NaN scale is refused too.
    if (! image.isValid() || boxWidth <= 0 || boxHeight <= 0 || ! (scale > 0.0f))
        return false;
    const auto drawnWidth = quarterScaled (image.getWidth(), scale);
    const auto drawnHeight = quarterScaled (image.getHeight(), scale);
    if (drawnWidth < 1 || drawnHeight < 1)
        return false;
    // A picture 150 wide in a box of 101 gives -24.5, cut to -24.
    const auto x = (int) ((float) (boxWidth - drawnWidth) * 0.5f);
    const auto y = (int) ((float) (boxHeight - drawnHeight) * 0.5f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    return drawImageInto (g, image, juce::Rectangle<int> (x, y, drawnWidth, drawnHeight));
}

// Reaches only the children present at the time of the call; components added later need another
// one.
void leaveKeysToTextEntries (juce::Component& root)
{
    // Returns before the recursion, so an entry's own children keep their settings as well.
    if (dynamic_cast<juce::TextEditor*> (&root) != nullptr)
        return;
    root.setWantsKeyboardFocus (false);
    root.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : root.getChildren())
        leaveKeysToTextEntries (*child);
}
} // namespace Widgets
