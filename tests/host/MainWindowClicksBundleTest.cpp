#include <gtest/gtest.h>

#include "host/EditorGeometry.h"
#include "host/HostedEditorRun.h"
#include "host/StandaloneRun.h"
#include "host/WindowPictures.h"
#include "presets/PresetManagerOstrel.h"
#include "services/TemporaryConfigHome.h"
#include "support/VirtualDisplay.h"

// Every click of the main window as a person makes it, sent through X to the VST3 in the
// project's host (whose report of the instance's parameters and gestures is checked) and to the
// Standalone. The points are the window's own rectangles at 100 %.
//
// These wait for the window's layout, hover routing and handlers: remove "DISABLED_" below
// once they are on main.
#define LAYOUT_WINDOW_TEST(suite, name) WINDOW_TEST (suite, DISABLED_##name)

using WindowPictures::differingShare;
using WindowPictures::editorPaintedShare;
using WindowPictures::paintedShare;

namespace
{
// The window's picture once it is painted and holds still, to compare later pictures with: a
// loaded machine may still be drawing when the window first shows.
juce::Image settledPicture (const XWindowDriver& window)
{
    juce::Image last = window.grab();
    pollUntil ([&]
               {
                   const auto now = window.grab();
                   const bool still = last.isValid() && now.isValid() && paintedShare (now) > editorPaintedShare
                                      && differingShare (last, now, now.getBounds()) < 0.001f;
                   last = now;
                   return still;
               },
               20000);
    return last;
}

// The window's rectangles at 100 %.
const juce::Rectangle<int> inputFaderArea { 29, 134, 98, 423 };
const juce::Rectangle<int> widthKnobArea { 548, 343, 113, 118 };
const juce::Rectangle<int> bypassIcon { 748, 8, 12, 11 };
const juce::Rectangle<int> settingsIcon { 766, 7, 12, 12 };
const juce::Rectangle<int> tooltipsIcon { 732, 8, 7, 10 };
const juce::Rectangle<int> presetMenuIcon { 786, 8, 15, 9 };
const juce::Rectangle<int> nextPresetButton { 485, 575, 25, 46 };
const juce::Rectangle<int> oversamplingChooser { 533, 652, 57, 14 };
const juce::Rectangle<int> abSwitchArea { 492, 4, 34, 18 };
const juce::Rectangle<int> tooltipLayer { 541, 563, 258, 60 };
const juce::Rectangle<int> wholeWindow { 0, 0, 810, 670 };
// Where no control and no hover area lies: the pointer rests here between steps.
const juce::Point<int> restingPoint { 405, 20 };

const juce::String threshold = "Input Gain (dB)";

// The fader's handle sits where the fader's own placing puts it for the value; the press goes
// to the middle of it.
juce::Point<int> inputFaderHandle()
{
    EditorGeometry geometry;
    return inputFaderArea.getPosition() + geometry.main().inputFader.handle.getBounds().getCentre();
}

juce::Point<int> knobPress() { return widthKnobArea.getPosition() + juce::Point<int> (50, 40); }

class HostedClicks
{
public:
    HostedClicks()
    {
        juce::String error;
        started = run.start (error);
        EXPECT_TRUE (started) << error;
        if (started)
            run.window.move (restingPoint);
    }

    ~HostedClicks() { EXPECT_EQ (run.close(), 0) << run.host.errorOutput(); }

    // Waits for the end of a gesture of the parameter, then for the host to fall quiet.
    bool gestureEnded (const juce::String& name)
    {
        const auto end = run.waitForEvent ("gestureEnd", [&] (const juce::var& e) { return e["name"] == name; });
        run.readUntilQuiet();
        return ! end.isVoid();
    }

    juce::String textOf (const juce::String& name) { return run.parameterNamed (name)["text"].toString(); }

    // Waits until the window's picture inside the area differs from the given one on a share.
    bool pictureChanges (const juce::Image& from, juce::Rectangle<int> area, float share, int timeoutMs = 20000)
    {
        return pollUntil ([&] { return differingShare (from, run.window.grab(), area) > share; }, timeoutMs);
    }

