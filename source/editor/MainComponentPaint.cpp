#include "editor/MainComponentOstrel.h"

#include <thread>

#include "editor/MainWindowLayout.h"
#include "editor/MeterScales.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int maxBackdropBands = 4;
const juce::Colour meterTrackColour (0xff181818);
const juce::Colour levelBarBottomColour (0xff5b69c9);
const juce::Colour levelBarTopColour (0xff8c9beb);
const juce::Colour bypassedBarBottomColour (0xff606060);
const juce::Colour bypassedBarTopColour (0xff9e9e9e);
const juce::Colour versionTextColour (0xffe6e6e6);
const juce::Colour driveCaptionBypassedColour (0xff808080);
// A partial paint must leave no more than this many pixels uncovered at any edge to count as whole.
constexpr int wholeWindowEdgeSlack = 4;
constexpr int maxDeferredThemePaints = 8;

// The whole image stretched into the area with high resampling quality; nothing for an empty image
// or an area below one pixel.
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                    juce::Graphics::ResamplingQuality quality = juce::Graphics::highResamplingQuality)
{
    g.setImageResamplingQuality (quality);
    Widgets::drawImageInto (g, image, area);
}
} // namespace

bool MainComponentOstrel::isGloballyBypassed() const
{
    return VorlaneAudioProcessor::readRaw (processor.slots.globalBypassed, 0.0f) > 0.5f;
}

juce::Font MainComponentOstrel::fontAt (const juce::Font& face, float pointHeight, float kerning) const
{
    return face.withPointHeight (pointHeight * editor.scale).withExtraKerningFactor (kerning);
}

void MainComponentOstrel::paint (juce::Graphics& g)
{
    applyPendingTheme (g);
    const bool bypassed = isGloballyBypassed();
    const bool picturesInBackdrop = paintUnitBase (g);
    if (! picturesInBackdrop)
        drawCaptionPictures (g);
    paintReleaseControls (g);
    if (! picturesInBackdrop)
        drawLowerPictures (g);
    paintLogoAndMarks (g);
    paintVersionText (g);
    paintLoudnessBlock (g, bypassed);
    if (! hideDriveLevel)
        paintDriveDisplay (g, bypassed);
    paintLevelMeters (g, bypassed);
    paintFaderPointers (g);
}

// A theme switch waits for a paint of the whole window, so no frame shows the unit in one theme
// and the meters' tiles in the other; after eight partial paints it goes ahead anyway.
void MainComponentOstrel::applyPendingTheme (juce::Graphics& g)
{
    const bool wanted = isUnitBaseAltActive();
    if (wanted == unitBaseAltShown)
    {
        themeDeferredPaintCount = 0;
        return;
    }

    const auto clip = g.getClipBounds();
    const bool coversWindow = clip.getX() <= wholeWindowEdgeSlack && clip.getY() <= wholeWindowEdgeSlack
                              && clip.getRight() >= juce::jmax (0, getWidth() - 2 * wholeWindowEdgeSlack) + wholeWindowEdgeSlack
                              && clip.getBottom() >= juce::jmax (0, getHeight() - 2 * wholeWindowEdgeSlack) + wholeWindowEdgeSlack;
    if (coversWindow)
    {
        applyShownTheme (wanted);
        return;
    }

    if (themeDeferredPaintCount++ >= maxDeferredThemePaints)
        applyShownTheme (wanted);
    repaint (getLocalBounds());
}

void MainComponentOstrel::applyShownTheme (bool alternate)
{
    themeDeferredPaintCount = 0;
    unitBaseAltShown = alternate;
    applyKnobThemeAssets (alternate);
    gainReductionMeter.unitBaseAlt = alternate;
    gainReductionGlimmet.unitBaseAlt = alternate;
}

void MainComponentOstrel::drawQuarterImage (juce::Graphics& g, const juce::Image& image, float designX, float designY)
{
    if (! image.isValid())
        return;
    drawStretched (g, image, quarterImageBounds (image, designX, designY));
}

juce::Rectangle<int> MainComponentOstrel::quarterImageBounds (const juce::Image& image, float designX, float designY) const
{
    const float s = editor.scale;
    return { Widgets::R (designX, s), Widgets::R (designY, s), Widgets::quarterScaled (image.getWidth(), s),
             Widgets::quarterScaled (image.getHeight(), s) };
}

