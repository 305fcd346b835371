/*
 * Paints a rotary knob as two frame strips, a turning dial and a ring of lights, plus a single
 * unlit ring and the captions. Both strips turn the frame number into a position from 0 to 1 and
 * share one start angle and sweep, so pointer and lights cover the same arc. The parts of the dial
 * that stand still are rendered once into two images; each frame puts its turned knurl between
 * them and its pointer on top.
 */
#include "KnobArt.h"

namespace
{
// Angles count clockwise from straight up, so the range is -135 to +135 degrees and the gap is at
// the bottom.
constexpr float sweepStart = -0.75f * juce::MathConstants<float>::pi;
constexpr float sweep = 1.5f * juce::MathConstants<float>::pi;
// 30 steps over 270 degrees put the dots 9 degrees apart.
constexpr int ringDots = 31;

// Where the dial sits inside a lights frame, as fractions of the frame (the knob's own layout).
constexpr float ringCentreX = 109.0f / 225.0f;
constexpr float ringCentreY = 99.0f / 176.0f;
// A fraction of the width, not the height. In a 225 by 176 frame the ring has its centre at (109,
// 99) and a radius of 76.
constexpr float ringRadius = 76.0f / 225.0f;

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Since y grows downwards, the negated cosine makes angle 0 point up; a quarter turn gives the
    // point to the right.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

// The parts of the dial that do not turn: shadow and skirt below the knurl, the machined cap above it.
struct DialLayers
{
    juce::Image below, above;
};

DialLayers paintStaticDial (juce::Rectangle<int> frame, const ArtTheme& theme)
{
    DialLayers layers { { juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true },
                        { juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true } };
    // The inset of one pixel must equal the one in paintDialSheet, or the still and the turning
    // parts would no longer line up.
    const auto box = frame.withZeroOrigin().toFloat().reduced (1.0f);
    const auto centre = box.getCentre();
    const float radius = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    {
        juce::Graphics g (layers.below);
        // The shadow is shifted down and can pass the frame edge. The layer image cuts it off
        // there, so it can't spill into the next frame.
        ArtStyle::fillGlow (g, centre.translated (0.0f, radius * 0.08f), radius, juce::Colours::black.withAlpha (0.9f));
        const float skirt = radius * 0.94f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3c42), centre.translated (0, -skirt),
                                                 juce::Colour (0xff0c0c0e), centre.translated (0, skirt), false));
        g.fillEllipse (juce::Rectangle<float> (skirt * 2, skirt * 2).withCentre (centre));
    }
    {
        juce::Graphics g (layers.above);
        const float cap = radius * 0.78f;
        const auto capTint = theme.alternate ? juce::Colour (0xff3c4a5e) : juce::Colour (0xff45474d);
        g.setGradientFill (juce::ColourGradient (capTint.brighter (0.5f), centre.translated (-cap * 0.6f, -cap * 0.7f),
                                                 capTint.darker (0.7f), centre.translated (cap * 0.6f, cap * 0.8f), false));
        g.fillEllipse (juce::Rectangle<float> (cap * 2, cap * 2).withCentre (centre));
        for (float r = cap * 0.15f; r < cap; r += cap * 0.09f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.035f));
            g.drawEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (centre), radius * 0.012f);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f),
                                                 centre.translated (-cap * 0.35f, -cap * 0.55f), juce::Colours::transparentWhite,
                                                 centre.translated (cap * 0.1f, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (cap * 2, cap * 2).withCentre (centre));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (juce::Rectangle<float> (cap * 2, cap * 2).withCentre (centre), radius * 0.03f);
    }
    return layers;
}

void paintDial (juce::Graphics& g, juce::Rectangle<float> box, float angle, const ArtTheme& theme, const DialLayers& layers)
{
    const auto centre = box.getCentre();
    const float radius = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    // Undoes the caller's inset to find the corner of the frame, where the layers belong.
    const auto origin = box.expanded (1.0f).getTopLeft().toInt();

    g.drawImageAt (layers.below, origin.x, origin.y);

    // Knurling turns with the dial.
    const float skirt = radius * 0.94f;
    juce::Path knurl;
    for (int i = 0; i < 60; ++i)
    {
        const float a = angle + (float) i * juce::MathConstants<float>::twoPi / 60.0f;
        // The notches start at about 0.81 of the dial radius, just outside the cap at 0.78 that is
        // drawn afterwards.
        knurl.startNewSubPath (onCircle (centre, skirt * 0.86f, a));
        knurl.lineTo (onCircle (centre, skirt * 0.99f, a));
    }
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (knurl, juce::PathStrokeType (radius * 0.035f));

    g.drawImageAt (layers.above, origin.x, origin.y);

    // Indicator line, lit in the theme's colour.
    const float cap = radius * 0.78f;
    const juce::Line<float> pointer (onCircle (centre, cap * 0.35f, angle), onCircle (centre, cap * 0.92f, angle));
    g.setColour (theme.accent.withAlpha (0.45f));
    g.drawLine (pointer, radius * 0.13f);
    g.setColour (juce::Colours::white);
    g.drawLine (pointer, radius * 0.06f);
}

