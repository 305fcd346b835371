/*
 * Supplies the colours, fonts and drawing primitives that the painters are built from. Text
 * becomes an outline in textPath; drawCentredText fills that outline directly, while
 * drawGlowingText first rasterises, blurs and tints it and then fills the same outline on top, so
 * letters and glow line up. fillBrushed writes pixels straight into an image, whereas the other
 * drawing functions go through a Graphics. Nothing is kept between calls, and the one random
 * source is seeded on each call, so equal arguments give an equal texture.
 */
#include "ArtStyle.h"

#include <vector>

ArtTheme ArtTheme::standard()
{
    // These values fill the ArtTheme fields by position: the flag, the dark and light panel
    // colours, then the two accents. Reordering the colour fields in the struct would swap them
    // silently.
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
// An unreadable or empty file gives null, which ArtStyle::font turns into the default font, so a
// missing face changes the lettering but does not stop the drawing.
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
    // ArtFonts starts with captionBold while the parameters start with the extra bold file, so the
    // first two trade places. All share one type, so the compiler would not notice a mix-up.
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
// Lays the text out on one line, squeezing it to no less than half its width before it gets cut
// short, and returns outlines rather than drawing, so the same shape can be both blurred and
// filled.
juce::Path textPath (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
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

namespace
{
// Three passes of a running box blur along every row (or column), which together come close to a
// Gaussian and reach exactly 3 x radius past the ink, no further.
void boxBlur (std::vector<float>& values, int width, int height, int radius, bool alongRows)
{
    // glowRadius gives 0 when there is no room, and the coverage then stays sharp along that axis.
    if (radius <= 0)
        return;
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    // One loop serves both directions: step walks along a line and lineStep moves to the next. For
    // the columns of a picture 200 wide, step is 200 and lineStep is 1.
    const size_t step = alongRows ? 1 : (size_t) width;
    const size_t lineStep = alongRows ? (size_t) width : 1;
    const float share = 1.0f / (float) (2 * radius + 1);
    std::vector<float> line ((size_t) length);
    for (int l = 0; l < lines; ++l)
    {
        float* const first = values.data() + (size_t) l * lineStep;
        for (int pass = 0; pass < 3; ++pass)
        {
            // The pass needs its own copy, because results overwrite values that the window must
            // still subtract later.
            for (int i = 0; i < length; ++i)
                line[(size_t) i] = first[(size_t) i * step];
            // The sum starts with the window of pixel 0. Pixels beyond the ends count as zero, yet
            // share still divides by the full window. With radius 2, a lone 1 in mid-line becomes
            // five values of 0.2 after one pass.
            double sum = 0.0;
            for (int i = 0; i <= radius && i < length; ++i)
                sum += line[(size_t) i];
            for (int i = 0; i < length; ++i)
            {
                first[(size_t) i * step] = (float) sum * share;
                if (i + radius + 1 < length)
                    sum += line[(size_t) (i + radius + 1)];
                if (i - radius >= 0)
                    sum -= line[(size_t) (i - radius)];
            }
        }
    }
}

// The path's coverage over the whole picture, one value from 0 to 1 per pixel.
std::vector<float> coverageOf (const juce::Path& path, juce::Rectangle<int> picture)
{
    juce::Image mask (juce::Image::SingleChannel, picture.getWidth(), picture.getHeight(), true);
    {
        // The inner scope ends the Graphics before the mask's pixels are read, so the drawing is
        // finished by then.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path, juce::AffineTransform::translation ((float) -picture.getX(), (float) -picture.getY()));
    }
    const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);
    std::vector<float> coverage ((size_t) picture.getWidth() * (size_t) picture.getHeight());
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            coverage[(size_t) y * (size_t) picture.getWidth() + (size_t) x] = (float) *pixels.getPixelPointer (x, y) / 255.0f;
    return coverage;
}

// Box radius of the glow along one axis: its wish, less where the ink leaves less room before the
// nearer edge, so the glow has faded to nothing a margin inside the picture.
int glowRadius (int wanted, int roomBefore, int roomAfter, int margin)
{
    // Three passes spread 3 x radius, hence the division. With 40 pixels of room, a margin of 16
    // and a wish of 10, the radius is 8: the glow spreads 24 and leaves 16 clear.
    return juce::jlimit (0, wanted, (juce::jmin (roomBefore, roomAfter) - margin) / 3);
}
} // namespace

void ArtStyle::drawGlowingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                const juce::Font& font, juce::Colour glow, juce::Colour core)
{
    const auto path = textPath (text, area, font);
    // The clip stands for the whole picture here, so the edge margin holds only if the caller has
    // not narrowed it.
    const auto picture = g.getClipBounds();
    const auto ink = path.getBounds().getSmallestIntegerContainer();
    const int wanted = juce::roundToInt (font.getHeight() * 0.07f);
    const int margin = glowEdgeMargin;
    const int radiusX = glowRadius (wanted, ink.getX() - picture.getX(), picture.getRight() - ink.getRight(), margin);
    const int radiusY = glowRadius (wanted, ink.getY() - picture.getY(), picture.getBottom() - ink.getBottom(), margin);

    auto coverage = coverageOf (path, picture);
    boxBlur (coverage, picture.getWidth(), picture.getHeight(), radiusX, true);
    boxBlur (coverage, picture.getWidth(), picture.getHeight(), radiusY, false);

    juce::Image halo (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    {
        juce::Image::BitmapData pixels (halo, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                // Blurring thins the coverage, so it is raised by half and capped: 0.5 becomes
                // 0.75, or alpha 191 for an opaque glow colour.
                const auto strength = coverage[(size_t) y * (size_t) picture.getWidth() + (size_t) x] * 1.5f;
                const auto alpha = juce::roundToInt (juce::jmin (1.0f, strength) * glow.getFloatAlpha() * 255.0f);
                if (alpha > 0)
                    pixels.setPixelColour (x, y, glow.withAlpha ((juce::uint8) alpha));
            }
    }
    g.drawImageAt (halo, picture.getX(), picture.getY());
    g.setColour (core);
    g.fillPath (path);
}

void ArtStyle::fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    // At 35 percent of the radius the alpha is already down to 45 percent, where a straight fade
    // would still have 65, so the centre looks hot and the rim soft.
    gradient.addColour (0.35, colour.withMultipliedAlpha (0.45f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

namespace
{
// Value noise along x: smooth, so neighbouring pixels differ by at most a step or two.
float smoothNoise (juce::Random& random, std::vector<float>& knots, float x, float wavelength)
{
    const auto index = (size_t) (x / wavelength);
    // Knots are drawn only when x reaches them, so x must not be negative. At wavelength 100, x =
    // 150 needs three knots and lands halfway between the last two.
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
    // Pixel coordinates below are relative to area, which must lie inside the image.
    juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::readWrite);
    const int width = area.getWidth();
    const int height = area.getHeight();

    for (int y = 0; y < height; ++y)
    {
        // jmax keeps a picture one row high from dividing by zero; otherwise the last row gets
        // exactly the bottom colour.
        const auto rowColour = top.interpolatedWith (bottom, (float) y / (float) juce::jmax (1, height - 1));
        const float rowOffset = (random.nextFloat() * 2.0f - 1.0f) * grain;
        const float wavelength = 60.0f + random.nextFloat() * 240.0f;
        std::vector<float> knots;

        for (int x = 0; x < width; ++x)
        {
            const float streak = smoothNoise (random, knots, (float) x, wavelength) * grain * 0.8f;
            const float sheen = 1.0f + 0.06f * std::sin ((float) x / (float) width * juce::MathConstants<float>::pi);
            // The same offset goes to all three channels, so the grain changes brightness more
            // than hue. Limiting before the cast stops dark or bright values from wrapping round.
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
