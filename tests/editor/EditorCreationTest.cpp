/*
 * Opens editors through the processor and checks the size they take, the events they log, the
 * update check they start and which components want the keyboard. DisplayFit first tests the scale
 * calculation alone, without an editor. The EditorCreation tests then use the processor, log file
 * and web service of their fixture. Several of them wait for the update checker's thread, because
 * the order of opening, waiting and closing decides what is recorded.
 */
#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "services/TemporaryConfigHome.h"
#include "support/WebServiceFixture.h"

namespace
{
struct FitCase
{
    float wanted;
    int areaWidth, areaHeight;
    float expected;
};

// GoogleTest finds this overload by the parameter's type and uses it to print a row instead of its
// bytes.
void PrintTo (const FitCase& row, std::ostream* out)
{
    *out << row.wanted << " on " << row.areaWidth << " x " << row.areaHeight;
}

// createEditor hands over ownership, so the unique_ptr closes the editor when it goes out of scope
// or is reset.
std::unique_ptr<VorlaneAudioProcessorEditor> openEditor (VorlaneAudioProcessor& processor)
{
    return std::unique_ptr<VorlaneAudioProcessorEditor> (
        dynamic_cast<VorlaneAudioProcessorEditor*> (processor.createEditor()));
}
} // namespace

class DisplayFit : public ::testing::TestWithParam<FitCase> {};

TEST_P (DisplayFit, PicksTheLargestStepThatFitsLessTheMargin)
{
    const auto& row = GetParam();
    EXPECT_FLOAT_EQ (VorlaneAudioProcessorEditor::fitScaleToArea (row.wanted, { 0, 0, row.areaWidth, row.areaHeight }),
                     row.expected)
        << row.wanted << " on " << row.areaWidth << " x " << row.areaHeight;
}

// At scale 1.0 the editor is 810 x 670, and 48 is taken off each side of the area: 858 x 718 just
// fits 1.0, while 857 leaves 809 and falls to 0.8. The result does not exceed the wanted scale, so
// 1.9 gives 1.8. 300 x 200 gives 0.6 although that needs 486 x 402. If the margin uses up a whole
// side, as with 48 x 1000, the wanted scale is only limited to 0.6 to 2.0 and not moved to a step,
// so 1.5 stays.
INSTANTIATE_TEST_SUITE_P (Displays, DisplayFit,
                          ::testing::Values (FitCase { 1.0f, 858, 718, 1.0f },
                                             FitCase { 1.0f, 857, 718, 0.8f },
                                             FitCase { 1.0f, 858, 717, 0.8f },
                                             FitCase { 1.0f, 696, 584, 0.8f },
                                             FitCase { 1.0f, 695, 584, 0.6f },
                                             FitCase { 1.0f, 300, 200, 0.6f },
                                             FitCase { 1.5f, 1182, 986, 1.4f },
                                             FitCase { 1.5f, 1181, 986, 1.2f },
                                             FitCase { 1.9f, 4000, 3000, 1.8f },
                                             FitCase { 3.0f, 4000, 3000, 2.0f },
                                             FitCase { 2.0f, 1000, 800, 1.0f },
                                             FitCase { 0.0f, 4000, 3000, 0.6f },
                                             FitCase { 0.7f, 4000, 3000, 0.6f },
                                             FitCase { 1.5f, 48, 1000, 1.5f },
                                             FitCase { 5.0f, 1000, 48, 2.0f },
                                             FitCase { 0.1f, 0, 0, 0.6f }));

class EditorCreation : public WebServiceFixture
{
protected:
    void expectSize (const VorlaneAudioProcessorEditor& editor, float scale, int width, int height) const
    {
        EXPECT_FLOAT_EQ (editor.scale, scale);
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), height);
    }

    // Written as text, so a test can also store something that is not a number.
    void storeSizeScaler (const juce::String& value) const
    {
        processor->analytics.getSettings()->setValue (SettingsKeys::pluginSizeScaler, value);
    }
};

