#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManagerComponentOstrel;
class VorlaneAudioProcessor;

// The floating "Preset Manager" window around the browser. Its close button only hides it.
class PresetWindow : public juce::DocumentWindow
{
public:
    PresetWindow (VorlaneAudioProcessor& processor, float uiScale);
    ~PresetWindow() override;

    PresetManagerComponentOstrel* presetManagerComponent = nullptr;
    float scale = 1.0f;

    // Sizes the window for the scale about its top-left corner; the same scale at the target size
    // changes nothing.
    void setScale (float newScale);

    static juce::Rectangle<int> targetSize (float scale);

    void closeButtonPressed() override;
};
