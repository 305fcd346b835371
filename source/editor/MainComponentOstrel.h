#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

#include "widgets/OneToOneToggleButton.h"
#include "widgets/SoftSatModeButton.h"
#include "widgets/ToggleButton.h"

class VorlaneAudioProcessor;
class VorlaneAudioProcessorEditor;

// The plug-in window's content: owns, binds and wires every control the user sees.
// Message thread only.
class MainComponentOstrel : public juce::Component,
                            public juce::Timer,
                            public juce::Button::Listener,
                            public juce::Slider::Listener,
                            public juce::ValueTree::Listener
{
public:
    static constexpr int timerIntervalMs = 16;
    static constexpr int numSizeSteps = 8;
    static constexpr float staleLevelPeakDb = -300.0f;
    static constexpr float staleGainReductionDb = -1.0f;

    MainComponentOstrel (VorlaneAudioProcessor& processor,
                         juce::AudioProcessorValueTreeState& parameters,
                         VorlaneAudioProcessorEditor& editor);
    ~MainComponentOstrel() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider*) override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The step 0.6 + 0.2 i nearest to the scale, in single precision; the lower step on a tie.
    static int nearestSizeStepIndex (float scale);
    // The step of the stored "pluginSizeScaler" (1.0 when missing); "100%" without a settings file.
    static int sizeStepIndexForSetting (const juce::PropertySet* settings);

    void setDisplayedSizeScaler (float scale);
    // The window-size chooser's choice: the editor takes the step's scale at once, the processor
    // keeps it for the next editor and the settings the step that fits the display.
    void applyChosenSizeStep (int index);

    // The colour theme in force: the state's "unitBaseAltActive", else the settings default.
    bool isUnitBaseAltActive() const;
    void applyKnobThemeAssets (bool alternate);

    // The soft-saturation section's bypass, flipped in one gesture, with the A/B/C looks following.
    void toggleSoftSatBypass();

    VorlaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    VorlaneAudioProcessorEditor& editor;

    // sizeComboBox (CustomSizeComboBox) is declared here with the choosers.
    juce::Label suggestAStartLabel;
    juce::Label startHereLabel;
    // assistantPanel (AssistantComponent) is declared here with the assistant panel.
    // inputFader and outputFader (MovingParameterOstrel) are declared here with the faders.
    juce::Label limiterLabel;
    // modeSelection, gainReductionGlimmet and gainReductionMeter are declared here with the choosers.
    juce::Label releaseLabel;
    // releaseField (FooterParameterOstrel) is declared here with the footer fields.
    SoftSatModeButton releaseDownButton { "<" };
    SoftSatModeButton releaseUpButton { ">" };
    // balanceKnob, softSatKnob, weightKnob and widthKnob (KnobOstrel) are declared here with the knobs.
    SoftSatModeButton softSatPrevButton { "<" };
    SoftSatModeButton softSatTypeAButton { "A" };
    SoftSatModeButton softSatTypeBButton { "B" };
    SoftSatModeButton softSatTypeCButton { "C" };
    SoftSatModeButton softSatNextButton { ">" };
    juce::ComboBox softSatModeComboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> softSatModeAttachment;
    // stereoLinkField, oversamplingComboBox and ditherComboBox are declared here with their widgets.
    Widgets::ToggleButton matchGainButton;
    Widgets::ToggleButton truePeakAwareButton;
    Widgets::ToggleButton limiterDevButton;
    OneToOneToggleButton oneToOneButton;
    // thresholdAttachment, outputAttachment, stereoLinkAttachment and releaseAttachment go here.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> matchGainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> truePeakAwareAttachment;
    // Stays empty: the state holds no "limiterDevMode" parameter.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> limiterDevAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> oneToOneAttachment;
    // balanceAttachment, softSatAttachment, weightAttachment and widthAttachment go here.

    juce::Font rethinkSansExtraBoldOptions;
    juce::Font interTightRegularOptions;
    juce::Font alteHaasGroteskBoldOptions;
    juce::Font rethinkSansBoldOptions;
    juce::Font rethinkSansRegularOptions;

    std::atomic<bool> isShuttingDown { false };
    bool unitBaseAltShown = false;

    juce::Image windowBackgroundImage, unitBaseImage, unitBaseAltImage, limiterCaptionImage, releaseCaptionImage,
        leftArrowImage, rightArrowImage, grMeterCaptionImage, grMeterTrackImage, grMeterTrackAltImage, logoImage,
        logoBypassedImage, logoAltImage, logoBypassedAltImage, submarkImage, inputFaderPointerImage,
        outputFaderPointerImage, suggestAStartIconImage;

    juce::Array<float> trackedParameterValues;

    double lastTickMs = 0.0;
    bool hostAppWasActive = true;
    double smoothedTickMs = 16.0;
    int meterRepaintCounter = 0;
    int meterRepaintInterval = 1;
    int meterRepaintSlowdownTicks = 0;
    int tickWarmupCount = 0;

private:
    void seedThemeProperty();
    void loadFonts();
    void copyPanelImages();
    void configureSignalPathControls();
    void configureReleaseStepButtons();
    void configureSoftSatButtons();
    void configureSoftSatModeChooser();
    void configureSuggestAStartLabel();
    void configureStartHereLabel();
    void configureToggle (Widgets::ToggleButton& toggle, const juce::String& text, const juce::String& tooltipKey);
    void configureOneToOneToggle();
    void discardStaleMeterPeaks();
    void syncSoftSatTypeButtons();
    // Flips a section's bypass parameter in one host gesture: the new state, nothing when missing.
    std::optional<bool> flipSectionBypass (const juce::String& bypassParameterId);
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bindButton (const juce::String& parameterId,
                                                                                      juce::Button& button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponentOstrel)
};
