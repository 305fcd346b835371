/*
 * Carries out one refresh tick of the main window, in which host state flows into the controls and
 * the processor's peaks flow into the meters. The parameters are looked up once, by ID, and the
 * tick then reads them through the kept pointers. Choice boxes and the match gain button are
 * corrected only where they differ from their parameter. Meter values pass from the ballistics
 * into display fields before the areas are compared, and a meter area is repainted only when its
 * look differs from the remembered one.
 */
#include "editor/MainComponentOstrel.h"

#include "editor/MainComponentShared.h"
#include "editor/MeterScales.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

using MainComponentShared::maxDitherChoice;
using MainComponentShared::maxOversamplingChoice;
using MainComponentShared::setToggleQuietly;

namespace
{
const juce::Colour updateStatusColour (0xffe6e6e6);
constexpr int meterAreaRepaintMargin = 2;
constexpr float startHereShownAlpha = 0.9f;
// At this step a fade from 0 to 0.9 takes about 120 ticks (0.9 / 0.0075), roughly four times as
// long as the fade-out.
constexpr float startHereFadeInStep = 0.0075f;

void setDisengagedLook (SoftSatModeButton& button, bool disengaged)
{
    // The tick calls this for the type buttons each time, so an unchanged look has to return
    // before it asks for a repaint.
    if (button.disengaged == disengaged)
        return;
    button.disengaged = disengaged;
    button.repaint();
}
} // namespace

// The only reader of the processor's meter peaks: reads the clock, takes the atomics, keeps the
// controls that follow host automation in step and hands the meters' arithmetic to the ballistics.
void MainComponentOstrel::timerCallback()
{
    // The clock comes first: its pause verdict decides on the refresh below, and the same time
    // later drives the ballistics.
    const auto time = meterBallistics.advanceClock (readTickClockMs());
    refreshAfterHostReturned (time.isPause);
    notePresetModification();
    stepStartHereFades();
    showUpdateStatus();
    showDisengagedLooks();
    followBypassOverlay();
    followChoiceParameter (oversamplingComboBox, tickParameters.oversampling, maxOversamplingChoice);
    followChoiceParameter (ditherComboBox, tickParameters.ditherMode, maxDitherChoice);
    // Settled before the peaks are taken, so the ballistics works with the match gain state that
    // the button now shows.
    const bool matchGainOn = followMatchGain();
    loudnessReadouts.countTick();
    const bool repaintDue = meterBallistics.tick (time, takeMeterReadings (matchGainOn));
    // Copied on ticks without a repaint too, and before the areas are compared, because
    // levelBarLook reads the copied levels.
    showMeterValues();
    if (repaintDue)
        repaintChangedMeterAreas();
}

// getParameter gives null for an unknown ID and the pointers are kept as they come, so the code
// that reads the choices, match gain and section bypasses tests for null first.
MainComponentOstrel::TickParameters::TickParameters (juce::AudioProcessorValueTreeState& state)
    : oversampling (state.getParameter ("oversampling")),
      ditherMode (state.getParameter ("ditherMode")),
      matchGain (state.getParameter ("matchGainButton"))
{
    for (size_t i = 0; i < tracked.size(); ++i)
        tracked[i] = state.getParameter (kPresetTrackedParameterIds[i]);
    // showDisengagedLooks pairs these with its knobs by index, so reordering one list alone would
    // show the wrong section as disengaged.
    const char* bypassIds[] { "balanceBypassed", "softSatBypassed", "weightBypassed", "widthBypassed" };
    for (size_t i = 0; i < sectionBypasses.size(); ++i)
        sectionBypasses[i] = state.getParameter (bypassIds[i]);
}

// Some hosts show a stale window after coming back to the front or after a stall.
void MainComponentOstrel::refreshAfterHostReturned (bool isPause)
{
    const bool active = isHostApplicationActive();
    // The second condition is an edge, inactive to active; testing only for active would force a
    // full refresh on every tick while the host is in front.
    if ((isPause && isShowing()) || (active && ! hostAppWasActive))
        editor.refreshAfterHostDisplayChange();
    hostAppWasActive = active;
}

