#pragma once

#include "ArtStyle.h"

// The gain-reduction emblem: a faceted crystal that brightens with the level.
class EmblemArt
{
public:
    static constexpr int frames = 101;

    static void paintFilmstrip (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme);
    static juce::String fallbackSvg (int width, int height);
};
