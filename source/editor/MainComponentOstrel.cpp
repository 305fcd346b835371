#include "MainComponentOstrel.h"

#include "editor/MainComponentShared.h"
#include "editor/MainWindowLayout.h"
#include "editor/ParameterGesture.h"
#include "editor/PluginEditor.h"
#include "editor/UnitTheme.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

using MainComponentShared::maxDitherChoice;
using MainComponentShared::maxOversamplingChoice;
using MainComponentShared::setToggleQuietly;

namespace
{
const juce::Identifier unitBaseAltActiveProperty ("unitBaseAltActive");
constexpr float sizeSteps[MainComponentOstrel::numSizeSteps] { 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f };
constexpr int defaultSizeStepIndex = 2;
const juce::Colour labelTextColour (0xffe6e6e6);
const juce::Colour toggleOffColour (0xff8e8e8e);
constexpr int driveMeterRepaintMargin = 2;

juce::Font fontOf (EmbeddedFonts::Face face)
{
    if (auto typeface = EmbeddedFonts::get (face))
        return juce::Font (typeface);
    return {};
}
} // namespace

MainComponentOstrel::MainComponentOstrel (VorlaneAudioProcessor& owner,
                                          juce::AudioProcessorValueTreeState& state,
                                          VorlaneAudioProcessorEditor& owningEditor)
    : processor (owner),
      parameters (state),
      editor (owningEditor),
      assistantPanel (owner),
      inputFader (owner, "Input", 0.0, 18.0, 0.0, 18.0, true),
      outputFader (owner, "Output", -18.0, 0.0, -18.0, 0.0, false),
      modeSelection (state),
      gainReductionGlimmet (owner),
      gainReductionMeter (owner),
      balanceKnob (owner.knobSpriteSheet, owner.knobLightsSheet),
      softSatKnob (owner.knobSpriteSheet, owner.knobLightsSheet),
      weightKnob (owner.knobSpriteSheet, owner.knobLightsSheet),
      widthKnob (owner.knobSpriteSheet, owner.knobLightsSheet)
{
    setOpaque (true);
    seedThemeProperty();
    loadFonts();
    copyPanelImages();
    copyIconImages();
    configureSignalPathControls();
    configurePresetHeader();
    configureSettingsPanel();
    configureIconButtons();
    configureBypassVeil();
    configureVersionArea();
    configureStatusLabels();
    configureLoudnessResetButton();
    syncBypassVeil();
    parameters.state.addListener (this);
    configureTooltipLayer();
    configureHoverAreas();
    installHoverClickActions();
    wireKnobs();
    tooltipManager.setVisible (true);
    discardStaleMeterPeaks();
    cacheTrackedPresetParameterValues();
    meterBallistics = MeterBallistics (readTickClockMs());
    hostAppWasActive = true; // a Linux host is always taken as the active application
    startTimer (timerIntervalMs);
}

MainComponentOstrel::~MainComponentOstrel()
{
    isShuttingDown.exchange (true);
    stopTimer();
    processor.assistant.resetForReopen();
    parameters.state.removeListener (this);
    inputFader.handle.slider.removeListener (this);
    outputFader.handle.slider.removeListener (this);
    trackedParameterValues.clear();
    trackedParameterValues.minimiseStorageOverheads();
    // A drag or entry still open ends its gesture while the attachments can still pass it on.
    endEveryInteraction();
}

void MainComponentOstrel::endEveryInteraction()
{
    for (auto* fader : { &inputFader, &outputFader })
        fader->endInteraction();
    for (auto* field : { &releaseField, &stereoLinkField })
        field->endInteraction();
    for (auto* knob : { &balanceKnob, &softSatKnob, &weightKnob, &widthKnob })
        knob->endInteraction();
}

void MainComponentOstrel::seedThemeProperty()
{
    if (! parameters.state.hasProperty (unitBaseAltActiveProperty))
        parameters.state.setProperty (unitBaseAltActiveProperty, UnitTheme::readDefaultUnitBaseAltFromSettings (processor),
                                      nullptr);
}

void MainComponentOstrel::loadFonts()
{
    rethinkSansExtraBoldOptions = fontOf (EmbeddedFonts::Face::rethinkSansExtraBold);
    interTightRegularOptions = fontOf (EmbeddedFonts::Face::interTightRegular);
    alteHaasGroteskBoldOptions = fontOf (EmbeddedFonts::Face::alteHaasGroteskBold);
    rethinkSansBoldOptions = fontOf (EmbeddedFonts::Face::rethinkSansBold);
    rethinkSansRegularOptions = fontOf (EmbeddedFonts::Face::rethinkSansRegular);
}

void MainComponentOstrel::copyPanelImages()
{
    const auto* images = processor.uiImages;
    windowBackgroundImage = images[0];
    unitBaseImage = processor.backgroundImage;
    unitBaseAltImage = processor.backgroundImageAlt;
    limiterCaptionImage = images[1];
    releaseCaptionImage = images[2];
    leftArrowImage = images[3];
    rightArrowImage = images[4];
    grMeterCaptionImage = images[5];
    grMeterTrackImage = images[6];
    grMeterTrackAltImage = images[7];
    logoImage = images[8];
    logoBypassedImage = images[9];
    logoAltImage = images[10];
    logoBypassedAltImage = images[11];
    submarkImage = images[37];
    inputFaderPointerImage = images[39];
    outputFaderPointerImage = images[40];
    suggestAStartIconImage = images[41];
}

void MainComponentOstrel::copyIconImages()
{
    const auto* images = processor.uiImages;
    settingsButton.icon = images[13];
    prevPresetButton.image = images[3];
    nextPresetButton.image = images[4];
    for (juce::Component* icon : { (juce::Component*) &settingsButton, (juce::Component*) &prevPresetButton,
                                   (juce::Component*) &nextPresetButton })
        icon->repaint();
}