// Any change of a tracked parameter between two ticks marks the preset as modified, whatever made
// it: the stored values are compared in list order with the ones the cache takes now.
void MainComponentOstrel::notePresetModification()
{
    // A cache of another length, such as an empty one, has nothing to compare with: the current
    // values become the baseline and the preset is not marked.
    if (trackedParameterValues.size() != (int) tickParameters.tracked.size())
    {
        cacheTrackedPresetParameterValues();
        return;
    }
    bool changed = false;
    // The loop does not stop at the first change, because every stored value must move on to this
    // tick's. The comparison is therefore with the previous tick, not with the loaded preset, and
    // turning a knob back does not clear the mark.
    for (int i = 0; i < trackedParameterValues.size(); ++i)
    {
        const float now = tickParameters.trackedValue ((size_t) i);
        changed = changed || std::abs (now - trackedParameterValues.getUnchecked (i)) > 1.0e-6f;
        trackedParameterValues.setUnchecked (i, now);
    }
    if (changed && ! presetModified)
    {
        presetModified = true;
        updatePresetNameDisplay();
    }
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
        // From 0.9 this reaches 0 in about 31 ticks of 0.029 each; the clamp at 0 keeps the alpha
        // from going negative.
        startHereAlpha = juce::jmax (startHereAlpha - startHereShownAlpha / 31.0f, 0.0f);
        startHereLabel.setAlpha (startHereAlpha);
        if (startHereAlpha <= 0.0f)
        {
            startHereFadingOut = false;
            // Alpha 0 alone would leave an unseen component that can still receive mouse clicks.
            startHereLabel.setVisible (false);
        }
    }
}

void MainComponentOstrel::showUpdateStatus()
{
    const auto status = processor.updateChecker.getStatus();
    // The label's own text serves as the memory of what was last shown, so an unchanged status
    // costs one comparison.
    if (status == updateStatusLabel.getText())
        return;
    updateStatusLabel.setText (status, juce::dontSendNotification);
    updateStatusLabel.setColour (juce::Label::textColourId, updateStatusColour);
}

void MainComponentOstrel::showDisengagedLooks()
{
    KnobOstrel* const knobs[] { &balanceKnob, &softSatKnob, &weightKnob, &widthKnob };
    // A section without its parameter keeps the look it has.
    for (size_t i = 0; i < std::size (knobs); ++i)
        if (const auto* parameter = tickParameters.sectionBypasses[i])
            showSectionLooks (*knobs[i], parameter->getValue() > 0.5f);
}

void MainComponentOstrel::showSectionLooks (KnobOstrel& knob, bool disengaged)
{
    // Only the soft sat section has buttons that share its knob's look, and it is recognised by
    // the knob's address, not by a value.
    knob.setLightsDisengaged (disengaged);
    if (&knob == &softSatKnob)
        for (auto* button : { &softSatTypeAButton, &softSatTypeBButton, &softSatTypeCButton })
            setDisengagedLook (*button, disengaged);
}

void MainComponentOstrel::followBypassOverlay()
{
    const bool bypassed = bypassButton.getToggleState();
    // The overlay's visibility is compared directly, with no separate flag, so the veil is
    // switched only when it disagrees with the button.
    if (bypassed != bypassOverlay.isVisible())
        showBypassVeil (bypassed);
}