// The stored 0.6 must lose against the scale held in the processor. That scale is limited but not
// rounded to a step: 3.0 becomes 2.0, while 0.7 stays and gives 810 * 0.7 = 567 by 670 * 0.7 =
// 469.
TEST_F (EditorCreation, SizeChosenInThisProcessorIsUsedAsItIs)
{
    EXPECT_TRUE (processor->hasEditor());
    storeSizeScaler ("0.6");
    for (const auto& [chosen, scale, width, height] : { std::tuple { 2.0f, 2.0f, 1620, 1340 },
                                                        std::tuple { 3.0f, 2.0f, 1620, 1340 },
                                                        std::tuple { 0.7f, 0.7f, 567, 469 } })
    {
        processor->editorScale = chosen;
        expectSize (*openEditor (*processor), scale, width, height);
    }
}

// The processor has no scale of its own here, so the stored text decides. It has to end at 0.6,
// which gives 486 x 402, and not at 1.0.
TEST_F (EditorCreation, StoredScaleThatIsNoNumberOpensAtTheSmallestStep)
{
    storeSizeScaler ("large");
    expectSize (*openEditor (*processor), 0.6f, 486, 402);
}

TEST_F (EditorCreation, EveryEditorRecordsOpeningAndClosing)
{
    // Consent comes before the first editor, so that its opening is already recorded.
    processor->analytics.optUserIn (true);
    auto first = openEditor (*processor);
    // The upload after the check drops events recorded while it runs.
    ASSERT_TRUE (processor->updateChecker.waitForThreadToExit (threadEndWaitMs));
    // The first editor closes before the second opens, which fixes the order of the four events.
    first.reset();
    openEditor (*processor).reset();

    juce::StringArray names;
    // The log holds one JSON object per line. Empty lines, such as the one after a final line
    // break, are skipped.
    for (const auto& line : juce::StringArray::fromLines (home.logFile().loadFileAsString()))
        if (line.isNotEmpty())
            names.add (juce::JSON::parse (line)["event"].toString());
    EXPECT_EQ (names, juce::StringArray ({ "gui_window_opened", "gui_window_closed", "gui_window_opened", "gui_window_closed" }));
}

TEST_F (EditorCreation, UpdateCheckStartsOnceWhetherRunningOrDone)
{
    // The delayed reply keeps the check running while the second editor opens. The third opens
    // after the thread has ended, so both cases in the test's name are covered by one expected
    // request.
    service.setReply ("/updates/brisolt-update.json",
                      StandInWebService::delayed (StandInWebService::json ("{\"latest_version\": \"1.0.2\"}"), 300));
    auto first = openEditor (*processor);
    auto second = openEditor (*processor);
    ASSERT_TRUE (processor->updateChecker.waitForThreadToExit (threadEndWaitMs));
    first.reset();
    second.reset();
    openEditor (*processor).reset();

    EXPECT_EQ (requestsTo ("/updates/brisolt-update.json").size(), 1u);
    EXPECT_EQ (processor->updateChecker.getStatus(), "Update Available: 1.0.2");
}

// A host bringing its window to the front focuses the first component that wants the keys.
TEST_F (EditorCreation, OnlyTheAssistantsPanelWantsTheKeysAndNoClickTakesThem)
{
    const auto editor = openEditor (*processor);
    juce::StringArray wanting, grabbing;
    // A std::function held by name lets the lambda call itself for the children. It starts at the
    // editor, so the editor is checked too.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component) {
        const auto name = juce::String (typeid (component).name()) + " " + component.getName();
        // Only the wish for keys is excused for the assistant's panel; taking focus on a click is
        // forbidden for it as well.
        if (component.getWantsKeyboardFocus() && &component != &editor->mainComponent.assistantPanel)
            wanting.add (name);
        if (component.getMouseClickGrabsKeyboardFocus())
            grabbing.add (name);
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (*editor);
    EXPECT_TRUE (wanting.isEmpty()) << wanting.joinIntoString ("\n");
    EXPECT_TRUE (grabbing.isEmpty()) << grabbing.joinIntoString ("\n");
}
