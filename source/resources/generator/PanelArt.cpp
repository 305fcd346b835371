/*
 * Paints the large surfaces of the window and the lettering printed on them. The window background
 * and the unit base take an Image, because the brushed metal is written as raw pixels before a
 * Graphics adds details on top; the rest draw into a Graphics they are given. On the unit base,
 * cut-outs, rules and knob wells are placed in design units through unitPoint, while screws and
 * bevels are measured in pixels from the picture's edges. Later layers rely on earlier ones being
 * there, so the painting order shapes the result.
 */
#include "PanelArt.h"

namespace
{
// The unit base covers the main window from (114.75, 166.75) at four pixels per design unit.
juce::Point<float> unitPoint (float designX, float designY)
{
    // For example, design point (206.75, 392.4) becomes pixel (368, 902.6). Lengths need only the
    // factor of four, without the offset.
    return { (designX - 114.75f) * 4.0f, (designY - 166.75f) * 4.0f };
}

void paintRecess (juce::Graphics& g, const juce::Path& shape, float depth)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (shape);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (shape, juce::PathStrokeType (depth));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.strokePath (shape, juce::PathStrokeType (depth * 0.5f), juce::AffineTransform::translation (0.0f, depth * 0.8f));
}

void paintKnobWell (juce::Graphics& g, juce::Point<float> centre, const ArtTheme& theme)
{
    juce::Path well;
    well.addEllipse (juce::Rectangle<float> (264.0f, 264.0f).withCentre (centre));
    paintRecess (g, well, 6.0f);
    // The glow radius of 190 goes past the well's own 132, so it also tints a ring of the panel
    // around the knob.
    ArtStyle::fillGlow (g, centre, 190.0f, theme.accent.withAlpha (0.06f));
}

void paintScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto head = juce::Rectangle<float> (34.0f, 34.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6d74), head.getTopLeft(), juce::Colour (0xff1a1b1e),
                                             head.getBottomRight(), false));
    g.fillEllipse (head);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // The slot's ends lie about 15.6 pixels from the centre, just inside the head's radius of 17.
    g.drawLine (juce::Line<float> (centre.translated (-11, -11), centre.translated (11, 11)), 5.0f);
    g.drawEllipse (head, 2.0f);
}
} // namespace

void PanelArt::paintWindowBackground (juce::Image& image)
{
    // The texture replaces pixels with opaque colour instead of blending, so it has to come before
    // anything else is drawn.
    ArtStyle::fillBrushed (image, image.getBounds(), juce::Colour (0xff101113), juce::Colour (0xff060607), 11, 1.2f);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    // The full 0.6 is reached only in the corners. In an 800 by 600 picture they are 500 pixels
    // from the centre, while the middle of a side edge, at 400, gets 0.48.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, bounds.getCentre(), juce::Colours::black.withAlpha (0.6f),
                                   bounds.getTopLeft(), true);
    g.setGradientFill (vignette);
    g.fillRect (bounds);
    // Header and footer bands.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // In a picture 1000 high the header band covers the top 40 rows and the footer starts at 965;
    // the two lines below mark the same borders.
    g.fillRect (bounds.withHeight (bounds.getHeight() * 0.04f));
    g.fillRect (bounds.withTrimmedTop (bounds.getHeight() * 0.965f));
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawHorizontalLine ((int) (bounds.getHeight() * 0.04f), 0.0f, bounds.getWidth());
    g.drawHorizontalLine ((int) (bounds.getHeight() * 0.965f), 0.0f, bounds.getWidth());
}

