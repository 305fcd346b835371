/*
 * Static painters for the panel's big surfaces and printed text, with no state between calls. Two
 * lay a background across a whole image, and the rest draw over what is already there, inside the
 * rectangle they are given.
 */
#pragma once

#include "ArtStyle.h"

// The large surfaces: window, unit base, overlays, and the printed legends on them.
class PanelArt
{
public:
    // Takes the image, not a Graphics, because the brushed fill is applied to the image directly.
    static void paintWindowBackground (juce::Image& image);
    static void paintUnitBase (juce::Image& image, const ArtTheme& theme);
    static void paintAlternateInlay (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme);
    static void paintVersionPopUp (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts);
    static void paintMeterTrack (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme);
    static void paintLogo (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme, bool bypassed,
                           const ArtFonts& fonts);
    static void paintSubmark (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts);
    static void paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                              const ArtFonts& fonts);
};
