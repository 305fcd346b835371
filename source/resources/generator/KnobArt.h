/*
 * Stateless painters for the rotary knob: callers pass in the drawing context, the target
 * rectangle, the fonts and, for the two sheets, a theme. The frame counts are compile-time
 * constants.
 */
#pragma once

#include "ArtStyle.h"

// The rotary knob's dial frames, its ring of value lights and its captions.
class KnobArt
{
public:
    static constexpr int dialFrames = 243;
    static constexpr int lightsFrames = 242;

    static void paintDialSheet (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme);
    static void paintLightsSheet (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme,
                                  const ArtFonts& fonts);
    // No theme parameter, so these colours cannot follow the theme.
    static void paintLightsDisengaged (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts);
    static void paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool engaged,
                              const ArtFonts& fonts);
};
