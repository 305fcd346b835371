/*
 * Draws the small controls as vector shapes inside the rectangle the caller passes. paintIcon
 * picks one of the file's local glyph functions, while the other public methods build their own
 * shapes, all leaning on ArtStyle for glows and text. Where a state is lit or selected, the glow
 * goes down first and the shape over it. Many proportions follow the box, but some strokes, insets
 * and corners are fixed pixel counts, so changing a picture's size also changes the balance of its
 * drawing.
 */
#include "IconArt.h"

namespace
{
const juce::Colour iconGrey (0xffa4a8b0);
const juce::Colour iconWhite (0xfff2f4f8);
const juce::Colour accent (0xff2f74ff);

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// The gear is sized from the box width alone, so it expects a roughly square box.
void gear (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto centre = box.getCentre();
    const float outer = box.getWidth() * 0.46f;
    juce::Path teeth;
    for (int i = 0; i < 8; ++i)
    {
        juce::Path tooth;
        tooth.addRoundedRectangle (-outer * 0.17f, -outer, outer * 0.34f, outer * 0.5f, outer * 0.06f);
        // Each tooth is built around the origin pointing up, then rotated, then moved. Moving it
        // first would swing it around the picture's origin instead of the gear's centre. Eight
        // steps of 45 degrees close the circle.
        teeth.addPath (tooth, juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 4.0f)
                                  .translated (centre));
    }
    teeth.addEllipse (juce::Rectangle<float> (outer * 1.5f, outer * 1.5f).withCentre (centre));
    juce::Path hole;
    hole.addEllipse (juce::Rectangle<float> (outer * 0.62f, outer * 0.62f).withCentre (centre));
    teeth.addPath (hole);
    teeth.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (teeth);
}

void power (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float stroke)
{
    // The bar rises higher than the ring, so the centre sits a little low to balance the sign. In
    // a 100-pixel box the bar starts near 12.6 and the ring's centre line ends at 90.
    const auto centre = box.getCentre().translated (0.0f, box.getHeight() * 0.04f);
    const float r = juce::jmin (box.getWidth(), box.getHeight()) * 0.36f;
    juce::Path arc;
    // Arc angles run clockwise from the top, so 0.22 pi to 1.78 pi leaves a gap of about 79
    // degrees around twelve o'clock, where the bar passes through.
    arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, 0.22f * juce::MathConstants<float>::pi,
                       1.78f * juce::MathConstants<float>::pi, true);
    g.setColour (colour);
    g.strokePath (arc, roundStroke (stroke));
    g.drawLine (juce::Line<float> (centre.translated (0, -r * 1.15f), centre.translated (0, -r * 0.25f)), stroke);
}

void questionBubble (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool filled, const ArtFonts& fonts)
{
    // The bottom strip is kept free for the tail. A box 50 high gives a bubble 37 high, and the
    // question mark is then set at 29.6.
    const auto bubble = box.reduced (2.5f).withTrimmedBottom (box.getHeight() * 0.16f);
    juce::Path shape;
    shape.addRoundedRectangle (bubble, bubble.getWidth() * 0.3f);
    // The tail starts one pixel inside the bubble, so no seam shows between them when the shape is
    // filled.
    shape.addTriangle (bubble.getCentreX() - 4.0f, bubble.getBottom() - 1.0f, bubble.getCentreX() + 5.0f,
                       bubble.getBottom() - 1.0f, bubble.getCentreX(), box.getBottom() - 2.0f);
    g.setColour (colour);
    if (filled)
        g.fillPath (shape);
    else
        g.strokePath (shape, juce::PathStrokeType (2.5f));
    // On a filled bubble the mark has to be dark, since the bubble's own colour would make it
    // vanish.
    ArtStyle::drawCentredText (g, "?", bubble, ArtStyle::font (fonts.captionHeavy, bubble.getHeight() * 0.8f),
                               filled ? juce::Colour (0xff101114) : colour);
}

void crossMark (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto b = box.reduced (3.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (juce::Line<float> (b.getTopLeft(), b.getBottomRight()), 3.0f);
    g.drawLine (juce::Line<float> (b.getTopRight(), b.getBottomLeft()), 3.0f);
}

void listGlyph (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto b = box.reduced (box.getWidth() * 0.12f, box.getHeight() * 0.18f);
    g.setColour (iconGrey);
    for (int i = 0; i < 3; ++i)
    {
        // Dividing by 2 puts the three rows at the top, middle and bottom of the reduced box.
        const float y = b.getY() + b.getHeight() * (float) i / 2.0f;
        g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre ({ b.getX() + 2.0f, y }));
        g.drawLine (b.getX() + 9.0f, y, b.getRight(), y, 3.2f);
    }
}

