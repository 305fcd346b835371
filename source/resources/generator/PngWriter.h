#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes PNG files small enough to compile into the plug-in: channel values are rounded to a
// coarser step (invisible at the quarter size the images are shown at), transparent pixels
// lose their colour, each row gets the best of the five PNG filters, and zlib runs at level 9.
class PngWriter
{
public:
    static bool write (const juce::Image& image, const juce::File& file, int quantisationStep);
};
