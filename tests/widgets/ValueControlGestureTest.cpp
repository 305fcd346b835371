/*
 * Runs a table of user actions against five controls and compares the gestures logged for the
 * bound parameter with the expected sequence. Each combination gets a fresh Rig on one shared
 * processor, performs its action, lets messages run, and is then checked and torn down. Two
 * further tests cover a fader whose button release never arrived and a command-click on the knob.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "widgets/ValueControlRig.h"

// Every way of changing each value control, bound to a real processor through the framework's
// slider attachment, as the host sees it: one gesture per change, nothing outside one, none left open.
namespace
{
using namespace ValueControlRigs;

// One row of the table. The entries in expected are indexed by the numeric value of Control, so
// their order must match that enum. An empty string means that the action must log nothing at all.
struct Action
{
    const char* name;
    std::function<void (Rig&)> run;
    // Expected squeezed kinds, for knob, input, output, stereo link, release.
    std::array<const char*, 5> expected;
};

// The list is built once, on the first call. In the double-click row the knob and both footer
// fields log a gesture for each of the two presses, while the faders log only one.
const std::vector<Action>& actions()
{
    static const std::vector<Action> list {
        { "drag", [] (Rig& r) { r.drag(); }, { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "wheel", [] (Rig& r) { r.wheel(); }, { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "Return on a typed value",
          [] (Rig& r)
          {
              r.openEntry();
              // Opening the entry logs begin and end pairs of its own, so they are dropped and
              // only the closing step is judged.
              r.gestures->clear();
              ValueControlEvents::typeAndClose (r.entryLabel(), "4", juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "begin value end", "begin value end", "begin value end", "begin value end", "begin value end" } },
        { "Return on the opening text",
          [] (Rig& r)
          {
              r.openEntry();
              r.gestures->clear();
              // Confirming an unchanged entry must write nothing, otherwise a value rounded for
              // display could replace the more precise one stored in the parameter.
              ValueControlEvents::closeWith (r.entryLabel(), juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "", "", "", "", "" } },
        { "Escape after typing",
          [] (Rig& r)
          {
              r.openEntry();
              r.gestures->clear();
              // The editor exists only while the entry is open. Passing false sets its text
              // without sending a change notification.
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
              // The text nan can be read as a floating-point number, so it must be rejected before
              // any gesture begins.
              ValueControlEvents::typeAndClose (r.entryLabel(), "nan", juce::KeyPress (juce::KeyPress::returnKey));
          },
          { "", "", "", "", "" } },
        { "Command-click",
          [] (Rig& r)
          {
              r.press (command);
              r.release (false, command);
              // Lets a click that the knob handles later, from its timer, finish before the log is
              // read.
              r.stepTimers();
          },
          { "begin end", "begin end", "begin end", "begin end", "begin end" } },
        { "double-click",
          [] (Rig& r) { r.openEntry(); },
          { "begin end begin end", "begin end", "begin end", "begin end begin end", "begin end begin end" } },
        { "deletion mid-drag",
          [] (Rig& r)
          {
              r.press();
              r.dragBy (r.dragDistance());
              // The button is still down here, so the teardown itself has to supply the end of the
              // gesture.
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
              // Teardown drops the typed 7; it must not be applied on the way out.
              r.tearDown();
          },
          { "", "", "", "", "" } },
    };
    return list;
}
} // namespace

TEST (ValueControlGestures, EveryActionOnEveryControlIsBalanced)
{
    // This timeout is global to the framework, so a control that changes it must have restored it
    // by the time it is gone.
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
            // Checked before the tearDown below, which ends the interaction and would hide a
            // gesture left open by the action.
            rig->gestures->expectNoOpenGesture();
            // The deletion rows have already done this; a second call finds only null pointers and
            // does nothing.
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
    // A drag event with no button held stands for a release that happened outside the control. It
    // must close the gesture.
    rig.fader->mouseDrag (rig.events->moveWithoutButton (rig.pressPoint().translated (0, 40)));
    EXPECT_EQ (rig.kinds(), "begin value end");
    // A second event without a button must not end the drag again, so the count stays at 1.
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
    EXPECT_EQ (rig.kinds(), "begin end");
    rig.stepTimers();
    // Counted after the timers have run out, so a delayed second call would be noticed.
    EXPECT_EQ (clicks, 1);
    EXPECT_DOUBLE_EQ (rig.knob->slider.getValue(), before);
}
