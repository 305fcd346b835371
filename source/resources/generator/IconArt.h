#pragma once

#include "ArtStyle.h"

// Small controls: arrows, header icons, pointers, selector buttons and the unlit meter lights.
class IconArt
{
public:
    // Looks such as settings and settingsLit are separate values, so a caller picks the state by
    // picking the icon.
    enum class Icon
    {
        info, settings, settingsLit, tooltipsOff, tooltipsOn, colourSwitch, bypassOff, bypassOn, presetMenu,
        suggestStart, close
    };

    static void paintArrow (juce::Graphics& g, juce::Rectangle<int> area, bool pointsRight, juce::Colour colour);
    static void paintIcon (juce::Graphics& g, juce::Rectangle<int> area, Icon icon, const ArtFonts& fonts);
    static void paintFaderPointer (juce::Graphics& g, juce::Rectangle<int> area, bool pointsRight);
    static void paintTypeButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& letter, bool selected,
                                 const ArtFonts& fonts);
    // The name is centred on the given row of the picture.
    static void paintModeLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, bool selected,
                                float centreRow, const ArtFonts& fonts);
    static void paintUnlitLights (juce::Graphics& g, juce::Rectangle<int> frame, int count, bool topRow);
};