void MainComponentOstrel::configureSignalPathControls()
{
    configureFader (inputFader, "threshold", thresholdAttachment, inputFaderPointerImage, 27.0f);
    configureFader (outputFader, "output", outputAttachment, outputFaderPointerImage, 772.5f);
    addChildComponent (limiterLabel);
    limiterLabel.setText ("Limiter", juce::dontSendNotification);
    configureModeSelection();
    configureGainReductionDisplays();
    addChildComponent (releaseLabel);
    releaseLabel.setText ("Release", juce::dontSendNotification);
    configureReleaseField();
    configureReleaseStepButtons();
    configureKnobs();
    unitBaseAltShown = isUnitBaseAltActive();
    applyKnobThemeAssets (unitBaseAltShown);
    gainReductionMeter.unitBaseAlt = unitBaseAltShown;
    gainReductionGlimmet.unitBaseAlt = unitBaseAltShown;
    configureSoftSatButtons();
    configureSoftSatModeChooser();
    configureSuggestAStartLabel();
    configureABLabels();
    configureStartHereLabel();
    configureAssistantPanel();
    configureSizeChooser();
    configureStereoLinkField();
    configureParameterChooser (oversamplingComboBox, "oversampling", maxOversamplingChoice, "oversampling");
    configureToggle (matchGainButton, "MATCH GAIN", "matchGain");
    matchGainAttachment = bindButton ("matchGainButton", matchGainButton);
    matchGainButton.addListener (this);
    configureToggle (truePeakAwareButton, "TRUE PEAK AWARE", "truePeakAware");
    truePeakAwareAttachment = bindButton ("truePeakAware", truePeakAwareButton);
    truePeakAwareButton.addListener (this);
    configureToggle (limiterDevButton, "LIMITER DEV", "limiterDevMode");
    limiterDevButton.addListener (this);
    limiterDevButton.setVisible (processor.developerMode);
    configureParameterChooser (ditherComboBox, "ditherMode", maxDitherChoice, "dither");
    configureOneToOneToggle();
}

// The faders' tooltips are keyed by their parameters.
void MainComponentOstrel::configureFader (MovingParameterOstrel& fader, const juce::String& parameterId,
                                          std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                                          const juce::Image& pointer, float pointerLeft)
{
    addAndMakeVisible (fader);
    attachment = bindSlider (parameterId, fader.handle.slider);
    fader.handle.slider.addListener (this);
    fader.tooltipKey = parameterId;
    fader.onValueChanged = [this, &fader, &pointer, pointerLeft] { repaintPointerStrip (fader, pointer, pointerLeft); };
}

void MainComponentOstrel::repaintPointerStrip (const MovingParameterOstrel& fader, const juce::Image& pointer,
                                               float designLeft)
{
    const auto strip = pointerStripBounds (fader, pointer, designLeft);
    if (! strip.isEmpty())
        repaint (strip);
}

juce::Rectangle<int> MainComponentOstrel::pointerStripBounds (const MovingParameterOstrel& fader, const juce::Image& pointer,
                                                              float designLeft) const
{
    const float s = editor.scale;
    const int width = pointer.isValid() ? juce::roundToInt (s * (float) pointer.getWidth() / 4.0f) : Widgets::R (24.0f, s);
    const int margin = juce::jmax (2, Widgets::R (4.0f, s));
    const int left = Widgets::R (designLeft, s);
    return juce::Rectangle<int> (left - margin, fader.getY() - margin, width + 2 * margin, fader.getHeight() + 2 * margin)
        .getIntersection (getLocalBounds());
}

void MainComponentOstrel::configureModeSelection()
{
    addAndMakeVisible (modeSelection);
    for (int i = 0; i < ModeSelectionComponent::numImages; ++i)
        modeSelection.images[(size_t) i] = processor.uiImages[ModeSelectionComponent::firstImageSlot + i];
    modeSelection.onModeChanged = [this] { markPresetModified(); };
}

void MainComponentOstrel::configureGainReductionDisplays()
{
    addAndMakeVisible (gainReductionGlimmet);
    addAndMakeVisible (gainReductionMeter);
    gainReductionGlimmet.tooltipKey = "glimmet";
    gainReductionGlimmet.relayTarget = &modeSelection;
    gainReductionMeter.relayTarget = &modeSelection;
}

void MainComponentOstrel::configureReleaseField()
{
    releaseField.nameText = {};
    releaseField.unitSuffix = {};
    releaseField.ownerDrawsValue = true;
    releaseField.decimals = 1;
    releaseField.dragFactor = 0.0078125f;
    releaseField.valueLabel.setJustificationType (juce::Justification::centred);
    releaseField.valueLabel.setVisible (false);
    // The window paints the release value.
    releaseField.slider.onValueChange = [this] { repaint(); };
    releaseField.tooltipKey = "release";
    addAndMakeVisible (releaseField);
    releaseAttachment = bindSlider ("release", releaseField.slider);
    releaseField.resized();
}

void MainComponentOstrel::configureReleaseStepButtons()
{
    for (auto* button : { &releaseDownButton, &releaseUpButton })
    {
        addAndMakeVisible (*button);
        button->setButtonText ({});
        button->addListener (this);
    }
}

void MainComponentOstrel::configureKnobs()
{
    const std::tuple<KnobOstrel*, const char*, std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>*>
        knobs[] { { &balanceKnob, "balance", &balanceAttachment },
                  { &softSatKnob, "softSat", &softSatAttachment },
                  { &weightKnob, "weight", &weightAttachment },
                  { &widthKnob, "width", &widthAttachment } };
    for (const auto& [knob, parameterId, attachment] : knobs)
    {
        addAndMakeVisible (*knob);
        knob->slider.setRange (0.0, 10.0, 0.0);
        *attachment = bindSlider (parameterId, knob->slider);
        knob->tooltipKey = parameterId;
    }
}