void PanelArt::paintUnitBase (juce::Image& image, const ArtTheme& theme)
{
    // Each theme has its own fixed seed, so their grain differs but comes out the same on every
    // run.
    ArtStyle::fillBrushed (image, image.getBounds(), theme.panelLight, theme.panelDark, theme.alternate ? 23 : 17, 2.2f);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    // Bevelled edge of the faceplate.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // The light line covers 2 to 6 pixels from the edge. The dark one, drawn after it, covers the
    // outermost 2.5 and trims the light line where they overlap.
    g.drawRoundedRectangle (bounds.reduced (4.0f), 28.0f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 30.0f, 3.0f);

    // Meter window behind the two rows of gain-reduction lights.
    const auto meterTopLeft = unitPoint (140.0f, 215.0f);
    const auto meterBottomRight = unitPoint (423.0f, 264.0f);
    paintRecess (g, ArtStyle::roundedBox ({ meterTopLeft, meterBottomRight }, 22.0f), 5.0f);

    // Emblem window.
    juce::Path emblemWindow;
    // The window spans 97 by 90 design units, or 388 by 360 pixels, so it is slightly wider than
    // it is high.
    emblemWindow.addEllipse (juce::Rectangle<float> (unitPoint (566.0f, 188.0f), unitPoint (663.0f, 278.0f)));
    paintRecess (g, emblemWindow, 5.0f);

    // Engraved rules either side of the logo, between the limiter section and the tone section.
    const float ruleY = unitPoint (0.0f, 353.0f).y;
    // Each pair holds the start and end x in design units. Both rules are 202 units long and leave
    // 150 units, or 600 pixels, between them.
    for (const auto& [from, to] : { std::pair<float, float> { 128.0f, 330.0f }, { 480.0f, 682.0f } })
    {
        // Only x is kept here; the zero passed as y is discarded.
        const float x0 = unitPoint (from, 0.0f).x;
        const float x1 = unitPoint (to, 0.0f).x;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (x0, ruleY, x1 - x0, 3.0f));
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float> (x0, ruleY + 3.0f, x1 - x0, 2.0f));
    }

    for (const auto centre : { unitPoint (206.75f, 392.4f), unitPoint (314.75f, 458.9f), unitPoint (496.0f, 458.9f),
                               unitPoint (603.0f, 392.4f) })
        paintKnobWell (g, centre, theme);

    const float inset = 46.0f;
    // The inset signs differ per corner so that every screw moves inwards. With its centre 46
    // pixels in, the head starts 29 from each edge.
    for (const auto corner : { bounds.getTopLeft() + juce::Point<float> (inset, inset),
                               bounds.getTopRight() + juce::Point<float> (-inset, inset),
                               bounds.getBottomLeft() + juce::Point<float> (inset, -inset),
                               bounds.getBottomRight() + juce::Point<float> (-inset, -inset) })
        paintScrew (g, corner);

    // A faint light from above.
    juce::ColourGradient light (juce::Colours::white.withAlpha (0.06f), bounds.getCentreX(), 0.0f,
                                juce::Colours::transparentWhite, bounds.getCentreX(), bounds.getHeight() * 0.6f, false);
    // Painted last, so that wells, rules and screws catch the same light as the metal. It has
    // faded out at 60 percent of the height.
    g.setGradientFill (light);
    g.fillRoundedRectangle (bounds.reduced (6.0f), 26.0f);
}

