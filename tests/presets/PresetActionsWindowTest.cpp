/*
 * Drives the preset browser through real clicks and key presses in its own window, then checks the
 * outcome on disk, in the processor's state, in the row list and in the recorded events. A test
 * builds a BrowserInWindow, which owns the temporary home, the processor and the window, and works
 * through its helpers to find the dialog on top, fill it in and answer it. Test and user interface
 * share one thread, so dialogs open and close while the helpers run the message loop; results that
 * arrive later are polled for. Order matters throughout: a dialog is reachable only while it is
 * the topmost modal component, and expected file contents are read before the action that changes
 * them.
 */
#include <gtest/gtest.h>

#include "DialogWindowInput.h"
#include "PresetTestEnvironment.h"
#include "PresetTestSupport.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "services/StandInBrowser.h"
#include "support/VirtualDisplay.h"

using namespace DialogWindowInput;

namespace
{
// The Preset Manager window over a fresh home, the user opted in and its reports counted; dialogs
// are found as the modal component and driven through their windows.
struct BrowserInWindow
{
    // Members are built from top to bottom and destroyed in reverse, so the home folder exists
    // before the processor and the window are made and is still there while they are torn down.
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    std::unique_ptr<PresetWindow> window = std::make_unique<PresetWindow> (processor, 1.0f);
    // Refers into the window, so it must not be used once a test has reset the window.
    PresetManagerComponentOstrel& browser = *window->presetManagerComponent;
    int reports = 0;

    // The home name becomes part of the paths under test, which lets a test choose one with
    // awkward characters.
    explicit BrowserInWindow (const juce::String& homeName = "home") : environment (homeName)
    {
        processor.analytics.optUserIn (true);
        browser.onPresetChanged = [this] { ++reports; };
        // Runs the message loop for up to 3 seconds, since input goes in through the window's peer
        // and is meant for a window already showing.
        waitFor ([this] { return window->isShowing(); });
    }

    // Gives the topmost modal dialog if it bears this title, after waiting up to 3 seconds for it.
    // A dialog that lies under another one is not found: while "Preset Already Exists" is on top,
    // asking for "Save" gives null. A non-null result therefore also shows that nothing covers the
    // dialog.
    static juce::DialogWindow* modalDialog (const juce::String& title)
    {
        waitFor ([&title]
                 {
                     auto* top = juce::Component::getCurrentlyModalComponent();
                     return top != nullptr && top->getName() == title;
                 });
        // The wait may have ended by timeout, and then another dialog or none is on top, so the
        // title is checked again on the component fetched here.
        auto* top = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return top != nullptr && top->getName() == title ? top : nullptr;
    }

    // Null both when the dialog does not appear and when its content is of another type, so
    // callers assert on the result before using it.
    template <typename Content>
    static Content* contentOf (const juce::String& title)
    {
        auto* dialog = modalDialog (title);
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
    }

    // Fills in and confirms a name dialog, whether it was opened for saving or for renaming; the
    // title tells them apart. It must return void because ASSERT_NE returns from the function on
    // failure. That ends this helper alone: the calling test carries on with the failure recorded.
    void typeIntoSaveDialog (const juce::String& title, const juce::String& name, const juce::String& creator)
    {
        auto* nameDialog = contentOf<PresetNameDialog> (title);
        ASSERT_NE (nameDialog, nullptr);
        // Past the dialog's own tries to focus its name field, which would take the keys away.
        run (400);
        // typeInto clears a field before typing, so names and creators the dialog filled in
        // beforehand do not mix with the new text.
        EXPECT_TRUE (typeInto (nameDialog->nameEditor, name));
        EXPECT_TRUE (typeInto (nameDialog->authorEditor, creator));
        // Checked before OK is clicked, so that keys lost to a focus change are reported here and
        // not as a puzzling file name later.
        EXPECT_EQ (nameDialog->nameEditor.getText(), name);
        EXPECT_EQ (nameDialog->authorEditor.getText(), creator);
        click (nameDialog->okButton);
    }

    // Clicks OK or Cancel in a message. A message that does not come up in time is a failure, so a
    // call also proves that the question was asked.
    void answer (const juce::String& title, bool confirm)
    {
        auto* message = contentOf<OstrelMessageDialog> (title);
        ASSERT_NE (message, nullptr) << title;
        click (confirm ? message->okButton : message->cancelButton);
    }