    HostedEditorRun run;
    bool started = false;
};

juce::StringArray namesSince (const std::vector<juce::var>& events, size_t from)
{
    juce::StringArray names;
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].hasProperty ("name"))
            names.addIfNotAlreadyThere (events[i]["name"].toString());
    return names;
}
} // namespace

WINDOW_TEST (MainWindowClicksBundle, FaderDragMovesTheThresholdInOneGesture)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    const auto from = clicks.run.events.size();
    const auto handle = inputFaderHandle();
    ASSERT_TRUE (clicks.run.window.drag (handle, handle + juce::Point<int> (0, 60)));
    ASSERT_TRUE (clicks.gestureEnded (threshold));

    const auto kinds = clicks.run.eventKindsOf (threshold, (int) from);
    EXPECT_EQ (kinds[0], "gestureBegin");
    EXPECT_GE (kinds.size(), 3);
    EXPECT_EQ (gestureFaults (clicks.run.events, from), "");
    EXPECT_EQ (namesSince (clicks.run.events, from).joinIntoString (","), threshold) << "nothing else moved";
    EXPECT_NE (clicks.textOf (threshold), "0.00 dB");
}

WINDOW_TEST (MainWindowClicksBundle, BypassIconVeilsTheWindowAndAClickOnTheVeilEndsTheBypass)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    const auto unveiled = settledPicture (clicks.run.window);

    auto from = clicks.run.events.size();
    ASSERT_TRUE (clicks.run.window.click (bypassIcon.getCentre()));
    ASSERT_TRUE (clicks.gestureEnded ("Global Bypass"));
    EXPECT_EQ (clicks.textOf ("Global Bypass"), "On");
    EXPECT_EQ (gestureFaults (clicks.run.events, from), "");
    clicks.run.window.move (restingPoint);
    EXPECT_TRUE (clicks.pictureChanges (unveiled, wholeWindow, 0.3f)) << "the veil darkens the window";

    // A press on the veil over the width knob ends the bypass and reaches no control.
    from = clicks.run.events.size();
    ASSERT_TRUE (clicks.run.window.click (knobPress()));
    ASSERT_TRUE (clicks.gestureEnded ("Global Bypass"));
    EXPECT_EQ (clicks.textOf ("Global Bypass"), "Off");
    EXPECT_EQ (namesSince (clicks.run.events, from).joinIntoString (","), "Global Bypass");
    EXPECT_EQ (gestureFaults (clicks.run.events, from), "");
}

WINDOW_TEST (MainWindowClicksBundle, ChoosersMenuPicksAnotherOversamplingFactorInOneGesture)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    const auto before = clicks.textOf ("Oversampling");
    const auto pid = (int) clicks.run.ready["pid"];
    const auto known = XWindowDriver::visibleWindowsOf (pid);

    ASSERT_TRUE (clicks.run.window.click (oversamplingChooser.getCentre()));
    XWindowDriver menu;
    ASSERT_TRUE (menu.findNew (pid, known, 20000)) << "no menu window showed";
    // A menu window may map before it takes its final size.
    juce::Rectangle<int> area;
    ASSERT_TRUE (pollUntil ([&] {
        const auto first = menu.bounds();
        juce::Thread::sleep (100);
        area = menu.bounds();
        return ! area.isEmpty() && area == first;
    }, 20000));
    const auto from = clicks.run.events.size();
    // The last row: never the factor in force at the start (2x, the second). The menu
    // takes a release only on the row its pointer watch has lit, and only a quarter of
    // a second after it opened, so the pointer rests on the row before the click.
    const juce::Point<int> lastRow { area.getWidth() / 2, area.getHeight() - 6 };
    ASSERT_TRUE (menu.move (lastRow));
    juce::Thread::sleep (400);
    ASSERT_TRUE (menu.click (lastRow));
    ASSERT_TRUE (clicks.gestureEnded ("Oversampling"));

    EXPECT_NE (clicks.textOf ("Oversampling"), before);
    EXPECT_EQ (clicks.run.eventKindsOf ("Oversampling", (int) from).joinIntoString (" "), "gestureBegin value gestureEnd");
    EXPECT_TRUE (pollUntil ([&] { return ! XWindowDriver::visibleWindowsOf (pid).contains (menu.id()); }, 20000))
        << "the menu closes with the choice";
}

