#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours of one unit colour theme.
struct ArtTheme
{
    bool alternate = false;
    juce::Colour panelDark, panelLight, accent, accentBright;

    static ArtTheme standard();
    static ArtTheme alternateTheme();
};

// The faces the captions are set in, loaded from the embedded font files.
struct ArtFonts
{
    juce::Typeface::Ptr captionBold, captionHeavy, plain;

    static ArtFonts loadFrom (const juce::File& rethinkExtraBold, const juce::File& rethinkBold,
                              const juce::File& interRegular);
};

// Drawing helpers shared by every painter of the artwork generator.
class ArtStyle
{
public:
    static juce::Font font (const juce::Typeface::Ptr& face, float height, float extraKerning = 0.0f);

    // Text centred in an area, scaled down horizontally if it would not fit.
    static void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                 const juce::Font& font, juce::Colour colour);

    // A soft glow: the same text blurred by stacking wider, fainter copies.
    static void drawGlowingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                 const juce::Font& font, juce::Colour glow, juce::Colour core);

    static void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

    // Horizontal brushed-metal texture, smooth along each row so PNG compression keeps it small.
    static void fillBrushed (juce::Image& image, juce::Rectangle<int> area, juce::Colour top, juce::Colour bottom,
                             int seed, float grain);

    static juce::Path roundedBox (juce::Rectangle<float> area, float corner);
};
