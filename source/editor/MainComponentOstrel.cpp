#include "MainComponentOstrel.h"

#include "editor/MainWindowLayout.h"
#include "editor/MeterScales.h"
#include "editor/ParameterGesture.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

namespace
{
const juce::Identifier unitBaseAltActiveProperty ("unitBaseAltActive");
constexpr float sizeSteps[MainComponentOstrel::numSizeSteps] { 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f };
constexpr int defaultSizeStepIndex = 2;
const juce::Colour labelTextColour (0xffe6e6e6);
const juce::Colour toggleOffColour (0xff8e8e8e);
const juce::Colour captionColour (0xffffffff);
constexpr int driveMeterRepaintMargin = 2;
constexpr int maxOversamplingChoice = 5;
constexpr int maxDitherChoice = 3;

bool readDefaultUnitBaseAltFromSettings (VorlaneAudioProcessor& processor)
{
    if (auto* settings = processor.analytics.getSettings())
        return StateBlock::settingChoosesAlternateTheme (settings->getValue (SettingsKeys::defaultUnitBaseAltOn, {}));
    return false;
}

juce::Font fontOf (EmbeddedFonts::Face face)
{
    if (auto typeface = EmbeddedFonts::get (face))
        return juce::Font (typeface);
    return {};
}

void setToggleQuietly (juce::Button& button, bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
}

void setDisengagedLook (SoftSatModeButton& button, bool disengaged)
{
    if (button.disengaged == disengaged)
        return;
    button.disengaged = disengaged;
    button.repaint();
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
        parameters.state.setProperty (unitBaseAltActiveProperty, readDefaultUnitBaseAltFromSettings (processor), nullptr);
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
    const float s = editor.scale;
    const int width = pointer.isValid() ? juce::roundToInt (s * (float) pointer.getWidth() / 4.0f) : Widgets::R (24.0f, s);
    const int margin = juce::jmax (2, Widgets::R (4.0f, s));
    const int left = Widgets::R (designLeft, s);
    const auto strip = juce::Rectangle<int> (left - margin, fader.getY() - margin, width + 2 * margin,
                                             fader.getHeight() + 2 * margin)
                           .getIntersection (getLocalBounds());
    if (! strip.isEmpty())
        repaint (strip);
}

void MainComponentOstrel::configureModeSelection()
{
    addAndMakeVisible (modeSelection);
    for (int i = 0; i < ModeSelectionComponent::numImages; ++i)
        modeSelection.images[(size_t) i] = processor.uiImages[ModeSelectionComponent::firstImageSlot + i];
    // onModeChanged marks the preset as modified; it is installed with the preset header.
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

void MainComponentOstrel::configurePresetHeader()
{
    const auto headerFont = rethinkSansBoldOptions.withPointHeight (13.0f).withExtraKerningFactor (0.0f);
    setUpCaptionLabel (presetsLabel, "Presets", headerFont, juce::Justification::centredTop, captionColour);
    setUpCaptionLabel (presetNameLabel, "Fresh Start", headerFont, juce::Justification::centredTop, captionColour);
    setUpCaptionLabel (presetAuthorLabel, {}, Widgets::makeFont (EmbeddedFonts::Face::interTightLightItalic, 11.54f),
                       juce::Justification::centredTop, captionColour);

    presetNameHitArea.setButtonText ({});
    addAndMakeVisible (presetNameHitArea);
    presetNameHitArea.addListener (this);
    for (auto* arrow : { &prevPresetButton, &nextPresetButton })
    {
        arrow->setInterceptsMouseClicks (true, false);
        arrow->addListener (this);
        addAndMakeVisible (*arrow);
    }
    updatePresetNameDisplay();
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

void MainComponentOstrel::configureTooltipLayer()
{
    addAndMakeVisible (tooltipManager);
}

void MainComponentOstrel::configureHoverAreas()
{
    bypassButton.tooltipKey = "bypass";
    settingsButton.tooltipKey = "settingsMenu";
    tooltipsButton.tooltipKey = "tooltips";
    presetMenuButton.tooltipKey = "presetMenuIcon";
    loudnessResetButton.onHover = {};
    loudnessResetButton.tooltipKey = {};

    // Areas 9 and 10, over the preset arrows, report no hover.
    static constexpr const char* keys[numTooltipOverlays] { "inputMeters",    "outputMeters", "shortTerm",     "integrated",
                                                            "truePeak",       "loudnessTextBox", "driveMeter", "limiter",
                                                            "presetSelector", "",             "",              "versionArea",
                                                            "suggestAStart",  "softSatType",  "glimmet",       "bypass",
                                                            "settingsMenu",   "tooltips",     "presetMenuIcon", "oversampling",
                                                            "dither",         "logo",         "abSwitch" };
    for (int k = 0; k < numTooltipOverlays; ++k)
    {
        auto& area = tooltipOverlays[(size_t) k];
        area.tooltipKey = keys[k];
        area.setOpaque (false);
        area.setInterceptsMouseClicks (true, false);
        addAndMakeVisible (area);
    }
    tooltipOverlays[driveMeterOverlay].setVisible (! hideDriveLevel);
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
    if (parameters.state.hasProperty (unitBaseAltActiveProperty))
        return StateBlock::choosesAlternateTheme (parameters.state.getProperty (unitBaseAltActiveProperty));
    return readDefaultUnitBaseAltFromSettings (processor);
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
    knob.setLightsDisengaged (*bypassed);
    if (&knob == &softSatKnob)
        for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
            setDisengagedLook (*button, *bypassed);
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

void MainComponentOstrel::refreshHoverAfterBypassChange()
{
    juce::Component::SafePointer<MainComponentOstrel> window (this);
    juce::MessageManager::callAsync ([window]
                                     {
                                         if (window != nullptr)
                                             juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
                                     });
}

void MainComponentOstrel::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The handlers below are filled with the refresh tick and the interaction handlers; until then
// the buttons' clicks change nothing but their bound parameters.
void MainComponentOstrel::buttonClicked (juce::Button*) {}

void MainComponentOstrel::sliderValueChanged (juce::Slider*) {}

void MainComponentOstrel::sliderDragStarted (juce::Slider*) {}

void MainComponentOstrel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}

// The preset header's name and author and the tracked values come with the preset navigation.
void MainComponentOstrel::updatePresetNameDisplay() {}

void MainComponentOstrel::cacheTrackedPresetParameterValues() {}

namespace
{
const juce::Colour meterTrackColour (0xff181818);
const juce::Colour levelBarBottomColour (0xff5b69c9);
const juce::Colour levelBarTopColour (0xff8c9beb);
const juce::Colour bypassedBarBottomColour (0xff606060);
const juce::Colour bypassedBarTopColour (0xff9e9e9e);
const juce::Colour versionTextColour (0xffe6e6e6);
const juce::Colour driveCaptionBypassedColour (0xff808080);
const juce::Colour updateStatusColour (0xffe6e6e6);
// A partial paint must leave no more than this many pixels uncovered at any edge to count as whole.
constexpr int wholeWindowEdgeSlack = 4;
constexpr int maxDeferredThemePaints = 8;
constexpr float startHereShownAlpha = 0.9f;
constexpr float startHereFadeInStep = 0.0075f;

// The whole image stretched into the area with high resampling quality; nothing for an empty image
// or an area below one pixel.
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                    juce::Graphics::ResamplingQuality quality = juce::Graphics::highResamplingQuality)
{
    g.setImageResamplingQuality (quality);
    Widgets::drawImageInto (g, image, area);
}
} // namespace

bool MainComponentOstrel::isGloballyBypassed() const
{
    return VorlaneAudioProcessor::readRaw (processor.slots.globalBypassed, 0.0f) > 0.5f;
}

juce::Font MainComponentOstrel::fontAt (const juce::Font& face, float pointHeight, float kerning) const
{
    return face.withPointHeight (pointHeight * editor.scale).withExtraKerningFactor (kerning);
}

void MainComponentOstrel::paint (juce::Graphics& g)
{
    applyPendingTheme (g);
    const bool bypassed = isGloballyBypassed();
    paintUnitBase (g);
    paintCaptionsAndReleaseControls (g);
    paintGainReductionTrack (g);
    paintLogoAndMarks (g);
    paintVersionText (g);
    paintLoudnessBlock (g, bypassed);
    if (! hideDriveLevel)
        paintDriveDisplay (g, bypassed);
    paintLevelMeters (g, bypassed);
    paintFaderPointers (g);
}

// A theme switch waits for a paint of the whole window, so no frame shows the unit in one theme
// and the meters' tiles in the other; after eight partial paints it goes ahead anyway.
void MainComponentOstrel::applyPendingTheme (juce::Graphics& g)
{
    const bool wanted = isUnitBaseAltActive();
    if (wanted == unitBaseAltShown)
    {
        themeDeferredPaintCount = 0;
        return;
    }

    const auto clip = g.getClipBounds();
    const bool coversWindow = clip.getX() <= wholeWindowEdgeSlack && clip.getY() <= wholeWindowEdgeSlack
                              && clip.getRight() >= juce::jmax (0, getWidth() - 2 * wholeWindowEdgeSlack) + wholeWindowEdgeSlack
                              && clip.getBottom() >= juce::jmax (0, getHeight() - 2 * wholeWindowEdgeSlack) + wholeWindowEdgeSlack;
    if (coversWindow)
    {
        applyShownTheme (wanted);
        return;
    }

    if (themeDeferredPaintCount++ >= maxDeferredThemePaints)
        applyShownTheme (wanted);
    repaint (getLocalBounds());
}

void MainComponentOstrel::applyShownTheme (bool alternate)
{
    themeDeferredPaintCount = 0;
    unitBaseAltShown = alternate;
    applyKnobThemeAssets (alternate);
    gainReductionMeter.unitBaseAlt = alternate;
    gainReductionGlimmet.unitBaseAlt = alternate;
}

void MainComponentOstrel::drawQuarterImage (juce::Graphics& g, const juce::Image& image, float designX, float designY)
{
    if (! image.isValid())
        return;
    const float s = editor.scale;
    drawStretched (g, image,
                   { Widgets::R (designX, s), Widgets::R (designY, s), Widgets::quarterScaled (image.getWidth(), s),
                     Widgets::quarterScaled (image.getHeight(), s) });
}

void MainComponentOstrel::paintUnitBase (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    drawStretched (g, windowBackgroundImage, getLocalBounds());

    const auto& unitBase = unitBaseAltShown && unitBaseAltImage.isValid() ? unitBaseAltImage : unitBaseImage;
    drawStretched (g, unitBase, computeUnitBaseBounds (editor.scale, unitBaseImage, unitBaseAltImage));
    if (unitBaseAltShown)
        drawQuarterImage (g, processor.altThemeExtraImage, 170.75f, 357.25f);
}

void MainComponentOstrel::paintCaptionsAndReleaseControls (juce::Graphics& g)
{
    drawQuarterImage (g, limiterCaptionImage, 146.0f, 196.75f);
    drawQuarterImage (g, releaseCaptionImage, 294.25f, 196.75f);

    const auto release = computeReleaseControlsLayout (editor.scale, leftArrowImage, rightArrowImage);
    if (! release.valueField.isEmpty())
    {
        g.setColour (juce::Colours::black);
        g.fillRect (release.valueField);
    }
    g.setColour (juce::Colours::white);
    g.setFont (fontAt (alteHaasGroteskBoldOptions, 15.35f, 0.0f));
    g.drawText (juce::String (releaseField.slider.getValue(), releaseField.decimals), release.valueField.toFloat(),
                juce::Justification::centredTop, false);
    drawStretched (g, leftArrowImage, release.downArrow);
    drawStretched (g, rightArrowImage, release.upArrow);

    drawQuarterImage (g, leftArrowImage, 270.25f, 522.0f);
    drawQuarterImage (g, rightArrowImage, 355.0f, 522.0f);
    drawQuarterImage (g, grMeterCaptionImage, 148.5f, 268.0f);
}

// The strip under the glow meter's lights, centred half a unit below the middle of its band.
void MainComponentOstrel::paintGainReductionTrack (juce::Graphics& g)
{
    const auto& track = unitBaseAltShown && grMeterTrackAltImage.isValid() ? grMeterTrackAltImage : grMeterTrackImage;
    if (! track.isValid())
        return;

    const float s = editor.scale;
    const int d = juce::roundToInt (s + s);
    const int h = juce::jmax (1, Widgets::quarterScaled (track.getHeight(), s));
    const int w = juce::jmax (1, Widgets::quarterScaled (track.getWidth(), s) + d);
    const int x = Widgets::R (135.25f, s) + d;
    const auto bodyTop = (float) (gainReductionMeter.getY() + Widgets::R (32.0f, s));
    const float y = (((float) Widgets::R (20.5f, s) + bodyTop + 6.0f * s) + (6.0f * s + bodyTop)) * 0.5f + 0.5f * s
                    - 0.5f * (float) h;
    drawStretched (g, track, { x, juce::roundToInt (y), w, h }, juce::Graphics::mediumResamplingQuality);
}

void MainComponentOstrel::paintLogoAndMarks (juce::Graphics& g)
{
    const bool bypassedLook = bypassButton.getToggleState();
    const auto& defaultLogo = bypassedLook ? logoBypassedImage : logoImage;
    const auto& alternateLogo = bypassedLook ? logoBypassedAltImage : logoAltImage;
    drawQuarterImage (g, unitBaseAltShown && alternateLogo.isValid() ? alternateLogo : defaultLogo, 340.25f, 321.0f);
    drawQuarterImage (g, submarkImage, 770.5f, 653.75f);

    if (! suggestAStartIconImage.isValid() || g.getClipBounds().isEmpty())
        return;
    const float s = editor.scale;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (suggestAStartIconImage,
                            juce::AffineTransform::scale (0.25f * s).translated (529.0f * s, 5.5f * s));
}

void MainComponentOstrel::paintVersionText (juce::Graphics& g)
{
    const float s = editor.scale;
    g.setColour (versionTextColour);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 11.8f, 0.02f));
    g.drawText ("Version " + processor.pluginVersion,
                juce::Rectangle<int> (Widgets::R (7.75f, s), Widgets::R (4.5f, s), Widgets::R (75.0f, s), Widgets::R (14.5f, s))
                    .toFloat(),
                juce::Justification::topLeft, false);
}