    // The text of the message on top, once it is there.
    static juce::String messageText (const juce::String& title)
    {
        // When the message is missing, the text returned names the title that was waited for, so a
        // failed comparison explains itself.
        auto* message = contentOf<OstrelMessageDialog> (title);
        return message != nullptr ? message->messagePane.getText().getText() : juce::String ("no \"" + title + "\"");
    }

    // Lets the message loop run for 100 ms first, so that a dialog opened by a posted callback has
    // time to appear before its absence is accepted.
    static bool noDialogOnTop()
    {
        run (100);
        return juce::Component::getCurrentlyModalComponent() == nullptr;
    }

    // A property that was never set reads as an empty string.
    juce::String property (const char* name) { return processor.apvts.state.getProperty (name).toString(); }
    juce::File userFile (const juce::String& name) { return environment.userFolder().getChildFile (name + ".xml"); }

    // Matches the whole file name, extension and letter case included: "A.XML" is not found as
    // "A.xml". Tests look a row up again for each use instead of keeping the pointer, since the
    // list changes when presets are renamed or deleted.
    PresetItemLabel* row (const juce::String& fileName)
    {
        for (auto* label : browser.presetListWrapper.labels)
            if (label->file.getFileName() == fileName)
                return label;
        ADD_FAILURE() << "no row for " << fileName;
        return nullptr;
    }

    // Rows carry the name without its extension, so the row of "A.XML" reads "A". An index of -1,
    // meaning no selection, gives "none" instead of reading outside the array.
    juce::String selectedRowName()
    {
        const auto& rows = browser.presetListWrapper.labels;
        return juce::isPositiveAndBelow (browser.selectedPresetIndex, rows.size())
                   ? rows[browser.selectedPresetIndex]->name
                   : juce::String ("none");
    }

    // What the preset writer makes of the current state for that name and creator.
    juce::String writerBytes (const juce::String& name, const juce::String& creator)
    {
        const auto text = environment.writtenPreset (processor.apvts, name, creator);
        // A file that does not exist loads as an empty string, so an empty expectation would match
        // a preset that was never written.
        EXPECT_TRUE (text.isNotEmpty());
        return text;
    }

    std::vector<juce::var> events (const juce::String& name) const { return environment.recordedEvents (name); }
};

// Lists folders as well as files, so anything left behind next to the presets shows up in the
// comparison. The names are sorted because a directory search promises no order; the sort respects
// case, which puts "Other.xml" before "test 2.xml".
juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// Breaks off inside an attribute, so it does not parse as XML although its beginning looks like a
// preset with a creator.
const char* const malformedPreset = "<ostrelAPVTS Author=\"Eve\"><PARAM id=";
} // namespace

