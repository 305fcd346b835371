/*
 * Checks the decoded artwork and the embedded typefaces against tables of expected values and
 * against measurements taken from the pixels. The size tests compare widths, heights and frame
 * counts; the look tests reduce an image to a colour, a brightness, a pixel count or an angle and
 * compare that between themes or frames. Sprite sheets stack their frames vertically, so the
 * helpers find frame n at row n * frameHeight, and the heights passed to them must agree with the
 * sheet table.
 */
#include <gtest/gtest.h>

#include "processor/SharedGuiImages.h"
#include "resources/EmbeddedFonts.h"

namespace
{
struct Size
{
    int width, height;
};

// Pixel sizes every consumer lays out against (four times design size).
const Size fixedSlotSizes[SharedGuiImages::numFixedImages] = {
    { 1621, 1340 }, { 209, 68 },   { 242, 68 },   { 20, 23 },    { 20, 23 },    { 168, 46 },   { 1098, 20 },
    { 1098, 20 },   { 518, 258 },  { 518, 258 },  { 518, 258 },  { 518, 258 },  { 61, 61 },    { 47, 48 },
    { 48, 48 },     { 29, 41 },    { 29, 41 },    { 53, 51 },    { 46, 44 },    { 46, 44 },    { 60, 35 },
    { 20, 23 },     { 20, 23 },    { 250, 158 },  { 250, 158 },  { 250, 158 },  { 250, 158 },  { 246, 158 },
    { 246, 158 },   { 300, 159 },  { 300, 159 },  { 206, 156 },  { 206, 156 },  { 300, 171 },  { 300, 171 },
    { 48, 864 },    { 48, 864 },   { 121, 36 },   { 3240, 2680 }, { 41, 48 },   { 41, 48 },    { 30, 46 },
    { 324, 150 },   { 324, 150 },  { 481, 151 },  { 481, 151 },  { 284, 159 },  { 284, 159 },  { 264, 154 },
    { 264, 154 },   { 449, 352 },  { 126, 128 },  { 126, 128 },  { 126, 130 },  { 126, 130 },  { 128, 130 },
    { 128, 130 },
};

// The pointer to member lets one row be checked in either theme. A picture that is no strip counts
// as a single frame as large as itself.
struct Sheet
{
    const char* name;
    juce::Image SharedGuiImages::ThemeImages::*member;
    // The frames fill the sheet exactly, so height equals frames * frameHeight: 243 * 124 = 30132
    // for the knob and 101 * 213 = 21513 for the emblem.
    int width, height, frames, frameWidth, frameHeight;
};

const Sheet themeSheets[] = {
    { "knob sheet", &SharedGuiImages::ThemeImages::knobSpriteSheet, 123, 30132, 243, 123, 124 },
    { "lights sheet", &SharedGuiImages::ThemeImages::knobLightsSheet, 225, 42592, 242, 225, 176 },
    { "unit base", &SharedGuiImages::ThemeImages::backgroundImage, 2322, 1515, 1, 2322, 1515 },
    { "emblem filmstrip", &SharedGuiImages::ThemeImages::glimmetFrames, 233, 21513, 101, 233, 213 },
};

// Slots that are sprite strips: 18 meter lights of 48 x 48 each.
const int meterLightSlots[] = { 35, 36 };
} // namespace

TEST (ArtworkSizes, EveryFixedSlotDecodesAtItsSize)
{
    SharedGuiImages cache;
    for (int slot = 0; slot < SharedGuiImages::numFixedImages; ++slot)
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        const auto& image = cache.images[slot];
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), fixedSlotSizes[slot].width);
        EXPECT_EQ (image.getHeight(), fixedSlotSizes[slot].height);
    }
    for (const int slot : meterLightSlots)
        EXPECT_EQ (cache.images[slot].getHeight() / 48, 18);
}

TEST (ArtworkSizes, BothThemesHaveTheirSheetsWithTheFrameCounts)
{
    SharedGuiImages cache;
    for (const bool alternate : { false, true })
    {
        const auto& theme = cache.getThemeImages (alternate);
        for (const auto& sheet : themeSheets)
        {
            SCOPED_TRACE (std::string (sheet.name) + (alternate ? " (alternate)" : " (default)"));
            const auto& image = theme.*sheet.member;
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), sheet.width);
            EXPECT_EQ (image.getHeight(), sheet.height);
            // The remainder needs its own check because integer division rounds down: a knob sheet
            // of 30133 rows would still give 124 rows per frame.
            EXPECT_EQ (image.getHeight() % sheet.frames, 0);
            EXPECT_EQ (image.getHeight() / sheet.frames, sheet.frameHeight);
            EXPECT_EQ (image.getWidth(), sheet.frameWidth);
        }
    }
    EXPECT_FALSE (cache.getThemeImages (false).extraImage.isValid());
    const auto& extra = cache.getThemeImages (true).extraImage;
    ASSERT_TRUE (extra.isValid());
    EXPECT_EQ (extra.getWidth(), 1862);
    EXPECT_EQ (extra.getHeight(), 546);
}

namespace
{
// Averages each channel over every seventh pixel in both directions and gives alpha no weight. A
// 2322 x 1515 image yields 332 * 217 = 72044 samples. The image must not be empty, since count is
// the divisor.
juce::Colour averageColour (const juce::Image& image)
{
    double r = 0, g = 0, b = 0;
    const int step = 7;
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += step)
        for (int x = 0; x < image.getWidth(); x += step, ++count)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour ((juce::uint8) (r / count), (juce::uint8) (g / count), (juce::uint8) (b / count));
}

