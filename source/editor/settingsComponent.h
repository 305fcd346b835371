#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "widgets/PaddedImageButton.h"
#include "widgets/ToggleButton.h"
#include "widgets/TooltipManager.h"

class SettingsStore;
class VorlaneAudioProcessor;

// The settings panel: covers the whole main window, shows five on/off options and a close button,
// and keeps every option in the settings file. Each change is saved at once and then reported
// through the option's callback, which the owner installs. Message thread only.
class settingsComponent : public juce::Component, public juce::Button::Listener
{
public:
    // Takes the settings file from the processor's analytics recorder.
    explicit settingsComponent (VorlaneAudioProcessor& processorToUse);
    // The same with the settings file given; without one the panel stores nothing.
    settingsComponent (VorlaneAudioProcessor& processorToUse, SettingsStore* settingsFile);
    ~settingsComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Scrambles or unscrambles a stored value, the same way the settings store does.
    static juce::String xorEncryptDecrypt (const juce::String& text);

    // min (width / 810, height / 670): the scale the panel draws and lays itself out at.
    float panelScale() const;
    // Where paint centres the title "Settings".
    juce::Rectangle<int> titleBounds() const;

    // Run after the option was stored and saved; an empty callback is skipped.
    std::function<void (bool animationOn)> onStopGlimmetAnimation;
    std::function<void()> onClose;
    std::function<void (bool optedIn)> onShareUsageData;
    std::function<void (bool on)> onSlowDownLights;
    std::function<void (bool on)> onMaxOversamplingOffline;
    std::function<void (bool on)> onHideDriveLevel;

    // The UI scale last applied by the owner, who compares it with the editor's to decide on a new layout.
    float scale = 1.0f;

    Widgets::ToggleButton stopGlimmetAnimationToggle;
    bool backgroundVideoOn = true;
    Widgets::ToggleButton shareUsageDataToggle;
    bool userHasOptedIn = false;
    Widgets::ToggleButton slowDownLightsToggle;
    bool slowDownLightsOn = false;
    Widgets::ToggleButton maxOversamplingOfflineToggle;
    bool maxOversamplingOfflineOn = false;
    Widgets::ToggleButton hideDriveLevelToggle;
    bool hideDriveLevelOn = false;
    TooltipManager tooltipManager;
    PaddedImageButton closeButton;
    VorlaneAudioProcessor& processor;
    SettingsStore* const settings;

    static constexpr int designWidth = 810;
    static constexpr int designHeight = 670;

private:
    bool readPlain (const char* key) const;
    juce::String storedText (const char* key) const;
    bool readBackgroundVideoOn() const;
    bool readUserHasOptedIn() const;
    bool processorMaxOversamplingOffline() const;

    void setUpOption (Widgets::ToggleButton& toggle, const juce::String& text, bool on,
                      std::function<void (bool)> applyClick);
    void store (const char* key, const juce::String& text);
    void rereadOptions();
    void showHover (bool entered, const juce::String& tooltipKey);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (settingsComponent)
};