WINDOW_TEST (MainWindowClicksBundle, SettingsIconOpensThePanelOverTheWindowAndMovesNoParameter)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    const auto closed = settledPicture (clicks.run.window);
    const auto from = clicks.run.events.size();
    ASSERT_TRUE (clicks.run.window.click (settingsIcon.getCentre()));
    clicks.run.window.move (restingPoint);
    EXPECT_TRUE (clicks.pictureChanges (closed, wholeWindow, 0.4f)) << "the panel covers the window";
    clicks.run.readUntilQuiet();
    EXPECT_EQ (namesSince (clicks.run.events, from).joinIntoString (","), "");
}

WINDOW_TEST (MainWindowClicksBundle, PresetIconOpensThePresetWindowAndNextLoadsAPreset)
{
    TemporaryConfigHome home;
    {
        // Two user presets that differ from the defaults in the width (presets leave the gains alone).
        VorlaneAudioProcessor processor;
        const auto folder = PresetManagerOstrel::getUserPresetsDirectory();
        ASSERT_TRUE (folder.createDirectory());
        for (const auto& [name, value] : { std::pair { "Wide", 3.0f }, std::pair { "Wider", 6.0f } })
        {
            auto* p = processor.apvts.getParameter ("width");
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, folder.getChildFile (juce::String (name) + ".xml"),
                                                               "Tester", name));
        }
    }
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    const auto pid = (int) clicks.run.ready["pid"];

    ASSERT_TRUE (clicks.run.window.click (presetMenuIcon.getCentre()));
    XWindowDriver presets;
    ASSERT_TRUE (presets.find ("^Preset Manager$", pid, 20000)) << "the preset window shows";
    // The window manager may place it over the header; a person moves it aside first.
    const auto main = clicks.run.window.bounds();
    ASSERT_TRUE (presets.moveWindowTo ({ main.getRight() + 10, main.getY() }));

    const auto from = clicks.run.events.size();
    ASSERT_TRUE (clicks.run.window.click (nextPresetButton.getCentre()));
    const auto loaded = clicks.run.waitForEvent ("value", [] (const juce::var& e) { return e["name"] == "Width"; });
    ASSERT_FALSE (loaded.isVoid()) << "\">\" loads a preset";
    clicks.run.readUntilQuiet();
    EXPECT_TRUE (juce::StringArray ({ "3.00", "6.00" }).contains (clicks.textOf ("Width"))) << clicks.textOf ("Width");
    EXPECT_EQ (gestureFaults (clicks.run.events, from), "");
}

namespace
{
const juce::StringArray gainsAndLinks { "Input Gain (dB)", "Output Gain (dB)", "Match Gain", "1:1" };

// User presets in the order ">" steps through them: one without the gains, one holding them, one
// holding values out of range and not finite; each moves the width.
void writePresetsAroundTheGains()
{
    const auto folder = PresetManagerOstrel::getUserPresetsDirectory();
    ASSERT_TRUE (folder.createDirectory());
    {
        VorlaneAudioProcessor processor;
        auto* width = processor.apvts.getParameter ("width");
        width->setValueNotifyingHost (width->convertTo0to1 (3.0f));
        ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, folder.getChildFile ("A Plain.xml"), "T", "A Plain"));
    }
    auto holding = [] (const char* threshold, const char* output, const char* match, const char* oneToOne, const char* width)
    {
        return juce::String ("<ostrelAPVTS><PARAM id=\"threshold\" value=\"") + threshold + "\"/><PARAM id=\"output\" value=\""
               + output + "\"/><PARAM id=\"matchGainButton\" value=\"" + match + "\"/><PARAM id=\"oneToOneButton\" value=\""
               + oneToOne + "\"/><PARAM id=\"width\" value=\"" + width + "\"/></ostrelAPVTS>";
    };
    ASSERT_TRUE (folder.getChildFile ("B Gains.xml").replaceWithText (holding ("12", "-3", "1", "1", "6")));
    ASSERT_TRUE (folder.getChildFile ("C Wild.xml").replaceWithText (holding ("1e300", "nan", "inf", "-7", "1")));
}
} // namespace