void MainComponentOstrel::wireKnobs()
{
    const auto* images = processor.uiImages;
    struct Wiring
    {
        KnobOstrel* knob;
        const char* bypassParameterId;
        int firstLabelSlot;
        juce::Point<int> dialOffset, labelOffset;
    };
    const Wiring wirings[] { { &balanceKnob, "balanceBypassed", 42, { 95, 74 }, { 56, 300 } },
                             { &softSatKnob, "softSatBypassed", 44, { 94, 71 }, { -23, 301 } },
                             { &weightKnob, "weightBypassed", 46, { 94, 71 }, { 75, 301 } },
                             { &widthKnob, "widthBypassed", 48, { 93, 74 }, { 84, 298 } } };
    for (const auto& wiring : wirings)
    {
        auto& knob = *wiring.knob;
        knob.setLabelImages (images[wiring.firstLabelSlot], images[wiring.firstLabelSlot + 1]);
        knob.setLightsDisengagedImage (images[50]);
        knob.setDialOffset (wiring.dialOffset.x, wiring.dialOffset.y);
        knob.setLabelOffset (wiring.labelOffset.x, wiring.labelOffset.y);
        const juce::String bypassParameterId (wiring.bypassParameterId);
        knob.onLightsClicked = [this, &knob, bypassParameterId] { toggleSectionBypass (knob, bypassParameterId); };
    }
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->onCommandClick = softSatKnob.onLightsClicked;
}

void MainComponentOstrel::configureSoftSatButtons()
{
    const auto* images = processor.uiImages;
    addAndMakeVisible (softSatPrevButton);
    softSatPrevButton.setButtonText ({});
    softSatPrevButton.addListener (this);

    const std::tuple<SoftSatModeButton*, int, bool> types[] { { &softSatTypeAButton, 51, true },
                                                              { &softSatTypeBButton, 53, false },
                                                              { &softSatTypeCButton, 55, false } };
    for (const auto& [button, firstSlot, on] : types)
    {
        addAndMakeVisible (*button);
        button->onImage = images[firstSlot];
        button->offImage = images[firstSlot + 1];
        setToggleQuietly (*button, on);
        button->addListener (this);
    }

    addAndMakeVisible (softSatNextButton);
    softSatNextButton.setButtonText ({});
    softSatNextButton.addListener (this);
}

void MainComponentOstrel::configureSoftSatModeChooser()
{
    addAndMakeVisible (softSatModeComboBox);
    softSatModeComboBox.addItemList ({ "A", "B", "C" }, 1);
    softSatModeAttachment
        = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, "softSatMode", softSatModeComboBox);
    softSatModeComboBox.setVisible (false);
    softSatModeComboBox.onChange = [this] { syncSoftSatTypeButtons(); };
    syncSoftSatTypeButtons();
}

// "A" also stands for a chooser with no selection.
void MainComponentOstrel::syncSoftSatTypeButtons()
{
    const int index = softSatModeComboBox.getSelectedItemIndex();
    setToggleQuietly (softSatTypeAButton, index != 1 && index != 2);
    setToggleQuietly (softSatTypeBButton, index == 1);
    setToggleQuietly (softSatTypeCButton, index == 2);
}

void MainComponentOstrel::configureSuggestAStartLabel()
{
    addAndMakeVisible (suggestAStartLabel);
    suggestAStartLabel.setText ("Suggest A Start", juce::dontSendNotification);
    suggestAStartLabel.setColour (juce::Label::textColourId, labelTextColour);
    suggestAStartLabel.setFont (rethinkSansExtraBoldOptions.withPointHeight (11.8f).withExtraKerningFactor (0.02f));
    suggestAStartLabel.setJustificationType (juce::Justification::topLeft);
    suggestAStartLabel.setBorderSize ({ 0, 0, 0, 0 });
    suggestAStartLabel.setEditable (false);
    suggestAStartLabel.setInterceptsMouseClicks (true, false);
    suggestAStartLabel.addMouseListener (this, false);
}

void MainComponentOstrel::configureABLabels()
{
    const std::pair<juce::Label*, const char*> letters[] { { &abLabelA, "A" }, { &abSeparatorLabel, "|" }, { &abLabelB, "B" } };
    for (const auto& [label, text] : letters)
    {
        setUpCaptionLabel (*label, text, label->getFont(), juce::Justification::centredTop, labelTextColour);
        label->setBorderSize ({ 0, 0, 0, 0 });
    }
    applyABStateFonts();
}

void MainComponentOstrel::configureStartHereLabel()
{
    addAndMakeVisible (startHereLabel);
    startHereLabel.setText ("START HERE", juce::dontSendNotification);
    startHereLabel.setColour (juce::Label::textColourId, labelTextColour);
    startHereLabel.setFont (interTightRegularOptions.withPointHeight (9.96f).withExtraKerningFactor (0.0f));
    startHereLabel.setJustificationType (juce::Justification::centredTop);
    startHereLabel.setEditable (false);
    startHereLabel.setInterceptsMouseClicks (false, false);
    startHereLabel.setAlpha (1.0f);
    startHereLabel.setVisible (false);
}

void MainComponentOstrel::configureAssistantPanel()
{
    assistantPanel.setBounds (0, 0, 830, 500);
    addAndMakeVisible (assistantPanel);
    assistantPanel.setVisible (false);
    assistantPanel.toFront (false);
}

void MainComponentOstrel::configureSizeChooser()
{
    addAndMakeVisible (sizeComboBox);
    sizeComboBox.tooltipKey = "uiScale";
    sizeComboBox.onChange = [this] (int index) { applyChosenSizeStep (index); };
    const int index = sizeStepIndexForSetting (processor.analytics.getSettings());
    if (index < sizeComboBox.items.size())
        sizeComboBox.selectedIndex = index;
}

void MainComponentOstrel::configureStereoLinkField()
{
    stereoLinkField.nameText = "STEREO LINK ";
    stereoLinkField.unitSuffix = "%";
    stereoLinkField.useCustomColours = true;
    stereoLinkField.zeroColour = juce::Colours::white;
    stereoLinkField.activeColour = juce::Colours::white;
    stereoLinkField.dragFactor = 0.125f;
    stereoLinkField.decimals = 0;
    stereoLinkField.tooltipKey = "stereoLink";
    addAndMakeVisible (stereoLinkField);
    stereoLinkAttachment = bindSlider ("stereoLink", stereoLinkField.slider);
    stereoLinkField.resized();
}