// Follows one save from the click to its traces: the folders, the file, the event, the state
// properties and the selected row.
WINDOW_TEST (PresetActionsWindow, SaveMakesTheUserFolderWritesTheStateSelectsTheNewRowReportsTwiceAndRecordsOnce)
{
    BrowserInWindow fixture;
    // Gives the state a value set by this test, so that the saved file has something of its own to
    // carry.
    setPlainValue (fixture.processor, "release", 7.25f);
    const auto levelAboveUser = fixture.environment.userFolder().getParentDirectory();
    // The user folder and the three levels above it, outermost first. As the outermost does not
    // exist yet, none of the others can, so the save has to create all four.
    const juce::File levels[] = { levelAboveUser.getParentDirectory().getParentDirectory(),
                                  levelAboveUser.getParentDirectory(), levelAboveUser, fixture.environment.userFolder() };
    ASSERT_EQ (levels[0].getFileName(), "[Halcyra]");
    ASSERT_FALSE (levels[0].exists());
    // Taken before the save, from the same state and with the name already trimmed: " Test 1 " is
    // typed below with a space at either end, and the file, the message and the properties must
    // all say "Test 1".
    const auto expected = fixture.writerBytes ("Test 1", "Ann");

    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", " Test 1 ", "Ann");

    EXPECT_EQ (BrowserInWindow::messageText ("Preset Saved"),
               "Preset 'Test 1' saved successfully to:\n" + fixture.userFile ("Test 1").getFullPathName());
    fixture.answer ("Preset Saved", true);
    for (const auto& level : levels)
        EXPECT_TRUE (level.isDirectory()) << level.getFullPathName();
    EXPECT_EQ (fixture.userFile ("Test 1").loadFileAsString(), expected);
    // The size is asserted, not just expected, because the next lines index the first event.
    ASSERT_EQ (fixture.events ("preset_was_created").size(), 1u);
    EXPECT_EQ (fixture.events ("preset_was_created")[0]["preset_name"].toString(), "Test 1.xml");
    EXPECT_EQ (fixture.events ("preset_was_created")[0]["author"].toString(), "Ann");
    // Counted since the fixture was built: this single save notifies the listener twice.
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

// Declining the replacement must leave both the file and the name dialog alone; accepting it must
// write the file and close everything.
WINDOW_TEST (PresetActionsWindow, SaveOverAsksCancelKeepsTheBytesReplaceRewritesAndClosesTheNameDialog)
{
    BrowserInWindow fixture;
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Saved", true);
    const auto file = fixture.userFile ("Test 1");
    // Puts a marker in place of the preset, so an overwrite is visible even though the same name
    // and creator are saved again.
    ASSERT_TRUE (file.replaceWithText ("<kept/>"));
    // Starts the count afresh, so the 3 expected below covers the declined and the accepted
    // attempt without the first save.
    fixture.reports = 0;

    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Already Exists", false);
    EXPECT_EQ (file.loadFileAsString(), "<kept/>");
    // The lookup sees only the topmost dialog, so this shows both that the question has gone and
    // that the name dialog is in front again.
    EXPECT_NE (BrowserInWindow::modalDialog ("Save"), nullptr);

    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Already Exists", true);
    fixture.answer ("Preset Saved", true);
    EXPECT_NE (file.loadFileAsString(), "<kept/>");
    EXPECT_EQ (fixture.reports, 3);
    EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));
}

// Takes one preset through rename, a declined delete and a confirmed delete.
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
    // Deleting the loaded preset also takes its name out of the state, and with no preset left in
    // the folder nothing is selected: the index is -1 and the list is empty.
    EXPECT_EQ (fixture.property ("presetName"), "Fresh Start");
    EXPECT_EQ (fixture.browser.selectedPresetIndex, -1);
    EXPECT_TRUE (fixture.browser.presetListWrapper.labels.isEmpty());
}

// Destroys the window while two dialogs are stacked above it: the name dialog and the question
// about replacing.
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

    // From here on fixture.browser refers to a destroyed component, so the checks below ask JUCE's
    // global managers instead.
    fixture.window.reset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Gives callbacks that the dialogs had scheduled, such as their attempts to take the focus,
    // time to run after their components are gone. The count below then shows that no top-level
    // window remains.
    run (400);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