WINDOW_TEST (MainWindowClicksBundle, PresetLoadsNeverTouchTheGainsAndMoveTheRestInOneGestureEach)
{
    TemporaryConfigHome home;
    writePresetsAroundTheGains();
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    auto& run = clicks.run;
    for (const auto* setting : { "set threshold=6.47", "set output=-4.54", "set matchGainButton=1", "set oneToOneButton=1" })
        ASSERT_TRUE (run.host.writeLine (setting));
    run.readUntilQuiet();
    const juce::StringArray gainsBefore { clicks.textOf ("Input Gain (dB)"), clicks.textOf ("Output Gain (dB)"),
                                          clicks.textOf ("Match Gain"), clicks.textOf ("1:1") };

    for (const auto* width : { "3.00", "6.00", "1.00" })
    {
        SCOPED_TRACE (width);
        const auto from = run.events.size();
        ASSERT_TRUE (run.window.click (nextPresetButton.getCentre()));
        ASSERT_TRUE (clicks.gestureEnded ("Width"));
        EXPECT_EQ (clicks.textOf ("Width"), width);
        EXPECT_EQ (run.eventKindsOf ("Width", (int) from).joinIntoString (" "), "gestureBegin value gestureEnd");
        EXPECT_EQ (gestureFaults (run.events, from), "");
        for (const auto& name : gainsAndLinks)
            EXPECT_TRUE (run.eventKindsOf (name, (int) from).isEmpty()) << name;
    }
    EXPECT_EQ ((juce::StringArray { clicks.textOf ("Input Gain (dB)"), clicks.textOf ("Output Gain (dB)"),
                                    clicks.textOf ("Match Gain"), clicks.textOf ("1:1") }),
               gainsBefore);
}

WINDOW_TEST (MainWindowClicksBundle, StandaloneKnobEntriesThatAreNoNumberKeepTheValue)
{
    TemporaryConfigHome home;
    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    const auto knob = run.at ((float) knobPress().x, (float) knobPress().y);
    const juce::Rectangle<int> knobArea (run.at ((float) widthKnobArea.getX(), (float) widthKnobArea.getY()),
                                         run.at ((float) widthKnobArea.getRight(), (float) widthKnobArea.getBottom()));

    // The first entry sets a value the others must keep.
    for (const auto* typed : { "7.5", "abc", "3 dB", "7,5", "" })
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (run.window.move (knob));
        const auto closed = settledPicture (run.window);
        // One xdotool run for both clicks, so they come well inside the double-click time.
        ASSERT_TRUE (XWindowDriver::xdotool ({ "click", "--repeat", "2", "--delay", "60", "1" }));
        ASSERT_TRUE (pollUntil ([&] { return differingShare (closed, run.window.grab(), knobArea) > 0.01f; }, 20000))
            << "the entry shows";
        ASSERT_TRUE (XWindowDriver::xdotool ({ "key", "ctrl+a", "BackSpace" }));
        if (*typed != 0)
            ASSERT_TRUE (XWindowDriver::xdotool ({ "type", "--delay", "20", typed }));
        ASSERT_TRUE (run.window.pressKey ("Return"));
    }
    ASSERT_TRUE (run.window.move (run.at ((float) restingPoint.x, (float) restingPoint.y)));
    settledPicture (run.window);

    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
    const auto saved = StandaloneRun::savedParameters (home.configRoot());
    EXPECT_EQ (saved["width"].getDoubleValue(), 7.5) << saved.getDescription();
}

