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

    // Rows and columns at every edge of a picture that a glow never reaches.
    static constexpr int glowEdgeMargin = 16;

    // A soft glow: the text's coverage blurred in the glow colour, under the text. It spreads
    // less where the ink comes near the picture's edge, so it fades out inside the margin above.
    static void drawGlowingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                 const juce::Font& font, juce::Colour glow, juce::Colour core);

    static void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

    // Horizontal brushed-metal texture, smooth along each row so PNG compression keeps it small.
    static void fillBrushed (juce::Image& image, juce::Rectangle<int> area, juce::Colour top, juce::Colour bottom,
                             int seed, float grain);

    static juce::Path roundedBox (juce::Rectangle<float> area, float corner);
};
