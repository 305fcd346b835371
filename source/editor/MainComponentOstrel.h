#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "assistant/AssistantComponent.h"
#include "editor/LoudnessReadouts.h"
#include "editor/MessageLoopTimer.h"
#include "editor/MeterBallistics.h"
#include "editor/OneToOneLink.h"
#include "editor/PresetNavigator.h"
#include "editor/settingsComponent.h"
#include "presets/PresetWindow.h"
#include "widgets/BypassIconButton.h"
#include "widgets/BypassOverlayComponent.h"
#include "widgets/CustomDitherComboBox.h"
#include "widgets/CustomOSComboBox.h"
#include "widgets/CustomSizeComboBox.h"
#include "widgets/FooterParameterOstrel.h"
#include "widgets/GainReductionGlimmetOstrel.h"
#include "widgets/GainReductionMeterOstrel.h"
#include "widgets/InvisibleHitAreaButton.h"
#include "widgets/KnobOstrel.h"
#include "widgets/ModeSelectionComponent.h"
#include "widgets/MovingParameterOstrel.h"
#include "widgets/OneToOneToggleButton.h"
#include "widgets/PresetNavButton.h"
#include "widgets/ShownState.h"
#include "widgets/SettingsIconButton.h"
#include "widgets/SoftSatModeButton.h"
#include "widgets/SubmarkPopUpOverlayComponent.h"
#include "widgets/ToggleButton.h"
#include "widgets/TooltipManager.h"
#include "widgets/TooltipOverlayComponent.h"
#include "widgets/TooltipsToggleButton.h"
#include "widgets/UnitColorSwitchIconButton.h"

class VorlaneAudioProcessor;
class VorlaneAudioProcessorEditor;

