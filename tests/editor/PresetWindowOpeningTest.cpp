/*
 * Clicks the preset controls of an opened editor and checks how the preset window is created,
 * hidden, shown again and destroyed with its owner. Clicks and window changes arrive through the
 * message loop, so a click is followed by a short run of it, and checks on showing poll with
 * waitFor. Preset files are written before the step that lists their folder.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "presets/DialogWindowInput.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetTestEnvironment.h"
#include "support/VirtualDisplay.h"

using namespace DialogWindowInput;

// The preset name and the preset-menu icon open the preset window, a desktop window of its own.
namespace
{
struct PresetWindowRig : OpenedEditor
{
    using OpenedEditor::main;
    using OpenedEditor::open;
    using OpenedEditor::processor;
    using OpenedEditor::editor;

    juce::File writePreset (const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".xml");
        // The check is non-fatal, so the file is returned even when saving fails and the test goes
        // on to report what follows from that.
        EXPECT_TRUE (PresetManagerOstrel::savePresetAsXML (processor->apvts, file, "Ann", name));
        return file;
    }

    PresetTestEnvironment environment;
};

void clickAndSettle (juce::Button& button)
{
    // triggerClick only posts the click; the handlers run while the message loop turns in the next
    // call.
    button.triggerClick();
    run (100);
}
} // namespace

WINDOW_TEST (PresetWindowFromMainWindow, OpensAtTheEditorScaleThenHidesAndShowsRefreshedAndInStep)
{
    PresetWindowRig rig;
    const auto a = rig.environment.makeFactoryCategory ("A");
    rig.writePreset (a, "x");
    const auto y = rig.writePreset (a, "y");
    rig.open();
    auto& m = rig.main();
    m.applyChosenSizeStep (4); // 140 %

    clickAndSettle (m.presetNameHitArea);
    ASSERT_NE (m.presetWindow, nullptr);
    // Kept as a raw pointer so that the later comparison can tell a reused window from a second
    // one.
    auto* window = m.presetWindow.get();
    EXPECT_TRUE (waitFor ([&] { return window->isShowing(); }));
    EXPECT_FLOAT_EQ (window->scale, 1.4f);
    // 728 x 476 is 520 x 340 at scale 1.4.
    EXPECT_EQ (window->getWidth(), 728);
    EXPECT_EQ (window->getHeight(), 476);
    auto* browser = window->presetManagerComponent;
    EXPECT_TRUE (static_cast<bool> (browser->onPresetChanged));

    clickAndSettle (m.presetNameHitArea);
    EXPECT_FALSE (window->isVisible()) << "the second click hides it";

    const auto b = rig.environment.makeFactoryCategory ("B");
    rig.writePreset (b, "z");
    clickAndSettle (m.presetMenuButton);
    EXPECT_EQ (m.presetWindow.get(), window) << "made once, then only shown";
    EXPECT_TRUE (waitFor ([&] { return window->isShowing(); }));
    EXPECT_EQ (browser->presetSubfolders.size(), 2) << "the folders are listed afresh";

    // While it shows, a step in the header moves its selection too.
    rig.processor->apvts.state.setProperty ("presetName", "x", nullptr);
    // The state names "x", the first preset of folder A, so one step lands on "y" at index 1.
    m.navigateToNextPreset();
    EXPECT_EQ (rig.processor->apvts.state["presetName"].toString(), "y");
    EXPECT_EQ (browser->currentFolder, a);
    EXPECT_EQ (browser->selectedPresetIndex, 1);
    EXPECT_EQ (rig.processor->apvts.state["presetFullPath"].toString(), y.getFullPathName());

    // The browser's report clears the header's mark.
    m.presetModified = true;
    browser->onPresetChanged();
    EXPECT_FALSE (m.presetModified);
    EXPECT_EQ (m.presetNameLabel.getText(), "y");
}

WINDOW_TEST (PresetWindowFromMainWindow, ClosingTheEditorWithThePresetWindowShownLeavesNothingBehind)
{
    PresetWindowRig rig;
    rig.open();
    clickAndSettle (rig.main().presetNameHitArea);
    ASSERT_TRUE (waitFor ([&] { return rig.main().presetWindow != nullptr && rig.main().presetWindow->isShowing(); }));
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    rig.editor.reset();
    // Lets messages still queued by the closing run before the desktop is counted.
    run (200);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore - 1);
}
