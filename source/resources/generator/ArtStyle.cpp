/*
 * Supplies the painters with colours, fonts, text, glows and a metal texture. Both text routines
 * get their glyph outlines from one path builder, so plain and glowing captions are laid out alike
 * and differ only in how the path is filled. Faces come from font files and may be null, which the
 * font helper absorbs by using the default font. The texture takes its randomness from a seed
 * passed in, so equal arguments give equal pixels.
 */
#include "ArtStyle.h"

ArtTheme ArtTheme::standard()
{
    return { false, juce::Colour (0xff141518), juce::Colour (0xff2b2d33), juce::Colour (0xff1e63ef),
             juce::Colour (0xff8fb4ff) };
}

ArtTheme ArtTheme::alternateTheme()
{
    return { true, juce::Colour (0xff0b1a2c), juce::Colour (0xff1f3f63), juce::Colour (0xff0e79ef),
             juce::Colour (0xff7fd0ff) };
}

namespace
{
// Gives null when the file can't be read or is empty; ArtStyle::font accepts that null.
juce::Typeface::Ptr loadFace (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

ArtFonts ArtFonts::loadFrom (const juce::File& rethinkExtraBold, const juce::File& rethinkBold,
                             const juce::File& interRegular)
{
    // The order follows the fields of ArtFonts, not the parameters: bold goes to captionBold, then
    // extra bold to captionHeavy. Swapping them would still compile.
    return { loadFace (rethinkBold), loadFace (rethinkExtraBold), loadFace (interRegular) };
}

juce::Font ArtStyle::font (const juce::Typeface::Ptr& face, float height, float extraKerning)
{
    juce::Font f = face != nullptr ? juce::Font (face) : juce::Font();
    f.setHeight (height);
    f.setExtraKerningFactor (extraKerning);
    return f;
}

namespace
{
juce::Path textPath (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    // One line at most, squeezed to no less than half its natural width.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred, 1, 0.5f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

void ArtStyle::drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                const juce::Font& font, juce::Colour colour)
{
    g.setColour (colour);
    g.fillPath (textPath (text, area, font));
}

void ArtStyle::drawGlowingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                const juce::Font& font, juce::Colour glow, juce::Colour core)
{
    const auto path = textPath (text, area, font);
    const float unit = font.getHeight() * 0.06f;
    // Widest stroke first. At font height 50 the unit is 3, so the widths run from 28.8 down to
    // 4.8 pixels. Each layer adds 7% opacity; beside the glyph edge, where all six overlap, they
    // build up to about 35%.
    for (int i = 6; i >= 1; --i)
    {
        g.setColour (glow.withMultipliedAlpha (0.07f));
        g.strokePath (path, juce::PathStrokeType (unit * (float) i * 1.6f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
    g.setColour (core);
    g.fillPath (path);
}

void ArtStyle::fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    gradient.addColour (0.35, colour.withMultipliedAlpha (0.45f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

namespace
{
// Value noise along x: smooth, so neighbouring pixels differ by at most a step or two.
float smoothNoise (juce::Random& random, std::vector<float>& knots, float x, float wavelength)
{
    // Knots are created on demand, and x must not be negative. With wavelength 100, x = 150 gives
    // index 1 and t = 0.5, halfway between knots 1 and 2.
    const auto index = (size_t) (x / wavelength);
    while (knots.size() < index + 2)
        knots.push_back (random.nextFloat() * 2.0f - 1.0f);
    const float t = x / wavelength - (float) index;
    const float s = t * t * (3.0f - 2.0f * t);
    return knots[index] + (knots[index + 1] - knots[index]) * s;
}
} // namespace

void ArtStyle::fillBrushed (juce::Image& image, juce::Rectangle<int> area, juce::Colour top, juce::Colour bottom,
                            int seed, float grain)
{
    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::readWrite);
    const int width = area.getWidth();
    const int height = area.getHeight();

    for (int y = 0; y < height; ++y)
    {
        const auto rowColour = top.interpolatedWith (bottom, (float) y / (float) juce::jmax (1, height - 1));
        // Drawn before the row's knots from the same generator; reordering the draws changes the
        // texture for a given seed.
        const float rowOffset = (random.nextFloat() * 2.0f - 1.0f) * grain;
        const float wavelength = 60.0f + random.nextFloat() * 240.0f;
        std::vector<float> knots;

        for (int x = 0; x < width; ++x)
        {
            const float streak = smoothNoise (random, knots, (float) x, wavelength) * grain * 0.8f;
            const float sheen = 1.0f + 0.06f * std::sin ((float) x / (float) width * juce::MathConstants<float>::pi);
            // Grain counts in 8-bit colour steps: offset and streak together move a channel by up
            // to 1.8 times grain, so the clamp must come before the narrowing cast.
            const auto shade = [&] (juce::uint8 c)
            { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) c * sheen + rowOffset + streak); };
            pixels.setPixelColour (x, y, juce::Colour (shade (rowColour.getRed()), shade (rowColour.getGreen()),
                                                       shade (rowColour.getBlue())));
        }
    }
}

juce::Path ArtStyle::roundedBox (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}