// Pixels of one sprite frame that are not fully transparent.
int visiblePixels (const juce::Image& sheet, int frame, int frameHeight)
{
    int visible = 0;
    for (int y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y)
        for (int x = 0; x < sheet.getWidth(); ++x)
            visible += sheet.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return visible;
}

// Adds up brightness times opacity, so a transparent pixel counts for nothing whatever colour it
// holds. The sum is not divided by the area, so only frames of equal size can be compared.
float frameBrightness (const juce::Image& sheet, int frame, int frameHeight)
{
    double sum = 0;
    for (int y = frame * frameHeight; y < (frame + 1) * frameHeight; ++y)
        for (int x = 0; x < sheet.getWidth(); ++x)
        {
            const auto c = sheet.getPixelAt (x, y);
            sum += c.getBrightness() * c.getFloatAlpha();
        }
    return (float) sum;
}
} // namespace

TEST (ArtworkLooks, TheTwoUnitColoursDifferVisibly)
{
    SharedGuiImages cache;
    const auto standard = averageColour (cache.getThemeImages (false).backgroundImage);
    const auto alternate = averageColour (cache.getThemeImages (true).backgroundImage);
    // Absolute differences keep a rise in one channel from cancelling a fall in another: 12, -12
    // and 10 add up to 34 and pass, where a plain sum would give 10.
    const int difference = std::abs (standard.getRed() - alternate.getRed())
                         + std::abs (standard.getGreen() - alternate.getGreen())
                         + std::abs (standard.getBlue() - alternate.getBlue());
    EXPECT_GT (difference, 30);
}

TEST (ArtworkLooks, LightsAndEmblemBrightenWithTheValue)
{
    SharedGuiImages cache;
    const auto& theme = cache.getThemeImages (false);
    const float lightsStart = frameBrightness (theme.knobLightsSheet, 0, 176);
    const float lightsMiddle = frameBrightness (theme.knobLightsSheet, 120, 176);
    const float lightsEnd = frameBrightness (theme.knobLightsSheet, 241, 176);
    EXPECT_LT (lightsStart, lightsMiddle);
    EXPECT_LT (lightsMiddle, lightsEnd);
    EXPECT_LT (frameBrightness (theme.glimmetFrames, 0, 213), frameBrightness (theme.glimmetFrames, 50, 213));
    EXPECT_LT (frameBrightness (theme.glimmetFrames, 50, 213), frameBrightness (theme.glimmetFrames, 100, 213));
    // First, middle and last of the 243 frames; each must show more than half of its cell, that is
    // more than 7626 of 15252 pixels.
    for (const int frame : { 0, 121, 242 })
        EXPECT_GT (visiblePixels (theme.knobSpriteSheet, frame, 124), 123 * 124 / 2);
}

namespace
{
// Direction of the dial's white indicator, in degrees clockwise from twelve o'clock.
float indicatorAngle (const juce::Image& sheet, int frame)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 124; ++y)
        for (int x = 0; x < 123; ++x)
        {
            const auto c = sheet.getPixelAt (x, frame * 124 + y);
            // Only fully opaque, bright and nearly colourless pixels count, which leaves out
            // blended edges and tinted highlights.
            if (c.getAlpha() == 255 && c.getBrightness() > 0.93f && c.getSaturation() < 0.1f)
            {
                sx += x - 61.5;
                sy += y - 62.0;
                ++n;
            }
        }
    // The arguments are turned round from the usual atan2 (y, x) so that zero points up and angles
    // grow clockwise: a sum of (5, -5) gives 45 degrees. The sums need no division by n, as only
    // their ratio matters. With no matching pixel, 1000 lies far outside the sweep and fails the
    // caller's check.
    return n > 0 ? (float) juce::radiansToDegrees (std::atan2 (sx, -sy)) : 1000.0f;
}
} // namespace

TEST (ArtworkLooks, DialSweepsEvenlyFromMinimumToMaximum)
{
    SharedGuiImages cache;
    const auto& sheet = cache.getThemeImages (false).knobSpriteSheet;
    // The expected angle is linear in the frame: -135 at 0, about -68.1 at 60, 0 at 121 and 135 at
    // 242.
    for (const int frame : { 0, 30, 60, 90, 121, 150, 180, 210, 242 })
        EXPECT_NEAR (indicatorAngle (sheet, frame), -135.0f + 270.0f * (float) frame / 242.0f, 4.0f) << "frame " << frame;
}

TEST (EmbeddedFonts, EveryFaceIsEmbeddedWithItsFamily)
{
    using Face = EmbeddedFonts::Face;
    const std::pair<Face, const char*> faces[] = {
        { Face::interTightExtraLight, "Inter Tight" }, { Face::interTightLight, "Inter Tight" },
        { Face::interTightLightItalic, "Inter Tight" }, { Face::interTightRegular, "Inter Tight" },
        { Face::interTightSemiBold, "Inter Tight" },   { Face::rethinkSansRegular, "Rethink Sans" },
        { Face::rethinkSansBold, "Rethink Sans" },     { Face::rethinkSansExtraBold, "Rethink Sans" },
        { Face::alteHaasGroteskRegular, "Liberation Sans" }, { Face::alteHaasGroteskBold, "Liberation Sans" },
    };
    for (const auto& [face, family] : faces)
    {
        const auto typeface = EmbeddedFonts::get (face);
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().startsWith (family)) << typeface->getName();
        EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("Brisolt"), 0.0f);
        // A second request must return the very same typeface object, not an equal copy.
        EXPECT_EQ (EmbeddedFonts::get (face), typeface);
    }
    // Both faces report the same family, so only the style can show that bold and regular were not
    // mixed up.
    EXPECT_NE (EmbeddedFonts::get (Face::rethinkSansBold)->getStyle(), EmbeddedFonts::get (Face::rethinkSansRegular)->getStyle());
}
