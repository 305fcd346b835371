#pragma once

#include "widgets/ShownState.h"
#include "widgets/WidgetConventions.h"

class VorlaneAudioProcessor;

// The product emblem, one frame of its theme's filmstrip chosen by the gain reduction on a strongly
// compressed curve; a fixed frame while the animation is stopped; the vector emblem without a strip.
class GainReductionGlimmetOstrel : public juce::Component
{
public:
    static constexpr int maxFrames = 101;

    explicit GainReductionGlimmetOstrel (VorlaneAudioProcessor& processorToShow);
    ~GainReductionGlimmetOstrel() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // 0 to 1: the position along the filmstrip for a gain reduction.
    static float levelFor (float gainReductionDb, bool animationStopped);
    // The frame of a strip with that many frames shown at the level.
    static int frameIndexFor (float level, int frameCount);

    // Repaints only when the frame to show (or the theme's strip) changed since it was last asked to.
    void repaintIfFrameChanged();

    HoverCallback onHover;
    juce::String tooltipKey;
    // The limiter-mode chooser beside the emblem; it may go first.
    juce::Component::SafePointer<juce::Component> relayTarget;
    VorlaneAudioProcessor& processor;
    float gainReductionDb = 0.0f;
    bool animationStopped = false;
    bool unitBaseAlt = false;
    float hitLimitY = -1.0f;

private:
    // The strip's frame a paint shows now, with the theme that picks the strip; -1 without a strip.
    std::pair<int, bool> lookNow() const;
    const juce::Image& strip() const;
    // The frame scaled to the display's size, made once and kept while the strip and size stay.
    const juce::Image& scaledFrame (const juce::Image& frames, int frame, int frameHeight);
    void report (bool entered) const;

    ShownState<std::pair<int, bool>> shownLook;
    struct ScaledFrame
    {
        int frame;
        juce::Image image;
    };
    // Most recently shown last; music visits a few dozen frames, so older ones make room.
    std::vector<ScaledFrame> scaledFrames;
    juce::Image scaledFramesSource;
    static constexpr size_t maxScaledFrames = 40;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionGlimmetOstrel)
};
