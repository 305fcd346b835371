#include "MainComponentOstrel.h"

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
    : processor (owner), parameters (state), editor (owningEditor)
{
    setOpaque (true);
    seedThemeProperty();
    loadFonts();
    copyPanelImages();
    configureSignalPathControls();
    parameters.state.addListener (this);
    discardStaleMeterPeaks();
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    hostAppWasActive = true; // a Linux host is always taken as the active application
    startTimer (timerIntervalMs);
}

MainComponentOstrel::~MainComponentOstrel()
{
    isShuttingDown.exchange (true);
    stopTimer();
    // The assistant engine's resetForReopen() is called here, once the engine has it.
    parameters.state.removeListener (this);
    // The faders' sliders are let go here, once the faders are built.
    trackedParameterValues.clear();
    trackedParameterValues.minimiseStorageOverheads();
    // Every value control's endInteraction() runs here, before any attachment is destroyed. The buttons
    // bound so far change their parameters in complete gestures and leave none open.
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

void MainComponentOstrel::configureSignalPathControls()
{
    // The faders are configured first, then the mode chooser and the gain-reduction displays.
    addChildComponent (limiterLabel);
    limiterLabel.setText ("Limiter", juce::dontSendNotification);
    addChildComponent (releaseLabel);
    releaseLabel.setText ("Release", juce::dontSendNotification);
    // The release field is configured here.
    configureReleaseStepButtons();
    // The knobs are configured here, before the theme.
    unitBaseAltShown = isUnitBaseAltActive();
    applyKnobThemeAssets (unitBaseAltShown);
    // The gain-reduction displays take the theme flag here.
    configureSoftSatButtons();
    configureSoftSatModeChooser();
    configureSuggestAStartLabel();
    // The A/B labels are configured here.
    configureStartHereLabel();
    // The assistant panel, the window-size chooser and the stereo-link field follow, then the
    // oversampling chooser.
    configureToggle (matchGainButton, "MATCH GAIN", "matchGain");
    matchGainAttachment = bindButton ("matchGainButton", matchGainButton);
    matchGainButton.addListener (this);
    configureToggle (truePeakAwareButton, "TRUE PEAK AWARE", "truePeakAware");
    truePeakAwareAttachment = bindButton ("truePeakAware", truePeakAwareButton);
    truePeakAwareButton.addListener (this);
    configureToggle (limiterDevButton, "LIMITER DEV", "limiterDevMode");
    limiterDevButton.addListener (this);
    limiterDevButton.setVisible (processor.developerMode);
    // The dither chooser is configured here.
    configureOneToOneToggle();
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
        button->onCommandClick = [this] { toggleSoftSatBypass(); };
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

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    MainComponentOstrel::bindButton (const juce::String& parameterId, juce::Button& button)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, parameterId, button);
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

void MainComponentOstrel::setDisplayedSizeScaler (float)
{
    // The window-size chooser shows nearestSizeStepIndex (scale) here, without notification.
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
    // The four knobs take the theme's dial and lights sheets here (an alternate one only when valid).
}

std::optional<bool> MainComponentOstrel::flipSectionBypass (const juce::String& bypassParameterId)
{
    auto* parameter = parameters.getParameter (bypassParameterId);
    if (parameter == nullptr)
        return std::nullopt;

    const bool bypassed = parameter->getValue() <= 0.5f;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    parameter->endChangeGesture();
    return bypassed;
}

void MainComponentOstrel::toggleSoftSatBypass()
{
    const auto bypassed = flipSectionBypass ("softSatBypassed");
    if (! bypassed)
        return;
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        setDisengagedLook (*button, *bypassed);
    // The soft-saturation knob shows its lights disengaged and repaints last, here.
}

void MainComponentOstrel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181c));
}

// The handlers below are filled with the refresh tick and the interaction handlers; until then
// the buttons' clicks change nothing but their bound parameters.
void MainComponentOstrel::timerCallback() {}

void MainComponentOstrel::buttonClicked (juce::Button*) {}

void MainComponentOstrel::sliderValueChanged (juce::Slider*) {}

void MainComponentOstrel::sliderDragStarted (juce::Slider*) {}

void MainComponentOstrel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}