WINDOW_TEST (MainWindowClicksBundle, ABSwitchBringsBackTheOtherSideInGestures)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    auto& run = clicks.run;

    // The first switch only stores: nothing moves.
    auto from = run.events.size();
    ASSERT_TRUE (run.window.click (abSwitchArea.getCentre()));
    run.readUntilQuiet (1000);
    EXPECT_EQ (namesSince (run.events, from).joinIntoString (","), "");

    ASSERT_TRUE (run.window.drag (knobPress(), knobPress() - juce::Point<int> (0, 30)));
    ASSERT_TRUE (clicks.gestureEnded ("Width"));
    const auto dragged = clicks.textOf ("Width");
    ASSERT_NE (dragged, "0.00");

    from = run.events.size();
    ASSERT_TRUE (run.window.click (abSwitchArea.getCentre()));
    ASSERT_TRUE (clicks.gestureEnded ("Width"));
    EXPECT_EQ (clicks.textOf ("Width"), "0.00") << "back to the other side";
    EXPECT_EQ (gestureFaults (run.events, from), "");

    from = run.events.size();
    ASSERT_TRUE (run.window.click (abSwitchArea.getCentre()));
    ASSERT_TRUE (clicks.gestureEnded ("Width"));
    EXPECT_EQ (clicks.textOf ("Width"), dragged);
    EXPECT_EQ (gestureFaults (run.events, from), "");
}

WINDOW_TEST (MainWindowClicksBundle, TooltipShowsOnHoverUntilTheIconTurnsTooltipsOff)
{
    TemporaryConfigHome home;
    HostedClicks clicks;
    ASSERT_TRUE (clicks.started);
    auto& window = clicks.run.window;
    const auto noTooltip = settledPicture (window);

    ASSERT_TRUE (window.move (inputFaderHandle()));
    EXPECT_TRUE (clicks.pictureChanges (noTooltip, tooltipLayer, 0.02f)) << "the fader's tooltip shows";
    ASSERT_TRUE (window.move (restingPoint));
    EXPECT_TRUE (pollUntil ([&] { return differingShare (noTooltip, window.grab(), tooltipLayer) < 0.01f; }, 20000))
        << "and fades when the pointer leaves";

    ASSERT_TRUE (window.click (tooltipsIcon.getCentre()));
    ASSERT_TRUE (window.move (restingPoint));
    const auto off = settledPicture (window);
    ASSERT_TRUE (window.move (inputFaderHandle()));
    // An absence can only be watched for a while; a tooltip shows within one refresh.
    EXPECT_FALSE (clicks.pictureChanges (off, tooltipLayer, 0.02f, 2000)) << "tooltips are off";
    clicks.run.readUntilQuiet();
}

WINDOW_TEST (MainWindowClicksBundle, StandaloneKeepsAFaderDragAndTheBypass)
{
    TemporaryConfigHome home;
    const auto handle = inputFaderHandle();
    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    const auto at = [&run] (juce::Point<int> p) { return run.at ((float) p.x, (float) p.y); };

    ASSERT_TRUE (run.window.drag (at (handle), at (handle + juce::Point<int> (0, 60))));
    ASSERT_TRUE (run.window.move (at (restingPoint)));
    const auto unveiled = settledPicture (run.window);
    ASSERT_TRUE (run.window.click (at (bypassIcon.getCentre())));
    ASSERT_TRUE (run.window.move (at (restingPoint)));
    // The click is in once the window shows the veil.
    EXPECT_TRUE (pollUntil ([&] { return differingShare (unveiled, run.window.grab(), unveiled.getBounds()) > 0.3f; }, 20000));

    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
    const auto saved = StandaloneRun::savedParameters (home.configRoot());
    EXPECT_NE (saved["threshold"].getDoubleValue(), 0.0) << saved.getDescription();
    EXPECT_EQ (saved["globalBypassed"].getDoubleValue(), 1.0) << saved.getDescription();
}
