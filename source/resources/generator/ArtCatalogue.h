#pragma once

#include <functional>

#include "ArtStyle.h"

// Every image the plug-in embeds: file name, pixel size, and how to draw it.
struct ArtEntry
{
    juce::String fileName;
    int width = 0, height = 0;
    bool opaque = false;
    std::function<void (juce::Image&, const ArtFonts&)> paint;
};

class ArtCatalogue
{
public:
    static std::vector<ArtEntry> all();
};
