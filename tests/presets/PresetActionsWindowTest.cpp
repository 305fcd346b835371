#include <gtest/gtest.h>

#include "DialogWindowInput.h"
#include "PresetTestEnvironment.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "support/VirtualDisplay.h"

using namespace DialogWindowInput;

namespace
{
// The Preset Manager window over a fresh home, its reports counted; dialogs are found as the modal
// component and driven through their windows.
struct BrowserInWindow
{
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    std::unique_ptr<PresetWindow> window = std::make_unique<PresetWindow> (processor, 1.0f);
    PresetManagerComponentOstrel& browser = *window->presetManagerComponent;
    int reports = 0;

    BrowserInWindow()
    {
        browser.onPresetChanged = [this] { ++reports; };
        waitFor ([this] { return window->isShowing(); });
    }

    static juce::DialogWindow* modalDialog (const juce::String& title)
    {
        waitFor ([&title]
                 {
                     auto* top = juce::Component::getCurrentlyModalComponent();
                     return top != nullptr && top->getName() == title;
                 });
        auto* top = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return top != nullptr && top->getName() == title ? top : nullptr;
    }

    template <typename Content>
    static Content* contentOf (const juce::String& title)
    {
        auto* dialog = modalDialog (title);
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
    }

    void typeIntoSaveDialog (const juce::String& title, const juce::String& name, const juce::String& creator)
    {
        auto* nameDialog = contentOf<PresetNameDialog> (title);
        ASSERT_NE (nameDialog, nullptr);
        nameDialog->nameEditor.setText (name);
        nameDialog->authorEditor.setText (creator);
        click (nameDialog->okButton);
    }

    void answer (const juce::String& title, bool confirm)
    {
        auto* message = contentOf<OstrelMessageDialog> (title);
        ASSERT_NE (message, nullptr) << title;
        click (confirm ? message->okButton : message->cancelButton);
    }

    juce::String property (const char* name) { return processor.apvts.state.getProperty (name).toString(); }
    juce::File userFile (const juce::String& name) { return environment.userFolder().getChildFile (name + ".xml"); }
};
} // namespace

WINDOW_TEST (PresetActionsWindow, SaveMakesTheUserFolderSelectsTheNewRowAndReportsTwice)
{
    BrowserInWindow fixture;
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", " Test 1 ", "Ann");

    fixture.answer ("Preset Saved", true);
    EXPECT_TRUE (fixture.userFile ("Test 1").existsAsFile());
    EXPECT_EQ (fixture.reports, 2);
    EXPECT_EQ (fixture.property ("presetName"), "Test 1");
    EXPECT_EQ (fixture.property ("presetFullPath"), fixture.userFile ("Test 1").getFullPathName());
    EXPECT_EQ (fixture.browser.lastAuthor, "Ann");
    ASSERT_TRUE (juce::isPositiveAndBelow (fixture.browser.currentFolderIndex, fixture.browser.folderLabels.size()));
    EXPECT_EQ (fixture.browser.folderLabels[fixture.browser.currentFolderIndex]->name, "User");
    ASSERT_EQ (fixture.browser.selectedPresetIndex, 0);
    EXPECT_TRUE (fixture.browser.presetListWrapper.labels[0]->selected);
    EXPECT_EQ (fixture.browser.numOpenDialogs(), 0);
}

WINDOW_TEST (PresetActionsWindow, SaveOverAsksCancelKeepsTheBytesReplaceRewritesAndClosesTheNameDialog)
{
    BrowserInWindow fixture;
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Saved", true);
    const auto file = fixture.userFile ("Test 1");
    ASSERT_TRUE (file.replaceWithText ("<kept/>"));
    fixture.reports = 0;

    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Already Exists", false);
    EXPECT_EQ (file.loadFileAsString(), "<kept/>");
    EXPECT_NE (BrowserInWindow::modalDialog ("Save"), nullptr);

    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Already Exists", true);
    fixture.answer ("Preset Saved", true);
    EXPECT_NE (file.loadFileAsString(), "<kept/>");
    EXPECT_EQ (fixture.reports, 3);
    EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));
}

WINDOW_TEST (PresetActionsWindow, RenameMovesTheSelectedPresetAndDeleteRemovesIt)
{
    BrowserInWindow fixture;
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Saved", true);

    click (fixture.browser.renameButton);
    fixture.typeIntoSaveDialog ("Rename Preset", "Test 2", "Ann");
    EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));
    EXPECT_FALSE (fixture.userFile ("Test 1").exists());
    EXPECT_TRUE (fixture.userFile ("Test 2").existsAsFile());
    EXPECT_EQ (fixture.property ("presetName"), "Test 2");
    ASSERT_GE (fixture.browser.selectedPresetIndex, 0);
    EXPECT_EQ (fixture.browser.presetListWrapper.labels[fixture.browser.selectedPresetIndex]->name, "Test 2");

    click (fixture.browser.deleteButton);
    fixture.answer ("Delete Preset", false);
    EXPECT_TRUE (fixture.userFile ("Test 2").existsAsFile());
    click (fixture.browser.deleteButton);
    fixture.answer ("Delete Preset", true);
    EXPECT_TRUE (waitFor ([&] { return ! fixture.userFile ("Test 2").exists(); }));
    EXPECT_EQ (fixture.property ("presetName"), "Fresh Start");
    EXPECT_EQ (fixture.browser.selectedPresetIndex, -1);
    EXPECT_TRUE (fixture.browser.presetListWrapper.labels.isEmpty());
}

WINDOW_TEST (PresetActionsWindow, NameDialogAndItsConfirmationCloseWhenTheWindowGoes)
{
    BrowserInWindow fixture;
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Saved", true);
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    ASSERT_NE (BrowserInWindow::modalDialog ("Preset Already Exists"), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    fixture.window.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    run (400);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}
