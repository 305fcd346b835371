#pragma once

#include "ArtStyle.h"

// One labelled overview picture of every generated image, scaled down to fit its cell.
class ContactSheet
{
public:
    static juce::Image render (const juce::Array<juce::File>& images, const juce::Typeface::Ptr& labelFace);
};
