#pragma once

#include <juce_graphics/juce_graphics.h>

// Coarse looks at pictures grabbed from the X server: fonts and the renderer may move a pixel,
// so these count samples on a grid instead of comparing images.
namespace WindowPictures
{
// The share of a 10 px grid that is not black: a window that was mapped but never painted
// reads black from Xvfb.
// The painted main window leaves about a quarter of this grid in its near-black margins and panels;
// a window showing nothing of the editor stays near 0.
inline constexpr float editorPaintedShare = 0.6f;

inline float paintedShare (const juce::Image& image)
{
    int painted = 0, total = 0;
    for (int y = 5; y < image.getHeight(); y += 10)
        for (int x = 5; x < image.getWidth(); x += 10, ++total)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.02f)
                ++painted;
    return total > 0 ? (float) painted / (float) total : 0.0f;
}

// The share of a 4 px grid inside the area where the two pictures differ visibly.
inline float differingShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int differing = 0, total = 0;
    for (int y = area.getY() + 2; y < area.getBottom(); y += 4)
        for (int x = area.getX() + 2; x < area.getRight(); x += 4, ++total)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto distance = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                                  + std::abs (p.getBlue() - q.getBlue());
            if (distance > 24)
                ++differing;
        }
    return total > 0 ? (float) differing / (float) total : 0.0f;
}
} // namespace WindowPictures