// Scaling the 4x window and unit pictures with high quality is most of a paint's cost, and the
// meters repaint many times a second: the backdrop is drawn once per size and theme and copied
// from then on, with the caption, arrow and track pictures when none of them lies under the
// release controls drawn between them. A context that paints at another pixel density (a scaled
// display) gets the pictures drawn directly, at its own resolution. True when the pictures came
// with the backdrop.
bool MainComponentOstrel::paintUnitBase (juce::Graphics& g)
{
    const auto& unitBase = unitBaseAltShown && unitBaseAltImage.isValid() ? unitBaseAltImage : unitBaseImage;
    const auto extra = unitBaseAltShown ? processor.altThemeExtraImage : juce::Image();
    if (getWidth() <= 0 || getHeight() <= 0 || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        drawBackdrop (g, unitBase, extra, false);
        return false;
    }

    const bool withPictures = picturesCanGoWithBackdrop();
    const std::vector<juce::Image> sources { windowBackgroundImage, unitBase, extra, limiterCaptionImage,
                                             releaseCaptionImage, leftArrowImage, rightArrowImage, grMeterCaptionImage,
                                             gainReductionTrack() };
    const auto trackArea = gainReductionTrackBounds();
    auto& cache = backdropCache;
    if (cache.image.getBounds() != getLocalBounds() || cache.scale != editor.scale || cache.sources != sources
        || cache.trackArea != trackArea || cache.withPictures != withPictures)
    {
        cache = { juce::Image (juce::Image::RGB, getWidth(), getHeight(), false), editor.scale, sources, trackArea,
                  withPictures };
        drawBackdropInBands (cache.image, unitBase, extra, withPictures);
    }
    g.drawImageAt (cache.image, 0, 0);
    return withPictures;
}

bool MainComponentOstrel::picturesCanGoWithBackdrop() const
{
    const auto release = computeReleaseControlsLayout (editor.scale, leftArrowImage, rightArrowImage);
    for (const auto& lower : { quarterImageBounds (leftArrowImage, 270.25f, 522.0f),
                               quarterImageBounds (rightArrowImage, 355.0f, 522.0f),
                               quarterImageBounds (grMeterCaptionImage, 148.5f, 268.0f), gainReductionTrackBounds() })
        for (const auto& control : { release.valueField, release.downArrow, release.upArrow })
            if (lower.intersects (control))
                return false;
    return true;
}

// Scaling the pictures is most of the first paint after a size or theme change, so bands of the
// backdrop are drawn side by side on a few threads while the message thread waits for them. Each
// band goes into a picture of its own and is copied into the target afterwards: every drawing
// into a picture notifies that picture's listeners, whose list the framework leaves unguarded
// against other threads, and bands drawn into one picture at once corrupt it.
void MainComponentOstrel::drawBackdropInBands (juce::Image& target, const juce::Image& unitBase, const juce::Image& extra,
                                                bool withPictures)
{
    const int bands = juce::jlimit (1, maxBackdropBands, juce::SystemStats::getNumCpus());
    const int bandHeight = (target.getHeight() + bands - 1) / bands;
    std::vector<juce::Image> bandPictures;
    for (int top = 0; top < target.getHeight(); top += bandHeight)
        bandPictures.emplace_back (target.getFormat(), target.getWidth(), juce::jmin (bandHeight, target.getHeight() - top),
                                   false);
    const auto drawBand = [&, bandHeight] (size_t band) {
        juce::Graphics g (bandPictures[band]);
        g.setOrigin (0, -(int) band * bandHeight);
        drawBackdrop (g, unitBase, extra, withPictures);
    };
    std::vector<std::thread> helpers;
    for (size_t band = 1; band < bandPictures.size(); ++band)
        helpers.emplace_back (drawBand, band);
    drawBand (0);
    for (auto& helper : helpers)
        helper.join();

    juce::Graphics g (target);
    for (size_t band = 0; band < bandPictures.size(); ++band)
        g.drawImageAt (bandPictures[band], 0, (int) band * bandHeight);
}

void MainComponentOstrel::drawBackdrop (juce::Graphics& g, const juce::Image& unitBase, const juce::Image& extra,
                                        bool withPictures)
{
    g.fillAll (juce::Colours::black);
    drawStretched (g, windowBackgroundImage, getLocalBounds());
    drawStretched (g, unitBase, getUnitBaseBounds());
    drawQuarterImage (g, extra, 170.75f, 357.25f);
    if (! withPictures)
        return;
    drawCaptionPictures (g);
    drawLowerPictures (g);
}

void MainComponentOstrel::drawCaptionPictures (juce::Graphics& g)
{
    drawQuarterImage (g, limiterCaptionImage, 146.0f, 196.75f);
    drawQuarterImage (g, releaseCaptionImage, 294.25f, 196.75f);
}

// The soft-saturation arrows, the gain-reduction caption and the track, drawn after the release controls.
void MainComponentOstrel::drawLowerPictures (juce::Graphics& g)
{
    drawQuarterImage (g, leftArrowImage, 270.25f, 522.0f);
    drawQuarterImage (g, rightArrowImage, 355.0f, 522.0f);
    drawQuarterImage (g, grMeterCaptionImage, 148.5f, 268.0f);
    paintGainReductionTrack (g);
}

