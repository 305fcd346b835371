/*
 * Opens an editor on a live processor and checks the traffic between the main window's controls
 * and the host's parameters in both directions. The host side is played by hostSets, the person's
 * side by synthetic mouse events, posted clicks and popup results. A GestureRecorder on the
 * processor logs the begin, value and end events that result; it is created after the setup so
 * that its log holds just the action under test. Opening order matters: state set before open()
 * tests what a new window shows, state set afterwards tests whether it follows.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"

#include <sstream>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/GestureRecorder.h"
#include "support/ValueControlEvents.h"

// The signal-path controls of the main window as the host sees them: each shows its parameter and
// follows the host, and each change a person makes reaches the host as exactly one gesture.
namespace
{
const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

void dispatchMessages()
{
    // Posted clicks are delivered while this loop runs, so a check made straight after
    // triggerClick would come too early.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// The kinds logged for a parameter, runs of values shown once.
std::string squeezed (const std::string& kinds)
{
    std::string result, word, last;
    std::istringstream words (kinds);
    while (words >> word)
    {
        // Drops only a value that directly follows another: "begin value value end" becomes "begin
        // value end", while a second begin or end stays visible and fails the comparison.
        if (word == "value" && last == "value")
            continue;
        result += (result.empty() ? "" : " ") + word;
        last = word;
    }
    return result;
}

// Selects the size and press point that Drag gives a control.
enum class Kind
{
    fader,
    knob,
    field
};

// One parameter with the component that takes the mouse and the slider that holds the value. The
// accessors are lambdas without captures, which convert to plain function pointers and are applied
// to whichever window a test opens.
struct ValueControl
{
    const char* parameterId;
    Kind kind;
    juce::Component& (*control) (MainComponentOstrel&);
    juce::Slider& (*slider) (MainComponentOstrel&);
};

const ValueControl valueControls[] = {
    { "threshold", Kind::fader, [] (MainComponentOstrel& m) -> juce::Component& { return m.inputFader; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.inputFader.handle.slider; } },
    { "output", Kind::fader, [] (MainComponentOstrel& m) -> juce::Component& { return m.outputFader; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.outputFader.handle.slider; } },
    { "release", Kind::field, [] (MainComponentOstrel& m) -> juce::Component& { return m.releaseField; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.releaseField.slider; } },
    { "stereoLink", Kind::field, [] (MainComponentOstrel& m) -> juce::Component& { return m.stereoLinkField; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.stereoLinkField.slider; } },
    { "balance", Kind::knob, [] (MainComponentOstrel& m) -> juce::Component& { return m.balanceKnob; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.balanceKnob.slider; } },
    { "softSat", Kind::knob, [] (MainComponentOstrel& m) -> juce::Component& { return m.softSatKnob; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.softSatKnob.slider; } },
    { "weight", Kind::knob, [] (MainComponentOstrel& m) -> juce::Component& { return m.weightKnob; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.weightKnob.slider; } },
    { "width", Kind::knob, [] (MainComponentOstrel& m) -> juce::Component& { return m.widthKnob; },
      [] (MainComponentOstrel& m) -> juce::Slider& { return m.widthKnob.slider; } },
};

// Makes failures name the parameter instead of printing the row's bytes.
void PrintTo (const ValueControl& row, std::ostream* out) { *out << row.parameterId; }

// A drag on a control that has not been laid out yet: each gets the place and size it needs.
class Drag
{
public:
    Drag (const ValueControl& row, MainComponentOstrel& window) : control (row.control (window)), events (control)
    {
        switch (row.kind)
        {
            case Kind::fader:
                control.setBounds (29, 134, 98, 423);
                // A fader is dragged by its handle, so the press goes to the handle's centre, read
                // after setBounds has placed it. The cast to a reference throws std::bad_cast if a
                // row is marked as a fader but its control is of another type.
                point = dynamic_cast<MovingParameterOstrel&> (control).handle.getBounds().getCentre().toFloat();
                distance = 30.0f;
                break;
            // Sets no bounds; the knob needs just a press point.
            case Kind::knob:
                point = { 50, 40 };
                break;
            case Kind::field:
                control.setBounds (0, 0, 160, 20);
                point = { 10, 10 };
                break;
        }
    }

    void pressAndMove()
    {
        control.mouseDown (events.press (point));
        // Two moves, to half and then the full distance, so that a control opening a gesture for
        // each move would be caught.
        control.mouseDrag (events.dragTo (point.translated (0, distance / 2)));
        control.mouseDrag (events.dragTo (point.translated (0, distance)));
    }
    // Kept apart from pressAndMove so that a test can close the editor while the button is still
    // down.
    void release() { control.mouseUp (events.release (point.translated (0, distance), true)); }

private:
    juce::Component& control;
    // Built from control, so it must stay declared after it: members are initialised in
    // declaration order.
    ValueControlEvents events;
    juce::Point<float> point;
    // Upwards, since y grows downwards; faders replace this with 30 pixels down.
    float distance = -10.0f;
};

using SignalPathFixture = OpenedEditor;
} // namespace

// The opened-editor helper is mixed in beside the GoogleTest base, so parameterised and plain
// tests can share it.
class ValueControlBinding : public SignalPathFixture, public ::testing::TestWithParam<ValueControl> {};

TEST_P (ValueControlBinding, ShowsTheParameterAtOpeningAndFollowsTheHost)
{
    const auto& row = GetParam();
    // Set before the window exists, so the first check covers the value taken at opening and the
    // second the live update. The host uses the 0 to 1 range and the slider the parameter's own
    // units, hence the conversion.
    hostSets (row.parameterId, 0.25f);
    open();
    auto& slider = row.slider (main());
    EXPECT_NEAR (slider.getValue(), parameter (row.parameterId).convertFrom0to1 (0.25f), 1e-4);
    hostSets (row.parameterId, 0.75f);
    EXPECT_NEAR (slider.getValue(), parameter (row.parameterId).convertFrom0to1 (0.75f), 1e-4);
}

TEST_P (ValueControlBinding, ADragIsExactlyOneGesture)
{
    const auto& row = GetParam();
    // Starting at the middle leaves room in both directions, so neither the downward nor the
    // upward drag is stopped at an end of the range.
    hostSets (row.parameterId, 0.5f);
    open();
    Drag drag (row, main());
    GestureRecorder gestures (*processor);
    drag.pressAndMove();
    drag.release();
    EXPECT_EQ (squeezed (gestures.kindsFor (row.parameterId)), "begin value end");
    // If this parameter's events are as many as all events, no other parameter was touched.
    EXPECT_EQ (gestures.eventsFor (row.parameterId).size(), gestures.events().size()) << "no other parameter moved";
    EXPECT_NE (parameter (row.parameterId).getValue(), 0.5f);
    gestures.expectNoOpenGesture();
}

TEST_P (ValueControlBinding, ClosingMidDragEndsTheGesture)
{
    const auto& row = GetParam();
    hostSets (row.parameterId, 0.5f);
    open();
    Drag drag (row, main());
    GestureRecorder gestures (*processor);
    drag.pressAndMove();
    const auto reached = parameter (row.parameterId).getValue();
    // Destroys the controls with the mouse still down. No release will come, so the end of the
    // gesture has to come from their teardown; otherwise the host would be left with an open
    // gesture. The recorder watches the processor, which lives on.
    editor.reset();
    EXPECT_EQ (squeezed (gestures.kindsFor (row.parameterId)), "begin value end");
    EXPECT_EQ (parameter (row.parameterId).getValue(), reached) << "the value the drag reached stays";
    gestures.expectNoOpenGesture();
}

INSTANTIATE_TEST_SUITE_P (MainWindow, ValueControlBinding, ::testing::ValuesIn (valueControls));

class SignalPathControls : public SignalPathFixture, public ::testing::Test {};

TEST_F (SignalPathControls, ModeChooserFollowsTheHostAndAClickIsOneGesture)
{
    hostSets ("modeChoice", parameter ("modeChoice").convertTo0to1 (3.0f));
    open();
    auto& modes = main().modeSelection;
    EXPECT_EQ (modes.comboBox.getSelectedItemIndex(), 3);
    hostSets ("modeChoice", parameter ("modeChoice").convertTo0to1 (1.0f));
    EXPECT_EQ (modes.comboBox.getSelectedItemIndex(), 1);

    GestureRecorder gestures (*processor);
    // Buttons are not indexed by mode number, so buttonOfMode finds the one that stands for mode
    // 4.
    modes.buttons[(size_t) ModeSelectionComponent::buttonOfMode (4)].triggerClick();
    dispatchMessages();
    // Compared without squeezing, because a click, unlike a drag, must write a single value.
    EXPECT_EQ (gestures.kindsFor ("modeChoice"), "begin value end");
    EXPECT_EQ (gestures.valuesFor ("modeChoice"), std::vector<float> { parameter ("modeChoice").convertTo0to1 (4.0f) });
    gestures.expectNoOpenGesture();
}

TEST_F (SignalPathControls, ChoosersShowTheirParameterAndWriteTheChoiceInOneGesture)
{
    // The stored choice tests what the chooser shows at opening; the chosen index is then picked
    // from the popup and must differ from it to produce a change.
    struct Case
    {
        const char* parameterId;
        DropDownChooser& (*chooser) (MainComponentOstrel&);
        float storedChoice;
        const char* shownAtOpening;
        int chosenIndex;
    };
    const auto oversampling = [] (MainComponentOstrel& m) -> DropDownChooser& { return m.oversamplingComboBox; };
    const auto dither = [] (MainComponentOstrel& m) -> DropDownChooser& { return m.ditherComboBox; };
    const Case cases[] = {
        { "oversampling", oversampling, 5.0f, "32x", 0 },
        { "oversampling", oversampling, 2.0f, "4x", 3 },
        { "ditherMode", dither, 1.0f, "NEUTRAL", 3 },
        { "ditherMode", dither, 3.0f, "OPTIMIZED", 0 },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.parameterId) + " " + row.shownAtOpening);
        // Closes the previous row's window first, so the new value is met by a window that opens
        // on it.
        editor.reset();
        hostSets (row.parameterId, parameter (row.parameterId).convertTo0to1 (row.storedChoice));
        open();
        auto& chooser = row.chooser (main());
        EXPECT_EQ (chooser.shownText (chooser.selectedIndex), row.shownAtOpening);

        GestureRecorder gestures (*processor);
        // Popup results count from 1, as JUCE keeps 0 for a menu dismissed without a choice, so
        // index 3 is sent as 4.
        DropDownChooser::handlePopupResult (&chooser, row.chosenIndex + 1);
        EXPECT_EQ (gestures.kindsFor (row.parameterId), "begin value end");
        // One begin, one value and one end make three events in total, whichever parameter they
        // belong to.
        EXPECT_EQ (gestures.events().size(), 3u) << "no other parameter moved";
        EXPECT_EQ (juce::roundToInt (processor->apvts.getRawParameterValue (row.parameterId)->load()), row.chosenIndex);
        EXPECT_EQ (gestures.valuesFor (row.parameterId),
                   std::vector<float> { parameter (row.parameterId).convertTo0to1 ((float) row.chosenIndex) });
        gestures.expectNoOpenGesture();
    }
}

TEST_F (SignalPathControls, SizeChooserOpensOnTheStoredSetting)
{
    struct Case
    {
        const char* stored; // nullptr: missing
        const char* shown;
    };
    open();
    auto* settings = processor->analytics.getSettings();
    ASSERT_NE (settings, nullptr);
    // 0.75 goes to the nearest step, 80 %; 1.3 lies midway between 120 % and 140 % and takes the
    // lower; 5.0 is cut to 200 %. A missing key means 100 %, whereas text that is no number falls
    // to 60 %.
    for (const auto& row : { Case { "1.3", "120%" }, Case { "0.75", "80%" }, Case { "5.0", "200%" },
                             Case { nullptr, "100%" }, Case { "big", "60%" } })
    {
        SCOPED_TRACE (row.shown);
        if (row.stored != nullptr)
            settings->setValue (SettingsKeys::pluginSizeScaler, row.stored);
        else
            settings->removeValue (SettingsKeys::pluginSizeScaler);
        // Before the editor applies its own scale, which is what a new window shows first.
        MainComponentOstrel window (*processor, processor->apvts, *editor);
        EXPECT_EQ (window.sizeComboBox.shownText (window.sizeComboBox.selectedIndex), row.shown);
    }
}

TEST_F (SignalPathControls, SizeChooserShowsTheAppliedScaleAndItsChoiceResizesTheEditor)
{
    // Set before opening, because the editor takes its first scale from the processor.
    processor->editorScale = 0.8f;
    open();
    auto& chooser = main().sizeComboBox;
    EXPECT_EQ (chooser.shownText (chooser.selectedIndex), "80%");

    GestureRecorder gestures (*processor);
    // Result 5 is index 4, the 140 % step. The editor becomes 810 x 1.4 = 1134 wide and 670 x 1.4
    // = 938 high, and the processor keeps the scale for the next window.
    DropDownChooser::handlePopupResult (&chooser, 5); // "140%"
    EXPECT_FLOAT_EQ (editor->scale, 1.4f);
    EXPECT_EQ (editor->getWidth(), 1134);
    EXPECT_EQ (editor->getHeight(), 938);
    EXPECT_FLOAT_EQ (processor->editorScale, 1.4f);
    EXPECT_EQ (chooser.shownText (chooser.selectedIndex), "140%");
    EXPECT_TRUE (gestures.events().empty()) << "the size is no parameter";
}

TEST_F (SignalPathControls, KnobLightsClickedTwiceRestoreParameterAndLook)
{
    struct Case
    {
        KnobOstrel MainComponentOstrel::*knob;
        const char* bypassParameterId;
    };
    const Case cases[] = { { &MainComponentOstrel::balanceKnob, "balanceBypassed" },
                           { &MainComponentOstrel::softSatKnob, "softSatBypassed" },
                           { &MainComponentOstrel::weightKnob, "weightBypassed" },
                           { &MainComponentOstrel::widthKnob, "widthBypassed" } };
    open();
    auto& m = main();
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.bypassParameterId);
        auto& knob = m.*(row.knob);
        // The three type buttons belong to soft saturation, so they are expected to dim with this
        // knob's lights and stay as they are for the others.
        const bool softSat = row.knob == &MainComponentOstrel::softSatKnob;
        ValueControlEvents events (knob);
        GestureRecorder gestures (*processor);
        const auto before = knob.slider.getValue();
        // The first click sets the bypass to 1 and the second sets it back to 0.
        for (const float expected : { 1.0f, 0.0f })
        {
            gestures.clear();
            knob.mouseDown (events.press ({ 50, 40 }, command));
            knob.mouseUp (events.release ({ 50, 40 }, false, command));
            // The release merely marks the click as pending; the parameter changes in
            // timerCallback, called directly here instead of waiting for the timer.
            ASSERT_TRUE (knob.lightsClickPending);
            knob.timerCallback();
            EXPECT_EQ (gestures.kindsFor (row.bypassParameterId), "begin value end");
            EXPECT_EQ (gestures.valuesFor (row.bypassParameterId), std::vector<float> { expected });
            EXPECT_EQ (knob.lightsDisengaged, expected > 0.5f);
            for (auto* type : { &m.softSatTypeAButton, &m.softSatTypeBButton, &m.softSatTypeCButton })
                EXPECT_EQ (type->disengaged, softSat && expected > 0.5f) << "only soft saturation's types follow";
            // Puts time between the two clicks so that the second counts as a click of its own.
            events.wait (300);
        }
        EXPECT_EQ (parameter (row.bypassParameterId).getValue(), 0.0f);
        EXPECT_FALSE (knob.lightsDisengaged);
        EXPECT_EQ (knob.slider.getValue(), before) << "the knob's own value stays";
        gestures.expectNoOpenGesture();
    }
}

TEST_F (SignalPathControls, KnobsCarryTheirImagesOffsetsAndTheTheme)
{
    struct Case
    {
        KnobOstrel MainComponentOstrel::*knob;
        int labelSlot;
        juce::Point<int> dialOffset, labelOffset;
    };
    const Case cases[] = { { &MainComponentOstrel::balanceKnob, 42, { 95, 74 }, { 56, 300 } },
                           { &MainComponentOstrel::softSatKnob, 44, { 94, 71 }, { -23, 301 } },
                           { &MainComponentOstrel::weightKnob, 46, { 94, 71 }, { 75, 301 } },
                           { &MainComponentOstrel::widthKnob, 48, { 93, 74 }, { 84, 298 } } };
    for (const bool alternate : { false, true })
    {
        SCOPED_TRACE (alternate ? "alternate theme" : "default theme");
        // The window is closed before the theme property changes, so this checks the theme picked
        // up at opening.
        editor.reset();
        processor->apvts.state.setProperty ("unitBaseAltActive", alternate, nullptr);
        open();
        auto& m = main();
        const auto& dial = alternate ? processor->knobSpriteSheetAlt : processor->knobSpriteSheet;
        const auto& lights = alternate ? processor->knobLightsSheetAlt : processor->knobLightsSheet;
        // Null images compare equal, so without this guard the sheet comparisons below could pass
        // with nothing loaded.
        ASSERT_TRUE (dial.isValid());
        for (const auto& row : cases)
        {
            const auto& knob = m.*(row.knob);
            EXPECT_EQ (knob.knobSheet, dial);
            EXPECT_EQ (knob.lightsSheet, lights);
            EXPECT_EQ (knob.labelImage, processor->uiImages[row.labelSlot]);
            // A label's disengaged image sits in the slot after its normal one, such as 42 and 43
            // for balance; slot 50 is shared by the four knobs.
            EXPECT_EQ (knob.labelImageDisengaged, processor->uiImages[row.labelSlot + 1]);
            EXPECT_EQ (knob.lightsDisengagedImage, processor->uiImages[50]);
            EXPECT_EQ (knob.dialOffset, row.dialOffset);
            EXPECT_EQ (knob.labelOffset, row.labelOffset);
            EXPECT_EQ (knob.slider.getMinimum(), 0.0);
            EXPECT_EQ (knob.slider.getMaximum(), 10.0);
        }
        EXPECT_EQ (m.gainReductionMeter.unitBaseAlt, alternate);
        EXPECT_EQ (m.gainReductionGlimmet.unitBaseAlt, alternate);
    }
}

TEST_F (SignalPathControls, FieldsDisplaysAndChoosersAreSetUpForTheWindow)
{
    open();
    auto& m = main();
    EXPECT_TRUE (m.releaseField.ownerDrawsValue);
    EXPECT_FALSE (m.releaseField.valueLabel.isVisible()) << "the window paints the release value";
    EXPECT_EQ (m.releaseField.decimals, 1);
    // This is 1/128 and the stereo link's factor is 1/8, so the release field moves 16 times more
    // finely for the same drag.
    EXPECT_FLOAT_EQ (m.releaseField.dragFactor, 0.0078125f);
    EXPECT_EQ (m.releaseField.nameText, "");
    EXPECT_EQ (m.stereoLinkField.nameText, "STEREO LINK ");
    EXPECT_EQ (m.stereoLinkField.unitSuffix, "%");
    EXPECT_EQ (m.stereoLinkField.decimals, 0);
    EXPECT_FLOAT_EQ (m.stereoLinkField.dragFactor, 0.125f);
    // Tries the lower end and the middle of the range, as a colour that depended on the value
    // would differ between them.
    hostSets ("stereoLink", 0.0f);
    EXPECT_EQ (m.stereoLinkField.textColour(), juce::Colours::white);
    hostSets ("stereoLink", 0.5f);
    EXPECT_EQ (m.stereoLinkField.textColour(), juce::Colours::white) << "white whatever the link";

    EXPECT_EQ (m.gainReductionMeter.relayTarget.getComponent(), &m.modeSelection);
    EXPECT_EQ (m.gainReductionGlimmet.relayTarget.getComponent(), &m.modeSelection);
    // The mode images occupy consecutive processor slots starting at 21, in the order the chooser
    // numbers them.
    for (int i = 0; i < ModeSelectionComponent::numImages; ++i)
        EXPECT_EQ (m.modeSelection.images[(size_t) i], processor->uiImages[21 + i]) << i;

    EXPECT_FALSE (m.assistantPanel.isVisible());
    EXPECT_EQ (m.assistantPanel.getBounds(), m.getLocalBounds()) << "the layout spreads it over the window";
}

TEST_F (SignalPathControls, EveryControlCarriesItsTooltipKey)
{
    open();
    auto& m = main();
    // Tooltip keys are names of their own and can differ from parameter ids: the dither chooser
    // writes "ditherMode" but carries "dither".
    const std::pair<juce::String, const char*> keys[] = {
        { m.inputFader.tooltipKey, "threshold" },   { m.outputFader.tooltipKey, "output" },
        { m.releaseField.tooltipKey, "release" },   { m.stereoLinkField.tooltipKey, "stereoLink" },
        { m.balanceKnob.tooltipKey, "balance" },    { m.softSatKnob.tooltipKey, "softSat" },
        { m.weightKnob.tooltipKey, "weight" },      { m.widthKnob.tooltipKey, "width" },
        { m.modeSelection.tooltipKey, "modeSelection" }, { m.oversamplingComboBox.tooltipKey, "oversampling" },
        { m.ditherComboBox.tooltipKey, "dither" },  { m.gainReductionGlimmet.tooltipKey, "glimmet" },
        { m.sizeComboBox.tooltipKey, "uiScale" },
    };
    for (const auto& [key, expected] : keys)
        EXPECT_EQ (key, expected);
}

TEST_F (SignalPathControls, ClosingResetsTheAssistantEngine)
{
    open();
    // Set by hand in place of a real measurement. The engine belongs to the processor and outlives
    // the window, so closing the editor has to stop it.
    processor->assistant.measuring = true;
    editor.reset();
    EXPECT_FALSE (processor->assistant.measuring);
    open();
    EXPECT_FALSE (main().assistantPanel.isVisible()) << "a new window shows the panel hidden";
}
