/*
 * Renders a component into an image and measures that image pixel by pixel. The two renderers, of
 * and withMargin, make the picture, and the samplers only read it. Areas are clipped to the image
 * before they are scanned, both bounding-box samplers share boundsWhere with a predicate of their
 * own, and tolerant colour comparisons go through near. Nothing is kept between calls.
 */
#include "support/UiSnapshot.h"

#include <cstdlib>

namespace UiSnapshot
{
namespace
{
// The tolerance is inclusive and applies to each channel by itself, alpha too: with 8, a
// difference of 8 passes and 9 does not.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
           && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

template <typename Predicate>
juce::Rectangle<int> boundsWhere (const juce::Image& image, Predicate&& predicate)
{
    // The edges start inverted, so the first matching pixel sets all four; right stays at -1 only
    // when nothing matched.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    if (right < 0)
        return {};
    // right and bottom are themselves matching pixels, hence the + 1: columns 3 to 7 give a width
    // of 5.
    return { left, top, right - left + 1, bottom - top + 1 };
}
} // namespace

juce::Image of (juce::Component& component)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image withMargin (juce::Component& component, int margin, juce::Colour background)
{
    // At least 1 by 1, because a zero-sized component with margin 0 would otherwise ask for an
    // image without pixels.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth() + 2 * margin),
                       juce::jmax (1, component.getHeight() + 2 * margin), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setOrigin ({ margin, margin });
    // true ignores the component's own alpha level, so a half-transparent component is measured at
    // full strength.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour colourAt (const juce::Image& image, int x, int y)
{
    if (! image.getBounds().contains (x, y))
        return juce::Colours::transparentBlack;
    return image.getPixelAt (x, y);
}

bool isEmpty (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    // An area with no overlap leaves nothing to scan and counts as empty.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (! near (image.getPixelAt (x, y), background, tolerance))
                return false;
    return true;
}

bool isEmpty (const juce::Image& image)
{
    // The defaults apply, transparent black with tolerance 0, so a single pixel of alpha 1 makes
    // this false.
    return isEmpty (image, image.getBounds());
}

juce::Rectangle<int> alphaBounds (const juce::Image& image, juce::uint8 alphaThreshold)
{
    return boundsWhere (image, [alphaThreshold] (juce::Colour c) { return c.getAlpha() > alphaThreshold; });
}

juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance)
{
    return boundsWhere (image, [&] (juce::Colour c) { return ! near (c, background, tolerance); });
}

int inkOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance,
           juce::uint8 minAlpha)
{
    const auto clipped = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Alpha is judged by minAlpha alone; both colours are then made opaque so that near
            // sees only red, green and blue. With the default of 128, a red edge pixel at alpha
            // 200 counts and one at 100 does not.
            if (c.getAlpha() >= minAlpha && near (c.withAlpha ((juce::uint8) 255), colour.withAlpha ((juce::uint8) 255), tolerance))
                ++count;
        }
    return count;
}

juce::Image solidImage (int width, int height, juce::Colour colour)
{
    // Left uninitialised, since clear overwrites every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace UiSnapshot
