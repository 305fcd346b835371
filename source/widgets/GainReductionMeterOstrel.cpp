/*
 * Draws a two-row gain reduction meter from cached pictures and hands mouse presses on to another
 * component. Two glow images, a halo and a dot, are blended over the unlit lights at opacities
 * that follow how far the value reaches into each light. regenerateCachedImages builds these
 * pictures, and paint calls it again once scale, theme, size or strips no longer match. paint then
 * notes each light's look in shownLooks, against which repaintChangedLights later decides which
 * small areas to invalidate.
 */
#include "widgets/GainReductionMeterOstrel.h"

#include "processor/PluginProcessor.h"
#include "widgets/DisplayMouseRelay.h"
#include "widgets/UnitBaseAltFlag.h"

namespace
{
using Widgets::R;

// Multiples of the dot diameter, paired by index with haloAlphas, so both arrays need the same
// length. The first and largest, 5.2, is written out again in glowImageSide; a larger entry here
// alone would be cut off at the image edge.
constexpr float haloDiameters[] = { 5.2f, 4.85f, 4.5f, 4.15f, 3.8f, 3.45f, 3.1f, 2.75f, 2.4f, 2.05f, 1.7f, 1.35f };
constexpr juce::uint8 haloAlphas[] = { 0x03, 0x03, 0x03, 0x03, 0x04, 0x04, 0x05, 0x06, 0x08, 0x0a, 0x0f, 0x1f };
const juce::String hoverKey ("grMeter");

float dotDiameter (float scale, bool alternateTheme)
{
    return (alternateTheme ? 1.03f : 1.0f) * 12.0f * scale;
}

juce::Image circleImage (int side)
{
    return juce::Image (juce::Image::ARGB, side, side, true);
}

void fillCentredCircle (juce::Graphics& g, int side, float diameter)
{
    const auto centre = (float) side / 2.0f;
    g.fillEllipse (centre - diameter / 2.0f, centre - diameter / 2.0f, diameter, diameter);
}
} // namespace

// The theme is read once here; a later write to unitBaseAlt takes effect at the next paint.
GainReductionMeterOstrel::GainReductionMeterOstrel (VorlaneAudioProcessor& processorToShow)
    : processor (processorToShow),
      unitBaseAlt (isUnitBaseAltActive (processorToShow.apvts)),
      topRowUnlitStrip (processorToShow.uiImages[35]),
      bottomRowUnlitStrip (processorToShow.uiImages[36])
{
}

GainReductionMeterOstrel::~GainReductionMeterOstrel() = default;

float GainReductionMeterOstrel::haloOpacity (float reached, bool alternateTheme)
{
    // A light reached halfway gets 0.85 x 0.25 = 0.2125. Just below full the strength stays under
    // 0.85 and then steps to 1, which sets a completed light apart.
    const auto strength = reached >= 1.0f ? 1.0f : 0.85f * reached * reached;
    return strength * (alternateTheme ? 0.25f : 1.0f);
}

float GainReductionMeterOstrel::dotOpacity (float reached)
{
    if (reached >= 1.0f)
        return 1.0f;
    // Both parts together give 1 at full reach, so nothing jumps there. The power part lifts small
    // fractions: at 0.01 it alone gives about 0.08. Callers clamp first, as a negative base has no
    // real power here.
    return 0.6f * (3.0f - 2.0f * reached) * reached * reached + 0.4f * std::pow (reached, 0.35f);
}

int GainReductionMeterOstrel::glowImageSide (float scale, bool alternateTheme)
{
    const auto halo = juce::roundToInt (5.2f * dotDiameter (scale, alternateTheme));
    const auto light = R (12.0f, scale);
    // The remainder adds a pixel when halo and light differ by an odd number; the 4 is a clear
    // margin. A halo of 65 with a light of 12 gives 65 + 1 + 4 = 70.
    return halo + (halo - light) % 2 + 4;
}

