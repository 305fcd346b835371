/*
 * Turns clicks, slider moves and state changes in the editor window into calls on the processor,
 * the parameter state and the window's own panels. buttonClicked finds the button by its address
 * and hands over to one method per action; the slider callbacks do the same for the two faders and
 * pass each value to oneToOneLink. The start-here methods only set flags and a starting alpha and
 * leave the fade itself to other code. Callbacks that can arrive while the window closes test
 * isShuttingDown first.
 */
#include "editor/MainComponentOstrel.h"

#include "editor/FooterSteps.h"
#include "editor/LoudnessReadouts.h"
#include "editor/MainComponentShared.h"
#include "editor/PluginEditor.h"
#include "editor/UnitTheme.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "processor/PluginProcessor.h"

using MainComponentShared::setToggleQuietly;

namespace
{
// Made once because building an Identifier from text looks it up in JUCE's string pool, while
// comparing two of them only compares pointers.
const juce::Identifier presetNameProperty ("presetName");
} // namespace

void MainComponentOstrel::openAssistantPanel()
{
    // A second click while the panel is open must not wipe what it shows. The reset below runs
    // before setVisible, so the panel never appears with the previous session's dots or tick
    // count.
    if (assistantPanel.isVisible())
        return;
    assistantPanel.dots.clear();
    assistantPanel.justOpened = true;
    assistantPanel.tickCount = 0;
    processor.assistant.resetForReopen();
    assistantPanel.repaint();
    assistantPanel.setVisible (true);
    assistantPanel.toFront (true);
}

void MainComponentOstrel::buttonClicked (juce::Button* button)
{
    // The first match wins. The up arrow's test doubles as the direction passed to stepRelease.
    // The one-to-one branch needs the button on and the click to be the user's; otherwise the
    // chain falls through and nothing happens.
    if (button == &releaseDownButton || button == &releaseUpButton)
        stepRelease (button == &releaseUpButton);
    else if (button == &softSatPrevButton)
        selectSoftSatType (FooterSteps::previousSoftSatType (softSatModeComboBox.getSelectedItemIndex()));
    else if (button == &softSatNextButton)
        selectSoftSatType (FooterSteps::nextSoftSatType (softSatModeComboBox.getSelectedItemIndex()));
    else if (button == &softSatTypeAButton)
        chooseSoftSatType (softSatTypeAButton, 0);
    else if (button == &softSatTypeBButton)
        chooseSoftSatType (softSatTypeBButton, 1);
    else if (button == &softSatTypeCButton)
        chooseSoftSatType (softSatTypeCButton, 2);
    else if (button == &truePeakAwareButton)
        clearTruePeakReadout();
    else if (button == &oneToOneButton && oneToOneButton.getToggleState() && isOneToOneClickedByUser())
        syncOutputToThreshold();
    else if (button == &versionHitArea)
        showVersionPopUp();
    else if (button == &nextPresetButton)
        navigateToNextPreset();
    else if (button == &prevPresetButton)
        navigateToPrevPreset();
    else if (button == &settingsButton)
        toggleSettingsPanel();
    else if (button == &tooltipsButton)
        applyTooltipsSwitch();
    else if (button == &bypassButton)
        showBypassVeil (bypassButton.getToggleState());
    else if (button == &loudnessResetButton)
        resetLoudnessReadouts();
    else if (button == &presetNameHitArea || button == &presetMenuButton)
        togglePresetWindow();
}

void MainComponentOstrel::showVersionPopUp()
{
    // The pop-up is drawn around its image, so without a valid one nothing opens and no invisible
    // layer is left catching clicks.
    if (versionPopUp.image == nullptr || ! versionPopUp.image->isValid())
        return;
    versionPopUp.setFirstLine ("Version " + processor.pluginVersion);
    versionPopUp.setVisible (true);
    versionPopUp.setInterceptsMouseClicks (true, true);
    versionPopUp.toFront (true);
}

void MainComponentOstrel::toggleSettingsPanel()
{
    if (settingsPanel == nullptr)
        return;
    const bool show = ! settingsPanel->isVisible();
    settingsPanel->setVisible (show);
    if (show)
        settingsPanel->toFront (true);
    // The button's lit state follows the panel's new visibility, not the click's own toggling, so
    // the two agree whatever state the click left.
    setToggleQuietly (settingsButton, show);
}

void MainComponentOstrel::applyTooltipsSwitch()
{
    // Switching off also removes a tooltip that is already up. Switching on shows none until the
    // next hover, when routeHover reads this button's state.
    const bool on = tooltipsButton.getToggleState();
    if (! on)
        tooltipManager.hideAllToolTips();
    if (auto* settings = processor.analytics.getSettings())
    {
        settings->setValue (SettingsKeys::tooltipsEnabled, on ? "true" : "false");
        settings->save();
    }
    repaint();
}