// A chooser that shows a choice parameter and writes the chosen index in one gesture of its own.
void MainComponentOstrel::configureParameterChooser (DropDownChooser& chooser, const juce::String& parameterId,
                                                     int maxChoice, const juce::String& tooltipKey)
{
    addAndMakeVisible (chooser);
    chooser.tooltipKey = tooltipKey;
    chooser.onChange = [this, parameterId] (int index) { ParameterGesture::setPlain (parameters, parameterId, (float) index); };

    if (auto* value = parameters.getRawParameterValue (parameterId))
    {
        const int index = juce::jlimit (0, maxChoice, juce::roundToInt (value->load()));
        if (index < chooser.items.size())
            chooser.selectedIndex = index;
    }
}

void MainComponentOstrel::configureToggle (Widgets::ToggleButton& toggle, const juce::String& text, const juce::String& tooltipKey)
{
    addAndMakeVisible (toggle);
    toggle.setButtonText (text);
    toggle.onColour = juce::Colours::white;
    toggle.offColour = toggleOffColour;
    toggle.justification = juce::Justification::centredTop;
    toggle.tooltipKey = tooltipKey;
}

void MainComponentOstrel::configureOneToOneToggle()
{
    addAndMakeVisible (oneToOneButton);
    oneToOneButton.setButtonText ("1:1");
    oneToOneButton.tooltipKey = "oneToOne";
    oneToOneAttachment = bindButton ("oneToOneButton", oneToOneButton);
    // Added after the attachment, so called before it (the last added listener hears first): a
    // click reaches this window while the parameter still holds the old state.
    oneToOneButton.addListener (this);
}

void MainComponentOstrel::setUpCaptionLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                                             juce::Justification justification, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
    label.setEditable (false, false);
    label.setColour (juce::Label::textColourId, colour);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void MainComponentOstrel::configureSettingsPanel()
{
    settingsPanel = std::make_unique<settingsComponent> (processor);
    addChildComponent (*settingsPanel);
    settingsPanel->setVisible (false);
    if (settingsPanel->scale != editor.scale)
    {
        settingsPanel->scale = editor.scale;
        settingsPanel->resized();
        settingsPanel->repaint();
    }
    installSettingsCallbacks();
    alignWithSettingsPanel();
}

void MainComponentOstrel::installSettingsCallbacks()
{
    auto& panel = *settingsPanel;
    panel.onClose = [this]
    {
        settingsPanel->setVisible (false);
        settingsButton.setToggleState (false, juce::dontSendNotification);
    };
    panel.onShareUsageData = [this] (bool optedIn) { processor.analytics.optUserIn (optedIn); };
    panel.onStopGlimmetAnimation = [this] (bool animationOn) { setGlimmetAnimationStopped (! animationOn); };
    panel.onSlowDownLights = [this] (bool on) { processor.slowDownLights.store (on); };
    panel.onMaxOversamplingOffline = [this] (bool on) { processor.maxOversamplingOffline.store (on); };
    panel.onHideDriveLevel = [this] (bool hide) { applyHideDriveLevel (hide); };
}

// The processor's oversampling flag may come from the host's saved state, so it wins over the panel.
void MainComponentOstrel::alignWithSettingsPanel()
{
    auto& panel = *settingsPanel;
    setGlimmetAnimationStopped (! panel.backgroundVideoOn);
    processor.slowDownLights.store (panel.slowDownLightsOn);
    panel.maxOversamplingOfflineOn = processor.maxOversamplingOffline.load();
    panel.maxOversamplingOfflineToggle.setToggleState (panel.maxOversamplingOfflineOn, juce::dontSendNotification);
    hideDriveLevel = panel.hideDriveLevelOn;
}

void MainComponentOstrel::setGlimmetAnimationStopped (bool stopped)
{
    if (gainReductionGlimmet.animationStopped == stopped)
        return;
    gainReductionGlimmet.animationStopped = stopped;
    gainReductionGlimmet.repaint();
}

void MainComponentOstrel::applyHideDriveLevel (bool hide)
{
    hideDriveLevel = hide;
    auto& driveMeterArea = tooltipOverlays[driveMeterOverlay];
    driveMeterArea.setVisible (! hide);
    const auto dirty = driveMeterArea.getBounds().expanded (driveMeterRepaintMargin).getIntersection (getLocalBounds());
    if (! dirty.isEmpty())
        repaint (dirty);
}

void MainComponentOstrel::configureIconButtons()
{
    const auto* images = processor.uiImages;
    settingsButton.setButtonText ({});
    settingsButton.onColour = juce::Colours::transparentBlack;
    settingsButton.offColour = juce::Colours::transparentBlack;
    settingsButton.addListener (this);
    addAndMakeVisible (settingsButton);

    // Slot 15 holds the lit drawing, shown while tooltips are on.
    tooltipsButton.onIcon = images[15];
    tooltipsButton.offIcon = images[16];
    tooltipsButton.setToggleState (tooltipsEnabledForSetting (processor.analytics.getSettings()), juce::dontSendNotification);
    tooltipsButton.addListener (this);
    addAndMakeVisible (tooltipsButton);

    presetMenuButton.icon = images[20];
    presetMenuButton.addListener (this);
    addAndMakeVisible (presetMenuButton);

    bypassButton.offIcon = images[18];
    bypassButton.onIcon = images[19];
    bypassButton.onColour = juce::Colours::transparentBlack;
    bypassButton.offColour = juce::Colours::transparentBlack;
    bypassButton.addListener (this);
    addAndMakeVisible (bypassButton);
    bypassAttachment = bindButton ("globalBypassed", bypassButton);
}

void MainComponentOstrel::configureBypassVeil()
{
    addChildComponent (bypassOverlay);
    bypassOverlay.setVisible (false);
    bypassOverlay.onClick = [this] { endBypassFromVeil(); };
    bypassOverlay.onHoverUpdated = [this]
    {
        bypassOverlay.toFront (false);
        tooltipManager.toFront (false);
        keepOpenPanelsInFront();
    };
}

// The attachment ends the bypass in one gesture and the window hears the click as from the icon.
void MainComponentOstrel::endBypassFromVeil()
{
    bypassButton.setToggleState (false, juce::sendNotification);
    bypassOverlay.setVisible (false);
    bypassOverlay.setInterceptsMouseClicks (false, false);
    repaint();
    refreshHoverAfterBypassChange();
}