// Renames one loaded preset three times in a row. The creator typed goes into the file, while the
// loaded state keeps the one it had.
WINDOW_TEST (PresetActionsWindow, RenameToAFreeNameToACaseOnlyNameAndOverAnotherPresetMovesTheLoadedOneWithTheTypedCreator)
{
    BrowserInWindow fixture;
    const auto other = fixture.environment.makeUserFolder().getChildFile ("Other.xml");
    ASSERT_TRUE (other.replaceWithText ("<ostrelAPVTS Author=\"Eve\"/>"));
    const auto otherBytes = other.loadFileAsString();
    click (fixture.browser.saveButton);
    fixture.typeIntoSaveDialog ("Save", "Test 1", "Ann");
    fixture.answer ("Preset Saved", true);
    // Changed after the save, so the live state and the file differ. The expected text below is
    // built from the file, so a rename that wrote out the live state would show.
    setPlainValue (fixture.processor, "release", 5.5f);

    const struct
    {
        // The steps form a chain, each starting from the name the last one left: "Test 1" becomes
        // "Test 2", then "test 2", then "Other". They cannot be reordered or run singly, and the
        // last one reduces two files to one.
        const char* from;
        const char* to;
        bool asksToReplace;
        juce::StringArray filesAfter;
    } steps[] = {
        { "Test 1", "Test 2", false, { "Other.xml", "Test 2.xml" } },
        { "Test 2", "test 2", false, { "Other.xml", "test 2.xml" } }, // two files here: a real rename
        { "test 2", "Other", true, { "Other.xml" } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.from) + " to " + step.to);
        const auto reportsBefore = fixture.reports;
        // The preset's own bytes, the settings changed since its save included, with the typed creator.
        const auto expected = fixture.userFile (step.from).loadFileAsString().replace ("Author=\"Ann\"", "Author=\"Cy\"");
        ASSERT_EQ (fixture.selectedRowName(), step.from);
        click (fixture.browser.renameButton);
        auto* nameDialog = BrowserInWindow::contentOf<PresetNameDialog> ("Rename Preset");
        ASSERT_NE (nameDialog, nullptr);
        EXPECT_EQ (nameDialog->nameEditor.getText(), step.from);
        // The dialog offers the creator stored by the step before: "Ann" from the save, then "Cy"
        // from the first rename on.
        EXPECT_EQ (nameDialog->authorEditor.getText(), juce::String (step.from) == "Test 1" ? "Ann" : "Cy");
        fixture.typeIntoSaveDialog ("Rename Preset", step.to, "Cy");
        if (step.asksToReplace)
        {
            fixture.answer ("Replace Existing Preset", false);
            EXPECT_EQ (other.loadFileAsString(), otherBytes);
            EXPECT_TRUE (fixture.userFile (step.from).existsAsFile());
            // The same pointer means the same dialog, still open after the refusal and still
            // holding the typed name and creator. That is why the next click on OK can repeat the
            // request without typing.
            ASSERT_EQ (BrowserInWindow::contentOf<PresetNameDialog> ("Rename Preset"), nameDialog);
            click (nameDialog->okButton);
            fixture.answer ("Replace Existing Preset", true);
        }

        EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));
        EXPECT_EQ (fileNamesIn (fixture.environment.userFolder()), step.filesAfter);
        EXPECT_EQ (fixture.userFile (step.to).loadFileAsString(), expected);
        EXPECT_EQ (fixture.property ("presetName"), step.to);
        EXPECT_EQ (fixture.property ("presetFullPath"), fixture.userFile (step.to).getFullPathName());
        // The state's own creator stays "Ann" even after the file says "Cy".
        EXPECT_EQ (fixture.property ("Author"), "Ann");
        EXPECT_EQ (fixture.selectedRowName(), step.to);
        // One report for each completed rename; the refused replacement in the last step adds
        // none.
        EXPECT_EQ (fixture.reports, reportsBefore + 1);
        EXPECT_EQ (fixture.browser.lastAuthor, "Cy");
    }
    // The one event comes from the save at the start, so none of the three renames counts as
    // creating a preset.
    EXPECT_EQ (fixture.events ("preset_was_created").size(), 1u);
}