void MainComponentOstrel::paintReleaseControls (juce::Graphics& g)
{
    const auto release = computeReleaseControlsLayout (editor.scale, leftArrowImage, rightArrowImage);
    if (! release.valueField.isEmpty())
    {
        g.setColour (juce::Colours::black);
        g.fillRect (release.valueField);
    }
    g.setColour (juce::Colours::white);
    g.setFont (fontAt (alteHaasGroteskBoldOptions, 15.35f, 0.0f));
    g.drawText (juce::String (releaseField.slider.getValue(), releaseField.decimals), release.valueField.toFloat(),
                juce::Justification::centredTop, false);
    drawStretched (g, leftArrowImage, release.downArrow);
    drawStretched (g, rightArrowImage, release.upArrow);
}

const juce::Image& MainComponentOstrel::gainReductionTrack() const
{
    return unitBaseAltShown && grMeterTrackAltImage.isValid() ? grMeterTrackAltImage : grMeterTrackImage;
}

void MainComponentOstrel::paintGainReductionTrack (juce::Graphics& g)
{
    const auto& track = gainReductionTrack();
    if (track.isValid())
        drawStretched (g, track, gainReductionTrackBounds(), juce::Graphics::mediumResamplingQuality);
}

// The strip under the glow meter's lights, centred half a unit below the middle of its band.
juce::Rectangle<int> MainComponentOstrel::gainReductionTrackBounds() const
{
    const auto& track = gainReductionTrack();
    if (! track.isValid())
        return {};
    const float s = editor.scale;
    const int d = juce::roundToInt (s + s);
    const int h = juce::jmax (1, Widgets::quarterScaled (track.getHeight(), s));
    const int w = juce::jmax (1, Widgets::quarterScaled (track.getWidth(), s) + d);
    const int x = Widgets::R (135.25f, s) + d;
    const auto bodyTop = (float) (gainReductionMeter.getY() + Widgets::R (32.0f, s));
    const float y = (((float) Widgets::R (20.5f, s) + bodyTop + 6.0f * s) + (6.0f * s + bodyTop)) * 0.5f + 0.5f * s
                    - 0.5f * (float) h;
    return { x, juce::roundToInt (y), w, h };
}

void MainComponentOstrel::paintLogoAndMarks (juce::Graphics& g)
{
    const bool bypassedLook = bypassButton.getToggleState();
    shownAreas.logoBypassed.notePainted (bypassedLook);
    const auto& defaultLogo = bypassedLook ? logoBypassedImage : logoImage;
    const auto& alternateLogo = bypassedLook ? logoBypassedAltImage : logoAltImage;
    drawQuarterImage (g, unitBaseAltShown && alternateLogo.isValid() ? alternateLogo : defaultLogo, 340.25f, 321.0f);
    drawQuarterImage (g, submarkImage, 770.5f, 653.75f);

    if (! suggestAStartIconImage.isValid() || g.getClipBounds().isEmpty())
        return;
    const float s = editor.scale;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (suggestAStartIconImage,
                            juce::AffineTransform::scale (0.25f * s).translated (529.0f * s, 5.5f * s));
}

void MainComponentOstrel::paintVersionText (juce::Graphics& g)
{
    const float s = editor.scale;
    g.setColour (versionTextColour);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 11.8f, 0.02f));
    g.drawText ("Version " + processor.pluginVersion,
                juce::Rectangle<int> (Widgets::R (7.75f, s), Widgets::R (4.5f, s), Widgets::R (75.0f, s), Widgets::R (14.5f, s))
                    .toFloat(),
                juce::Justification::topLeft, false);
}