// The parameter itself is written by the icon's attachment.
void MainComponentOstrel::showBypassVeil (bool bypassed)
{
    // While bypassed the veil takes the clicks, so they do not reach the controls under it; when
    // hidden it gives them up again.
    bypassOverlay.setVisible (bypassed);
    bypassOverlay.setInterceptsMouseClicks (bypassed, bypassed);
    repaint();
    if (bypassed)
    {
        // Tooltips stay readable above the veil; an open panel stays above both.
        bypassOverlay.toFront (false);
        tooltipManager.toFront (false);
        keepOpenPanelsInFront();
    }
    // The veil appears or goes without the mouse moving, so the component under the pointer has to
    // be worked out again.
    refreshHoverAfterBypassChange();
}

void MainComponentOstrel::resetLoudnessReadouts()
{
    // Both resets are needed: the readouts keep the shown number when a meter reports no value, so
    // clearing the processor alone would leave the old numbers up.
    processor.resetReadouts();
    loudnessReadouts.reset();
    repaint();
}

// Made once at the editor's scale, then only shown and hidden.
void MainComponentOstrel::togglePresetWindow()
{
    if (presetWindow != nullptr && presetWindow->isVisible())
    {
        presetWindow->setVisible (false);
        return;
    }
    if (presetWindow == nullptr)
    {
        // With no display (a headless run) a desktop window has nowhere to be centred.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return;
        // The scale is read only here, so a later change of editor.scale does not reach the window
        // through this method.
        presetWindow = std::make_unique<PresetWindow> (processor, editor.scale);
        presetWindow->presetManagerComponent->onPresetChanged = [this] {
            if (! isShuttingDown.load())
                presetChanged();
        };
    }
    presetWindow->setVisible (true);
    presetWindow->toFront (true);
    // Runs on every showing, because the window lives on while hidden and presets may have changed
    // meanwhile. The folders are refreshed before the selection is matched.
    presetWindow->presetManagerComponent->refreshPresetSubfolders();
    presetWindow->presetManagerComponent->syncPresetSelection();
}

// A click reaches this window before the attachment writes the parameter, the host's automation
// only after the parameter moved: automation alone moves no fader.
bool MainComponentOstrel::isOneToOneClickedByUser() const
{
    // With the parameter at 0, a click turns the button on first: false against true differs, so
    // it is the user. Automation has already moved the parameter to 1 when the button follows:
    // true against true, so it is not. An unknown parameter counts as no click.
    const auto* parameter = parameters.getParameter ("oneToOneButton");
    return parameter != nullptr && (parameter->getValue() >= 0.5f) != oneToOneButton.getToggleState();
}

void MainComponentOstrel::stepRelease (bool up)
{
    // The step starts from the value the slider shows, so the arrows continue from what the user
    // sees.
    const auto release = (float) releaseField.slider.getValue();
    // Written as a gesture of its own: the slider's attachment would send a value set from code outside any.
    FooterSteps::writeRelease (parameters, up ? FooterSteps::releaseUp (release) : FooterSteps::releaseDown (release));
    markPresetModified();
}