void spark (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto centre = box.getCentre();
    const float r = box.getWidth() * 0.46f;
    juce::Path star;
    star.addStar (centre, 4, r * 0.28f, r, 0.0f);
    // The glow radius is about half the box width, so the light fades out right at the sides. It
    // is painted before the star so as not to tint it.
    ArtStyle::fillGlow (g, centre, r * 1.1f, accent.withAlpha (0.5f));
    g.setColour (iconWhite);
    g.fillPath (star);
}

void palette (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto circle = box.reduced (5.0f);
    juce::Path left;
    // Pie angles also run clockwise from the top, so pi to two pi is the left half and zero to pi
    // the right.
    left.addPieSegment (circle, juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, 0.0f);
    juce::Path right;
    right.addPieSegment (circle, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.setColour (juce::Colour (0xff3a3d44));
    g.fillPath (left);
    g.setColour (juce::Colour (0xff1f4f8a));
    g.fillPath (right);
    g.setColour (iconGrey);
    // The ring comes last, to cover the outer rims of both halves.
    g.drawEllipse (circle, 2.5f);
}

void info (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto circle = box.reduced (4.0f);
    g.setColour (iconGrey);
    g.drawEllipse (circle, 3.5f);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ circle.getCentreX(), circle.getY() + circle.getHeight() * 0.28f }));
    // The bar is centred at 62 percent of the circle's height and is 38 percent tall. In a circle
    // 40 high it runs from 17.2 to 32.4, clear of the dot centred at 11.2.
    g.fillRoundedRectangle (juce::Rectangle<float> (5.5f, circle.getHeight() * 0.38f)
                                .withCentre ({ circle.getCentreX(), circle.getY() + circle.getHeight() * 0.62f }), 2.0f);
}
} // namespace

void IconArt::paintArrow (juce::Graphics& g, juce::Rectangle<int> area, bool pointsRight, juce::Colour colour)
{
    // The inset leaves room for half of the 3.2 stroke and its rounded ends, which would otherwise
    // be cut off at the picture's edge.
    const auto b = area.toFloat().reduced (5.0f, 4.0f);
    juce::Path chevron;
    // Direction only swaps the two x positions, so left and right arrows are exact mirror images.
    chevron.startNewSubPath (pointsRight ? b.getX() : b.getRight(), b.getY());
    chevron.lineTo (pointsRight ? b.getRight() : b.getX(), b.getCentreY());
    chevron.lineTo (pointsRight ? b.getX() : b.getRight(), b.getBottom());
    g.setColour (colour);
    g.strokePath (chevron, roundStroke (3.2f));
}

void IconArt::paintIcon (juce::Graphics& g, juce::Rectangle<int> area, Icon icon, const ArtFonts& fonts)
{
    const auto box = area.toFloat();
    // Each Icon value has its own case and there is no default, so a new value draws nothing until
    // a case is added here.
    switch (icon)
    {
        case Icon::info: info (g, box); break;
        case Icon::settings: gear (g, box, iconGrey); break;
        // The lit gear uses the same box as the plain one, so the glyph does not shift when the
        // two pictures are exchanged. The bypass pair works the same way.
        case Icon::settingsLit: ArtStyle::fillGlow (g, box.getCentre(), box.getWidth() * 0.5f, accent.withAlpha (0.6f));
                                gear (g, box, iconWhite); break;
        case Icon::tooltipsOff: questionBubble (g, box, iconGrey.withAlpha (0.6f), false, fonts); break;
        case Icon::tooltipsOn: questionBubble (g, box, iconWhite, true, fonts); break;
        case Icon::colourSwitch: palette (g, box); break;
        case Icon::bypassOff: power (g, box, iconGrey, 3.6f); break;
        case Icon::bypassOn: ArtStyle::fillGlow (g, box.getCentre(), box.getWidth() * 0.5f, juce::Colour (0xffff8a2a).withAlpha (0.55f));
                             power (g, box, juce::Colour (0xffffb36b), 3.6f); break;
        case Icon::presetMenu: listGlyph (g, box); break;
        case Icon::suggestStart: spark (g, box); break;
        case Icon::close: crossMark (g, box); break;
    }
}