void MainComponentOstrel::syncBypassVeil()
{
    const bool bypassed = bypassButton.getToggleState();
    bypassOverlay.setVisible (bypassed);
    bypassOverlay.setInterceptsMouseClicks (bypassed, bypassed);
}

void MainComponentOstrel::configureVersionArea()
{
    addChildComponent (versionPopUp);
    versionPopUp.setVisible (false);
    versionPopUp.image = &processor.uiImages[38];
    versionPopUp.onClick = [this]
    {
        versionPopUp.setVisible (false);
        versionPopUp.setInterceptsMouseClicks (false, false);
        repaint();
    };

    versionHitArea.setButtonText ({});
    versionHitArea.addListener (this);
    addAndMakeVisible (versionHitArea);
}

void MainComponentOstrel::configureStatusLabels()
{
    setUpCaptionLabel (updateStatusLabel, "No Updates Available",
                       rethinkSansExtraBoldOptions.withPointHeight (11.8f).withExtraKerningFactor (0.02f),
                       juce::Justification::topLeft, labelTextColour);
    updateStatusLabel.setInterceptsMouseClicks (true, true);
    setUpCaptionLabel (uiScaleLabel, "UI Scale:", rethinkSansExtraBoldOptions.withPointHeight (11.8f).withExtraKerningFactor (0.0f),
                       juce::Justification::topLeft, labelTextColour);
    updateStatusLabel.addMouseListener (this, false);
}

void MainComponentOstrel::configureLoudnessResetButton()
{
    loudnessResetButton.onColour = juce::Colours::transparentBlack;
    loudnessResetButton.offColour = juce::Colours::transparentBlack;
    addAndMakeVisible (loudnessResetButton);
    loudnessResetButton.addListener (this);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    MainComponentOstrel::bindButton (const juce::String& parameterId, juce::Button& button)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, parameterId, button);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    MainComponentOstrel::bindSlider (const juce::String& parameterId, juce::Slider& slider)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, parameterId, slider);
}

void MainComponentOstrel::discardStaleMeterPeaks()
{
    for (auto& peak : processor.levelMeterPeakDb)
        peak.exchange (staleLevelPeakDb);
    for (auto& peak : processor.gainReductionPeakDb)
        peak.exchange (staleGainReductionDb);
}

int MainComponentOstrel::nearestSizeStepIndex (float scale)
{
    int best = 0;
    for (int i = 1; i < numSizeSteps; ++i)
        if (std::abs (scale - sizeSteps[i]) < std::abs (scale - sizeSteps[best]))
            best = i;
    return best;
}

int MainComponentOstrel::sizeStepIndexForSetting (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return defaultSizeStepIndex;
    return nearestSizeStepIndex ((float) settings->getDoubleValue (SettingsKeys::pluginSizeScaler, 1.0));
}

bool MainComponentOstrel::tooltipsEnabledForSetting (const juce::PropertySet* settings)
{
    return settings == nullptr || settings->getValue (SettingsKeys::tooltipsEnabled, "true") == "true";
}

void MainComponentOstrel::setDisplayedSizeScaler (float scale)
{
    const int index = nearestSizeStepIndex (scale);
    if (index >= sizeComboBox.items.size())
        return;
    sizeComboBox.selectedIndex = index;
    sizeComboBox.repaint();
}

void MainComponentOstrel::applyChosenSizeStep (int index)
{
    if (index < 0 || index >= numSizeSteps)
        return;

    const float scale = juce::jlimit (VorlaneAudioProcessorEditor::minScale, VorlaneAudioProcessorEditor::maxScale,
                                      0.6f + 0.2f * (float) index);
    editor.scale = scale;
    editor.setSize (juce::roundToInt ((float) editor.baseWidth * scale), juce::roundToInt ((float) editor.baseHeight * scale));
    setDisplayedSizeScaler (scale);
    processor.editorScale = scale;
    // Written by the settings file's own delayed save.
    if (auto* settings = processor.analytics.getSettings())
        settings->setValue (SettingsKeys::pluginSizeScaler, (double) editor.getConstrainedSizeScaler (scale));
}

bool MainComponentOstrel::isUnitBaseAltActive() const
{
    return UnitTheme::isUnitBaseAltActive (processor);
}

void MainComponentOstrel::applyKnobThemeAssets (bool alternate)
{
    processor.ensureThemeAssetsLoaded (alternate);
    unitBaseImage = processor.backgroundImage;
    unitBaseAltImage = processor.backgroundImageAlt;

    const auto& knobSheet = alternate && processor.knobSpriteSheetAlt.isValid() ? processor.knobSpriteSheetAlt
                                                                                 : processor.knobSpriteSheet;
    const auto& lightsSheet = alternate && processor.knobLightsSheetAlt.isValid() ? processor.knobLightsSheetAlt
                                                                                   : processor.knobLightsSheet;
    for (auto* knob : { &balanceKnob, &softSatKnob, &weightKnob, &widthKnob })
        knob->setSpriteSheets (knobSheet, lightsSheet);
}

std::optional<bool> MainComponentOstrel::flipSectionBypass (const juce::String& bypassParameterId)
{
    auto* parameter = parameters.getParameter (bypassParameterId);
    if (parameter == nullptr)
        return std::nullopt;

    const bool bypassed = parameter->getValue() <= 0.5f;
    ParameterGesture::setNormalised (*parameter, bypassed ? 1.0f : 0.0f);
    return bypassed;
}

void MainComponentOstrel::toggleSectionBypass (KnobOstrel& knob, const juce::String& bypassParameterId)
{
    const auto bypassed = flipSectionBypass (bypassParameterId);
    if (! bypassed)
        return;
    showSectionLooks (knob, *bypassed);
    knob.repaint();
}

void MainComponentOstrel::applyABStateFonts()
{
    const float s = editor.scale;
    const auto emphasised = rethinkSansExtraBoldOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.02f);
    const auto plain = rethinkSansRegularOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.0f);
    const bool slotAActive = processor.abCurrentSlot.load() != 0;
    abLabelA.setFont (slotAActive ? emphasised : plain);
    abLabelB.setFont (slotAActive ? plain : emphasised);
    abSeparatorLabel.setFont (plain);
}

