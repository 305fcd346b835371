#pragma once

#include "support/UiSnapshot.h"

// Text colours read off the brightest pixel of an area, the middle of a stroke: antialiased
// edges fade towards the background, so they are never brighter.
namespace PanelPixels
{
inline juce::Colour strongest (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    juce::Colour result;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto colour = UiSnapshot::colourAt (image, x, y); brightness (colour) > brightness (result))
                result = colour;
    return result;
}

inline juce::Colour strongest (const juce::Image& image) { return strongest (image, image.getBounds()); }

inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

inline bool isNeutral (juce::Colour colour)
{
    return std::abs (colour.getRed() - colour.getGreen()) <= 3 && std::abs (colour.getGreen() - colour.getBlue()) <= 3;
}

inline std::string describe (juce::Colour colour)
{
    return colour.toDisplayString (true).toStdString();
}
} // namespace PanelPixels