juce::Colour GainReductionMeterOstrel::glowColour (bool alternateTheme)
{
    return juce::Colour (alternateTheme ? 0xff0e79ef : 0xff1e63ef);
}

void GainReductionMeterOstrel::regenerateCachedImages()
{
    const auto side = glowImageSide (scale, unitBaseAlt);
    const auto diameter = dotDiameter (scale, unitBaseAlt);
    const auto colour = glowColour (unitBaseAlt);

    haloImage = circleImage (side);
    {
        juce::Graphics g (haloImage);
        for (size_t i = 0; i < std::size (haloDiameters); ++i)
        {
            // Each circle lies over the larger ones before it, so the faint alphas build up
            // towards the centre.
            g.setColour (colour.withAlpha (haloAlphas[i]));
            fillCentredCircle (g, side, haloDiameters[i] * diameter);
        }
    }

    dotImage = circleImage (side);
    {
        juce::Graphics g (dotImage);
        g.setColour (colour);
        fillCentredCircle (g, side, diameter);
    }

    unlitLights = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    {
        juce::Graphics g (unlitLights);
        drawUnlitLights (g);
    }
    // juce::Image compares by shared pixel data, so these handles let paint notice a replaced
    // strip.
    unlitLightsTopSource = topRowUnlitStrip;
    unlitLightsBottomSource = bottomRowUnlitStrip;

    cachedScale = scale;
    cachedUnitBaseAlt = unitBaseAlt;
    for (auto& look : shownLooks)
        look.forget();
}

void GainReductionMeterOstrel::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    regenerateCachedImages();
    repaint();
}

void GainReductionMeterOstrel::resized()
{
    regenerateCachedImages();
}

juce::Rectangle<int> GainReductionMeterOstrel::lightBounds (int row, int light) const
{
    const auto side = R (12.0f, scale);
    const auto top = R (32.0f, scale) + (row == 0 ? 0 : R (20.5f, scale));
    // The pitch is scaled once and then multiplied, so neighbouring lights stay equally far apart.
    return { R (32.0f, scale) + light * R (15.0f, scale), top, side, side };
}

void GainReductionMeterOstrel::paint (juce::Graphics& g)
{
    // scale, unitBaseAlt and the strips are public fields; a direct write to them is caught here.
    if (cachedScale != scale || cachedUnitBaseAlt != unitBaseAlt || unlitLights.getBounds() != getLocalBounds()
        || unlitLightsTopSource != topRowUnlitStrip || unlitLightsBottomSource != bottomRowUnlitStrip)
        regenerateCachedImages();

    g.fillAll (juce::Colours::transparentBlack);
    // A context at another pixel density (a scaled display) gets the lights at its own resolution.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        g.drawImageAt (unlitLights, 0, 0);
    else
        drawUnlitLights (g);

    drawGlow (g, 0, gainReductionDb[0]);
    drawGlow (g, 1, gainReductionDb[1]);
    g.setOpacity (1.0f);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < numLights; ++i)
            shownLooks[(size_t) (row * numLights + i)].notePainted (lightLook (row, i));
}

void GainReductionMeterOstrel::drawUnlitLights (juce::Graphics& g) const
{
    if (! topRowUnlitStrip.isValid() || ! bottomRowUnlitStrip.isValid())
        return;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (int i = 0; i < numLights; ++i)
        for (int row = 0; row < 2; ++row)
        {
            const auto light = lightBounds (row, i);
            // Frames are stacked downwards in the strip: light 5 is cut from y = 240.
            g.drawImage (row == 0 ? topRowUnlitStrip : bottomRowUnlitStrip, light.getX(), light.getY(), light.getWidth(),
                         light.getHeight(), 0, unlitFrameSide * i, unlitFrameSide, unlitFrameSide);
        }
}

