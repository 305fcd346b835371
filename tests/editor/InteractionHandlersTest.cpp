/*
 * Opens an editor on a processor, acts on its main window as a person or a host would, and
 * compares parameters, state properties, stored settings and child components with what is
 * expected. Most tests follow one path: bring the parameters to a known start through hostSets,
 * attach a GestureRecorder, act, then read the plain values back and ask the recorder which events
 * arrived. The recorder is created after the setup, so that the setup's own writes stay out of the
 * record. Clicks made through a button's trigger are posted, so the message loop has to run before
 * their result can be checked.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "presets/PresetTestSupport.h"
#include "services/SettingsStore.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"
#include "support/ValueControlEvents.h"

// What the main window does with clicks, slider moves and state changes, as the host sees it: every
// parameter it writes arrives inside one gesture.
namespace
{
void dispatchMessages()
{
    // Returns after 30 ms whether or not messages remain, and anything else due on the message
    // thread runs in that time too. This is why the fixture stops the window's timer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// A click through the button's own path (posted like a key or accessibility click), then delivered.
void click (juce::Button& button)
{
    button.triggerClick();
    dispatchMessages();
}

// JUCE maps commandModifier to Ctrl on Windows and Linux and to Command on macOS, so the tests
// press the right key on each platform.
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

// The editor is already open when a test body starts. A test that needs parameters in place before
// the window exists has to use HandlersAtOpening instead.
class Handlers : public ::testing::Test, public OpenedEditor
{
protected:
    // The refresh tick is stepped by hand where a test needs it, never raced by the real timer.
    void SetUp() override
    {
        // The window exists only after open(), so its timer can't be stopped any earlier.
        open();
        main().stopTimer();
    }

    float plain (const char* id) { return plainValueOf (*processor, id); }
    // A host speaks in values from 0 to 1, so the plain value goes through the parameter's own
    // range first. Reading back with plain() gives the value in the parameter's units again.
    void setPlain (const char* id, float value) { hostSets (id, parameter (id).convertTo0to1 (value)); }

    // A press on the A/B letters, as their hover area hands it on.
    void pressAB (juce::ModifierKeys mods = {})
    {
        // Calls the handler itself, with no hover area in between. The tests vary only the
        // modifiers; the position stays the same.
        main().switchABSide (MouseEventBuilder (main()).at (400, 20).withModifiers (mods).build());
    }
};
} // namespace

// With the link on, a change of one fader writes the negated value to the other: threshold 6 gives
// output -6, and output -3 gives threshold 3. Switching the link on by a click writes the output
// at once, while the same switch coming from the host waits for the next fader change.
TEST_F (Handlers, OneToOneHoldsOutputAtTheNegatedThresholdOnlyWhileOnAndOnlyAfterAChange)
{
    struct Case
    {
        const char* name;
        bool linkOn;
        std::function<void()> act;
        float threshold, output;
        const char* linkedId; // the parameter the link wrote, or nullptr
    };
    const Case cases[] {
        { "input moved to 6 dB", true, [this] { setPlain ("threshold", 6.0f); }, 6.0f, -6.0f, "output" },
        { "output moved to -3 dB", true, [this] { setPlain ("output", -3.0f); }, 3.0f, -3.0f, "threshold" },
        { "input moved while off", false, [this] { setPlain ("threshold", 6.0f); }, 6.0f, -9.0f, nullptr },
        { "output moved while off", false, [this] { setPlain ("output", -3.0f); }, 4.5f, -3.0f, nullptr },
        { "1:1 clicked on", false, [this] { click (main().oneToOneButton); }, 4.5f, -4.5f, "output" },
        { "1:1 clicked off", true, [this] { click (main().oneToOneButton); }, 4.5f, -9.0f, nullptr },
        { "host switches 1:1 on", false, [this] { hostSets ("oneToOneButton", 1.0f); }, 4.5f, -9.0f, nullptr },
        { "host switches 1:1 on, then the input moves", false,
          [this] {
              hostSets ("oneToOneButton", 1.0f);
              setPlain ("threshold", 2.0f);
          },
          2.0f, -2.0f, "output" },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // The start values 4.5 and -9 are deliberately no negated pair. If the link wrote when it
        // shouldn't, the output would land on -4.5 and the row would fail.
        setPlain ("threshold", 4.5f);
        setPlain ("output", -9.0f);
        // The link is set after both values, because a fader set while it is on would move the
        // other one. The assertion below also shows that the button follows a host write without
        // the message loop running.
        hostSets ("oneToOneButton", row.linkOn ? 1.0f : 0.0f);
        ASSERT_EQ (main().oneToOneButton.getToggleState(), row.linkOn);

        GestureRecorder gestures (*processor);
        row.act();
        EXPECT_FLOAT_EQ (plain ("threshold"), row.threshold);
        EXPECT_FLOAT_EQ (plain ("output"), row.output);
        // The linked parameter must get a complete gesture of its own, not just a new value. Rows
        // without a linked parameter rely on the value checks above.
        if (row.linkedId != nullptr)
            EXPECT_EQ (gestures.kindsFor (row.linkedId), "begin value end");
        gestures.expectNoOpenGesture();
        // The link has to be off before the next row sets its start. Left on, setting the output
        // to -9 would push the threshold from 4.5 to 9.
        hostSets ("oneToOneButton", 0.0f);
    }
}

// Has no SetUp, so a test can bring the processor into a state first and then call open() itself.
class HandlersAtOpening : public ::testing::Test, public OpenedEditor {};

TEST_F (HandlersAtOpening, OpeningOnAStateWithOneToOneOnMovesNoFader)
{
    // The values 4.5 and -9 break the link's rule, so a window that applied the link while opening
    // would show up as an output of -4.5.
    hostSets ("threshold", parameter ("threshold").convertTo0to1 (4.5f));
    hostSets ("output", parameter ("output").convertTo0to1 (-9.0f));
    hostSets ("oneToOneButton", 1.0f);
    GestureRecorder gestures (*processor);
    open();
    EXPECT_TRUE (main().oneToOneButton.getToggleState());
    EXPECT_FLOAT_EQ (plainValueOf (*processor, "output"), -9.0f);
    // No event at all may arrive, so even writing a parameter's present value again would fail
    // here.
    EXPECT_TRUE (gestures.events().empty());
}

// Each fader writes the other's parameter while it is dragged. The danger is an echo: the linked
// value coming back and being written to the fader still under the mouse, which would open a
// second gesture on it.
TEST_F (Handlers, DraggingEitherFaderWithOneToOneOnMovesTheOtherWithoutAFight)
{
    hostSets ("oneToOneButton", 1.0f);
    setPlain ("threshold", 9.0f);
    ASSERT_FLOAT_EQ (plain ("output"), -9.0f);
    // The second pass starts where the first drag ended, so it compares against the value read
    // just before its own drag and not against a fixed number.
    for (auto* fader : { &main().inputFader, &main().outputFader })
    {
        const auto dragged = fader == &main().inputFader ? "threshold" : "output";
        SCOPED_TRACE (dragged);
        const auto before = plain (dragged);
        GestureRecorder gestures (*processor);
        // Fixed bounds make the 60 pixel drag the same travel whatever the window's layout is. The
        // handle's centre is read afterwards, because it depends on these bounds.
        fader->setBounds (29, 134, 98, 423);
        ValueControlEvents events (*fader);
        const auto start = fader->handle.getBounds().getCentre().toFloat();
        fader->mouseDown (events.press (start));
        // The drag comes in two steps, so that a value echoed back after the first would already
        // be in place when the second is handled.
        fader->mouseDrag (events.dragTo (start.translated (0, 30)));
        fader->mouseDrag (events.dragTo (start.translated (0, 60)));
        fader->mouseUp (events.release (start.translated (0, 60), true));

        EXPECT_NE (plain (dragged), before);
        EXPECT_NEAR (plain ("output"), -plain ("threshold"), 0.005f) << "within the output's step";
        const auto kinds = gestures.kindsFor (dragged);
        // The first and the last "begin" share a position only if there are not two of them. That
        // the fader moved at all is shown by the value check above.
        EXPECT_EQ (kinds.find ("begin"), kinds.rfind ("begin")) << "one gesture, never written back: " << kinds;
        gestures.expectNoOpenGesture();
    }
}

// A step that would leave the range stops at its end: 0.05 down gives 0, not -0.05, and 9.95 up
// gives 10. At the end itself the click changes no value but still makes a full gesture and marks
// the preset as modified.
TEST_F (Handlers, ReleaseArrowsStepByATenthWithinZeroToTenInOneGestureAndMarkThePreset)
{
    struct Case
    {
        float from;
        bool up;
        float to;
    };
    const Case cases[] { { 0.05f, false, 0.0f }, { 0.0f, false, 0.0f }, { 9.95f, true, 10.0f },
                         { 10.0f, true, 10.0f }, { 2.0f, true, 2.1f },  { 2.0f, false, 1.9f } };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.from) + (row.up ? " >" : " <"));
        setPlain ("release", row.from);
        // Cleared after the start value is set and before the click, so that the mark found below
        // can come only from the click.
        main().presetModified = false;
        GestureRecorder gestures (*processor);
        click (row.up ? main().releaseUpButton : main().releaseDownButton);
        // A tenth has no exact float form, so 2.0 plus one step is compared with a small
        // tolerance. The field's slider must show the same value as the parameter.
        EXPECT_NEAR (plain ("release"), row.to, 1e-5f);
        EXPECT_NEAR ((float) main().releaseField.slider.getValue(), row.to, 1e-5f);
        EXPECT_EQ (gestures.kindsFor ("release"), "begin value end");
        EXPECT_TRUE (main().presetModified);
    }
}

// The modes 0, 1 and 2 belong to the buttons A, B and C. The arrows wrap at both ends: previous
// from 0 gives 2, next from 2 gives 0.
TEST_F (Handlers, SoftSatArrowsGoRoundAndTypeButtonsChooseTheirTypeInOneGesture)
{
    struct Case
    {
        int from;
        // A pointer to member names the button without needing a window; the click below applies
        // it to the open one.
        SoftSatModeButton MainComponentOstrel::*button;
        int to;
    };
    const Case cases[] {
        { 0, &MainComponentOstrel::softSatPrevButton, 2 },  { 2, &MainComponentOstrel::softSatNextButton, 0 },
        { 1, &MainComponentOstrel::softSatPrevButton, 0 },  { 0, &MainComponentOstrel::softSatNextButton, 1 },
        { 0, &MainComponentOstrel::softSatTypeCButton, 2 }, { 2, &MainComponentOstrel::softSatTypeBButton, 1 },
        { 1, &MainComponentOstrel::softSatTypeAButton, 0 },
    };
    auto& m = main();
    // Joins the letters of all lit buttons, so the comparison below also fails when two are lit,
    // as "AB", or none is.
    const auto lit = [&m] {
        return juce::String (m.softSatTypeAButton.getToggleState() ? "A" : "")
               + (m.softSatTypeBButton.getToggleState() ? "B" : "") + (m.softSatTypeCButton.getToggleState() ? "C" : "");
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.from) + " to " + juce::String (row.to));
        setPlain ("softSatMode", (float) row.from);
        GestureRecorder gestures (*processor);
        click (m.*(row.button));
        EXPECT_EQ (juce::roundToInt (plain ("softSatMode")), row.to);
        EXPECT_EQ (gestures.kindsFor ("softSatMode"), "begin value end");
        // Mode 2 becomes 'A' + 2, which is "C", so the lit button is derived from the expected
        // mode and not listed again in the table.
        EXPECT_EQ (lit(), juce::String::charToString ((juce::juce_wchar) ('A' + row.to)));
    }
}

// The steps depend on each other and must run in this order. The press from slot 1 to 0 leaves 3
// behind; 7 is then set on slot 0, so the next press brings back 3 and the one after that 7. The
// Ctrl press carries 5 over to slot 1, where 3 was stored, and the last press finds 5 on slot 0 as
// well.
TEST_F (Handlers, ABSwitchFlipsFirstThenExchangesAndCtrlCopiesWithMatchGainUntouched)
{
    struct Step
    {
        const char* name;
        bool ctrlHeld;
        float releaseBefore; // set before the press, as a person turning a control
        float releaseAfter;
        int activeSlot;
    };
    // A fresh instance starts on slot 1 (the letter A lit) with both snapshots empty.
    const Step steps[] {
        { "first press only flips", false, 3.0f, 3.0f, 0 },
        { "press restores the first values", false, 7.0f, 3.0f, 1 },
        { "press brings the change back", false, 3.0f, 7.0f, 0 },
        { "ctrl-press copies the side left", true, 5.0f, 5.0f, 1 },
        { "both sides now hold the copy", false, 5.0f, 5.0f, 0 },
    };
    // Switched on before the first press, so that an exchange which included this parameter would
    // have a value to store or to overwrite.
    hostSets ("matchGainButton", 1.0f);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        setPlain ("release", step.releaseBefore);
        GestureRecorder gestures (*processor);
        pressAB (step.ctrlHeld ? ctrl : juce::ModifierKeys());
        EXPECT_NEAR (plain ("release"), step.releaseAfter, 1e-5f);
        EXPECT_EQ (processor->abCurrentSlot.load(), step.activeSlot);
        EXPECT_FLOAT_EQ (plain ("matchGainButton"), 1.0f);
        EXPECT_EQ (gestures.kindsFor ("matchGainButton"), "");
        // A gesture on the release is demanded only where the press has to change its value. Where
        // both sides agree, this test leaves open whether a write happens.
        if (step.releaseAfter != step.releaseBefore)
            EXPECT_EQ (gestures.kindsFor ("release"), "begin value end");
        gestures.expectNoOpenGesture();
    }
}

// The first side holds 3 and -3. After the press, the threshold moves to 6 and the link takes the
// output to -6, so the second press has to bring back both values while the link is still on.
TEST_F (Handlers, ABSwitchWithOneToOneOnRestoresBothFadersAsStored)
{
    hostSets ("oneToOneButton", 1.0f);
    setPlain ("threshold", 3.0f);
    pressAB();
    setPlain ("threshold", 6.0f);
    ASSERT_FLOAT_EQ (plain ("output"), -6.0f);

    GestureRecorder gestures (*processor);
    pressAB();
    EXPECT_FLOAT_EQ (plain ("threshold"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("output"), -3.0f);
    gestures.expectNoOpenGesture();
}

// The two places are a property in the processor's state, which belongs to this instance, and the
// default in the settings, which the theme falls back to when the property is missing.
TEST_F (Handlers, LogoClickFlipsTheThemeStoresItTwiceAndRestartsTheWarmUp)
{
    auto* settings = processor->analytics.getSettings();
    ASSERT_NE (settings, nullptr);
    const bool before = main().isUnitBaseAltActive();
    auto& ballistics = main().meterBallistics;
    // Slow ticks past the warm-up raise the repaint interval; a new warm-up starts it at 1 again.
    const auto tickSlowly = [&ballistics] (int ticks) {
        for (int i = 0; i < ticks; ++i)
            ballistics.tick ({ 60.0, false }, {});
    };
    // Two switches go to the other theme and back, so both background images are needed once and
    // the test ends on the theme it began with.
    for (const bool expected : { ! before, before })
    {
        // Repeated in each pass, because the switch in the pass before has started the warm-up
        // again. The interval must be above 1 here, or the check for 1 below would prove nothing.
        tickSlowly (MeterBallistics::warmupTicks + 40);
        ASSERT_GT (ballistics.repaintInterval(), 1);
        main().switchUnitTheme();
        tickSlowly (1);
        EXPECT_EQ (ballistics.repaintInterval(), 1) << "the warm-up restarted";
        EXPECT_EQ (main().isUnitBaseAltActive(), expected);
        // The property must be a real boolean and not a word, although reading it back also
        // accepts text.
        EXPECT_TRUE (processor->apvts.state["unitBaseAltActive"].isBool());
        EXPECT_EQ (settings->getValue (SettingsKeys::defaultUnitBaseAltOn), expected ? "true" : "false");
        EXPECT_FALSE (settings->needsToBeSaved()) << "saved at once";
        EXPECT_TRUE ((expected ? processor->backgroundImageAlt : processor->backgroundImage).isValid());
    }
}

// A property that exists decides alone: "yes" counts as off even though the setting says "true".
// JUCE's own conversion of a var would take "yes" as true, so the window reads the text by a
// stricter rule: "true" in any case, or a number other than zero.
TEST_F (Handlers, ThemeReadsTheStatePropertyAndFallsBackToTheSetting)
{
    struct Case
    {
        juce::var property;
        const char* setting;
        bool alternate;
    };
    const Case cases[] { { "TRUE", "false", true }, { "2", "false", true }, { "yes", "true", false },
                         { juce::var(), "1", true }, { juce::var(), "yes", false } };
    for (const auto& row : cases)
    {
        // Wherever a property is given, the setting says the opposite of the expected result, so
        // the answer shows which of the two was read.
        processor->analytics.getSettings()->setValue (SettingsKeys::defaultUnitBaseAltOn, row.setting);
        // A void var in the table stands for a missing property. It is removed, so that the
        // fallback is tested on a state without it.
        if (row.property.isVoid())
            processor->apvts.state.removeProperty ("unitBaseAltActive", nullptr);
        else
            processor->apvts.state.setProperty ("unitBaseAltActive", row.property, nullptr);
        EXPECT_EQ (main().isUnitBaseAltActive(), row.alternate) << row.property.toString() << " / " << row.setting;
    }
}

TEST_F (Handlers, TruePeakAwareClickClearsTheHeldTruePeakAndWritesOnlyItsParameter)
{
    // A held peak is put in three places, as decibels and as a linear value in the processor and
    // as a number in the readouts. The click has to clear all three.
    processor->truePeakMaxDb = -1.5f;
    processor->truePeakMaxLinear = 0.84f;
    main().loudnessReadouts.update (-14.0f, -15.0f, -1.5f);
    GestureRecorder gestures (*processor);
    click (main().truePeakAwareButton);
    EXPECT_FLOAT_EQ (processor->truePeakMaxDb.load(), -100.0f);
    EXPECT_FLOAT_EQ (processor->truePeakMaxLinear.load(), 0.0f);
    EXPECT_EQ (main().loudnessReadouts.truePeakDb(), -100.0f);
    EXPECT_EQ (gestures.kindsFor ("truePeakAware"), "begin value end");
    // Three events in total are the one begin, value and end checked above, so no other parameter
    // was written.
    EXPECT_EQ (gestures.events().size(), 3u);
}

TEST_F (Handlers, SuggestAStartPressOpensTheAssistantAfreshOnlyWhileItIsHidden)
{
    auto& m = main();
    auto& panel = m.assistantPanel;
    // Leftovers as from earlier use, which opening has to clear. The later 5 and false serve the
    // opposite purpose: they must survive a second opening.
    panel.dots = "..";
    panel.tickCount = 7;
    m.mouseDown (MouseEventBuilder (m).at (5, 5).build());
    EXPECT_FALSE (panel.isVisible()) << "a press on free space opens nothing";

    // The event is built on the label but handed to the window, which tells from the event's
    // component where the press fell.
    m.mouseDown (MouseEventBuilder (m.suggestAStartLabel).at (3, 3).build());
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.dots.isEmpty());
    EXPECT_TRUE (panel.justOpened);
    EXPECT_EQ (panel.tickCount, 0);

    panel.tickCount = 5;
    panel.justOpened = false;
    m.openAssistantPanel();
    EXPECT_EQ (panel.tickCount, 5) << "a panel already showing is left as it is";
    EXPECT_FALSE (panel.justOpened);
}

TEST_F (Handlers, StartHereStaysHiddenUntilStartedAndTheInputFaderDismissesIt)
{
    auto& m = main();
    EXPECT_FALSE (m.startHereLabel.isVisible()) << "nothing starts the hint";
    EXPECT_FALSE (m.startHereShown);

    // Called directly, since opening the window doesn't start the hint. The fade begins at alpha
    // 0, so the label is already visible as a component while nothing of it can be seen.
    m.beginStartHereTooltipFadeIn();
    EXPECT_TRUE (m.startHereLabel.isVisible());
    EXPECT_TRUE (m.startHereFadingIn);
    EXPECT_EQ (m.startHereLabel.getAlpha(), 0.0f);

    setPlain ("threshold", 3.0f);
    EXPECT_FALSE (m.startHereDismissed) << "a move the host made is no use of the fader";

    // The window is told of a drag on the slider inside the handle. The output fader goes first,
    // to show that not just any fader dismisses the hint.
    m.sliderDragStarted (&m.outputFader.handle.slider);
    EXPECT_FALSE (m.startHereDismissed);
    m.sliderDragStarted (&m.inputFader.handle.slider);
    EXPECT_TRUE (m.startHereDismissed);
    EXPECT_TRUE (m.startHereFadingOut);
    EXPECT_FALSE (m.startHereFadingIn);

    // The timer is stopped, so the end of the fade-out is set by hand. The hint must then stay
    // away because it has been shown once, not because it is still fading.
    m.startHereFadingOut = false;
    m.startHereLabel.setVisible (false);
    m.beginStartHereTooltipFadeIn();
    EXPECT_FALSE (m.startHereLabel.isVisible()) << "shown once per window";
}

TEST_F (Handlers, StateChangesClearTheModifiedMarkAndShowSectionBypassLooks)
{
    auto& m = main();
    m.presetModified = true;
    setPlain ("release", 6.0f);
    // A new preset name on the state's root counts as a loaded state: the mark goes, and the
    // tracked values are taken afresh, so later changes are measured from here.
    processor->apvts.state.setProperty ("presetName", "Other", nullptr);
    EXPECT_FALSE (m.presetModified);
    ASSERT_EQ (m.trackedParameterValues.size(), (int) MainComponentOstrel::kPresetTrackedParameterIds.size());
    // The tracked values are kept in the 0 to 1 form, and the second one is the release.
    EXPECT_FLOAT_EQ (m.trackedParameterValues[1], parameter ("release").getValue());

    hostSets ("softSatBypassed", 1.0f);
    // Put out of step by hand, so that only the state change on the next statement can bring the
    // look back. It reaches the knob and the type buttons but not the arrows.
    m.softSatKnob.setLightsDisengaged (false);
    processor->apvts.state.setProperty ("softSatBypassed", 1, nullptr);
    EXPECT_TRUE (m.softSatKnob.lightsDisengaged);
    EXPECT_TRUE (m.softSatTypeBButton.disengaged);
    EXPECT_FALSE (m.softSatPrevButton.disengaged);

    m.presetModified = true;
    auto child = processor->apvts.state.getChildWithProperty ("id", "release");
    ASSERT_TRUE (child.isValid());
    // The same property name that cleared the mark above, but on a parameter's child node. A tree
    // listener hears changes in children too, so the handler has to tell the two apart.
    child.setProperty ("presetName", "x", nullptr);
    EXPECT_TRUE (m.presetModified) << "changes inside parameter nodes are not the state's";
    child.removeProperty ("presetName", nullptr);
}

TEST_F (Handlers, VersionAreaShowsThePopUpWithTheVersionInFront)
{
    auto& m = main();
    ASSERT_FALSE (m.versionPopUp.isVisible());
    click (m.versionHitArea);
    EXPECT_TRUE (m.versionPopUp.isVisible());
    EXPECT_EQ (m.versionPopUp.firstLine, "Version " + processor->pluginVersion);
    // JUCE draws the child with the highest index last, so the last place means in front of all
    // others.
    EXPECT_EQ (m.getIndexOfChildComponent (&m.versionPopUp), m.getNumChildComponents() - 1);

    bool clickThrough = true, childrenThrough = true;
    // The first value tells whether the pop-up itself takes clicks, so true means a click on it
    // stops there and doesn't reach the controls behind.
    m.versionPopUp.getInterceptsMouseClicks (clickThrough, childrenThrough);
    EXPECT_TRUE (clickThrough);
}

TEST_F (Handlers, SettingsIconShowsAndHidesThePanelWithTheIconsStateFollowing)
{
    auto& m = main();
    ASSERT_NE (m.settingsPanel, nullptr);
    ASSERT_FALSE (m.settingsPanel->isVisible());
    // Three clicks, so that showing is also tested after a hide and not just from the first state.
    for (const bool shown : { true, false, true })
    {
        click (m.settingsButton);
        EXPECT_EQ (m.settingsPanel->isVisible(), shown);
        EXPECT_EQ (m.settingsButton.getToggleState(), shown);
    }
}

TEST_F (Handlers, TooltipsOffHidesTheShownTooltipAtOnceAndStoresTheSwitch)
{
    auto& m = main();
    auto& settings = *processor->analytics.getSettings();
    // Set without notification, so the handler doesn't run and the setting is not written yet. The
    // changes below notify synchronously and need no message loop.
    m.tooltipsButton.setToggleState (true, juce::dontSendNotification);
    m.tooltipManager.showTooltip ("threshold", 0);
    ASSERT_TRUE (m.tooltipManager.shown);

    m.tooltipsButton.setToggleState (false, juce::sendNotificationSync);
    // Passes when the tooltip is gone and also when it has begun to fade; it fails only while one
    // stands at rest.
    EXPECT_FALSE (m.tooltipManager.shown && ! m.tooltipManager.fadingOut) << "no tooltip stays up";
    EXPECT_EQ (settings.getValue (SettingsKeys::tooltipsEnabled), "false");
    EXPECT_FALSE (settings.needsToBeSaved());

    m.tooltipsButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (settings.getValue (SettingsKeys::tooltipsEnabled), "true");
}

TEST_F (Handlers, BypassIconShowsTheVeilInFrontOfEverythingButTheTooltipLayer)
{
    auto& m = main();
    GestureRecorder gestures (*processor);
    m.bypassButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (m.bypassOverlay.isVisible());
    bool self = false, children = false;
    m.bypassOverlay.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
    // The tooltips stay one place above the veil, so that a control under it can still show its
    // text.
    const int last = m.getNumChildComponents() - 1;
    EXPECT_EQ (m.getIndexOfChildComponent (&m.tooltipManager), last);
    EXPECT_EQ (m.getIndexOfChildComponent (&m.bypassOverlay), last - 1);
    EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");

    m.bypassButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (m.bypassOverlay.isVisible());
    m.bypassOverlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    dispatchMessages(); // the posted hover refresh runs and finds the window
}

TEST_F (Handlers, LoudnessClickEmptiesTheReadoutsForTenTicksAndRestartsTheMeters)
{
    auto& m = main();
    auto& readouts = m.loudnessReadouts;
    readouts.update (-14.0f, -15.0f, -1.0f);
    processor->truePeakMaxDb = -1.0f;
    click (m.loudnessResetButton);
    EXPECT_EQ (readouts.shortTermLufs(), -300.0f);
    EXPECT_EQ (readouts.integratedLufs(), -300.0f);
    EXPECT_EQ (readouts.truePeakDb(), -100.0f);
    // The readouts count as held for the ticks 0 to 9, and the tenth countTick() ends it. Nothing
    // else counts here, because the timer is stopped.
    for (int tick = 0; tick < 10; ++tick)
    {
        EXPECT_TRUE (readouts.isHeldEmpty()) << tick;
        readouts.countTick();
    }
    EXPECT_FALSE (readouts.isHeldEmpty());
    // The click leaves the meter a request in an atomic flag, while the held true peak is set back
    // directly.
    EXPECT_TRUE (processor->outputLoudnessMeter.resetRequested.load());
    EXPECT_EQ (processor->truePeakMaxDb.load(), -100.0f);
}

TEST_F (Handlers, HoverAreasOverTheLogoAndTheLettersSwitchThemeAndSide)
{
    auto& m = main();
    const auto pressAndRelease = [] (TooltipOverlayComponent& area, juce::ModifierKeys mods) {
        // Bounds of the test's own make sure that the point (5, 5) lies inside the area. The
        // release carries no modifiers, so Ctrl can be known only from the press.
        area.setBounds (0, 0, 40, 20);
        area.mouseDown (MouseEventBuilder (area).at (5, 5).withModifiers (mods).build());
        area.mouseUp (MouseEventBuilder (area).at (5, 5).build());
    };
    const bool theme = m.isUnitBaseAltActive();
    pressAndRelease (m.tooltipOverlays[MainComponentOstrel::logoOverlay], {});
    EXPECT_NE (m.isUnitBaseAltActive(), theme);

    setPlain ("release", 4.0f);
    // A fresh instance starts on slot 1, so this press goes to slot 0 and the Ctrl press below
    // returns to 1.
    pressAndRelease (m.tooltipOverlays[MainComponentOstrel::abSwitchOverlay], {});
    EXPECT_EQ (processor->abCurrentSlot.load(), 0);
    setPlain ("release", 6.0f);
    pressAndRelease (m.tooltipOverlays[MainComponentOstrel::abSwitchOverlay], ctrl);
    EXPECT_EQ (processor->abCurrentSlot.load(), 1);
    EXPECT_NEAR (plain ("release"), 6.0f, 1e-5f) << "Ctrl copies the side left";
    // Taken after the Ctrl press, while slot 1 is active, so that the next press, which changes no
    // value, must still change the letter's typeface.
    const auto letterA = m.abLabelA.getFont().getTypefacePtr();
    pressAndRelease (m.tooltipOverlays[MainComponentOstrel::abSwitchOverlay], {});
    EXPECT_NEAR (plain ("release"), 6.0f, 1e-5f);
    EXPECT_NE (m.abLabelA.getFont().getTypefacePtr(), letterA) << "the letters show the side now active";

    pressAndRelease (m.tooltipOverlays[MainComponentOstrel::suggestAStartOverlay], {});
    EXPECT_TRUE (m.assistantPanel.isVisible());
}
