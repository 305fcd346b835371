/*
 * Builds the editor's main component, connects its controls to the processor and takes them apart
 * again. The constructor runs the configure steps in a fixed order: theme property, fonts and
 * images first, then the controls that use them, and the timer last. Settings flow from the
 * panel's callbacks into atomics on the processor or into local flags. Bypass state lives in the
 * parameters, and the knob looks and the veil are brought in line with it. The remaining methods
 * deal with window size steps, theme pictures and the A/B labels, all on state that the layout
 * code reads too.
 */
#include "MainComponentOstrel.h"

#include "editor/MainComponentShared.h"
#include "editor/ParameterGesture.h"
#include "editor/PluginEditor.h"
#include "editor/UnitTheme.h"
#include "processor/PluginProcessor.h"

using MainComponentShared::labelTextColour;

namespace
{
const juce::Identifier unitBaseAltActiveProperty ("unitBaseAltActive");
// Must match the formula 0.6 + 0.2 * index in applyChosenSizeStep, which works the scale out again
// instead of reading this table.
constexpr float sizeSteps[MainComponentOstrel::numSizeSteps] { 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f };
// Points at 1.0, the same scale that sizeStepIndexForSetting assumes when no value has been
// stored.
constexpr int defaultSizeStepIndex = 2;
constexpr int driveMeterRepaintMargin = 2;

// If the embedded typeface can't be loaded, JUCE's default font takes its place, so callers always
// get a usable font.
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
    // An opaque component promises JUCE that it paints its whole area, since nothing behind it
    // gets drawn.
    setOpaque (true);
    // Runs before this object listens to the state, so writing the missing property doesn't call
    // back into a half-built component.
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
    // Reads the bypass button's toggle state, so it has to follow configureIconButtons, where the
    // attachment gives the button the parameter's value, and configureBypassVeil, which starts
    // with the veil hidden.
    syncBypassVeil();
    parameters.state.addListener (this);
    configureTooltipLayer();
    configureHoverAreas();
    installHoverClickActions();
    wireKnobs();
    tooltipManager.setVisible (true);
    // Clears old peaks before the timer starts, so the first tick can't show a level from before
    // the window was built.
    discardStaleMeterPeaks();
    cacheTrackedPresetParameterValues();
    meterBallistics = MeterBallistics (readTickClockMs());
    hostAppWasActive = true; // a Linux host is always taken as the active application
    startTimer (timerIntervalMs);
}

// Stops the timer and removes the listeners before the remaining cleanup, so that nothing below
// calls back into this object through them. The members are still alive here, as C++ destroys them
// only after this body has finished.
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

// A control that can hold a gesture open has to be in one of these lists, or the destructor won't
// close its gesture.
void MainComponentOstrel::endEveryInteraction()
{
    for (auto* fader : { &inputFader, &outputFader })
        fader->endInteraction();
    for (auto* field : { &releaseField, &stereoLinkField })
        field->endInteraction();
    for (auto* knob : { &balanceKnob, &softSatKnob, &weightKnob, &widthKnob })
        knob->endInteraction();
}

// Writes the default only if the state has no such property, so a choice already saved with the
// session wins. The null undo manager keeps the write out of the undo history.
void MainComponentOstrel::seedThemeProperty()
{
    if (! parameters.state.hasProperty (unitBaseAltActiveProperty))
        parameters.state.setProperty (unitBaseAltActiveProperty, UnitTheme::readDefaultUnitBaseAltFromSettings (processor),
                                      nullptr);
}

// These fonts carry the typeface only. The point height and kerning are added wherever a label is
// set up or laid out, because they depend on the scale.
void MainComponentOstrel::loadFonts()
{
    rethinkSansExtraBoldOptions = fontOf (EmbeddedFonts::Face::rethinkSansExtraBold);
    interTightRegularOptions = fontOf (EmbeddedFonts::Face::interTightRegular);
    alteHaasGroteskBoldOptions = fontOf (EmbeddedFonts::Face::alteHaasGroteskBold);
    rethinkSansBoldOptions = fontOf (EmbeddedFonts::Face::rethinkSansBold);
    rethinkSansRegularOptions = fontOf (EmbeddedFonts::Face::rethinkSansRegular);
}