GainReductionMeterOstrel::LightLook GainReductionMeterOstrel::lightLook (int row, int light) const
{
    // At 3.4 dB lights 0 to 2 clamp to 1, light 3 gets 0.4 and light 4, at -0.6, stays dark.
    const auto reached = juce::jlimit (0.0f, 1.0f, gainReductionDb[row] - (float) light);
    if (reached <= 0.0f)
        return {};
    // Opacities that end in the same eight-bit value count as one look, so tiny drifts cause no
    // repaint.
    const auto eightBits = [] (float opacity) { return juce::Colours::white.withAlpha (opacity).getAlpha(); };
    const auto halo = haloOpacity (reached, unitBaseAlt);
    // These conditions mirror those in drawGlow and must change with them, or the noted look would
    // differ from the drawn one.
    return { halo > 0.01f && haloImage.isValid() ? eightBits (halo) : juce::uint8(),
             dotImage.isValid() ? eightBits (dotOpacity (reached)) : juce::uint8() };
}

juce::Rectangle<int> GainReductionMeterOstrel::glowBounds (int row, int light) const
{
    const auto side = juce::jmax (haloImage.getWidth(), dotImage.getWidth());
    const auto centre = lightBounds (row, light).toFloat().getCentre();
    const auto left = juce::roundToInt (centre.x - (float) side / 2.0f), top = juce::roundToInt (centre.y - (float) side / 2.0f);
    // The unlit light under the glow is repainted with it.
    return juce::Rectangle<int> (left, top, side, side).expanded (1).getUnion (lightBounds (row, light));
}

// gainReductionDb is a plain field, so writing it repaints nothing; this is to be called after the
// write.
void GainReductionMeterOstrel::repaintChangedLights()
{
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < numLights; ++i)
            if (shownLooks[(size_t) (row * numLights + i)].change (lightLook (row, i)))
                repaint (glowBounds (row, i));
}

void GainReductionMeterOstrel::drawGlow (juce::Graphics& g, int row, float valueDb) const
{
    const auto haloHalf = (float) (haloImage.isValid() ? haloImage.getWidth() : 0) / 2.0f;
    const auto dotHalf = (float) (dotImage.isValid() ? dotImage.getWidth() : 0) / 2.0f;

    for (int i = 0; i < numLights; ++i)
    {
        const auto reached = juce::jlimit (0.0f, 1.0f, valueDb - (float) i);
        if (reached <= 0.0f)
            continue;

        // Repainting single lights clips the context to their areas, so the others cost only this
        // test.
        if (! g.clipRegionIntersects (glowBounds (row, i)))
            continue;
        const auto light = lightBounds (row, i).toFloat();
        const auto centre = light.getCentre();

        const auto halo = haloOpacity (reached, unitBaseAlt);
        // The halo goes under the dot. With this cut-off it first shows at a reach of about 0.11,
        // or 0.22 in the alternate theme.
        if (halo > 0.01f && haloImage.isValid())
        {
            g.setOpacity (halo);
            g.drawImageAt (haloImage, juce::roundToInt (centre.x - haloHalf), juce::roundToInt (centre.y - haloHalf));
        }
        if (dotImage.isValid())
        {
            g.setOpacity (dotOpacity (reached));
            g.drawImageAt (dotImage, juce::roundToInt (centre.x - dotHalf), juce::roundToInt (centre.y - dotHalf));
        }
    }
}

bool GainReductionMeterOstrel::hitTest (int x, int y)
{
    return DisplayMouseRelay::isLive (*this, hitLimitY, x, y);
}

void GainReductionMeterOstrel::mouseDown (const juce::MouseEvent& event)
{
    DisplayMouseRelay::press (relayTarget, event);
}

void GainReductionMeterOstrel::mouseUp (const juce::MouseEvent& event)
{
    DisplayMouseRelay::release (relayTarget, event);
}

void GainReductionMeterOstrel::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, hoverKey);
}

void GainReductionMeterOstrel::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, hoverKey);
}