void paintRing (juce::Graphics& g, juce::Rectangle<float> frame, float value, juce::Colour lit, juce::Colour glow,
                bool withLabels, const ArtFonts& fonts)
{
    const juce::Point<float> centre (frame.getX() + frame.getWidth() * ringCentreX,
                                     frame.getY() + frame.getHeight() * ringCentreY);
    const float radius = frame.getWidth() * ringRadius;
    const float dot = frame.getWidth() * 0.022f;
    // Scaled by the number of dots, so each dot fades in over one whole step. At value 0.5 this is
    // 15.5: dots 0 to 14 are fully lit, dot 15 is at half and the rest stay dark. At 1 the last
    // dot is full as well.
    const float reached = value * (float) ringDots;

    for (int i = 0; i < ringDots; ++i)
    {
        const float angle = sweepStart + sweep * (float) i / (float) (ringDots - 1);
        const auto p = onCircle (centre, radius, angle);
        const float major = (i % 5 == 0) ? 1.35f : 1.0f;
        const float brightness = juce::jlimit (0.0f, 1.0f, reached - (float) i);

        // The unlit dot is painted in any case, so a partly lit one blends with it.
        g.setColour (juce::Colour (0xff2a2c31));
        g.fillEllipse (juce::Rectangle<float> (dot * 2 * major, dot * 2 * major).withCentre (p));
        if (brightness > 0.0f)
        {
            ArtStyle::fillGlow (g, p, dot * 3.0f, glow.withMultipliedAlpha (0.8f * brightness));
            g.setColour (lit.withMultipliedAlpha (brightness));
            g.fillEllipse (juce::Rectangle<float> (dot * 2 * major, dot * 2 * major).withCentre (p));
        }
    }

    if (withLabels)
    {
        const auto labelFont = ArtStyle::font (fonts.captionBold, frame.getWidth() * 0.06f);
        const float h = labelFont.getHeight() * 1.2f;
        // Centres a label box on a circle 22% larger than the ring, beyond the dot at the same
        // angle.
        const auto at = [&] (float angle)
        { return juce::Rectangle<float> (h * 2.0f, h).withCentre (onCircle (centre, radius * 1.22f, angle)); };
        ArtStyle::drawCentredText (g, "0", at (sweepStart), labelFont, juce::Colour (0xff8f939c));
        ArtStyle::drawCentredText (g, "10", at (sweepStart + sweep), labelFont, juce::Colour (0xff8f939c));
    }
}
} // namespace

void KnobArt::paintDialSheet (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme)
{
    const auto layers = paintStaticDial (frame, theme);
    for (int i = 0; i < dialFrames; ++i)
    {
        const auto box = frame.translated (0, i * frame.getHeight()).toFloat().reduced (1.0f);
        paintDial (g, box, sweepStart + sweep * (float) i / (float) (dialFrames - 1), theme, layers);
    }
}

void KnobArt::paintLightsSheet (juce::Graphics& g, juce::Rectangle<int> frame, const ArtTheme& theme,
                                const ArtFonts& fonts)
{
    for (int i = 0; i < lightsFrames; ++i)
    {
        const auto box = frame.translated (0, i * frame.getHeight()).toFloat();
        // Keeps glow and labels within the frame's cell; restoring the state lets the next frame
        // set its own clip.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (box.toNearestInt());
        paintRing (g, box, (float) i / (float) (lightsFrames - 1), theme.accentBright, theme.accent, true, fonts);
    }
}

void KnobArt::paintLightsDisengaged (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts)
{
    // At value 0 no dot passes the brightness test, so the two greys passed here never reach the
    // picture.
    paintRing (g, area.toFloat(), 0.0f, juce::Colours::grey, juce::Colours::grey, true, fonts);
}

void KnobArt::paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool engaged,
                            const ArtFonts& fonts)
{
    // The font height is fixed; a long caption is squeezed sideways by drawCentredText instead.
    const auto font = ArtStyle::font (fonts.captionHeavy, 44.0f, 0.06f);
    ArtStyle::drawCentredText (g, text.toUpperCase(), area.toFloat().reduced (6.0f), font,
                               engaged ? juce::Colour (0xffeef0f4) : juce::Colour (0xff5c5f66));
}