// The plug-in window's content: owns, binds and wires every control the user sees.
// Message thread only.
class MainComponentOstrel : public juce::Component,
                            public MessageLoopTimer,
                            public juce::Button::Listener,
                            public juce::Slider::Listener,
                            public juce::ValueTree::Listener
{
public:
    static constexpr int timerIntervalMs = 16;
    static constexpr int numSizeSteps = 8;
    static constexpr float staleLevelPeakDb = -300.0f;
    static constexpr float staleGainReductionDb = -1.0f;
    static constexpr int numTooltipOverlays = 23;
    // Hover areas by index.
    enum TooltipOverlayIndex
    {
        inputMetersOverlay,
        outputMetersOverlay,
        shortTermOverlay,
        integratedOverlay,
        truePeakOverlay,
        loudnessTextBoxOverlay,
        driveMeterOverlay,
        limiterOverlay,
        presetSelectorOverlay,
        prevPresetOverlay,
        nextPresetOverlay,
        versionAreaOverlay,
        suggestAStartOverlay,
        softSatTypeOverlay,
        glimmetOverlay,
        bypassOverlayStrip,
        settingsMenuOverlay,
        tooltipsOverlay,
        presetMenuIconOverlay,
        oversamplingOverlay,
        ditherOverlay,
        logoOverlay,
        abSwitchOverlay
    };

    MainComponentOstrel (VorlaneAudioProcessor& processor,
                         juce::AudioProcessorValueTreeState& parameters,
                         VorlaneAudioProcessorEditor& editor);
    ~MainComponentOstrel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider*) override {}
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void mouseDown (const juce::MouseEvent& event) override;

    // The step 0.6 + 0.2 i nearest to the scale, in single precision; the lower step on a tie.
    static int nearestSizeStepIndex (float scale);
    // The step of the stored "pluginSizeScaler" (1.0 when missing); "100%" without a settings file.
    static int sizeStepIndexForSetting (const juce::PropertySet* settings);

    // On only for the stored text "true" exactly; on when the key or the settings file is missing.
    static bool tooltipsEnabledForSetting (const juce::PropertySet* settings);

    void setDisplayedSizeScaler (float scale);
    // The window-size chooser's choice: the editor takes the step's scale at once, the processor
    // keeps it for the next editor and the settings the step that fits the display.
    void applyChosenSizeStep (int index);

    // The colour theme in force: the state's "unitBaseAltActive", else the settings default.
    bool isUnitBaseAltActive() const;
    void applyKnobThemeAssets (bool alternate);
    // The active A/B slot's letter emphasised, the other and the separator plain.
    void applyABStateFonts();

    // Makes the framework deliver the pointer's position again once the current event is done, so
    // whatever a veil change uncovered or covered takes over the hover.
    void refreshHoverAfterBypassChange();
    void mouseEnter (const juce::MouseEvent& event) override;

    void updatePresetNameDisplay();
    void cacheTrackedPresetParameterValues();
    void navigateToPrevPreset();
    void navigateToNextPreset();

    // Every hover report of the window: shown only while the tooltips icon is on; a leave always
    // lets a showing tooltip fade.
    void routeHover (bool entered, const juce::String& tooltipKey);
    // The Suggest A Start panel's opening; nothing while it is open.
    void openAssistantPanel();
    // The soft-saturation selector's button under a point of its hover area, or none.
    juce::Component* softSatButtonAt (juce::Point<int> pointInArea);

    // Where the unit-base picture is drawn and beside which the level meters stand.
    juce::Rectangle<int> getUnitBaseBounds() const;
    // The logo's area; empty without any logo picture.
    juce::Rectangle<int> getLogoRepaintBounds() const;
    // The column in which level meter k (input L, input R, output L, output R) draws its track and bar.
    juce::Rectangle<int> levelMeterColumn (int meter) const;
    // A visible settings or assistant panel back in front of everything, with keyboard focus:
    // whoever reorders the children calls this last.
    void keepOpenPanelsInFront();

    // A section's bypass, flipped in one gesture, with its knob's lights (and for soft saturation
    // the A/B/C buttons) showing the new state.
    void toggleSectionBypass (KnobOstrel& knob, const juce::String& bypassParameterId);

    // Interaction handlers.
    // The 1:1 link's threshold-to-output direction: output = -threshold while 1:1 is on.
    void syncOutputToThreshold();
    // The logo click.
    void switchUnitTheme();
    // The press on the A/B letters; with Ctrl the side being entered becomes a copy of the one left.
    void switchABSide (const juce::MouseEvent& event);
    // Shows the START HERE hint once per window; nothing calls it yet.
    void beginStartHereTooltipFadeIn();

    // Preset header and navigation.
    static constexpr std::array<const char*, 19> kPresetTrackedParameterIds {
        "threshold", "release", "modeChoice", "balance", "balanceBypassed", "softSat", "softSatBypassed",
        "softSatMode", "weight", "weightBypassed", "width", "widthBypassed", "output", "stereoLink",
        "truePeakAware", "matchGainButton", "ditherMode", "oversampling", "limiterDevMode"
    };
    // The tracked IDs' normalised values in list order; 0 for an ID that names no parameter.
    juce::Array<float> currentTrackedPresetParameterValues() const;
    static juce::Array<juce::File> getAllPresetsInOrder();
    int findCurrentPresetIndex (const juce::Array<juce::File>& presets) const;
    // The browser's report that a preset was loaded, saved, renamed or deleted.
    void presetChanged();
    // "*" after the name: a tracked parameter changed since the preset was loaded.
    void markPresetModified();

    VorlaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    VorlaneAudioProcessorEditor& editor;

    // Every attachment below is declared after the control it binds, so it goes first.
    CustomSizeComboBox sizeComboBox;
    juce::Label suggestAStartLabel;
    juce::Label startHereLabel;
    AssistantComponent assistantPanel;
    MovingParameterOstrel inputFader;
    MovingParameterOstrel outputFader;
    juce::Label limiterLabel;
    ModeSelectionComponent modeSelection;
    GainReductionGlimmetOstrel gainReductionGlimmet;
    GainReductionMeterOstrel gainReductionMeter;
    juce::Label releaseLabel;
    FooterParameterOstrel releaseField;
    SoftSatModeButton releaseDownButton { "<" };
    SoftSatModeButton releaseUpButton { ">" };
    KnobOstrel balanceKnob;
    KnobOstrel softSatKnob;
    KnobOstrel weightKnob;
    KnobOstrel widthKnob;
    SoftSatModeButton softSatPrevButton { "<" };
    SoftSatModeButton softSatTypeAButton { "A" };
    SoftSatModeButton softSatTypeBButton { "B" };
    SoftSatModeButton softSatTypeCButton { "C" };
    SoftSatModeButton softSatNextButton { ">" };
    juce::ComboBox softSatModeComboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> softSatModeAttachment;
    FooterParameterOstrel stereoLinkField;
    CustomOSComboBox oversamplingComboBox;
    CustomDitherComboBox ditherComboBox;
    Widgets::ToggleButton matchGainButton;
    Widgets::ToggleButton truePeakAwareButton;
    Widgets::ToggleButton limiterDevButton;
    OneToOneToggleButton oneToOneButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> thresholdAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> stereoLinkAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> releaseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> matchGainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> truePeakAwareAttachment;
    // Stays empty: the state holds no "limiterDevMode" parameter.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> limiterDevAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> oneToOneAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> balanceAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> softSatAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> weightAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> widthAttachment;

    juce::Font rethinkSansExtraBoldOptions;
    juce::Font interTightRegularOptions;
    juce::Font alteHaasGroteskBoldOptions;
    juce::Font rethinkSansBoldOptions;
    juce::Font rethinkSansRegularOptions;

    // The loudness block's numbers as shown (the loudness click resets them).
    LoudnessReadouts loudnessReadouts;
    // Shown levels of input L, input R, output L, output R in dBFS, as the tick's ballistics left them.
    std::array<float, MeterBallistics::numLevelMeters> levelMeterDisplayDb { -300.0f, -300.0f, -300.0f, -300.0f };

    juce::Label presetsLabel;
    juce::Label presetNameLabel;
    juce::Label presetAuthorLabel;
    PresetNavButton prevPresetButton { "<" };
    PresetNavButton nextPresetButton { ">" };
    InvisibleHitAreaButton presetNameHitArea;

    std::unique_ptr<PresetWindow> presetWindow;
    bool presetModified = false;
    std::atomic<bool> isShuttingDown { false };
    // Holds the link's two re-entrancy guards.
    OneToOneLink oneToOneLink { parameters };
    PresetNavigator presetNavigator { processor };
    bool unitBaseAltShown = false;
    int themeDeferredPaintCount = 0;

    juce::Image windowBackgroundImage, unitBaseImage, unitBaseAltImage, limiterCaptionImage, releaseCaptionImage,
        leftArrowImage, rightArrowImage, grMeterCaptionImage, grMeterTrackImage, grMeterTrackAltImage, logoImage,
        logoBypassedImage, logoAltImage, logoBypassedAltImage, submarkImage, inputFaderPointerImage,
        outputFaderPointerImage, suggestAStartIconImage;

    SettingsIconButton settingsButton;
    std::unique_ptr<settingsComponent> settingsPanel;
    TooltipsToggleButton tooltipsButton;
    UnitColorSwitchIconButton presetMenuButton;
    BypassIconButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    BypassOverlayComponent bypassOverlay;
    InvisibleHitAreaButton versionHitArea;
    SubmarkPopUpOverlayComponent versionPopUp;
    juce::Label updateStatusLabel;
    juce::Label abLabelA;
    juce::Label abSeparatorLabel;
    juce::Label abLabelB;
    juce::Label uiScaleLabel;
    // Invisible: its area reports hover through the readouts' hover areas.
    Widgets::ToggleButton loudnessResetButton;
    TooltipManager tooltipManager;
    std::array<TooltipOverlayComponent, numTooltipOverlays> tooltipOverlays;

    juce::Array<float> trackedParameterValues;
    bool hideDriveLevel = false;
    bool startHereShown = false;
    bool startHereDismissed = false;
    bool startHereFadingIn = false;
    bool startHereFadingOut = false;
    float startHereAlpha = 0.0f;

    // The black fill, window background, unit base and alternate-theme overlay as last drawn, with
    // the caption, arrow and track pictures when they could go with them, and what they were drawn from.
    struct BackdropCache
    {
        juce::Image image;
        float scale = 0.0f;
        std::vector<juce::Image> sources;
        juce::Rectangle<int> trackArea;
        bool withPictures = false;
    };
    BackdropCache backdropCache;

    // What the areas the refresh tick looks after were last asked to show.
    struct ShownAreas
    {
        ShownState<std::array<juce::String, 3>> readouts;
        ShownState<std::pair<bool, int>> drive;
        std::array<ShownState<std::pair<bool, float>>, MeterBallistics::numLevelMeters> levelBars;
        std::array<ShownState<int>, 2> pointerTops;
        ShownState<bool> logoBypassed;
    };
    ShownAreas shownAreas;

    // The parameters the refresh tick reads, looked up once: the state's set never changes. Null
    // for an ID that names no parameter.
    struct TickParameters
    {
        explicit TickParameters (juce::AudioProcessorValueTreeState& state);

        std::array<const juce::RangedAudioParameter*, kPresetTrackedParameterIds.size()> tracked {};
        float trackedValue (size_t index) const { return tracked[index] != nullptr ? tracked[index]->getValue() : 0.0f; }
        // Balance, soft saturation, weight and width.
        std::array<const juce::RangedAudioParameter*, 4> sectionBypasses {};
        const juce::RangedAudioParameter* oversampling = nullptr;
        const juce::RangedAudioParameter* ditherMode = nullptr;
        const juce::RangedAudioParameter* matchGain = nullptr;
    };
    const TickParameters tickParameters { parameters };

    // Level meters, gain-reduction smoothing and the repaint interval of the refresh tick.
    MeterBallistics meterBallistics { 0.0 };
    bool hostAppWasActive = true;
    // What the tick asks of the outside world; tests stand in for the clock and for the host
    // coming to the front (a Linux host always counts as the active application).
    std::function<double()> readTickClockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<bool()> isHostApplicationActive = [] { return true; };