// Shows the host's choice without writing it back.
void MainComponentOstrel::followChoiceParameter (DropDownChooser& chooser, const juce::RangedAudioParameter* parameter,
                                                 int maxChoice)
{
    if (parameter == nullptr)
        return;
    // Turns the normalised value into a list index: with a range of 0 to 4, a value of 0.5 gives
    // 2. The limit keeps the index within 0 to maxChoice.
    const int index = juce::jlimit (0, maxChoice, juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
    if (index == chooser.selectedIndex || index >= chooser.items.size())
        return;
    chooser.selectedIndex = index;
    chooser.repaint();
}

bool MainComponentOstrel::followMatchGain()
{
    const auto* parameter = tickParameters.matchGain;
    // Without the parameter the button's own state is the answer, and the ballistics still gets a
    // valid flag.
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
    // These flags are lasting states, not events, so they are loaded and left in place, unlike the
    // peaks above.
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

// Only the small areas that show meter values, and of those only the ones whose look changed since
// they were last asked to show it: a window that shows nothing new repaints nothing. Everything
// else repaints when its own code asks.
void MainComponentOstrel::repaintChangedMeterAreas()
{
    gainReductionGlimmet.repaintIfFrameChanged();
    gainReductionMeter.repaintChangedLights();

    // Taken once, so the readouts, drive and level bars of this pass are all compared under the
    // same bypass state.
    const bool bypassed = isGloballyBypassed();
    if (shownAreas.readouts.change (readoutTextsNow (bypassed)))
        repaintAround (loudnessResetButton.getBounds());
    // While the drive level is hidden its remembered look is not updated; once shown again, it is
    // compared with the look from before.
    if (! hideDriveLevel && shownAreas.drive.change (driveLookNow (bypassed)))
        repaintAround (tooltipOverlays[driveMeterOverlay].getBounds());
    for (int k = 0; k < MeterBallistics::numLevelMeters; ++k)
        if (shownAreas.levelBars[(size_t) k].change (levelBarLook (k, bypassed)))
            repaintAround (levelMeterColumn (k));

    const std::tuple<const MovingParameterOstrel*, const juce::Image*, float> pointers[] {
        { &inputFader, &inputFaderPointerImage, 27.0f }, { &outputFader, &outputFaderPointerImage, 772.5f }
    };
    // The index also selects the remembered pointer position, 0 for input and 1 for output.
    for (size_t side = 0; side < std::size (pointers); ++side)
    {
        const auto& [fader, image, designLeft] = pointers[side];
        if (shownAreas.pointerTops[side].change (pointerTop (*fader)))
            repaintPointerStrip (*fader, *image, designLeft);
    }

    if (shownAreas.logoBypassed.change (bypassButton.getToggleState()))
        repaintAround (getLogoRepaintBounds());
}

void MainComponentOstrel::repaintAround (juce::Rectangle<int> area)
{
    // An area of 10 by 10 at the window's top left corner grows to 14 by 14 and is cut back to 12
    // by 12; one wholly outside the window asks for nothing.
    const auto clipped = area.expanded (meterAreaRepaintMargin).getIntersection (getLocalBounds());
    if (! clipped.isEmpty())
        repaint (clipped);
}

// As paint would take them: from a copy, so only paint moves the readouts' kept values.
std::array<juce::String, 3> MainComponentOstrel::readoutTextsNow (bool bypassed)
{
    auto readouts = loudnessReadouts;
    // Bypass switches only the two loudness values to the input meter; the true peak comes from
    // the same place either way.
    const auto& meter = bypassed ? processor.inputLoudnessMeter : processor.outputLoudnessMeter;
    readouts.update (meter.shortTermLoudness.load(), meter.integratedLoudness.load(), processor.truePeakMaxDb.load());
    return { readouts.shortTermText(), readouts.integratedText(), readouts.truePeakText() };
}

std::pair<bool, int> MainComponentOstrel::driveLookNow (bool bypassed) const
{
    const float level = MeterScales::driveFraction (processor.driveLevel.load(), bypassed);
    // Rounded to whole pixels so that invisible movement is no change: on a bar of 64 pixels,
    // 0.500 and 0.503 both give 32.
    return { bypassed, juce::roundToInt (level * (float) Widgets::R (64.0f, editor.scale)) };
}

// A bar too low to be drawn looks the same at any height.
std::pair<bool, float> MainComponentOstrel::levelBarLook (int meter, bool bypassed) const
{
    const float h = MeterScales::levelBarHeight (levelMeterDisplayDb[(size_t) meter], (float) getUnitBaseBounds().getHeight());
    // Heights of 0.1 and 0.4 both become 0 here. Bypass is part of the look, so toggling it
    // repaints a bar whose height stayed the same.
    return { bypassed, MeterScales::isLevelBarDrawn (h) ? h : 0.0f };
}

int MainComponentOstrel::pointerTop (const MovingParameterOstrel& fader) const
{
    // The handle's top counts from the fader's top, so both are added, and moving either one
    // changes the result.
    return Widgets::R (26.75f, editor.scale) + fader.getY() + fader.handle.getY();
}
