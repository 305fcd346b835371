#pragma once

#include "assistant/AssistantComponent.h"
#include "widgets/ToggleButton.h"

class VorlaneAudioProcessor;

// What the main window does for the assistant panel, until the real one exists: it builds the
// panel hidden and in front, gives it the scale and then its whole area on every layout, runs
// the opening sequence, and keeps a visible panel in front of the controls its stacking pass
// raises. One footer control stands for everything beneath the panel.
class StandInMainWindow : public juce::Component
{
public:
    explicit StandInMainWindow (VorlaneAudioProcessor& processor, float initialScale = 1.0f);

    // The editor's new scale: the window takes R(810 s) x R(670 s) and lays itself out.
    void setScale (float newScale);
    void resized() override;

    // A click on "Suggest A Start": nothing while the panel is open.
    void openAssistant();

    VorlaneAudioProcessor& processor;
    Widgets::ToggleButton footerControl;
    AssistantComponent assistantPanel;
    float scale = 1.0f;
};