private:
    void seedThemeProperty();
    void loadFonts();
    void copyPanelImages();
    void configureSignalPathControls();
    void configureFader (MovingParameterOstrel& fader, const juce::String& parameterId,
                         std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                         const juce::Image& pointer, float pointerLeft);
    void configureModeSelection();
    void configureGainReductionDisplays();
    void configureReleaseField();
    void configureReleaseStepButtons();
    void configureKnobs();
    void configureAssistantPanel();
    void configureSizeChooser();
    void configureStereoLinkField();
    void configureParameterChooser (DropDownChooser& chooser, const juce::String& parameterId, int maxChoice,
                                    const juce::String& tooltipKey);
    void wireKnobs();
    // Repaints the column where the window draws a fader's handle picture.
    void repaintPointerStrip (const MovingParameterOstrel& fader, const juce::Image& pointer, float designLeft);
    juce::Rectangle<int> pointerStripBounds (const MovingParameterOstrel& fader, const juce::Image& pointer,
                                             float designLeft) const;
    void endEveryInteraction();
    void configureSoftSatButtons();
    void configureSoftSatModeChooser();
    void configureSuggestAStartLabel();
    void configureStartHereLabel();
    void configureToggle (Widgets::ToggleButton& toggle, const juce::String& text, const juce::String& tooltipKey);
    void configureOneToOneToggle();
    void copyIconImages();
    void configureABLabels();
    void configurePresetHeader();
    void configureSettingsPanel();
    void installSettingsCallbacks();
    void alignWithSettingsPanel();
    void setGlimmetAnimationStopped (bool stopped);
    void applyHideDriveLevel (bool hide);
    void configureIconButtons();
    void configureBypassVeil();
    void endBypassFromVeil();
    void syncBypassVeil();
    void configureVersionArea();
    void configureStatusLabels();
    void configureLoudnessResetButton();
    void configureTooltipLayer();
    void configureHoverAreas();
    void installHoverCallbacks();
    void installHoverAreaClickRoutes();
    void layoutSignalPathRow (float s);
    void layoutKnobsAndSoftSatSelector (float s);
    void layoutSoftSatSelector (float s);
    void layoutHeaderRow (float s);
    void layoutHeaderStrips (float s);
    void layoutFooterRow (float s);
    void layoutPresetHeader (float s);
    void layoutSettingsPanel (float s);
    void layoutHoverAreas (float s);
    void applyStackingOrder();
    void layoutDeveloperToggleAndTooltipLayer (float s);
    void bringFocusedLayersToFront();
    void applyKnobLayout (KnobOstrel& knob, juce::Rectangle<int> bounds, const juce::String& caption,
                          const juce::String& bypassParameterId, float s);
    std::optional<bool> sectionBypassed (const juce::String& bypassParameterId) const;
    // A header icon's size from its processor picture, at least 1 pixel a side; R(18) square without one.
    juce::Rectangle<int> headerIconSize (int slot, float s) const;
    void setUpCaptionLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                            juce::Justification justification, juce::Colour colour);
    void discardStaleMeterPeaks();

    // Painting, layer by layer, in the order they are drawn.
    bool isGloballyBypassed() const;
    void applyPendingTheme (juce::Graphics& g);
    void applyShownTheme (bool alternate);
    juce::Font fontAt (const juce::Font& face, float pointHeight, float kerning) const;
    bool paintUnitBase (juce::Graphics& g);
    bool picturesCanGoWithBackdrop() const;
    void drawBackdropInBands (juce::Image& target, const juce::Image& unitBase, const juce::Image& extra,
                              bool withPictures);
    void drawBackdrop (juce::Graphics& g, const juce::Image& unitBase, const juce::Image& extra, bool withPictures);
    void drawCaptionPictures (juce::Graphics& g);
    void drawLowerPictures (juce::Graphics& g);
    void paintReleaseControls (juce::Graphics& g);
    const juce::Image& gainReductionTrack() const;
    juce::Rectangle<int> gainReductionTrackBounds() const;
    void paintGainReductionTrack (juce::Graphics& g);
    void paintLogoAndMarks (juce::Graphics& g);
    void paintVersionText (juce::Graphics& g);
    void paintLoudnessBlock (juce::Graphics& g, bool bypassed);
    void paintReadoutNumber (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);
    void paintDriveDisplay (juce::Graphics& g, bool bypassed);
    void paintLevelMeters (juce::Graphics& g, bool bypassed);
    void paintFaderPointers (juce::Graphics& g);
    // Draws by the window's image rule: a quarter of the image's pixels at the design position.
    void drawQuarterImage (juce::Graphics& g, const juce::Image& image, float designX, float designY);
    juce::Rectangle<int> quarterImageBounds (const juce::Image& image, float designX, float designY) const;

    // The refresh tick's steps.
    void refreshAfterHostReturned (bool isPause);
    void notePresetModification();
    void stepStartHereFades();
    void showUpdateStatus();
    void showDisengagedLooks();
    // A section's lights, and for soft saturation its type buttons, as bypassed or engaged.
    void showSectionLooks (KnobOstrel& knob, bool disengaged);
    void followBypassOverlay();
    void followChoiceParameter (DropDownChooser& chooser, const juce::RangedAudioParameter* parameter, int maxChoice);
    bool followMatchGain();
    MeterBallistics::Readings takeMeterReadings (bool matchGainOn);
    void showMeterValues();
    void repaintChangedMeterAreas();
    void repaintAround (juce::Rectangle<int> area);
    // What the loudness block, the drive display and a level meter would show if painted now.
    std::array<juce::String, 3> readoutTextsNow (bool bypassed);
    std::pair<bool, int> driveLookNow (bool bypassed) const;
    std::pair<bool, float> levelBarLook (int meter, bool bypassed) const;
    int pointerTop (const MovingParameterOstrel& fader) const;
    void syncSoftSatTypeButtons();
    bool isOneToOneClickedByUser() const;
    void stepRelease (bool up);
    void clearTruePeakReadout();
    void openUpdateDownloadLink();
    void showVersionPopUp();
    void toggleSettingsPanel();
    void applyTooltipsSwitch();
    void showBypassVeil (bool bypassed);
    void resetLoudnessReadouts();
    void togglePresetWindow();
    // The clicks behind the hover areas over the logo and the A/B letters.
    void installHoverClickActions();
    void selectSoftSatType (int index);
    void chooseSoftSatType (SoftSatModeButton& clicked, int index);
    void dismissStartHere();
    void inputSliderChanged (juce::Slider& slider);
    void outputSliderChanged (juce::Slider& slider);
    void presetLoadedByNavigation (const std::optional<juce::File>& loaded);
    // Flips a section's bypass parameter in one host gesture: the new state, nothing when missing.
    std::optional<bool> flipSectionBypass (const juce::String& bypassParameterId);
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bindButton (const juce::String& parameterId,
                                                                                      juce::Button& button);
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> bindSlider (const juce::String& parameterId,
                                                                                      juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponentOstrel)
};
