#include <gtest/gtest.h>

#include "host/EditorGeometry.h"
#include "host/HostedEditorRun.h"
#include "host/WindowPictures.h"
#include "services/TemporaryConfigHome.h"
#include "support/VirtualDisplay.h"

// Typed values in the editor as a host shows it, in the project's host: each press brings the
// editor's window to the front, and the window system's focus events may come late. An entry
// opened by a double-click keeps the keys until it closes, and once it has closed, Return and
// Space press nothing.

using WindowPictures::differingShare;
using WindowPictures::paintedShare;

namespace
{
struct Entry
{
    const char* parameter;
    juce::Point<int> point; // in the window at 100 %
    double plainMaximum;
};

std::vector<Entry> entries()
{
    EditorGeometry geometry;
    auto& main = geometry.main();
    // The fader takes the presses on its handle.
    const auto centreOf = [&] (juce::Component& control, juce::Rectangle<int> area) {
        return geometry.pointOn (control, area.getCentre()).value_or (juce::Point<int>());
    };
    return { { "Width", centreOf (main.widthKnob, main.widthKnob.getLocalBounds()), 10.0 },
             { "Input Gain (dB)", centreOf (main.inputFader, main.inputFader.handle.getBounds()), 18.0 },
             { "Stereo Link", centreOf (main.stereoLinkField, main.stereoLinkField.getLocalBounds()), 100.0 } };
}

struct Presses
{
    const char* name;
    int holdMs;
    double typed;
};

constexpr Presses pressKinds[] { { "back-to-back", 0, 6.0 }, { "held 80 ms", 80, 3.0 } };

// The window's picture once it holds still.
juce::Image stillPicture (const XWindowDriver& window)
{
    juce::Image last = window.grab();
    pollUntil ([&] {
        const auto now = window.grab();
        const bool still = last.isValid() && now.isValid() && differingShare (last, now, now.getBounds()) < 0.001f;
        last = now;
        return still;
    }, 20000);
    return last;
}

// A fresh instance for each kind of presses: the fader's handle is where its default value puts it.
void typeIntoEveryEntry (const juce::String& bundle, const Presses& presses)
{
    TemporaryConfigHome home;
    HostedEditorRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error, bundle)) << error;
    ASSERT_TRUE (pollUntil ([&] { return paintedShare (run.window.grab()) > WindowPictures::editorPaintedShare; }, 20000));

    for (const auto& entry : entries())
    {
        SCOPED_TRACE (juce::String (entry.parameter) + ", presses " + presses.name);
        ASSERT_NE (entry.point, juce::Point<int>()) << "no point of the control takes a press";
        const auto point = run.at ((float) entry.point.x, (float) entry.point.y);
        ASSERT_TRUE (run.window.doubleClick (point, presses.holdMs));
        ASSERT_TRUE (run.window.typeText (juce::String (presses.typed)));
        ASSERT_TRUE (run.window.pressKey ("Return"));

        const auto from = (int) run.events.size();
        const auto expected = presses.typed / entry.plainMaximum;
        const auto typed = run.waitForEvent ("value", [&] (const juce::var& e) {
            return e["name"] == entry.parameter && std::abs ((double) e["value"] - expected) < 1.0e-3;
        });
        EXPECT_FALSE (typed.isVoid()) << "the typed value never reached the host; it saw "
                                      << run.eventKindsOf (entry.parameter, from).joinIntoString (" ");

        run.readUntilQuiet();
        const auto before = stillPicture (run.window);
        const auto eventsBefore = run.events.size();
        ASSERT_TRUE (run.window.pressKey ("Return"));
        ASSERT_TRUE (run.window.pressKey ("space"));
        run.readUntilQuiet();
        EXPECT_EQ (run.events.size(), eventsBefore) << "a key moved a parameter";
        EXPECT_LT (differingShare (before, stillPicture (run.window), before.getBounds()), 0.001f)
            << "a key changed the window";
    }
    EXPECT_EQ (run.close(), 0) << run.host.errorOutput();
}
} // namespace

WINDOW_TEST (HostedEditorKeysBundle, Vst3EntriesTakeTheTypedValueAndLeaveNoKeyToAControl)
{
    for (const auto& presses : pressKinds)
        typeIntoEveryEntry (BRISOLT_VST3_BUNDLE, presses);
}

WINDOW_TEST (HostedEditorKeysBundle, Lv2EntriesTakeTheTypedValueAndLeaveNoKeyToAControl)
{
    for (const auto& presses : pressKinds)
        typeIntoEveryEntry (BRISOLT_LV2_BUNDLE, presses);
}
