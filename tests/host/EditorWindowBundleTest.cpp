/*
 * Starts the built plugin in processes of its own, works their windows with real mouse and key
 * input, and checks what comes back. The hosted runs report through a list of events: a test notes
 * the list's length before acting, waits for the event it expects, reads until no more arrive and
 * judges only the newer entries. The Standalone is judged by its picture and by the state it saves
 * on closing. Points to press come from an EditorGeometry built in the test process.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "host/EditorGeometry.h"
#include "host/HostedEditorRun.h"
#include "host/StandaloneRun.h"
#include "host/WindowPictures.h"
#include "services/TemporaryConfigHome.h"
#include "support/VirtualDisplay.h"

// The editor as a person meets it: the Standalone and the VST3 in the project's host, each in a
// real window on a display of the test's own, seen through the X server.

using WindowPictures::editorPaintedShare;
using WindowPictures::paintedShare;

namespace
{
// A window can outlast the request to close it for a moment, so this polls for up to 20 seconds
// with a new driver each time. The title is a pattern, which is why the caller anchors it with ^
// and $.
bool isGone (const juce::String& title, int pid)
{
    return pollUntil ([&] { XWindowDriver probe; return ! probe.find (title, pid, 0); }, 20000);
}
} // namespace

WINDOW_TEST (HostedEditorBundle, ShowsTheEditorAndReportsTheHostsChangesWithoutEchoingThem)
{
    // Declared before the run, so it is in place when the host starts and is removed only after
    // the run has ended.
    TemporaryConfigHome home;
    HostedEditorRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;

    EXPECT_EQ ((int) run.ready["width"], 810);
    EXPECT_EQ ((int) run.ready["height"], 670);
    // The size the host reported and the size the X server gives the window are separate facts,
    // and both must match.
    EXPECT_EQ (run.window.bounds().getWidth(), 810);
    EXPECT_EQ (run.window.bounds().getHeight(), 670);

    juce::Image picture;
    // The window exists before its first paint, so it is grabbed again until enough of it is
    // painted. The last grab stays in picture for the checks below.
    ASSERT_TRUE (pollUntil ([&] { picture = run.window.grab(); return paintedShare (picture) > editorPaintedShare; }, 20000))
        << "the window shows no picture from the editor (" << paintedShare (picture) << " painted)";
    EXPECT_EQ (picture.getWidth(), 810);
    EXPECT_EQ (picture.getHeight(), 670);

    // Automation from the host: the instance takes it, and the editor following it sends nothing back.
    const auto before = run.events.size();
    ASSERT_TRUE (run.host.writeLine ("set threshold=6"));
    const auto moved = run.waitForEvent ("value", [] (const juce::var& e) { return e["name"] == "Input Gain (dB)"; });
    ASSERT_FALSE (moved.isVoid()) << run.host.errorOutput();
    EXPECT_EQ (moved["text"].toString(), "6.00 dB");
    // An echo from the editor could arrive after the expected value, so everything still on its
    // way is read before counting.
    run.readUntilQuiet();
    EXPECT_EQ (run.eventKindsOf ("Input Gain (dB)", (int) before).joinIntoString (" "), "value")
        << "no gesture, and no second value, for a change the host made";
    EXPECT_EQ (run.parameterNamed ("Input Gain (dB)")["text"].toString(), "6.00 dB");

    run.host.writeLine ("frobnicate");
    EXPECT_FALSE (run.waitForEvent ("error").isVoid()) << "an unknown command is reported, not ignored";

    EXPECT_EQ (run.close(), 0) << run.host.errorOutput();
    EXPECT_EQ (run.events.back()["reason"].toString(), "stdin");
    EXPECT_TRUE (isGone ("^" + run.ready["title"].toString() + "$", (int) run.ready["pid"]));
}

// Aimed where this build's layout puts the width knob, found by an editor built here.
WINDOW_TEST (HostedEditorBundle, KnobDragReachesTheHostAsOneGesture)
{
    TemporaryConfigHome home;
    EditorGeometry geometry;
    // No value comes back if another component covers the point, so a changed layout fails here
    // and not as a drag without effect.
    const auto press = geometry.pointOn (geometry.main().widthKnob, { 50, 40 });
    ASSERT_TRUE (press.has_value()) << "the width knob takes no press at (50, 40)";

    HostedEditorRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    const auto before = run.events.size();
    // Screen y grows downwards, so subtracting 30 drags upwards and raises the value.
    ASSERT_TRUE (run.window.drag (*press, *press - juce::Point<int> (0, 30)));
    EXPECT_FALSE (run.waitForEvent ("gestureEnd", [] (const juce::var& e) { return e["name"] == "Width"; }).isVoid());
    run.readUntilQuiet();

    const auto kinds = run.eventKindsOf ("Width", (int) before);
    EXPECT_EQ (kinds[0], "gestureBegin");
    EXPECT_EQ (kinds[kinds.size() - 1], "gestureEnd");
    // How many values a drag sends depends on the mouse moves delivered, so only the least is
    // fixed: a begin, one value and an end.
    EXPECT_GE (kinds.size(), 3);
    EXPECT_EQ (gestureFaults (run.events, before), "");
    EXPECT_GT ((double) run.parameterNamed ("Width")["value"], 0.0) << "dragged up from 0";
    EXPECT_EQ (run.close(), 0);
}

WINDOW_TEST (HostedEditorBundle, EndsCleanlyWhenSignalledOrWhenItsWindowIsClosed)
{
    TemporaryConfigHome home;
    {
        HostedEditorRun run;
        juce::String error;
        ASSERT_TRUE (run.start (error)) << error;
        // Exit code 0 together with the closed event shows that the host handled the signal and
        // was not simply killed by it.
        run.host.signal (SIGTERM);
        EXPECT_FALSE (run.waitForEvent ("closed", [] (const juce::var& e) { return e["reason"] == "signal"; }).isVoid());
        EXPECT_EQ (run.host.waitForExit (HostedEditorRun::startTimeoutMs), 0) << run.host.errorOutput();
    }
    {
        HostedEditorRun run;
        juce::String error;
        ASSERT_TRUE (run.start (error)) << error;
        // The window is made active first so that the key press goes to it.
        ASSERT_TRUE (run.window.activate());
        ASSERT_TRUE (run.window.pressKey ("alt+F4"));
        EXPECT_FALSE (run.waitForEvent ("closed", [] (const juce::var& e) { return e["reason"] == "window"; }).isVoid());
        EXPECT_EQ (run.host.waitForExit (HostedEditorRun::startTimeoutMs), 0) << run.host.errorOutput();
    }
}

WINDOW_TEST (StandaloneWindowBundle, ShowsTheEditorTakesAKnobDragAndSavesItsStateWhenClosed)
{
    TemporaryConfigHome home;
    EditorGeometry geometry;
    const auto press = geometry.pointOn (geometry.main().widthKnob, { 50, 40 });
    ASSERT_TRUE (press.has_value()) << "the width knob takes no press at (50, 40)";

    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;

    // The Standalone's window holds more than the editor, so run.at() turns editor coordinates
    // into window coordinates and only the editor's own area is judged.
    const auto editorArea = juce::Rectangle<int> (810, 670).withPosition (run.at (0, 0));
    juce::Image picture;
    ASSERT_TRUE (pollUntil ([&] { picture = run.window.grab(); return picture.isValid() && paintedShare (picture.getClippedImage (editorArea)) > editorPaintedShare; }, 20000))
        << "the editor's area shows no picture";
    const auto start = run.at ((float) press->x, (float) press->y);
    ASSERT_TRUE (run.window.drag (start, start - juce::Point<int> (0, 30)));

    // The state is written on closing, so the saved parameters can be read only after this.
    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
    const auto saved = StandaloneRun::savedParameters (home.configRoot());
    ASSERT_TRUE (saved.containsKey ("width")) << "the Standalone keeps the instance's state: " << saved.getDescription();
    EXPECT_GT (saved["width"].getDoubleValue(), 0.0) << "dragged up from 0";
}
