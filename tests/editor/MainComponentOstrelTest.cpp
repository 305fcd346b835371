/*
 * Checks how the main window is set up, how its controls and the processor's parameters follow
 * each other, and what remains after it closes. Changes go both ways: hostSets moves a parameter
 * and the test reads the control, or a click moves the control and GestureRecorder logs what
 * reached the parameter. Where opening itself is under test, the processor is prepared before
 * open(), because the window takes its starting state from there. Clicks raised with triggerClick
 * arrive through the message queue, so messages must be dispatched before the result is read. The
 * command-click test builds its own processor and editor on a real window.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/GestureRecorder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"

namespace
{
// The theme is kept as a property on the parameter state tree, not as a parameter, so it is set
// and removed on the tree directly.
const juce::Identifier themeProperty ("unitBaseAltActive");

// Runs the message loop for 30 ms. triggerClick only posts the click, so without this the checks
// after it would see the old state.
void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

class MainWindow : public ::testing::Test, public OpenedEditor
{
protected:
    // Stores the setting as text, which lets a test choose the exact spelling the window has to
    // interpret. It needs a processor but no window.
    void setThemeDefault (const juce::String& value)
    {
        processor->analytics.getSettings()->setValue (SettingsKeys::defaultUnitBaseAltOn, value);
    }
};

TEST_F (MainWindow, ThemePropertyIsSeededFromTheSettingOnlyWhenAbsent)
{
    // One starting situation: the setting's text, what the state already holds, and the theme the
    // window should open with.
    struct Case
    {
        const char* setting;
        juce::var stored; // void: no property
        bool expected;
    };
    // Without a stored property the setting decides: "true" in either case and "1" give true,
    // while "yes" gives false. With one, the setting is ignored, so "true" beside a stored false
    // opens as false, and the stored text "0" counts as false.
    for (const auto& row : { Case { "true", {}, true },
                             Case { "TRUE", {}, true },
                             Case { "1", {}, true },
                             Case { "yes", {}, false },
                             Case { "", {}, false },
                             Case { "true", false, false },
                             Case { "false", true, true },
                             Case { "true", "0", false } })
    {
        SCOPED_TRACE (juce::String (row.setting) + " / " + row.stored.toString());
        // The editor refers to its processor, so it has to go before the next line replaces and
        // destroys that processor.
        editor.reset();
        processor = std::make_unique<VorlaneAudioProcessor>();
        setThemeDefault (row.setting);
        // Removed explicitly, so the row really starts without the property whatever a new
        // processor puts in its state.
        if (row.stored.isVoid())
            processor->apvts.state.removeProperty (themeProperty, nullptr);
        else
            processor->apvts.state.setProperty (themeProperty, row.stored, nullptr);

        // Seeding happens while the window opens, so the setting and the state must both be in
        // place by now.
        open();
        const auto property = processor->apvts.state.getProperty (themeProperty);
        if (row.stored.isVoid())
        {
            EXPECT_TRUE (property.isBool()) << "seeded as a boolean";
            EXPECT_EQ ((bool) property, row.expected);
        }
        else
        {
            // Compares the type as well as the value, so rewriting the text "0" as the boolean
            // false would fail even though both mean off.
            EXPECT_TRUE (property.equalsWithSameType (row.stored)) << "an existing property is not touched";
        }
        // The theme worked out on request and the flag the window keeps for what it shows must
        // agree as soon as it is open.
        EXPECT_EQ (main().isUnitBaseAltActive(), row.expected);
        EXPECT_EQ (main().unitBaseAltShown, row.expected);
    }
}

TEST_F (MainWindow, ThemeFallsBackToTheSettingWhileThePropertyIsMissing)
{
    open();
    // Opening has just seeded the property, so it must be removed afterwards to reach the
    // fallback. The setting is then flipped twice without reopening, which shows that it is read
    // on each call and not remembered.
    processor->apvts.state.removeProperty (themeProperty, nullptr);
    setThemeDefault ("true");
    EXPECT_TRUE (main().isUnitBaseAltActive());
    setThemeDefault ("false");
    EXPECT_FALSE (main().isUnitBaseAltActive());
}

TEST_F (MainWindow, PeaksGatheredWhileClosedAreDiscardedBeforeTheFirstTick)
{
    // Stands in for peaks collected with no window to read them. The elements are atomics, so the
    // loops take them by reference.
    for (auto& peak : processor->levelMeterPeakDb)
        peak = -3.0f;
    for (auto& peak : processor->gainReductionPeakDb)
        peak = 4.5f;
    open();
    // The reset values differ and neither is zero: -300 for the level meters and -1 for gain
    // reduction. The test runs no dispatch loop of its own after open(), so the reset is expected
    // from opening.
    for (auto& peak : processor->levelMeterPeakDb)
        EXPECT_EQ (peak.load(), -300.0f);
    for (auto& peak : processor->gainReductionPeakDb)
        EXPECT_EQ (peak.load(), -1.0f);
}

TEST_F (MainWindow, RefreshTimerRunsAt16MsUntilTheWindowCloses)
{
    open();
    EXPECT_TRUE (main().isTimerRunning());
    // 16 ms is about 62 refreshes a second.
    EXPECT_EQ (main().getTimerInterval(), 16);
    EXPECT_FALSE (main().isShuttingDown.load());
    // JUCE does not paint what lies behind an opaque component, so the window has to cover its
    // whole area itself.
    EXPECT_TRUE (main().isOpaque());
}

TEST_F (MainWindow, EveryChildStartsWithItsVisibility)
{
    open();
    auto& m = main();
    // Hidden controls are listed too: they must exist as children even though they start
    // invisible.
    const std::pair<juce::Component*, bool> children[] = {
        { &m.suggestAStartLabel, true },  { &m.startHereLabel, false },      { &m.limiterLabel, false },
        { &m.releaseLabel, false },       { &m.releaseDownButton, true },    { &m.releaseUpButton, true },
        { &m.softSatPrevButton, true },   { &m.softSatTypeAButton, true },   { &m.softSatTypeBButton, true },
        { &m.softSatTypeCButton, true },  { &m.softSatNextButton, true },    { &m.softSatModeComboBox, false },
        { &m.matchGainButton, true },     { &m.truePeakAwareButton, true },  { &m.limiterDevButton, false },
        { &m.oneToOneButton, true },      { &m.sizeComboBox, true },         { &m.assistantPanel, false },
        { &m.inputFader, true },          { &m.outputFader, true },          { &m.modeSelection, true },
        { &m.gainReductionGlimmet, true }, { &m.gainReductionMeter, true },  { &m.releaseField, true },
        { &m.balanceKnob, true },         { &m.softSatKnob, true },          { &m.weightKnob, true },
        { &m.widthKnob, true },           { &m.stereoLinkField, true },      { &m.oversamplingComboBox, true },
        { &m.ditherComboBox, true },
    };
    for (const auto& [child, visible] : children)
    {
        // The index is added because a component's name may be empty.
        SCOPED_TRACE (child->getName() + " " + juce::String (m.getIndexOfChildComponent (child)));
        EXPECT_EQ (child->getParentComponent(), &m);
        // isVisible reports the component's own flag, not whether it is on screen, so no desktop
        // window is needed.
        EXPECT_EQ (child->isVisible(), visible);
    }
}

TEST_F (MainWindow, ControlsCarryTheirTextsAndTooltipKeys)
{
    open();
    auto& m = main();
    const std::tuple<Widgets::ToggleButton*, const char*, const char*> toggles[] = {
        { &m.matchGainButton, "MATCH GAIN", "matchGain" },
        { &m.truePeakAwareButton, "TRUE PEAK AWARE", "truePeakAware" },
        { &m.limiterDevButton, "LIMITER DEV", "limiterDevMode" },
        { &m.oneToOneButton, "1:1", "oneToOne" },
    };
    for (const auto& [toggle, text, key] : toggles)
    {
        EXPECT_EQ (toggle->getButtonText(), text);
        EXPECT_EQ (toggle->tooltipKey, key);
    }
    for (auto* arrow : { &m.releaseDownButton, &m.releaseUpButton, &m.softSatPrevButton, &m.softSatNextButton })
        EXPECT_EQ (arrow->getButtonText(), "") << "the window paints the arrows";
    EXPECT_EQ (m.suggestAStartLabel.getText(), "Suggest A Start");
    EXPECT_EQ (m.startHereLabel.getText(), "START HERE");
    EXPECT_EQ (m.limiterLabel.getText(), "Limiter");
    EXPECT_EQ (m.releaseLabel.getText(), "Release");
    // The expected size is read from the processor's picture and not written as a number, so new
    // artwork of another size needs no change here.
    EXPECT_EQ (m.softSatTypeAButton.onImage.getWidth(), processor->uiImages[51].getWidth());
    EXPECT_EQ (m.softSatTypeCButton.offImage.getHeight(), processor->uiImages[56].getHeight());
}

// Names the toggle by pointer to member, so the table can be written before the window exists and
// applied to main() once it does.
struct BoundToggle
{
    const char* parameterId;
    Widgets::ToggleButton MainComponentOstrel::*toggle;
};

TEST_F (MainWindow, BoundTogglesFollowTheHostAndClickInOneGesture)
{
    const BoundToggle bound[] = {
        { "matchGainButton", &MainComponentOstrel::matchGainButton },
        { "truePeakAware", &MainComponentOstrel::truePeakAwareButton },
    };
    open();
    // Created after opening, so nothing the window does while opening is in the log.
    GestureRecorder gestures (*processor);
    const auto check = [&] (const char* id, juce::Button& button) {
        SCOPED_TRACE (id);
        // Switching on and then off proves that the control follows both ways, and leaves it off
        // so that the click below must produce 1.
        hostSets (id, 1.0f);
        EXPECT_TRUE (button.getToggleState()) << "the host's value moves the control";
        hostSets (id, 0.0f);
        EXPECT_FALSE (button.getToggleState());

        // Drops the events caused by the two host changes; only the click is to be counted.
        gestures.clear();
        button.triggerClick();
        dispatchMessages();
        EXPECT_EQ (gestures.kindsFor (id), "begin value end");
        EXPECT_EQ (gestures.valuesFor (id), std::vector<float> { 1.0f });
        // Counts the log for all parameters: begin, value and end make three, so a fourth event
        // would mean that something else moved.
        EXPECT_EQ (gestures.events().size(), 3u) << "no other parameter moved";
        EXPECT_TRUE (button.getToggleState());
        gestures.clear();
    };
    for (const auto& row : bound)
        check (row.parameterId, main().*(row.toggle));
    check ("oneToOneButton", main().oneToOneButton);
    gestures.expectNoOpenGesture();
}

TEST_F (MainWindow, LimiterDevToggleBindsNothing)
{
    open();
    GestureRecorder gestures (*processor);
    // With no attachment the button keeps its own state: the click below turns it on while the log
    // stays empty.
    EXPECT_EQ (main().limiterDevAttachment, nullptr);
    main().limiterDevButton.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (main().limiterDevButton.getToggleState());
    EXPECT_TRUE (gestures.events().empty());
}

TEST_F (MainWindow, SoftSatTypeButtonsFollowTheChosenType)
{
    open();
    auto& m = main();
    // Joins the letters of all lit buttons, so two lit at once would read "AB" and none would read
    // as empty text; one comparison covers all three.
    const auto shown = [&m] {
        return juce::String (m.softSatTypeAButton.getToggleState() ? "A" : "")
               + (m.softSatTypeBButton.getToggleState() ? "B" : "") + (m.softSatTypeCButton.getToggleState() ? "C" : "");
    };
    EXPECT_EQ (shown(), "A");
    // Three choices spread over 0 to 1 put A at 0, B at 0.5 and C at 1. The sequence ends on C so
    // that the return to A below is a real change.
    for (const auto& [normalised, expected] : { std::pair { 1.0f, "C" }, std::pair { 0.5f, "B" }, std::pair { 0.0f, "A" },
                                                std::pair { 1.0f, "C" } })
    {
        hostSets ("softSatMode", normalised);
        EXPECT_EQ (shown(), expected) << normalised;
    }
    // Id 0 means no selection, which would leave the item index at -1. The synchronous
    // notification makes the window respond before the next line reads the chooser.
    m.softSatModeComboBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (m.softSatModeComboBox.getSelectedItemIndex(), 0) << "the cleared chooser is put back on the parameter";
    EXPECT_EQ (shown(), "A") << "a cleared chooser turns A on";
}

TEST_F (MainWindow, OpensOnTheStoredSoftSatType)
{
    // Set before there is a window, so no change notification can light B; the window has to read
    // the parameter when it opens.
    hostSets ("softSatMode", 0.5f);
    open();
    EXPECT_FALSE (main().softSatTypeAButton.getToggleState());
    EXPECT_TRUE (main().softSatTypeBButton.getToggleState());
    EXPECT_FALSE (main().softSatTypeCButton.getToggleState());
}

// The command-click needs the button on a real window: it is taken only when released inside.
WINDOW_TEST (MainWindowOnDisplay, CommandClickOnATypeBypassesSoftSaturationInOneGesture)
{
    // Declared first so that it is in place before the processor is built and outlives everything
    // below it.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    // Set before the editor is constructed, since the window's size is read from the editor on the
    // lines that follow.
    processor.editorScale = 1.0f;
    VorlaneAudioProcessorEditor editor (processor);
    TestWindow window (editor, editor.getLocalBounds(), editor.getWidth(), editor.getHeight());
    auto& m = editor.mainComponent;
    int clicks = 0;
    // Takes over the click callback to count ordinary clicks; a command-click must leave the count
    // at zero.
    m.softSatTypeBButton.onClick = [&clicks] { ++clicks; };
    // Placed by hand so that the point 110, 110 used below is certain to fall inside, as the
    // button spans 100 to 132 both ways.
    m.softSatTypeBButton.setBounds (100, 100, 32, 32);
    GestureRecorder gestures (processor);
    const auto command = juce::ModifierKeys::commandModifier;

    // Two rounds on the same button: the first turns the bypass on, the second turns it off again.
    for (const float expected : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (expected);
        gestures.clear();
        window.move ({ 110, 110 });
        window.press ({ 110, 110 }, command);
        window.release ({ 110, 110 }, command);
        TestWindow::dispatchMessages();
        EXPECT_EQ (gestures.kindsFor ("softSatBypassed"), "begin value end");
        EXPECT_EQ (gestures.valuesFor ("softSatBypassed"), std::vector<float> { expected });
        EXPECT_EQ (processor.apvts.getParameter ("softSatBypassed")->getValue(), expected);
        // B alone is pressed, but all three type buttons must show the bypass.
        for (auto* type : { &m.softSatTypeAButton, &m.softSatTypeBButton, &m.softSatTypeCButton })
            EXPECT_EQ (type->disengaged, expected > 0.5f);
        EXPECT_EQ (m.softSatKnob.lightsDisengaged, expected > 0.5f) << "the knob's lights follow";
        EXPECT_EQ (gestures.kindsFor ("softSatMode"), "") << "the type does not change";
        EXPECT_TRUE (m.softSatTypeAButton.getToggleState());
        EXPECT_FALSE (m.softSatTypeBButton.getToggleState());
        EXPECT_EQ (clicks, 0) << "no click";
    }
    gestures.expectNoOpenGesture();
}

TEST_F (MainWindow, ClosingStopsTheTimerAndLeavesNoListenerOnTheState)
{
    open();
    // Closes the window while the processor lives on. A listener left registered would now be
    // called on a destroyed object by the changes below.
    editor.reset();
    // A state change after the window is gone reaches no listener of it.
    processor->apvts.state.setProperty (themeProperty, true, nullptr);
    hostSets ("softSatMode", 1.0f);
    hostSets ("matchGainButton", 1.0f);
    // Gives any queued notification the chance to arrive while no window exists.
    dispatchMessages();
    // The new window must show changes made while none was open, which proves that they live in
    // the processor and not in the closed window.
    open();
    EXPECT_TRUE (main().softSatTypeCButton.getToggleState());
    EXPECT_TRUE (main().matchGainButton.getToggleState());
    EXPECT_TRUE (main().isUnitBaseAltActive());
}
