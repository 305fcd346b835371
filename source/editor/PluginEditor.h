#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MainComponentOstrel.h"

class VorlaneAudioProcessor;

// Every text entry inside the editor shows a white caret.
class WhiteCaretLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WhiteCaretLookAndFeel();
    ~WhiteCaretLookAndFeel() override;
};

class VorlaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorlaneAudioProcessorEditor (VorlaneAudioProcessor& owner);
    ~VorlaneAudioProcessorEditor() override;

    static constexpr int designWidth = 810;
    static constexpr int designHeight = 670;
    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 2.0f;
    static constexpr int firstRefreshDelayMs = 50;
    static constexpr int secondRefreshDelayMs = 250;

    // The wanted scale, limited to 0.6..2.0 and then lowered to the largest
    // step at which the window fits the display it is mostly on.
    float getConstrainedSizeScaler (float wantedScale) const;
    // The same for a display's usable area.
    static float fitScaleToArea (float wantedScale, juce::Rectangle<int> usableArea);

    // The display with the largest overlap, the later one on a tie (so the last one when nothing
    // overlaps); the primary one when the area is empty or the list is. Null when there is none.
    static const juce::Displays::Display* chooseDisplay (juce::Rectangle<int> screenArea,
                                                         const juce::Array<juce::Displays::Display>& displays,
                                                         const juce::Displays::Display* primary);
    // The user area, or the total area when the user area is empty; nothing without a display.
    static juce::Rectangle<int> usableAreaOf (const juce::Displays::Display* display);

    // Repaints now and again after 50 and 250 ms, for hosts that show a stale window.
    void refreshAfterHostDisplayChange();

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    float scale = 1.0f;
    const int baseWidth = designWidth;
    const int baseHeight = designHeight;
    VorlaneAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& parameters;
    MainComponentOstrel mainComponent;
    WhiteCaretLookAndFeel whiteCaretLookAndFeel;

private:
    float initialScale() const;
    void repaintNow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneAudioProcessorEditor)
};
