/*
 * Checks how the editor picks a display and a scale, how its window looks, and what its delayed
 * refreshes and size chooser do. The first tests call the static functions with made-up displays,
 * and the EditorWindow tests open an editor without putting it in a window. The WINDOW_TEST cases
 * run on the test display and let the message loop turn for a set time, because saving the
 * settings and repainting happen partly after a delay. A chosen scale lives in the processor and
 * so outlasts the editor, while the settings get the step that fits the display.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"

namespace
{
// An omitted user area stays empty, and an empty one is measured by the total area.
juce::Displays::Display display (juce::Rectangle<int> total, juce::Rectangle<int> user = {})
{
    juce::Displays::Display d {};
    d.totalArea = total;
    d.userArea = user;
    d.scale = 1.0;
    d.dpi = 96.0;
    return d;
}

// primary and expected are indices into displays, turned into pointers only once the list is
// complete.
struct DisplayCase
{
    const char* what;
    juce::Rectangle<int> editorOnScreen;
    std::vector<juce::Rectangle<int>> displays;
    int primary; // -1: none
    int expected; // -1: none
};

// Overlap decides, not the primary display: 1800 to 2610 has 120 pixels on the first and 690 on
// the second. 1515 to 2325 has 405 on each, and the later one wins. Without any overlap the last
// display is taken even though the primary is another one; the primary counts only for an editor
// without size or an empty list.
const DisplayCase displayCases[] = {
    { "mostly on the second", { 1800, 0, 810, 670 }, { { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } }, 0, 1 },
    { "mostly on the first", { 1000, 0, 810, 670 }, { { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } }, 1, 0 },
    { "equal overlap takes the later", { 1515, 0, 810, 670 }, { { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } }, 0, 1 },
    { "no overlap takes the last", { 5000, 5000, 810, 670 }, { { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 }, { 0, 1080, 800, 600 } }, 0, 2 },
    { "editor without size takes the primary", { 0, 0, 0, 0 }, { { 0, 0, 1920, 1080 }, { 1920, 0, 1920, 1080 } }, 1, 1 },
    { "no display list takes the primary", { 0, 0, 810, 670 }, {}, -1, -1 },
};

void PrintTo (const DisplayCase& row, std::ostream* out) { *out << row.what; }

std::unique_ptr<VorlaneAudioProcessorEditor> openEditor (VorlaneAudioProcessor& processor)
{
    return std::unique_ptr<VorlaneAudioProcessorEditor> (dynamic_cast<VorlaneAudioProcessorEditor*> (processor.createEditor()));
}
} // namespace

class DisplayChoice : public ::testing::TestWithParam<DisplayCase> {};

TEST_P (DisplayChoice, TakesTheDisplayWithTheLargestOverlap)
{
    const auto& row = GetParam();
    juce::Array<juce::Displays::Display> displays;
    for (const auto& area : row.displays)
        displays.add (display (area));
    // The pointer is taken after the last add, because a growing array may move its elements.
    const auto* primary = row.primary >= 0 ? &displays.getReference (row.primary) : nullptr;

    const auto* chosen = VorlaneAudioProcessorEditor::chooseDisplay (row.editorOnScreen, displays, primary);
    const auto* expected = row.expected >= 0 ? &displays.getReference (row.expected) : nullptr;
    // Addresses are compared, so the function has to return an element of the given list, or the
    // primary pointer itself, and not an equal copy.
    EXPECT_EQ (chosen, expected);
}

INSTANTIATE_TEST_SUITE_P (Layouts, DisplayChoice, ::testing::ValuesIn (displayCases));

TEST (EditorScale, DisplayAreasAndEdgeCases)
{
    // Chains the two functions as they are meant to work: the display gives the usable area, and
    // the area gives the scale.
    const auto fit = [] (float wanted, const juce::Displays::Display* d) {
        return VorlaneAudioProcessorEditor::fitScaleToArea (wanted, VorlaneAudioProcessorEditor::usableAreaOf (d));
    };
    const auto large = display ({ 0, 0, 3840, 2160 });
    // 1600 x 1000 less the margin of 48 is 1552 x 952. Scale 1.4 needs 1134 x 938 and fits, while
    // 1.6 needs 1072 in height. The total area of 1920 x 1200 would have allowed 1.6.
    const auto userArea = display ({ 0, 0, 1920, 1200 }, { 0, 0, 1600, 1000 });
    const auto noUserArea = display ({ 0, 0, 1600, 1000 }, { 0, 0, 0, 0 });
    const auto tiny = display ({ 0, 0, 700, 560 });

    EXPECT_FLOAT_EQ (fit (1.3f, &large), 1.2f);
    EXPECT_FLOAT_EQ (fit (2.0f, &userArea), 1.4f) << "1552 x 952 available";
    EXPECT_FLOAT_EQ (fit (2.0f, &noUserArea), 1.4f) << "an empty user area is measured by the total area";
    EXPECT_FLOAT_EQ (fit (0.3f, &large), 0.6f);
    EXPECT_FLOAT_EQ (fit (2.7f, &large), 2.0f);
    EXPECT_FLOAT_EQ (fit (1.0f, &tiny), 0.6f) << "0.6 even though it does not fit either";
    // Without a display the scale is not moved to a step: 1.3 stays 1.3 here, while the large
    // display above turns it into 1.2.
    EXPECT_FLOAT_EQ (fit (1.3f, nullptr), 1.3f) << "no display: the clamped wanted scale";
    EXPECT_FLOAT_EQ (fit (9.0f, nullptr), 2.0f);
}

class EditorWindow : public ::testing::Test
{
protected:
    // Declared before the processor, so it exists when the processor is built and is destroyed
    // after it.
    TemporaryConfigHome home;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
};

TEST_F (EditorWindow, MainWindowIsTheOpaqueChildAtTheEditorsSize)
{
    for (const float chosen : { 0.6f, 1.4f, 2.0f })
    {
        processor->editorScale = chosen;
        auto editor = openEditor (*processor);
        // Must hold before child 0 is asked for below; a second child would also break the rule
        // that the main component fills the editor alone.
        ASSERT_EQ (editor->getNumChildComponents(), 1);
        EXPECT_EQ (editor->getChildComponent (0), &editor->mainComponent);
        EXPECT_TRUE (editor->mainComponent.isVisible());
        EXPECT_TRUE (editor->mainComponent.isOpaque());
        EXPECT_EQ (editor->mainComponent.getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (810 * chosen), juce::roundToInt (670 * chosen)));
        EXPECT_EQ (editor->mainComponent.getBounds(), editor->getLocalBounds());
    }
}

TEST_F (EditorWindow, TextEntryShowsAWhiteCaretWithoutTouchingTheDefaultLook)
{
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto defaultCaret = defaultLook.findColour (juce::CaretComponent::caretColourId);
    {
        auto editor = openEditor (*processor);
        juce::TextEditor entry;
        // A component without a look of its own takes its parent's, so the entry has to sit inside
        // the editor to see the white caret.
        editor->mainComponent.addAndMakeVisible (entry);
        EXPECT_EQ (entry.getLookAndFeel().findColour (juce::CaretComponent::caretColourId), juce::Colours::white);
        EXPECT_EQ (&editor->getLookAndFeel(), &editor->whiteCaretLookAndFeel);
        editor->mainComponent.removeChildComponent (&entry);
    }
    // Checked after the editor is gone: neither the default object nor its caret colour may have
    // been changed, since other components in the process share them.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);
    EXPECT_EQ (defaultLook.findColour (juce::CaretComponent::caretColourId), defaultCaret);
}

TEST_F (EditorWindow, PaintsTheLookAndFeelsWindowColour)
{
    auto editor = openEditor (*processor);
    // The main component is opaque and covers the whole editor, so it is taken out to let the
    // editor's own background show in the snapshot.
    editor->removeChildComponent (&editor->mainComponent);
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (5, 5),
               editor->whiteCaretLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    editor->addAndMakeVisible (editor->mainComponent);
}

// Each round destroys its editor while the refreshes it asked for are still waiting, so the
// callbacks must notice that their editor is gone.
TEST_F (EditorWindow, DelayedRefreshesAfterTheEditorIsGoneDoNothing)
{
    for (int round = 0; round < 3; ++round)
    {
        auto editor = openEditor (*processor);
        editor->refreshAfterHostDisplayChange();
        editor->parentHierarchyChanged();
    }
    // Past both delays: a call reaching a dead editor would be caught by the sanitizer runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    // There is no value to compare; the test passes by getting through the message loop.
    SUCCEED();
}

// The test display is 1280 x 1024: 2.0 does not fit it, 1.4 is the largest step that does.
WINDOW_TEST (EditorWindowOnDisplay, ChoosingTwoHundredPercentTakesItAtOnceAndStoresTheFittedStepLater)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    auto editor = openEditor (processor);
    auto* settings = processor.analytics.getSettings();
    ASSERT_NE (settings, nullptr);
    // Writes out whatever is still pending, so that the new scale is the only unsaved change from
    // here on.
    settings->saveIfNeeded();

    // Steps start at 0.6 and are 0.2 apart, so index 7 is 0.6 + 7 * 0.2 = 2.0.
    editor->mainComponent.applyChosenSizeStep (7);
    EXPECT_FLOAT_EQ (editor->scale, 2.0f);
    EXPECT_EQ (editor->getWidth(), 1620);
    EXPECT_EQ (editor->getHeight(), 1340);
    EXPECT_EQ (editor->mainComponent.getBounds(), editor->getLocalBounds());
    EXPECT_FLOAT_EQ (processor.editorScale, 2.0f);
    // The settings hold the fitted step already, while the editor and the processor keep 2.0. The
    // default of 0.0 makes a missing entry fail.
    EXPECT_FLOAT_EQ ((float) settings->getDoubleValue (SettingsKeys::pluginSizeScaler, 0.0), 1.4f);
    EXPECT_FALSE (home.settingsFile().loadFileAsString().contains (SettingsKeys::pluginSizeScaler))
        << "saved only by the settings file's delayed save";

    // Runs the message loop long enough for the delayed save to write the file.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2600);
    EXPECT_TRUE (home.settingsFile().loadFileAsString().contains (SettingsKeys::pluginSizeScaler));

    // Closing first keeps the old and the new editor from existing together, since a plain
    // assignment would create the new one before destroying the old.
    editor.reset();
    editor = openEditor (processor);
    EXPECT_FLOAT_EQ (editor->scale, 2.0f) << "the instance's own choice, not fitted";
}

WINDOW_TEST (EditorWindowOnDisplay, IgnoredIndicesChangeNothing)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    processor.editorScale = 1.0f;
    auto editor = openEditor (processor);
    // One below the first index, one past the last index 7, and one far outside.
    for (const int index : { -1, 8, 100 })
    {
        editor->mainComponent.applyChosenSizeStep (index);
        EXPECT_FLOAT_EQ (editor->scale, 1.0f) << index;
        EXPECT_EQ (editor->getWidth(), 810) << index;
        EXPECT_FLOAT_EQ (processor.editorScale, 1.0f) << index;
    }
    // A valid index still works after the ignored ones, and 0 gives the smallest size, 810 * 0.6 =
    // 486 by 670 * 0.6 = 402.
    editor->mainComponent.applyChosenSizeStep (0);
    EXPECT_EQ (editor->getBounds().getWidth(), 486);
    EXPECT_EQ (editor->getBounds().getHeight(), 402);
}

TEST (SizeChooserStep, StoredSettingPicksTheNearestStep)
{
    struct Case
    {
        const char* stored; // nullptr: missing
        int index;
        const char* shown;
    };
    // 1.3 lies midway between 1.2 and 1.4 and gives the lower step, index 3. 5.0 stops at the last
    // step. A missing entry means 100%, but text without a number counts as too small and gives
    // index 0.
    for (const auto& row : { Case { "1.3", 3, "120%" },
                             Case { "0.75", 1, "80%" },
                             Case { "5.0", 7, "200%" },
                             Case { nullptr, 2, "100%" },
                             Case { "big", 0, "60%" } })
    {
        juce::PropertySet settings;
        // A null row leaves the key out altogether, which is a different case from an unreadable
        // value.
        if (row.stored != nullptr)
            settings.setValue (SettingsKeys::pluginSizeScaler, row.stored);
        EXPECT_EQ (MainComponentOstrel::sizeStepIndexForSetting (&settings), row.index) << row.shown;
    }
    EXPECT_EQ (MainComponentOstrel::sizeStepIndexForSetting (nullptr), 2) << "no settings file: 100%";
}

TEST (SizeChooserStep, AppliedScaleShowsItsOwnStep)
{
    // Rebuilds each step in float arithmetic, so small rounding errors in the scale must not shift
    // the index.
    for (int i = 0; i < MainComponentOstrel::numSizeSteps; ++i)
        EXPECT_EQ (MainComponentOstrel::nearestSizeStepIndex (0.6f + 0.2f * (float) i), i);
    EXPECT_EQ (MainComponentOstrel::nearestSizeStepIndex (0.1f), 0);
    EXPECT_EQ (MainComponentOstrel::nearestSizeStepIndex (1.1f), 2) << "equally near 1.0 and 1.2 in single precision: the lower step";
}

namespace
{
// Logs when it paints, in milliseconds from the counter's last reset.
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics&) override { times.push_back (juce::Time::getMillisecondCounterHiRes() - start); }
    // The list and the clock are reset together, so stored times are relative to the same start.
    void reset()
    {
        times.clear();
        start = juce::Time::getMillisecondCounterHiRes();
    }
    // The range includes fromMs and excludes toMs.
    bool paintedBetween (double fromMs, double toMs) const
    {
        return std::any_of (times.begin(), times.end(), [=] (double t) { return t >= fromMs && t < toMs; });
    }
    std::vector<double> times;
    double start = 0.0;
};
} // namespace

WINDOW_TEST (EditorWindowOnDisplay, ShownEditorRepaintsNowAndAfter50And250Ms)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    processor.editorScale = 1.0f;
    VorlaneAudioProcessorEditor editor (processor);
    PaintCounter probe;
    // As a child of the main component the probe is painted whenever its corner of the editor is,
    // so its count stands for the editor's repaints.
    editor.mainComponent.addAndMakeVisible (probe);
    probe.setBounds (0, 0, 10, 10);
    TestWindow window (editor, editor.getLocalBounds(), editor.getWidth(), editor.getHeight());
    // The meters' refresh tick repaints every 16 ms, and the framework paints at once only while
    // no paint of the window is still on its way to the server.
    editor.mainComponent.stopTimer();
    // 400 ms outlasts the 50 and 250 ms delays, so a refresh begun while the window was being
    // shown is over before counting starts.
    TestWindow::dispatchMessages (400);
    ASSERT_TRUE (editor.isShowing());

    // Nothing else paints the test's window, so every paint is one asked for. A loaded machine
    // paints late, but a paint asked for after a delay never comes before it (the timers count
    // whole milliseconds): the later paints are waited for, and only their earliest times are
    // checked.
    probe.reset();
    editor.refreshAfterHostDisplayChange();
    // No messages have been dispatched since the call, so this one paint must have happened inside
    // it.
    EXPECT_EQ (probe.times.size(), 1u) << "painted at once";
    // The limit is 249 and not 250 because the timer counts whole milliseconds while the probe's
    // clock has fractions. The upper bound of 1.0e9 in effect leaves the end open, and the wait
    // gives up after 10 seconds.
    ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return probe.paintedBetween (249.0, 1.0e9); }, 10000))
        << "painted again after 250 ms";
    EXPECT_GE (probe.times.size(), 3u) << "painted now, after 50 ms and after 250 ms";

    // Hidden before the reset, so that a paint caused by hiding is not counted.
    editor.setVisible (false);
    probe.reset();
    editor.refreshAfterHostDisplayChange();
    // Waits past both delays, because a refresh that was merely postponed would otherwise go
    // unseen.
    TestWindow::dispatchMessages (400);
    EXPECT_TRUE (probe.times.empty()) << "a hidden editor is left alone";
    // The probe is destroyed before the editor, being declared after it, so it is taken out of its
    // parent first.
    editor.mainComponent.removeChildComponent (&probe);
}