void IconArt::paintFaderPointer (juce::Graphics& g, juce::Rectangle<int> area, bool pointsRight)
{
    const auto b = area.toFloat().reduced (4.0f, 6.0f);
    juce::Path wedge;
    wedge.addTriangle (pointsRight ? b.getX() : b.getRight(), b.getY(), pointsRight ? b.getRight() : b.getX(),
                       b.getCentreY(), pointsRight ? b.getX() : b.getRight(), b.getBottom());
    // The gradient runs top to bottom whichever way the wedge points, so both pointers appear lit
    // from above.
    g.setGradientFill (juce::ColourGradient (iconWhite, b.getTopLeft(), juce::Colour (0xff8a8e98), b.getBottomLeft(), false));
    g.fillPath (wedge);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (wedge, juce::PathStrokeType (1.5f));
}

void IconArt::paintTypeButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& letter, bool selected,
                               const ArtFonts& fonts)
{
    const auto box = area.toFloat().reduced (10.0f);
    // The glow must come before the opaque button, which hides its middle. Around a button 100
    // wide its radius is 62, so 12 pixels spread past each side.
    if (selected)
        ArtStyle::fillGlow (g, box.getCentre(), box.getWidth() * 0.62f, accent.withAlpha (0.55f));
    g.setColour (selected ? juce::Colour (0xff1b3f86) : juce::Colour (0xff17181b));
    g.fillRoundedRectangle (box, 18.0f);
    g.setColour (selected ? accent.brighter (0.4f) : juce::Colour (0xff3b3e45));
    g.drawRoundedRectangle (box, 18.0f, 4.0f);
    const auto font = ArtStyle::font (fonts.captionHeavy, box.getHeight() * 0.62f);
    ArtStyle::drawCentredText (g, letter, box, font, selected ? iconWhite : juce::Colour (0xff7c8089));
}

void IconArt::paintModeLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, bool selected,
                              float centreRow, const ArtFonts& fonts)
{
    const auto font = ArtStyle::font (fonts.captionHeavy, 50.0f, 0.08f);
    const auto box = area.toFloat().reduced (14.0f, 0.0f);
    // centreRow counts from the top of area. A row of 60 in an area starting at 0 puts the text
    // box from 1 to 119. Both states share this box and font, so the name stays put when selection
    // changes.
    const auto text = box.withHeight (118.0f).withCentre ({ box.getCentreX(), (float) area.getY() + centreRow });
    if (selected)
        ArtStyle::drawGlowingText (g, name.toUpperCase(), text, font, accent, iconWhite);
    else
        ArtStyle::drawCentredText (g, name.toUpperCase(), text, font, juce::Colour (0xff6a6e77));
}

// Paints a vertical strip: frame is the first cell, and each further light sits one frame height
// lower, so the picture must be count frames tall.
void IconArt::paintUnlitLights (juce::Graphics& g, juce::Rectangle<int> frame, int count, bool topRow)
{
    for (int i = 0; i < count; ++i)
    {
        const auto box = frame.translated (0, i * frame.getHeight()).toFloat().reduced (4.0f);
        const float warmth = (float) i / (float) (count - 1);
        // The lens tint shifts down the strip. With 11 lights the last has warmth 1 and is mixed
        // 60 percent towards the bluer colour.
        const auto lens = juce::Colour (0xff15171c).interpolatedWith (juce::Colour (0xff1c2236), warmth * 0.6f);
        g.setColour (juce::Colours::black);
        g.fillEllipse (box);
        g.setGradientFill (juce::ColourGradient (lens.brighter (topRow ? 0.5f : 0.35f), box.getTopLeft(),
                                                 lens.darker (0.4f), box.getBottomRight(), false));
        // The lens is three pixels smaller than the black disc below it, which leaves a dark rim.
        g.fillEllipse (box.reduced (3.0f));
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // The highlight is shifted up and to the left, matching the lens gradient, whose bright
        // end is at the top left.
        g.fillEllipse (box.reduced (3.0f).withSizeKeepingCentre (box.getWidth() * 0.3f, box.getHeight() * 0.2f)
                           .translated (-box.getWidth() * 0.1f, -box.getHeight() * 0.2f));
    }
}