void MainComponentOstrel::resized()
{
    const float s = editor.scale;
    if (presetWindow != nullptr)
        presetWindow->setScale (s);
    layoutSignalPathRow (s);
    layoutKnobsAndSoftSatSelector (s);
    layoutHeaderRow (s);
    layoutFooterRow (s);
    assistantPanel.setScale (s);
    assistantPanel.setBounds (getLocalBounds());
    layoutPresetHeader (s);
    layoutSettingsPanel (s);
    layoutHoverAreas (s);
    applyStackingOrder();
    layoutDeveloperToggleAndTooltipLayer (s);
    bringFocusedLayersToFront();
}

void MainComponentOstrel::layoutSignalPathRow (float s)
{
    using Widgets::R;
    const int faderHeight = R (418.75f, s) + R (3.5f, s);
    inputFader.setScale (s);
    inputFader.setBounds (R (29.0f, s), R (134.0f, s), R (98.0f, s), faderHeight);
    outputFader.setScale (s);
    outputFader.setBounds (getWidth() - R (29.0f, s) - R (98.0f, s), R (134.0f, s), R (98.0f, s), faderHeight);
    modeSelection.setScale (s);
    limiterLabel.setBounds ({});
    releaseLabel.setBounds ({});

    const int e = R (8.0f, s);
    const auto release = computeReleaseControlsLayout (s, leftArrowImage, rightArrowImage);
    releaseDownButton.setScale (s);
    releaseDownButton.setBounds (release.downArrow.expanded (e));
    releaseField.setScale (s);
    releaseField.setBounds (release.valueField);
    releaseUpButton.setScale (s);
    releaseUpButton.setBounds (release.upArrow.expanded (e));

    gainReductionGlimmet.setBounds (R (556.5f, s), R (179.75f, s), R (116.25f, s), R (106.25f, s));
    gainReductionGlimmet.toFront (false);
    const int glow = R (32.0f, s);
    gainReductionMeter.setScale (s);
    gainReductionMeter.setBounds (R (148.0f, s) - glow, R (223.0f, s) - glow, R (267.0f, s) + 2 * glow,
                                  R (32.5f, s) + 2 * glow);

    const int chooserTop = R (254.5f, s);
    modeSelection.setVerticalOffset (chooserTop);
    modeSelection.setBounds (0, chooserTop, getWidth(), R (322.5f, s) - chooserTop);
    // Rows of the displays below the chooser's top edge leave their clicks to the chooser.
    gainReductionMeter.hitLimitY = (float) juce::jmax (0, modeSelection.getY() - gainReductionMeter.getY());
    gainReductionGlimmet.hitLimitY = (float) juce::jmax (0, modeSelection.getY() - gainReductionGlimmet.getY());

    for (juce::Component* child : { (juce::Component*) &gainReductionGlimmet, (juce::Component*) &gainReductionMeter,
                                    (juce::Component*) &tooltipOverlays[glimmetOverlay], (juce::Component*) &releaseDownButton,
                                    (juce::Component*) &releaseField, (juce::Component*) &releaseUpButton })
        child->toFront (false);
}

std::optional<bool> MainComponentOstrel::sectionBypassed (const juce::String& bypassParameterId) const
{
    if (auto* parameter = parameters.getParameter (bypassParameterId))
        return parameter->getValue() > 0.5f;
    return std::nullopt;
}

void MainComponentOstrel::applyKnobLayout (KnobOstrel& knob, juce::Rectangle<int> bounds, const juce::String& caption,
                                           const juce::String& bypassParameterId, float s)
{
    knob.setBounds (bounds);
    if (&knob == &softSatKnob)
        knob.setContentOffsetX (Widgets::R (8.0f, s));
    knob.setCaption (caption);
    knob.setScale (s);
    const auto bypassed = sectionBypassed (bypassParameterId);
    if (! bypassed)
        return;
    showSectionLooks (knob, *bypassed);
}

void MainComponentOstrel::layoutKnobsAndSoftSatSelector (float s)
{
    using Widgets::R;
    const int e = R (8.0f, s);
    const int knobWidth = (int) std::ceil (112.25f * s);
    const int knobHeight = (int) std::ceil (88.0f * s) + R (30.0f, s);
    applyKnobLayout (balanceKnob, { R (152.25f, s), R (343.0f, s), knobWidth, knobHeight }, "Balance", "balanceBypassed", s);
    applyKnobLayout (softSatKnob, { R (260.25f, s) - e, R (409.5f, s), e + knobWidth + R (3.0f, s), knobHeight },
                     "Soft Saturation", "softSatBypassed", s);
    layoutSoftSatSelector (s);
    applyKnobLayout (weightKnob, { R (441.5f, s), R (409.5f, s), knobWidth, knobHeight }, "Weight", "weightBypassed", s);
    applyKnobLayout (widthKnob, { R (548.5f, s), R (343.0f, s), knobWidth, knobHeight }, "Width", "widthBypassed", s);
}

