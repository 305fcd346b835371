/*
 * Runs two tables against five value controls and compares the gesture log that reaches the
 * processor. Each cell builds a fresh Rig on a processor shared by the whole test, performs the
 * action or typed entry, dispatches messages, checks the squeezed log and tears the control down.
 * The expected arrays are indexed by the Control value, so their column order has to match that
 * enum. Two further tests look at a fader release that never arrives and at a Command-click on the
 * knob.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>

#include "widgets/ValueControlRig.h"

// Every way of changing each value control, bound to a real processor through the framework's
// slider attachment, as the host sees it: one gesture per change, nothing outside one, none left open.
namespace
{
using namespace ValueControlRigs;

struct Action
{
    const char* name;
    std::function<void (Rig&)> run;
    // Expected squeezed kinds, for knob, input, output, stereo link, release.
    std::array<const char*, 5> expected;
};

const std::vector<Action>& actions()
{
    static const std::vector<Action> list {
        { "drag", [] (Rig& r) { r.drag(); }, { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "wheel", [] (Rig& r) { r.wheel(); }, { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "Return on a typed value",
          [] (Rig& r)
          {
              // Opening the entry is itself a double-click that logs gestures, so the log is
              // cleared to leave only what the commit sends.
              r.openEntry();
              r.gestures->clear();
              ValueControlEvents::typeAndClose (r.entryLabel(), "4", juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "Return on the opening text",
          [] (Rig& r)
          {
              // Confirming the opening text must not write it back: a text can hold fewer digits
              // than the value, as with a knob started at 3.14159, and writing it could then move
              // the parameter.
              r.openEntry();
              r.gestures->clear();
              ValueControlEvents::closeWith (r.entryLabel(), juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "", "", "", "", "" } },
        { "Escape after typing",
          [] (Rig& r)
          {
              r.openEntry();
              r.gestures->clear();
              if (auto* editor = r.entryLabel().getCurrentTextEditor())
                  editor->setText ("7", false);
              ValueControlEvents::closeWith (r.entryLabel(), juce::KeyPress (juce::KeyPress::escapeKey));
          },
          { "", "", "", "", "" } },
        { "typed nan",
          [] (Rig& r)
          {
              r.openEntry();
              r.gestures->clear();
              ValueControlEvents::typeAndClose (r.entryLabel(), "nan", juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "", "", "", "", "" } },
        { "Command-click",
          [] (Rig& r)
          {
              r.press (command);
              r.release (false, command);
              r.stepTimers();
          },
          { "begin end", "begin end", "begin end", "begin end", "begin end" } },
        { "double-click",
          [] (Rig& r) { r.openEntry(); },
          { "begin end begin end", "begin end", "begin end", "begin end begin end", "begin end begin end" } },
        { "deletion mid-drag",
          [] (Rig& r)
          {
              // No release is sent: the gesture opened by the press is still running when the
              // teardown starts, and the teardown has to close it.
              r.press();
              r.dragBy (r.dragDistance());
              r.tearDown();
          },
          { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "deletion mid-entry",
          [] (Rig& r)
          {
              r.openEntry();
              r.gestures->clear();
              if (auto* editor = r.entryLabel().getCurrentTextEditor())
                  editor->setText ("7", false);
              r.tearDown();
          },
          { "", "", "", "", "" } },
    };
    return list;
}
} // namespace

TEST (ValueControlGestures, EveryActionOnEveryControlIsBalanced)
{
    // The double-click timeout is a process-wide setting in JUCE, so a rig that left it altered
    // would affect later tests. It is compared after each rig is gone.
    const auto timeout = juce::MouseEvent::getDoubleClickTimeout();
    VorlaneAudioProcessor processor;
    for (const auto& action : actions())
        for (const auto control : { Control::knob, Control::inputFader, Control::outputFader, Control::stereoLink,
                                    Control::release })
        {
            SCOPED_TRACE (std::string (nameOf (control)) + ", " + action.name);
            auto rig = std::make_unique<Rig> (processor, control);
            action.run (*rig);
            ValueControlEvents::dispatch (10);
            EXPECT_EQ (rig->kinds(), action.expected[(size_t) control]);
            rig->gestures->expectNoOpenGesture();
            // The two deletion actions have torn the rig down already; this second call then finds
            // empty pointers and does nothing. The kinds can still be read in that state, because
            // they come from the recorder and the parameter id.
            rig->tearDown();
            rig.reset();
            EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), timeout);
        }
}

TEST (ValueControlGestures, AFaderReleaseLostOutsideEndsItsGestureAtTheNextEventWithoutAButton)
{
    VorlaneAudioProcessor processor;
    Rig rig (processor, Control::inputFader);
    int ends = 0;
    rig.fader->onDragEnd = [&] { ++ends; };
    rig.press();
    rig.dragBy (20);
    // This move with no button down is the first sign that the button was let go elsewhere, and it
    // must close the gesture.
    rig.fader->mouseDrag (rig.events->moveWithoutButton (rig.pressPoint().translated (0, 40)));
    EXPECT_EQ (rig.kinds(), "begin value end");
    // A second event without a button must not end the gesture again, so the count stays at one.
    rig.fader->mouseEnter (rig.events->moveWithoutButton (rig.pressPoint()));
    EXPECT_EQ (ends, 1);
    rig.gestures->expectNoOpenGesture();
}

TEST (ValueControlGestures, AKnobCommandClickKeepsItsValueAndCallsTheOwnerOnce)
{
    VorlaneAudioProcessor processor;
    Rig rig (processor, Control::knob);
    int clicks = 0;
    rig.knob->onLightsClicked = [&] { ++clicks; };
    const auto before = rig.knob->slider.getValue();
    rig.press (command);
    rig.release (false, command);
    // The gesture is already complete at the release, before the timer is stepped; the owner's
    // callback is counted only after the stepping.
    EXPECT_EQ (rig.kinds(), "begin end");
    rig.stepTimers();
    EXPECT_EQ (clicks, 1);
    EXPECT_DOUBLE_EQ (rig.knob->slider.getValue(), before);
}

// One reading rule for every control: a number, with the unit the control itself shows; any other
// text leaves the value as it was and sends nothing.
TEST (ValueControlGestures, TypedEntriesOnEveryControl)
{
    // Marks a cell whose value must stay as it was. NaN is unequal even to itself, so it has to be
    // recognised with isnan and not with ==.
    constexpr double unchanged = std::numeric_limits<double>::quiet_NaN();
    struct Entry
    {
        const char* typed;
        // The value after the entry, for knob, input, output, stereo link, release.
        std::array<double, 5> expected;
    };
    // A unit is accepted only by a control that shows it, and a number outside the range is
    // limited. "3 dB" is refused by the knob, sets the input to 3, and sets the output to 0, the
    // top of its range. "1e9" ends at the top of each control, and a decimal comma is refused.
    const Entry entries[] = {
        { "abc", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "x", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { " ", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "-", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "+", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { ".", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "3 dB", { unchanged, 3.0, 0.0, unchanged, unchanged } },
        { "3dB", { unchanged, 3.0, 0.0, unchanged, unchanged } },
        { "-4.5 dB", { unchanged, 0.0, -4.5, unchanged, unchanged } },
        { "51%", { unchanged, unchanged, unchanged, 51.0, unchanged } },
        { "1e9", { 10.0, 18.0, 0.0, 100.0, 10.0 } },
        { "-5", { 0.0, 0.0, -5.0, 0.0, 0.0 } },
        { "+2.5", { 2.5, 2.5, 0.0, 2.5, 2.5 } },
        { "nan", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "inf", { unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "7,5", { unchanged, unchanged, unchanged, unchanged, unchanged } },
    };

    VorlaneAudioProcessor processor;
    for (const auto& entry : entries)
        for (const auto control : { Control::knob, Control::inputFader, Control::outputFader, Control::stereoLink,
                                    Control::release })
        {
            SCOPED_TRACE (std::string (nameOf (control)) + ", \"" + entry.typed + "\"");
            auto rig = std::make_unique<Rig> (processor, control);
            auto* parameter = processor.apvts.getParameter (rig->parameterId);
            // Read after the rig's constructor, which sets the start value again for each cell;
            // until then the shared processor still holds the previous cell's result.
            const auto before = parameter->convertFrom0to1 (parameter->getValue());
            rig->openEntry();
            rig->gestures->clear();
            ValueControlEvents::typeAndClose (rig->entryLabel(), entry.typed, juce::KeyPress (juce::KeyPress::returnKey));
            ValueControlEvents::dispatch (10);

            const auto typed = entry.expected[(size_t) control];
            const auto changes = ! std::isnan (typed);
            // As the parameter holds the typed value, after its range and step.
            const auto expected = changes ? parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) typed)) : before;
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected);
            // Both values come out of the same parameter conversion, so they can be compared
            // exactly. An entry that lands on the current value expects no gesture.
            EXPECT_EQ (rig->kinds(), changes && expected != before ? "begin value end" : "");
            rig->gestures->expectNoOpenGesture();
            rig->tearDown();
        }
}
