/*
 * Shows one frame of a vertical filmstrip according to the gain reduction. The owner sets the
 * public fields and calls repaintIfFrameChanged, which compares the frame and theme now due with
 * those last noted; paint works out the same pair and notes it. At a pixel scale of 1 the frame
 * comes from a small cache of scaled images, at other scales straight from the strip.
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
    if (stopped)
        return 0.7f;
    const auto ratio = gainReductionDb / 18.0f;
    // Negative input is caught before pow, which would give NaN, and 18 dB or more reaches the
    // last frame. A reduction of 1.8 dB gives 0.1 to the power 0.12, about 0.76, which is frame 76
    // of 101.
    return ratio < 0.0f ? 0.0f : std::pow (juce::jmin (1.0f, ratio), 0.12f);
}

int GainReductionGlimmetOstrel::frameIndexFor (float level, int frameCount)
{
    // std::round takes an exact half away from zero.
    return juce::jlimit (0, frameCount - 1, (int) std::round (level * (float) (frameCount - 1)));
}

const juce::Image& GainReductionGlimmetOstrel::strip() const
{
    return unitBaseAlt ? processor.glimmetFramesAlt : processor.glimmetFrames;
}

std::pair<int, bool> GainReductionGlimmetOstrel::lookNow() const
{
    const auto& frames = strip();
    if (! frames.isValid())
        return { -1, unitBaseAlt };
    const auto frameCount = juce::jmin (juce::jmax (1, frames.getHeight()), maxFrames);
    // The theme is part of the pair so that switching strips counts as a change even at the same
    // frame number.
    return { frameIndexFor (levelFor (gainReductionDb, animationStopped), frameCount), unitBaseAlt };
}

void GainReductionGlimmetOstrel::repaintIfFrameChanged()
{
    if (shownLook.change (lookNow()))
        repaint();
}

void GainReductionGlimmetOstrel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    const auto look = lookNow();
    shownLook.notePainted (look);
    const auto& frames = strip();
    const auto width = juce::jmax (1, getWidth());
    const auto height = juce::jmax (1, getHeight());

    if (frames.isValid())
    {
        const auto stripHeight = frames.getHeight();
        const auto frameCount = juce::jmin (juce::jmax (1, stripHeight), maxFrames);
        // Frames are stacked downwards: a strip 5050 px high has 101 frames of 50 px, and frame 76
        // starts at row 3800. The count has to be worked out as in lookNow, or the index would
        // point at another frame.
        const auto frameHeight = juce::jmax (1, stripHeight / frameCount);
        // A context at another pixel density (a scaled display) gets the frame at its own resolution.
        if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        {
            g.drawImageAt (scaledFrame (frames, look.first, frameHeight), 0, 0);
            return;
        }
        const auto sourceY = juce::jlimit (0, juce::jmax (0, stripHeight - frameHeight), look.first * frameHeight);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (frames, 0, 0, width, height, 0, sourceY, frames.getWidth(), frameHeight);
        return;
    }

    // Reached just when there is no strip; without a drawing either, the display stays empty.
    if (processor.glimmetFallbackDrawing != nullptr)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        processor.glimmetFallbackDrawing->drawWithin (g, { 0.0f, 0.0f, (float) width, (float) height },
                                                      juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}

void GainReductionGlimmetOstrel::resized()
{
    // The cached images were made for the old size.
    scaledFrames.clear();
}

const juce::Image& GainReductionGlimmetOstrel::scaledFrame (const juce::Image& frames, int frame, int frameHeight)
{
    // Image comparison checks for the same pixel data, not equal contents. Holding the source
    // keeps its data alive, so a new strip cannot turn up at the old address and pass as the same.
    if (frames != scaledFramesSource)
    {
        scaledFrames.clear();
        scaledFramesSource = frames;
    }
    const auto found = std::find_if (scaledFrames.begin(), scaledFrames.end(),
                                     [frame] (const ScaledFrame& f) { return f.frame == frame; });
    if (found != scaledFrames.end())
    {
        // Moves the hit to the back: with frames 3, 7, 9 held, asking for 3 leaves 7, 9, 3. The
        // front is therefore the least recently shown and the one erased when the cache is full.
        std::rotate (found, found + 1, scaledFrames.end());
        return scaledFrames.back().image;
    }

    if (scaledFrames.size() >= maxScaledFrames)
        scaledFrames.erase (scaledFrames.begin());
    // Cleared to transparent, since the frame is blended onto it and may have see-through parts.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    {
        juce::Graphics g (image);
        const auto sourceY = juce::jlimit (0, juce::jmax (0, frames.getHeight() - frameHeight), frame * frameHeight);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (frames, 0, 0, image.getWidth(), image.getHeight(), 0, sourceY, frames.getWidth(), frameHeight);
    }
    scaledFrames.push_back ({ frame, image });
    // The reference holds until the cache next changes, so draw from it at once.
    return scaledFrames.back().image;
}

bool GainReductionGlimmetOstrel::hitTest (int x, int y)
{
    // Points refused here go to whatever component lies beneath.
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
    // Without a tooltip key, hovering is not reported.
    if (tooltipKey.isNotEmpty())
        Widgets::reportHover (onHover, entered, tooltipKey);
}