// Loads one good preset, then tries a malformed and a missing one, which must show a message and
// leave the loaded preset as it was.
WINDOW_TEST (PresetActionsWindow, RowClicksLoadAnUpperCaseFileAndShowLoadFailedAndFileNotFoundWithoutAnEvent)
{
    BrowserInWindow fixture;
    const auto bass = fixture.environment.makeFactoryCategory ("Bass");
    setPlainValue (fixture.processor, "release", 4.0f);
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (fixture.processor.apvts, bass.getChildFile ("A.XML"), "Ana", "A"));
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (fixture.processor.apvts, bass.getChildFile ("Gone.xml"), "", "Gone"));
    ASSERT_TRUE (bass.getChildFile ("Bad.xml").replaceWithText (malformedPreset));
    // Moves the live value away from the 4.0 stored in the files, so that reading 4.0 after the
    // click proves a load took place.
    setPlainValue (fixture.processor, "release", 7.25f);
    // The files were written without the browser's involvement, so it has to read the folders
    // again before they have rows to click.
    fixture.browser.refreshPresetSubfolders();
    run (100);

    click (*fixture.row ("A.XML"));
    EXPECT_TRUE (BrowserInWindow::noDialogOnTop());
    EXPECT_EQ (plainValueOf (fixture.processor, "release"), 4.0f);
    EXPECT_EQ (fixture.property ("presetName"), "A");
    EXPECT_EQ (fixture.property ("presetFullPath"), bass.getChildFile ("A.XML").getFullPathName());
    EXPECT_EQ (fixture.reports, 1);
    ASSERT_EQ (fixture.events ("preset_was_loaded").size(), 1u);
    EXPECT_EQ (fixture.events ("preset_was_loaded")[0]["preset_name"].toString(), "A.XML");
    EXPECT_EQ (fixture.events ("preset_was_loaded")[0]["author"].toString(), "Ana");
    EXPECT_EQ (fixture.selectedRowName(), "A");

    const auto gone = bass.getChildFile ("Gone.xml");
    // Moved away only after the rows were built, so the row is still there to click while its file
    // is not.
    ASSERT_TRUE (gone.moveFileTo (fixture.environment.rootFolder().getChildFile ("Gone.xml")));
    const struct
    {
        const char* fileName;
        const char* title;
        const char* text;
    } failures[] = {
        { "Bad.xml", "Load Failed", "Could not load preset 'Bad.xml'." },
        { "Gone.xml", "File Not Found", "Preset file 'Gone.xml' could not be found." },
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.fileName);
        // Differs from the 4.0 in the loaded preset, so neither a partial load nor a reload of "A"
        // could pass unnoticed when all the values are compared below.
        setPlainValue (fixture.processor, "release", 6.0f);
        const auto before = normalisedValuesOf (fixture.processor);
        click (*fixture.row (failure.fileName));
        EXPECT_EQ (BrowserInWindow::messageText (failure.title), failure.text);
        fixture.answer (failure.title, true);
        EXPECT_TRUE (BrowserInWindow::noDialogOnTop());
        EXPECT_EQ (normalisedValuesOf (fixture.processor), before);
        EXPECT_EQ (fixture.property ("presetName"), "A");
        EXPECT_EQ (fixture.property ("presetFullPath"), bass.getChildFile ("A.XML").getFullPathName());
        EXPECT_EQ (fixture.reports, 1);
        EXPECT_EQ (fixture.events ("preset_was_loaded").size(), 1u);
        // The selection moves to the row that was clicked even though the load failed, while the
        // state still names "A". Selected and loaded preset can thus differ.
        EXPECT_EQ (fixture.selectedRowName(), juce::File (failure.fileName).getFileNameWithoutExtension());
    }
}