void PanelArt::paintAlternateInlay (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme)
{
    // A pool of light behind the two lower knobs and a lit edge along the bottom, fading out at both ends.
    const auto box = area.toFloat();
    const juce::Point<float> centre (box.getCentreX(), box.getBottom() - box.getHeight() * 0.25f);
    // The gradient's radius equals half the ellipse's width, so the light has reached zero at its
    // left and right ends and shows no rim there.
    g.setGradientFill (juce::ColourGradient (theme.accent.withAlpha (0.16f), centre, theme.accent.withAlpha (0.0f),
                                             centre.translated (box.getWidth() * 0.42f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (box.getWidth() * 0.84f, box.getHeight() * 0.7f).withCentre (centre));

    juce::ColourGradient edge (theme.accentBright.withAlpha (0.0f), box.getX(), 0.0f, theme.accentBright.withAlpha (0.0f),
                               box.getRight(), 0.0f, false);
    // Both ends of the gradient are fully transparent, so this middle stop alone makes the line
    // visible.
    edge.addColour (0.5, theme.accentBright.withAlpha (0.55f));
    g.setGradientFill (edge);
    // withTop keeps the bottom edge, so the height must be set afterwards. The strip then runs
    // from 10 to 7 pixels above the bottom.
    g.fillRect (box.withTop (box.getBottom() - 10.0f).withHeight (3.0f));
    // The same gradient, cut to 30 percent, is laid over a strip 12 pixels high around the line as
    // its halo, with a peak alpha of about 0.165.
    edge.multiplyOpacity (0.3f);
    g.setGradientFill (edge);
    g.fillRect (box.withTop (box.getBottom() - 16.0f).withHeight (12.0f));
}

void PanelArt::paintVersionPopUp (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts)
{
    g.fillAll (juce::Colours::black.withAlpha (0.62f));
    // The card reaches past both version lines the pop-up draws at design y 421 (x 162 to 664), so they
    // sit on its calm lower part, clear of its edge and of the printed names.
    const juce::Rectangle<float> card ((float) area.getX() + 560.0f, (float) area.getY() + 760.0f, 2160.0f, 1100.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff24262b), card.getTopLeft(), juce::Colour (0xff111215),
                                             card.getBottomLeft(), false));
    g.fillRoundedRectangle (card, 48.0f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (card, 48.0f, 4.0f);
    // The name is centred between 120 and 605 pixels below the card's top, and the smaller line
    // starts at 605, so their boxes do not overlap.
    ArtStyle::drawGlowingText (g, "BRISOLT", card.withHeight (card.getHeight() * 0.55f).withTrimmedTop (120.0f),
                               ArtStyle::font (fonts.captionHeavy, 190.0f, 0.12f), juce::Colour (0xff1e63ef),
                               juce::Colours::white);
    ArtStyle::drawCentredText (g, "HALCYRA  MASTERING LIMITER", card.withTrimmedTop (card.getHeight() * 0.55f).withHeight (90.0f),
                               ArtStyle::font (fonts.captionBold, 56.0f, 0.2f), juce::Colour (0xff8a8e98));
}

void PanelArt::paintMeterTrack (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme)
{
    // The groove stops 5 pixels above the bottom of the area, so the pale line drawn 4 above it
    // falls just under the groove as a lower lip.
    const auto groove = area.toFloat().reduced (2.0f, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.fillRoundedRectangle (groove, groove.getHeight() * 0.5f);
    // The tint grows from nothing at the left to 0.55 at the right.
    g.setGradientFill (juce::ColourGradient (theme.accent.withAlpha (0.0f), groove.getX(), 0.0f,
                                             theme.accent.withAlpha (0.55f), groove.getRight(), 0.0f, false));
    g.fillRoundedRectangle (groove.reduced (4.0f, 2.5f), 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawHorizontalLine (area.getBottom() - 4, groove.getX() + 8.0f, groove.getRight() - 8.0f);
}

void PanelArt::paintLogo (juce::Graphics& g, juce::Rectangle<int> area, const ArtTheme& theme, bool bypassed,
                          const ArtFonts& fonts)
{
    const auto box = area.toFloat();
    // Room on both sides for the glow to fade out inside the picture.
    const auto word = box.withHeight (box.getHeight() * 0.66f).reduced (52.0f, 8.0f);
    const auto tag = box.withTrimmedTop (box.getHeight() * 0.64f).withHeight (box.getHeight() * 0.22f);
    const auto wordFont = ArtStyle::font (fonts.captionHeavy, 140.0f, 0.1f);
    // Both states use the same box and font, so the word stays in place when bypass changes.
    if (bypassed)
        ArtStyle::drawCentredText (g, "BRISOLT", word, wordFont, juce::Colour (0xff55585f));
    else
        ArtStyle::drawGlowingText (g, "BRISOLT", word, wordFont, theme.accent, juce::Colour (0xfff4f6fa));

    const auto tagColour = bypassed ? juce::Colour (0xff45474d) : theme.accentBright;
    ArtStyle::drawCentredText (g, "LOUDNESS LIMITER", tag, ArtStyle::font (fonts.captionBold, 40.0f, 0.32f), tagColour);
}

void PanelArt::paintSubmark (juce::Graphics& g, juce::Rectangle<int> area, const ArtFonts& fonts)
{
    ArtStyle::drawCentredText (g, "HALCYRA", area.toFloat().reduced (2.0f), ArtStyle::font (fonts.captionHeavy, 26.0f, 0.25f),
                               juce::Colour (0xff9a9ea8));
}

void PanelArt::paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, const ArtFonts& fonts)
{
    // The letters scale with the picture: an area 40 high gives a font height of 24.8. Captions
    // too wide for the area are squeezed by ArtStyle.
    const float height = (float) area.getHeight() * 0.62f;
    ArtStyle::drawCentredText (g, text, area.toFloat().reduced (2.0f), ArtStyle::font (fonts.captionHeavy, height, 0.12f),
                               juce::Colour (0xffd9dce2));
}