void MainComponentOstrel::paintLoudnessBlock (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    const auto area = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, w, h).toFloat(); };

    g.setColour (juce::Colours::white);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 17.97f, 0.0f));
    g.drawText (TRANS ("LOUDNESS"), area (R (318.5f, s), R (39.5f, s), R (173.0f, s), R (32.5f, s)),
                juce::Justification::centredTop, true);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 17.0f, 0.018f));
    g.drawText (TRANS ("Short Term"), area (R (139.0f, s) + 1, R (83.75f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);
    g.drawText (TRANS ("Integrated"), area (R (324.0f, s), R (83.75f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);
    g.drawText (TRANS ("True Peak"), area (R (501.75f, s), R (84.0f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);

    // While bypassed the numbers describe what comes in, as that is what the host hears.
    const auto& meter = bypassed ? processor.inputLoudnessMeter : processor.outputLoudnessMeter;
    loudnessReadouts.update (meter.shortTermLoudness.load(), meter.integratedLoudness.load(),
                             processor.truePeakMaxDb.load());
    const std::array<juce::String, 3> texts { loudnessReadouts.shortTermText(), loudnessReadouts.integratedText(),
                                              loudnessReadouts.truePeakText() };
    shownAreas.readouts.notePainted (texts);
    paintReadoutNumber (g, texts[0], area (R (139.25f, s) + 1, R (108.25f, s), R (162.0f, s), R (31.0f, s)));
    paintReadoutNumber (g, texts[1], area (R (324.0f, s), R (109.25f, s), R (162.0f, s), R (31.0f, s)));
    paintReadoutNumber (g, texts[2], area (R (501.75f, s), R (108.25f, s), R (162.0f, s), R (31.0f, s)));
}

// A leading minus or the lone dash is set in the caption face; the digits in the readout face.
void MainComponentOstrel::paintReadoutNumber (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    if (text.isEmpty())
        return;

    const auto digits = fontAt (alteHaasGroteskBoldOptions, 23.0f, 0.0f);
    juce::AttributedString number;
    number.setJustification (juce::Justification::centredTop);
    if (text.startsWithChar ('-'))
    {
        number.append (text.substring (0, 1), fontAt (rethinkSansExtraBoldOptions, 23.0f, 0.02f), juce::Colours::white);
        if (text.length() > 1)
            number.append (text.substring (1), digits, juce::Colours::white);
    }
    else
    {
        number.append (text, digits, juce::Colours::white);
    }
    number.draw (g, area);
}

void MainComponentOstrel::paintDriveDisplay (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    g.setColour (bypassed ? driveCaptionBypassedColour : juce::Colours::white);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 13.16f, 0.02f));
    g.drawText ("Drive Level", juce::Rectangle<int> (R (714.25f, s), R (71.5f, s), R (74.0f, s), R (17.5f, s)).toFloat(),
                juce::Justification::topLeft, true);

    const juce::Rectangle<int> track (R (715.25f, s), R (98.75f, s), R (64.0f, s), R (2.0f, s));
    g.setColour (meterTrackColour);
    g.fillRoundedRectangle (track.toFloat(), 2.0f * s);

    const int filled = driveLookNow (bypassed).second;
    shownAreas.drive.notePainted ({ bypassed, filled });
    if (filled <= 0)
        return;
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (track.withWidth (filled).toFloat(), 2.0f * s);
}

void MainComponentOstrel::paintLevelMeters (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    const auto unitBase = getUnitBaseBounds();
    const auto bottom = (float) unitBase.getBottom();
    const auto width = (float) R (9.0f, s);
    const auto bottomColour = bypassed ? bypassedBarBottomColour : levelBarBottomColour;
    const auto topColour = bypassed ? bypassedBarTopColour : levelBarTopColour;

    // Input pair, then output pair: each pair's tracks under its bars.
    for (int first : { 0, 2 })
    {
        // A tall rounded shape costs its whole height even where it is clipped away.
        g.setColour (meterTrackColour);
        for (int k = first; k < first + 2; ++k)
            if (g.clipRegionIntersects (levelMeterColumn (k)))
                g.fillRoundedRectangle (levelMeterColumn (k).toFloat(), s);

        for (int k = first; k < first + 2; ++k)
        {
            const auto look = levelBarLook (k, bypassed);
            shownAreas.levelBars[(size_t) k].notePainted (look);
            const float h = look.second;
            if (! MeterScales::isLevelBarDrawn (h) || ! g.clipRegionIntersects (levelMeterColumn (k)))
                continue;
            const auto left = (float) levelMeterColumn (k).getX();
            const float centreX = left + width / 2.0f;
            g.setGradientFill ({ bottomColour, centreX, bottom, topColour, centreX, bottom - h, false });
            g.fillRoundedRectangle (left, bottom - h, width, h, juce::jmin (h / 2.0f, s));
        }
    }
}

void MainComponentOstrel::paintFaderPointers (juce::Graphics& g)
{
    const float s = editor.scale;
    const std::tuple<const juce::Image*, const MovingParameterOstrel*, float> pointers[] {
        { &inputFaderPointerImage, &inputFader, 27.0f }, { &outputFaderPointerImage, &outputFader, 772.5f }
    };
    for (size_t side = 0; side < std::size (pointers); ++side)
    {
        const auto& [image, fader, designLeft] = pointers[side];
        const int top = pointerTop (*fader);
        shownAreas.pointerTops[side].notePainted (top);
        if (! image->isValid())
            continue;
        drawStretched (g, *image, { Widgets::R (designLeft, s), top, Widgets::quarterScaled (image->getWidth(), s),
                                    Widgets::quarterScaled (image->getHeight(), s) });
    }
}
