/*
 * Shows the emblem picture that matches the current gain reduction. A paint turns the decibel
 * value into a level from 0 to 1 with levelFor, the level into a frame number with frameIndexFor,
 * and copies that slice of a vertical filmstrip over the component. Pointer presses are handed to
 * DisplayMouseRelay and hover changes to the owner's callback.
 */
#include "widgets/GainReductionGlimmetOstrel.h"

#include "processor/PluginProcessor.h"
#include "widgets/DisplayMouseRelay.h"
#include "widgets/UnitBaseAltFlag.h"

GainReductionGlimmetOstrel::GainReductionGlimmetOstrel (VorlaneAudioProcessor& processorToShow)
    : processor (processorToShow), unitBaseAlt (isUnitBaseAltActive (processorToShow.apvts))
{
}

GainReductionGlimmetOstrel::~GainReductionGlimmetOstrel() = default;

float GainReductionGlimmetOstrel::levelFor (float gainReductionDb, bool stopped)
{
    // The fixed 0.7 lands on frame 70 of a 101-frame strip, whatever the gain reduction is.
    if (stopped)
        return 0.7f;
    const auto ratio = gainReductionDb / 18.0f;
    // The small exponent spends most of the scale on the first decibel: 1 dB gives about 0.71, 9
    // dB about 0.92. Negative input is caught before the power, which would yield NaN for it.
    return ratio < 0.0f ? 0.0f : std::pow (juce::jmin (1.0f, ratio), 0.12f);
}

int GainReductionGlimmetOstrel::frameIndexFor (float level, int frameCount)
{
    // std::round takes an exact half away from zero.
    return juce::jlimit (0, frameCount - 1, (int) std::round (level * (float) (frameCount - 1)));
}

void GainReductionGlimmetOstrel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    const auto level = levelFor (gainReductionDb, animationStopped);
    const auto& strip = unitBaseAlt ? processor.glimmetFramesAlt : processor.glimmetFrames;
    const auto width = juce::jmax (1, getWidth());
    const auto height = juce::jmax (1, getHeight());

    if (strip.isValid())
    {
        const auto stripHeight = strip.getHeight();
        // A strip lower than 101 pixels counts as one frame per pixel row, so the frame height
        // below does not drop to zero. A strip 10100 high holds 101 frames of 100 pixels, and
        // level 0.92 starts at row 9200.
        const auto frameCount = juce::jmin (juce::jmax (1, stripHeight), maxFrames);
        const auto frameHeight = juce::jmax (1, stripHeight / frameCount);
        const auto sourceY = juce::jlimit (0, juce::jmax (0, stripHeight - frameHeight),
                                           frameIndexFor (level, frameCount) * frameHeight);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (strip, 0, 0, width, height, 0, sourceY, strip.getWidth(), frameHeight);
        return;
    }

    if (processor.glimmetFallbackDrawing != nullptr)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        processor.glimmetFallbackDrawing->drawWithin (g, { 0.0f, 0.0f, (float) width, (float) height },
                                                      juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}

void GainReductionGlimmetOstrel::resized()
{
}

bool GainReductionGlimmetOstrel::hitTest (int x, int y)
{
    return DisplayMouseRelay::isLive (*this, hitLimitY, x, y);
}

void GainReductionGlimmetOstrel::mouseDown (const juce::MouseEvent& event)
{
    DisplayMouseRelay::press (relayTarget, event);
}

void GainReductionGlimmetOstrel::mouseUp (const juce::MouseEvent& event)
{
    DisplayMouseRelay::release (relayTarget, event);
}

void GainReductionGlimmetOstrel::mouseEnter (const juce::MouseEvent&)
{
    report (true);
}

void GainReductionGlimmetOstrel::mouseExit (const juce::MouseEvent&)
{
    report (false);
}

void GainReductionGlimmetOstrel::report (bool entered) const
{
    if (tooltipKey.isNotEmpty())
        Widgets::reportHover (onHover, entered, tooltipKey);
}