// The hidden chooser's attachment writes the type as a gesture of its own, and its change handler
// lights the type buttons.
void MainComponentOstrel::selectSoftSatType (int index)
{
    // From A, index 0, the back arrow arrives with (0 + 2) % 3 = 2, type C. With nothing selected
    // JUCE gives -1, so back chooses 1 and forward 0. The notification is asynchronous: the change
    // handler runs after this call has returned.
    softSatModeComboBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void MainComponentOstrel::chooseSoftSatType (SoftSatModeButton& clicked, int index)
{
    selectSoftSatType (index);
    // Choosing the type already selected changes nothing in the chooser, so its change handler
    // does not run. Setting all three here keeps the clicked button lit and the others dark in
    // that case too.
    for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
        setToggleQuietly (*button, button == &clicked);
}

void MainComponentOstrel::clearTruePeakReadout()
{
    // The decibel value is the same marker that LoudnessReadouts ignores as no reading, so the
    // cleared display stays empty until a real peak arrives.
    processor.truePeakMaxLinear.store (0.0f);
    processor.truePeakMaxDb.store (LoudnessReadouts::noTruePeakDb);
    loudnessReadouts.clearTruePeak();
    repaint();
}

void MainComponentOstrel::mouseDown (const juce::MouseEvent& event)
{
    const auto pressedOn = [&event] (const juce::Component& label) {
        // eventComponent is the component the event is reported to, originalComponent the one it
        // first hit; matching either accepts a press however it was passed on.
        return event.eventComponent == &label || event.originalComponent == &label;
    };
    if (pressedOn (suggestAStartLabel))
        openAssistantPanel();
    if (pressedOn (updateStatusLabel))
        openUpdateDownloadLink();
}

// The address comes from the web service: opened only as a well-formed https:// address, handed
// to the browser as one argument with no shell between.
void MainComponentOstrel::openUpdateDownloadLink()
{
    auto& checker = processor.updateChecker;
    if (! checker.updateAvailable.load() || ! checker.downloadLinkActive.load())
        return;
    juce::String address;
    {
        // The lock covers only the copy, so it is not held while the log is written or the browser
        // started. The copy serves the empty test and the log line.
        const juce::ScopedLock sl (checker.statusLock);
        address = checker.downloadUrl;
    }
    if (address.isEmpty())
        juce::Logger::writeToLog ("Update available but no download URL provided");
    else if (checker.openDownloadLink())
        juce::Logger::writeToLog ("Opening download URL: " + address);
}

void MainComponentOstrel::syncOutputToThreshold()
{
    if (isShuttingDown.load())
        return;
    // The output fader's drag state goes along, so the link can tell whether the user is holding
    // the fader it would move.
    oneToOneLink.syncOutputToThreshold (oneToOneButton.getToggleState(), (float) inputFader.handle.slider.getValue(),
                                        outputFader.dragging);
}

void MainComponentOstrel::sliderValueChanged (juce::Slider* slider)
{
    if (isShuttingDown.load())
        return;
    if (slider == &inputFader.handle.slider)
        inputSliderChanged (*slider);
    else if (slider == &outputFader.handle.slider)
        outputSliderChanged (*slider);
}

void MainComponentOstrel::inputSliderChanged (juce::Slider& slider)
{
    oneToOneLink.thresholdChanged (oneToOneButton.getToggleState(), (float) slider.getValue(), outputFader.dragging);
    // The callback also fires for automation and preset changes, which must not dismiss the label.
    // Mouse-over is part of the test because the wheel moves the value with no button down.
    const bool touchedByUser = slider.isMouseOverOrDragging() || inputFader.dragging
                               || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (touchedByUser)
        dismissStartHere();
}

void MainComponentOstrel::outputSliderChanged (juce::Slider& slider)
{
    oneToOneLink.outputChanged (oneToOneButton.getToggleState(), (float) slider.getValue(), inputFader.dragging);
}

void MainComponentOstrel::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &inputFader.handle.slider)
        dismissStartHere();
}

void MainComponentOstrel::dismissStartHere()
{
    // Called again for each value change of a drag, so only the first call on a visible label
    // starts the fade-out.
    if (! startHereLabel.isVisible() || startHereDismissed)
        return;
    startHereDismissed = true;
    startHereFadingIn = false;
    startHereFadingOut = true;
}

void MainComponentOstrel::beginStartHereTooltipFadeIn()
{
    // Once shown, the label does not come back through this method, even after it was dismissed.
    if (startHereShown)
        return;
    startHereShown = true;
    startHereDismissed = false;
    startHereFadingIn = true;
    startHereFadingOut = false;
    // The alpha is zero before the label becomes visible; the other order could flash it at full
    // strength for a frame.
    startHereAlpha = 0.0f;
    startHereLabel.setAlpha (0.0f);
    startHereLabel.setVisible (true);
    startHereLabel.toFront (false);
}

void MainComponentOstrel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener on a ValueTree also hears changes in its child trees; only properties set on the
    // state's root itself pass.
    if (isShuttingDown.load() || tree != parameters.state)
        return;
    if (property == presetNameProperty)
    {
        presetChanged();
        return;
    }
    // The sections' bypass looks, as the refresh tick shows them.
    if (parameters.getParameter (property.toString()) != nullptr)
        showDisengagedLooks();
}

void MainComponentOstrel::switchUnitTheme()
{
    UnitTheme::switchTheme (processor);
    meterBallistics.restartWarmup();
    repaint();
}

void MainComponentOstrel::switchABSide (const juce::MouseEvent& event)
{
    processor.switchABSnapshot (event.mods.isCommandDown());
    applyABStateFonts();
}

void MainComponentOstrel::installHoverClickActions()
{
    tooltipOverlays[logoOverlay].onClick = [this] { switchUnitTheme(); };
    // Uses onMouseDown because switchABSide needs the event's modifier keys: isCommandDown means
    // Cmd on macOS and Ctrl elsewhere.
    tooltipOverlays[abSwitchOverlay].onMouseDown = [this] (const juce::MouseEvent& event) { switchABSide (event); };
}