// Copying a juce::Image shares its pixels, so this is cheap. The copies don't notice when the
// processor later puts another image in the same place, which is why applyKnobThemeAssets fetches
// both backgrounds again.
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
    // The preset arrows use the same two slots as the arrows of the release row.
    prevPresetButton.image = images[3];
    nextPresetButton.image = images[4];
    for (juce::Component* icon : { (juce::Component*) &settingsButton, (juce::Component*) &prevPresetButton,
                                   (juce::Component*) &nextPresetButton })
        icon->repaint();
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
    // Captions let clicks through to whatever lies below. A label that needs the mouse must turn
    // this back on after the call, as updateStatusLabel does.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void MainComponentOstrel::configureSettingsPanel()
{
    settingsPanel = std::make_unique<settingsComponent> (processor);
    addChildComponent (*settingsPanel);
    settingsPanel->setVisible (false);
    // The panel is built before its first layout here, so it is given the window's scale at once
    // if its own differs.
    if (settingsPanel->scale != editor.scale)
    {
        settingsPanel->scale = editor.scale;
        settingsPanel->resized();
        settingsPanel->repaint();
    }
    // Both calls use the panel through settingsPanel without a null check, so it must exist by
    // now.
    installSettingsCallbacks();
    alignWithSettingsPanel();
}