void MainComponentOstrel::layoutSoftSatSelector (float s)
{
    using Widgets::R;
    const auto* images = processor.uiImages;
    const int e = R (8.0f, s);
    const auto sizeOf = [s] (const juce::Image& image, juce::Rectangle<int> missing)
    {
        if (! image.isValid())
            return missing;
        return juce::Rectangle<int> (juce::jmax (1, Widgets::quarterScaled (image.getWidth(), s)),
                                     juce::jmax (1, Widgets::quarterScaled (image.getHeight(), s)));
    };
    const auto sizeA = sizeOf (images[51], { R (20.0f, s), R (20.0f, s) });
    const auto sizeB = sizeOf (images[53], sizeA);
    const auto sizeC = sizeOf (images[55], sizeA);

    softSatTypeAButton.setScale (s);
    softSatTypeAButton.setBounds (sizeA.withPosition (R (272.75f, s), R (509.0f, s)));
    softSatTypeAButton.hitInsets = { R (14.0f, s), R (6.0f, s), R (6.0f, s), R (6.0f, s) };
    softSatTypeBButton.setScale (s);
    softSatTypeBButton.setBounds (sizeB.withPosition (R (298.5f, s), R (508.5f, s)));
    softSatTypeCButton.setScale (s);
    softSatTypeCButton.setBounds (sizeC.withPosition (R (324.25f, s), R (508.5f, s)));
    softSatTypeCButton.hitInsets = {};
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->toFront (false);

    const auto arrow = computeReleaseControlsLayout (s, leftArrowImage, rightArrowImage);
    const int arrowTop = R (522.0f, s) - e;
    softSatPrevButton.setScale (s);
    softSatPrevButton.setBounds (R (270.25f, s) - e, arrowTop, R (24.0f, s) + e + arrow.downArrow.getWidth(),
                                 arrow.downArrow.getHeight() + 2 * e);
    const int nextLeft = R (355.0f, s);
    const int nextX = juce::jmin (nextLeft, juce::jmax (nextLeft - e, softSatTypeCButton.getRight() + R (6.0f, s)));
    const int nextArrowWidth = arrow.upArrow.getWidth();
    softSatNextButton.setScale (s);
    softSatNextButton.setBounds (nextX, arrowTop, juce::jmax (nextArrowWidth + e, nextLeft + e + nextArrowWidth - nextX),
                                 arrow.upArrow.getHeight() + 2 * e);
    for (auto* button : { &softSatPrevButton, &softSatNextButton, &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        button->toFront (false);

    juce::Rectangle<int> selector;
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton, &softSatPrevButton, &softSatNextButton })
        selector = selector.getUnion (button->getBounds());
    tooltipOverlays[softSatTypeOverlay].setBounds (selector);
    tooltipOverlays[softSatTypeOverlay].toFront (false);
    tooltipOverlays[glimmetOverlay].setBounds (gainReductionGlimmet.getBounds());
}

juce::Rectangle<int> MainComponentOstrel::headerIconSize (int slot, float s) const
{
    const auto& image = processor.uiImages[slot];
    if (! image.isValid())
        return { Widgets::R (18.0f, s), Widgets::R (18.0f, s) };
    return { juce::jmax (1, Widgets::quarterScaled (image.getWidth(), s)),
             juce::jmax (1, Widgets::quarterScaled (image.getHeight(), s)) };
}

void MainComponentOstrel::layoutHeaderRow (float s)
{
    using Widgets::R;
    const int W = getWidth(), H = getHeight();
    bypassButton.setBounds (headerIconSize (18, s).withPosition (R (748.25f, s), R (7.5f, s)));
    settingsButton.setBounds (headerIconSize (13, s).withPosition (R (766.5f, s), R (7.0f, s)));
    tooltipsButton.setBounds (headerIconSize (15, s).withPosition (R (732.25f, s), R (7.75f, s)));
    presetMenuButton.setBounds (headerIconSize (20, s).withPosition (R (786.25f, s), R (8.25f, s)));
    // The icons draw at the window's scale, like every other picture.
    bypassButton.iconScale = settingsButton.iconScale = tooltipsButton.iconScale = presetMenuButton.iconScale = s;
    bypassOverlay.setBounds (getLocalBounds());

    const auto submark = submarkImage.isValid()
                             ? juce::Point<int> (Widgets::quarterScaled (submarkImage.getWidth(), s),
                                                 Widgets::quarterScaled (submarkImage.getHeight(), s))
                             : juce::Point<int> (R (40.0f, s), R (40.0f, s));
    const int versionX = R (770.5f, s), versionY = R (653.75f, s);
    versionHitArea.setBounds (versionX, versionY, juce::jmax (submark.x, W - versionX), juce::jmax (submark.y, H - versionY));
    versionPopUp.setBounds (getLocalBounds());
    versionPopUp.setScale (s);

    const auto captionFont = rethinkSansExtraBoldOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.02f);
    updateStatusLabel.setBounds (R (81.5f, s), R (4.1333332f, s) - 1, R (225.0f, s), R (18.0f, s));
    updateStatusLabel.setFont (captionFont);
    loudnessResetButton.setBounds ((W - R (440.0f, s)) / 2, R (25.0f, s), R (440.0f, s), R (125.0f, s));

    const int yT = juce::roundToInt (((float) R (18.5f, s) - s) * 0.5f + (float) R (2.75f, s) - 7.8666668f * s);
    suggestAStartLabel.setBounds (R (529.0f, s) + R (12.0f, s), yT, R (82.0f, s), R (18.0f, s));
    suggestAStartLabel.setFont (captionFont);

    const int abX = R (492.0f, s), abWidth = R (33.5f, s), abHeight = R (18.25f, s);
    const int third = juce::jmax (1, abWidth / 3);
    const int nudge = R (3.5f, s) - juce::roundToInt (s);
    tooltipOverlays[abSwitchOverlay].setBounds (abX, yT, abWidth, abHeight);
    abLabelA.setBounds (abX + nudge, yT, third, abHeight);
    abSeparatorLabel.setBounds (abX + third, yT, third, abHeight);
    abLabelB.setBounds (abX - nudge + 2 * third, yT, juce::jmax (1, abWidth - 2 * third), abHeight);
    applyABStateFonts();

    startHereLabel.setBounds (R (34.5f, s), R (115.25f, s), R (75.25f, s), R (15.25f, s));
    startHereLabel.setFont (interTightRegularOptions.withPointHeight (9.96f * s).withExtraKerningFactor (0.0f));
    sizeComboBox.setScale (s);
    sizeComboBox.setBounds (W - (R (29.0f, s) + R (98.5f, s) + R (50.25f, s)), R (2.75f, s), R (98.5f, s), R (18.5f, s));
    uiScaleLabel.setVisible (false);

    stereoLinkField.setScale (s);
    oversamplingComboBox.setScale (s);
    ditherComboBox.setScale (s);
    for (auto* toggle : { &matchGainButton, &truePeakAwareButton, &limiterDevButton })
    {
        toggle->setScale (s);
        toggle->font = Widgets::makeFont (EmbeddedFonts::Face::rethinkSansRegular, 11.0f * s, -0.002f);
    }
    if (oneToOneButton.scale != s)
    {
        oneToOneButton.scale = s;
        oneToOneButton.updateFonts();
        oneToOneButton.repaint();
    }
    oneToOneButton.onColour = juce::Colour (0xffffffff);
    oneToOneButton.offColour = toggleOffColour;
}

