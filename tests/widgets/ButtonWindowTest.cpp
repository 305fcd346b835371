/*
 * Drives buttons in a test window with presses, drags, releases and keys. The first three tests
 * settle when a command-click on SoftSatModeButton is its command action, an ordinary click or
 * nothing, depending on whether the pointer was dragged and where it was released. The last binds
 * buttons to processor parameters and checks that a click and a Return key each arrive as one
 * begin, value, end sequence.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"
#include "widgets/BypassIconButton.h"
#include "widgets/OneToOneToggleButton.h"
#include "widgets/SoftSatModeButton.h"
#include "widgets/ToggleButton.h"

namespace
{
const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

struct CommandClickCounts
{
    int commandClicks = 0;
    int clicks = 0;
};

// A soft-saturation type button with both actions counted, in a window at (10, 10, 32, 32).
struct SoftSatInWindow
{
    SoftSatModeButton button { "A" };
    CommandClickCounts counts;
    // Declared after the button it refers to, so it is destroyed first.
    TestWindow window { button, { 10, 10, 32, 32 } };

    // Both callbacks hold this, so a fixture must stay where it was built.
    SoftSatInWindow()
    {
        button.onCommandClick = [this] { ++counts.commandClicks; };
        button.onClick = [this] { ++counts.clicks; };
    }
};
} // namespace

WINDOW_TEST (SoftSatModeButtonWindow, CommandReleaseInsideWithoutDragCallsOnlyTheCommandAction)
{
    SoftSatInWindow fixture;
    fixture.window.move ({ 20, 20 });
    fixture.window.press ({ 20, 20 }, command);
    fixture.window.release ({ 20, 20 }, command);
    // Lets pending messages run before counting, so that a click delivered late would show up too.
    TestWindow::dispatchMessages();
    EXPECT_EQ (fixture.counts.commandClicks, 1);
    EXPECT_EQ (fixture.counts.clicks, 0);

    // The button answers the next plain click as ever.
    fixture.window.click ({ 20, 20 });
    EXPECT_EQ (fixture.counts.commandClicks, 1);
    EXPECT_EQ (fixture.counts.clicks, 1);
}

WINDOW_TEST (SoftSatModeButtonWindow, CommandReleaseAfterADragIsAnOrdinaryClickAndOutsideNoClick)
{
    SoftSatInWindow fixture;
    fixture.window.move ({ 15, 15 });
    fixture.window.press ({ 15, 15 }, command);
    // The button covers 10 to 42 on both axes, so (35, 35) is a drag that stays inside it.
    fixture.window.drag ({ 35, 35 }, command);
    fixture.window.release ({ 35, 35 }, command);
    EXPECT_EQ (fixture.counts.commandClicks, 0);
    EXPECT_EQ (fixture.counts.clicks, 1) << "dragged, released inside";

    fixture.window.move ({ 20, 20 });
    fixture.window.press ({ 20, 20 }, command);
    // (120, 90) is beyond the button's edge at 42; the counts from the first half must stay as
    // they were.
    fixture.window.drag ({ 120, 90 }, command);
    fixture.window.release ({ 120, 90 }, command);
    EXPECT_EQ (fixture.counts.commandClicks, 0);
    EXPECT_EQ (fixture.counts.clicks, 1) << "released outside";
}

WINDOW_TEST (SoftSatModeButtonWindow, CommandReleaseInAnInsetWithoutDragIsNeitherAction)
{
    SoftSatInWindow fixture;
    // The order is top, left, bottom, right. Of the 32 px height, rows 14 to 25 stay active: the
    // press at y = 24 hits, the release at y = 27 falls in the bottom inset.
    fixture.button.hitInsets = juce::BorderSize<int> (14, 6, 6, 6);
    // Pressed at (10, 24) of the button, released 3 px lower, in its bottom inset: no drag.
    fixture.window.move ({ 20, 34 });
    fixture.window.press ({ 20, 34 }, command);
    fixture.window.release ({ 20, 37 }, command);
    EXPECT_EQ (fixture.counts.commandClicks, 0);
    EXPECT_EQ (fixture.counts.clicks, 0);
}

namespace
{
struct BoundButton
{
    const char* parameterId;
    std::function<std::unique_ptr<juce::Button>()> make;
};

const BoundButton boundButtons[] = {
    { "matchGainButton", [] { return std::make_unique<Widgets::ToggleButton>(); } },
    { "oneToOneButton", [] { return std::make_unique<OneToOneToggleButton>(); } },
    { "globalBypassed", [] { return std::make_unique<BypassIconButton>(); } },
};
} // namespace

WINDOW_TEST (ButtonGestures, AClickAndAReturnKeyEachReachTheProcessorAsOneGesture)
{
    for (const auto& bound : boundButtons)
    {
        SCOPED_TRACE (bound.parameterId);
        // A new processor for each button starts the parameter at its default, which the expected
        // 1 and then 0 rely on.
        VorlaneAudioProcessor processor;
        const auto button = bound.make();
        // Declared after the processor and the button, so it detaches before either is destroyed.
        juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, bound.parameterId, *button);
        TestWindow window (*button, { 10, 10, 40, 30 });
        GestureRecorder gestures (processor);

        window.click ({ 20, 20 });
        TestWindow::dispatchMessages();
        EXPECT_EQ (gestures.kindsFor (bound.parameterId), "begin value end");
        EXPECT_EQ (gestures.valuesFor (bound.parameterId), std::vector<float> { 1.0f });
        EXPECT_TRUE (button->getToggleState());

        // Forgets the click's events, so the count of three at the end covers the key press alone.
        gestures.clear();
        // Key presses go to the focused component, so without focus the next check would say
        // nothing about the button.
        ASSERT_TRUE (window.focus (*button));
        EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        TestWindow::dispatchMessages();
        EXPECT_EQ (gestures.kindsFor (bound.parameterId), "begin value end");
        EXPECT_EQ (gestures.valuesFor (bound.parameterId), std::vector<float> { 0.0f });
        EXPECT_FALSE (button->getToggleState());
        // Begin, value and end of the bound parameter make three; a further event would belong to
        // another parameter.
        EXPECT_EQ (gestures.events().size(), 3u) << "no other parameter moved";
    }
}