// The row a failed load left selected names a preset that is not the loaded one.
WINDOW_TEST (PresetActionsWindow, RenameOfAPresetThatIsNotLoadedWritesTheTypedCreatorIntoItsFile)
{
    BrowserInWindow fixture;
    const auto bass = fixture.environment.makeFactoryCategory ("Bass");
    const auto loaded = bass.getChildFile ("A.XML");
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (fixture.processor.apvts, loaded, "Ana", "A"));
    // Changed between the two saves, so "A" and "B" hold different settings and a mix-up would
    // show in the bytes.
    setPlainValue (fixture.processor, "release", 2.0f);
    const auto other = bass.getChildFile ("B.xml");
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (fixture.processor.apvts, other, "Bo", "B"));
    const auto otherBytes = other.loadFileAsString();
    ASSERT_TRUE (bass.getChildFile ("Bad.xml").replaceWithText (malformedPreset));
    fixture.browser.refreshPresetSubfolders();
    run (100);
    // After these three clicks "B" is the loaded preset, but the selected row is "Bad", whose load
    // failed.
    click (*fixture.row ("A.XML"));
    click (*fixture.row ("B.xml"));
    click (*fixture.row ("Bad.xml"));
    fixture.answer ("Load Failed", true);

    // A file that is no preset cannot take the creator: it stays as it is, and the user is told.
    click (fixture.browser.renameButton);
    fixture.typeIntoSaveDialog ("Rename Preset", "Fixed", "Cy");
    EXPECT_EQ (BrowserInWindow::messageText ("Rename Failed"), "Could not rename preset.");
    fixture.answer ("Rename Failed", true);
    auto* nameDialog = BrowserInWindow::contentOf<PresetNameDialog> ("Rename Preset");
    ASSERT_NE (nameDialog, nullptr) << "the name dialog stays open";
    EXPECT_EQ (fileNamesIn (bass), juce::StringArray ({ "A.XML", "B.xml", "Bad.xml" }));
    EXPECT_EQ (bass.getChildFile ("Bad.xml").loadFileAsString(), malformedPreset);
    nameDialog->cancelButton.triggerClick();
    EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));

    // B stays selected while A is loaded again from elsewhere, as the main window's arrows do.
    click (*fixture.row ("B.xml"));
    // Loads past the browser, which therefore keeps "B" selected; the name property is then set by
    // hand to complete the change to "A".
    ASSERT_TRUE (PresetManagerOstrel::loadPresetFromXML (fixture.processor.apvts, loaded, fixture.processor));
    fixture.processor.apvts.state.setProperty ("presetName", "A", nullptr);
    ASSERT_EQ (fixture.selectedRowName(), "B");
    click (fixture.browser.renameButton);
    fixture.typeIntoSaveDialog ("Rename Preset", "Fixed", "Cy");

    EXPECT_TRUE (waitFor ([&] { return fixture.browser.numOpenDialogs() == 0; }));
    EXPECT_EQ (fileNamesIn (bass), juce::StringArray ({ "A.XML", "Bad.xml", "Fixed.xml" }));
    // The renamed file must hold the settings of "B" with just the creator changed, although the
    // live state is that of "A" at this moment.
    EXPECT_EQ (bass.getChildFile ("Fixed.xml").loadFileAsString(), otherBytes.replace ("Author=\"Bo\"", "Author=\"Cy\""));
    ASSERT_NE (fixture.row ("Fixed.xml"), nullptr);
    EXPECT_EQ (fixture.row ("Fixed.xml")->author, "Cy");
    // The name and path of the loaded preset must not follow the rename of another one.
    EXPECT_EQ (fixture.property ("presetName"), "A");
    EXPECT_EQ (fixture.property ("presetFullPath"), loaded.getFullPathName());
}

// Checks that the folder's path reaches the file browser unchanged, and that the child process is
// cleaned up afterwards.
WINDOW_TEST (PresetActionsWindow, ShowFolderHandsAHostileHomeAsOneArgumentLeavesNoZombieAndShowsAFailedLaunch)
{
    // Whatever else this process started before counts as it was.
    const int zombiesBefore = zombieChildren();
    // The name holds spaces, both kinds of quotes and two command substitutions. A shell that
    // interpreted the path would split it or create a file named "shelled", which is looked for
    // below.
    BrowserInWindow fixture ("home with spaces 'single' \"double\" $(touch shelled) `touch shelled`");
    // The script writes each argument followed by a bar, then renames the finished file, so that
    // "args" never appears half written. The short sleep keeps the child alive for a while after
    // that.
    StandInBrowser fileBrowser ("printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"; "
                                "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"; sleep 0.2");

    click (fixture.browser.showFolderLabel);

    const auto args = fileBrowser.folder.getChildFile ("args");
    ASSERT_TRUE (waitFor (args));
    // One argument gives the path and a single bar at its end; a path split at its spaces would
    // give "home|with|" and so on.
    EXPECT_EQ (args.loadFileAsString(), fixture.environment.userFolder().getFullPathName() + "|");
    EXPECT_TRUE (BrowserInWindow::noDialogOnTop());
    // Outlasts the script's 0.2 seconds, so the child has ended by the time zombies are counted.
    // This sleep does not run the message loop, so the child's cleanup cannot depend on messages
    // handled in the meantime.
    juce::Thread::sleep (400);
    EXPECT_EQ (zombieChildren(), zombiesBefore);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("shelled").exists());
    EXPECT_FALSE (fileBrowser.folder.getChildFile ("shelled").exists());

    // Takes away the program to be launched, so the second click must end in a message that names
    // the folder.
    fileBrowser.folder.getChildFile ("xdg-open").deleteFile();
    click (fixture.browser.showFolderLabel);
    EXPECT_EQ (BrowserInWindow::messageText ("Folder Not Opened"),
               "Preset folder could not be opened:\n" + fixture.environment.userFolder().getFullPathName());
    fixture.answer ("Folder Not Opened", true);
    // The failed launch must not leave an unreaped child behind either.
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}