void MainComponentOstrel::paintLoudnessBlock (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    const auto area = [] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, w, h).toFloat(); };

    g.setColour (juce::Colours::white);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 17.97f, 0.0f));
    g.drawText (TRANS ("LOUDNESS"), area (R (318.5f, s), R (39.5f, s), R (173.0f, s), R (32.5f, s)),
                juce::Justification::centredTop, true);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 17.0f, 0.018f));
    g.drawText (TRANS ("Short Term"), area (R (139.0f, s) + 1, R (83.75f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);
    g.drawText (TRANS ("Integrated"), area (R (324.0f, s), R (83.75f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);
    g.drawText (TRANS ("True Peak"), area (R (501.75f, s), R (84.0f, s), R (162.0f, s), R (24.0f, s)),
                juce::Justification::centredTop, true);

    // While bypassed the numbers describe what comes in, as that is what the host hears.
    const auto& meter = bypassed ? processor.inputLoudnessMeter : processor.outputLoudnessMeter;
    loudnessReadouts.update (meter.shortTermLoudness.load(), meter.integratedLoudness.load(),
                             processor.truePeakMaxDb.load());
    paintReadoutNumber (g, loudnessReadouts.shortTermText(),
                        area (R (139.25f, s) + 1, R (108.25f, s), R (162.0f, s), R (31.0f, s)));
    paintReadoutNumber (g, loudnessReadouts.integratedText(),
                        area (R (324.0f, s), R (109.25f, s), R (162.0f, s), R (31.0f, s)));
    paintReadoutNumber (g, loudnessReadouts.truePeakText(),
                        area (R (501.75f, s), R (108.25f, s), R (162.0f, s), R (31.0f, s)));
}

// A leading minus or the lone dash is set in the caption face; the digits in the readout face.
void MainComponentOstrel::paintReadoutNumber (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    if (text.isEmpty())
        return;

    const auto digits = fontAt (alteHaasGroteskBoldOptions, 23.0f, 0.0f);
    juce::AttributedString number;
    number.setJustification (juce::Justification::centredTop);
    if (text.startsWithChar ('-'))
    {
        number.append (text.substring (0, 1), fontAt (rethinkSansExtraBoldOptions, 23.0f, 0.02f), juce::Colours::white);
        if (text.length() > 1)
            number.append (text.substring (1), digits, juce::Colours::white);
    }
    else
    {
        number.append (text, digits, juce::Colours::white);
    }
    number.draw (g, area);
}

void MainComponentOstrel::paintDriveDisplay (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    g.setColour (bypassed ? driveCaptionBypassedColour : juce::Colours::white);
    g.setFont (fontAt (rethinkSansExtraBoldOptions, 13.16f, 0.02f));
    g.drawText ("Drive Level", juce::Rectangle<int> (R (714.25f, s), R (71.5f, s), R (74.0f, s), R (17.5f, s)).toFloat(),
                juce::Justification::topLeft, true);

    const juce::Rectangle<int> track (R (715.25f, s), R (98.75f, s), R (64.0f, s), R (2.0f, s));
    g.setColour (meterTrackColour);
    g.fillRoundedRectangle (track.toFloat(), 2.0f * s);

    const float level = MeterScales::driveFraction (processor.driveLevel.load(), bypassed);
    const int filled = juce::roundToInt (level * (float) track.getWidth());
    if (filled <= 0)
        return;
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (track.withWidth (filled).toFloat(), 2.0f * s);
}

void MainComponentOstrel::paintLevelMeters (juce::Graphics& g, bool bypassed)
{
    using Widgets::R;
    const float s = editor.scale;
    const auto unitBase = computeUnitBaseBounds (editor.scale, unitBaseImage, unitBaseAltImage);
    const auto bottom = (float) unitBase.getBottom();
    const auto meterHeight = (float) unitBase.getHeight();
    const auto width = (float) R (9.0f, s);
    const int left[MeterBallistics::numLevelMeters] { R (1.75f, s), R (12.5f, s), R (788.5f, s), R (799.25f, s) };
    const auto bottomColour = bypassed ? bypassedBarBottomColour : levelBarBottomColour;
    const auto topColour = bypassed ? bypassedBarTopColour : levelBarTopColour;

    // Input pair, then output pair: each pair's tracks under its bars.
    for (int first : { 0, 2 })
    {
        g.setColour (meterTrackColour);
        for (int k = first; k < first + 2; ++k)
            g.fillRoundedRectangle ((float) left[k], (float) unitBase.getY(), width, meterHeight, s);

        for (int k = first; k < first + 2; ++k)
        {
            const float h = MeterScales::levelBarHeight (levelMeterDisplayDb[(size_t) k], meterHeight);
            if (! MeterScales::isLevelBarDrawn (h))
                continue;
            const float centreX = (float) left[k] + width / 2.0f;
            g.setGradientFill ({ bottomColour, centreX, bottom, topColour, centreX, bottom - h, false });
            g.fillRoundedRectangle ((float) left[k], bottom - h, width, h, juce::jmin (h / 2.0f, s));
        }
    }
}

void MainComponentOstrel::paintFaderPointers (juce::Graphics& g)
{
    const float s = editor.scale;
    const std::tuple<const juce::Image*, const MovingParameterOstrel*, float> pointers[] {
        { &inputFaderPointerImage, &inputFader, 27.0f }, { &outputFaderPointerImage, &outputFader, 772.5f }
    };
    for (const auto& [image, fader, designLeft] : pointers)
    {
        if (! image->isValid())
            continue;
        const int top = Widgets::R (26.75f, s) + fader->getY() + fader->handle.getY();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (*image, Widgets::R (designLeft, s), top, Widgets::quarterScaled (image->getWidth(), s),
                     Widgets::quarterScaled (image->getHeight(), s), 0, 0, image->getWidth(), image->getHeight());
    }
}


// The only reader of the processor's meter peaks: reads the clock, takes the atomics, keeps the
// controls that follow host automation in step and hands the meters' arithmetic to the ballistics.
void MainComponentOstrel::timerCallback()
{
    const auto time = meterBallistics.advanceClock (readTickClockMs());
    refreshAfterHostReturned (time.isPause);
    stepStartHereFades();
    showUpdateStatus();
    showDisengagedLooks();
    followBypassOverlay();
    followChoiceParameter (oversamplingComboBox, "oversampling", maxOversamplingChoice);
    followChoiceParameter (ditherComboBox, "ditherMode", maxDitherChoice);
    const bool matchGainOn = followMatchGain();
    loudnessReadouts.countTick();
    const bool repaintDue = meterBallistics.tick (time, takeMeterReadings (matchGainOn));
    showMeterValues();
    if (repaintDue)
        repaintMeterAreas();
}

// Some hosts show a stale window after coming back to the front or after a stall.
void MainComponentOstrel::refreshAfterHostReturned (bool isPause)
{
    const bool active = isHostApplicationActive();
    if ((isPause && isShowing()) || (active && ! hostAppWasActive))
        editor.refreshAfterHostDisplayChange();
    hostAppWasActive = active;
}

void MainComponentOstrel::stepStartHereFades()
{
    if (startHereFadingIn)
    {
        startHereAlpha = juce::jmin (startHereAlpha + startHereFadeInStep, startHereShownAlpha);
        startHereLabel.setAlpha (startHereAlpha);
        if (startHereAlpha >= startHereShownAlpha)
            startHereFadingIn = false;
    }
    if (startHereFadingOut)
    {
        startHereAlpha = juce::jmax (startHereAlpha - startHereShownAlpha / 31.0f, 0.0f);
        startHereLabel.setAlpha (startHereAlpha);
        if (startHereAlpha <= 0.0f)
        {
            startHereFadingOut = false;
            startHereLabel.setVisible (false);
        }
    }
}

void MainComponentOstrel::showUpdateStatus()
{
    const auto status = processor.updateChecker.getStatus();
    if (status == updateStatusLabel.getText())
        return;
    updateStatusLabel.setText (status, juce::dontSendNotification);
    updateStatusLabel.setColour (juce::Label::textColourId, updateStatusColour);
}

void MainComponentOstrel::showDisengagedLooks()
{
    const std::pair<const char*, KnobOstrel*> sections[] {
        { "balanceBypassed", &balanceKnob }, { "softSatBypassed", &softSatKnob },
        { "weightBypassed", &weightKnob }, { "widthBypassed", &widthKnob }
    };
    for (const auto& [parameterId, knob] : sections)
    {
        const auto* parameter = parameters.getParameter (parameterId);
        if (parameter == nullptr)
            continue;
        const bool disengaged = parameter->getValue() > 0.5f;
        knob->setLightsDisengaged (disengaged);
        if (knob == &softSatKnob)
            for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
                setDisengagedLook (*button, disengaged);
    }
}

void MainComponentOstrel::followBypassOverlay()
{
    const bool bypassed = bypassButton.getToggleState();
    if (bypassed == bypassOverlay.isVisible())
        return;
    bypassOverlay.setVisible (bypassed);
    bypassOverlay.setInterceptsMouseClicks (bypassed, bypassed);
    if (bypassed)
    {
        // Tooltips stay readable above the veil.
        bypassOverlay.toFront (false);
        tooltipManager.toFront (false);
    }
    refreshHoverAfterBypassChange();
}

// Shows the host's choice without writing it back.
void MainComponentOstrel::followChoiceParameter (DropDownChooser& chooser, const juce::String& parameterId, int maxChoice)
{
    const auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    const int index = juce::jlimit (0, maxChoice, juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
    if (index == chooser.selectedIndex || index >= chooser.items.size())
        return;
    chooser.selectedIndex = index;
    chooser.repaint();
}

bool MainComponentOstrel::followMatchGain()
{
    const auto* parameter = parameters.getParameter ("matchGainButton");
    if (parameter == nullptr)
        return matchGainButton.getToggleState();
    const bool on = parameter->getValue() >= 0.5f;
    if (matchGainButton.getToggleState() != on)
        setToggleQuietly (matchGainButton, on);
    return on;
}

// Each peak is taken by exchange with its sentinel, so none is lost and none is taken twice.
MeterBallistics::Readings MainComponentOstrel::takeMeterReadings (bool matchGainOn)
{
    MeterBallistics::Readings readings;
    for (size_t k = 0; k < readings.levelPeaksDb.size(); ++k)
        readings.levelPeaksDb[k] = processor.levelMeterPeakDb[k].exchange (staleLevelPeakDb);
    for (size_t channel = 0; channel < readings.gainReductionPeaksDb.size(); ++channel)
        readings.gainReductionPeaksDb[channel] = processor.gainReductionPeakDb[channel].exchange (staleGainReductionDb);
    readings.transportRunning = processor.hostTransportRunning.load();
    readings.slowLights = processor.slowDownLights.load();
    readings.bypassed = isGloballyBypassed();
    readings.matchGainOn = matchGainOn;
    return readings;
}

void MainComponentOstrel::showMeterValues()
{
    for (int k = 0; k < MeterBallistics::numLevelMeters; ++k)
        levelMeterDisplayDb[(size_t) k] = meterBallistics.shownLevelDb (k);
    gainReductionGlimmet.gainReductionDb = meterBallistics.emblemGainReductionDb();
    for (int channel = 0; channel < 2; ++channel)
        gainReductionMeter.gainReductionDb[channel] = meterBallistics.glowGainReductionDb (channel);
}

// Only the small areas that show meter values; everything else repaints when its own code asks.
void MainComponentOstrel::repaintMeterAreas()
{
    gainReductionGlimmet.repaint();
    gainReductionMeter.repaint();

    const auto repaintAround = [this] (juce::Rectangle<int> area) {
        const auto clipped = area.expanded (2).getIntersection (getLocalBounds());
        if (! clipped.isEmpty())
            repaint (clipped);
    };
    repaintAround (loudnessResetButton.getBounds());
    if (! hideDriveLevel)
        repaintAround (tooltipOverlays[driveMeterOverlay].getBounds());
    repaintAround (tooltipOverlays[inputMetersOverlay].getBounds());
    repaintAround (tooltipOverlays[outputMetersOverlay].getBounds());
    repaintPointerStrip (inputFader, inputFaderPointerImage, 27.0f);
    repaintPointerStrip (outputFader, outputFaderPointerImage, 772.5f);
    repaintAround (computeLogoRepaintBounds (editor.scale, logoImage, logoBypassedImage, logoAltImage, logoBypassedAltImage));
}