void MainComponentOstrel::layoutFooterRow (float s)
{
    using Widgets::R;
    const int H = getHeight();
    const int top = R (651.5f, s), rowHeight = R (13.5f, s), lift = R (20.0f, s);
    const int footerHeight = juce::jmax (rowHeight, H - top);
    const int areaHeight = juce::jmax (1, H - top);

    stereoLinkField.dragSpan = rowHeight;
    stereoLinkField.setBounds (R (22.75f, s), top, R (116.25f, s), footerHeight);
    stereoLinkField.resized();
    truePeakAwareButton.setBounds (R (142.0f, s), top, R (122.0f, s), footerHeight);
    matchGainButton.setBounds (R (281.5f, s), top - lift, R (122.0f, s), footerHeight + lift);
    matchGainButton.textOffset = (float) lift;
    ditherComboBox.setBounds (R (635.25f, s), top, R (122.0f, s), rowHeight);
    tooltipOverlays[ditherOverlay].setBounds (R (635.25f, s), top, R (122.0f, s), areaHeight);
    oversamplingComboBox.setBounds (R (533.25f, s), top, R (57.0f, s), rowHeight);
    tooltipOverlays[oversamplingOverlay].setBounds (R (533.25f, s), top, R (57.0f, s), areaHeight);
    oneToOneButton.setBounds (R (419.75f, s), top - lift, R (72.75f, s), footerHeight + lift);
    oneToOneButton.textOffset = (float) lift;
}

void MainComponentOstrel::layoutSettingsPanel (float s)
{
    if (settingsPanel == nullptr)
        return;
    settingsPanel->setBounds (getLocalBounds());
    if (settingsPanel->scale != s)
    {
        settingsPanel->scale = s;
        settingsPanel->resized();
        settingsPanel->repaint();
    }
}

void MainComponentOstrel::applyStackingOrder()
{
    const auto overlay = [this] (int index) -> juce::Component* { return &tooltipOverlays[(size_t) index]; };
    std::vector<juce::Component*> order { overlay (inputMetersOverlay), overlay (outputMetersOverlay),
                                          overlay (shortTermOverlay),   overlay (integratedOverlay),
                                          overlay (truePeakOverlay),    overlay (loudnessTextBoxOverlay),
                                          overlay (driveMeterOverlay),  overlay (limiterOverlay),
                                          overlay (presetSelectorOverlay), overlay (logoOverlay),
                                          overlay (versionAreaOverlay), &updateStatusLabel,
                                          overlay (suggestAStartOverlay), overlay (abSwitchOverlay) };
    if (startHereLabel.isVisible())
        order.push_back (&startHereLabel);
    for (auto* child : std::initializer_list<juce::Component*> {
             overlay (bypassOverlayStrip), overlay (settingsMenuOverlay), overlay (tooltipsOverlay),
             overlay (presetMenuIconOverlay), &stereoLinkField, &truePeakAwareButton, &limiterDevButton,
             &matchGainButton, &ditherComboBox, &oversamplingComboBox, &oneToOneButton, overlay (oversamplingOverlay),
             overlay (ditherOverlay), &prevPresetButton, &nextPresetButton })
        order.push_back (child);
    for (auto* child : order)
        child->toFront (false);
}

void MainComponentOstrel::layoutDeveloperToggleAndTooltipLayer (float s)
{
    using Widgets::R;
    limiterDevButton.setBounds (R (7.25f, s), R (563.25f, s), R (112.5f, s), R (13.5f, s));
    limiterDevButton.setVisible (processor.developerMode);
    if (tooltipManager.scale != s)
        tooltipManager.setScale (s);
    // The text sits at (561.5, 571.5) in design units, each product formed before the difference.
    tooltipManager.setLayout ({ R (541.25f, s), R (563.25f, s), R (257.5f, s), R (60.5f, s) },
                              { 561.5f * s - 541.25f * s, 571.5f * s - 563.25f * s, 222.75f * s, 43.5f * s });
    tooltipManager.toFront (false);
}

void MainComponentOstrel::bringFocusedLayersToFront()
{
    tooltipOverlays[prevPresetOverlay].setBounds (prevPresetButton.getBounds());
    tooltipOverlays[nextPresetOverlay].setBounds (nextPresetButton.getBounds());
    tooltipOverlays[prevPresetOverlay].toFront (true);
    tooltipOverlays[nextPresetOverlay].toFront (true);
    if (bypassOverlay.isVisible())
    {
        bypassOverlay.toFront (false);
        tooltipManager.toFront (false);
    }
    keepOpenPanelsInFront();
}

void MainComponentOstrel::keepOpenPanelsInFront()
{
    if (settingsPanel != nullptr && settingsPanel->isVisible())
        settingsPanel->toFront (true);
    if (assistantPanel.isVisible())
        assistantPanel.toFront (true);
}

juce::Rectangle<int> MainComponentOstrel::getUnitBaseBounds() const
{
    return computeUnitBaseBounds (editor.scale, unitBaseImage, unitBaseAltImage);
}

juce::Rectangle<int> MainComponentOstrel::getLogoRepaintBounds() const
{
    return computeLogoRepaintBounds (editor.scale, logoImage, logoBypassedImage, logoAltImage, logoBypassedAltImage);
}

juce::Rectangle<int> MainComponentOstrel::levelMeterColumn (int meter) const
{
    using Widgets::R;
    const float s = editor.scale;
    const int left[MeterBallistics::numLevelMeters] { R (1.75f, s), R (12.5f, s), R (788.5f, s), R (799.25f, s) };
    const auto unitBase = getUnitBaseBounds();
    return { left[juce::jlimit (0, MeterBallistics::numLevelMeters - 1, meter)], unitBase.getY(), R (9.0f, s),
             unitBase.getHeight() };
}