// The callbacks capture this. That holds because the panel belongs to this component and is
// destroyed with it.
void MainComponentOstrel::installSettingsCallbacks()
{
    auto& panel = *settingsPanel;
    panel.onClose = [this]
    {
        settingsPanel->setVisible (false);
        // Sent without a notification, so closing the panel doesn't count as another click on the
        // settings button.
        settingsButton.setToggleState (false, juce::dontSendNotification);
    };
    panel.onShareUsageData = [this] (bool optedIn) { processor.analytics.optUserIn (optedIn); };
    // The callback receives whether the animation is on, while the setter wants to know whether it
    // is stopped, hence the negation: true here leads to animationStopped = false.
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
    // For this flag the panel's value goes to the processor, the opposite direction to the
    // oversampling flag below.
    processor.slowDownLights.store (panel.slowDownLightsOn);
    panel.maxOversamplingOfflineOn = processor.maxOversamplingOffline.load();
    // Updates the toggle silently, so showing the processor's value isn't taken for a choice by
    // the user.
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

// Hides or shows the drive meter's hover area together with the meter and repaints only that part
// of the window.
void MainComponentOstrel::applyHideDriveLevel (bool hide)
{
    hideDriveLevel = hide;
    auto& driveMeterArea = tooltipOverlays[driveMeterOverlay];
    driveMeterArea.setVisible (! hide);
    // The area grows by 2 pixels on each side and is then clipped to the component. An area at (0,
    // 100) of 10 by 50 becomes (-2, 98) of 14 by 54, and after clipping (0, 98) of 12 by 54. An
    // empty result needs no repaint.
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
    // Creating the attachment sets the button to the parameter's current value, so the icon is
    // right from the start.
    bypassAttachment = bindButton ("globalBypassed", bypassButton);
}

void MainComponentOstrel::configureBypassVeil()
{
    addChildComponent (bypassOverlay);
    bypassOverlay.setVisible (false);
    bypassOverlay.onClick = [this] { endBypassFromVeil(); };
    // Raising the veil would cover the tooltip layer and any open panel, so both are lifted again
    // right after it, in the same order as at the end of a layout.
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
    // Comes last, when the veil is hidden and no longer takes the mouse.
    refreshHoverAfterBypassChange();
}

// Visibility and mouse handling change together, so the veil blocks the controls exactly while the
// bypass button is on.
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
    // This is a pointer into the processor's array and not a copy, so the array has to stay in
    // place for as long as the pop-up may draw.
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
    // The 11.8 point height is for scale 1. layoutHeaderRow replaces this font with a scaled one,
    // and it also hides uiScaleLabel, which setUpCaptionLabel makes visible.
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

// The link between parameter and control lasts only as long as the returned object, so the caller
// has to keep it. The same goes for bindSlider.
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

// Returns a valid index for any input: 1.27 is 0.07 away from 1.2 and 0.13 from 1.4, so it gives
// 3, and 5.0 gives the last step, 7. On an exact tie the strict comparison keeps the smaller step.
int MainComponentOstrel::nearestSizeStepIndex (float scale)
{
    int best = 0;
    for (int i = 1; i < numSizeSteps; ++i)
        if (std::abs (scale - sizeSteps[i]) < std::abs (scale - sizeSteps[best]))
            best = i;
    return best;
}

// Missing settings and a missing value both lead to scale 1.0, which is index 2.
int MainComponentOstrel::sizeStepIndexForSetting (const juce::PropertySet* settings)
{
    if (settings == nullptr)
        return defaultSizeStepIndex;
    return nearestSizeStepIndex ((float) settings->getDoubleValue (SettingsKeys::pluginSizeScaler, 1.0));
}

// Tooltips are on unless the settings say otherwise. Only the exact text "true" counts as on, so a
// stored "1" reads as off.
bool MainComponentOstrel::tooltipsEnabledForSetting (const juce::PropertySet* settings)
{
    return settings == nullptr || settings->getValue (SettingsKeys::tooltipsEnabled, "true") == "true";
}

void MainComponentOstrel::setDisplayedSizeScaler (float scale)
{
    const int index = nearestSizeStepIndex (scale);
    // If the box has fewer entries than there are steps, its selection stays as it is.
    if (index >= sizeComboBox.items.size())
        return;
    sizeComboBox.selectedIndex = index;
    sizeComboBox.repaint();
}

void MainComponentOstrel::applyChosenSizeStep (int index)
{
    if (index < 0 || index >= numSizeSteps)
        return;

    // Index 3 gives 0.6 + 0.6 = 1.2. The clamp keeps the result within the editor's limits, should
    // these be narrower than the steps.
    const float scale = juce::jlimit (VorlaneAudioProcessorEditor::minScale, VorlaneAudioProcessorEditor::maxScale,
                                      0.6f + 0.2f * (float) index);
    // Set before setSize, because the resize it causes runs resized(), which reads editor.scale.
    // In the other order the controls would be laid out for the old scale in a window of the new
    // size.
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

// Loads the pictures first and only then copies them, as the processor's images may be filled in
// by that call. The knob sheet and the lights sheet are chosen separately: if just one alternate
// sheet is valid, it is used together with the standard version of the other.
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

// Returns the new state, not the old one: a value of 0.0 is set to 1.0 and gives true. nullopt
// means the parameter doesn't exist and nothing has changed.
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
    // Uses the value returned by the flip, so the looks match what was just set without reading
    // the parameter again.
    showSectionLooks (knob, *bypassed);
    knob.repaint();
}

// Has to run after a slot change and after a scale change, since both affect the fonts. The
// separator stays plain for either slot.
void MainComponentOstrel::applyABStateFonts()
{
    const float s = editor.scale;
    const auto emphasised = rethinkSansExtraBoldOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.02f);
    const auto plain = rethinkSansRegularOptions.withPointHeight (11.8f * s).withExtraKerningFactor (0.0f);
    // A nonzero slot means A: with 1 the label A is emphasised, with 0 it is B.
    const bool slotAActive = processor.abCurrentSlot.load() != 0;
    abLabelA.setFont (slotAActive ? emphasised : plain);
    abLabelB.setFont (slotAActive ? plain : emphasised);
    abSeparatorLabel.setFont (plain);
}
