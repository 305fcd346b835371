/*
 * Turns a scale factor and the loaded pictures into integer pixel rectangles for the release
 * controls, the unit base and the logo. Nothing is stored between calls, so the results depend on
 * the arguments alone. The bounds of interchangeable pictures come from their largest width and
 * height, so switching pictures does not move or resize the area.
 */
#include "editor/MainWindowLayout.h"

#include <initializer_list>

#include "widgets/WidgetConventions.h"

namespace
{
// The picture's size at the scale (a quarter of its pixels, each side rounded); a square of
// the design side when the picture is missing.
juce::Rectangle<int> scaledSizeOr (const juce::Image& image, float scale, float missingSide)
{
    if (! image.isValid())
        return { Widgets::R (missingSide, scale), Widgets::R (missingSide, scale) };
    return { Widgets::quarterScaled (image.getWidth(), scale), Widgets::quarterScaled (image.getHeight(), scale) };
}

// Component-wise largest pixel size; a missing picture counts as 0 x 0.
juce::Point<int> largestSize (std::initializer_list<const juce::Image*> images)
{
    // Width and height are maximised separately: 400 x 100 and 300 x 200 give 400 x 200, which
    // covers both. The pointers are dereferenced unchecked, so they must not be null.
    juce::Point<int> largest;
    for (const auto* image : images)
        if (image->isValid())
            largest = { juce::jmax (largest.x, image->getWidth()), juce::jmax (largest.y, image->getHeight()) };
    return largest;
}

juce::Rectangle<int> quarterScaledAtLeastOne (int x, int y, juce::Point<int> pixels, float scale)
{
    // The floor of 1 keeps a tiny picture at a small scale from rounding to an empty rectangle.
    return { x, y, juce::jmax (1, Widgets::quarterScaled (pixels.x, scale)),
             juce::jmax (1, Widgets::quarterScaled (pixels.y, scale)) };
}
} // namespace

ReleaseControlsLayout computeReleaseControlsLayout (float scale, const juce::Image& leftArrow,
                                                    const juce::Image& rightArrow)
{
    using Widgets::R;
    // Only x is final here; y waits for the field's centre line below.
    auto down = scaledSizeOr (leftArrow, scale, 20.0f).withX (R (365.0f, scale));
    auto up = scaledSizeOr (rightArrow, scale, 20.0f).withX (R (409.25f, scale));

    const auto fieldWidth = R (33.25f, scale);
    const auto fieldTop = R (196.25f, scale);
    const auto fieldHeight = R (19.0f, scale);
    // Centres the field in the gap between the arrows. A gap narrower than the field gives a
    // negative offset: edges at 385 and 409 with a width of 33 give -9 / 2 = -4, so the field
    // starts at 381 and overlaps both arrows.
    const auto fieldX = down.getRight() + (up.getX() - down.getRight() - fieldWidth) / 2;

    const auto centreLine = fieldTop + fieldHeight / 2;
    down.setY (centreLine - down.getHeight() / 2);
    up.setY (centreLine - up.getHeight() / 2);
    return { down, up, { fieldX, fieldTop, fieldWidth, fieldHeight } };
}

juce::Rectangle<int> computeUnitBaseBounds (float scale, const juce::Image& unitBase, const juce::Image& unitBaseAlt)
{
    const auto x = Widgets::R (114.75f, scale);
    const auto y = Widgets::R (166.75f, scale);
    const auto pixels = largestSize ({ &unitBase, &unitBaseAlt });
    if (pixels.x == 0 || pixels.y == 0)
    {
        // Without pictures the bounds stay non-empty, unlike the logo's.
        const auto side = juce::jmax (1, juce::roundToInt (scale));
        return { x, y, side, side };
    }
    return quarterScaledAtLeastOne (x, y, pixels, scale);
}

juce::Rectangle<int> computeLogoRepaintBounds (float scale, const juce::Image& logo, const juce::Image& logoBypassed,
                                               const juce::Image& logoAlt, const juce::Image& logoBypassedAlt)
{
    const auto pixels = largestSize ({ &logo, &logoBypassed, &logoAlt, &logoBypassedAlt });
    if (pixels.x == 0 || pixels.y == 0)
        return {};
    return quarterScaledAtLeastOne (Widgets::R (340.25f, scale), Widgets::R (321.0f, scale), pixels, scale);
}
